#include "framework/ui/icons.h"

#include <QFontDatabase>
#include <QPainter>
#include <QStringList>

namespace {
QString iconFamily()
{
    static const QString family = [] {
        const int id = QFontDatabase::addApplicationFont(
            QStringLiteral("/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QStringLiteral("Material Icons") : families.first();
    }();
    return family;
}
} // namespace

QFont Icons::font(int pixelSize)
{
    QFont f(iconFamily());
    f.setPixelSize(pixelSize);
    return f;
}

QPixmap Icons::pixmap(const QString &glyph, int pixelSize, const QColor &color, qreal devicePixelRatio)
{
    QPixmap picture(QSize(pixelSize, pixelSize) * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font(pixelSize));
    painter.setPen(color);
    painter.drawText(QRect(0, 0, pixelSize, pixelSize), Qt::AlignCenter, glyph);
    return picture;
}
