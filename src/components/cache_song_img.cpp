#include "components/cache_song_img.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "platform/download_cache.h"
#include "platform/logger.h"
#include "utils/play/song_info_file.h"

#include <QCoroFuture>
#include <QImageReader>
#include <QJsonObject>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

namespace {
const Logger s_log("CacheSongImg");
const QString SongImgKey = QStringLiteral("songImg");
constexpr int CoverPixels = 60; // twice the row's 30 px square, for sharp HiDPI painting

QJsonObject coverValues(const QString &songImg, const QString &parentFileId)
{
    QJsonObject values;
    values.insert(SongImgKey, songImg);
    values.insert(QStringLiteral("parentFileId"), parentFileId);
    return values;
}

// Decoding off the UI thread keeps a page of new covers from stalling scrolling.
QImage readScaled(const QString &path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (size.isValid())
        reader.setScaledSize(size.scaled(CoverPixels, CoverPixels, Qt::KeepAspectRatioByExpanding));
    return reader.read();
}
} // namespace

CacheSongImg::CacheSongImg(DownloadCache *imgCache, QObject *parent)
    : QObject(parent)
    , m_imgCache(imgCache)
{
}

QCoro::Task<QString> CacheSongImg::lookup(DownloadCache *imgCache, QString fileId, QString thumbnail,
                                          QString parentFileId)
{
    auto reading = SongInfoFile::read(fileId, SongInfoFile::Priority::Background);
    const std::optional<QJsonObject> info = co_await std::move(reading);
    if (info && info->contains(SongImgKey)) {
        const QString songImg = info->value(SongImgKey).toString();
        if (songImg.isEmpty())
            co_return QString();
        if (const std::optional<QString> cached = imgCache->getFileFromCache(fileId))
            co_return *cached;
    }
    QString songImg;
    if (!thumbnail.isEmpty()) {
        auto download = imgCache->downloadFile(QUrl(thumbnail), fileId);
        songImg = co_await std::move(download);
    }
    auto saving = SongInfoFile::update(fileId, coverValues(songImg, parentFileId), SongInfoFile::Priority::Background);
    co_await std::move(saving);
    co_return songImg;
}

void CacheSongImg::request(const QString &fileId, const QString &thumbnail, const QString &parentFileId)
{
    if (m_covers.contains(fileId))
        return;
    m_covers.insert(fileId, Cover());
    if (!m_imgCache) {
        m_covers[fileId].state = State::NoCover;
        return;
    }
    load(fileId, thumbnail, parentFileId);
}

QCoro::Task<> CacheSongImg::load(QString fileId, QString thumbnail, QString parentFileId)
{
    QPointer<CacheSongImg> self(this);
    Cover cover;
    try {
        auto looking = lookup(m_imgCache, fileId, thumbnail, parentFileId);
        const QString path = co_await std::move(looking);
        if (path.isEmpty()) {
            cover.state = State::NoCover;
        } else {
            QFuture<QImage> decoding = QtConcurrent::run(readScaled, path);
            const QImage image = co_await decoding;
            cover.pixmap = QPixmap::fromImage(image);
            cover.state = image.isNull() ? State::NoCover : State::Picture;
        }
    } catch (const std::exception &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + QString::fromUtf8(error.what()));
        cover.state = State::Failed;
    }
    if (!self)
        co_return;
    m_covers.insert(fileId, cover);
    Q_EMIT changed(fileId);
}

CacheSongImg::State CacheSongImg::state(const QString &fileId) const
{
    return m_covers.value(fileId).state;
}

void CacheSongImg::paint(QPainter *painter, const QRect &rect, const QString &fileId) const
{
    const Cover cover = m_covers.value(fileId);
    const QColor primary = ThemeManager::instance().primary();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, 4, 4);
    painter->setClipPath(clip);
    if (cover.state == State::Picture) {
        const QPixmap scaled = cover.pixmap.scaled(rect.size() * painter->device()->devicePixelRatioF(),
                                                   Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter->drawPixmap(rect, scaled, QRect(QPoint(0, 0), scaled.size()));
    } else {
        painter->fillRect(rect, ThemeManager::instance().theme().primarySwatch.swatch.value(100, primary.lighter(170)));
        painter->setPen(cover.state == State::Loading ? primary : Qt::white);
        painter->setFont(Icons::font(rect.height() * 2 / 3));
        const QString glyph = cover.state == State::Failed ? Icons::error
                              : cover.state == State::Loading ? Icons::hourglass
                                                               : Icons::musicNote;
        painter->drawText(rect, Qt::AlignCenter, glyph);
    }
    painter->restore();
}
