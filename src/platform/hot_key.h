#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QKeyEvent;

// One global hot key: a main key of HotKeyKeys, the modifiers held with it, the identifier of its
// registration and where it acts.
struct HotKey
{
    enum class Scope { System, InApp };

    QString keyCode;       // a name of HotKeyKeys, such as "numpad2"
    QStringList modifiers; // names of HotKeyKeys::modifierNames()
    QString identifier;
    Scope scope = Scope::System;

    // A new hot key with a fresh random identifier.
    static HotKey make(const QString &keyCode, const QStringList &modifiers, Scope scope = Scope::System);
    // The stored form: keyCode, modifiers, identifier, scope. An unknown scope reads as system;
    // a missing identifier gets a fresh one.
    static HotKey fromJson(const QJsonObject &object);
    QJsonObject toJson() const;

    // The text shown for the key: modifier labels joined by "+", then "+" and the key's name.
    QString displayText() const;
    // Same key and same set of modifiers, whatever the identifier.
    bool sameCombination(const HotKey &other) const;
    bool operator==(const HotKey &other) const = default;
};

// The key list of the hot-key service: stored names with their X11 key symbols and Qt keys.
namespace HotKeyKeys {
struct Key
{
    QString name;
    quint32 keysym;
    int qtKey;
    bool keypad;
};

const QList<Key> &all();
std::optional<Key> byName(const QString &name);
std::optional<Key> byKeysym(quint32 keysym);
// The key of a Qt key event, from its key and keypad flag.
std::optional<Key> byQtKey(int qtKey, bool keypad);

// capsLock, shift, control, alt, meta, fn: the order modifiers are recorded in.
const QStringList &modifierNames();

// The combination a key press makes, as a new hot key: the main key (nothing when only
// modifiers are pressed, or the key is outside the list) and the modifiers held, in
// modifierNames() order.
std::optional<HotKey> recordedFrom(const QKeyEvent &event);
} // namespace HotKeyKeys
