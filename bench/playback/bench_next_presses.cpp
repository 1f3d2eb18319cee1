// bench_next_presses: 1,000 presses of "next" in about ten seconds while a two-song queue streams
// from an in-process lumora-localcloud, through the real PlayUtil and player. Prints the resident
// memory while the first song plays, right after the presses, and ten seconds after the last
// song has started; asserts nothing.
#include "cloud_session.h"
#include "bench_home.h"
#include "event_wait.h"
#include "process_memory.h"

#include "platform/settings.h"
#include "platform/download_cache.h"
#include "platform/memory_trim.h"
#include "service/play_service.h"
#include "utils/play_util.h"

#include <QApplication>
#include <QCoroTask>
#include <QJsonArray>

#include <clocale>
#include <cstdio>

namespace {
qint64 residentKiB()
{
    return processMemoryKiB(QStringLiteral("self"), "VmRSS");
}

PlayUtil::Entry entryOf(lumora::test::CloudSession &session, const QString &name)
{
    const QJsonObject found = session.drivePost(
        QStringLiteral("/adrive/v1.0/openFile/search"),
        QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", QStringLiteral("name = '%1'").arg(name)}});
    const QJsonObject item = found.value("items").toArray().first().toObject();
    return {{"songId", item.value("file_id")}, {"songName", name}, {"fileSize", item.value("size")},
            {"fileExtension", "mp3"}, {"createTime", item.value("created_at")}};
}
} // namespace

int main(int argc, char **argv)
{
    MemoryTrim::limitArenas(); // as the program does
    const BenchHome home;
    qputenv("LUMORA_MPV_AO", "null");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");

    lumora::test::CloudSession session;
    if (!session.start() || session.addTone(QStringLiteral("a.mp3"), QStringLiteral("一"), QStringLiteral("歌手"), 60).isEmpty()
        || session.addTone(QStringLiteral("b.mp3"), QStringLiteral("二"), QStringLiteral("歌手"), 60).isEmpty()
        || session.signIn().isEmpty() || !session.linkDrive())
        return 1;
    PlayService player;
    if (!player.init())
        return 1;
    PlayUtil playUtil(&player);
    playUtil.onInit();
    const QList<PlayUtil::Entry> queue{entryOf(session, QStringLiteral("a.mp3")), entryOf(session, QStringLiteral("b.mp3"))};
    const auto playing = [&] { return playUtil.isPlaying() && playUtil.position() > 1000; };
    // Each song is played once so that its tags are known, then the cache is emptied: from then
    // on every load streams.
    for (int index = 0; index < 2; ++index) {
        playUtil.startNewQueue(queue, index);
        if (!waitFor(playing))
            return 1;
        spinFor(3000);
    }
    QCoro::waitFor(playUtil.songCacheManager()->emptyCache());
    playUtil.startNewQueue(queue, 0);
    if (!waitFor(playing))
        return 1;
    spinFor(3000);
    const qint64 before = residentKiB();
    for (int i = 0; i < 1000; ++i) {
        playUtil.nextSong();
        spinFor(10);
    }
    const qint64 afterPresses = residentKiB();
    if (!waitFor(playing))
        return 1;
    spinFor(10000);
    std::printf("resident memory: %lld KiB while streaming, %lld KiB after 1,000 next presses, %lld KiB 10 s after the last song started\n",
                before, afterPresses, residentKiB());
    return 0;
}
