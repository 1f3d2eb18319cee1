#include "components/overlay_panel.h"

#include <QEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

OverlayPanel::OverlayPanel(QWidget *page, QWidget *content, std::function<void()> onClosed)
    : QWidget(page)
    , m_panel(new QWidget(this))
    , m_onClosed(std::move(onClosed))
{
    m_panel->setObjectName(QStringLiteral("overlayPanel"));
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("#overlayPanel { background: rgba(20, 20, 20, 215); }"));
    auto *column = new QVBoxLayout(m_panel);
    column->setContentsMargins(0, 0, 0, 10);
    column->addWidget(content, 1);
    auto *hint = new QPushButton(QStringLiteral("关闭侧边栏"), m_panel);
    hint->setCursor(Qt::PointingHandCursor);
    hint->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #ccc; }"));
    connect(hint, &QPushButton::clicked, this, &OverlayPanel::dismiss);
    column->addWidget(hint, 0, Qt::AlignHCenter);

    page->installEventFilter(this);
    fitPage();
    show();
    raise();
    content->setFocus(Qt::OtherFocusReason);
}

void OverlayPanel::fitPage()
{
    setGeometry(parentWidget()->rect());
    m_panel->setGeometry(width() - PanelWidth, 0, PanelWidth, height());
}

void OverlayPanel::dismiss()
{
    if (!isVisible())
        return;
    hide();
    deleteLater();
    if (auto onClosed = std::exchange(m_onClosed, nullptr))
        onClosed();
}

void OverlayPanel::mousePressEvent(QMouseEvent *event)
{
    if (!m_panel->geometry().contains(event->position().toPoint()))
        dismiss();
}

void OverlayPanel::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        dismiss();
    else
        QWidget::keyPressEvent(event);
}

bool OverlayPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        fitPage();
    return QWidget::eventFilter(watched, event);
}
