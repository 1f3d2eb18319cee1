#include "framework/ui/elevation.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {
constexpr int Spread = 14;
constexpr int DropY = 3;
constexpr int ShadowStepAlpha = 4;
const QColor Scrim(0, 0, 0, 72);
const char *const Property = "lumoraElevation";
using Corners = Elevation::Corners;

// A rounded rectangle whose left or right corners may stay square.
QPainterPath outline(const QRectF &rect, qreal radius, Corners corners)
{
    QPainterPath path;
    const qreal left = corners.leftSquare ? 0 : radius;
    const qreal right = corners.rightSquare ? 0 : radius;
    path.moveTo(rect.left() + left, rect.top());
    path.lineTo(rect.right() - right, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * right, rect.top(), 2 * right, 2 * right), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - right);
    path.arcTo(QRectF(rect.right() - 2 * right, rect.bottom() - 2 * right, 2 * right, 2 * right), 0, -90);
    path.lineTo(rect.left() + left, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * left, 2 * left, 2 * left), 270, -90);
    path.lineTo(rect.left(), rect.top() + left);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * left, 2 * left), 180, -90);
    path.closeSubpath();
    return path;
}

// Rings of faint shadow, each a little larger and lower than the surface, add up to a soft edge
// that fades out over `Spread` pixels; nothing is painted under the surface itself.
void paintShadow(QPainter &painter, const QRectF &surface, Corners corners)
{
    painter.save();
    QPainterPath outside;
    outside.addRect(surface.adjusted(-Spread, -Spread, Spread, Spread + DropY));
    painter.setClipPath(outside.subtracted(outline(surface, Elevation::Radius, corners)));
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, ShadowStepAlpha));
    for (int grow = Spread; grow >= 1; --grow) {
        const QRectF ring = surface.adjusted(-grow, -grow + DropY, grow, grow + DropY);
        painter.drawPath(outline(ring, Elevation::Radius + grow, corners));
    }
    painter.restore();
}
} // namespace

Elevation::Elevation(QWidget *overlay, QWidget *host, const QColor &surface)
    : QWidget(host)
    , m_overlay(overlay)
    , m_surface(surface)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    overlay->setProperty(Property, QVariant::fromValue(static_cast<QObject *>(this)));
    overlay->installEventFilter(this);
    if (liftsWindow())
        host->installEventFilter(this);
    connect(overlay, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

Elevation::~Elevation()
{
    if (m_overlay)
        m_overlay->setProperty(Property, QVariant());
}

Elevation *Elevation::lift(QWidget *overlay, const QColor &surface)
{
    if (Elevation *existing = of(overlay)) {
        existing->setSurface(surface);
        return existing;
    }
    QWidget *host = overlay->isWindow() ? (overlay->parentWidget() ? overlay->parentWidget()->window() : nullptr)
                                        : overlay->parentWidget();
    return host ? new Elevation(overlay, host, surface) : nullptr;
}

Elevation *Elevation::of(const QWidget *overlay)
{
    return qobject_cast<Elevation *>(overlay->property(Property).value<QObject *>());
}

void Elevation::setSurface(const QColor &surface)
{
    m_surface = surface;
    m_lifted = {};
    update();
}

QRect Elevation::overlayRect() const
{
    if (liftsWindow())
        return QRect(parentWidget()->mapFromGlobal(m_overlay->mapToGlobal(QPoint(0, 0))), m_overlay->size());
    return m_overlay->geometry();
}

// Keeps this widget under the overlay, around it (a child) or over the whole window (a dialog).
void Elevation::follow()
{
    if (!m_overlay)
        return;
    setVisible(m_overlay->isVisible());
    if (liftsWindow()) {
        setGeometry(parentWidget()->rect());
        raise();
    } else {
        const QRect page = parentWidget()->rect();
        const QRect overlay = m_overlay->geometry();
        const Corners corners{overlay.left() <= page.left(), overlay.right() >= page.right()};
        if (corners != m_corners) {
            m_corners = corners;
            m_lifted = {};
        }
        setGeometry(overlay.adjusted(-Spread, -Spread, Spread, Spread + DropY));
        stackUnder(m_overlay);
    }
    roundOverlay();
    update();
}

// Nothing the overlay holds can paint over its rounded corners: they show what is painted here.
void Elevation::roundOverlay()
{
    if (m_overlay->size() == m_maskedSize && m_corners == m_maskedCorners)
        return;
    m_maskedSize = m_overlay->size();
    m_maskedCorners = m_corners;
    m_overlay->setMask(QRegion(outline(m_overlay->rect(), Radius, m_corners).toFillPolygon().toPolygon()));
}

void Elevation::resizeEvent(QResizeEvent *event)
{
    m_lifted = {};
    QWidget::resizeEvent(event);
}

void Elevation::grabFace()
{
    if (m_overlay && m_overlay->isVisible()) {
        m_face = m_overlay->grab();
        update();
    }
}

bool Elevation::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        if (watched == m_overlay && liftsWindow())
            QTimer::singleShot(0, this, &Elevation::grabFace);
        follow();
        break;
    case QEvent::Resize:
        if (watched == m_overlay && liftsWindow())
            QTimer::singleShot(0, this, &Elevation::grabFace);
        follow();
        break;
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::ZOrderChange:
        if (watched == m_overlay || event->type() != QEvent::ZOrderChange)
            follow();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void Elevation::paintEvent(QPaintEvent *)
{
    if (!m_overlay)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (liftsWindow()) {
        if (m_overlay->isModal())
            painter.fillRect(rect(), Scrim);
        const QRectF face = overlayRect();
        paintShadow(painter, face, {});
        painter.setClipPath(outline(face, Radius, {}));
        painter.drawPixmap(face.topLeft(), m_face);
        return;
    }
    if (m_lifted.isNull()) {
        // Drawn once per size and colour: the overlay's own repaints often reach down to here.
        const qreal ratio = devicePixelRatioF();
        m_lifted = QPixmap(size() * ratio);
        m_lifted.setDevicePixelRatio(ratio);
        m_lifted.fill(Qt::transparent);
        QPainter lifted(&m_lifted);
        lifted.setRenderHint(QPainter::Antialiasing);
        const QRectF surface(Spread, Spread, m_overlay->width(), m_overlay->height());
        paintShadow(lifted, surface, m_corners);
        lifted.setPen(Qt::NoPen);
        lifted.setBrush(m_surface);
        lifted.drawPath(outline(surface, Radius, m_corners));
    }
    painter.drawPixmap(0, 0, m_lifted);
}
