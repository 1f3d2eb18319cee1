#include "components/overlay_panel.h"

#include <QPushButton>
#include <QVBoxLayout>

OverlayPanel::OverlayPanel(QWidget *page, QWidget *content, std::function<void()> onClosed)
    : OverlayLayer(page, std::move(onClosed))
{
    auto *panel = new QWidget(this);
    auto *column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 10);
    column->addWidget(content, 1);
    auto *hint = new QPushButton(QStringLiteral("关闭侧边栏"), panel);
    hint->setCursor(Qt::PointingHandCursor);
    hint->setStyleSheet(QStringLiteral("QPushButton { border: none; color: #ccc; }"));
    connect(hint, &QPushButton::clicked, this, &OverlayPanel::dismiss);
    column->addWidget(hint, 0, Qt::AlignHCenter);

    open(panel, QColor(28, 28, 32, 242));
    content->setFocus(Qt::OtherFocusReason);
}

void OverlayPanel::placeBox(QWidget *box)
{
    box->setGeometry(width() - PanelWidth, 0, PanelWidth, height());
}
