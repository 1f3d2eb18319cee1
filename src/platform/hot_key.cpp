#include "platform/hot_key.h"

#include "platform/x11_key_grabber.h"

#include <QHash>
#include <QJsonArray>
#include <QKeyEvent>
#include <QUuid>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace {
const QString SystemScope = QStringLiteral("system");
const QString InAppScope = QStringLiteral("inapp");

QString newIdentifier()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QList<HotKeyKeys::Key> buildKeys()
{
    using K = HotKeyKeys::Key;
    QList<K> keys;
    for (int i = 0; i < 26; ++i)
        keys.append(K{QStringLiteral("key") + QChar(u'A' + i), quint32(XK_a + i), Qt::Key_A + i, false});
    for (int i = 0; i < 10; ++i)
        keys.append(K{QStringLiteral("digit%1").arg(i), quint32(XK_0 + i), Qt::Key_0 + i, false});
    for (int i = 0; i < 24; ++i)
        keys.append(K{QStringLiteral("f%1").arg(i + 1), quint32(XK_F1 + i), Qt::Key_F1 + i, false});
    for (int i = 0; i < 10; ++i)
        keys.append(K{QStringLiteral("numpad%1").arg(i), quint32(XK_KP_0 + i), Qt::Key_0 + i, true});
    const QList<K> named{
        {QStringLiteral("numpadAdd"), XK_KP_Add, Qt::Key_Plus, true},
        {QStringLiteral("numpadSubtract"), XK_KP_Subtract, Qt::Key_Minus, true},
        {QStringLiteral("numpadMultiply"), XK_KP_Multiply, Qt::Key_Asterisk, true},
        {QStringLiteral("numpadDivide"), XK_KP_Divide, Qt::Key_Slash, true},
        {QStringLiteral("numpadDecimal"), XK_KP_Decimal, Qt::Key_Period, true},
        {QStringLiteral("numpadEnter"), XK_KP_Enter, Qt::Key_Enter, true},
        {QStringLiteral("space"), XK_space, Qt::Key_Space, false},
        {QStringLiteral("enter"), XK_Return, Qt::Key_Return, false},
        {QStringLiteral("tab"), XK_Tab, Qt::Key_Tab, false},
        {QStringLiteral("escape"), XK_Escape, Qt::Key_Escape, false},
        {QStringLiteral("backspace"), XK_BackSpace, Qt::Key_Backspace, false},
        {QStringLiteral("delete"), XK_Delete, Qt::Key_Delete, false},
        {QStringLiteral("insert"), XK_Insert, Qt::Key_Insert, false},
        {QStringLiteral("home"), XK_Home, Qt::Key_Home, false},
        {QStringLiteral("end"), XK_End, Qt::Key_End, false},
        {QStringLiteral("pageUp"), XK_Prior, Qt::Key_PageUp, false},
        {QStringLiteral("pageDown"), XK_Next, Qt::Key_PageDown, false},
        {QStringLiteral("arrowUp"), XK_Up, Qt::Key_Up, false},
        {QStringLiteral("arrowDown"), XK_Down, Qt::Key_Down, false},
        {QStringLiteral("arrowLeft"), XK_Left, Qt::Key_Left, false},
        {QStringLiteral("arrowRight"), XK_Right, Qt::Key_Right, false},
        {QStringLiteral("minus"), XK_minus, Qt::Key_Minus, false},
        {QStringLiteral("equal"), XK_equal, Qt::Key_Equal, false},
        {QStringLiteral("bracketLeft"), XK_bracketleft, Qt::Key_BracketLeft, false},
        {QStringLiteral("bracketRight"), XK_bracketright, Qt::Key_BracketRight, false},
        {QStringLiteral("backslash"), XK_backslash, Qt::Key_Backslash, false},
        {QStringLiteral("semicolon"), XK_semicolon, Qt::Key_Semicolon, false},
        {QStringLiteral("quote"), XK_apostrophe, Qt::Key_Apostrophe, false},
        {QStringLiteral("backquote"), XK_grave, Qt::Key_QuoteLeft, false},
        {QStringLiteral("comma"), XK_comma, Qt::Key_Comma, false},
        {QStringLiteral("period"), XK_period, Qt::Key_Period, false},
        {QStringLiteral("slash"), XK_slash, Qt::Key_Slash, false},
        {QStringLiteral("printScreen"), XK_Print, Qt::Key_Print, false},
        {QStringLiteral("pause"), XK_Pause, Qt::Key_Pause, false},
        {QStringLiteral("scrollLock"), XK_Scroll_Lock, Qt::Key_ScrollLock, false},
        {QStringLiteral("mediaPlayPause"), XF86XK_AudioPlay, Qt::Key_MediaTogglePlayPause, false},
        {QStringLiteral("mediaStop"), XF86XK_AudioStop, Qt::Key_MediaStop, false},
        {QStringLiteral("mediaTrackNext"), XF86XK_AudioNext, Qt::Key_MediaNext, false},
        {QStringLiteral("mediaTrackPrevious"), XF86XK_AudioPrev, Qt::Key_MediaPrevious, false},
        {QStringLiteral("audioVolumeUp"), XF86XK_AudioRaiseVolume, Qt::Key_VolumeUp, false},
        {QStringLiteral("audioVolumeDown"), XF86XK_AudioLowerVolume, Qt::Key_VolumeDown, false},
        {QStringLiteral("audioVolumeMute"), XF86XK_AudioMute, Qt::Key_VolumeMute, false},
    };
    keys.append(named);
    return keys;
}

template<typename Match>
std::optional<HotKeyKeys::Key> findKey(Match match)
{
    for (const HotKeyKeys::Key &key : HotKeyKeys::all()) {
        if (match(key))
            return key;
    }
    return std::nullopt;
}
} // namespace

HotKey HotKey::make(const QString &keyCode, const QStringList &modifiers, Scope scope)
{
    return HotKey{keyCode, modifiers, newIdentifier(), scope};
}

HotKey HotKey::fromJson(const QJsonObject &object)
{
    HotKey key;
    key.keyCode = object.value(QStringLiteral("keyCode")).toString();
    for (const QJsonValue &modifier : object.value(QStringLiteral("modifiers")).toArray())
        key.modifiers.append(modifier.toString());
    key.identifier = object.value(QStringLiteral("identifier")).toString();
    if (key.identifier.isEmpty())
        key.identifier = newIdentifier();
    key.scope = object.value(QStringLiteral("scope")).toString() == InAppScope ? Scope::InApp : Scope::System;
    return key;
}

QJsonObject HotKey::toJson() const
{
    return QJsonObject{{QStringLiteral("keyCode"), keyCode},
                       {QStringLiteral("modifiers"), QJsonArray::fromStringList(modifiers)},
                       {QStringLiteral("identifier"), identifier},
                       {QStringLiteral("scope"), scope == Scope::InApp ? InAppScope : SystemScope}};
}

QString HotKey::displayText() const
{
    static const QHash<QString, QString> labels{
        {QStringLiteral("shift"), QStringLiteral("Shift")}, {QStringLiteral("control"), QStringLiteral("Ctrl")},
        {QStringLiteral("alt"), QStringLiteral("Alt")},     {QStringLiteral("meta"), QStringLiteral("⊞")},
        {QStringLiteral("capsLock"), QStringLiteral("⇪")}, {QStringLiteral("fn"), QStringLiteral("fn")}};
    QStringList parts;
    for (const QString &modifier : modifiers)
        parts.append(labels.value(modifier, modifier));
    return parts.join(u'+') + u'+' + keyCode;
}

bool HotKey::sameCombination(const HotKey &other) const
{
    if (keyCode != other.keyCode || modifiers.size() != other.modifiers.size())
        return false;
    for (const QString &modifier : modifiers) {
        if (!other.modifiers.contains(modifier))
            return false;
    }
    return true;
}

const QList<HotKeyKeys::Key> &HotKeyKeys::all()
{
    static const QList<Key> keys = buildKeys();
    return keys;
}

std::optional<HotKeyKeys::Key> HotKeyKeys::byName(const QString &name)
{
    return findKey([&](const Key &key) { return key.name == name; });
}

std::optional<HotKeyKeys::Key> HotKeyKeys::byKeysym(quint32 keysym)
{
    return findKey([&](const Key &key) { return key.keysym == keysym; });
}

std::optional<HotKeyKeys::Key> HotKeyKeys::byQtKey(int qtKey, bool keypad)
{
    return findKey([&](const Key &key) { return key.qtKey == qtKey && key.keypad == keypad; });
}

const QStringList &HotKeyKeys::modifierNames()
{
    static const QStringList names{QStringLiteral("capsLock"), QStringLiteral("shift"), QStringLiteral("control"),
                                   QStringLiteral("alt"),      QStringLiteral("meta"),  QStringLiteral("fn")};
    return names;
}

std::optional<HotKey> HotKeyKeys::recordedFrom(const QKeyEvent &event)
{
    // The hardware code names the key whatever Shift or NumLock make of it; synthetic events
    // carry none and are read from their Qt key.
    std::optional<Key> key;
    if (event.nativeScanCode() != 0)
        key = X11KeyGrabber::keyOfKeycode(event.nativeScanCode());
    if (!key)
        key = byQtKey(event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
    if (!key)
        return std::nullopt;
    const Qt::KeyboardModifiers held = event.modifiers();
    QStringList modifiers;
    if (X11KeyGrabber::capsLockOn(event.nativeModifiers()))
        modifiers.append(QStringLiteral("capsLock"));
    if (held.testFlag(Qt::ShiftModifier))
        modifiers.append(QStringLiteral("shift"));
    if (held.testFlag(Qt::ControlModifier))
        modifiers.append(QStringLiteral("control"));
    if (held.testFlag(Qt::AltModifier))
        modifiers.append(QStringLiteral("alt"));
    if (held.testFlag(Qt::MetaModifier))
        modifiers.append(QStringLiteral("meta"));
    return HotKey::make(key->name, modifiers);
}
