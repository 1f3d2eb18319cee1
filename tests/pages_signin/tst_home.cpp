#include "accessible_tree.h"
#include "signin_fixture.h"

#include "app/main_window.h"
#include "app/window_operations.h"
#include "components/collection_operate_components.h"
#include "components/create_collection_dialog.h"
#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/auth/ali_login/ali_login_dialog.h"
#include "pages/auth/ali_login/ali_login_notice.h"
#include "pages/home/account_popup.h"
#include "pages/home/home_controller.h"
#include "pages/home/home_page.h"
#include "components/row_list_view.h"
#include "pages/home/home_sidebar.h"
#include "pages/home/home_title_bar.h"
#include "pages/home/home_tray.h"
#include "platform/settings.h"
#include "platform/settings_store.h"
#include "test_main.h"
#include "utils/db_util.h"
#include "utils/dio_util.h"
#include "utils/play_util.h"

#include <QCoroTask>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

using namespace signin::test;

namespace {
RequestOptions driveRequest()
{
    return RequestOptions(QVariantMap{{QStringLiteral("target"), QStringLiteral("aliYunDrive")}});
}

// Sends one request through the program's client and waits for it; true when it succeeded.
bool send(const QString &path, DioMethod method, std::optional<RequestOptions> options = std::nullopt)
{
    auto request = [](QString path, DioMethod method, std::optional<RequestOptions> options) -> QCoro::Task<bool> {
        try {
            co_await DioUtil::instance().request(path, method, {}, {}, nullptr, options);
            co_return true;
        } catch (const DioException &) {
            co_return false;
        }
    };
    return QCoro::waitFor(request(path, method, options));
}
} // namespace

class HomeTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<CloudFixture> m_cloud;

    static HomePage *page(const WindowFixture &w) { return qobject_cast<HomePage *>(w.window()->navigator()->currentPage()); }
    static HomeController *home() { return framework::registry().find<HomeController>(); }

    static void activate(const WindowFixture &w)
    {
        w.window()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w.window()));
    }
    static void click(QWidget *widget) { QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center()); }

    AccountPopup *openAccountPopup(HomePage *homePage)
    {
        click(homePage->titleBar()->accountButton());
        return shown<AccountPopup>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        m_cloud = std::make_unique<CloudFixture>();
    }
    void cleanupTestCase() { m_cloud.reset(); }
    void init()
    {
        forgetSignIn();
        DbUtil::close();
        m_cloud->storeSignedInWithDrive();
    }

    void createAPlaylist()
    {
        WindowFixture w(QStringLiteral("/home"));
        HomePage *homePage = page(w);
        QVERIFY(homePage->sidebar()->emptyLine()->isVisible());
        homePage->addCollection();
        auto *dialog = topLevel<CreateCollectionDialog>();
        QVERIFY(dialog);
        click(dialog->confirmButton());
        QVERIFY(toastsOf(w.window()).contains(QStringLiteral("请输入歌单名称")));
        QVERIFY(dialog->isVisible());

        dialog->nameField()->insert(QString(21, u'歌'));
        QCOMPARE(dialog->name().size(), 20);
        click(dialog->confirmButton());
        QTRY_VERIFY(!dialog->isVisible());
        QAbstractItemModel *rows = homePage->sidebar()->listView()->model();
        QCOMPARE(rows->rowCount(), 1);
        QCOMPARE(rows->index(0, 0).data().toString(), QString(20, u'歌'));
        QVERIFY(homePage->sidebar()->listView()->isVisible());
        QVERIFY(!homePage->sidebar()->emptyLine()->isVisible());
    }

    void driveGuardRefusesWithoutDrive()
    {
        Settings::isAliYunLogin.set(false);
        WindowFixture w(QStringLiteral("/home"));
        page(w)->addCollection();
        QVERIFY(!topLevel<CreateCollectionDialog>());
        QVERIFY(toastsOf(w.window()).contains(QStringLiteral("请先登录阿里云盘")));
        QTRY_VERIFY(shown<AliLoginNotice>());
    }

    void libraryTwiceBeforeLinkingShowsOneNotice()
    {
        Settings::isAliYunLogin.set(false);
        WindowFixture w(QStringLiteral("/home"));
        activate(w);
        QVERIFY(lumora::test::press(QStringLiteral("音乐库")));
        QVERIFY(lumora::test::press(QStringLiteral("音乐库")));
        QTRY_COMPARE(shownCount<AliLoginNotice>(), 1);
        // Every guarded action asks for the notice; one showing is enough.
        QVERIFY(!home()->checkDriveLogin());
        QCOMPARE(shownCount<AliLoginNotice>(), 1);

        // The notice holds the focus: Enter confirms it and the authorisation starts.
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused && shown<AliLoginNotice>()->isAncestorOf(focused));
        QTest::keyClick(focused, Qt::Key_Return);
        QTRY_VERIFY(topLevel<AliLoginDialog>());
        QCOMPARE(shownCount<AliLoginNotice>(), 0);
    }

    void accountPopupByKeyboard()
    {
        WindowFixture w(QStringLiteral("/home"));
        activate(w);
        AccountPopup *popup = openAccountPopup(page(w));
        QVERIFY(popup);
        QCOMPARE(QApplication::focusWidget(), popup->exitAccountButton());
        for (QWidget *next : {static_cast<QWidget *>(popup->driveButton()), static_cast<QWidget *>(popup->quitButton()),
                              static_cast<QWidget *>(popup->exitAccountButton())}) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!shown<AccountPopup>());

        // The account button closes the popup it opened instead of opening a second one.
        QVERIFY(openAccountPopup(page(w)));
        click(page(w)->titleBar()->accountButton());
        QVERIFY(!shown<AccountPopup>());
    }

    void everyControlHasASpokenName()
    {
        WindowFixture w(QStringLiteral("/home"));
        QVERIFY(openAccountPopup(page(w)));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(w.window());
        QStringList unspoken;
        int buttons = 0;
        lumora::test::findShownNode(root, [&](QAccessibleInterface *node) {
            const QString name = node->text(QAccessible::Name);
            const bool button = node->role() == QAccessible::PushButton;
            buttons += button ? 1 : 0;
            if (lumora::test::hasPrivateUse(name + node->text(QAccessible::Description) + node->text(QAccessible::Value))
                || (button && name.trimmed().isEmpty()))
                unspoken.append(QStringLiteral("%1 \"%2\"").arg(int(node->role())).arg(name));
            return false;
        });
        QVERIFY2(unspoken.isEmpty(), qPrintable(unspoken.join(QStringLiteral("; "))));
        QVERIFY(buttons > 10);
        // The open popup is part of the window's tree.
        QVERIFY(lumora::test::findShownNode(root, [](QAccessibleInterface *node) {
            return node->role() == QAccessible::PushButton && node->text(QAccessible::Name) == QStringLiteral("退出Lumora账号");
        }));
    }

    void signOutGoesToSignInAndDropsTheToken()
    {
        WindowFixture w(QStringLiteral("/home"));
        AccountPopup *popup = openAccountPopup(page(w));
        QVERIFY(popup);
        QCOMPARE(popup->findChild<QLabel *>(QStringLiteral("maskedEmail"))->text(), QStringLiteral("r*****r@example.com"));
        click(popup->exitAccountButton());
        QCOMPARE(w.route(), QStringLiteral("/login"));
        QTRY_VERIFY(!Settings::token.isSet());
    }

    void driveSignOutEmptiesTheSidebar()
    {
        WindowFixture w(QStringLiteral("/home"));
        HomePage *homePage = page(w);
        QVERIFY(home()->addCollectionSubmit(QStringLiteral("路上")));
        home()->openCollection(1);
        QCOMPARE(homePage->nestedNavigator()->currentRoute(), QStringLiteral("/songList"));

        AccountPopup *popup = openAccountPopup(homePage);
        QCOMPARE(popup->driveButton()->text(), QStringLiteral("退出阿里云盘账号"));
        click(popup->driveButton());
        auto *confirm = topLevel<AppDialog>();
        QVERIFY(confirm);
        click(confirm->confirmButton());
        QVERIFY(!home()->isAliYunLogin());
        QCOMPARE(Settings::isAliYunLogin.get(), false);
        QCOMPARE(homePage->sidebar()->listView()->model()->rowCount(), 0);
        QVERIFY(homePage->sidebar()->emptyLine()->isVisible());
        QCOMPARE(homePage->nestedNavigator()->routeNames(), QList<QString>{QStringLiteral("/index")});
    }

    // With a tray the window only hides (without one closing quits: the whole program's test).
    void closingHidesToTheTray()
    {
        HomeTray::overrideAvailability(true);
        WindowFixture w(QStringLiteral("/home"));
        for (int close = 0; close < 2; ++close) {
            w.window()->close();
            QCoreApplication::processEvents();
            QVERIFY(!w.window()->isVisible());
        }
        HomeTray::overrideAvailability(std::nullopt);
        // After signing out, closing ends the program again: nothing intercepts it.
        home()->exitAccount();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!WindowOperations::closeIsIntercepted());
    }

    void expiredDriveAuthorisationClearsTheFlagAndAsksAgain()
    {
        WindowFixture w(QStringLiteral("/home"));
        QVERIFY(home()->isAliYunLogin());
        storage().remove(Settings::aliYunAccessToken.key());
        m_cloud->client().post("/dev/revokeDrive?userEmail=" + Email, {});
        QVERIFY(!send(QStringLiteral("/adrive/v1.0/user/getDriveInfo"), DioMethod::post, driveRequest()));
        QVERIFY(!home()->isAliYunLogin());
        QCOMPARE(Settings::isAliYunLogin.get(), false);
        QTRY_VERIFY(shown<AliLoginNotice>());
    }

    void rejectedAccountGoesToSignInAndResetsThePlayer()
    {
        WindowFixture w(QStringLiteral("/home"));
        QJsonArray queue;
        queue.append(QJsonObject{{"songId", "s1"}, {"songName", "a.mp3"}});
        Settings::currentPlayList.set(queue);
        Settings::token.set(QStringLiteral("revoked-token"));
        QVERIFY(!send(QStringLiteral("/aliYunDriveQrcode"), DioMethod::get));
        QCOMPARE(w.route(), QStringLiteral("/login"));
        QVERIFY(!Settings::currentPlayList.isSet());
    }
};

LUMORA_TEST_MAIN(HomeTest)
#include "tst_home.moc"
