#include "components/song_cover_store.h"

#include "components/cover_image.h"
#include "components/cover_placeholder.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "platform/logger.h"

#include <QPainter>
#include <QPainterPath>
#include <QPointer>

namespace {
const Logger s_log("SongCoverStore");
} // namespace

SongCoverStore::SongCoverStore(int pixels, QObject *parent)
    : QObject(parent)
    , m_pixels(pixels)
{
}

void SongCoverStore::start(const QString &fileId, Lookup lookup)
{
    if (m_covers.contains(fileId))
        return;
    m_covers.insert(fileId, Cover());
    if (!lookup) {
        m_covers[fileId].state = State::NoCover;
        return;
    }
    load(fileId, std::move(lookup));
}

QCoro::Task<> SongCoverStore::load(QString fileId, Lookup lookup)
{
    QPointer<SongCoverStore> self(this);
    Cover cover;
    try {
        auto looking = lookup();
        const QString path = co_await std::move(looking);
        if (path.isEmpty()) {
            cover.state = State::NoCover;
        } else {
            auto decoding = CoverImage::readScaledAsync(path, m_pixels);
            const QImage image = co_await std::move(decoding);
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

SongCoverStore::State SongCoverStore::state(const QString &fileId) const
{
    return m_covers.value(fileId).state;
}

void SongCoverStore::paint(QPainter *painter, const QRect &rect, const QString &fileId) const
{
    const Cover cover = m_covers.value(fileId);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, 4, 4);
    painter->setClipPath(clip);
    if (cover.state == State::Picture) {
        // The decoded picture already has about the row's size: crop its middle to fill the square.
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        const QSize pixels = cover.pixmap.size();
        const int side = qMin(pixels.width(), pixels.height());
        painter->drawPixmap(rect, cover.pixmap, QRect((pixels.width() - side) / 2, (pixels.height() - side) / 2, side, side));
    } else {
        const QString glyph = cover.state == State::Failed ? Icons::error
                              : cover.state == State::Loading ? Icons::hourglass
                                                               : Icons::musicNote;
        paintCoverPlaceholder(*painter, rect, glyph, rect.height() * 2 / 3);
    }
    painter->restore();
}
