// bench_streamed_tags: how long after play() the title and cover of a first-played song streamed
// from an in-process lumora-localcloud throttled to 2 Mbit/s show, against the end of its download:
// an MP3 (tags in its first bytes) and an M4A whose index is written last. Prints figures; asserts
// nothing.
#include "bench_home.h"
#include "cloud_session.h"
#include "event_wait.h"

#include "platform/download_cache.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/play_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <clocale>
#include <cstdio>

namespace {

bool run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    return process.waitForFinished(600000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Each song has a title of its own, so the second song's figures never read the first's.
QString titleOf(const QString &path)
{
    return QStringLiteral("流的歌 ") + QFileInfo(path).suffix();
}

// A song of `minutes` minutes at a high rate with title, artist and a front cover, made by ffmpeg
// and tagged by mutagen.
bool makeLongSong(const QString &path, int minutes)
{
    if (!run(QStringLiteral("ffmpeg"),
            {"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                QStringLiteral("sine=frequency=440:duration=%1").arg(minutes * 60), "-b:a", "256k", "-map_metadata",
                "-1", path}))
        return false;
    const QString script = QStringLiteral(
        "import sys, mutagen\n"
        "f = mutagen.File(sys.argv[1], easy=False)\n"
        "png = open(sys.argv[2], 'rb').read()\n"
        "if sys.argv[1].endswith('.m4a'):\n"
        "    from mutagen.mp4 import MP4Cover\n"
        "    f['\\xa9nam'] = [sys.argv[3]]; f['\\xa9ART'] = ['歌手']; f['covr'] = [MP4Cover(png, MP4Cover.FORMAT_PNG)]\n"
        "else:\n"
        "    from mutagen.id3 import TIT2, TPE1, APIC\n"
        "    f.add_tags() if f.tags is None else None\n"
        "    f.tags.add(TIT2(encoding=3, text=[sys.argv[3]])); f.tags.add(TPE1(encoding=3, text=['歌手']))\n"
        "    f.tags.add(APIC(encoding=3, mime='image/png', type=3, desc='', data=png))\n"
        "f.save()\n");
    QTemporaryDir pictures;
    const QString cover = pictures.filePath(QStringLiteral("cover.png"));
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(QColor(0x58, 0x5e, 0xaa));
    return image.save(cover, "PNG") && run(QStringLiteral(LUMORA_SYSTEM_PYTHON), {"-c", script, path, cover, titleOf(path)});
}

Song songOf(lumora::test::CloudSession &session, const QString &name)
{
    const QJsonObject found = session.drivePost(QStringLiteral("/adrive/v1.0/openFile/search"),
        QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", QStringLiteral("name = '%1'").arg(name)}});
    const QJsonObject item = found.value("items").toArray().first().toObject();
    return PlayUtil::songOfEntry(
        PlayUtil::Entry{{"songId", item.value("file_id")}, {"songName", name}, {"fileSize", item.value("size")},
            {"fileExtension", item.value("file_extension")}, {"createTime", item.value("created_at")}});
}

void streamingFigures(lumora::test::CloudSession &session, PlayUtil &playUtil, const QString &name)
{
    const Song song = songOf(session, name);
    qint64 titleAt = -1;
    qint64 coverAt = -1;
    qint64 cachedAt = -1;
    const QString title = titleOf(name);
    const QString coverBefore = playUtil.songImg();
    QElapsedTimer timer;
    timer.start();
    playUtil.play(song);
    waitFor(
        [&] {
            if (titleAt < 0 && playUtil.songTitle() == title)
                titleAt = timer.elapsed();
            if (coverAt < 0 && !playUtil.songImg().isEmpty() && playUtil.songImg() != coverBefore)
                coverAt = timer.elapsed();
            if (cachedAt < 0 && playUtil.songCacheManager()->getFileFromCache(song.songId))
                cachedAt = timer.elapsed();
            return titleAt >= 0 && coverAt >= 0 && cachedAt >= 0;
        },
        60000);
    std::printf("%s (%lld MB): title shown %lld ms, cover shown %lld ms, download ended %lld ms after play\n",
        qPrintable(name), qlonglong(song.fileSize / 1000000), qlonglong(titleAt), qlonglong(coverAt),
        qlonglong(cachedAt));
}

} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    qputenv("LUMORA_MPV_AO", "null");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    lumora::test::CloudSession session;
    if (!session.start())
        return 1;
    const QString music = session.musicDir();
    for (const char *name : {"long.mp3", "long.m4a"}) {
        const QString path = music + u'/' + QString::fromLatin1(name);
        if (!makeLongSong(path, 2))
            return 1;
    }
    if (session.signIn().isEmpty() || !session.linkDrive())
        return 1;
    // A drive connection of 2 Mbit/s, so the download takes a while.
    if (!session.client().armFault(QStringLiteral("throttle"), QStringLiteral("/files/"), 1000,
                                   {{"bytesPerSecond", 262144}}))
        return 1;
    PlayService player;
    if (!player.init())
        return 1;
    PlayUtil playUtil(&player);
    playUtil.onInit();
    streamingFigures(session, playUtil, QStringLiteral("long.mp3"));
    streamingFigures(session, playUtil, QStringLiteral("long.m4a"));
    return 0;
}
