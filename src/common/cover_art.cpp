#include "common/cover_art.h"

#include <QImageReader>
#include <QPainter>

#include <algorithm>
#include <vector>

namespace {
constexpr int BackdropSide = 160; // the reduced picture's longer side
constexpr int BoxPasses = 3;
constexpr double ShownWidth = 1095; // the blur radius is meant at the window's start width

// One horizontal box-blur pass over every row of a 32-bit image, `radius` pixels either side.
void boxBlurRows(QImage &image, int radius)
{
    const int w = image.width();
    std::vector<quint32> row(static_cast<size_t>(w));
    const int span = 2 * radius + 1;
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        std::copy(line, line + w, row.begin());
        int sums[4] = {0, 0, 0, 0};
        const auto add = [&sums](quint32 px, int sign) {
            for (int c = 0; c < 4; ++c)
                sums[c] += sign * int((px >> (8 * c)) & 0xff);
        };
        for (int i = -radius; i <= radius; ++i)
            add(row[size_t(std::clamp(i, 0, w - 1))], 1);
        for (int x = 0; x < w; ++x) {
            quint32 out = 0;
            for (int c = 0; c < 4; ++c)
                out |= quint32(sums[c] / span) << (8 * c);
            line[x] = out;
            add(row[size_t(std::min(x + radius + 1, w - 1))], 1);
            add(row[size_t(std::max(x - radius, 0))], -1);
        }
    }
}
} // namespace

QImage CoverArt::blurredBackdrop(const QImage &picture, int radius)
{
    if (picture.isNull())
        return {};
    QImage small = picture.scaled(BackdropSide, BackdropSide, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int smallRadius = std::max(1, int(radius * small.width() / ShownWidth / BoxPasses + 0.5));
    for (int pass = 0; pass < BoxPasses; ++pass) {
        boxBlurRows(small, smallRadius);
        small = small.transformed(QTransform().rotate(90));
        boxBlurRows(small, smallRadius);
        small = small.transformed(QTransform().rotate(-90));
    }
    QPainter veil(&small);
    veil.fillRect(small.rect(), QColor(0, 0, 0, 60));
    return small;
}

CoverArt CoverArt::prepare(const QString &path, int coverSide)
{
    if (path.isEmpty())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize size = reader.size();
    // Large pictures are decoded straight at the shown size (JPEG decodes at a fraction).
    if (size.isValid() && std::max(size.width(), size.height()) > coverSide)
        reader.setScaledSize(size.scaled(coverSide, coverSide, Qt::KeepAspectRatio));
    const QImage cover = reader.read();
    if (cover.isNull())
        return {};
    return {cover, blurredBackdrop(cover, 80)};
}
