#include "framework/registry.h"
#include "framework/ui/navigator.h"
#include "pages/home/home_controller.h"
#include "routes/app_routes.h"
#include "routes/home_navigator_observer.h"

#include "test_main.h"

#include <QPointer>

namespace {
class ProbeController : public framework::Controller
{
public:
    inline static QStringList events;
    void onInit() override { events << QStringLiteral("init"); }
    void onReady() override { events << QStringLiteral("ready"); }
    void onClose() override { events << QStringLiteral("close"); }
};

void flushDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void rootTableHasEveryRouteInOrder()
    {
        QStringList names;
        for (const framework::RouteEntry &route : AppPages::pages())
            names << route.name;
        QCOMPARE(names, (QStringList{"/splash", "/login", "/register", "/accountManage", "/editPassword", "/setting",
                                     "/theme", "/cache", "/equalizer", "/contact", "/forget", "/donate", "/home", "/playDetail",
                                     "/index", "/allSong", "/songList", "/sync"}));
    }

    void routeControllersLiveWhileTheRouteIsOnTheStack()
    {
        ProbeController::events.clear();
        framework::RouteEntry probe{QStringLiteral("/probe"),
                                    [](const QVariantMap &) {
                                        framework::registry().find<ProbeController>();
                                        return new QWidget;
                                    },
                                    [] { framework::registry().lazyPut<ProbeController>([] { return new ProbeController; }); }};
        framework::RouteEntry other{QStringLiteral("/other"), [](const QVariantMap &) { return new QWidget; }};
        framework::Navigator navigator(0, {probe, other});
        navigator.push(QStringLiteral("/probe"));
        QTRY_COMPARE(ProbeController::events, (QStringList{"init", "ready"}));
        navigator.push(QStringLiteral("/other"));
        navigator.pop();
        flushDeletes();
        QVERIFY(framework::registry().isRegistered<ProbeController>());
        navigator.pop();
        flushDeletes();
        QCOMPARE(ProbeController::events.last(), QStringLiteral("close"));
        QVERIFY(!framework::registry().isRegistered<ProbeController>());
    }

    // Pushing a route again before its popped page is deleted gives the new page its own
    // controller, which outlives the old page.
    void routePushedAgainInOneTurnKeepsItsController()
    {
        framework::RouteEntry probe{QStringLiteral("/probe"),
                                    [](const QVariantMap &) {
                                        auto *page = new QWidget;
                                        page->setProperty("controller", QVariant::fromValue<QObject *>(
                                                                            framework::registry().find<ProbeController>()));
                                        return page;
                                    },
                                    [] { framework::registry().lazyPut<ProbeController>([] { return new ProbeController; }); }};
        framework::Navigator navigator(0, {probe});
        navigator.push(QStringLiteral("/probe"));
        const QPointer<QObject> first = navigator.currentPage()->property("controller").value<QObject *>();
        navigator.pop();
        navigator.push(QStringLiteral("/probe"));
        const QPointer<QObject> second = navigator.currentPage()->property("controller").value<QObject *>();
        flushDeletes();
        QVERIFY(!first);
        QVERIFY(second);
        QCOMPARE(framework::registry().find<ProbeController>(), second.data());
        navigator.pop();
        flushDeletes();
        QVERIFY(!second);
        QVERIFY(!framework::registry().isRegistered<ProbeController>());
    }

    void duplicatesOnlyWhereAllowed()
    {
        framework::Navigator navigator(0, AppPages::pages());
        navigator.push(QStringLiteral("/login"));
        navigator.push(QStringLiteral("/login"));
        QCOMPARE(navigator.depth(), 1);
        navigator.push(QStringLiteral("/songList"));
        navigator.push(QStringLiteral("/songList"));
        QCOMPARE(navigator.depth(), 3);
        QVERIFY(!navigator.push(QStringLiteral("/nowhere")));
        QCOMPARE(navigator.depth(), 3);
    }

    void observerFollowsTheShownNestedRoute()
    {
        HomeController home;
        HomeNavigatorObserver observer(&home);
        QWidget parent;
        framework::Navigator *nested = AppPages::createNestedNavigator(&parent);
        nested->setObserver(&observer);

        QVERIFY(nested->push(QStringLiteral("/index")));
        QCOMPARE(home.currentRoute(), QStringLiteral("/index"));
        nested->push(QStringLiteral("/songList"), {{QStringLiteral("id"), 1}});
        nested->push(QStringLiteral("/songList"), {{QStringLiteral("id"), 2}});
        QCOMPARE(home.currentCollectionId(), QVariant(2));
        nested->pop();
        QCOMPARE(home.currentRoute(), QStringLiteral("/songList"));
        QCOMPARE(home.currentCollectionId(), QVariant(1));
        nested->pop();
        QCOMPARE(home.currentRoute(), QStringLiteral("/index"));
        QVERIFY(home.currentCollectionId().isNull());
        nested->pop();
        QVERIFY(home.currentRoute().isNull());

        // Names outside the six nested routes build nothing.
        for (const char *name : {"/login", "/home", "/playDetail", "/unknown"})
            QVERIFY(!nested->push(QString::fromLatin1(name)));
        QCOMPARE(nested->depth(), 0);
    }
};

LUMORA_TEST_MAIN(TestNavigator)
#include "test_navigator.moc"
