#pragma once

#include "framework/navigation.h"
#include "framework/ui/route.h"

#include <QList>
#include <QStackedWidget>

namespace framework {

// A stack of named routes shown one at a time. Pushing runs the route's binding inside a fresh
// registry scope, builds the page and, after its first frame, readies its controllers; popping
// deletes the page and the scope's controllers.
class Navigator : public QStackedWidget, public NavigatorBackend
{
    Q_OBJECT
public:
    Navigator(int id, QList<RouteEntry> routes, QWidget *parent = nullptr);
    ~Navigator() override;

    // The navigator that holds `widget`, the nearest one up its parents; nullptr when none does.
    static Navigator *of(const QWidget *widget);

    int id() const { return m_id; }
    void setObserver(NavigatorObserver *observer) { m_observer = observer; }
    // Told about every route request, known name or not, before the route is looked up.
    void setRouteRequestListener(std::function<void(const RouteInfo &)> listener) { m_requestListener = std::move(listener); }

    // False when no route of that name exists (nothing happens).
    bool push(const QString &name, const QVariantMap &arguments = {});
    bool replace(const QString &name, const QVariantMap &arguments = {});
    bool clearAndPush(const QString &name, const QVariantMap &arguments = {});
    // Removes every route above the first one named `name` and pushes it when it is absent.
    bool popUntilOrPush(const QString &name, const QVariantMap &arguments = {});
    bool pop();

    int depth() const { return int(m_stack.size()); }
    QList<QString> routeNames() const;
    QWidget *currentPage() const;

    // NavigatorBackend
    void toNamed(const QString &route, const QVariantMap &arguments) override { push(route, arguments); }
    void offNamed(const QString &route, const QVariantMap &arguments) override { replace(route, arguments); }
    void offAllNamed(const QString &route, const QVariantMap &arguments) override { clearAndPush(route, arguments); }
    void back() override { pop(); }
    QString currentRoute() const override;

private:
    struct StackEntry
    {
        RouteInfo info;
        int scope;
        QWidget *page;
    };

    const RouteEntry *find(const QString &name) const;
    void removeTop();
    void showTop(Transition transition);

    int m_id;
    QList<RouteEntry> m_routes;
    QList<StackEntry> m_stack;
    NavigatorObserver *m_observer = nullptr;
    std::function<void(const RouteInfo &)> m_requestListener;
};

} // namespace framework
