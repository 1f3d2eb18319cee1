#include "components/window_buttons.h"

#include "app/window_operations.h"
#include "framework/ui/drag_area.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"

#include <QHBoxLayout>
#include <QToolButton>

namespace {
QToolButton *iconButton(const QString &icon, const QString &name, const QColor &color, QWidget *parent)
{
    auto *button = new IconButton(icon, name, 18, parent);
    button->setStyleSheet(QStringLiteral("QToolButton { border: none; color: %1; padding: 4px; }").arg(color.name()));
    return button;
}
} // namespace

WindowButtons::WindowButtons(QWidget *parent, const QColor &color)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto *minimize = iconButton(Icons::minimize, QStringLiteral("最小化"), color, this);
    auto *maximize = iconButton(Icons::maximize, QStringLiteral("最大化"), color, this);
    auto *close = iconButton(Icons::close, QStringLiteral("关闭"), color, this);
    connect(minimize, &QToolButton::clicked, this, &WindowOperations::minimize);
    connect(maximize, &QToolButton::clicked, this, &WindowOperations::maximizeOrRestore);
    connect(close, &QToolButton::clicked, this, &WindowOperations::close);
    row->addWidget(minimize);
    row->addWidget(maximize);
    row->addWidget(close);
}

TitleBar::TitleBar(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 8, 4);
    row->addWidget(WindowOperations::makeDragArea(this), 1);
    row->addWidget(new WindowButtons(this));
}

void TitleBar::addLeading(QWidget *widget)
{
    static_cast<QHBoxLayout *>(layout())->insertWidget(m_leading++, widget);
}
