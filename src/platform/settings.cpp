/*
 * Holds the untemplated half of the typed settings. SettingValue<T>::value() passes a stored
 * QVariant to the kind check for its type, which tests the meta type and gives nullopt on a
 * mismatch instead of converting. value() then logs the key through reportWrongKind(), and get()
 * falls back on the default.
 */
#include "platform/settings.h"

#include "platform/logger.h"


namespace {
const Logger s_log("SettingsStore");
}

QJsonObject Settings::defaultHotKey(const QString &keyCode)
{
    return QJsonObject{{QStringLiteral("keyCode"), keyCode},
                       {QStringLiteral("modifiers"), QJsonArray{QStringLiteral("control"), QStringLiteral("alt")}},
                       {QStringLiteral("scope"), QStringLiteral("system")}};
}

// Removed keys read as their defaults again: the queue index becomes -1 and the ids empty strings.
void Settings::forgetDrive()
{
    currentPlayList.remove();
    currentOfPlayListIndex.remove();
    driveId.remove();
    musicLibraryFileId.remove();
    userDataFileId.remove();
    isAliYunLogin.set(false);
}

std::optional<QString> SettingKinds::toText(const QVariant &v)
{
    return v.typeId() == QMetaType::QString ? std::optional(v.toString()) : std::nullopt;
}

std::optional<bool> SettingKinds::toBool(const QVariant &v)
{
    return v.typeId() == QMetaType::Bool ? std::optional(v.toBool()) : std::nullopt;
}

// A stored double is refused even when whole: 3.0 under an integer key gives nullopt, so nothing
// is rounded or cut off.
std::optional<qint64> SettingKinds::toInteger(const QVariant &v)
{
    return v.typeId() == QMetaType::LongLong ? std::optional(v.toLongLong()) : std::nullopt;
}

std::optional<double> SettingKinds::toReal(const QVariant &v)
{
    const bool number = v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong;
    return number ? std::optional(v.toDouble()) : std::nullopt;
}

std::optional<QJsonArray> SettingKinds::toList(const QVariant &v)
{
    return v.typeId() == QMetaType::QJsonArray ? std::optional(v.toJsonArray()) : std::nullopt;
}

std::optional<QJsonObject> SettingKinds::toObject(const QVariant &v)
{
    return v.typeId() == QMetaType::QJsonObject ? std::optional(v.toJsonObject()) : std::nullopt;
}

void SettingKinds::reportWrongKind(const QString &key, const QVariant &v)
{
    s_log.warning(QStringLiteral("设置项 %1 的值类型不正确(%2)，按未设置处理").arg(key, QString::fromLatin1(v.typeName())));
}
