#include "framework/ui/theme_manager.h"

#include <QApplication>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>
#include <QWidget>

namespace {
// The old theme's colours by their "#rrggbb" names, each with its counterpart in the new theme.
QHash<QString, QString> colourMap(const ThemeData &from, const ThemeData &to)
{
    QHash<QString, QString> map{{from.primary.name(), to.primary.name()}};
    for (auto it = from.primarySwatch.swatch.cbegin(); it != from.primarySwatch.swatch.cend(); ++it)
        map.insert(it.value().name(), to.primarySwatch.swatch.value(it.key()).name());
    map.insert(from.cardTint.name(), to.cardTint.name());
    map.insert(from.accent.name(), to.accent.name());
    return map;
}

// Widgets style themselves with the theme's colours written into their style sheets; one pass
// over every widget swaps the old colours for the new ones, so each page, dialog, toast and
// sheet follows without knowing about themes. Colours written "#aarrggbb" keep their alpha.
void restyleWidgets(const QHash<QString, QString> &map)
{
    static const QRegularExpression colour(QStringLiteral("#([0-9a-fA-F]{2})?([0-9a-fA-F]{6})\\b"));
    const QList<QWidget *> widgets = QApplication::allWidgets();
    for (QWidget *widget : widgets) {
        const QString sheet = widget->styleSheet();
        if (!sheet.isEmpty()) {
            QString restyled;
            qsizetype last = 0;
            for (const QRegularExpressionMatch &match : colour.globalMatch(sheet)) {
                const QString mapped = map.value(u'#' + match.captured(2).toLower());
                if (mapped.isEmpty())
                    continue;
                restyled += QStringView(sheet).mid(last, match.capturedStart() - last);
                restyled += u'#' + match.captured(1) + mapped.mid(1);
                last = match.capturedEnd();
            }
            if (last > 0)
                widget->setStyleSheet(restyled + sheet.mid(last));
        }
        widget->update();
    }
}
} // namespace

ThemeManager &ThemeManager::instance()
{
    static ThemeManager *manager = new ThemeManager;
    return *manager;
}

void ThemeManager::apply(const QString &key)
{
    if (const std::optional<ThemeData> theme = Themes::themMap(key))
        apply(*theme);
    else
        apply(lightThemeData(QColor::fromRgba(0xff585eaa)));
}

void ThemeManager::apply(const ThemeData &theme)
{
    const QHash<QString, QString> map = colourMap(m_theme, theme);
    m_theme = theme;
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, theme.accent);
    palette.setColor(QPalette::Link, theme.accent);
    palette.setColor(QPalette::WindowText, theme.textColor);
    palette.setColor(QPalette::Text, theme.textColor);
    palette.setColor(QPalette::ButtonText, theme.textColor);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::Base, Qt::white);
    QApplication::setPalette(palette);
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        restyleWidgets(map);
    Q_EMIT themeChanged();
}
