// The drive's open API over HTTP: listings, search, transfers, uploads and the recycle bin,
// against a drive whose music library is a folder of the test's own.
#include "cloud_client.h"
#include "server.h"
#include "test_main.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using namespace localcloud;
using namespace localcloud::test;

// Exercises a local drive server over real HTTP, with fixture files on disk standing behind the
// replies. Before each test or data row, init() builds a temporary folder, starts a server on it,
// signs in and links a drive; the token and drive id it stores are then used by the request
// helpers. Most tests go through ok(), which unwraps a reply, or call(), which keeps the status
// for expected refusals. Ids are looked up by query through idOf() and libraryId(), so the server
// must be running and the drive linked before either is used.
class TestLocalcloudDrive : public QObject
{
    Q_OBJECT

private:
    // Holds both the music library and the server's data folder. Members are destroyed in reverse
    // order, so being declared first keeps the directory alive until the client and server are
    // gone.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<Server> m_server;
    // Built from the server's base URL, so it has to be replaced whenever the server is.
    std::unique_ptr<CloudClient> m_client;
    // Set once in init() and kept by startServer(), so requests after a restart still present the
    // old token.
    QString m_accessToken;
    QString m_driveId;

    // A sibling of the server's "data" folder: files uploaded to the library land here, while the
    // drive's other folders are kept under "data".
    QString musicDir() const { return m_dir->path() + "/music"; }

    // Creates missing parent folders, so a name such as "sub/inner.mp3" works, and replaces the
    // content of an existing file. The local QFile closes on return, so the bytes are flushed
    // before the next request can look for them.
    void writeFile(const QString &relative, const QByteArray &content)
    {
        const QString path = musicDir() + '/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // Also serves as a restart: the temporary directory, token and drive id are left alone, so a
    // second call brings up a new server on the same data. The default page size of 3 is what
    // listsPageByPageInBothOrders() counts on.
    void startServer(int pageSize = 3)
    {
        ServerOptions options;
        // Port 0 conventionally leaves the choice of a free port to the system, so the address is
        // asked for only after start().
        options.port = 0;
        options.dataDir = m_dir->path() + "/data";
        options.musicDir = musicDir();
        options.pageSize = pageSize;
        options.seedEmail = "drive@lumora.test";
        options.seedPassword = "drive123";
        // The client goes first because it talks to the server about to be replaced. On a restart
        // the new Server object is constructed before the assignment destroys the old one; start()
        // runs after both.
        m_client.reset();
        m_server = std::make_unique<Server>(options);
        m_server->start();
        m_client = std::make_unique<CloudClient>(m_server->baseUrl());
    }

    // Takes the body by value so that adding drive_id leaves the caller's object alone; a drive_id
    // already in it is overwritten. The reply is returned whatever its status, which is why tests
    // expecting a refusal use this instead of ok().
    HttpReply call(const QString &endpoint, QJsonObject body)
    {
        body.insert("drive_id", m_driveId);
        return m_client->post("/adrive/v1.0/openFile/" + endpoint, body, bearer(m_accessToken));
    }

    // A status other than 200 is only logged, not failed. The error object is still returned, so
    // callers may read its "code", and a field it lacks reads as empty or 0 and shows up in the
    // caller's next comparison.
    QJsonObject ok(const QString &endpoint, const QJsonObject &body)
    {
        const HttpReply reply = call(endpoint, body);
        if (reply.status != 200)
            qWarning() << endpoint << reply.status << reply.body;
        return reply.json.toObject();
    }

    // Keeps the order of the reply, so comparing the result also checks sorting. A reply without
    // "items" gives an empty list.
    static QStringList namesOf(const QJsonObject &reply)
    {
        QStringList names;
        for (const QJsonValue &item : reply["items"].toArray())
            names.append(item["name"].toString());
        return names;
    }

    // Returns the first hit, so the query has to single out one item; no hit gives an empty
    // string. The search covers the whole drive unless the query names a parent folder.
    QString idOf(const QString &query)
    {
        return ok("search", {{"query", query}})["items"][0]["file_id"].toString();
    }

    // Goes down two levels, finding the top folder under the root and then the library inside it.
    // Each call makes two searches, so tests that need the id repeatedly tend to keep it.
    QString libraryId()
    {
        // The query ends in a space after the closing quote, so the server's parser has to accept
        // trailing blanks.
        const QString top = idOf("type = 'folder' and name = 'Lumora音乐' and parent_file_id = 'root' ");
        return idOf("parent_file_id = '" + top + "' and name = '音乐库'");
    }

    // Every page of a listing, following next_marker to the end.
    QStringList allPages(QJsonObject request, int *pages)
    {
        // The page count is reset here as well, so a caller can pass the same variable to several
        // listings.
        QStringList names;
        *pages = 0;
        QString marker;
        // A failed request has no next_marker and so ends the loop; the limit of 20 pages ends it
        // if the server keeps handing out markers.
        do {
            // The first request carries an explicit JSON null, which the server has to treat as
            // "from the start"; later ones carry the marker of the page before.
            request["marker"] = *pages == 0 ? QJsonValue() : QJsonValue(marker);
            const QJsonObject page = ok("list", request);
            names += namesOf(page);
            marker = page["next_marker"].toString();
            ++*pages;
        } while (!marker.isEmpty() && *pages < 20);
        return names;
    }

    // Runs the three steps in the order the API needs: create gives the ids and the address, PUT
    // sends the bytes, complete turns them into a file. If the PUT is refused its error object is
    // returned, so a caller can check "code" on the result just as it would check "name" or
    // "size".
    QJsonObject upload(const QString &parentId, const QString &name, const QByteArray &bytes)
    {
        // No part list is sent, so the bytes go up as one part and only the first address is used.
        // The "ignore" mode lets the name repeat one already in the folder.
        const QJsonObject created = ok("create", {{"parent_file_id", parentId}, {"name", name}, {"type", "file"},
                                                  {"check_name_mode", "ignore"}});
        const QString url = created["part_info_list"][0]["upload_url"].toString();
        const HttpReply put = m_client->put(url, bytes);
        if (put.status != 200)
            return put.json.toObject();
        return ok("complete", {{"file_id", created["file_id"]}, {"upload_id", created["upload_id"]}});
    }

private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so no test sees files or
    // trashed items left by another. The library is filled before the server starts.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        // The names are picked for the cases they bring: track2 and track10 tell natural order
        // from plain order, the quote in "It's.lrc" needs escaping in queries, and notes.txt is
        // not audio.
        for (const char *name : {"track1.mp3", "track2.mp3", "track10.mp3", "b.flac", "notes.txt", "It's.lrc"})
            writeFile(name, QByteArray("content of ") + name);
        writeFile("sub/inner.mp3", "inner");
        startServer();
        const QString token = m_client->signIn("drive@lumora.test", "drive123");
        std::tie(m_accessToken, m_driveId) = m_client->linkDrive(token);
        // A failure here makes Qt Test skip the test body, so tests need not check that linking
        // worked.
        QVERIFY(!m_driveId.isEmpty());
    }
    // Stops the client before the server. The directory stays until the next init() replaces it or
    // the test object is destroyed.
    void cleanup()
    {
        m_client.reset();
        m_server.reset();
    }

    void listsPageByPageInBothOrders_data()
    {
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("expected");
        // Natural order puts track2 before track10. The audio filter drops notes.txt and It's.lrc
        // but keeps the folder "sub", which is sorted among the files rather than ahead of them.
        const QStringList ascending{"b.flac", "sub", "track1.mp3", "track2.mp3", "track10.mp3"};
        QTest::newRow("ASC") << "ASC" << ascending;
        // Descending is the exact mirror, so the folder moves with the files here too.
        QStringList descending = ascending;
        std::reverse(descending.begin(), descending.end());
        QTest::newRow("DESC") << "DESC" << descending;
    }
    void listsPageByPageInBothOrders()
    {
        QFETCH(QString, direction);
        QFETCH(QStringList, expected);
        int pages = 0;
        // Five names at two per page make pages of 2, 2 and 1, hence the three pages expected
        // below.
        const QJsonObject request{{"parent_file_id", libraryId()}, {"category", "audio"}, {"order_by", "name_enhanced"},
                                  {"order_direction", direction}, {"fields", "*"}, {"limit", 2}};
        QCOMPARE(allPages(request, &pages), expected);
        QCOMPARE(pages, 3);
        // Without a limit the same five names come as 3 and 2, so two pages.
        QJsonObject byDefault = request;
        byDefault.remove("limit");
        QCOMPARE(allPages(byDefault, &pages), expected);   // the service's page size, 3
        QCOMPARE(pages, 2);
    }

    void itemsCarryTheDriveFields()
    {
        const QJsonArray items = ok("list", {{"parent_file_id", libraryId()}, {"order_by", "name"}, {"limit", 100}})["items"].toArray();
        // The array is wrapped in an object again because namesOf() expects a whole reply.
        QCOMPARE(namesOf(QJsonObject{{"items", items}}),
                 QStringList({"It's.lrc", "b.flac", "notes.txt", "sub", "track1.mp3", "track10.mp3", "track2.mp3"}));
        const QJsonObject file = items.at(0).toObject();
        QCOMPARE(file["type"].toString(), "file");
        QCOMPARE(file["drive_id"].toString(), m_driveId);
        QCOMPARE(file["parent_file_id"].toString(), libraryId());
        // "content of " is 11 bytes and the name 8, so the size is 19.
        QCOMPARE(file["size"].toInt(), QByteArray("content of It's.lrc").size());
        QCOMPARE(file["file_extension"].toString(), "lrc");
        QCOMPARE(file["status"].toString(), "available");
        // Forty is the length of a SHA-1 digest written in hex.
        QCOMPARE(file["content_hash"].toString().size(), 40);
        // Exactly three millisecond digits and a closing Z, so a time with an offset or without a
        // fraction fails.
        const QRegularExpression driveTime("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$");
        QVERIFY(driveTime.match(file["created_at"].toString()).hasMatch());
        QVERIFY(driveTime.match(file["updated_at"].toString()).hasMatch());
        const QJsonObject folder = items.at(3).toObject();
        QCOMPARE(folder["type"].toString(), "folder");
        // These keys must be absent from a folder altogether, not present with an empty or zero
        // value.
        for (const char *absent : {"size", "file_extension", "category", "url"})
            QVERIFY2(!folder.contains(absent), absent);
        QCOMPARE(items.at(4)["category"].toString(), "audio");
    }

    void searchesWithTheQueriesThePlayerSends()
    {
        // Looked up once, since each query below is pinned to this folder.
        const QString library = libraryId();
        // The external lyric of It's.mp3: the quote escaped, and the item's "url" downloads it.
        const QJsonObject lyric = ok("search", {{"query", "parent_file_id = '" + library + "' and name = 'It\\'s.lrc'"}});
        QCOMPARE(namesOf(lyric), QStringList({"It's.lrc"}));
        QCOMPARE(m_client->get(lyric["items"][0]["url"].toString()).body, QByteArray("content of It's.lrc"));

        // The upper-case 'TRACK' has to find the lower-case names, so "match" ignores case. Three
        // files match but the limit is 2: the page holds track10 and track2, while total_count
        // still reports 3.
        const QJsonObject found = ok("search", {{"query", "parent_file_id = '" + library + "' and name match 'TRACK' and category = 'audio'"},
                                                {"order_by", "name_enhanced DESC"}, {"return_total_count", true}, {"limit", 2}});
        QCOMPARE(namesOf(found), QStringList({"track10.mp3", "track2.mp3"}));
        QCOMPARE(found["total_count"].toInt(), 3);
        QVERIFY(!found["next_marker"].toString().isEmpty());
        // The marker is sent with the same query and order that produced it. The last page has an
        // empty next_marker, and total_count is left out because this request does not ask for it.
        const QJsonObject rest = ok("search", {{"query", "parent_file_id = '" + library + "' and name match 'TRACK' and category = 'audio'"},
                                               {"order_by", "name_enhanced DESC"}, {"marker", found["next_marker"]}, {"limit", 2}});
        QCOMPARE(namesOf(rest), QStringList({"track1.mp3"}));
        QCOMPARE(rest["next_marker"].toString(), "");
        QVERIFY(!rest.contains("total_count"));

        // Without a folder the whole drive is searched, sub-folders included.
        QCOMPARE(namesOf(ok("search", {{"query", "name = 'inner.mp3' or (type = 'folder' and name = 'sub')"}, {"order_by", "name ASC"}})),
                 QStringList({"inner.mp3", "sub"}));
    }

    void setsUpTheMusicFolders()
    {
        // Both the top folder and the library exist before any test creates a folder.
        const QJsonObject top = ok("search", {{"query", "type = 'folder' and name = 'Lumora音乐' and parent_file_id = 'root' "},
                                              {"return_total_count", true}});
        QCOMPARE(top["total_count"].toInt(), 1);
        const QString topId = top["items"][0]["file_id"].toString();
        // Asks for either of two names in one query; the parentheses keep the parent condition
        // applied to both.
        const QString pair = "parent_file_id = '" + topId + "' and (name = '音乐库' or name = '用户数据' )";
        QCOMPARE(namesOf(ok("search", {{"query", pair}, {"return_total_count", true}})), QStringList({"音乐库"}));

        // Called twice with the same name on purpose: the first call gets the name as given, the
        // second gets "(1)" added.
        const auto makeFolder = [&] {
            return ok("create", {{"parent_file_id", topId}, {"name", "用户数据"}, {"type", "folder"}, {"check_name_mode", "auto_rename"}});
        };
        const QJsonObject created = makeFolder();
        QCOMPARE(created["file_name"].toString(), "用户数据");
        QCOMPARE(created["parent_file_id"].toString(), topId);
        QCOMPARE(makeFolder()["file_name"].toString(), "用户数据(1)");
        // The count is 2, not 3: the library and the first new folder match, while the renamed one
        // has a different name and is not found by "=".
        QCOMPARE(ok("search", {{"query", pair}, {"return_total_count", true}})["total_count"].toInt(), 2);
        // Folders made outside the library are real directories under the server's data folder,
        // below the drive's id.
        QVERIFY(QFileInfo(m_dir->path() + "/data/drives/" + m_driveId + "/files/Lumora音乐/用户数据").isDir());
    }

    void ordersByCreationTime()
    {
        const QString folder = ok("create", {{"parent_file_id", "root"}, {"name", "timed"}, {"type", "folder"}})["file_id"].toString();
        for (const char *name : {"first", "second", "third"}) {
            QCOMPARE(upload(folder, name, name)["name"].toString(), QString(name));
            // Creation times carry milliseconds, so the pause gives each file a time of its own
            // and the order is settled.
            QThread::msleep(15);
        }
        // Both spellings of the order are covered: list takes the direction as a separate field,
        // search takes it inside order_by.
        QCOMPARE(namesOf(ok("list", {{"parent_file_id", folder}, {"order_by", "created_at"}, {"order_direction", "DESC"}})),
                 QStringList({"third", "second", "first"}));
        QCOMPARE(namesOf(ok("search", {{"query", "parent_file_id = '" + folder + "'"}, {"order_by", "created_at ASC"}})),
                 QStringList({"first", "second", "third"}));
    }

    void uploadRoundTrip()
    {
        const QString library = libraryId();
        // Four bytes repeated 1000 times, 4000 in all.
        const QByteArray bytes = QByteArray("BZh9").repeated(1000);
        const QJsonObject item = upload(library, "UserDataOfLumora.data", bytes);
        QCOMPARE(item["size"].toInt(), bytes.size());
        QCOMPARE(item["parent_file_id"].toString(), library);
        const QJsonObject link = ok("getDownloadUrl", {{"file_id", item["file_id"]}});
        QCOMPARE(link["method"].toString(), "GET");
        QCOMPARE(m_client->get(link["url"].toString()).body, bytes);
        // Read from the disk rather than through the API: an upload to the library must become a
        // plain file in the user's music folder.
        QCOMPARE(QFile(musicDir() + "/UserDataOfLumora.data").size(), bytes.size());

        // "ignore" keeps both files of the same name.
        upload(library, "UserDataOfLumora.data", "second");
        const QJsonObject both = ok("search", {{"query", "name = 'UserDataOfLumora.data'"}, {"return_total_count", true}});
        QCOMPARE(both["total_count"].toInt(), 2);

        // The upload address is signed without a content type, as the real drive's is.
        const QJsonObject created = ok("create", {{"parent_file_id", library}, {"name", "typed.bin"}, {"type", "file"}});
        // The same kind of address works in upload() without this header; adding it breaks the
        // signature, so nothing is stored.
        const HttpReply typed = m_client->put(created["part_info_list"][0]["upload_url"].toString(), "x",
                                              {{"Content-Type", "application/octet-stream"}});
        QCOMPARE(typed.status, 403);
        QCOMPARE(typed.json["code"].toString(), "SignatureDoesNotMatch");
        QVERIFY(!namesOf(ok("list", {{"parent_file_id", library}})).contains("typed.bin"));
    }


    // A part that was never sent keeps the upload from completing: no empty file appears.
    void completeRefusesMissingParts()
    {
        const QString library = libraryId();
        // Create already hands out both ids before a byte is sent, so complete can be called
        // straight away. Leaving out the part list still means one part is expected.
        const QJsonObject created = ok("create", {{"parent_file_id", library}, {"name", "unsent.data"}, {"type", "file"}});
        const HttpReply refused = call("complete", {{"file_id", created["file_id"]}, {"upload_id", created["upload_id"]}});
        QCOMPARE(refused.status, 400);
        QCOMPARE(refused.json["code"].toString(), "InvalidParameter.PartNumber");
        QVERIFY(!namesOf(ok("list", {{"parent_file_id", library}})).contains("unsent.data"));
    }

    // One address per part asked for, joined in part order whatever order they arrived in; part
    // lists that do not number their parts 1 to N are refused.
    void uploadsInSeveralParts()
    {
        const QString library = libraryId();
        // Three parts are announced up front, and create answers with one address for each.
        const QJsonArray parts{QJsonObject{{"part_number", 1}}, QJsonObject{{"part_number", 2}},
                               QJsonObject{{"part_number", 3}}};
        const QJsonObject created = ok("create", {{"parent_file_id", library}, {"name", "parts.data"}, {"type", "file"},
                                                  {"part_info_list", parts}});
        const QJsonArray addresses = created["part_info_list"].toArray();
        QCOMPARE(addresses.size(), 3);
        // A set drops duplicates, so its size stays 3 only if no two parts share an address.
        QSet<QString> distinct;
        for (const QJsonValue &address : addresses)
            distinct.insert(address["upload_url"].toString());
        QCOMPARE(distinct.size(), 3);
        // Part n carries the letter 'a' + n - 1, so the parts arrive as "c", "a", "b". Joining by
        // arrival would give "cab"; joining by part number gives the "abc" checked below.
        for (const int part : {3, 1, 2})
            QCOMPARE(m_client->put(addresses[part - 1]["upload_url"].toString(), QByteArray(1, char('a' + part - 1))).status,
                     200);
        const QJsonObject item = ok("complete", {{"file_id", created["file_id"]}, {"upload_id", created["upload_id"]}});
        QCOMPARE(item["size"].toInt(), 3);
        const QString url = ok("getDownloadUrl", {{"file_id", item["file_id"]}})["url"].toString();
        QCOMPARE(m_client->get(url).body, QByteArray("abc"));

        // The first list starts at 2, the second repeats 1; both are refused at create, before any
        // address is given out.
        for (const QJsonArray &bad : {QJsonArray{QJsonObject{{"part_number", 2}}},
                                      QJsonArray{QJsonObject{{"part_number", 1}}, QJsonObject{{"part_number", 1}}}}) {
            const HttpReply refused = call("create", {{"parent_file_id", library}, {"name", "bad.data"}, {"type", "file"},
                                                      {"part_info_list", bad}});
            QCOMPARE(refused.status, 400);
            QCOMPARE(refused.json["code"].toString(), "InvalidParameter.PartNumber");
        }
    }

    // A pre_hash matching a stored file of the same size asks for the whole content's hash instead
    // of handing out upload addresses; a different size or first kilobyte uploads as usual.
    void preHashMatchIsAnswered()
    {
        // 3000 bytes, more than the first 1024 that the pre-hash covers, so a match on it does not
        // yet prove the contents equal.
        const QByteArray bytes = QByteArray("0123456789").repeated(300);
        writeFile("stored.mp3", bytes);
        // The id is not used. The search has the drive look up stored.mp3, which was written
        // straight to disk, before a create is compared with it.
        idOf("name = 'stored.mp3'");
        const QString preHash = QCryptographicHash::hash(bytes.left(1024), QCryptographicHash::Sha1).toHex();
        const QString library = libraryId();
        // Goes through call() because the matching case answers 409. Hash and size vary
        // separately, so the cases below change one of them at a time.
        const auto create = [&](const QString &hash, qint64 size) {
            return call("create", {{"parent_file_id", library}, {"name", "again.mp3"}, {"type", "file"},
                                   {"pre_hash", hash}, {"size", size}});
        };
        const HttpReply matched = create(preHash, bytes.size());
        QCOMPARE(matched.status, 409);
        QCOMPARE(matched.json["code"].toString(), "PreHashMatched");
        // A match opens no upload, so there is no upload id to complete or abandon.
        QVERIFY(matched.json["upload_id"].isUndefined());
        // One byte more in the announced size is enough to get ordinary upload addresses, even
        // with the matching hash.
        QVERIFY(create(preHash, bytes.size() + 1).json["part_info_list"].isArray());
        QVERIFY(create(QString(40, u'0'), bytes.size()).json["part_info_list"].isArray());
    }
    void downloadsServeRangesAndExpire()
    {
        // The pattern repeats after 251 bytes, which is no divisor of the usual block sizes, so
        // data shifted by such a block would not compare equal.
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes.append(char(i % 251));
        writeFile("long.mp3", bytes);
        const QString id = idOf("name = 'long.mp3'");
        const QJsonObject link = ok("getDownloadUrl", {{"file_id", id}, {"expire_sec", 1800}});
        const QString url = link["url"].toString();
        // Now minus expiry, so the value is negative: about -1800 for a fresh link. Adding 1800
        // should give nearly 0, with 2 seconds allowed for the request and rounding.
        const qint64 lifetime = QDateTime::currentSecsSinceEpoch()
            - QDateTime::fromString(link["expiration"].toString(), Qt::ISODateWithMs).toSecsSinceEpoch();
        QVERIFY(qAbs(lifetime + 1800) <= 2);

        QCOMPARE(m_client->get(url).body, bytes);
        QCOMPARE(m_client->get(url, {{"Range", "bytes=1000-1099"}}).headers.value("accept-ranges"), "bytes");

        // Changes only the tail of the address, keeping its length, and the server has to notice
        // the signature no longer fits.
        const QString forged = url.left(url.size() - 4) + "0000";
        QCOMPARE(m_client->get(forged).json["code"].toString(), "SignatureDoesNotMatch");
        const QString shortLived = ok("getDownloadUrl", {{"file_id", id}, {"expire_sec", 1}})["url"].toString();
        // More than two seconds for a link of one second, so it has run out even if times are
        // rounded to whole seconds.
        QThread::msleep(2100);
        const HttpReply expired = m_client->get(shortLived);
        QCOMPARE(expired.status, 403);
        QCOMPARE(expired.json["code"].toString(), "AccessDenied");
        // 100000 seconds is more than the service grants: the expiry is held to at most 14400
        // seconds, four hours from now.
        const QDateTime capped = QDateTime::fromString(ok("getDownloadUrl", {{"file_id", id}, {"expire_sec", 100000}})["expiration"].toString(),
                                                       Qt::ISODateWithMs);
        QVERIFY(capped.toSecsSinceEpoch() <= QDateTime::currentSecsSinceEpoch() + 14400);
    }


    // Byte ranges as HTTP defines them: an end past the last byte means "to the end", a range that
    // starts past the end is refused with one Content-Range, and a unit other than bytes (or several
    // ranges, which the drive does not serve) is ignored.
    void downloadsAnswerRangesByHttpRules_data()
    {
        QTest::addColumn<QByteArray>("range");
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("contentRange");
        // "first" and "length" give the slice of the file expected as the body. A length of -1
        // marks the rows where the range is refused and an error object comes back.
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("length");
        // Both ends are inclusive, so 1000-1099 is 100 bytes.
        QTest::newRow("inside") << QByteArray("bytes=1000-1099") << 206 << QByteArray("bytes 1000-1099/5000") << 1000 << 100;
        QTest::newRow("open end") << QByteArray("bytes=4990-") << 206 << QByteArray("bytes 4990-4999/5000") << 4990 << 10;
        QTest::newRow("end past the last byte") << QByteArray("bytes=4990-9999") << 206 << QByteArray("bytes 4990-4999/5000")
                                                << 4990 << 10;
        // A suffix counts from the end: 5000 - 300 = 4700, up to the last byte at 4999. One longer
        // than the file, as in the next row, gives the whole file but still as a 206.
        QTest::newRow("suffix") << QByteArray("bytes=-300") << 206 << QByteArray("bytes 4700-4999/5000") << 4700 << 300;
        QTest::newRow("suffix longer than the file") << QByteArray("bytes=-9000") << 206 << QByteArray("bytes 0-4999/5000")
                                                     << 0 << 5000;
        QTest::newRow("start at the size") << QByteArray("bytes=5000-") << 416 << QByteArray("bytes */5000") << 0 << -1;
        QTest::newRow("start past the end") << QByteArray("bytes=9000-9100") << 416 << QByteArray("bytes */5000") << 0 << -1;
        QTest::newRow("unknown unit") << QByteArray("items=0-1") << 200 << QByteArray() << 0 << 5000;
        QTest::newRow("several ranges") << QByteArray("bytes=0-1,10-11") << 200 << QByteArray() << 0 << 5000;
        // Counted as a malformed header and ignored, unlike a well-formed range past the end,
        // which gets 416.
        QTest::newRow("end before start") << QByteArray("bytes=20-10") << 200 << QByteArray() << 0 << 5000;
    }

    void downloadsAnswerRangesByHttpRules()
    {
        QFETCH(QByteArray, range);
        QFETCH(int, status);
        QFETCH(QByteArray, contentRange);
        QFETCH(int, first);
        QFETCH(int, length);
        // The file must be 5000 bytes long, since the rows have that size written into them. Byte
        // i holds i % 251, so byte 1000 is 247 and byte 4700 is 182.
        QByteArray bytes;
        for (int i = 0; i < 5000; ++i)
            bytes.append(char(i % 251));
        writeFile("long.mp3", bytes);
        const QString url = ok("getDownloadUrl", {{"file_id", idOf("name = 'long.mp3'")}})["url"].toString();
        const HttpReply reply = m_client->get(url, {{"Range", range}});
        QCOMPARE(reply.status, status);
        // The rows answered with 200 expect an empty value here, meaning that no Content-Range is
        // sent.
        QCOMPARE(reply.headers.value("content-range"), contentRange);
        // A refused range carries a JSON error instead of file bytes, so the length and body
        // checks below do not apply.
        if (length < 0) {
            QCOMPARE(reply.json["code"].toString(), "InvalidRange");
            return;
        }
        QCOMPARE(reply.headers.value("content-length").toInt(), length);
        QCOMPARE(reply.body, bytes.mid(first, length));
    }
    void coverArtIsServedAsAPicture()
    {
        const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
        if (ffmpeg.isEmpty())
            QSKIP("ffmpeg is needed to make a tagged audio file");
        const QString song = musicDir() + "/covered.mp3";
        // Makes one second of a sine tone and a single red 32 by 32 frame, stored as a PNG cover
        // in the ID3 tag. The file is written directly into the library, so the server finds it
        // there.
        const int rc = QProcess::execute(ffmpeg, {"-loglevel", "error", "-f", "lavfi", "-i", "sine=duration=1", "-f", "lavfi",
                                                  "-i", "color=c=red:s=32x32:d=1", "-map", "0:a", "-map", "1:v", "-frames:v", "1",
                                                  "-c:v", "png", "-disposition:v", "attached_pic", "-id3v2_version", "3", song});
        // Any other value means ffmpeg failed, could not start or crashed, and there would be no
        // proper file to ask about.
        QCOMPARE(rc, 0);
        const QJsonObject detail = ok("get", {{"file_id", idOf("name = 'covered.mp3'")}});
        QCOMPARE(detail["parent_file_id"].toString(), libraryId());
        const QString cover = detail["video_preview_metadata"]["audioMusicMeta"]["coverUrl"].toString();
        QVERIFY(!cover.isEmpty());
        // Decoding the bytes shows that a real picture is served; its size matches the frame made
        // above.
        const QImage picture = QImage::fromData(m_client->get(cover).body);
        QCOMPARE(picture.size(), QSize(32, 32));
        // track1.mp3 holds plain text, so it has no cover and the whole metadata key is left out.
        QVERIFY(!ok("get", {{"file_id", idOf("name = 'track1.mp3'")}}).contains("video_preview_metadata"));
    }

    void recycleBin()
    {
        const QString id = idOf("name = 'track1.mp3'");
        // Fetched before the file is trashed, to check below that an address already handed out
        // stops working too.
        const QString url = ok("getDownloadUrl", {{"file_id", id}})["url"].toString();
        const QJsonObject trashed = ok("recyclebin/trash", {{"file_id", id}});
        QCOMPARE(trashed, QJsonObject({{"drive_id", m_driveId}, {"file_id", id}, {"async_task_id", ""}}));
        // Trashing a second time is refused as well, so the operation is not a silent repeat.
        for (const char *endpoint : {"get", "getDownloadUrl", "recyclebin/trash"}) {
            const HttpReply reply = call(endpoint, {{"file_id", id}});
            QCOMPARE(reply.status, 403);
            QCOMPARE(reply.json["code"].toString(), "ForbiddenFileInTheRecycleBin");
        }
        QCOMPARE(m_client->get(url).json["code"].toString(), "ForbiddenFileInTheRecycleBin");
        QVERIFY(!namesOf(ok("list", {{"parent_file_id", libraryId()}})).contains("track1.mp3"));
        QVERIFY(QFile::exists(musicDir() + "/track1.mp3"));   // the user's file stays where it was

        // Trashing a folder takes its contents along: it can no longer be listed, and inner.mp3
        // vanishes from a search of the whole drive.
        const QString sub = idOf("name = 'sub'");
        ok("recyclebin/trash", {{"file_id", sub}});
        QCOMPARE(call("list", {{"parent_file_id", sub}}).status, 403);
        QCOMPARE(ok("search", {{"query", "name = 'inner.mp3'"}, {"return_total_count", true}})["total_count"].toInt(), 0);

        // The library folder itself is protected, although the files and folders inside it can be
        // trashed.
        const HttpReply library = call("recyclebin/trash", {{"file_id", libraryId()}});
        QCOMPARE(library.status, 403);
        QCOMPARE(library.json["code"].toString(), "PermissionDenied");
    }

    void refusesUploadsBeyondTheCapacity()
    {
        // 400 bytes is less than the 500 uploaded next. The refusal is read from what upload()
        // returns, which is the reply to the PUT or to complete, not to create.
        QCOMPARE(m_client->post("/dev/capacity", {{"bytes", 400}}).status, 200);
        const QJsonObject refused = upload(libraryId(), "big.bin", QByteArray(500, 'x'));
        QCOMPARE(refused["code"].toString(), "ExceedCapacityForbidden");
        // With 0 set the limit no longer applies, and the same upload goes through.
        m_client->post("/dev/capacity", {{"bytes", 0}});
        QCOMPARE(upload(libraryId(), "big.bin", QByteArray(500, 'x'))["size"].toInt(), 500);
    }

    void checksTheAccessToken_data()
    {
        QTest::addColumn<QByteArray>("authorization");
        QTest::addColumn<QString>("driveId");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("missing") << QByteArray() << "" << 401 << "AccessTokenInvalid";
        QTest::newRow("unknown") << QByteArray("Bearer nope") << "" << 401 << "AccessTokenInvalid";
        // "valid" stands for the real token. Qt Test calls the data function before init(), so the
        // token does not exist yet and is filled in by the test. An empty driveId in the rows
        // above likewise means the linked drive.
        QTest::newRow("other drive") << QByteArray("valid") << "99999999" << 403 << "PermissionDenied";
    }
    void checksTheAccessToken()
    {
        QFETCH(QByteArray, authorization);
        QFETCH(QString, driveId);
        QFETCH(int, status);
        QFETCH(QString, code);
        Headers headers;
        if (!authorization.isEmpty())
            headers = authorization == "valid" ? bearer(m_accessToken) : Headers{{"Authorization", authorization}};
        // Posts directly, because call() would put in the linked drive's id and a working token.
        const HttpReply reply = m_client->post("/adrive/v1.0/openFile/list",
                                               {{"drive_id", driveId.isEmpty() ? m_driveId : driveId}, {"parent_file_id", "root"}}, headers);
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json["code"].toString(), code);
        // Refusals at this stage still name the request.
        QVERIFY(!reply.json["requestId"].toString().isEmpty());
    }

    void refusesBadRequests_data()
    {
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // DRIVE and TRACK are placeholders, as the ids are not known until init() has run;
        // refusesBadRequests() replaces them in the raw body.
        const QByteArray d = "\"drive_id\":\"DRIVE\",";
        QTest::newRow("malformed JSON") << "list" << QByteArray("{\"drive_id\":") << 400 << "InvalidParameter";
        QTest::newRow("missing drive_id") << "list" << QByteArray("{\"parent_file_id\":\"root\"}") << 400 << "InvalidParameter";
        QTest::newRow("missing parent") << "list" << "{" + d + "\"limit\":5}" << 400 << "InvalidParameter";
        QTest::newRow("limit as text") << "list" << "{" + d + "\"parent_file_id\":\"root\",\"limit\":\"5\"}" << 400 << "InvalidParameter";
        // With the next row this marks the bounds: 0 and 101 are refused, while 100 is accepted
        // elsewhere in these tests.
        QTest::newRow("limit 0") << "list" << "{" + d + "\"parent_file_id\":\"root\",\"limit\":0}" << 400 << "InvalidParameter";
        QTest::newRow("limit 101") << "list" << "{" + d + "\"parent_file_id\":\"root\",\"limit\":101}" << 400 << "InvalidParameter";
        QTest::newRow("bad marker") << "list" << "{" + d + "\"parent_file_id\":\"root\",\"marker\":\"@@\"}" << 400 << "InvalidParameter";
        QTest::newRow("bad order") << "list" << "{" + d + "\"parent_file_id\":\"root\",\"order_by\":\"colour\"}" << 400 << "InvalidParameter";
        QTest::newRow("bad direction") << "list" << "{" + d + "\"parent_file_id\":\"root\",\"order_direction\":\"UP\"}" << 400 << "InvalidParameter";
        // A path is looked up like any other id and simply not found, so the answer is 404 rather
        // than 400.
        QTest::newRow("path-like parent") << "list" << "{" + d + "\"parent_file_id\":\"../../etc\"}" << 404 << "NotFound.FileId";
        // A known id of the wrong kind: the file exists, so this is a bad parameter and not a
        // missing item.
        QTest::newRow("file as parent") << "list" << "{" + d + "\"parent_file_id\":\"TRACK\"}" << 400 << "InvalidParameter.ParentFileId";
        // The quote before a is never closed, so the query cannot be parsed.
        QTest::newRow("bad query") << "search" << "{" + d + "\"query\":\"name = 'a\"}" << 400 << "InvalidParameter";
        QTest::newRow("unknown id") << "get" << "{" + d + "\"file_id\":\"abc\"}" << 404 << "NotFound.FileId";
        QTest::newRow("path-like name") << "create" << "{" + d + "\"parent_file_id\":\"root\",\"name\":\"../x\",\"type\":\"folder\"}" << 400 << "InvalidParameter";
        QTest::newRow("dot-dot name") << "create" << "{" + d + "\"parent_file_id\":\"root\",\"name\":\"..\",\"type\":\"file\"}" << 400 << "InvalidParameter";
        QTest::newRow("bad type") << "create" << "{" + d + "\"parent_file_id\":\"root\",\"name\":\"x\",\"type\":\"link\"}" << 400 << "InvalidParameter";
        QTest::newRow("bad name mode") << "create" << "{" + d + "\"parent_file_id\":\"root\",\"name\":\"x\",\"type\":\"file\",\"check_name_mode\":\"skip\"}" << 400 << "InvalidParameter";
        QTest::newRow("wrong upload id") << "complete" << "{" + d + "\"file_id\":\"TRACK\",\"upload_id\":\"nope\"}" << 404 << "NotFound.UploadId";
        QTest::newRow("negative expiry") << "getDownloadUrl" << "{" + d + "\"file_id\":\"TRACK\",\"expire_sec\":-5}" << 400 << "InvalidParameter";
        // The body ends in a comma, which JSON does not allow, yet the answer is 404: the
        // endpoint's name is settled before the body matters.
        QTest::newRow("unknown endpoint") << "rename" << "{" + d + "}" << 404 << "NotFound";
    }
    void refusesBadRequests()
    {
        QFETCH(QString, endpoint);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        // TRACK becomes the id of an existing file, so the rows using it fail for the reason they
        // name and not because the file is unknown.
        body.replace("DRIVE", m_driveId.toUtf8()).replace("TRACK", idOf("name = 'track2.mp3'").toUtf8());
        // Sent as raw bytes because some rows are not valid JSON and could not be built as an
        // object. The content type is therefore given by hand.
        const HttpReply reply = m_client->postRaw("/adrive/v1.0/openFile/" + endpoint, body,
                                                  bearer(m_accessToken) << qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.json["code"].toString(), code);
        QVERIFY(!reply.json["message"].toString().isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir->path() + "/data/drives/x"));
    }

    void keepsFileIdsAcrossRestartsAndFollowsTheDisk()
    {
        const QString track = idOf("name = 'track2.mp3'");
        const QString library = libraryId();
        // Restarts on the same data and music folders without signing in again, so the file ids,
        // the drive link and the access token all have to outlast the server object.
        startServer();
        QCOMPARE(idOf("name = 'track2.mp3'"), track);
        QCOMPARE(libraryId(), library);

        // Changed on disk while the server runs: the next listing has to show the new file and
        // drop the deleted one without a restart.
        writeFile("added.mp3", "new");
        QVERIFY(QFile::remove(musicDir() + "/notes.txt"));
        const QStringList names = namesOf(ok("list", {{"parent_file_id", library}, {"limit", 100}}));
        QVERIFY(names.contains("added.mp3"));
        QVERIFY(!names.contains("notes.txt"));
        // Changes to neighbouring files must not give an untouched file a new id.
        QCOMPARE(idOf("name = 'track2.mp3'"), track);
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file,
// not a header.
LUMORA_TEST_MAIN(TestLocalcloudDrive)
#include "tst_localcloud_drive.moc"
