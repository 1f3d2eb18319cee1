#include "pages/setting/cache_controller.h"

#include "framework/registry.h"
#include "platform/download_cache.h"
#include "utils/common_util.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QDir>
#include <QDirIterator>
#include <QtConcurrent>

#include <optional>

namespace {
// The size of everything under the folder, at every depth; nothing when it does not exist.
std::optional<qint64> folderSize(const QString &path)
{
    if (!QFileInfo(path).isDir())
        return std::nullopt;
    qint64 total = 0;
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void removeFolder(const QString &path)
{
    if (QFileInfo(path).isDir())
        QDir(path).removeRecursively();
}
} // namespace

CacheController::CacheController(PlayUtil *engine, QObject *parent)
    : Controller(parent)
    , m_engine(engine)
{
}

QString CacheController::directoryOf(Cache cache) const
{
    static const char *const suffixes[] = {"/libCachedSongData", "/libCachedImgData", "/libCachedInfoData",
                                           "/libCachedExternalLyricData"};
    return (m_engine ? m_engine->cacheDirectoryPath() : QString()) + QLatin1String(suffixes[cache]);
}

QString CacheController::labelOf(Cache cache)
{
    static const QString labels[] = {QStringLiteral("清理音频播放缓存"), QStringLiteral("清理音频封面缓存"),
                                     QStringLiteral("清理音频信息缓存"), QStringLiteral("清理外置歌词缓存")};
    return labels[cache];
}

void CacheController::onInit()
{
    for (Cache cache : Caches)
        getCache(cache);
}

QCoro::Task<> CacheController::getCache(Cache cache)
{
    QPointer self(this);
    QFuture<std::optional<qint64>> summing = QtConcurrent::run(folderSize, directoryOf(cache));
    const std::optional<qint64> total = co_await summing;
    if (!self)
        co_return;
    if (total)
        figure(cache).size.set(CommonUtil::readableSize(*total));
    else if (cache == Info)
        figure(cache).size.set(CommonUtil::readableSize(0));
    figure(cache).busy.set(false);
}

QCoro::Task<> CacheController::cleanCache(Cache cache)
{
    QPointer self(this);
    figure(cache).busy.set(true);
    DownloadCache *downloads = nullptr;
    if (m_engine && cache == Song)
        downloads = m_engine->songCacheManager();
    else if (m_engine && cache == Img)
        downloads = m_engine->imgCacheManager();
    else if (m_engine && cache == ExternalLyric)
        downloads = m_engine->externalLyricCacheManager();
    if (downloads) {
        QCoro::Task<> emptying = downloads->emptyCache();
        co_await emptying;
    } else if (cache == Info) {
        QFuture<void> removal = QtConcurrent::run(removeFolder, directoryOf(cache));
        co_await removal;
    }
    if (!self)
        co_return;
    ToastUtil::showSuccessMessage(QStringLiteral("已清理"));
    QCoro::Task<> sizing = getCache(cache);
    co_await sizing;
}

void cacheBinding()
{
    framework::registry().lazyPut<CacheController>(
        [] { return new CacheController(framework::registry().find<PlayUtil>()); });
}
