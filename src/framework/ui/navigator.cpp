#include "framework/ui/navigator.h"

#include "framework/registry.h"
#include "platform/logger.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QTimer>

namespace framework {

namespace {
const Logger s_log("Navigator");
int s_nextScope = 1;

void animateIn(QWidget *page, Transition transition)
{
    if (transition == Transition::Fade) {
        auto *effect = new QGraphicsOpacityEffect(page);
        page->setGraphicsEffect(effect);
        auto *animation = new QPropertyAnimation(effect, "opacity", page);
        animation->setDuration(200);
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        QObject::connect(animation, &QPropertyAnimation::finished, page, [page] { page->setGraphicsEffect(nullptr); });
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    } else if (transition == Transition::Slide) {
        auto *animation = new QPropertyAnimation(page, "pos", page);
        animation->setDuration(250);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(QPoint(page->width(), 0));
        animation->setEndValue(QPoint(0, 0));
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    }
}
} // namespace

Navigator::Navigator(int id, QList<RouteEntry> routes, QWidget *parent)
    : QStackedWidget(parent)
    , m_id(id)
    , m_routes(std::move(routes))
{
}

Navigator::~Navigator()
{
    while (!m_stack.isEmpty())
        removeTop();
}

const RouteEntry *Navigator::find(const QString &name) const
{
    for (const RouteEntry &route : m_routes) {
        if (route.name == name)
            return &route;
    }
    return nullptr;
}

bool Navigator::push(const QString &name, const QVariantMap &arguments)
{
    if (m_requestListener)
        m_requestListener(RouteInfo{name, arguments});
    const RouteEntry *route = find(name);
    if (!route) {
        s_log.warning(QStringLiteral("没有这个页面：") + name);
        return false;
    }
    if (!route->allowDuplicates && !m_stack.isEmpty() && m_stack.last().info.name == name)
        return true;
    const int scope = s_nextScope++;
    Registry &registry = Registry::instance();
    registry.enterScope(scope);
    if (route->binding)
        route->binding();
    QWidget *page = route->page(arguments);
    registry.leaveScope();

    const RouteInfo previous = m_stack.isEmpty() ? RouteInfo{} : m_stack.last().info;
    const bool hadPrevious = !m_stack.isEmpty();
    m_stack.append({RouteInfo{name, arguments}, scope, page});
    addWidget(page);
    showTop(route->transition);
    QTimer::singleShot(0, page, [scope] { Registry::instance().readyScope(scope); });
    if (m_observer)
        m_observer->didPush(m_stack.last().info, hadPrevious ? &previous : nullptr);
    return true;
}

bool Navigator::replace(const QString &name, const QVariantMap &arguments)
{
    if (!find(name))
        return false;
    if (!m_stack.isEmpty())
        removeTop();
    return push(name, arguments);
}

bool Navigator::clearAndPush(const QString &name, const QVariantMap &arguments)
{
    if (!find(name))
        return false;
    while (!m_stack.isEmpty())
        removeTop();
    return push(name, arguments);
}

bool Navigator::popUntilOrPush(const QString &name, const QVariantMap &arguments)
{
    const QList<QString> names = routeNames();
    const qsizetype index = names.indexOf(name);
    if (index < 0)
        return clearAndPush(name, arguments);
    while (m_stack.size() > index + 1)
        pop();
    return true;
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *nav = qobject_cast<Navigator *>(w))
            return nav;
    }
    return nullptr;
}

bool Navigator::pop()
{
    if (m_stack.isEmpty())
        return false;
    const RouteInfo popped = m_stack.last().info;
    removeTop();
    if (!m_stack.isEmpty())
        showTop(Transition::Default);
    if (m_observer)
        m_observer->didPop(popped, m_stack.isEmpty() ? nullptr : &m_stack.last().info);
    return true;
}

void Navigator::removeTop()
{
    const StackEntry top = m_stack.takeLast();
    removeWidget(top.page);
    // The page may be the sender of the click that popped it: delete it later, and its
    // controllers only once it is gone. They leave the registry now, so pushing the route again
    // before then builds its own.
    const QList<QPointer<QObject>> controllers = Registry::instance().detachScope(top.scope);
    connect(top.page, &QObject::destroyed, [controllers] { Registry::disposeObjects(controllers); });
    top.page->deleteLater();
}

void Navigator::showTop(Transition transition)
{
    QWidget *page = m_stack.last().page;
    setCurrentWidget(page);
    animateIn(page, transition);
}

QList<QString> Navigator::routeNames() const
{
    QList<QString> names;
    for (const StackEntry &entry : m_stack)
        names.append(entry.info.name);
    return names;
}

QWidget *Navigator::currentPage() const
{
    return m_stack.isEmpty() ? nullptr : m_stack.last().page;
}

QString Navigator::currentRoute() const
{
    return m_stack.isEmpty() ? QString() : m_stack.last().info.name;
}

} // namespace framework
