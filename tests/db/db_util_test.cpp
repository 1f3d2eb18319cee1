#include "db_fixture.h"
#include "test_main.h"

#include "platform/paths.h"
#include "platform/settings.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/song_db_operator.h"
#include "utils/db/db_file.h"
#include "utils/db/db_statement.h"
#include "utils/db/db_worker.h"
#include "utils/db_util.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QFile>
#include <QSemaphore>

namespace {
const QStringList s_tableStatements = {
    QStringLiteral("CREATE TABLE song ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT, songId text, songName "
                   "text,fileSize integer,fileExtension text, createTime text )"),
    QStringLiteral("CREATE TABLE collection ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT, collectionName "
                   "text,isFavorite integer,createTime text )"),
    QStringLiteral("CREATE TABLE songCollection ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT,songId "
                   "text,collectionId integer)"),
};

QString fileOf(const QString &driveId)
{
    return Paths::documentsDir() + QStringLiteral("/lum/") + driveId + QStringLiteral("/root.db");
}

QStringList tableStatements(const QString &path)
{
    QStringList statements;
    const QVariantList rows = DbFixture::column(
        path, QStringLiteral("SELECT sql FROM sqlite_master WHERE type='table' AND name IN ('song', 'collection', "
                       "'songCollection') ORDER BY rowid"));
    for (const QVariant &row : rows)
        statements.append(row.toString());
    return statements;
}

QStringList playlistNames()
{
    QStringList names;
    for (const Collection &collection : CollectionDbOperator::getCollectionListFromDb())
        names.append(collection.collectionName);
    return names;
}

QVariantMap playlist(const QString &name)
{
    return {{QStringLiteral("collectionName"), name}, {QStringLiteral("createTime"), QStringLiteral("2024-01-02 03:04:05")}};
}

// Every path under the documents folder with its size, to show that nothing was written.
QStringList documentsTree()
{
    QStringList entries;
    QDirIterator it(Paths::documentsDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        entries.append(it.filePath() + QLatin1Char(' ') + QString::number(it.fileInfo().size()));
    }
    entries.sort();
    return entries;
}
} // namespace

class DbUtilTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init() { DbUtil::close(); }

    void newFileGetsTheSchemaAndReopensUnchanged()
    {
        DbFixture::useDrive(QStringLiteral("fresh"));
        QCOMPARE(DbUtil::getDbFilePath(), fileOf(QStringLiteral("fresh")));
        QCOMPARE(DbUtil::getDbFileFolder() + QStringLiteral("/root.db"), DbUtil::getDbFilePath());
        DbUtil::init();
        CollectionDbOperator::insert(playlist(QStringLiteral("A")));
        DbUtil::close();

        DbUtil::init();
        const QString path = fileOf(QStringLiteral("fresh"));
        QCOMPARE(tableStatements(path), s_tableStatements);
        QCOMPARE(DbFixture::column(path, QStringLiteral("PRAGMA user_version")), QVariantList{2});
        QCOMPARE(playlistNames(), QStringList{QStringLiteral("A")});
        // A new playlist row holds NULL in isFavorite (the column has no default in this schema).
        QVERIFY(DbFixture::column(path, QStringLiteral("select isFavorite from collection")).first().isNull());
    }

    void versionOneFileGainsTheFavouriteFlag()
    {
        const QString path = fileOf(QStringLiteral("old"));
        DbFixture::exec(path, {s_tableStatements[0],
                               QStringLiteral("CREATE TABLE collection ( id integer NOT NULL PRIMARY KEY "
                                              "AUTOINCREMENT, collectionName text,createTime text )"),
                               s_tableStatements[2],
                               QStringLiteral("INSERT INTO song (songId, songName, fileSize, fileExtension, createTime) "
                                              "VALUES ('s1', 'a.mp3', 10, 'mp3', 't')"),
                               QStringLiteral("INSERT INTO collection (collectionName, createTime) VALUES ('Old', 't')"),
                               QStringLiteral("INSERT INTO songCollection (songId, collectionId) VALUES ('s1', 1)"),
                               QStringLiteral("PRAGMA user_version = 1")});
        DbFixture::useDrive(QStringLiteral("old"));

        const QList<Collection> list = CollectionDbOperator::getCollectionListFromDb();
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().collectionName, QStringLiteral("Old"));
        QCOMPARE(list.first().num, 1);
        QVERIFY(!CollectionDbOperator::getFavoriteCollectionFromDb());
        QCOMPARE(DbFixture::column(path, QStringLiteral("select isFavorite from collection")), QVariantList{0});
        QCOMPARE(DbFixture::column(path, QStringLiteral("PRAGMA user_version")), QVariantList{2});
        QCOMPARE(SongDbOperator::getSongsOfCollectionFromDb(1, QString(), 3).first().songName, QStringLiteral("a.mp3"));
        // The name keys are kept beside the schema's tables, which stay as they were.
        QCOMPARE(SongDbOperator::getSongsOfCollectionFromDb(1, QString(), 4).first().songName, QStringLiteral("a.mp3"));
        QCOMPARE(DbFixture::column(path, QStringLiteral("SELECT sortKey FROM songSortKey")),
                 QVariantList{QStringLiteral("a.mp3")});
    }

    void closeThenReplacedFileIsRead()
    {
        DbFixture::useDrive(QStringLiteral("swap"));
        CollectionDbOperator::insert(playlist(QStringLiteral("Local")));
        DbUtil::close();

        const QString path = fileOf(QStringLiteral("swap"));
        const QString pulled = path + QStringLiteral(".pulled");
        DbFixture::exec(pulled, s_tableStatements + QStringList{
            QStringLiteral("INSERT INTO collection (collectionName, createTime) VALUES ('Pulled', 't')"),
            QStringLiteral("PRAGMA user_version = 2")});
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::rename(pulled, path));

        QCOMPARE(playlistNames(), QStringList{QStringLiteral("Pulled")});
    }

    // Replacing the live file while a worker writes to it: the replacement waits for the write,
    // and a write asked for meanwhile waits for the new file and lands in it.
    void replacingTheLiveFileWaitsForWorkersAndHoldsNewOnesBack()
    {
        DbFixture::useDrive(QStringLiteral("race"));
        CollectionDbOperator::insert(playlist(QStringLiteral("Local")));
        const QString path = fileOf(QStringLiteral("race"));
        const QString pulled = path + QStringLiteral(".pulled");
        DbFixture::exec(pulled, s_tableStatements + QStringList{
            QStringLiteral("INSERT INTO collection (collectionName, createTime) VALUES ('Pulled', 't')"),
            QStringLiteral("PRAGMA user_version = 2")});

        QSemaphore opened;
        QSemaphore release;
        const auto insertAfterRelease = [&](QSqlDatabase &db) {
            opened.release();
            release.acquire();
            DbStatement::tableInsert(db, QStringLiteral("collection"), playlist(QStringLiteral("Early")));
        };
        QFuture<WorkerResult<std::monostate>> early = DbWorker::start(path, insertAfterRelease);
        QVERIFY(opened.tryAcquire(1, 30000));

        QCoro::Task<> replacing = DbUtil::replaceLiveFile(pulled);
        QFuture<WorkerResult<std::monostate>> late = DbWorker::start(path, [](QSqlDatabase &db) {
            DbStatement::tableInsert(db, QStringLiteral("collection"), playlist(QStringLiteral("Late")));
        });
        QTest::qWait(300); // were the replacement not to wait, it would happen now
        QVERIFY(QFile::exists(pulled));
        QVERIFY(!late.isFinished());

        release.release();
        QCoro::waitFor(std::move(replacing));
        QVERIFY(early.result().ok());
        QVERIFY(late.result().ok());
        QStringList names = playlistNames();
        names.sort();
        QCOMPARE(names, (QStringList{QStringLiteral("Late"), QStringLiteral("Pulled")}));
        QVERIFY(!QFile::exists(pulled));
    }

    // The live file journals ahead of itself, so a reader never waits for a writer; a snapshot of
    // it is one plain file.
    void liveFileJournalsAheadAndItsSnapshotIsPlain()
    {
        DbFixture::useDrive(QStringLiteral("wal"));
        CollectionDbOperator::insert(playlist(QStringLiteral("A")));
        const QString path = fileOf(QStringLiteral("wal"));
        QCOMPARE(DbFixture::column(path, QStringLiteral("PRAGMA journal_mode")), QVariantList{QStringLiteral("wal")});
        const QString copy = path + QStringLiteral(".snapshot");
        DbFile::snapshot(path, copy);
        QCOMPARE(DbFixture::column(copy, QStringLiteral("PRAGMA journal_mode")), QVariantList{QStringLiteral("delete")});
        QCOMPARE(DbFixture::column(copy, QStringLiteral("select collectionName from collection")),
                 QVariantList{QStringLiteral("A")});
        QVERIFY(!QFile::exists(copy + QStringLiteral("-wal")));
    }

    void switchingDriveLeavesTheOldFileAlone()
    {
        DbFixture::useDrive(QStringLiteral("first"));
        CollectionDbOperator::insert(playlist(QStringLiteral("One")));
        DbFixture::useDrive(QStringLiteral("second"));
        DbUtil::init();
        CollectionDbOperator::insert(playlist(QStringLiteral("Two")));

        QCOMPARE(playlistNames(), QStringList{QStringLiteral("Two")});
        QCOMPARE(DbFixture::column(fileOf(QStringLiteral("first")), QStringLiteral("select collectionName from collection")),
                 QVariantList{QStringLiteral("One")});
    }

    void badSetupFailsClearlyAndWritesNothing_data()
    {
        QTest::addColumn<QVariant>("driveId"); // null: not stored
        QTest::addColumn<QByteArray>("fileContent"); // written as root.db first when not empty
        QTest::addColumn<bool>("blockFolder"); // a plain file where the drive's folder should go

        QTest::newRow("no driveId") << QVariant() << QByteArray() << false;
        QTest::newRow("driveId not text") << QVariant(42) << QByteArray() << false;
        const std::pair<const char *, const char *> refusedIds[] = {
            {"empty", ""}, {"dot dot", ".."}, {"dot", "."}, {"escapes", "../escape"}, {"slash", "a/b"},
            {"backslash", "a\\b"}, {"newline", "a\nb"}, {"delete char", "a\x7f" "b"}};
        for (const auto &[name, id] : refusedIds)
            QTest::newRow(name) << QVariant(QString::fromLatin1(id)) << QByteArray() << false;
        QTest::newRow("not a database") << QVariant(QStringLiteral("junk"))
                                        << QByteArray("this is not an SQLite file, just some text\n").repeated(200) << false;
        QTest::newRow("folder cannot be made") << QVariant(QStringLiteral("blocked")) << QByteArray() << true;
    }

    void badSetupFailsClearlyAndWritesNothing()
    {
        QFETCH(QVariant, driveId);
        QFETCH(QByteArray, fileContent);
        QFETCH(bool, blockFolder);
        DbFixture::useDrive(QStringLiteral("unused"));
        if (driveId.isNull())
            Settings::driveId.remove();
        else if (driveId.typeId() == QMetaType::Int)
            storage().write(Settings::driveId.key(), QJsonValue(driveId.toInt()));
        else
            Settings::driveId.set(driveId.toString());
        if (!fileContent.isEmpty()) {
            QDir().mkpath(DbUtil::getDbFileFolder());
            QFile file(DbUtil::getDbFilePath());
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(fileContent);
        }
        if (blockFolder) {
            QDir().mkpath(Paths::documentsDir() + QStringLiteral("/lum"));
            QFile file(DbUtil::getDbFileFolder());
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        storage().flush();
        const QStringList before = documentsTree();

        QVERIFY_THROWS_EXCEPTION(DbError, DbUtil::init());
        try {
            CollectionDbOperator::insert(playlist(QStringLiteral("X")));
            QFAIL("an operator ran without a database");
        } catch (const DbError &error) {
            QVERIFY(!error.message().isEmpty());
        }
        QCOMPARE(documentsTree(), before);
    }
};

LUMORA_TEST_MAIN(DbUtilTest)
#include "db_util_test.moc"
