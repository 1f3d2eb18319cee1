#include "pages/auth/auth_backdrop.h"

#include "app/window_operations.h"
#include "components/window_buttons.h"
#include "framework/navigation.h"
#include "framework/ui/drag_area.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/pictures.h"
#include "framework/ui/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QSvgRenderer>
#include <QVBoxLayout>

#include <utility>

AuthBackdrop::AuthBackdrop(QWidget *parent, Kind kind)
    : QWidget(parent)
    , m_column(new QVBoxLayout)
    , m_kind(kind)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto *bar = new QWidget(this);
    bar->setFixedHeight(60);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(20, 0, 10, 0);
    if (kind == Kind::WithBack) {
        auto *back = new IconButton(Icons::arrowBack, QStringLiteral("返回"), 22, bar);
        back->setStyleSheet(QStringLiteral("QToolButton { color: white; border: none; padding: 4px; }"));
        connect(back, &QToolButton::clicked, back, [] { framework::Navigation::back(); });
        barRow->addWidget(back);
    } else {
        auto *name = new QLabel(QStringLiteral("Lumora音乐"), bar);
        name->setStyleSheet(QStringLiteral("color: white; font-size: 16px;"));
        barRow->addWidget(name);
    }
    barRow->addWidget(WindowOperations::makeDragArea(bar), 1);
    barRow->addWidget(new WindowButtons(bar, Qt::white));
    layout->addWidget(bar);

    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *column = new QWidget(this);
    column->setFixedWidth(ColumnWidth);
    column->setLayout(m_column);
    m_column->setContentsMargins(0, 0, 0, 0);
    row->addWidget(column);
    layout->addLayout(row, 1);
    connect(&ThemeManager::instance(), &ThemeManager::themeChanged, this, [this] {
        delete std::exchange(m_background, nullptr);
        update();
    });
}

void AuthBackdrop::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeManager::instance().primary());
    if (!m_background) {
        // Drawn in the theme's colour, dark enough under every white text of the page.
        m_background = new QSvgRenderer(Pictures::themed(m_kind == Kind::Named ? QStringLiteral(":/img/background.svg")
                                                                               : QStringLiteral(":/img/background2.svg")),
                                        this);
    }
    QSvgRenderer &background = *m_background;
    // Cover the window, keeping the picture's proportions.
    QSizeF size = background.defaultSize();
    size.scale(this->size(), Qt::KeepAspectRatioByExpanding);
    background.render(&painter, QRectF(QPointF((width() - size.width()) / 2, (height() - size.height()) / 2), size));
    QLinearGradient shade(rect().topLeft(), rect().bottomRight());
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor(0, 0, 0, 110));
    painter.fillRect(rect(), shade);
}
