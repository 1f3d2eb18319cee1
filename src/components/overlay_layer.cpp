#include "components/overlay_layer.h"

#include "framework/ui/elevation.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>

OverlayLayer::OverlayLayer(QWidget *page, std::function<void()> onClosed)
    : QWidget(page)
    , m_onClosed(std::move(onClosed))
{
    hide();
}

void OverlayLayer::open(QWidget *box, const QColor &surface)
{
    m_box = box;
    Elevation::lift(box, surface);
    parentWidget()->installEventFilter(this);
    fitPage();
    show();
    raise();
}

void OverlayLayer::fitPage()
{
    setGeometry(parentWidget()->rect());
    placeBox(m_box);
}

void OverlayLayer::dismiss()
{
    if (!isVisible())
        return;
    hide();
    deleteLater();
    if (auto onClosed = std::exchange(m_onClosed, nullptr))
        onClosed();
}

void OverlayLayer::mousePressEvent(QMouseEvent *event)
{
    if (!m_box || !m_box->geometry().contains(event->position().toPoint()))
        dismiss();
}

void OverlayLayer::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

bool OverlayLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && m_box)
        fitPage();
    return QWidget::eventFilter(watched, event);
}
