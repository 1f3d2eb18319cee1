/*
 * Offers a fixed list of named colours as a grid of swatches that reflows with the page's width. A
 * click turns the swatch's colour into a theme key, applies it and stores it. The swatches are
 * made once in the constructor; later resizes just move them between grid cells, and a resize that
 * leaves the column count alone moves nothing.
 */
#include "pages/setting/theme_page.h"

#include "components/back_bar.h"
#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"
#include "pages/setting/theme_swatch.h"
#include "platform/settings.h"

#include <QGridLayout>
#include <QScrollArea>
#include <QVBoxLayout>

const QList<ThemePage::Entry> &ThemePage::entries()
{
    static const QList<Entry> all{
        {"青矾绿", 0xFF2C9678}, {"蓝铁色", 0xFF1A2933}, {"桔梗色", 0xFF585EAA},     {"青緑色", 0xFF007D65},
        {"浅缥色", 0xFF2468A2}, {"红海老茶色", 0xFFA03939}, {"菖蒲色", 0xFF694D9F}, {"黒橡色", 0xFF3E4145},
        {"古代紫", 0xFF7D5886}, {"薄緑色", 0xFF1D953F}, {"狐色", 0xFF96582A},       {"玫瑰紫", 0xFF973877},
        {"深青色", 0xFF226D78},
    };
    return all;
}

void ThemePage::choose(quint32 argb)
{
    const QString key = Themes::keyOf(QColor::fromRgba(argb));
    ThemeManager::instance().apply(key);
    Settings::theme.set(key);
}

ThemePage::ThemePage(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ThemePage"));
    setAccessibleName(QStringLiteral("设置主题色"));
    auto *column = backBarPageColumn(this, Icons::palette, QStringLiteral("设置主题色"));
    QWidget *content = column->parentWidget();
    auto *card = new QWidget(content);
    card->setObjectName(QStringLiteral("themeCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#themeCard { background: white; border-radius: 8px; }"));
    m_grid = new QGridLayout(card);
    m_grid->setContentsMargins(10, 10, 10, 10);
    for (const Entry &entry : entries()) {
        auto *swatch = new ThemeSwatch(QString::fromUtf8(entry.name), QColor::fromRgba(entry.argb), card);
        const quint32 argb = entry.argb;
        connect(swatch, &QAbstractButton::clicked, this, [argb] { choose(argb); });
        m_swatches.append(swatch);
    }
    auto *cardRow = new QHBoxLayout;
    cardRow->setContentsMargins(20, 0, 20, 0);
    cardRow->addWidget(card);
    column->addLayout(cardRow);
    column->addStretch(1);
    relayout();
}

void ThemePage::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

// The 60 matches the side margins set in the constructor, twice 20 around the card and twice 10
// inside it. A width of 800 gives 740 / 150 = 4 columns; a width of 200 gives 0, which max raises
// to 1, so the division by columns below cannot meet zero.
void ThemePage::relayout()
{
    // As many 150-wide entries per line as the card holds.
    const int columns = std::max(1, (width() - 60) / 150);
    // m_columns starts at 0, which no result equals, so the constructor's call does lay the
    // swatches out.
    if (columns == m_columns)
        return;
    m_columns = columns;
    for (QWidget *swatch : std::as_const(m_swatches))
        m_grid->removeWidget(swatch);
    // Counting from 0, swatch 5 of a 4-column grid lands in row 1, column 1.
    for (int i = 0; i < m_swatches.size(); ++i)
        m_grid->addWidget(m_swatches.at(i), i / columns, i % columns, Qt::AlignLeft);
    m_grid->setColumnStretch(columns, 1);
}
