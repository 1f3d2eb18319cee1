/*
 * Builds the frame and the rows that the settings page is put together from. settingSection nests
 * a title tab and a card in one box and gives back two things: the box through the out parameter,
 * for the page's column, and the card's layout as the result, for the rows. The theme's colours
 * are read once, at creation.
 */
#include "pages/setting/setting_section.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

QVBoxLayout *settingSection(const QString &title, QWidget *parent, QWidget **section)
{
    const ThemeData &theme = ThemeManager::instance().theme();
    auto *box = new QWidget(parent);
    auto *outer = new QVBoxLayout(box);
    outer->setContentsMargins(20, 5, 20, 10);
    outer->setSpacing(0);
    auto *tab = new QLabel(title, box);
    tab->setStyleSheet(QStringLiteral("background: %1; color: white; padding: 4px 12px;"
                                      " border-top-left-radius: 6px; border-top-right-radius: 6px;")
                           .arg(theme.accent.name()));
    outer->addWidget(tab, 0, Qt::AlignLeft);
    auto *card = new QWidget(box);
    card->setObjectName(QStringLiteral("settingCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background off the rows inside, and the square top left corner
    // joins the card to its tab.
    card->setStyleSheet(QStringLiteral("#settingCard { background: %1; border-radius: 6px; border-top-left-radius: 0; }")
                            .arg(theme.cardTint.name()));
    outer->addWidget(card);
    *section = box;
    auto *rows = new QVBoxLayout(card);
    rows->setContentsMargins(0, 6, 0, 6);
    rows->setSpacing(0);
    return rows;
}

QWidget *settingRow(QWidget *parent, const QString &icon, const QString &label, QWidget *control)
{
    auto *row = new QWidget(parent);
    auto *line = new QHBoxLayout(row);
    line->setContentsMargins(15, 4, 15, 4);
    auto *glyph = new QLabel(icon, row);
    glyph->setFont(Icons::font(20));
    line->addWidget(glyph);
    auto *text = new QLabel(label, row);
    text->setBuddy(control);
    line->addWidget(text, 1);
    // The control may come with another parent, such as the section; the row takes it over and
    // deletes it with itself.
    control->setParent(row);
    line->addWidget(control);
    return row;
}
