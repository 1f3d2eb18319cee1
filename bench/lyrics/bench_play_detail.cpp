// bench_play_detail: the detail page over a 200-line lyric and a 3000 × 3000 JPEG cover, with no
// player (the position is stepped by hand). Prints the time to make the blurred backdrop, the
// longest UI-thread stall (a 5 ms timer probe) while the page opens and shows the cover, and
// the longest stall while the lyric scrolls through every line. Run under xvfb-run.
#include "bench_home.h"
#include "event_wait.h"
#include "stall_probe.h"

#include "common/cover_art.h"
#include "components/lyric/lyric_view.h"
#include "pages/playDetail/detail_cover.h"
#include "pages/playDetail/detail_lyric_area.h"
#include "pages/playDetail/play_detail_page.h"
#include "utils/play_util.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {
// A busy 3000 × 3000 picture, so the JPEG is of a realistic size.
QString makeCover(const QString &folder)
{
    QImage image(3000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    for (int i = 0; i < 60; ++i)
        painter.fillRect(i * 50, 0, 50, 3000, QColor::fromHsv(i * 6, 200, 60 + i * 3));
    painter.setPen(QPen(Qt::white, 9));
    for (int i = 0; i < 3000; i += 37)
        painter.drawLine(0, i, 3000 - i, 3000);
    painter.end();
    const QString path = folder + QStringLiteral("/cover.jpg");
    image.save(path, "JPEG", 90);
    return path;
}

QString lyricOf(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i) {
        const int ms = i * 500;
        text << QStringLiteral("[%1:%2.%3]第%4行歌词，长一点的一行会在窗口里折成两行来显示，看看折行")
                    .arg(ms / 60000, 2, 10, QLatin1Char('0'))
                    .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                    .arg(ms % 1000 / 10, 2, 10, QLatin1Char('0'))
                    .arg(i + 1);
    }
    return text.join(u'\n');
}
} // namespace

int main(int argc, char **argv)
{
    const BenchHome home;
    QApplication app(argc, argv);
    const QString cover = makeCover(home.path());

    QList<qint64> blurTimes;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer clock;
        clock.start();
        const CoverArt art = CoverArt::prepare(cover, 720);
        blurTimes << clock.elapsed();
        if (art.backdrop.isNull())
            return 1;
    }
    std::sort(blurTimes.begin(), blurTimes.end());
    const QImage decoded(cover);
    QElapsedTimer blurClock;
    blurClock.start();
    CoverArt::blurredBackdrop(decoded, 80);
    const qint64 fullBlur = blurClock.elapsed();

    PlayUtil playUtil(nullptr);
    playUtil.lyricFrom.set(1);
    const QString lyric = lyricOf(200);
    playUtil.internalLyric.set(lyric);
    playUtil.internalLyricLoading.set(false);
    playUtil.lyricModel.set(LyricModel::build(lyric, QString()));
    playUtil.currentSongId.set(QStringLiteral("bench"));

    // The page opens inside a window already on screen, as in the program: its fonts are loaded.
    QWidget window;
    window.resize(1095, 700);
    QLabel shownBefore(QStringLiteral("音乐库 Lumora"), &window);
    window.show();
    spinFor(500);

    StallProbe probe;
    probe.start();
    QElapsedTimer opening;
    opening.start();
    playUtil.songImg.set(cover);
    auto *page = new PlayDetailPage(&playUtil, &window);
    page->resize(window.size());
    page->show();
    const bool shown = waitFor([page] { return page->cover()->showsPicture() && page->showsBackdrop(); });
    const qint64 toCover = opening.elapsed();
    spinFor(1000); // the fades
    const qint64 openStall = probe.stop();
    const double openCpu = probe.worstCpuMs();

    LyricView *view = page->lyricArea()->lyricView();
    probe.start();
    QElapsedTimer scrolling;
    scrolling.start();
    for (int line = 0; line < 200; ++line) {
        playUtil.position.set(qint64(line) * 500 + 10);
        spinFor(100);
    }
    const qint64 scrollStall = probe.stop();
    const double scrollCpu = probe.worstCpuMs();

    std::printf("backdrop from a 3000x3000 JPEG (decode at 720 + blur): median %lld ms (min %lld, max %lld)\n",
                blurTimes.at(2), blurTimes.first(), blurTimes.last());
    std::printf("blur alone of the full 3000x3000 picture: %lld ms\n", fullBlur);
    std::printf("open the page → cover and backdrop shown: %lld ms%s, longest UI-thread stall %lld ms "
                "(most UI-thread CPU between two probe ticks: %.1f ms)\n",
                toCover, shown ? "" : " (not shown!)", openStall, openCpu);
    std::printf("200 lyric lines scrolled (one every 100 ms, %lld ms), playing line %d, longest stall %lld ms "
                "(most UI-thread CPU between two probe ticks: %.1f ms)\n",
                scrolling.elapsed(), view->playingLine(), scrollStall, scrollCpu);
    return 0;
}
