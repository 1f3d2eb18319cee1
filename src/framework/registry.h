#pragma once

#include "framework/controller.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <typeindex>

namespace framework {

// The service registry: objects keyed by type and tag. Lazy entries are built at the first
// find(); immediate entries at put(). Entries registered while a route's binding runs belong to
// that route and are deleted when it leaves the stack, unless permanent.
class Registry
{
public:
    static Registry &instance();

    template<typename T>
    void lazyPut(std::function<T *()> factory, const QString &tag = {}, bool permanent = false)
    {
        add(key<T>(tag), [factory] { return static_cast<QObject *>(factory()); }, nullptr, permanent);
    }

    template<typename T>
    T *put(T *object, const QString &tag = {}, bool permanent = false)
    {
        if (!add(key<T>(tag), nullptr, object, permanent))
            delete object;
        return find<T>(tag);
    }

    // An entry already registered under the same type and tag is kept, as is its object.

    // The object, built now if it was registered lazily; nullptr when nothing is registered.
    template<typename T>
    T *find(const QString &tag = {})
    {
        return static_cast<T *>(resolve(key<T>(tag)));
    }

    template<typename T>
    bool isRegistered(const QString &tag = {}) const
    {
        return m_entries.contains(key<T>(tag));
    }

    template<typename T>
    void remove(const QString &tag = {})
    {
        removeKey(key<T>(tag));
    }

    // Route scopes: what is registered between enterScope and leaveScope belongs to the scope.
    void enterScope(int scope);
    void leaveScope();
    // Takes the scope's entries out at once, so its route can register them again while its
    // old page still waits to be deleted; the returned objects go with disposeObjects().
    QList<QPointer<QObject>> detachScope(int scope);
    static void disposeObjects(const QList<QPointer<QObject>> &objects);
    // Calls onReady on the controllers of a scope that exist by now (the page's first frame).
    void readyScope(int scope);
    // Every non-permanent entry goes (tests and shutdown).
    void reset();

private:
    struct Entry
    {
        std::function<QObject *()> factory;
        QPointer<QObject> object;
        bool permanent = false;
        int scope = 0;
    };

    template<typename T>
    static QString key(const QString &tag)
    {
        return QString::fromLatin1(typeid(T).name()) + u'#' + tag;
    }

    bool add(const QString &key, std::function<QObject *()> factory, QObject *object, bool permanent);
    QObject *resolve(const QString &key);
    void removeKey(const QString &key);
    static void destroy(QObject *object);

    QHash<QString, Entry> m_entries;
    int m_scope = 0;
};

inline Registry &registry()
{
    return Registry::instance();
}

} // namespace framework
