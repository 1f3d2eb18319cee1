/*
 * Plays songs from the library list and checks the player's state together with the play bar, the
 * progress bars and the queue sheet that display it. One page, one bar and one PlayUtil are built
 * at the start and kept for the whole run, with no reset between slots. Each playback slot
 * therefore begins where the last one stopped: the empty bar is checked before anything plays, the
 * next and previous buttons start from row 1, and the sheet slots need the queue of three songs.
 */
#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"
#include "visible_widgets.h"
#include "window_mouse.h"

#include "components/play/play_bar.h"
#include "components/play/play_list_sheet.h"
#include "components/play/play_progress_bar.h"
#include "framework/registry.h"
#include "pages/allSong/all_song_binding.h"
#include "pages/allSong/all_song_controller.h"
#include "pages/allSong/all_song_list_view.h"
#include "pages/allSong/all_song_page.h"
#include "service/play_service.h"
#include "utils/common_util.h"
#include "utils/play_util.h"

#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QToolButton>

#include <clocale>

using lumora::test::click;
using lumora::test::CloudSession;

// From a double click in the library to sound, and the play bar over the playing queue.
class LibraryPlaybackTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    AllSongPage *m_page = nullptr;
    PlayBar *m_bar = nullptr;

    // Finds a button by its accessible name at any depth in the bar, and returns null when none
    // has it. Names can change with state: the play button is called "暂停" while a song plays.
    QToolButton *barButton(const QString &name) const
    {
        const QList<QToolButton *> buttons = m_bar->findChildren<QToolButton *>();
        for (QToolButton *button : buttons) {
            if (button->accessibleName() == name)
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("LUMORA_MPV_AO", "null");
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_session.start());
        // The slots take the expected ids from driveList() by row, so they do not depend on the
        // order in which these three names are sorted.
        QVERIFY(!m_session.addTone(QStringLiteral("甲 Alpha.mp3"), QStringLiteral("甲"), QStringLiteral("Alpha"), 20).isEmpty());
        QVERIFY(!m_session.addTone(QStringLiteral("乙 Beta.flac"), QStringLiteral("乙"), QStringLiteral("Beta"), 20).isEmpty());
        QVERIFY(!m_session.addTone(QStringLiteral("丙 Gamma.mp3"), QStringLiteral("丙"), QStringLiteral("Gamma"), 20).isEmpty());
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = framework::registry().put(new PlayUtil(m_player), QString(), true);
        // The page is built by hand here, without a navigator, so the binding is called first.
        allSongBinding();
        m_page = new AllSongPage;
        m_bar = new PlayBar(m_playUtil);
        // The list needs a real size and must be shown before visualRect() gives points that a
        // mouse event can hit.
        m_page->resize(900, 500);
        m_page->show();
        m_bar->show();
        QTRY_VERIFY_WITH_TIMEOUT(!m_page->controller()->isLoading(), 15000);
        QCOMPARE(m_page->controller()->driveList().size(), 3);
    }

    void cleanupTestCase()
    {
        // Neither widget was given a parent, so the test deletes both itself.
        delete m_page;
        delete m_bar;
    }

    // Has to stay ahead of the slots that play something. With no song the slider's range is empty
    // and the position reads 00:00, but the duration is blank, not zero.
    void nothingLoadedShowsTheEmptyBar()
    {
        QCOMPARE(m_bar->titleLabel()->accessibleName(), QStringLiteral("Lumora音乐"));
        QCOMPARE(m_bar->artistLabel()->accessibleName(), QStringLiteral("未知"));
        QCOMPARE(m_bar->progressBar()->positionSlider()->maximum(), 0);
        QCOMPARE(m_bar->progressBar()->positionLabel()->text(), QStringLiteral("00:00"));
        QCOMPARE(m_bar->progressBar()->durationLabel()->text(), QString());
    }

    void doubleClickPlaysAndPositionAdvances()
    {
        AllSongListView *view = m_page->listView();
        const QRect row = view->visualRect(view->model()->index(1, 0));
        lumora::test::doubleClick(view->viewport(), row.center());
        const QString chosen = m_page->controller()->driveList().at(1).fileId;
        // The chosen song becomes current first; the list and index are checked after a further
        // wait because the queue arrives later.
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), chosen, 10000);
        // The queue of the whole list follows from a worker thread.
        QTRY_COMPARE(m_playUtil->currentPlayList().size(), 3);
        QCOMPARE(m_playUtil->currentPlayIndex(), 1);
        // A position past 500 shows that playback moves on, not just that the song was loaded.
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->isPlaying() && m_playUtil->position() > 500, 20000);
        QCOMPARE(m_bar->playButton()->accessibleName(), QStringLiteral("暂停"));
        QTRY_VERIFY(m_bar->progressBar()->positionSlider()->value() > 0);
    }

    void aQuickSecondChoiceWins()
    {
        AllSongController *library = m_page->controller();
        library->playIndex(0);
        // No event loop runs between the two calls, so the first choice's queue may still be in
        // the making when the second is made. Its late result must not replace the newer one.
        library->playIndex(2);
        QTRY_COMPARE(m_playUtil->currentPlayIndex(), 2);
        QCOMPARE(m_playUtil->currentSongId(), library->driveList().at(2).fileId);
        // Gives a late queue from the first choice time to arrive; if it were accepted, the index
        // would fall back to 0.
        QTest::qWait(200);
        QCOMPARE(m_playUtil->currentPlayIndex(), 2);
        // Leaves row 1 current, where the slot for the next and previous buttons starts: next
        // leads to row 2, previous back to row 1.
        library->playIndex(1);
        QTRY_COMPARE(m_playUtil->currentPlayIndex(), 1);
    }

    void nextAndPreviousFromTheBar()
    {
        const QList<DriveListItem> &list = m_page->controller()->driveList();
        click(barButton(QStringLiteral("下一首")));
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), list.at(2).fileId, 10000);
        click(barButton(QStringLiteral("上一首")));
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), list.at(1).fileId, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() > 300, 20000);
    }

    void progressBarsSeekByMouse_data()
    {
        QTest::addColumn<bool>("detail");
        QTest::newRow("play bar") << false;
        QTest::newRow("detail page") << true;
    }

    // A drag seeks once, at the release, and the thumb stays where it was let go until the
    // player gets there; a press on the track seeks to the pressed point.
    void progressBarsSeekByMouse()
    {
        QFETCH(bool, detail);
        m_bar->resize(1000, m_bar->height());
        std::unique_ptr<PlayProgressBar> detailBar;
        if (detail) {
            // A second progress bar over the same PlayUtil, so both looks go through the same
            // steps. The pointer removes it at the end of the row.
            detailBar = std::make_unique<PlayProgressBar>(m_playUtil, PlayProgressBar::Look::Detail);
            detailBar->resize(600, 40);
            detailBar->show();
        }
        QSlider *slider = (detail ? detailBar.get() : m_bar->progressBar())->positionSlider();
        QVERIFY(QTest::qWaitForWindowExposed(slider->window()));
        // A seek in the first moments of a load is lost in the player; act once playback has settled.
        QTRY_VERIFY_WITH_TIMEOUT(slider->maximum() > 10000 && m_playUtil->isPlaying() && m_playUtil->position() > 1000, 20000);
        const int duration = slider->maximum();
        const int y = slider->height() / 2;
        // Turns a fraction of the track into an x position, leaving 5 pixels free at both ends. On
        // a slider 410 pixels wide, 0.5 gives 5 + 200 = 205 and 1.0 gives 405.
        const auto xOf = [&](double fraction) { return 5 + int(fraction * (slider->width() - 10)); };

        const int target = duration / 2;
        // Presses where the thumb now stands, so that this is a drag and not a click on the track.
        // The place is computed because the second data row begins where the first one's seek left
        // playback. Without the cast to double the division would give 0.
        QTest::mousePress(slider, Qt::LeftButton, {}, QPoint(xOf(double(slider->value()) / duration), y));
        QVERIFY(m_playUtil->isDragging());
        QTest::mouseMove(slider, QPoint(xOf(0.5), y));
        // Pixels are coarser than the slider's values, so a twentieth of the duration is allowed:
        // with a duration of 20000 the target is 10000, give or take 1000.
        QVERIFY(std::abs(m_playUtil->dragPosition() - target) < duration / 20);
        // Created after the move, so it records only the values set from the release onwards.
        QSignalSpy shown(slider, &QSlider::valueChanged);
        QTest::mouseRelease(slider, Qt::LeftButton, {}, QPoint(xOf(0.5), y));
        // The song plays on while this polls, so the position is compared with some room and not
        // for equality.
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(m_playUtil->position() - target) < 1500, 10000);
        QVERIFY(!m_playUtil->isDragging());
        // A position report from before the seek would pull the thumb back towards the old place,
        // and the spy would hold that value even if the thumb returned at once.
        for (const QList<QVariant> &value : shown)
            QVERIFY2(std::abs(value.at(0).toInt() - target) < duration / 10, "the thumb went back before the seek landed");

        const int pressed = duration * 3 / 4;
        QTest::mouseClick(slider, Qt::LeftButton, {}, QPoint(xOf(0.75), y));
        // Read directly after the click: the thumb must jump to the pressed point by itself,
        // before the player has arrived there.
        QVERIFY(std::abs(slider->value() - pressed) < duration / 20);
        QTRY_VERIFY_WITH_TIMEOUT(std::abs(m_playUtil->position() - pressed) < 1500, 10000);
    }

    // The volume popover opens from its button with the focus on its slider, answers the arrow
    // keys and closes on Escape.
    void volumeByKeyboard()
    {
        m_bar->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_bar));
        QToolButton *volume = barButton(QStringLiteral("音量"));
        QTest::mouseClick(volume, Qt::LeftButton, {}, volume->rect().center());
        auto *slider = qobject_cast<QSlider *>(QApplication::focusWidget());
        QVERIFY(slider);
        // The button and its slider share this name; the check makes sure the focus is not on the
        // position slider, which is a QSlider too.
        QCOMPARE(slider->accessibleName(), QStringLiteral("音量"));
        const double before = m_playUtil->volume();
        QTest::keyClick(slider, Qt::Key_Down);
        // One press of Down lowers the volume by exactly 1, so the starting volume must be above
        // the minimum.
        QCOMPARE(m_playUtil->volume(), before - 1);
        QTest::keyClick(slider, Qt::Key_Escape);
        QVERIFY(!slider->isVisible());
    }

    // The fraction is dropped, and the hours appear only when they are above zero:
    // "0:03:25.000000" becomes "03:25", while "-1:00:05.000000" loses its hour part and becomes
    // "00:05". Text of another shape, such as one-digit seconds, comes back unchanged, and empty
    // text stays empty.
    void timeLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        QTest::newRow("minutes") << "0:03:25.000000" << "03:25";
        QTest::newRow("hours") << "1:03:25.000000" << "1:03:25";
        QTest::newRow("nothing loaded") << "" << "";
        QTest::newRow("ten hours") << "10:00:00.000000" << "10:00:00";
        QTest::newRow("zero hours written 00") << "00:59:59.999000" << "59:59";
        QTest::newRow("negative") << "-1:00:05.000000" << "00:05";
        QTest::newRow("no fraction") << "1:03:25" << "1:03:25";
        QTest::newRow("one-digit seconds") << "0:03:5.000000" << "0:03:5.000000";
    }

    void timeLabels()
    {
        QFETCH(QString, text);
        QFETCH(QString, label);
        QCOMPARE(CommonUtil::clockText(text), label);
    }

    // The expected top row is the index less 3, but not below 0: 9 gives 6, while 3 and 0 both
    // give 0.
    void playListSheetStartsNearTheLoadedRow_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("topRow");
        QTest::newRow("tenth") << 9 << 6;
        QTest::newRow("fourth") << 3 << 0;
        QTest::newRow("first") << 0 << 0;
    }

    // The sheet opens with the loaded row fourth from the top, or at the top near the start.
    void playListSheetStartsNearTheLoadedRow()
    {
        QFETCH(int, index);
        QFETCH(int, topRow);
        const QList<PlayUtil::Entry> songs = m_playUtil->currentPlayList();
        QCOMPARE(songs.size(), 3);
        QList<PlayUtil::Entry> queue;
        // Repeats the three songs up to 20 entries, so entry 9 is song 9 % 3 = 0. The list has to
        // be taller than the sheet, or row 6 could not be scrolled to the top.
        while (queue.size() < 20)
            queue.append(songs.at(queue.size() % songs.size()));
        m_playUtil->startNewQueue(queue, index);
        QTRY_COMPARE(m_playUtil->currentPlayIndex(), index);
        PlayListSheet sheet(m_playUtil);
        sheet.resize(350, 400);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QTRY_COMPARE(sheet.list()->indexAt(QPoint(1, 1)).row(), topRow);
        QTest::qWait(100); // nothing scrolls it again afterwards
        QCOMPARE(sheet.list()->indexAt(QPoint(1, 1)).row(), topRow);
        // Puts the three songs back with the first one current; the next data row checks for that
        // size, and the click slot after it expects queue row 0 to match the library's row 0.
        m_playUtil->startNewQueue(songs, 0);
        QTRY_COMPARE(m_playUtil->currentPlayList().size(), 3);
    }

    void playListSheetClickPlaysTheRow()
    {
        PlayListSheet sheet(m_playUtil);
        sheet.resize(350, 400);
        sheet.show();
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        const QModelIndex first = sheet.list()->model()->index(0, 0);
        QVERIFY(sheet.list()->model()->data(first).toString().startsWith(QStringLiteral("1. ")));
        QTest::mouseClick(sheet.list()->viewport(), Qt::LeftButton, {}, sheet.list()->visualRect(first).center());
        QCOMPARE(m_playUtil->currentPlayIndex(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->currentSongId(), m_page->controller()->driveList().at(0).fileId, 10000);
        // Bold type marks the loaded row, and is read only after the song id has changed.
        QVERIFY(sheet.list()->model()->data(first, Qt::FontRole).value<QFont>().bold());
    }
};

LUMORA_TEST_MAIN(LibraryPlaybackTest)
#include "tst_library_playback.moc"
