#include "platform/hot_key_manager.h"

#include "platform/logger.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace {
const Logger s_log("HotKeyManager");
}

HotKeyManager &HotKeyManager::instance()
{
    static HotKeyManager *manager = new HotKeyManager;
    return *manager;
}

HotKeyManager::HotKeyManager()
{
    qGuiApp->installEventFilter(this);
}

QString HotKeyManager::registerHotKey(const HotKey &key, Handler keyDown)
{
    unregister(key);
    Registration registration{key, std::move(keyDown), {}};
    QString problem;
    if (!HotKeyKeys::byName(key.keyCode))
        problem = QStringLiteral("按键“%1”不在可用按键之内").arg(key.keyCode);
    else if (key.scope == HotKey::Scope::System)
        problem = grab(key, &registration.grabs);
    // While the keys rest, the grab only shows that the key is free; resume() takes it.
    if (problem.isEmpty() && m_suspensions > 0 && !registration.grabs.isEmpty()) {
        X11KeyGrabber::instance()->ungrab(registration.grabs);
        registration.grabs.clear();
    }
    if (!problem.isEmpty()) {
        problem = QStringLiteral("快捷键 %1 无法注册：%2").arg(key.displayText(), problem);
        s_log.warning(problem);
        m_problems.insert(key.identifier, problem);
        return problem;
    }
    m_problems.remove(key.identifier);
    m_registrations.insert(key.identifier, registration);
    return {};
}

QString HotKeyManager::grab(const HotKey &key, QList<X11KeyGrabber::Grab> *grabs)
{
    X11KeyGrabber *grabber = X11KeyGrabber::instance();
    if (!grabber)
        return X11KeyGrabber::unavailableReason();
    const std::optional<quint16> mask = X11KeyGrabber::modifierMask(key.modifiers);
    if (!mask)
        return QStringLiteral("fn 键不能用于全局快捷键");
    grabber->setKeyHandler([this](quint8 keycode, quint16 state) { return onSystemKeyPress(keycode, state); });
    return grabber->grab(HotKeyKeys::byName(key.keyCode)->keysym, *mask, grabs);
}

void HotKeyManager::unregister(const HotKey &key)
{
    const auto it = m_registrations.constFind(key.identifier);
    if (it == m_registrations.constEnd())
        return;
    if (X11KeyGrabber *grabber = X11KeyGrabber::instance(); grabber && !it->grabs.isEmpty())
        grabber->ungrab(it->grabs);
    m_registrations.erase(it);
}

void HotKeyManager::unregisterAll()
{
    const QList<Registration> all = m_registrations.values();
    for (const Registration &registration : all)
        unregister(registration.key);
}

bool HotKeyManager::onSystemKeyPress(quint8 keycode, quint16 state)
{
    for (const Registration &registration : std::as_const(m_registrations)) {
        for (const X11KeyGrabber::Grab &grab : registration.grabs) {
            if (X11KeyGrabber::matches(grab, keycode, state)) {
                dispatch(registration.key.identifier);
                return true;
            }
        }
    }
    return false;
}

bool HotKeyManager::eventFilter(QObject *, QEvent *event)
{
    // The first receiver of a matching press consumes it, so it acts once however it travels
    // (window, focus widget, parents).
    if (event->type() != QEvent::KeyPress || m_suspensions > 0)
        return false;
    const std::optional<HotKey> pressed = HotKeyKeys::recordedFrom(*static_cast<QKeyEvent *>(event));
    if (!pressed)
        return false;
    for (const Registration &registration : std::as_const(m_registrations)) {
        if (registration.key.scope == HotKey::Scope::InApp && registration.key.sameCombination(*pressed)) {
            dispatch(registration.key.identifier);
            return true;
        }
    }
    return false;
}

HotKeyManager::Suspension::Suspension()
{
    HotKeyManager::instance().suspend();
}

HotKeyManager::Suspension::~Suspension()
{
    HotKeyManager::instance().resume();
}

void HotKeyManager::suspend()
{
    if (m_suspensions++ > 0)
        return;
    X11KeyGrabber *grabber = X11KeyGrabber::instance();
    for (Registration &registration : m_registrations) {
        if (grabber && !registration.grabs.isEmpty())
            grabber->ungrab(registration.grabs);
        registration.grabs.clear();
    }
}

void HotKeyManager::resume()
{
    if (--m_suspensions > 0)
        return;
    for (auto it = m_registrations.begin(); it != m_registrations.end();) {
        if (it->key.scope != HotKey::Scope::System || !it->grabs.isEmpty()) {
            ++it;
            continue;
        }
        // Another client may have taken the key meanwhile: it is reported as at registration.
        const QString problem = grab(it->key, &it->grabs);
        if (problem.isEmpty()) {
            ++it;
            continue;
        }
        const QString text = QStringLiteral("快捷键 %1 无法注册：%2").arg(it->key.displayText(), problem);
        s_log.warning(text);
        m_problems.insert(it->key.identifier, text);
        it = m_registrations.erase(it);
    }
}

void HotKeyManager::dispatch(const QString &identifier)
{
    // Handlers run on their own turn of the event loop: one may replace registrations.
    QMetaObject::invokeMethod(
        this,
        [this, identifier] {
            const auto it = m_registrations.constFind(identifier);
            if (it != m_registrations.constEnd()) {
                const Registration registration = *it;
                registration.handler(registration.key);
            }
        },
        Qt::QueuedConnection);
}
