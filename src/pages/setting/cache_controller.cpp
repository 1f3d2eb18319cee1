/*
 * Measures and empties the engine's caches and applies their shared cap. Folder sums run on a
 * worker and land in the observable figures, which the rows display. A clean empties one cache,
 * has the budget enforced again and then measures that cache, which also ends its busy state. The
 * engine may be absent, so it is checked before use.
 */
#include "pages/setting/cache_controller.h"

#include "framework/registry.h"
#include "platform/cache_budget.h"
#include "platform/download_cache.h"
#include "platform/settings.h"
#include "utils/common_util.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QDir>
#include <QtConcurrent>

#include <algorithm>
#include <optional>

namespace {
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
    // Indexed by the enum's value, so the order must match Cache: Song, Img, Info, ExternalLyric.
    // The labels below depend on the same order.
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
    // Connected before enforce(), so a usage report raised by that call already reaches showUsage.
    if (CacheBudget *budget = m_engine ? m_engine->cacheBudget() : nullptr) {
        connect(budget, &CacheBudget::usageChanged, this, &CacheController::showUsage);
        budget->enforce();
    }
}

QList<qint64> CacheController::capChoices() const
{
    constexpr qint64 GiB = 1024LL * 1024 * 1024;
    QList<qint64> choices{GiB / 2, GiB, 2 * GiB, 5 * GiB, 10 * GiB, 20 * GiB, 50 * GiB};
    // A stored cap of 3 GiB is added and sorted in between 2 and 5 GiB, so the list can show it as
    // selected.
    if (!choices.contains(cap())) {
        choices.append(cap());
        std::sort(choices.begin(), choices.end());
    }
    return choices;
}

qint64 CacheController::cap() const
{
    return Settings::cacheCapBytes.get();
}

void CacheController::setCap(qint64 bytes)
{
    // Zero, negative and unchanged values are neither stored nor passed to the budget.
    if (bytes <= 0 || bytes == cap())
        return;
    Settings::cacheCapBytes.set(bytes);
    if (CacheBudget *budget = m_engine ? m_engine->cacheBudget() : nullptr)
        budget->setCap(bytes);
}

void CacheController::showUsage(qint64 used, qint64 cap)
{
    usage.set(QStringLiteral("已用 %1 / %2").arg(CommonUtil::readableSize(used), CommonUtil::readableSize(cap)));
    // Evictions change the song cache's own figure too.
    getCache(Song);
}

// The path is worked out here, before the worker starts, so the worker never touches the
// controller. Without a total, Info shows zero and the others keep their last text; busy is
// cleared either way.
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

// Info has no download manager, so its folder is removed directly on a worker.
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
    if (CacheBudget *budget = m_engine ? m_engine->cacheBudget() : nullptr)
        budget->enforce();
    QCoro::Task<> sizing = getCache(cache);
    co_await sizing;
}

// The engine is looked up when the factory runs, not when this binding is made.
void cacheBinding()
{
    framework::registry().lazyPut<CacheController>(
        [] { return new CacheController(framework::registry().find<PlayUtil>()); });
}
