#include "components/play/play_bar_cover.h"

#include "components/cover_image.h"
#include "components/cover_placeholder.h"
#include "framework/ui/fade_in.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QtMath>
#include <QVariantAnimation>

PlayBarCover::PlayBarCover(QWidget *parent)
    : QAbstractButton(parent)
    , m_fade(framework::fadeIn(this, [this](qreal opacity) {
        m_opacity = opacity;
        update();
    }))
{
    setFixedSize(50, 50);
    setCursor(Qt::PointingHandCursor);
    // Focus comes from Tab only, so the focus ring marks where the keyboard is.
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(QStringLiteral("播放详情"));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 1);
    shadow->setColor(QColor(0, 0, 0, 50));
    setGraphicsEffect(shadow);
}

void PlayBarCover::setPath(const QString &path)
{
    const quint64 serial = ++m_serial;
    m_picture = QPixmap();
    update();
    if (!path.isEmpty())
        showPicture(path, serial);
}

QCoro::Task<> PlayBarCover::showPicture(QString path, quint64 serial)
{
    QPointer<PlayBarCover> self(this);
    auto decoding = CoverImage::readScaledAsync(path, qCeil(width() * devicePixelRatioF()));
    const QImage image = co_await std::move(decoding);
    if (!self || serial != m_serial || image.isNull())
        co_return;
    m_picture = QPixmap::fromImage(image);
    m_fade->start();
    update();
}

void PlayBarCover::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect(), 6, 6);
    painter.setClipPath(clip);
    paintCoverPlaceholder(painter, rect(), Icons::musicNote, 28);
    if (!m_picture.isNull()) {
        painter.setOpacity(m_opacity);
        const QRect source((m_picture.width() - width() * devicePixelRatioF()) / 2,
                           (m_picture.height() - height() * devicePixelRatioF()) / 2,
                           width() * devicePixelRatioF(), height() * devicePixelRatioF());
        painter.drawPixmap(rect(), m_picture, source);
    }
    if (hasFocus()) {
        painter.setOpacity(1.0);
        painter.setPen(QPen(ThemeManager::instance().primary(), 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(clip);
    }
}

void PlayBarCover::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        click();
    else
        QAbstractButton::keyPressEvent(event);
}
