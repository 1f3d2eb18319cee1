#include "app/app.h"
#include "app/main_window.h"
#include "app/window_operations.h"
#include "framework/ui/navigator.h"
#include "framework/ui/toast_host.h"
#include "framework/ui/custom_toast_widget.h"
#include "framework/ui/theme_manager.h"
#include "platform/settings.h"
#include "platform/settings_store.h"

#include "test_main.h"
#include "visible_widgets.h"

#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

class TestMainWindow : public QObject
{
    Q_OBJECT
    MainWindow *m_window = nullptr;

private Q_SLOTS:
    void initTestCase()
    {
        storage().open(SettingsStore::defaultFilePath());
        Settings::theme.set(QStringLiteral("ff1d953f")); // chosen in an earlier run
        m_window = createApp();
        m_window->showWhenReady();
    }
    void cleanupTestCase() { delete m_window; }

    // 1095 × 700 and at least 1024 × 670 where the screen holds that; also run at scale 2, where
    // 1920 × 1080 holds less, and the window takes the room there is.
    void opensFramelessOnSplashWholeInsideTheScreen()
    {
        QVERIFY(!m_window->isVisible());
        QTRY_VERIFY(m_window->isVisible());
        const QRect room = m_window->screen()->availableGeometry();
        QCOMPARE(m_window->size(), QSize(1095, 700).boundedTo(room.size()));
        QCOMPARE(m_window->minimumSize(), QSize(1024, 670).boundedTo(room.size()));
        QTRY_VERIFY(room.contains(m_window->frameGeometry()));
        QVERIFY(m_window->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(m_window->navigator()->currentRoute(), QStringLiteral("/splash"));
        m_window->resize(800, 500);
        QCOMPARE(m_window->size(), QSize(1024, 670).boundedTo(room.size()));
    }

    void errorToastsQueueAndSuccessReplaces()
    {
        ToastHost *host = m_window->toastHost();
        ToastUtil::showErrorMessage(QStringLiteral("first"));
        ToastUtil::showErrorMessage(QStringLiteral("second"));
        QCOMPARE(host->current()->text(), QStringLiteral("first"));
        QCOMPARE(host->queued(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(host->current()->text(), QStringLiteral("second"), 5000);
        ToastUtil::showSuccessMessage(QStringLiteral("done"));
        QCOMPARE(host->current()->text(), QStringLiteral("done"));
        QCOMPARE(host->current()->kind(), ToastKind::Success);
        QTRY_VERIFY_WITH_TIMEOUT(!host->current(), 5000);
    }

    void noticeClosesOnTapOutside()
    {
        ToastHost *host = m_window->toastHost();
        ToastUtil::showNoticeMessage(7s);
        QCOMPARE(host->current()->text(), ToastUtil::NoticeText);
        QTest::mouseClick(m_window->navigator()->currentPage(), Qt::LeftButton, {}, QPoint(5, 600));
        QVERIFY(!host->current());
    }

    // A second start and the tray bring the window back as it was before it went away.
    void bringToFrontKeepsTheWindowsState_data()
    {
        QTest::addColumn<bool>("maximised");
        QTest::addColumn<bool>("toTray");
        QTest::newRow("maximised, minimised") << true << false;
        QTest::newRow("maximised, hidden to the tray") << true << true;
        QTest::newRow("normal, minimised") << false << false;
    }

    void bringToFrontKeepsTheWindowsState()
    {
        QFETCH(bool, maximised);
        QFETCH(bool, toTray);
        if (maximised != m_window->isMaximized())
            WindowOperations::maximizeOrRestore();
        QTRY_COMPARE(m_window->isMaximized(), maximised);
        bool intercepted = false;
        WindowOperations::setCloseInterceptor([&] {
            intercepted = true;
            WindowOperations::hide();
        });
        if (toTray)
            m_window->close();
        else
            WindowOperations::minimize();
        QCOMPARE(intercepted, toTray);
        QTRY_VERIFY(toTray ? !m_window->isVisible() : m_window->isMinimized());
        WindowOperations::setCloseInterceptor(nullptr);

        WindowOperations::bringToFront();
        QTRY_VERIFY(m_window->isVisible());
        QVERIFY(!m_window->isMinimized());
        QCOMPARE(m_window->isMaximized(), maximised);
    }

    void startsInTheStoredTheme()
    {
        QCOMPARE(ThemeManager::instance().theme().primary, QColor::fromRgba(0xff1d953f));
        // A toast's badge is drawn in the theme's accent, its colour darkened until white reads on it.
        const QColor green = ThemeManager::instance().theme().accent;
        ToastUtil::showSuccessMessage(QStringLiteral("主题"));
        QVERIFY(m_window->toastHost()->current());
        QTRY_VERIFY(lumora::test::showsColour(m_window->toastHost()->current(), green));
    }

    // Qt's own texts, such as a text field's context menu, speak Chinese like the program.
    void qtTextsAreChinese()
    {
        QLineEdit field;
        const std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
        QStringList texts;
        for (const QAction *action : menu->actions())
            texts.append(action->text());
        QVERIFY2(texts.join(u'|').contains(QStringLiteral("粘贴")), qPrintable(texts.join(u'|')));
    }

    // Last: it ends the application's event loop.
    void closeBeforeHomeQuits()
    {
        QSignalSpy quit(qApp, &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, m_window, [this] { m_window->close(); });
        // Should the close not quit, the loop ends after a while with another code.
        QTimer::singleShot(30s, qApp, [] { QCoreApplication::exit(1); });
        QCOMPARE(QApplication::exec(), 0);
        QCOMPARE(quit.size(), 1);
    }
};

LUMORA_TEST_MAIN(TestMainWindow)
#include "test_main_window.moc"
