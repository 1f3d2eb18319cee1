/*
 * Exercises the playback detail page end to end: tagged tones and LRC files are written into a
 * local drive folder, songs are found through the drive's search and played through PlayUtil, and
 * the results are read back from the page, the lyric model, the settings and the stored
 * information files. One player, one navigator and one set of settings serve the whole run. Qt
 * Test calls the slots in declaration order, and several rely on what an earlier one left: the
 * open page, the playing song, or the global lyric source, which goes from automatic to internal
 * to external. Lyrics load asynchronously, so most checks poll instead of comparing once.
 */
#include "cloud_session.h"
#include "audio_fixtures.h"
#include "recording_toasts.h"
#include "test_main.h"

#include "components/lyric/lyric_view.h"
#include "components/play/play_bar.h"
#include "components/play/play_bar_cover.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/playDetail/detail_cover.h"
#include "pages/playDetail/detail_lyric_area.h"
#include "components/overlay_panel.h"
#include "pages/playDetail/lyric_settings_sheet.h"
#include "pages/playDetail/play_detail_page.h"
#include "pages/setting/equalizer_page.h"
#include "platform/download_cache.h"
#include "platform/settings.h"
#include "routes/app_routes.h"
#include "service/play_service.h"
#include "utils/play/lyric_split.h"
#include "utils/play/song_info_file.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QToolButton>

#include <clocale>
#include <iconv.h>

using lumora::test::CloudSession;

namespace {
// Blocks on the coroutine until the read ends. A read without a result becomes an empty object, so
// a lookup in it gives an undefined value and a polling check simply tries again.
QJsonObject infoOf(const QString &songId)
{
    return QCoro::waitFor(SongInfoFile::read(songId)).value_or(QJsonObject());
}

// Replaces a file that already exists. A short write counts as failure, so a fixture cut off
// halfway stops the test that needs it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Converts through iconv, which advances both pointers and counts the remaining bytes down. Twice
// the UTF-8 size is ample room, since a three-byte Chinese character takes two bytes in GBK: "再见"
// is 6 bytes in, the buffer 12, 4 are written and 8 are left over, so the result is cut to 4.
QByteArray inGbk(const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    iconv_t converter = iconv_open("GBK", "UTF-8");
    QByteArray out(utf8.size() * 2, '\0');
    // iconv's signature wants a non-const input pointer although it only reads through it.
    char *in = const_cast<char *>(utf8.constData());
    size_t inLeft = size_t(utf8.size());
    char *to = out.data();
    size_t outLeft = size_t(out.size());
    iconv(converter, &in, &inLeft, &to, &outLeft);
    iconv_close(converter);
    out.truncate(out.size() - qsizetype(outLeft));
    return out;
}

// `count` timed lines each followed by its translation under the same tag, as tag editors write.
QString interleaved(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i) {
        // Padded to two digits, so 3 gives "[00:03.00]". The number goes into the seconds field,
        // which keeps the tags valid for counts up to 60.
        const QString tag = QStringLiteral("[00:%1.00]").arg(i, 2, 10, QLatin1Char('0'));
        lines << tag + QStringLiteral("原文%1").arg(i) << tag + QStringLiteral("译文%1").arg(i);
    }
    return lines.join(u'\n');
}

// The last line stands 28 seconds after the third, so playback does not drift onto it while the
// first lines are checked; the drag test gets there by seeking.
const QString InternalLyric = QStringLiteral("[00:00.00]第一行\n[00:01.00]第二行\n[00:02.00]第三行\n[00:30.00]末行");

// Stands in for the page below the detail page: openDetail() needs a play bar with a cover to
// click. The bar belongs to the host and is deleted with it. It ends at 672 of the window's 700
// pixels, so the cover lies inside the window.
QWidget *hostPage(PlayUtil *playUtil)
{
    auto *host = new QWidget;
    auto *bar = new PlayBar(playUtil, host);
    bar->setGeometry(0, 600, 1095, 72);
    return host;
}
} // namespace

// The detail page over real playback: lyrics from the tags and from LRC files in the drive, the
// lyric sheet, and the lyric state of PlayUtil behind them.
class PlayDetailTest : public QObject
{
    Q_OBJECT
    CloudSession m_session;
    // Collects the toast texts while installed as presenter. Tests clear the list before the
    // action they check, then compare all of it, which also proves that no second toast came.
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    framework::Navigator *m_navigator = nullptr;

    // Asks the drive for the file by its exact name and builds the Song from the first hit. A
    // quote in the name is escaped with a backslash, as it would otherwise end the query's string:
    // It's.mp3 is sent as name = 'It\'s.mp3'. With no hit the item is an empty object, and the
    // song gets no id.
    Song songNamed(const QString &name)
    {
        const QJsonObject found = m_session.drivePost(
            QStringLiteral("/adrive/v1.0/openFile/search"),
            QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", QStringLiteral("name = '%1'").arg(QString(name).replace(u'\'', QStringLiteral("\\'")))}});
        const QJsonObject item = found.value("items").toArray().first().toObject();
        return PlayUtil::songOfEntry(PlayUtil::Entry{{"songId", item.value("file_id")}, {"songName", name},
                                                     {"fileSize", item.value("size")},
                                                     {"fileExtension", item.value("file_extension")},
                                                     {"createTime", item.value("created_at")}});
    }

    // Does not itself wait for the sound or the lyric; callers poll for what they need. The
    // returned song gives them the id under which its information file is stored.
    Song play(const QString &name)
    {
        const Song song = songNamed(name);
        m_playUtil->play(song);
        return song;
    }

    // Null while another page is on top, so it also serves as the test for whether the detail page
    // is open.
    PlayDetailPage *page() const { return qobject_cast<PlayDetailPage *>(m_navigator->currentPage()); }

    // Opens the detail page the way a user does: a click on the play bar's cover.
    PlayDetailPage *openDetail()
    {
        // An open page is reused, which lets tests call this whatever the previous one left
        // behind.
        if (page())
            return page();
        // Looked up in the current page, so the host page must be on top here.
        auto *cover = m_navigator->currentPage()->findChild<PlayBarCover *>();
        QTest::mouseClick(cover, Qt::LeftButton, {}, cover->rect().center());
        // The page shows its parts over its first frames.
        QTest::qWaitFor([this] { return page() && page()->lyricSheetButton()->isVisible(); }, 10000);
        // Still null if the click opened nothing; that case takes the full ten seconds.
        return page();
    }

    // Only clicks. A test that needs the page gone before its next step waits for page() to become
    // null.
    void closeDetail()
    {
        if (!page())
            return;
        QToolButton *down = buttonNamed<QToolButton>(page(), QStringLiteral("收起"));
        QTest::mouseClick(down, Qt::LeftButton, {}, down->rect().center());
    }

    // Matches the accessible name as well as the text, so that icon buttons without text are found
    // too. The first match wins: in the lyric sheet both groups of boxes use the same source
    // names, and this returns the one for the global source. Null when nothing matches.
    template<typename Button>
    static Button *buttonNamed(QWidget *in, const QString &name)
    {
        const QList<Button *> buttons = in->findChildren<Button *>();
        for (Button *button : buttons) {
            if (button->accessibleName() == name || button->text() == name)
                return button;
        }
        return nullptr;
    }

    // A failed QVERIFY here leaves only this helper; the calling test is marked as failed but runs
    // on. The point lies 8 pixels from the left edge, where a check box has its indicator, because
    // a box stretched by its layout does not react in the empty space right of its text.
    static void click(QWidget *widget)
    {
        QVERIFY(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(8, widget->height() / 2));
    }

    // Empty while a lyric shows, so comparing it with a message also proves that no lyric is on
    // display. The detail page must be open.
    QString shownPlaceholder() const
    {
        DetailLyricArea *area = page()->lyricArea();
        return area->showsLyric() ? QString() : area->placeholder()->text();
    }

    // Read from PlayUtil's model and not from the view. It tells which lyric is loaded, not that
    // the area shows it, hence the separate showsLyric() checks.
    QStringList shownLines() const
    {
        QStringList lines;
        for (const LyricLine &line : m_playUtil->lyricModel()->lines())
            lines << line.main;
        return lines;
    }

    // The sheet is looked up right after the click, without polling. Null if the click did not
    // create it.
    LyricSettingsSheet *openSheet()
    {
        click(page()->lyricSheetButton());
        return page()->findChild<LyricSettingsSheet *>();
    }

    // Waits until the panel is really destroyed; otherwise the next openSheet() could find the old
    // sheet and click boxes that are on their way out.
    void closeSheet()
    {
        auto *panel = page()->findChild<OverlayPanel *>();
        if (panel)
            QTest::mouseClick(panel, Qt::LeftButton, {}, QPoint(10, 10)); // on the mask
        QTRY_VERIFY(!page()->findChild<OverlayPanel *>());
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Has to be set before the player is initialised below. mpv's null output plays in real
        // time without a sound device.
        qputenv("LUMORA_MPV_AO", "null");
        // libmpv refuses to start under a numeric locale other than "C", and the Qt application
        // has already taken the locale from the environment.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_session.start());
        const QString music = m_session.musicDir();
        using lumora::fixtures::FixtureTags;
        using lumora::fixtures::makeTaggedTone;
        // The only tone made with 40 instead of 8: the drag test seeks to 30 seconds and needs
        // sound there.
        QVERIFY(!makeTaggedTone(music + "/内置.mp3", FixtureTags{"内置", {"歌手"}, {}, InternalLyric, true}, 40).isEmpty());
        QVERIFY(!makeTaggedTone(music + "/无损.flac", FixtureTags{"无损", {"歌手"}, {}, "[00:00.00]无损一\n[00:01.00]无损二", false}, 8).isEmpty());
        // Has no lyric and gets no LRC. It serves as the song without lyrics and later as the one
        // whose information file is replaced.
        QVERIFY(!makeTaggedTone(music + "/旧.mp3", FixtureTags{"旧", {}, {}, {}, false}, 8).isEmpty());
        // Untagged songs, so a lyric shown for one of them can only come from an LRC. All but "没有"
        // get theirs below; that one receives it in the middle of its test.
        for (const char *name : {"外置", "编码", "没有", "甲", "乙", "It's", "自动"})
            QVERIFY(!makeTaggedTone(music + "/" + QString::fromUtf8(name) + ".mp3", FixtureTags{}, 8).isEmpty());
        QVERIFY(writeFile(music + "/外置.lrc", "[ti:外置]\n[00:00.00]外一\n[00:01.00]外二\n"));
        QVERIFY(writeFile(music + "/编码.lrc", inGbk(QStringLiteral("[00:00.00]你好，世界\n[00:01.00]再见"))));
        QVERIFY(writeFile(music + "/甲.lrc", "[00:00.00]甲的歌词"));
        QVERIFY(writeFile(music + "/乙.lrc", "[00:00.00]乙的歌词"));
        QVERIFY(writeFile(music + "/It's.lrc", "[00:00.00]引号"));
        QVERIFY(writeFile(music + "/自动.lrc", "[00:00.00]自动的歌词"));
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        ToastUtil::setPresenter(&m_toasts);
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = framework::registry().put(new PlayUtil(m_player), QString(), true);

        // The host's builder reads m_playUtil when the page is built, so the push below must come
        // after PlayUtil exists. Of the app's own routes only the two pages visited here are
        // registered.
        QList<framework::RouteEntry> routes{{QStringLiteral("/host"), [this](const QVariantMap &) { return hostPage(m_playUtil); }}};
        for (const framework::RouteEntry &route : AppPages::pages()) {
            if (route.name == QLatin1String("/playDetail") || route.name == QLatin1String("/equalizer"))
                routes << route;
        }
        m_navigator = new framework::Navigator(0, routes);
        // Calls to the static Navigation, such as back() in the equalizer test, now reach this
        // navigator.
        framework::Navigation::setBackend(m_navigator);
        m_navigator->resize(1095, 700);
        m_navigator->show();
        m_navigator->push(QStringLiteral("/host"));
    }

    // The backend is detached before the navigator is deleted, so Navigation never holds a
    // dangling pointer. The presenter is reset because m_toasts goes away with this object.
    void cleanupTestCase()
    {
        framework::Navigation::setBackend(nullptr);
        delete m_navigator;
        ToastUtil::setPresenter(nullptr);
    }

    // Has to stay the first test, before any song is played. The click on the cover must give one
    // toast and no page, so openDetail() runs into its full timeout.
    void nothingLoadedNeverOpensTheDetail()
    {
        m_toasts.texts.clear();
        QVERIFY(!openDetail());
        QCOMPARE(m_toasts.texts, QStringList{QStringLiteral("暂无歌曲可以播放")});
    }

    // Opened on a song without lyrics, the area shows its message from the first frame on, not
    // only once the song changes while the page is open.
    void openedOnASongWithoutLyricsShowsItsMessage()
    {
        closeDetail();
        QTRY_VERIFY(!page());
        play(QStringLiteral("旧.mp3"));
        // Both loads must be over and the model missing or empty before the page opens. A load
        // that ended later would change the state under the open page and hide a message missing
        // at the start.
        QTRY_VERIFY_WITH_TIMEOUT(!m_playUtil->internalLyricLoading() && !m_playUtil->externalLyricLoading()
                                     && (!m_playUtil->lyricModel() || m_playUtil->lyricModel()->lines().isEmpty()),
                                 20000);
        QVERIFY(openDetail());
        QPushButton *message = page()->lyricArea()->placeholder();
        QTRY_VERIFY(message->isVisible() && !message->text().isEmpty());
        // Counts the bright pixels where the message lies. The grab is taken from the navigator
        // and not from the button, so anything drawn over the button or fading its parents counts
        // too; isVisible() is true even for a widget nobody can see.
        const auto lightPixels = [this, message] {
            const QImage drawn = m_navigator->grab(QRect(message->mapTo(m_navigator, QPoint()), message->size())).toImage();
            int light = 0;
            for (int y = 0; y < drawn.height(); ++y) {
                for (int x = 0; x < drawn.width(); ++x)
                    light += qGray(drawn.pixel(x, y)) > 200 ? 1 : 0;
            }
            return light;
        };
        QTRY_VERIFY_WITH_TIMEOUT(lightPixels() > 30, 5000);
        closeDetail();
    }

    // The equalizer opens over the detail page, and going back returns to it.
    void equalizerButtonOpensItsPage()
    {
        QVERIFY(openDetail());
        QToolButton *equalizer = buttonNamed<QToolButton>(page(), QStringLiteral("均衡器"));
        // Optional picture for looking at the page by hand; the extra second lets it finish
        // appearing. The result of the save is not checked.
        if (qEnvironmentVariableIsSet("LUMORA_SCREENSHOT_DIR")) {
            QTest::qWait(1000);
            page()->grab().save(qEnvironmentVariable("LUMORA_SCREENSHOT_DIR") + QStringLiteral("/detail.png"));
        }
        QTest::mouseClick(equalizer, Qt::LeftButton, {}, equalizer->rect().center());
        QTRY_VERIFY(qobject_cast<EqualizerPage *>(m_navigator->currentPage()));
        framework::Navigation::back();
        QTRY_VERIFY(page());
        closeDetail();
    }

    // Leaves the page open with this song playing, which the drag test builds on.
    void usltLyricFollowsThePosition()
    {
        play(QStringLiteral("内置.mp3"));
        PlayDetailPage *detail = openDetail();
        QVERIFY(detail);
        QTRY_VERIFY_WITH_TIMEOUT(detail->lyricArea()->showsLyric(), 20000);
        QCOMPARE(shownLines(), (QStringList{"第一行", "第二行", "第三行", "末行"}));
        LyricView *view = detail->lyricArea()->lyricView();
        // Line indexes start at 0 and the second line is tagged 1.00 s, so past 1200 ms the
        // playing line has to be at least 1.
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() > 1200 && view->playingLine() >= 1, 20000);
        // The view exposes the playing line as its accessible name. Both sides are evaluated anew
        // on each try, so a line change in between only costs another round.
        QTRY_COMPARE(view->accessibleName(), shownLines().value(view->playingLine()));
        // The playing line is held at the middle of the view once the scroll has settled.
        QTRY_VERIFY(qAbs(view->lineCentre(view->playingLine()) - view->height() / 2.0) < 2);
        QTRY_VERIFY_WITH_TIMEOUT(detail->cover()->showsPicture(), 20000); // the cover's art, decoded off the UI thread
        QVERIFY(detail->showsBackdrop());
    }

    // Continues on the page and song of the previous test. The drag moves up in 40 steps of 5
    // pixels, as a hand would, and goes far enough to end on the last line.
    void draggingTheLyricSeeksToTheSelectedLine()
    {
        LyricView *view = page()->lyricArea()->lyricView();
        QTest::mousePress(view, Qt::LeftButton, {}, QPoint(50, view->height() / 2));
        for (int dy = 5; dy <= 200; dy += 5)
            QTest::mouseMove(view, QPoint(50, view->height() / 2 - dy));
        QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(50, view->height() / 2 - 200));
        QVERIFY(view->isBrowsing());
        QCOMPARE(view->selectedLine(), 3); // dragged to the end: "末行" at 00:30
        QVERIFY(view->seekButton()->isVisible());
        click(view->seekButton());
        // The selected line's tag, 00:30.00, in milliseconds. Seeking also ends the browsing
        // state.
        QTRY_VERIFY_WITH_TIMEOUT(m_playUtil->position() >= 30000, 20000);
        QVERIFY(!view->isBrowsing());
    }

    // The page is still open from the tests before, so this also covers a change of song under an
    // open page.
    void flacLyricsComment()
    {
        play(QStringLiteral("无损.flac"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), (QStringList{"无损一", "无损二"}), 20000);
        QVERIFY(page()->lyricArea()->showsLyric());
    }

    // PlayUtil must split such a text on load, show both halves and write them back, so that the
    // file ends up as a first play would leave it.
    void unsplitStoredLyricReadsAsAFirstPlayWould()
    {
        // An information file as written before lyrics were split: the whole text, no translation,
        // written whole so nothing an earlier play stored in it stays.
        const Song song = songNamed(QStringLiteral("旧.mp3"));
        // Eleven pairs, 22 lines, with each tag used twice.
        const QString text = interleaved(11);
        // QSaveFile writes to a temporary file and renames it on commit, so a reader never sees
        // half a file.
        QSaveFile old(SongInfoFile::pathOf(song.songId));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QJsonDocument(QJsonObject{{"songTitle", "旧"}, {"songArtist", ""}, {"lyric", text},
                                            {"lyricTranslate", ""}, {"songImg", ""}})
                      .toJson(QJsonDocument::Compact));
        QVERIFY(old.commit());
        m_playUtil->play(song);
        // The expected halves come from the app's own splitter; the fixed "译文0" below makes sure
        // that the translation is not just equally empty on both sides.
        const LyricSplit split = splitLyric(text);
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->internalLyric(), split.main, 20000);
        QCOMPARE(m_playUtil->internalLyricTranslate(), split.translation);
        QCOMPARE(m_playUtil->lyricModel()->lines().first().translation, QStringLiteral("译文0"));
        // Polled, because the write back to disk may end after the lyric is already in memory.
        QTRY_COMPARE(infoOf(song.songId).value("lyricTranslate").toString(), split.translation);
        QCOMPARE(infoOf(song.songId).value("lyric").toString(), split.main);
    }

    // A new user's global source is automatic: the embedded lyric where the file has one (the songs
    // above), else the LRC beside the song; a choice made in the sheet is kept.
    void automaticSourcePicksTheLrcWithoutAnEmbeddedLyric()
    {
        // No earlier test may choose a source, or this no longer describes a new user.
        QVERIFY(!Settings::lyricDefaultFrom.isSet());
        QCOMPARE(m_playUtil->lyricDefaultFrom(), PlayUtil::AutoLyricSource);
        play(QStringLiteral("自动.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), QStringList{"自动的歌词"}, 20000);
        // lyricFrom() is the source in effect: 1 is the lyric inside the file, 2 the LRC.
        QCOMPARE(m_playUtil->lyricFrom(), 2);
        QTRY_VERIFY(page()->lyricArea()->showsLyric());
        // Played again, the stored tags decide at once, each song for itself.
        play(QStringLiteral("内置.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines().value(0), QStringLiteral("第一行"), 20000);
        QCOMPARE(m_playUtil->lyricFrom(), 1);
        play(QStringLiteral("自动.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), QStringList{"自动的歌词"}, 20000);
        QCOMPARE(m_playUtil->lyricFrom(), 2);

        LyricSettingsSheet *sheet = openSheet();
        QVERIFY(buttonNamed<QCheckBox>(sheet, QStringLiteral("自动"))->isChecked());
        // Picks internal for a song that has only an LRC, so the lyric on show must give way to
        // the message.
        click(buttonNamed<QCheckBox>(sheet, QStringLiteral("歌曲文件内置歌词")));
        QCOMPARE(Settings::lyricDefaultFrom.get(), 1);
        QTRY_COMPARE(shownPlaceholder(), QStringLiteral("暂无内置歌词"));
        closeSheet();
        // Loads the lyric settings again, which proves that the choice comes back from storage.
        // Internal stays the global source for the next test.
        m_playUtil->initLyricUI();
        QCOMPARE(m_playUtil->lyricDefaultFrom(), 1);
    }

    void externalSourceFromTheSheetFindsAndCachesTheLrc()
    {
        const Song song = play(QStringLiteral("外置.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownPlaceholder(), QStringLiteral("暂无内置歌词"), 20000);
        LyricSettingsSheet *sheet = openSheet();
        QVERIFY(sheet);
        // Sets the global source to external, and the tests after this one depend on it.
        click(buttonNamed<QCheckBox>(sheet, QStringLiteral("外置歌词")));
        QCOMPARE(Settings::lyricDefaultFrom.get(), 2);
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), (QStringList{"外一", "外二"}), 20000);
        QTRY_VERIFY(page()->lyricArea()->showsLyric());
        QVERIFY(m_playUtil->externalLyricCacheManager()->getFileFromCache(song.songId));
        QTRY_VERIFY(infoOf(song.songId).value("havaExternalLyric").toBool());
        closeSheet();

        // Gone from the drive, the LRC still shows from the cache: the next play does not search.
        QVERIFY(QFile::remove(m_session.musicDir() + "/外置.lrc"));
        play(QStringLiteral("无损.flac"));
        // Waits until the old lines are gone; otherwise the check after the next play could pass
        // on what the first play had left in the model.
        QTRY_VERIFY_WITH_TIMEOUT(shownLines().isEmpty() || shownLines().first() != QStringLiteral("外一"), 20000);
        play(QStringLiteral("外置.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), (QStringList{"外一", "外二"}), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page()->lyricArea()->showsLyric(), 20000);
        QVERIFY(infoOf(song.songId).value("havaExternalLyric").toBool());
    }

    // The LRC has no encoding mark, so the bytes themselves must decide. "你好" is C4 E3 BA C3 in
    // GBK, which is not valid UTF-8 because E3 cannot follow C4.
    void gbkLrcShowsItsCharacters()
    {
        play(QStringLiteral("编码.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), (QStringList{"你好，世界", "再见"}), 20000);
    }

    // The app looks for the LRC by name as well, so its own query needs the same escaping as
    // songNamed(). The song has no embedded lyric, so the line can only come from a search that
    // worked.
    void quoteInTheNameIsSearchedEscaped()
    {
        play(QStringLiteral("It's.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), QStringList{"引号"}, 20000);
    }

    void noLrcThenTapToSearchAgain()
    {
        const Song song = play(QStringLiteral("没有.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownPlaceholder(), QStringLiteral("暂无外置歌词，点我刷新"), 20000);
        // The key must be present first: a missing one would also read as false, and the next
        // check would pass before the search result was stored.
        QTRY_VERIFY(infoOf(song.songId).contains("havaExternalLyric"));
        QVERIFY(!infoOf(song.songId).value("havaExternalLyric").toBool());
        QVERIFY(writeFile(m_session.musicDir() + "/没有.lrc", "[00:00.00]后来有了"));
        click(page()->lyricArea()->placeholder());
        // Compared once, without polling: the click itself must switch the message before the
        // search has had time to answer.
        QCOMPARE(shownPlaceholder(), QStringLiteral("外置歌词查找中"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), QStringList{"后来有了"}, 20000);
        QTRY_VERIFY(page()->lyricArea()->showsLyric());
    }

    // A song's own choice is 0 for following the global source, 1 for internal and 2 for external.
    // The source in effect is the own choice unless that is 0: global 2 with own 1 gives 1, and
    // own 0 gives 2 again.
    void ownSourceAndTheGlobalOne()
    {
        const Song song = play(QStringLiteral("内置.mp3"));
        // The global source is external and the drive holds no LRC for this song.
        QTRY_COMPARE_WITH_TIMEOUT(shownPlaceholder(), QStringLiteral("暂无外置歌词，点我刷新"), 20000);
        LyricSettingsSheet *sheet = openSheet();
        // Boxes: the global source (automatic, internal, external), then the song's own (default,
        // internal, external).
        const QList<QCheckBox *> boxes = sheet->findChildren<QCheckBox *>();
        // The two groups share their texts, so the boxes are taken by position; this check fails
        // if their order changes.
        QCOMPARE(boxes.at(4)->text(), QStringLiteral("歌曲文件内置歌词"));
        // This song's own choice: internal. The view changes without reopening the page.
        click(boxes.at(4));
        QCOMPARE(m_playUtil->lyricCustomFrom(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(shownLines().value(0), QStringLiteral("第一行"), 20000);
        // The choice is kept in the song's information file, not in the settings, and is written
        // asynchronously.
        QTRY_COMPARE(infoOf(song.songId).value("lyricFrom").toInt(), 1);
        // Changing the global source leaves a song with its own choice alone.
        click(boxes.at(1)); // global: internal
        QCOMPARE(m_playUtil->lyricDefaultFrom(), 1);
        QCOMPARE(m_playUtil->lyricCustomFrom(), 1);
        QCOMPARE(m_playUtil->lyricFrom(), 1);
        click(boxes.at(2)); // global: external again
        QCOMPARE(m_playUtil->lyricDefaultFrom(), 2);
        QCOMPARE(m_playUtil->lyricCustomFrom(), 1);
        QCOMPARE(m_playUtil->lyricFrom(), 1);
        // Back to the global source: stored, so the next load follows it too.
        click(boxes.at(3));
        QCOMPARE(m_playUtil->lyricCustomFrom(), 0);
        QCOMPARE(m_playUtil->lyricFrom(), 2);
        QTRY_COMPARE(infoOf(song.songId).value("lyricFrom").toInt(), 0);
        closeSheet();
        play(QStringLiteral("内置.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(m_playUtil->lyricFrom(), 2, 20000);
        QCOMPARE(m_playUtil->lyricCustomFrom(), 0);
    }

    void sizeStopsAt5And100()
    {
        LyricSettingsSheet *sheet = openSheet();
        QToolButton *plus = buttonNamed<QToolButton>(sheet, QStringLiteral("增大歌词字体"));
        QToolButton *minus = buttonNamed<QToolButton>(sheet, QStringLiteral("减小歌词字体"));
        // The clicks take effect at once, so the sizes are compared right after without polling.
        const auto press = [](QToolButton *button, int times) {
            for (int i = 0; i < times; ++i)
                QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        };
        // Two below the upper limit: four presses go 99, 100 and then stay. initLyricUI() carries
        // the stored value into PlayUtil and the open sheet.
        Settings::lyricSize.set(98);
        m_playUtil->initLyricUI();
        press(plus, 4);
        QCOMPARE(m_playUtil->lyricSize(), 100.0);
        QCOMPARE(sheet->sizeLabel()->text(), QStringLiteral("100"));
        QCOMPARE(m_playUtil->lyricUi().getPlayingMainTextStyle().font.pixelSize(), 100);
        Settings::lyricSize.set(6.7); // not written by the sheet, shown truncated
        m_playUtil->initLyricUI();
        QCOMPARE(sheet->sizeLabel()->text(), QStringLiteral("6"));
        // Four presses are more than the way from 6.7 down to the limit, and the size must end at
        // exactly 5.
        press(minus, 4);
        QCOMPARE(m_playUtil->lyricSize(), 5.0);
        QCOMPARE(Settings::lyricSize.get(), 5.0);
        // From 5, ten presses make 15, so one press is worth one pixel.
        press(plus, 10);
        QCOMPARE(Settings::lyricSize.get(), 15.0);
        closeSheet();
    }

    // A late result for the first song must not overwrite the lyric of the one now playing.
    void songSwitchedWhileItsLrcDownloadsKeepsTheNewSongsLyric()
    {
        // With an empty cache both LRCs have to come from the drive, which gives the first song's
        // answer time to arrive late.
        QCoro::waitFor(m_playUtil->externalLyricCacheManager()->emptyCache());
        // The second song starts once the first one's search may have begun.
        const Song first = play(QStringLiteral("甲.mp3"));
        QTRY_VERIFY_WITH_TIMEOUT(infoOf(first.songId).contains("parentFileId"), 20000);
        play(QStringLiteral("乙.mp3"));
        QTRY_COMPARE_WITH_TIMEOUT(shownLines(), QStringList{"乙的歌词"}, 20000);
        QTest::qWait(1500); // the first song's arrival, if any, has come and gone
        QCOMPARE(shownLines(), QStringList{"乙的歌词"});
        // The stored text is checked besides the parsed lines, since a late answer could replace
        // one without the other.
        QCOMPARE(m_playUtil->externalLyric(), QStringLiteral("[00:00.00]乙的歌词"));
    }

    // With neither a cached LRC nor an information file the change to external cannot go ahead; it
    // must clear the loading flag and tell the user once.
    void searchingNeverSticksWithoutAnInformationFile()
    {
        QCoro::waitFor(m_playUtil->externalLyricCacheManager()->emptyCache());
        QFile::remove(SongInfoFile::pathOf(m_playUtil->currentSongId()));
        m_toasts.texts.clear();
        // Runs the coroutine to its end, so the flag and the toast can be checked without polling.
        QCoro::waitFor(m_playUtil->changeLyricToExternal());
        QVERIFY(!m_playUtil->externalLyricLoading());
        QCOMPARE(m_toasts.texts, QStringList{QStringLiteral("歌曲信息文件缺失,请重新加载当前歌曲")});
        closeDetail();
        QTRY_VERIFY(!page());
    }
};

// The test class is declared in a source file, so its moc output has to be included after it.
LUMORA_TEST_MAIN(PlayDetailTest)
#include "tst_play_detail.moc"
