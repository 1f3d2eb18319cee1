#include "pages/auth/login/login_controller.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "service/play_service.h"
#include "utils/play/song_info_file.h"
#include "utils/play_util.h"

#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"

#include <QCoroTask>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryFile>
#include <QUrlQuery>

#include <clocale>
#include <cstdio>
#include <unistd.h>

using lumora::test::CloudSession;

namespace {
// Standard output and standard error go to a file while it lives: every log line, console trace,
// Qt message and libmpv complaint of the run.
class CapturedOutput
{
public:
    CapturedOutput()
    {
        m_file.open();
        std::fflush(stdout);
        std::fflush(stderr);
        m_out = ::dup(STDOUT_FILENO);
        m_err = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~CapturedOutput() { restore(); }

    QByteArray text()
    {
        restore();
        QFile file(m_file.fileName());
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }

private:
    void restore()
    {
        if (m_out < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_out, STDOUT_FILENO);
        ::dup2(m_err, STDERR_FILENO);
        ::close(m_out);
        ::close(m_err);
        m_out = m_err = -1;
    }

    QTemporaryFile m_file;
    int m_out = -1;
    int m_err = -1;
};

QByteArray contentsOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

// A whole first road at the most verbose log level: sign-in, drive link and play. No credential
// and no signature of a transfer address may appear in the output, the settings or the info files.
class NoSecretLeavesTest : public QObject
{
    Q_OBJECT
    CloudSession m_cloud;
    RecordingToasts m_toasts;

private Q_SLOTS:
    void signInLinkAndPlayLeaveNoSecret()
    {
        qputenv("LUMORA_MPV_AO", "null");
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_cloud.start());
        QVERIFY(!m_cloud.addTone(QStringLiteral("song.mp3"), QStringLiteral("歌"), QStringLiteral("歌手"), 5).isEmpty());
        Logger::setRootLevel(Logger::Finest);
        QByteArray output;
        QStringList signatures;
        {
            CapturedOutput captured;
            LoginController login;
            QVERIFY(QCoro::waitFor(login.login(CloudSession::email(), CloudSession::password())));
            const QString code = m_cloud.get(QStringLiteral("/dev/captcha?userEmail=") + CloudSession::email())
                                     .value("data").toObject().value("code").toString();
            QVERIFY(QCoro::waitFor(login.loginSubmit(CloudSession::email(), CloudSession::password(), code)));
            QVERIFY(m_cloud.linkDrive());

            PlayService player;
            QVERIFY(player.init());
            PlayUtil playUtil(&player);
            playUtil.onInit();
            const QJsonObject found = m_cloud.drivePost(
                QStringLiteral("/adrive/v1.0/openFile/search"),
                QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", "name = 'song.mp3'"}});
            const QJsonObject item = found.value("items").toArray().first().toObject();
            const QString songId = item.value("file_id").toString();
            playUtil.startNewQueue({PlayUtil::Entry{{"songId", songId}, {"songName", "song.mp3"}, {"fileSize", item.value("size")},
                                                    {"fileExtension", "mp3"}, {"createTime", item.value("created_at")}}},
                                   0);
            QTRY_VERIFY_WITH_TIMEOUT(playUtil.isPlaying() && playUtil.position() > 0, 60000);
            QTRY_VERIFY_WITH_TIMEOUT(playUtil.songCacheManager()->getFileFromCache(songId).has_value(), 60000);
            QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(SongInfoFile::read(songId)).value_or(QJsonObject()).contains("lyric"), 60000);
            // The signature of the address the song was streamed from, asked for again here.
            const QJsonObject address = m_cloud.drivePost(QStringLiteral("/adrive/v1.0/openFile/getDownloadUrl"),
                                                          QJsonObject{{"drive_id", Settings::driveId.get()}, {"file_id", songId}});
            signatures << QUrlQuery(QUrl(address.value("url").toString())).queryItemValue(QStringLiteral("sig"));
            player.stop();
            storage().flush();
            output = captured.text();
        }
        const QString settingsFile = storage().filePath();
        // Everything the run wrote: the output, the settings and the song information files.
        QMap<QString, QByteArray> places{{QStringLiteral("output"), output},
                                         {QStringLiteral("settings"), contentsOf(settingsFile)},
                                         {QStringLiteral("settings backup"), contentsOf(settingsFile + QStringLiteral(".bak"))}};
        QStringList infoFiles;
        QDirIterator infos(SongInfoFile::folder(), QDir::Files | QDir::Hidden);
        while (infos.hasNext()) {
            const QString path = infos.next();
            infoFiles << path;
            places.insert(path, contentsOf(path));
            const QJsonObject info = QJsonDocument::fromJson(places.value(path)).object();
            const QString sig = QUrlQuery(QUrl(info.value("songUrl").toString())).queryItemValue(QStringLiteral("sig"));
            if (!sig.isEmpty())
                signatures << sig;
        }
        QVERIFY(!infoFiles.isEmpty());
        QVERIFY(output.contains("PlayUtil")); // the verbose log was captured
        const QMap<QString, QString> credentials{{QStringLiteral("sign-in token"), Settings::token.get()},
                                                 {QStringLiteral("drive token"), Settings::aliYunAccessToken.get()},
                                                 {QStringLiteral("password"), CloudSession::password()}};
        for (auto secret = credentials.cbegin(); secret != credentials.cend(); ++secret) {
            QVERIFY2(secret.value().size() >= 6, qPrintable(secret.key()));
            for (auto place = places.cbegin(); place != places.cend(); ++place)
                QVERIFY2(!place.value().contains(secret.value().toUtf8()),
                         qPrintable(secret.key() + QStringLiteral(" appears in ") + place.key()));
        }
        // An information file keeps the song's last download address, signature and all, so the
        // address serves again until it expires; the signatures must appear nowhere else.
        for (const QString &sig : std::as_const(signatures)) {
            QVERIFY(sig.size() >= 16);
            for (auto place = places.cbegin(); place != places.cend(); ++place) {
                if (!infoFiles.contains(place.key()))
                    QVERIFY2(!place.value().contains(sig.toUtf8()), qPrintable(QStringLiteral("a signature appears in ") + place.key()));
            }
        }
    }
};

LUMORA_TEST_MAIN(NoSecretLeavesTest)
#include "tst_no_secret_leaves.moc"
