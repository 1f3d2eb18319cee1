#include "test_main.h"

#include "utils/play/song_info_file.h"

#include <QCoroTask>
#include <QDir>
#include <QFile>

// The per-song information files: merged writes, damaged files, and who waits for whom.
class SongInfoFileTest : public QObject
{
    Q_OBJECT

    static void writeRaw(const QString &songId, const QByteArray &content)
    {
        QDir().mkpath(SongInfoFile::folder());
        QFile file(SongInfoFile::pathOf(songId));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

private Q_SLOTS:
    void updateKeepsTheOtherKeys()
    {
        QCoro::waitFor(SongInfoFile::update(QStringLiteral("s1"), QJsonObject{{"songUrl", "u"}, {"songImg", "a"}}));
        QCoro::waitFor(SongInfoFile::update(QStringLiteral("s1"), QJsonObject{{"songImg", "b"}}));
        const std::optional<QJsonObject> info = QCoro::waitFor(SongInfoFile::read(QStringLiteral("s1")));
        QCOMPARE(info, (QJsonObject{{"songUrl", "u"}, {"songImg", "b"}}));
    }

    void damagedFilesReadAsAbsentAndAreRewritten_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{\"songImg\": ");
        QTest::newRow("an array") << QByteArray("[1, 2]");
        QTest::newRow("empty") << QByteArray();
    }

    void damagedFilesReadAsAbsentAndAreRewritten()
    {
        QFETCH(QByteArray, content);
        writeRaw(QStringLiteral("damaged"), content);
        QCOMPARE(QCoro::waitFor(SongInfoFile::read(QStringLiteral("damaged"))), std::nullopt);
        QCoro::waitFor(SongInfoFile::update(QStringLiteral("damaged"), QJsonObject{{"songImg", ""}}));
        QCOMPARE(QCoro::waitFor(SongInfoFile::read(QStringLiteral("damaged"))), (QJsonObject{{"songImg", ""}}));
    }

    void refusedIdsTouchNoFile()
    {
        QCoro::waitFor(SongInfoFile::update(QStringLiteral("../escape"), QJsonObject{{"songImg", ""}}));
        QVERIFY(!QFile::exists(SongInfoFile::folder() + QStringLiteral("/../escape")));
        QCOMPARE(QCoro::waitFor(SongInfoFile::read(QStringLiteral("../escape"))), std::nullopt);
    }

    void playerWorkOvertakesQueuedBackgroundWork()
    {
        constexpr int Queued = 300;
        int backgroundDone = 0;
        auto background = [&](int i) -> QCoro::Task<> {
            auto writing = SongInfoFile::update(QStringLiteral("row%1").arg(i), QJsonObject{{"songImg", ""}},
                                                SongInfoFile::Priority::Background);
            co_await std::move(writing);
            ++backgroundDone;
        };
        for (int i = 0; i < Queued; ++i)
            background(i);
        QCoro::waitFor(SongInfoFile::read(QStringLiteral("s1")));
        QVERIFY2(backgroundDone < Queued / 2, qPrintable(QString::number(backgroundDone)));
        QTRY_COMPARE_WITH_TIMEOUT(backgroundDone, Queued, 30000);
    }
};

LUMORA_TEST_MAIN(SongInfoFileTest)
#include "song_info_file_test.moc"
