#include "platform/paths.h"

#include <QStandardPaths>

namespace {
QString fromEnvironment(const char *name)
{
    return QString::fromLocal8Bit(qgetenv(name));
}
} // namespace

QString Paths::documentsDir()
{
    const QString overridden = fromEnvironment("LUMORA_DOCUMENTS_DIR");
    if (!overridden.isEmpty())
        return overridden;
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString Paths::cacheDir()
{
    const QString overridden = fromEnvironment("LUMORA_CACHE_DIR");
    if (!overridden.isEmpty())
        return overridden;
    // One cache per user: a folder beside the executable would be shared by every user of it.
    return QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation) + QStringLiteral("/Lumora音乐");
}
