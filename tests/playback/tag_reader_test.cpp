/*
 * Generates short tagged MP3 and FLAC tones in a temporary directory and checks what TagReader
 * gives back for them, or that it gives nothing when a file cannot be read. Tests that need real
 * audio get it from make() and compare the answer with the tags they put in. Slots ending in _data
 * supply the rows that Qt Test feeds one by one to the slot of the same name. The asynchronous
 * reads are run to their end with QCoro::waitFor, so the tests stay sequential.
 */
#include "audio_fixtures.h"
#include "test_main.h"

#include "platform/tag_reader.h"

#include <QCoroTask>
#include <QFile>
#include <QTemporaryDir>

using lumora::fixtures::FixtureTags;

namespace {
// The two language blocks repeat the same timestamps and are split by a blank line, so a read that
// merged, sorted or trimmed lines would no longer equal this text.
const QString Lyric = QStringLiteral("[00:00.00]第一行\n[00:01.00]第二行\n\n[00:00.00]line one\n[00:01.00]line two");
}

class TagReaderTest : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Never reset, so two tests or data rows cannot end up with the same file name in the shared
    // m_dir.
    int m_serial = 0;

    // The fields of FixtureTags are, in order, title, artists, author, lyric and whether to embed
    // a cover. The length 1.0 passed here is what generalTags() expects to read back as about 1000
    // ms.
    QString make(const QString &extension, const FixtureTags &tags)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1.%2").arg(++m_serial).arg(extension));
        return lumora::fixtures::makeTaggedTone(path, tags, 1.0);
    }

private Q_SLOTS:
    void generalTags_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("artists");
        QTest::addColumn<QString>("author");
        QTest::addColumn<QString>("artistText");
        // Four cases for each of the two formats give eight rows; the extension leads the row name
        // so that a failure tells the format.
        for (const QString extension : {QStringLiteral("mp3"), QStringLiteral("flac")}) {
            const QByteArray e = extension.toLatin1();
            // Several artists are joined with "&": "周" and "B" must read "周&B".
            QTest::newRow(e + " title and artists") << extension << QStringLiteral("晴天") << QStringList{QStringLiteral("周"), QStringLiteral("B")}
                                                    << QString() << QStringLiteral("周&B");
            // With an empty artist list the artist text falls back to the author, while the artist
            // list itself must stay empty.
            QTest::newRow(e + " author as fallback") << extension << QStringLiteral("T") << QStringList() << QStringLiteral("作者")
                                                     << QStringLiteral("作者");
            QTest::newRow(e + " artists win over author") << extension << QStringLiteral("T") << QStringList{QStringLiteral("A")}
                                                          << QStringLiteral("作者") << QStringLiteral("A");
            QTest::newRow(e + " no tags") << extension << QString() << QStringList() << QString() << QString();
        }
    }

    void generalTags()
    {
        QFETCH(QString, extension);
        QFETCH(QString, title);
        QFETCH(QStringList, artists);
        QFETCH(QString, author);
        QFETCH(QString, artistText);
        const QString path = make(extension, {title, artists, author, {}, false});
        QVERIFY(!path.isEmpty());
        const std::optional<AudioTags> tags = TagReader::readTags(path);
        // A failed QVERIFY returns from the slot, so the dereferences below run only when there is
        // a value.
        QVERIFY(tags);
        QCOMPARE(tags->title, title);
        QCOMPARE(tags->artists, artists);
        QCOMPARE(tags->artistText(), artistText);
        // A range rather than exactly 1000 ms, because MP3 encoding fills up whole frames.
        QVERIFY(tags->durationMs > 900 && tags->durationMs < 1200);
        QVERIFY(tags->coverArt.isEmpty());
    }

    void coverArt_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::newRow("mp3") << QStringLiteral("mp3");
        QTest::newRow("flac") << QStringLiteral("flac");
    }

    void coverArt()
    {
        QFETCH(QString, extension);
        const QString path = make(extension, {QStringLiteral("T"), {}, {}, {}, true});
        const std::optional<AudioTags> tags = TagReader::readTags(path);
        QVERIFY(tags);
        // The embedded picture must come back byte for byte, not merely decode to the same image.
        QCOMPARE(tags->coverArt, lumora::fixtures::coverPng());
        QCOMPARE(tags->coverMimeType, QStringLiteral("image/png"));
    }

    // Cached copies are stored without extension; their kind comes from their first bytes.
    void fileWithoutExtensionIsReadByContent()
    {
        for (const QString extension : {QStringLiteral("mp3"), QStringLiteral("flac")}) {
            const QString path = make(extension, {QStringLiteral("无扩展名"), {QStringLiteral("A")}, {}, Lyric, false});
            // Takes a new number because QFile::copy refuses to overwrite an existing file.
            const QString bare = m_dir.filePath(QStringLiteral("bare%1").arg(++m_serial));
            QVERIFY(QFile::copy(path, bare));
            const std::optional<AudioTags> tags = TagReader::readTags(bare);
            QVERIFY2(tags, qPrintable(extension));
            QCOMPARE(tags->title, QStringLiteral("无扩展名"));
        }
    }

    void unreadableFilesGiveNothing()
    {
        const QString garbage = m_dir.filePath(QStringLiteral("garbage.mp3"));
        QFile file(garbage);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The name promises an MP3 but no byte of the content is one, so the extension alone must
        // not be enough for a result.
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(!TagReader::readTags(garbage));
        QVERIFY(!TagReader::readTags(m_dir.filePath(QStringLiteral("missing.flac"))));
        QCOMPARE(TagReader::readInternalLyric(garbage), std::nullopt);
    }

    // The internal lyric is the file's own: an ID3v2 USLT frame or a FLAC LYRICS comment,
    // whatever the case of the extension.
    void internalLyric_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("lyric");
        const auto s = [](const char *text) { return QString::fromLatin1(text); };
        QTest::newRow("mp3 USLT") << s("mp3") << Lyric;
        // An empty lyric in a row means that none is written to the file and that the read must
        // give nullopt.
        QTest::newRow("mp3 without USLT") << s("mp3") << QString();
        QTest::newRow("flac LYRICS") << s("flac") << Lyric;
        QTest::newRow("FLAC upper case") << s("FLAC") << Lyric;
        QTest::newRow("Flac mixed case") << s("Flac") << Lyric;
        QTest::newRow("flac without LYRICS") << s("flac") << QString();
    }

    void internalLyric()
    {
        QFETCH(QString, extension);
        QFETCH(QString, lyric);
        const QString path = make(extension, {QStringLiteral("T"), {}, {}, lyric, false});
        const std::optional<QString> read = QCoro::waitFor(TagReader::readInternalLyricAsync(path));
        // An absent lyric counts as an empty text here; the next comparison then tells an absent
        // lyric from one that is present but empty.
        QCOMPARE(read.value_or(QString()), lyric);
        QCOMPARE(read.has_value(), !lyric.isEmpty());
    }

    void asyncReadGivesTheSameTags()
    {
        const QString path = make(QStringLiteral("mp3"), {QStringLiteral("异步"), {QStringLiteral("A")}, {}, {}, false});
        const std::optional<AudioTags> tags = QCoro::waitFor(TagReader::readTagsAsync(path));
        QVERIFY(tags);
        QCOMPARE(tags->title, QStringLiteral("异步"));
        QVERIFY(tags->describe().contains(QStringLiteral("title=异步")));
    }
};

// The .moc include has to follow the class, since a Q_OBJECT class defined in a .cpp file needs
// its generated code compiled in the same file.
LUMORA_TEST_MAIN(TagReaderTest)
#include "tag_reader_test.moc"
