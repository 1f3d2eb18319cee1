#pragma once

#include "framework/controller.h"
#include "framework/observable.h"
#include "utils/play_util.h"

#include <QCoroTask>
#include <QPointer>

#include <array>

// The four local caches of the playback engine: how much disk each takes, emptying them one
// by one, and the cap they share (with how much of it is used). Sizes are summed off the UI thread.
class CacheController : public framework::Controller
{
    Q_OBJECT
public:
    enum Cache { Song, Img, Info, ExternalLyric };
    static constexpr std::array<Cache, 4> Caches{Song, Img, Info, ExternalLyric};

    // One cache's row: busy while its size is computed or it is cleaned; the readable size.
    struct Figure
    {
        framework::Observable<bool> busy{true};
        framework::Observable<QString> size;
    };

    explicit CacheController(PlayUtil *engine, QObject *parent = nullptr);

    Figure &figure(Cache cache) { return m_figures[cache]; }
    // "已用 1.20 GB / 2 GB": the four caches together against their cap; empty until measured.
    framework::Observable<QString> usage;
    // The caps offered; the stored one is among them even when it is none of these.
    QList<qint64> capChoices() const;
    qint64 cap() const;
    // Stores the cap and holds the caches to it at once.
    void setCap(qint64 bytes);
    // The cache's folder: the engine's cache folder and the cache's own sub-folder.
    QString directoryOf(Cache cache) const;
    static QString labelOf(Cache cache);

    void onInit() override;

    QCoro::Task<> getSongCache() { return getCache(Song); }
    QCoro::Task<> getImgCache() { return getCache(Img); }
    QCoro::Task<> getInfoCache() { return getCache(Info); }
    QCoro::Task<> getExternalLyricCache() { return getCache(ExternalLyric); }
    QCoro::Task<> cleanSongCache() { return cleanCache(Song); }
    QCoro::Task<> cleanImgCache() { return cleanCache(Img); }
    QCoro::Task<> cleanInfoCache() { return cleanCache(Info); }
    QCoro::Task<> cleanExternalLyricCache() { return cleanCache(ExternalLyric); }

    QCoro::Task<> getCache(Cache cache);
    QCoro::Task<> cleanCache(Cache cache);

protected:
    PlayUtil *engine() const { return m_engine; }

private:
    void showUsage(qint64 used, qint64 cap);

    QPointer<PlayUtil> m_engine;
    std::array<Figure, 4> m_figures;
};

void cacheBinding();
