#include "components/back_bar.h"

#include "framework/ui/icons.h"
#include "framework/ui/navigator.h"
#include "framework/ui/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

BackBar::BackBar(QWidget *page)
    : QWidget(page)
{
    setFixedHeight(40);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(15, 5, 15, 5);
    QPushButton *back = backButton(this);
    connect(back, &QPushButton::clicked, page, [page] {
        // The navigator holding the page is the nearest one above it.
        for (QWidget *up = page->parentWidget(); up; up = up->parentWidget()) {
            if (auto *navigator = qobject_cast<framework::Navigator *>(up)) {
                navigator->pop();
                return;
            }
        }
    });
    row->addWidget(back);
    row->addStretch(1);
}

QPushButton *BackBar::backButton(QWidget *parent)
{
    auto *back = new QPushButton(Icons::arrowBack + QStringLiteral(" 返回"), parent);
    back->setAccessibleName(QStringLiteral("返回"));
    back->setCursor(Qt::PointingHandCursor);
    back->setStyleSheet(QStringLiteral("QPushButton { font-family: 'Material Icons', 'Noto Sans CJK SC'; font-weight: bold;"
                                       " color: %1; background: #F0F0F0; border: none; border-radius: 6px; padding: 4px 10px; }")
                            .arg(ThemeManager::instance().primary().name()));
    return back;
}

QWidget *pageHeading(const QString &icon, const QString &title, QWidget *parent)
{
    auto *heading = new QWidget(parent);
    auto *row = new QHBoxLayout(heading);
    row->setContentsMargins(20, 5, 20, 10);
    const QString style = QStringLiteral("color: %1;").arg(ThemeManager::instance().primary().name());
    auto *glyph = new QLabel(icon, heading);
    glyph->setFont(Icons::font(20));
    glyph->setStyleSheet(style);
    auto *text = new QLabel(title, heading);
    text->setStyleSheet(style + QStringLiteral(" font-size: 17px;"));
    row->addWidget(glyph);
    row->addWidget(text);
    row->addStretch(1);
    return heading;
}

QVBoxLayout *backBarPageColumn(QWidget *page, const QString &icon, const QString &title)
{
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new BackBar(page));
    auto *scroll = new QScrollArea(page);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 20);
    column->addWidget(pageHeading(icon, title, content));
    scroll->setWidget(content);
    layout->addWidget(scroll, 1);
    return column;
}
