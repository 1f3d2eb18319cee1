#pragma once

#include "platform/settings_store.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <optional>

// Typed access to one key of the settings store, with its default in one place.
// A value of the wrong kind under the key reads as "not set" and logs a WARNING.
template<typename T>
class SettingValue
{
public:
    SettingValue(const char *key, T defaultValue)
        : m_key(QString::fromLatin1(key))
        , m_default(std::move(defaultValue))
    {
    }

    const QString &key() const { return m_key; }
    T get() const { return value().value_or(m_default); }
    std::optional<T> value() const;
    bool isSet() const { return value().has_value(); }
    void set(const T &value) const;
    void clear() const { storage().write(m_key, QVariant::fromValue(nullptr)); }
    void remove() const { storage().remove(m_key); }

private:
    QString m_key;
    T m_default;
};

// Every persisted key with its type and default.
namespace Settings {
inline const SettingValue<QString> theme{"theme", QStringLiteral("ff585eaa")};
inline const SettingValue<QString> token{"token", QString()};
inline const SettingValue<QString> userEmail{"userEmail", QString()};
inline const SettingValue<QString> userName{"userName", QString()};
inline const SettingValue<QJsonValue> userId{"userId", QJsonValue()};
inline const SettingValue<bool> isAliYunLogin{"isAliYunLogin", false};
inline const SettingValue<QString> driveId{"driveId", QString()};
inline const SettingValue<QString> musicLibraryFileId{"musicLibraryFileId", QString()};
inline const SettingValue<QString> userDataFileId{"userDataFileId", QString()};
inline const SettingValue<QString> aliYunAccessToken{"aliYunAccessToken", QString()};
inline const SettingValue<qint64> aliYunDriveExpiresIn{"aliYunDriveExpiresIn", 0};
inline const SettingValue<double> aliYunDriveTokenTime{"aliYunDriveTokenTime", 0.0};
inline const SettingValue<QJsonArray> currentPlayList{"currentPlayList", QJsonArray()};
inline const SettingValue<qint64> currentOfPlayListIndex{"currentOfPlayListIndex", -1};
inline const SettingValue<qint64> playMode{"playMode", 1};
inline const SettingValue<double> volume{"volume", 100.0};
inline const SettingValue<qint64> playProgress{"playProgress", 0};
// Sound (utils/play/sound_state.h): playback speed, and the sleep timer's last length in minutes.
inline const SettingValue<double> playbackSpeed{"playbackSpeed", 1.0};
inline const SettingValue<qint64> sleepTimerMinutes{"sleepTimerMinutes", 30};
// The equalizer {enabled, preset, custom: ten gains in dB} (utils/play/equalizer.h), and the output
// device by the player's name for it, "" for the system's choice (utils/play/output_device.h).
inline const SettingValue<QJsonObject> equalizer{"equalizer", QJsonObject()};
inline const SettingValue<QString> outputDevice{"outputDevice", QString()};
// Even loudness (utils/play/loudness_level.h): 0 off, 1 by track, 2 by album; the preamp in dB.
inline const SettingValue<qint64> loudnessMode{"loudnessMode", 0};
inline const SettingValue<double> loudnessPreampDb{"loudnessPreampDb", 0.0};
// The cap in bytes on all the caches together (platform/cache_budget.h): 2 GiB.
inline const SettingValue<qint64> cacheCapBytes{"cacheCapBytes", 2LL * 1024 * 1024 * 1024};
inline const SettingValue<qint64> lyricAlign{"lyricAlign", 1};
inline const SettingValue<double> lyricSize{"lyricSize", 15.0};
inline const SettingValue<qint64> lyricFontWeight{"lyricFontWeight", 1};
// 1 embedded, 2 the LRC beside the song, 3 automatic (embedded when the file has one, else the LRC).
inline const SettingValue<qint64> lyricDefaultFrom{"lyricDefaultFrom", 3};
inline const SettingValue<qint64> sortTypeOfAllMusic{"sortTypeOfAllMusic", 1};
inline const SettingValue<qint64> sortTypeOfSongList{"sortTypeOfSongList", 1};
// Control + Alt + the key, scope system, without an identifier: each start gives it a fresh one.
QJsonObject defaultHotKey(const QString &keyCode);
inline const SettingValue<QJsonObject> previousSongHotKey{"previousSongHotKey", defaultHotKey(QStringLiteral("numpad1"))};
inline const SettingValue<QJsonObject> playHotKey{"playHotKey", defaultHotKey(QStringLiteral("numpad2"))};
inline const SettingValue<QJsonObject> nextSongHotKey{"nextSongHotKey", defaultHotKey(QStringLiteral("numpad3"))};
inline const SettingValue<QJsonObject> desktopLyricHotKey{"desktopLyricHotKey", defaultHotKey(QStringLiteral("numpad4"))};
// The desktop lyric window: shown, locked, its place {x, y, width, height} and its look
// {size, colour, played, unplayed, twoLines}.
inline const SettingValue<bool> desktopLyricShown{"desktopLyricShown", false};
inline const SettingValue<bool> desktopLyricLocked{"desktopLyricLocked", false};
inline const SettingValue<QJsonObject> desktopLyricGeometry{"desktopLyricGeometry", QJsonObject()};
inline const SettingValue<QJsonObject> desktopLyricStyle{"desktopLyricStyle", QJsonObject()};

// Forgetting the drive: the play queue and the drive's ids go, the drive flag turns false;
// the sign-in token and the drive token stay.
void forgetDrive();
} // namespace Settings

// Kind checks and conversions for the value types above.
namespace SettingKinds {
std::optional<QString> toText(const QVariant &v);
std::optional<bool> toBool(const QVariant &v);
std::optional<qint64> toInteger(const QVariant &v);
// Any number: a real key holding an integer reads as that number.
std::optional<double> toReal(const QVariant &v);
std::optional<QJsonArray> toList(const QVariant &v);
std::optional<QJsonObject> toObject(const QVariant &v);
void reportWrongKind(const QString &key, const QVariant &v);
} // namespace SettingKinds

template<typename T>
std::optional<T> SettingValue<T>::value() const
{
    const QVariant stored = storage().read(m_key);
    if (!stored.isValid())
        return std::nullopt;
    std::optional<T> converted;
    if constexpr (std::is_same_v<T, QString>)
        converted = SettingKinds::toText(stored);
    else if constexpr (std::is_same_v<T, bool>)
        converted = SettingKinds::toBool(stored);
    else if constexpr (std::is_same_v<T, qint64>)
        converted = SettingKinds::toInteger(stored);
    else if constexpr (std::is_same_v<T, double>)
        converted = SettingKinds::toReal(stored);
    else if constexpr (std::is_same_v<T, QJsonArray>)
        converted = SettingKinds::toList(stored);
    else if constexpr (std::is_same_v<T, QJsonObject>)
        converted = SettingKinds::toObject(stored);
    else
        converted = QJsonValue::fromVariant(stored);
    if (!converted)
        SettingKinds::reportWrongKind(m_key, stored);
    return converted;
}

template<typename T>
void SettingValue<T>::set(const T &value) const
{
    storage().write(m_key, QVariant::fromValue(value));
}
