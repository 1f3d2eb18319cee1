#include "accessible_tree.h"
#include "signin_fixture.h"

#include "app/main_window.h"
#include "components/loading_bars.h"
#include "framework/ui/navigator.h"
#include "pages/splash/contact_dialog.h"
#include "pages/splash/splash_controller.h"
#include "pages/splash/splash_page.h"
#include "pages/splash/update_dialog.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "test_main.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>

using namespace signin::test;

class SplashTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudFixture> m_cloud;

    static SplashPage *page(const WindowFixture &w) { return qobject_cast<SplashPage *>(w.window()->navigator()->currentPage()); }

private Q_SLOTS:
    void initTestCase() { m_cloud = std::make_unique<CloudFixture>(); }
    void cleanupTestCase() { m_cloud.reset(); }

    void versions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("minCode");
        QTest::addColumn<int>("dialog"); // 0 none, 1 optional, 2 forced
        QTest::newRow("same version") << 2 << 2 << 0;
        QTest::newRow("optional update") << 3 << 2 << 1;
        QTest::newRow("forced update") << 3 << 3 << 2;
    }

    void versions()
    {
        QFETCH(int, code);
        QFETCH(int, minCode);
        QFETCH(int, dialog);
        m_cloud->setVersion(code, minCode);
        Settings::token.set(m_cloud->signIn());
        WindowFixture w(QStringLiteral("/splash"));
        if (dialog == 0) {
            QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 5000);
            QVERIFY(!topLevel<UpdateDialog>());
            return;
        }
        QTRY_VERIFY(topLevel<UpdateDialog>());
        UpdateDialog *update = topLevel<UpdateDialog>();
        QVERIFY(update->findChildren<QLabel *>().size() > 0);
        click(update->cancelButton());
        if (dialog == 1) {
            QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 5000);
            return;
        }
        // A forced update only says why it stays.
        QVERIFY(update->isVisible());
        QVERIFY(toastsOf(w.window()).contains(QStringLiteral("旧版本不再兼容，请更新版本")));
        QTest::qWait(1300);
        QCOMPARE(w.route(), QStringLiteral("/splash"));
        update->done(0); // let the next case start clean
    }

    void noTokenOffersSignInAndForgetsTheDrive()
    {
        m_cloud->setVersion(2, 2);
        storage().remove(Settings::token.key());
        Settings::driveId.set(QStringLiteral("old-drive"));
        Settings::isAliYunLogin.set(true);
        WindowFixture w(QStringLiteral("/splash"));
        SplashPage *splash = page(w);
        QTRY_VERIFY(splash->loginButton()->isVisible());
        QVERIFY(!splash->loading()->isVisible());
        QVERIFY(!Settings::driveId.isSet());
        QCOMPARE(Settings::isAliYunLogin.get(), false);
        click(splash->loginButton());
        QCOMPARE(w.route(), QStringLiteral("/login"));
    }

    void staleTokenStaysStored()
    {
        Settings::token.set(QStringLiteral("no-longer-valid"));
        WindowFixture w(QStringLiteral("/splash"));
        QTRY_VERIFY(page(w)->loginButton()->isVisible());
        QCOMPARE(Settings::token.get(), QStringLiteral("no-longer-valid"));
    }

    void connectionFailureOffersARetryThatRetries()
    {
        m_cloud->setVersion(2, 2);
        Settings::token.set(m_cloud->signIn());
        qputenv("LUMORA_ACCOUNT_SERVER", "http://127.0.0.1:1");
        WindowFixture w(QStringLiteral("/splash"));
        SplashPage *splash = page(w);
        QTRY_VERIFY(splash->retryButton()->isVisible());
        QVERIFY(splash->contactButton()->isVisible());
        QVERIFY(!splash->loading()->isVisible());
        QVERIFY(toastsOf(w.window()).contains(QStringLiteral("连接异常")));

        qputenv("LUMORA_ACCOUNT_SERVER", m_cloud->baseUrl().toUtf8());
        click(splash->retryButton());
        QVERIFY(!splash->retryButton()->isVisible());
        QVERIFY(splash->loading()->isVisible());
        QTRY_COMPARE_WITH_TIMEOUT(w.route(), QStringLiteral("/home"), 5000);
    }

    // The contact lines open as a dialog a screen reader reaches; Escape or a press outside closes it.
    void contactDialogIsReachableAndClosesOutside()
    {
        m_cloud->setVersion(2, 2);
        Settings::token.set(m_cloud->signIn());
        qputenv("LUMORA_ACCOUNT_SERVER", "http://127.0.0.1:1");
        WindowFixture w(QStringLiteral("/splash"));
        QPushButton *contact = page(w)->contactButton();
        QTRY_VERIFY(contact->isVisible());
        qputenv("LUMORA_ACCOUNT_SERVER", m_cloud->baseUrl().toUtf8());
        for (const bool byKey : {true, false}) {
            QTest::mouseClick(contact, Qt::LeftButton, {}, contact->rect().center());
            QAccessibleInterface *dialog = nullptr;
            QTRY_VERIFY((dialog = lumora::test::findShown(QAccessible::Dialog, QStringLiteral("联系开发者"))));
            auto *shownDialog = topLevel<ContactDialog>();
            QVERIFY(shownDialog);
            if (byKey)
                QTest::keyClick(shownDialog, Qt::Key_Escape);
            else
                QTest::mouseClick(w.window(), Qt::LeftButton, {}, QPoint(5, w.window()->height() - 5));
            QTRY_VERIFY(!topLevel<ContactDialog>());
        }
    }

    void versionsMustBeNumbers()
    {
        QJsonObject text;
        text.insert("versionCodeOfDeskTop", "3");
        text.insert("minVersionCodeOfDeskTop", 2);
        QVERIFY(!SplashController::readVersions(text));
        QVERIFY(!SplashController::readVersions(QJsonObject()));
        text.insert("versionCodeOfDeskTop", 3);
        QCOMPARE(SplashController::readVersions(text)->code, 3);
    }
};

LUMORA_TEST_MAIN(SplashTest)
#include "tst_splash.moc"
