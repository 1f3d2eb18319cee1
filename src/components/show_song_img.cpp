#include "components/show_song_img.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "platform/download_cache.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtConcurrent>

ShowSongImg::ShowSongImg(DownloadCache *imgCache, int side, QObject *parent)
    : QObject(parent)
    , m_imgCache(imgCache)
    , m_side(side)
{
}

void ShowSongImg::request(const QString &songId)
{
    m_covers.insert(songId, QPixmap());
    const std::optional<QString> file = m_imgCache ? m_imgCache->getFileFromCache(songId) : std::nullopt;
    if (!file)
        return;
    const int side = m_side;
    QPointer<ShowSongImg> self(this);
    QtConcurrent::run([path = *file, side] {
        return QImage(path).scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    }).then(this, [self, songId](const QImage &image) {
        if (!self || image.isNull())
            return;
        self->m_covers.insert(songId, QPixmap::fromImage(image));
        Q_EMIT self->changed(songId);
    });
}

void ShowSongImg::paint(QPainter *painter, const QRect &rect, const QString &songId)
{
    if (!m_covers.contains(songId))
        request(songId);
    const QPixmap cover = m_covers.value(songId);
    painter->save();
    QPainterPath clip;
    clip.addRoundedRect(rect, 4, 4);
    painter->setClipPath(clip);
    if (!cover.isNull()) {
        painter->drawPixmap(rect, cover);
    } else {
        const QColor primary = ThemeManager::instance().primary();
        painter->fillRect(rect, primary.lighter(180));
        painter->setPen(primary);
        painter->setFont(Icons::font(rect.height() * 2 / 3));
        painter->drawText(rect, Qt::AlignCenter, Icons::musicNote);
    }
    painter->restore();
}
