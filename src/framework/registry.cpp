#include "framework/registry.h"

namespace framework {

Registry &Registry::instance()
{
    // Never destroyed: permanent entries (the player, the engine) live as long as the process,
    // and the registry keeps them reachable to the end instead of dropping them at exit.
    static Registry *const registry = new Registry;
    return *registry;
}

bool Registry::add(const QString &key, std::function<QObject *()> factory, QObject *object, bool permanent)
{
    if (m_entries.contains(key))
        return false;
    Entry &entry = m_entries[key];
    entry.factory = std::move(factory);
    entry.object = object;
    entry.permanent = permanent;
    entry.scope = m_scope;
    if (auto *controller = qobject_cast<Controller *>(object))
        controller->onInit();
    return true;
}

QObject *Registry::resolve(const QString &key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    if (!it->object && it->factory) {
        QObject *object = it->factory();
        it = m_entries.find(key); // the factory may have registered more entries
        it->object = object;
        if (auto *controller = qobject_cast<Controller *>(object))
            controller->onInit();
    }
    return it->object;
}

void Registry::destroy(QObject *object)
{
    if (!object)
        return;
    if (auto *controller = qobject_cast<Controller *>(object))
        controller->onClose();
    delete object;
}

void Registry::removeKey(const QString &key)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end())
        return;
    const QPointer<QObject> object = it->object;
    m_entries.erase(it);
    destroy(object);
}

void Registry::enterScope(int scope)
{
    m_scope = scope;
}

void Registry::leaveScope()
{
    m_scope = 0;
}

QList<QPointer<QObject>> Registry::detachScope(int scope)
{
    QList<QPointer<QObject>> objects;
    for (auto it = m_entries.begin(); it != m_entries.end();) {
        if (it->scope == scope && !it->permanent) {
            objects.append(it->object);
            it = m_entries.erase(it);
        } else {
            ++it;
        }
    }
    return objects;
}

void Registry::disposeObjects(const QList<QPointer<QObject>> &objects)
{
    for (const QPointer<QObject> &object : objects)
        destroy(object);
}

void Registry::readyScope(int scope)
{
    QList<QPointer<QObject>> ready;
    for (const Entry &entry : std::as_const(m_entries)) {
        if (entry.scope == scope && entry.object)
            ready.append(entry.object);
    }
    for (const QPointer<QObject> &object : ready) {
        if (auto *controller = qobject_cast<Controller *>(object.data()))
            controller->onReady();
    }
}

void Registry::reset()
{
    QList<QString> keys;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it->permanent)
            keys.append(it.key());
    }
    for (const QString &key : keys)
        removeKey(key);
}

} // namespace framework
