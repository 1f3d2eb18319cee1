/*
 * Plays songs with different tag formats through the real player and checks what the windows show.
 * The fixtures' expected.json supplies both the files to copy into the session's music directory
 * and the values to compare. Setup runs once: it fills the directory, signs in, links the drive
 * and builds a navigator with a bare host page and the app's own detail page. The rows share that
 * player and navigator, so a row first closes the detail page the row before it left open.
 */
#include "cloud_session.h"
#include "recording_toasts.h"
#include "test_main.h"

#include "components/elided_label.h"
#include "components/play/play_bar.h"
#include "components/play/play_bar_cover.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "models/song.h"
#include "pages/playDetail/detail_cover.h"
#include "pages/playDetail/detail_lyric_area.h"
#include "pages/playDetail/play_detail_page.h"
#include "platform/settings.h"
#include "routes/app_routes.h"
#include "service/play_service.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QToolButton>

#include <clocale>

using lumora::test::CloudSession;

namespace {
const QString Fixtures = QStringLiteral(LUMORA_TAG_FIXTURES);

// The first generated file of `variant` that carries a lyric and a cover.
QJsonObject fixtureOf(const QString &variant)
{
    // An unreadable file, invalid JSON or no matching row all give an empty object, which
    // initTestCase turns into a failure naming the variant. Setup and test both call this, and
    // taking the first match gives both the same file.
    QFile file(Fixtures + QStringLiteral("/expected.json"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QJsonValue &row : QJsonDocument::fromJson(file.readAll()).array()) {
        if (row[u"variant"].toString() == variant && row[u"cover"].toBool() && !row[u"lyrics"].toString().isEmpty())
            return row.toObject();
    }
    return {};
}

// A page with nothing but a play bar, which is the host's child so that bar() can find it. There
// is no layout: the bar is placed by hand for the 1095 by 700 window, from 600 down to 672.
QWidget *hostPage(PlayUtil *playUtil)
{
    auto *host = new QWidget;
    auto *bar = new PlayBar(playUtil, host);
    bar->setGeometry(0, 600, 1095, 72);
    return host;
}
} // namespace

// An M4A, an Opus and an APE song streamed from the drive show the title, cover and lyric of
// their own tags on the play bar and the detail page.
class TagFormatsWindowTest : public QObject {
    Q_OBJECT
    CloudSession m_session;
    // ToastUtil is given a pointer to this object, so cleanupTestCase resets the presenter while
    // it still exists.
    RecordingToasts m_toasts;
    PlayService *m_player = nullptr;
    PlayUtil *m_playUtil = nullptr;
    framework::Navigator *m_navigator = nullptr;

    // Looks the file up on the drive by name and builds the song from the first hit. Only the name
    // and the drive's file data go into the entry, nothing from the tags.
    Song songNamed(const QString &name)
    {
        const QJsonObject found = m_session.drivePost(QStringLiteral("/adrive/v1.0/openFile/search"),
            QJsonObject{{"drive_id", Settings::driveId.get()}, {"query", QStringLiteral("name = '%1'").arg(name)}});
        const QJsonObject item = found.value("items").toArray().first().toObject();
        return PlayUtil::songOfEntry(
            PlayUtil::Entry{{"songId", item.value("file_id")}, {"songName", name}, {"fileSize", item.value("size")},
                {"fileExtension", item.value("file_extension")}, {"createTime", item.value("created_at")}});
    }

    // Null unless the detail page is the current one, which the test uses to tell whether it is
    // open.
    PlayDetailPage *page() const { return qobject_cast<PlayDetailPage *>(m_navigator->currentPage()); }
    // Looks only in the current page, so the test calls it after the detail page has closed and
    // before the cover is clicked.
    PlayBar *bar() const { return m_navigator->currentPage()->findChild<PlayBar *>(); }

private Q_SLOTS:
    void initTestCase()
    {
        // The null output of mpv plays without a sound device. It is set before the player is
        // created.
        qputenv("LUMORA_MPV_AO", "null");
        // libmpv needs the C numeric locale, and on Unix the Qt application object sets the locale
        // from the environment, so this comes after it.
        std::setlocale(LC_NUMERIC, "C");
        QVERIFY(m_session.start());
        for (const char *variant : {"m4a-aac-utf8", "opus-utf8", "ape-utf8"}) {
            const QJsonObject row = fixtureOf(QString::fromLatin1(variant));
            QVERIFY2(!row.isEmpty(), variant);
            const QString file = row[u"file"].toString();
            // QFile::copy does not overwrite, so a file already there by that name fails the
            // setup.
            QVERIFY(QFile::copy(Fixtures + u'/' + file, m_session.musicDir() + u'/' + file));
        }
        QVERIFY(!m_session.signIn().isEmpty());
        QVERIFY(m_session.linkDrive());
        ToastUtil::setPresenter(&m_toasts);
        m_player = new PlayService;
        QVERIFY(m_player->init());
        m_playUtil = framework::registry().put(new PlayUtil(m_player), QString(), true);
        // Only two routes are known here: the host page and, taken from the app's own list, the
        // detail page.
        QList<framework::RouteEntry> routes{
            {QStringLiteral("/host"), [this](const QVariantMap &) { return hostPage(m_playUtil); }}};
        for (const framework::RouteEntry &route : AppPages::pages()) {
            if (route.name == QLatin1String("/playDetail"))
                routes << route;
        }
        m_navigator = new framework::Navigator(0, routes);
        framework::Navigation::setBackend(m_navigator);
        m_navigator->resize(1095, 700);
        m_navigator->show();
        m_navigator->push(QStringLiteral("/host"));
    }

    void cleanupTestCase()
    {
        // Taken out first, so that no navigation call can reach the deleted navigator.
        framework::Navigation::setBackend(nullptr);
        delete m_navigator;
        ToastUtil::setPresenter(nullptr);
    }

    void titleCoverAndLyricOnBarAndDetail_data()
    {
        // A variant added here also has to be added to the list in initTestCase, which copies the
        // files.
        QTest::addColumn<QString>("variant");
        QTest::newRow("M4A") << QStringLiteral("m4a-aac-utf8");
        QTest::newRow("Opus") << QStringLiteral("opus-utf8");
        QTest::newRow("APE") << QStringLiteral("ape-utf8");
    }

    void titleCoverAndLyricOnBarAndDetail()
    {
        QFETCH(QString, variant);
        const QJsonObject row = fixtureOf(variant);
        const QString title = row[u"title"].toString();
        // Skipped in the first row, when the host page is still current.
        if (page()) {
            QToolButton *down = nullptr;
            for (QToolButton *button : page()->findChildren<QToolButton *>()) {
                if (button->accessibleName() == QStringLiteral("收起"))
                    down = button;
            }
            QVERIFY(down);
            QTest::mouseClick(down, Qt::LeftButton, {}, down->rect().center());
            QTRY_VERIFY(!page());
        }
        m_playUtil->play(songNamed(row[u"file"].toString()));

        // The song is streamed and its tags arrive while the event loop runs, hence the repeated
        // checks with a limit of 20 seconds.
        QTRY_COMPARE_WITH_TIMEOUT(bar()->titleLabel()->fullText(), title, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(bar()->artistLabel()->fullText(), row[u"artist"].toString(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(bar()->findChild<PlayBarCover *>()->showsPicture(), 20000);

        auto *cover = bar()->findChild<PlayBarCover *>();
        QTest::mouseClick(cover, Qt::LeftButton, {}, cover->rect().center());
        QTRY_VERIFY(page());
        // The accessible name only has to begin with the title; more text may follow it.
        QTRY_VERIFY(page()->titleLabel()->accessibleName().startsWith(title));
        QTRY_VERIFY_WITH_TIMEOUT(page()->cover()->showsPicture(), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(page()->lyricArea()->showsLyric(), 20000);
        QStringList lines;
        for (const LyricLine &line : m_playUtil->lyricModel()->lines())
            lines << line.main;
        // The fixture lyric has two lines and the first is the song's title, so the expected text
        // changes with the title.
        QCOMPARE(lines, (QStringList{title, QStringLiteral("第二行")}));
    }
};

LUMORA_TEST_MAIN(TagFormatsWindowTest)
#include "tst_tag_formats_window.moc"
