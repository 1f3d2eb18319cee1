#include "components/desktop_lyric/desktop_lyric_controller.h"
#include "components/desktop_lyric/desktop_lyric_toggle.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/setting/cache_controller.h"
#include "pages/setting/cache_page.h"
#include "pages/setting/contact_page.h"
#include "pages/setting/donate_page.h"
#include "pages/setting/equalizer_page.h"
#include "routes/app_routes.h"
#include "pages/setting/loudness_rows.h"
#include "platform/cache_budget.h"
#include "platform/download_cache.h"
#include "platform/picture_album.h"
#include "platform/settings.h"
#include "utils/common_util.h"
#include "utils/play/equalizer.h"
#include "utils/play/loudness_level.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"

#include "recording_toasts.h"
#include "test_main.h"
#include "visible_widgets.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QSlider>

using lumora::test::press;

// The cache page's rows, sizes and cleaning; the contact links; saving a payment picture; the
// desktop lyric switch where no X11 display is.
class SettingPagesTest : public QObject
{
    Q_OBJECT
    PlayUtil *m_engine = nullptr;
    RecordingToasts m_toasts;

    static void writeFile(const QString &path, qsizetype bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes, 'x'));
    }

    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static qint64 folderBytes(const QString &path)
    {
        qint64 total = 0;
        QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            total += QFileInfo(it.next()).size();
        return total;
    }

private Q_SLOTS:
    void initTestCase()
    {
        storage().open(SettingsStore::defaultFilePath());
        m_engine = framework::registry().put(new PlayUtil(nullptr), QString(), true);
    }

    // Off X11 (here the offscreen platform, as in a Wayland session) the desktop lyric switch
    // says why the window cannot show, and stays off.
    void desktopLyricSwitchSaysWhyWithoutX11()
    {
        auto *controller = framework::registry().put(new DesktopLyricController(m_engine));
        QWidget host;
        auto *toggle = new DesktopLyricToggle(QStringLiteral("词"), &host);
        host.show();
        QTest::mouseClick(toggle, Qt::LeftButton, {}, toggle->rect().center());
        QVERIFY(m_toasts.texts.contains(QStringLiteral("没有X11显示，桌面歌词不可用")));
        QVERIFY(!toggle->isChecked());
        QVERIFY(!controller->isShown() && !controller->window());
        QCOMPARE(Settings::desktopLyricShown.get(), false);
        framework::registry().remove<DesktopLyricController>();
    }

    void cacheRowsShowSizesAndCleaningEmptiesThem()
    {
        {
            CacheController fresh(m_engine);
            fresh.onInit();
            for (CacheController::Cache cache : CacheController::Caches)
                QTRY_VERIFY(!fresh.figure(cache).busy());
            QCOMPARE(fresh.figure(CacheController::Info).size(), QStringLiteral("0 B"));
        }
        const QString source = QDir::temp().filePath(QStringLiteral("lumora-cache-source"));
        writeFile(source, 3000);
        QVERIFY(QCoro::waitFor(m_engine->songCacheManager()->downloadFile(QUrl::fromLocalFile(source), "song1")).size() > 0);
        // Written before the page's controller sums the folders as it starts.
        writeFile(m_engine->cacheDirectoryPath() + QStringLiteral("/libCachedInfoData/nested/info1"), 2048);
        cacheBinding();
        auto *controller = framework::registry().find<CacheController>();

        CachePage page;
        page.show();
        // Every entry counts with the size the file system reports, folders too.
        const QString nested = controller->directoryOf(CacheController::Info) + QStringLiteral("/nested");
        QTRY_COMPARE(controller->figure(CacheController::Info).size(), CommonUtil::readableSize(2048 + QFileInfo(nested).size()));
        QTRY_VERIFY(!controller->figure(CacheController::Song).busy());
        QVERIFY(controller->figure(CacheController::Song).size().endsWith(QStringLiteral("KB")));

        QVERIFY(press(QStringLiteral("清理音频信息缓存")));
        QTRY_VERIFY(!QFileInfo::exists(controller->directoryOf(CacheController::Info)));
        QTRY_COMPARE(controller->figure(CacheController::Info).size(), QStringLiteral("0 B"));
        QVERIFY(press(QStringLiteral("清理音频播放缓存")));
        QVERIFY(controller->figure(CacheController::Song).busy());
        QTRY_VERIFY(!controller->figure(CacheController::Song).busy());
        QVERIFY(!m_engine->songCacheManager()->getFileFromCache(QStringLiteral("song1")));
        // Once the cleaning ends the row shows what the folder holds: the emptied index, not the
        // index as it was before.
        const QString index = controller->directoryOf(CacheController::Song) + QStringLiteral("/.index.json");
        QTRY_COMPARE(readAll(index), QByteArray("{}"));
        QCOMPARE(controller->figure(CacheController::Song).size(),
                 CommonUtil::readableSize(folderBytes(controller->directoryOf(CacheController::Song))));
        QVERIFY(!controller->figure(CacheController::Song).size().endsWith(QStringLiteral("KB")));
        QCOMPARE(m_toasts.texts.count(QStringLiteral("已清理")), 2);
        framework::registry().remove<CacheController>();
    }

    // The cache page shows how much of the cap is used, held to a cap chosen earlier, and a cap
    // chosen by keys in its list is stored and shown.
    void cachePageShowsUsedAgainstTheCap()
    {
        constexpr qint64 SmallCap = 1024 * 1024;
        Settings::cacheCapBytes.set(SmallCap);
        m_engine->cacheBudget()->setCap(SmallCap);
        const QString source = QDir::temp().filePath(QStringLiteral("lumora-cap-source"));
        writeFile(source, 400 * 1024);
        for (const QString key : {QStringLiteral("cap1"), QStringLiteral("cap2"), QStringLiteral("cap3")})
            QVERIFY(!QCoro::waitFor(m_engine->songCacheManager()->downloadFile(QUrl::fromLocalFile(source), key)).isEmpty());
        cacheBinding();
        auto *controller = framework::registry().find<CacheController>();
        CachePage page;
        page.show();
        auto *usage = page.findChild<QLabel *>(QStringLiteral("cacheUsage"));
        QVERIFY(usage);
        QTRY_VERIFY_WITH_TIMEOUT(usage->text().endsWith(QStringLiteral(" / 1 MB")), 20000);
        QTRY_VERIFY(!m_engine->songCacheManager()->getFileFromCache(QStringLiteral("cap1")));
        QVERIFY(m_engine->songCacheManager()->getFileFromCache(QStringLiteral("cap3")));
        QTRY_COMPARE(usage->text(), QStringLiteral("已用 %1 / 1 MB").arg(CommonUtil::readableSize(m_engine->cacheBudget()->used())));
        QVERIFY(m_engine->cacheBudget()->used() <= SmallCap);

        auto *caps = page.findChild<QComboBox *>();
        QVERIFY(caps);
        QCOMPARE(caps->currentText(), QStringLiteral("1 MB"));
        caps->setFocus();
        // 1 MB, 512 MB, 1 GB, 2 GB
        for (int step = 0; step < 3; ++step)
            QTest::keyClick(caps, Qt::Key_Down);
        QCOMPARE(caps->currentText(), QStringLiteral("2 GB"));
        QCOMPARE(Settings::cacheCapBytes.get(), 2LL * 1024 * 1024 * 1024);
        QTRY_VERIFY_WITH_TIMEOUT(usage->text().endsWith(QStringLiteral(" / 2 GB")), 20000);
        QVERIFY(m_engine->songCacheManager()->getFileFromCache(QStringLiteral("cap3")));
        framework::registry().remove<CacheController>();
    }

    // Switched on with a click, a preset chosen, then a band moved by keys: each band tells a
    // screen reader its frequency and its gain, and the moved curve becomes the custom one.
    void equalizerPageByMouseAndKeys()
    {
        Equalizer *equalizer = m_engine->sound()->equalizer();
        EqualizerPage page;
        page.resize(1095, 700);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        auto *enabled = page.findChild<QCheckBox *>();
        QTest::mouseClick(enabled, Qt::LeftButton, {}, QPoint(8, enabled->height() / 2));
        QVERIFY(equalizer->enabled());
        QVERIFY(press(QStringLiteral("摇滚")));
        QCOMPARE(equalizer->preset(), QStringLiteral("摇滚"));

        auto *band = page.findChild<QSlider *>(QStringLiteral("band5"));
        QCOMPARE(band->value(), -1); // the preset's 1 kHz
        QAccessibleInterface *reader = QAccessible::queryAccessibleInterface(band);
        QCOMPARE(reader->text(QAccessible::Name), QStringLiteral("1 kHz 增益（分贝）"));
        band->setFocus(Qt::TabFocusReason);
        QTest::keyClick(band, Qt::Key_Up);
        QTest::keyClick(band, Qt::Key_Up);
        QTest::keyClick(band, Qt::Key_PageUp);
        QCOMPARE(reader->valueInterface()->currentValue().toInt(), 4);
        QCOMPARE(equalizer->gains()[5], 4.0);
        QCOMPARE(equalizer->preset(), Equalizer::CustomName);
        QTest::keyClick(band, Qt::Key_Home); // the lowest gain
        QCOMPARE(equalizer->gains()[5], -Equalizer::MaxGainDb);
        // The custom curve is kept apart from the presets and stored.
        QVERIFY(press(QStringLiteral("摇滚")));
        QVERIFY(press(Equalizer::CustomName));
        QCOMPARE(band->value(), -12);
        QCOMPARE(Settings::equalizer.get().value(QStringLiteral("custom")).toArray().at(5).toDouble(), -12.0);
        if (qEnvironmentVariableIsSet("LUMORA_SCREENSHOT_DIR"))
            page.grab().save(qEnvironmentVariable("LUMORA_SCREENSHOT_DIR") + QStringLiteral("/equalizer.png"));
    }

    // The settings page tells whether the equalizer is on and opens its page over itself; back
    // returns to it. Its device choice follows the system until the player lists devices.
    void settingPageOpensTheEqualizer()
    {
        framework::Navigator navigator(0, AppPages::pages());
        framework::Navigation::setBackend(&navigator);
        navigator.resize(1095, 700);
        navigator.show();
        QVERIFY(navigator.push(QStringLiteral("/setting")));
        QTRY_VERIFY(lumora::test::visibleButton(QStringLiteral("调整均衡器")));
        QComboBox *devices = nullptr;
        for (QComboBox *box : navigator.currentPage()->findChildren<QComboBox *>()) {
            if (box->accessibleName() == QStringLiteral("输出设备"))
                devices = box;
        }
        QVERIFY(devices);
        QCOMPARE(devices->currentText(), QStringLiteral("跟随系统"));
        if (qEnvironmentVariableIsSet("LUMORA_SCREENSHOT_DIR"))
            navigator.currentPage()->grab().save(qEnvironmentVariable("LUMORA_SCREENSHOT_DIR") + QStringLiteral("/setting.png"));
        QVERIFY(press(QStringLiteral("调整均衡器")));
        QTRY_VERIFY(qobject_cast<EqualizerPage *>(navigator.currentPage()));
        QVERIFY(press(QStringLiteral("返回")));
        QTRY_COMPARE(navigator.routeNames().last(), QStringLiteral("/setting"));
        navigator.pop();
        framework::Navigation::setBackend(nullptr);
    }

    void contactLinksCopyTheirValue()
    {
        ContactPage page;
        page.show();
        for (const ContactPage::Channel &channel : ContactPage::channels()) {
            QGuiApplication::clipboard()->clear();
            QVERIFY(press(channel.name));
            QCOMPARE(QGuiApplication::clipboard()->text(), channel.value);
        }
        QCOMPARE(m_toasts.texts.count(QStringLiteral("已复制到剪贴板")), 4);
    }

    // The mode is chosen by pressing its button and kept; the preamp steps by the keyboard and is
    // usable only while the mode is on.
    void loudnessRowsChooseAndStore()
    {
        LoudnessLevel *loudness = m_engine->sound()->loudness();
        LoudnessRows rows(loudness);
        rows.show();
        auto *preamp = rows.findChild<QDoubleSpinBox *>();
        QCOMPARE(preamp->accessibleName(), QStringLiteral("音量均衡前置增益"));
        QVERIFY(!preamp->isEnabled());
        QVERIFY(press(QStringLiteral("音量均衡：按专辑")));
        QCOMPARE(Settings::loudnessMode.get(), LoudnessLevel::ByAlbum);
        QVERIFY(preamp->isEnabled());
        preamp->setFocus();
        QTest::keyClick(preamp, Qt::Key_Up);
        QTest::keyClick(preamp, Qt::Key_Up);
        QCOMPARE(Settings::loudnessPreampDb.get(), 1.0);
        QCOMPARE(loudness->preampDb(), 1.0);
        QVERIFY(press(QStringLiteral("音量均衡：关闭")));
        QCOMPARE(loudness->mode(), LoudnessLevel::Off);
        QVERIFY(!preamp->isEnabled());
    }

    void paymentPictureIsSavedToTheAlbum()
    {
        DonatePage page;
        page.show();
        for (int i = 1; i <= 2; ++i) {
            QVERIFY(press(QStringLiteral("保存微信收款码")));
            QTRY_COMPARE(m_toasts.texts.filter(QStringLiteral("已保存至相册：")).size(), i);
        }
        const QStringList saved = QDir(PictureAlbum::folder()).entryList(QDir::Files);
        QCOMPARE(saved.size(), 2); // the second save does not overwrite the first
        QFile picture(QDir(PictureAlbum::folder()).filePath(saved.first()));
        QVERIFY(picture.open(QIODevice::ReadOnly));
        QCOMPARE(picture.read(2), QByteArray("\xff\xd8"));
    }
};

LUMORA_TEST_MAIN(SettingPagesTest)
#include "tst_setting_pages.moc"
