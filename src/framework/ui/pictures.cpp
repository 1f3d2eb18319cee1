#include "framework/ui/pictures.h"

#include "framework/ui/theme_manager.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QSvgRenderer>

namespace {
QPixmap render(QSvgRenderer &renderer, QSize size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(size * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return pixmap;
}
} // namespace

QPixmap Pictures::svg(const QString &resource, QSize size)
{
    QSvgRenderer renderer(resource);
    return render(renderer, size);
}

QByteArray Pictures::themed(const QString &resource)
{
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray picture = file.readAll();
    const QColor accent = ThemeManager::instance().primary();
    picture.replace(DrawnIn, accent.name().toLatin1());
    picture.replace(DrawnInLight, accent.lighter(140).name().toLatin1());
    picture.replace(DrawnInDark, accent.darker(150).name().toLatin1());
    return picture;
}

QPixmap Pictures::themedSvg(const QString &resource, QSize size)
{
    QSvgRenderer renderer(themed(resource));
    return render(renderer, size);
}
