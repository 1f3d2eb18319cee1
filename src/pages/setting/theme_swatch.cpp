/*
 * Paints a clickable colour entry by hand: a disc, the name beside it, and a faint dark tint
 * behind both while it has the focus. The fixed size comes from sizeHint, so the two agree.
 */
#include "pages/setting/theme_swatch.h"

#include <QPainter>

ThemeSwatch::ThemeSwatch(const QString &name, const QColor &color, QWidget *parent)
    : QAbstractButton(parent)
    , m_color(color)
{
    setText(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
    QFont font = this->font();
    font.setPixelSize(15);
    setFont(font);
}

QSize ThemeSwatch::sizeHint() const
{
    return {150, 44};
}

void ThemeSwatch::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (hasFocus())
        painter.fillRect(rect(), QColor(0, 0, 0, 12));
    // Centred vertically: (44 - 30) / 2 = 7 pixels from the top.
    const QRect circle(10, (height() - 30) / 2, 30, 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(circle);
    painter.setPen(palette().color(QPalette::WindowText));
    // right() is the last pixel inside the circle's box, 39, so the text starts at 49.
    painter.drawText(rect().adjusted(circle.right() + 10, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}
