#include "db_fixture.h"
#include "test_main.h"

#include "models/song.h"
#include "utils/db/collection_db_operator.h"
#include "utils/db/song_collection_db_operator.h"
#include "utils/db/song_db_operator.h"
#include "utils/db_util.h"

#include <QJsonObject>

namespace {
qint64 newPlaylist(const QString &name)
{
    CollectionDbOperator::insert({{QStringLiteral("collectionName"), name},
                                  {QStringLiteral("createTime"), QStringLiteral("2024-05-06 07:08:09")}});
    return *CollectionDbOperator::getCollectionListFromDb().constLast().id;
}

Song song(const QString &songId, const QString &name = QString())
{
    Song s;
    s.songId = songId;
    s.songName = name.isEmpty() ? songId + QStringLiteral(".mp3") : name;
    s.fileSize = 1000;
    s.fileExtension = QStringLiteral("mp3");
    s.createTime = QStringLiteral("2023-01-01T00:00:00Z");
    return s;
}

// Adds the songs one by one, each with its song row, in the given order.
void addSongs(qint64 collectionId, const QStringList &names)
{
    for (const QString &name : names) {
        SongDbOperator::insert(song(name, name).toRowValues());
        SongCollectionDbOperator::insertSongRelationCollectionFromDb(name, collectionId);
    }
}

QStringList namesOf(const QList<Song> &songs)
{
    QStringList names;
    for (const Song &s : songs)
        names.append(s.songName);
    return names;
}

QStringList listed(qint64 collectionId, const QString &search, int sortType)
{
    return namesOf(SongDbOperator::getSongsOfCollectionFromDb(collectionId, search, sortType));
}
} // namespace

class DbOperatorTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { DbFixture::useDrive(QStringLiteral("ops")); }

    void init()
    {
        DbUtil::init();
        DbFixture::exec(DbUtil::getDbFilePath(),
                        {QStringLiteral("DROP TRIGGER IF EXISTS refuse"), QStringLiteral("DELETE FROM song"),
                         QStringLiteral("DELETE FROM collection"), QStringLiteral("DELETE FROM songCollection")});
    }

    void playlistListCountsAndFirstSong()
    {
        const qint64 empty = newPlaylist(QStringLiteral("Empty"));
        const qint64 full = newPlaylist(QStringLiteral("Full"));
        addSongs(full, {QStringLiteral("older"), QStringLiteral("newer")});

        const QList<Collection> list = CollectionDbOperator::getCollectionListFromDb();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].collectionName, QStringLiteral("Empty"));
        QCOMPARE(list[0].num, 0);
        QCOMPARE(list[1].num, 2);
        QCOMPARE(list[1].createTime, QStringLiteral("2024-05-06 07:08:09"));
        QCOMPARE(CollectionDbOperator::getFirstSongIdOfCollection(empty), std::nullopt);
        QCOMPARE(CollectionDbOperator::getFirstSongIdOfCollection(full), QStringLiteral("newer"));

        const QVariantMap byId = CollectionDbOperator::getCollectionByIdFromDb(full);
        QCOMPARE(byId.keys(), (QStringList{QStringLiteral("collectionName"), QStringLiteral("createTime")}));
        QCOMPARE(byId.value(QStringLiteral("collectionName")), QVariant(QStringLiteral("Full")));
        QVERIFY_THROWS_EXCEPTION(DbError, CollectionDbOperator::getCollectionByIdFromDb(full + 100));
    }

    void deletingPlaylistKeepsSongsHeldElsewhere()
    {
        const qint64 a = newPlaylist(QStringLiteral("A"));
        const qint64 b = newPlaylist(QStringLiteral("B"));
        addSongs(a, {QStringLiteral("onlyA"), QStringLiteral("shared")});
        SongCollectionDbOperator::insertSongRelationCollectionFromDb(QStringLiteral("shared"), b);

        CollectionDbOperator::deleteById(a);

        QCOMPARE(SongDbOperator::getAllSongId(), QStringList{QStringLiteral("shared")});
        QCOMPARE(SongDbOperator::getSongRelationCollectionFromDb(QStringLiteral("shared")), QList<qint64>{b});
        QCOMPARE(CollectionDbOperator::getCollectionListFromDb().size(), 1);
    }

    void deletingPlaylistIsAllOrNothing()
    {
        const qint64 a = newPlaylist(QStringLiteral("A"));
        addSongs(a, {QStringLiteral("s1")});
        DbFixture::exec(DbUtil::getDbFilePath(),
                        {QStringLiteral("CREATE TRIGGER refuse BEFORE DELETE ON collection "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")});

        QVERIFY_THROWS_EXCEPTION(DbError, CollectionDbOperator::deleteById(a));
        QCOMPARE(SongDbOperator::getAllSongId(), QStringList{QStringLiteral("s1")});
        QCOMPARE(SongCollectionDbOperator::getSongIdListOfCollection(a), QStringList{QStringLiteral("s1")});
    }

    void favouriteMovesFromOnePlaylistToAnother()
    {
        const qint64 a = newPlaylist(QStringLiteral("A"));
        const qint64 b = newPlaylist(QStringLiteral("B"));
        CollectionDbOperator::setFavoriteCollection(a);
        CollectionDbOperator::setFavoriteCollection(b);

        const std::optional<Collection> favourite = CollectionDbOperator::getFavoriteCollectionFromDb();
        QVERIFY(favourite);
        QCOMPARE(favourite->id, b);
        QCOMPARE(favourite->num, std::nullopt);
        QCOMPARE(DbFixture::column(DbUtil::getDbFilePath(), QStringLiteral("select isFavorite from collection order by id")),
                 (QVariantList{0, 1}));

        addSongs(b, {QStringLiteral("liked")});
        QVERIFY(SongCollectionDbOperator::judgeSongIsFavorite(QStringLiteral("liked"), b));
        QVERIFY(!SongCollectionDbOperator::judgeSongIsFavorite(QStringLiteral("liked"), a));
    }

    void songsOfPlaylist_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("sortType");
        QTest::addColumn<QStringList>("expected");
        const QString alpha = QStringLiteral("Alpha.mp3"), beta = QStringLiteral("beta.flac"),
                      alphabet = QStringLiteral("ALPHABET.mp3"), gamma = QStringLiteral("gamma.mp3");
        QTest::newRow("oldest first") << QString() << 3 << QStringList{alpha, beta, alphabet, gamma};
        QTest::newRow("newest first") << QString() << 2 << QStringList{gamma, alphabet, beta, alpha};
        QTest::newRow("search lower, oldest first") << QStringLiteral("alpha") << 3 << QStringList{alpha, alphabet};
        QTest::newRow("search upper, newest first") << QStringLiteral("ALPHA") << 2 << QStringList{alphabet, alpha};
        QTest::newRow("search inside the name") << QStringLiteral("TA.F") << 3 << QStringList{beta};
        QTest::newRow("search without a match") << QStringLiteral("zeta") << 2 << QStringList{};
    }

    void songsOfPlaylist()
    {
        QFETCH(QString, search);
        QFETCH(int, sortType);
        QFETCH(QStringList, expected);
        const qint64 id = newPlaylist(QStringLiteral("P"));
        addSongs(id, {QStringLiteral("Alpha.mp3"), QStringLiteral("beta.flac"), QStringLiteral("ALPHABET.mp3"),
                      QStringLiteral("gamma.mp3")});
        // A membership without a song row is not listed.
        SongCollectionDbOperator::insertSongRelationCollectionFromDb(QStringLiteral("ghost"), id);

        QCOMPARE(listed(id, search, sortType), expected);
    }

    // A song's name key is its pinyin when the name begins with a Chinese character; keys compare
    // by character code and equal keys keep the order the songs were added. The listing stores the
    // keys a file lacks (a file from before they were kept); a file that refuses them, or has no
    // key table, still lists in the same order.
    void namesSortByTheirKeys_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<int>("keysStored");
        QTest::newRow("keys stored by the listing") << QStringList{} << 6;
        QTest::newRow("keys refused") << QStringList{QStringLiteral(
            "CREATE TRIGGER refuse BEFORE INSERT ON songSortKey BEGIN SELECT RAISE(ABORT, 'refused'); END")} << 0;
        QTest::newRow("no key table") << QStringList{QStringLiteral("DROP TABLE songSortKey")} << -1;
    }

    void namesSortByTheirKeys()
    {
        QFETCH(QStringList, statements);
        QFETCH(int, keysStored);
        const qint64 id = newPlaylist(QStringLiteral("P"));
        const QStringList added{QStringLiteral("Beta.mp3"), QStringLiteral("中文.mp3"), QStringLiteral("Alpha.mp3"),
                                QStringLiteral("阿.mp3"), QStringLiteral("beta.flac"), QStringLiteral("twin")};
        for (const QString &songId : added) {
            const QString name = songId == QStringLiteral("twin") ? QStringLiteral("Alpha.mp3") : songId;
            SongDbOperator::insert(song(songId, name).toRowValues());
            SongCollectionDbOperator::insertSongRelationCollectionFromDb(songId, id);
        }
        DbFixture::exec(DbUtil::getDbFilePath(), statements);

        const QString alpha = QStringLiteral("Alpha.mp3");
        QCOMPARE(listed(id, QString(), 4), (QStringList{QStringLiteral("阿.mp3"), alpha, alpha, QStringLiteral("Beta.mp3"),
                                                        QStringLiteral("中文.mp3"), QStringLiteral("beta.flac")}));
        QCOMPARE(listed(id, QString(), 5), (QStringList{QStringLiteral("beta.flac"), QStringLiteral("中文.mp3"),
                                                        QStringLiteral("Beta.mp3"), alpha, alpha,
                                                        QStringLiteral("阿.mp3")}));
        const QList<Song> listedSongs = SongDbOperator::getSongsOfCollectionFromDb(id, QString(), 5);
        QCOMPARE(listedSongs.at(3).songId, QStringLiteral("Alpha.mp3")); // the first added of the twins
        QCOMPARE(listed(id, QStringLiteral("a.mp"), 4), (QStringList{alpha, alpha, QStringLiteral("Beta.mp3")}));
        if (keysStored >= 0) {
            const QString stored = QStringLiteral("SELECT count(*) FROM songSortKey JOIN song USING (id)");
            QCOMPARE(DbFixture::column(DbUtil::getDbFilePath(), stored), QVariantList{keysStored});
        }
    }

    void shuffledAndUnorderedListsHoldTheSameSongs()
    {
        const qint64 id = newPlaylist(QStringLiteral("P"));
        QStringList names;
        for (int i = 0; i < 30; ++i)
            names.append(QStringLiteral("song%1").arg(i, 2, 10, QLatin1Char('0')));
        addSongs(id, names);
        for (int sortType : {1, 4, 5}) {
            QStringList got = listed(id, QString(), sortType);
            got.sort();
            QCOMPARE(got, names);
        }
        // 30 songs in their added order by chance twice running: about 1 in 10^64.
        QVERIFY(listed(id, QString(), 1) != names || listed(id, QString(), 1) != names);
    }

    void batchAddListsNewestFirstInCallerOrder()
    {
        const qint64 id = newPlaylist(QStringLiteral("P"));
        const QList<Song> songs{song(QStringLiteral("s1")), song(QStringLiteral("s2")), song(QStringLiteral("s3"))};
        QList<SongCollection> memberships;
        for (const Song &s : songs)
            memberships.append({s.songId, id});

        SongCollectionDbOperator::batchInsertSongAndSongCollection(songs, memberships);

        QCOMPARE(listed(id, QString(), 2),
                 (QStringList{QStringLiteral("s1.mp3"), QStringLiteral("s2.mp3"), QStringLiteral("s3.mp3")}));
        QCOMPARE(SongDbOperator::getAllSongId(),
                 (QStringList{QStringLiteral("s1"), QStringLiteral("s2"), QStringLiteral("s3")}));

        const Song read = SongDbOperator::getSongsOfCollectionFromDb(id, QString(), 3).first();
        const QJsonObject json = read.toJson();
        QCOMPARE(json.keys(), (QStringList{QStringLiteral("createTime"), QStringLiteral("fileExtension"),
                                           QStringLiteral("fileSize"), QStringLiteral("id"), QStringLiteral("songId"),
                                           QStringLiteral("songImgUrl"), QStringLiteral("songName"),
                                           QStringLiteral("songUrl")}));
        QVERIFY(json.value(QStringLiteral("id")).isDouble());
        QVERIFY(json.value(QStringLiteral("songImgUrl")).isNull());
        QVERIFY(json.value(QStringLiteral("songUrl")).isNull());
        QCOMPARE(json.value(QStringLiteral("songId")).toString(), QStringLiteral("s3"));
        QCOMPARE(json.value(QStringLiteral("fileSize")).toInteger(), 1000);
    }

    void failedBatchWritesNothing()
    {
        const qint64 id = newPlaylist(QStringLiteral("P"));
        DbFixture::exec(DbUtil::getDbFilePath(),
                        {QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON songCollection WHEN new.songId = 'bad' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END")});
        const QList<Song> songs{song(QStringLiteral("s1")), song(QStringLiteral("bad")), song(QStringLiteral("s3"))};

        // The failure reaches the caller and the whole batch is undone.
        QVERIFY_THROWS_EXCEPTION(DbError, SongCollectionDbOperator::batchInsertSongAndSongCollection(
            songs, {{QStringLiteral("s1"), id}, {QStringLiteral("bad"), id}, {QStringLiteral("s3"), id}}));

        QCOMPARE(SongDbOperator::getAllSongId(), QStringList{});
        QCOMPARE(SongCollectionDbOperator::getSongIdListOfCollection(id), QStringList{});
    }

    void songAndMembershipEdits()
    {
        const qint64 a = newPlaylist(QStringLiteral("A"));
        const qint64 b = newPlaylist(QStringLiteral("B"));
        addSongs(a, {QStringLiteral("kept"), QStringLiteral("gone")});
        SongCollectionDbOperator::insertSongRelationCollectionFromDb(QStringLiteral("gone"), b);

        CollectionDbOperator::renameById(a, QStringLiteral("Renamed"));
        SongCollectionDbOperator::deleteSongRelationCollectionFromDb(QStringLiteral("kept"), a);
        SongDbOperator::deleteById(QStringLiteral("gone"));

        QCOMPARE(CollectionDbOperator::getCollectionByIdFromDb(a).value(QStringLiteral("collectionName")),
                 QVariant(QStringLiteral("Renamed")));
        QCOMPARE(SongCollectionDbOperator::getSongIdListOfCollection(a), QStringList{});
        QCOMPARE(SongDbOperator::getSongRelationCollectionFromDb(QStringLiteral("gone")), QList<qint64>{});
        QCOMPARE(SongDbOperator::getSongBySongIdFromDb(QStringLiteral("gone")), std::nullopt);
        QCOMPARE(SongDbOperator::getSongBySongIdFromDb(QStringLiteral("kept"))->songName, QStringLiteral("kept"));
    }

    void wrongColumnTypesFailTheRead_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<int>("read");
        enum { SongsOfPlaylist, SongBySongId, PlaylistList, AllSongIds };
        QTest::newRow("fileSize is text")
            << QStringLiteral("INSERT INTO song (songId, songName, fileSize, fileExtension, createTime) "
                              "VALUES ('s1', 'a.mp3', 'big', 'mp3', 't')")
            << int(SongsOfPlaylist);
        QTest::newRow("songName is NULL")
            << QStringLiteral("INSERT INTO song (songId, fileSize, fileExtension, createTime) VALUES ('s1', 1, 'mp3', 't')")
            << int(SongBySongId);
        QTest::newRow("songId is a blob")
            << QStringLiteral("INSERT INTO song (songId, songName, fileSize, fileExtension, createTime) "
                              "VALUES (x'07', 'a.mp3', 1, 'mp3', 't')")
            << int(AllSongIds);
        QTest::newRow("isFavorite is text")
            << QStringLiteral("INSERT INTO collection (collectionName, isFavorite, createTime) VALUES ('P', 'yes', 't')")
            << int(PlaylistList);
        QTest::newRow("createTime is NULL")
            << QStringLiteral("INSERT INTO collection (collectionName) VALUES ('P')")
            << int(PlaylistList);
    }

    void wrongColumnTypesFailTheRead()
    {
        QFETCH(QString, row);
        QFETCH(int, read);
        DbFixture::exec(DbUtil::getDbFilePath(),
                        {row, QStringLiteral("INSERT INTO songCollection (songId, collectionId) VALUES ('s1', 1)")});
        const std::function<void()> reads[] = {
            [] { SongDbOperator::getSongsOfCollectionFromDb(1, QString(), 3); },
            [] { SongDbOperator::getSongBySongIdFromDb(QStringLiteral("s1")); },
            [] { CollectionDbOperator::getCollectionListFromDb(); },
            [] { SongDbOperator::getAllSongId(); },
        };
        try {
            reads[read]();
            QFAIL("a malformed row was read without an error");
        } catch (const DbError &error) {
            QVERIFY2(error.message().contains(QStringLiteral("数据行的列")), qPrintable(error.message()));
        }
    }
};

LUMORA_TEST_MAIN(DbOperatorTest)
#include "db_operator_test.moc"
