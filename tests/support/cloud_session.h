#pragma once

#include "cloud_client.h"

#include <QJsonObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace localcloud {
class Server;
}

namespace lumora::test {

// A signed-in player against an in-process lumora-localcloud: the service with its own data
// folder and (optionally) a music folder that is the drive's "Lumora音乐/音乐库", one seeded
// account, and the program's settings store. Tests start from "signed in, drive linked" with
// start(); signIn(); linkDrive(). Construct it before the first DioUtil::instance() call: start()
// points the player's service addresses at the stand-in.
class CloudSession
{
public:
    struct Options
    {
        bool withMusicFolder = true;  // false: an empty drive without "Lumora音乐"
        int pageSize = 50;
        bool autoApprove = true;
        int qrLifetimeSec = 180;
    };

    CloudSession();
    explicit CloudSession(Options options);
    ~CloudSession();

    // Starts the service on a free port and opens the settings store; false on failure.
    bool start();
    QString baseUrl() const { return m_baseUrl; }
    QString musicDir() const { return m_music.path(); }
    static QString email() { return QStringLiteral("tester@lumora.local"); }
    static QString password() { return QStringLiteral("secret123"); }

    // Sign-in through the real endpoints (the captcha answer from /dev/captcha); stores what the
    // sign-in page stores. The sign-in token, or "" on failure.
    QString signIn();
    // The QR authorisation confirmed at the stand-in, then the program's own folder set-up:
    // after it the drive token, the drive and folder ids and the drive flag are stored and the
    // drive's database is open. False on failure.
    bool linkDrive();
    // The authorisation code of a freshly confirmed QR code.
    QString confirmedAuthCode();

    // Files in the music folder. Tones are real audio (ffmpeg); fillers are a few bytes that only
    // list, for paging tests. Returns the file's path.
    QString addTone(const QString &relativePath, const QString &title, const QString &artist, double seconds = 2.0);
    QString addFiller(const QString &relativePath);
    void addFillers(int count, const QString &folder = QString());

    // Blocking calls for set-up and checks; `path` is relative to the service.
    QJsonObject get(const QString &path, const QString &token = QString());
    QJsonObject post(const QString &path, const QJsonObject &body, const QString &token = QString());
    // A drive API call with the stored drive access token.
    QJsonObject drivePost(const QString &path, const QJsonObject &body);
    // Names of the entries of a drive folder (first page).
    QStringList driveFolderNames(const QString &parentFileId);
    // File ids of the entries of a drive folder (first page).
    QStringList driveFolderIds(const QString &parentFileId);
    // The play-queue entry of the drive file named `name`, as a library page makes it.
    QJsonObject queueEntry(const QString &name);
    // A file put into a drive folder through create, upload and complete; its file id.
    QString uploadFile(const QString &parentFileId, const QString &name, const QByteArray &bytes);
    // Bytes the drive counts against its capacity; setCapacity(0) lifts the limit.
    qint64 driveSpaceUsed();
    void setCapacity(qint64 bytes);
    // The stand-in withdraws the drive's authorisation of the account.
    void revokeDrive();
    // Blocking calls of the service's own, among them its faults (armFault, clearFaults).
    localcloud::test::CloudClient &client() { return *m_client; }
    // Stops the service and starts it again on the same port and data folder, as a server
    // that was down comes back; stop() alone leaves it down.
    void stop();
    bool restart();

private:
    bool startServer(quint16 port);

    Options m_options;
    QTemporaryDir m_data;
    QTemporaryDir m_music;
    std::unique_ptr<localcloud::Server> m_server;
    QString m_baseUrl;
    quint16 m_port = 0;
    std::unique_ptr<localcloud::test::CloudClient> m_client;
};

} // namespace lumora::test
