// bench_library: a library folder of 10,000 files (page size 50) against an in-process
// lumora-localcloud. Prints the time to the first page shown, the time to page through every
// file by scrolling, the longest UI-thread stall while doing so (a 5 ms timer probe), the
// longest stall while scrolling back through all rows, and double click → first position report.
// The first page is split into the listing's reply and the paint of its rows. With
// `--first-paint` the page is the first thing the process ever paints (cold fonts, a new
// window); without it, the page opens inside a window that has painted the home page's texts and
// icons first, as in the program.
// `--first-page-only` stops after the first page.
#include "cloud_session.h"
#include "bench_home.h"
#include "event_wait.h"
#include "stall_probe.h"
#include "window_mouse.h"

#include "app/app.h"
#include "framework/registry.h"
#include "framework/ui/icons.h"
#include "pages/allSong/all_song_binding.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "platform/settings.h"
#include "service/play_service.h"
#include "utils/drive_index/library_index.h"
#include "utils/play_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <clocale>
#include <cstdio>
#include <ctime>

namespace {
double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

void wheelDown(QWidget *viewport)
{
    QWheelEvent wheel(QPointF(10, 10), viewport->mapToGlobal(QPointF(10, 10)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &wheel);
}
} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    qputenv("LUMORA_MPV_AO", "null");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    setApplicationFont(); // as the program does at its start

    lumora::test::CloudSession session;
    if (!session.start())
        return 1;
    session.addFillers(10000);
    session.addTone(QStringLiteral("aaa first.mp3"), QStringLiteral("First"), QStringLiteral("Bench"), 5);
    if (session.signIn().isEmpty() || !session.linkDrive())
        return 1;
    Settings::sortTypeOfAllMusic.set(4);
    PlayService player;
    player.init();
    PlayUtil *playUtil = framework::registry().put(new PlayUtil(&player), QString(), true);
    // The figures are of paging by drive request, as for folders the local index does not hold.
    LibraryIndex::setEnabled(false);
    allSongBinding();

    // In the program the library opens inside a window already on screen: its fonts are loaded.
    const bool firstPaint = QCoreApplication::arguments().contains(QStringLiteral("--first-paint"));
    QWidget window;
    window.resize(1000, 560);
    auto *shownBefore = new QLabel(QStringLiteral("音乐库 Lumora"), &window);
    auto *iconBefore = new QLabel(Icons::libraryMusic, &window);
    iconBefore->move(0, 40);
    iconBefore->setFont(Icons::font(18));
    if (!firstPaint) {
        window.show();
        // Painted for real before the clock starts, however slowly the machine answers.
        if (!QTest::qWaitForWindowExposed(&window))
            return 1;
        QTest::qWait(200);
    }

    StallProbe probe;
    probe.start();
    QElapsedTimer clock;
    clock.start();
    const double cpuBefore = threadCpuMs();
    AllSongPage page({}, firstPaint ? nullptr : &window);
    const qint64 built = clock.elapsed();
    const double builtCpu = threadCpuMs() - cpuBefore;
    page.resize(1000, 560);
    page.show();
    AllSongController *controller = page.controller();
    waitFor([&] { return !controller->isLoading() && !controller->driveList().isEmpty(); });
    const qint64 replied = clock.elapsed();
    QCoreApplication::processEvents();
    const qint64 firstPage = clock.elapsed();
    const qint64 firstStall = probe.stop();
    if (QCoreApplication::arguments().contains(QStringLiteral("--first-page-only"))) {
        std::printf("first page shown%s: %lld ms (page built in %lld ms, %.1f ms of CPU; listing replied at %lld ms; "
                    "longest stall %lld ms, at most %.1f ms of UI-thread CPU between two ticks)\n",
                    firstPaint ? " as the first paint of the process" : "", firstPage, built, builtCpu, replied,
                    firstStall, probe.worstCpuMs());
        return 0;
    }

    AllSongListView *view = page.listView();
    probe.start();
    clock.restart();
    int requests = 1;
    while (!controller->isAllLoaded() && requests < 1000) {
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->maximum());
        wheelDown(view->viewport());
        ++requests;
        waitFor([&] { return !controller->isLoading(); });
    }
    const qint64 allPages = clock.elapsed();
    const qint64 pagingStall = probe.stop();

    probe.start();
    clock.restart();
    for (int y = view->verticalScrollBar()->maximum(); y > 0; y -= view->viewport()->height() / 2) {
        view->verticalScrollBar()->setValue(y);
        QCoreApplication::processEvents();
    }
    const qint64 scrollBack = clock.elapsed();
    const qint64 scrollStall = probe.stop();

    view->scrollToTop();
    QCoreApplication::processEvents();
    const QRect row = view->visualRect(view->model()->index(0, 0));
    probe.start();
    clock.restart();
    lumora::test::doubleClick(view->viewport(), row.center());
    const qint64 queued = clock.elapsed();
    waitFor([&] { return playUtil->isPlaying(); }, 20000);
    const qint64 playing = clock.elapsed();
    waitFor([&] { return playUtil->position() > 0; }, 20000);
    const qint64 firstPosition = clock.elapsed();
    const qint64 playStall = probe.stop();

    std::printf("rows listed: %lld in %d page requests\n", qlonglong(controller->driveList().size()), requests);
    std::printf("first page shown%s: %lld ms (listing replied at %lld ms; longest stall %lld ms)\n",
                firstPaint ? " as the first paint of the process" : "", firstPage, replied, firstStall);
    std::printf("paging through every file by scrolling: %lld ms (longest stall %lld ms)\n", allPages, pagingStall);
    std::printf("scrolling back through all rows: %lld ms (longest stall %lld ms)\n", scrollBack, scrollStall);
    std::printf("double click -> queue of %lld set: %lld ms, playing: %lld ms, first position report: %lld ms"
                " (longest stall %lld ms)\n",
                qlonglong(playUtil->currentPlayList().size()), queued, playing, firstPosition, playStall);
    return 0;
}
