#include "test_main.h"

#include "models/drive_list_item.h"
#include "models/record_fields.h"
#include "models/song.h"

#include <QJsonDocument>

namespace {
QJsonObject parse(const char *json)
{
    return QJsonDocument::fromJson(json).object();
}

const char *const s_audioItem = R"({"type": "file", "drive_id": "d1", "parent_file_id": "root", "file_id": "f1",
    "name": "歌.flac", "size": 12345, "file_extension": "flac", "created_at": "2023-03-04T05:06:07.000Z",
    "update_at": "2023-03-05T00:00:00.000Z",
    "video_preview_metadata": {"audioMusicMeta": {"coverUrl": "http://cover/1"}}})";
} // namespace

class RecordsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void audioFileBecomesASong()
    {
        const DriveListItem item = DriveListItem::fromJson(parse(s_audioItem));
        QVERIFY(item.isFile);
        QCOMPARE(item.thumbnail, QStringLiteral("http://cover/1"));
        QCOMPARE(item.updatedAt, QStringLiteral("2023-03-05T00:00:00.000Z"));
        QCOMPARE(item.thumbnailFilePath, std::nullopt);

        const Song song = Song::fromDriveItem(item);
        QCOMPARE(song.songId, QStringLiteral("f1"));
        QCOMPARE(song.songName, QStringLiteral("歌.flac"));
        QCOMPARE(song.fileSize, 12345);
        QCOMPARE(song.fileExtension, QStringLiteral("flac"));
        QCOMPARE(song.createTime, QStringLiteral("2023-03-04T05:06:07.000Z"));
        QCOMPARE(song.id, std::nullopt);

        // A play-queue entry round-trips through its JSON form.
        const Song back = Song::fromJson(song.toJson());
        QCOMPARE(back.toJson(), song.toJson());
    }

    void folderHasNoCoverAndIsNoSong()
    {
        const DriveListItem folder = DriveListItem::fromJson(parse(R"({"type": "folder", "drive_id": "d1",
            "parent_file_id": "root", "file_id": "dir", "name": "Music", "created_at": "t"})"));
        QVERIFY(!folder.isFile);
        QCOMPARE(folder.thumbnail, QString());
        QCOMPARE(folder.size, std::nullopt);
        QVERIFY_THROWS_EXCEPTION(RecordError, Song::fromDriveItem(folder));
    }

    void coverAddressNeedsMusicMetadata_data()
    {
        QTest::addColumn<QByteArray>("preview");
        QTest::addColumn<std::optional<QString>>("thumbnail");
        QTest::newRow("no preview") << QByteArray() << std::optional(QString());
        QTest::newRow("no music metadata") << QByteArray(R"(, "video_preview_metadata": {})") << std::optional(QString());
        QTest::newRow("no cover in metadata") << QByteArray(R"(, "video_preview_metadata": {"audioMusicMeta": {}})")
                                              << std::optional<QString>();
        QTest::newRow("camel case") << QByteArray(R"(, "video_preview_metadata": {"audioMusicMeta": {"coverUrl": "c"}})")
                                    << std::optional(QStringLiteral("c"));
        QTest::newRow("snake case") << QByteArray(R"(, "video_preview_metadata": {"audio_music_meta": {"cover_url": "c"}})")
                                    << std::optional(QStringLiteral("c"));
    }

    void coverAddressNeedsMusicMetadata()
    {
        QFETCH(QByteArray, preview);
        QFETCH(std::optional<QString>, thumbnail);
        const QByteArray json = R"({"type": "file", "drive_id": "d", "parent_file_id": "p", "file_id": "f",
            "name": "n", "created_at": "t")" + preview + "}";
        QCOMPARE(DriveListItem::fromJson(QJsonDocument::fromJson(json).object()).thumbnail, thumbnail);
    }

    void malformedEntryFailsTheWholeListing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value"); // undefined: the key is removed
        for (const char *key : {"drive_id", "parent_file_id", "file_id", "name", "created_at"})
            QTest::newRow(key) << QString::fromLatin1(key) << QJsonValue(QJsonValue::Undefined);
        QTest::newRow("name is a number") << QStringLiteral("name") << QJsonValue(5);
        QTest::newRow("size is text") << QStringLiteral("size") << QJsonValue(QStringLiteral("12"));
        QTest::newRow("size is a fraction") << QStringLiteral("size") << QJsonValue(1.5);
    }

    void malformedEntryFailsTheWholeListing()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QJsonObject broken = parse(s_audioItem);
        if (value.isUndefined())
            broken.remove(key);
        else
            broken.insert(key, value);
        const QJsonArray listing{parse(s_audioItem), broken};
        try {
            DriveListItem::listFromJson(listing);
            QFAIL("a malformed listing was accepted");
        } catch (const RecordError &error) {
            QVERIFY2(error.message().contains(key) && error.message().contains(QStringLiteral("第 2 项")),
                     qPrintable(error.message()));
        }
    }

    void playQueueEntryNeedsItsFields()
    {
        QJsonObject entry = Song::fromDriveItem(DriveListItem::fromJson(parse(s_audioItem))).toJson();
        entry.insert(QStringLiteral("fileSize"), QStringLiteral("12345"));
        QVERIFY_THROWS_EXCEPTION(RecordError, Song::fromJson(entry));
    }
};

LUMORA_TEST_MAIN(RecordsTest)
#include "records_test.moc"
