#include "framework/ui/icon_button.h"

#include "framework/ui/icons.h"
#include "framework/ui/theme_manager.h"

#include <QLabel>

IconButton::IconButton(const QString &glyph, const QString &name, int pixelSize, QWidget *parent)
    : QToolButton(parent)
{
    setFont(Icons::font(pixelSize));
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setGlyph(glyph, name);
}

void IconButton::setGlyph(const QString &glyph, const QString &name)
{
    setText(glyph);
    setAccessibleName(name);
    setToolTip(name);
}

QLabel *glyphPicture(const QString &glyph, int pixelSize, const QColor &color, QWidget *parent, const QString &name)
{
    // A label with text would hand the glyph to the reader as its name; a picture has none.
    auto *label = new QLabel(parent);
    label->setPixmap(Icons::pixmap(glyph, pixelSize, color, parent ? parent->devicePixelRatioF() : 1.0));
    label->setAlignment(Qt::AlignCenter);
    label->setAccessibleName(name);
    return label;
}

QLabel *themedGlyphPicture(const QString &glyph, int pixelSize, QWidget *parent, const QString &name)
{
    ThemeManager &theme = ThemeManager::instance();
    QLabel *label = glyphPicture(glyph, pixelSize, theme.primary(), parent, name);
    QObject::connect(&theme, &ThemeManager::themeChanged, label, [label, glyph, pixelSize, &theme] {
        label->setPixmap(Icons::pixmap(glyph, pixelSize, theme.primary(), label->devicePixelRatioF()));
    });
    return label;
}
