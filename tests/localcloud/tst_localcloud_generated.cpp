// A generated music folder served by the drive, and folders' updated_at following their children.
#include "cloud_client.h"
#include "generated_library.h"
#include "server.h"
#include "test_main.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace localcloud;
using namespace localcloud::test;

class TestLocalcloudGenerated : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::unique_ptr<Server> m_server;
    std::unique_ptr<CloudClient> m_client;
    QString m_accessToken;
    QString m_driveId;

    QString musicDir() const { return m_dir.path() + "/music"; }

    QJsonObject ok(const QString &endpoint, QJsonObject body)
    {
        body.insert("drive_id", m_driveId);
        const HttpReply reply = m_client->post("/adrive/v1.0/openFile/" + endpoint, body, bearer(m_accessToken));
        if (reply.status != 200)
            qWarning() << endpoint << reply.status << reply.body;
        return reply.json.toObject();
    }

    // Through a search of the whole drive, as a client re-walking it asks for its folders.
    QJsonObject itemNamed(const QString &parentId, const QString &name)
    {
        const QJsonObject page = ok("search", {{"query", "type = 'folder' and name = '" + name + "'"}});
        for (const QJsonValue &item : page["items"].toArray()) {
            if (item["parent_file_id"] == parentId)
                return item.toObject();
        }
        return {};
    }

    static int countFiles(const QString &dir, QDir::Filters filter)
    {
        int count = 0;
        for (QDirIterator it(dir, filter | QDir::NoDotAndDotDot, QDirIterator::Subdirectories); it.hasNext(); it.next())
            ++count;
        return count;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        GeneratedLibrary{400, 40}.writeTo(musicDir());
        ServerOptions options;
        options.port = 0;
        options.dataDir = m_dir.path() + "/data";
        options.musicDir = musicDir();
        options.seedEmail = "gen@lumora.test";
        options.seedPassword = "gen12345";
        m_server = std::make_unique<Server>(options);
        m_server->start();
        m_client = std::make_unique<CloudClient>(m_server->baseUrl());
        std::tie(m_accessToken, m_driveId) = m_client->linkDrive(m_client->signIn("gen@lumora.test", "gen12345"));
        QVERIFY(!m_driveId.isEmpty());
    }

    void writesTheAskedNumbersOnceAndTheSameTreeEveryTime()
    {
        QCOMPARE(countFiles(musicDir(), QDir::Files), 400);
        QCOMPARE(countFiles(musicDir(), QDir::Dirs), 40);
        // The same numbers give the same names; a second run over a stamped folder writes nothing.
        QTemporaryDir other;
        GeneratedLibrary{400, 40}.writeTo(other.path());
        const auto namesUnder = [](const QString &dir) {
            QStringList names;
            for (QDirIterator it(dir, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
                 it.hasNext();)
                names.append(it.next().mid(dir.size()));
            names.sort();
            return names;
        };
        const QStringList names = namesUnder(other.path());
        QCOMPARE(names, namesUnder(musicDir()));
        QVERIFY(QFile::remove(other.path() + names.last()));
        GeneratedLibrary{400, 40}.writeTo(other.path());
        QVERIFY(!QFile::exists(other.path() + names.last()));
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, (GeneratedLibrary{10, 1}.writeTo(other.path() + "/x")));
    }

    void servesTheGeneratedSongsWithoutTheStamp()
    {
        const QString top = itemNamed("root", "Lumora音乐")["file_id"].toString();
        const QString library = itemNamed(top, "音乐库")["file_id"].toString();
        const QJsonObject artists = ok("list", {{"parent_file_id", library}, {"limit", 100}});
        QCOMPARE(artists["items"].toArray().size(), 2);
        for (const QJsonValue &item : artists["items"].toArray())
            QCOMPARE(item["type"].toString(), QStringLiteral("folder"));
        const QJsonObject songs = ok("search", {{"query", "category = 'audio'"}, {"limit", 100}, {"return_total_count", true}});
        QCOMPARE(songs["total_count"].toInt(), 400);
    }

    // A client re-walking the drive lists again only the folders whose updated_at moved.
    void aFolderUpdatedAtMovesWithItsChildrenOnly()
    {
        const QString top = itemNamed("root", "Lumora音乐")["file_id"].toString();
        const QString library = itemNamed(top, "音乐库")["file_id"].toString();
        const QJsonObject artist = itemNamed(library, "周杰伦");
        const QString albumName = QDir(musicDir() + "/周杰伦").entryList(QDir::Dirs | QDir::NoDotAndDotDot).first();
        const QJsonObject album = itemNamed(artist["file_id"].toString(), albumName);
        QTest::qWait(20);
        QFile added(musicDir() + "/周杰伦/" + albumName + "/新歌.mp3");
        QVERIFY(added.open(QIODevice::WriteOnly));
        added.close();
        const QJsonObject albumAfter = itemNamed(artist["file_id"].toString(), albumName);
        QVERIFY(albumAfter["updated_at"].toString() > album["updated_at"].toString());
        QCOMPARE(itemNamed(library, "周杰伦")["updated_at"], artist["updated_at"]);
    }
};

LUMORA_TEST_MAIN(TestLocalcloudGenerated)
#include "tst_localcloud_generated.moc"
