/*
 * Draws the current lyric line and colours it from the left as it is sung. Changes of position,
 * movement, model and style end in advance(), which finds the line for now(), then either lays out
 * and pre-draws both rows or repaints just the columns the fill crossed. It ends by arming m_wake
 * for the next visible change. The rows exist as two whole images, m_sung and m_unsung, and
 * painting only joins them at m_fillX. Setting m_line to -2 before advance() forces a new layout.
 */
#include "components/desktop_lyric/desktop_lyric_text.h"

#include <QFontMetricsF>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// The fill moves at most this often (40 a second), whatever its pace: smooth to the eye, and
// within the window's share of a core.
constexpr qint64 FrameMs = 25;
// Without a report for this long the player is taken to have stalled, and the clock stops.
constexpr qint64 CarryLimitMs = 1000;
constexpr qreal SecondRowShare = 0.72;
constexpr qreal RowGap = 4;
// The outline is black at this opacity, so it reads on light backgrounds without hiding dark ones.
constexpr qreal OutlineOpacity = 190 / 255.0;

int secondSize(const DesktopLyricStyle &style)
{
    // For a size of 36 this is 25.92, rounded to 26.
    return int(std::lround(style.size * SecondRowShare));
}

QFont lyricFont(int pixelSize)
{
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(std::max(1, pixelSize));
    font.setBold(true);
    return font;
}
} // namespace

DesktopLyricText::DesktopLyricText(QWidget *parent)
    : QWidget(parent)
    , m_model(LyricModel::build(QString(), QString()))
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_wake.setSingleShot(true);
    m_wake.setTimerType(Qt::PreciseTimer);
    connect(&m_wake, &QTimer::timeout, this, &DesktopLyricText::advance);
    // now() reads this timer, and its elapsed time is undefined until it has been started.
    m_sinceReport.start();
}

void DesktopLyricText::setModel(LyricModelPtr model)
{
    // A null model is replaced by an empty one, so the other methods use m_model without a test.
    m_model = model ? std::move(model) : LyricModel::build(QString(), QString());
    m_line = -2; // laid out again at the next step
    advance();
}

void DesktopLyricText::setStyle(const DesktopLyricStyle &style)
{
    m_style = style;
    m_line = -2;
    advance();
}

void DesktopLyricText::setPlaceholder(const QString &text)
{
    m_placeholder = text;
    // With lines present the rows do not show the placeholder, so no new layout is needed.
    if (m_model->isEmpty()) {
        m_line = -2;
        advance();
    }
}

void DesktopLyricText::setPosition(qint64 positionMs)
{
    m_reportedMs = positionMs;
    m_sinceReport.restart();
    advance();
}

void DesktopLyricText::setMoving(bool moving)
{
    // now() must be read before m_moving changes. When pausing 300 ms after a report of 5000, this
    // keeps 5300; with the flag set first the fill would jump back to 5000.
    m_reportedMs = now();
    m_sinceReport.restart();
    m_moving = moving;
    advance();
}

void DesktopLyricText::setDuration(qint64 ms)
{
    m_durationMs = ms;
}

qint64 DesktopLyricText::now() const
{
    // A report of 10000 made 1500 ms ago gives 11000 while moving, and 10000 when not.
    return m_reportedMs + (m_moving ? std::min(m_sinceReport.elapsed(), CarryLimitMs) : 0);
}

QString DesktopLyricText::playingText() const
{
    const QList<LyricLine> &lines = m_model->lines();
    if (lines.isEmpty())
        return m_placeholder;
    // Before the first line starts m_line is negative, and the first line stands in, as in
    // layOutRows().
    const LyricLine &line = lines.at(std::max(m_line, 0));
    const QString text = (line.main + u' ' + line.translation).trimmed();
    return text.isEmpty() ? m_placeholder : text;
}

void DesktopLyricText::advance()
{
    m_wake.stop();
    // Hidden, nothing is worked out or drawn; showing lays out from the position then.
    if (!isVisible())
        return;
    const qint64 position = now();
    const int line = m_model->lineAt(position);
    if (line != m_line) {
        m_line = line;
        layOutRows();
        drawRows();
        m_fillX = fillX(position);
        update();
        // A new layout of the same text, after a resize or style change, is not announced again.
        if (const QString text = playingText(); text != m_announced) {
            m_announced = text;
            Q_EMIT playingTextChanged(text);
        }
    } else if (const qreal x = fillX(position); std::floor(x) != std::floor(m_fillX)) {
        // Only the columns the fill crossed are drawn again.
        const int from = int(std::floor(std::min(x, m_fillX))) - 1;
        // Moving from 120.9 to 123.2 repaints columns 119 to 124: the ones crossed and a spare one
        // on each side.
        update(from, 0, int(std::ceil(std::abs(x - m_fillX))) + 3, height());
        m_fillX = x;
    }
    scheduleNext(position);
}

// Finds the earliest moment at which the picture can change: the next line's start or the fill's
// next step. A negative `wake` means neither is ahead, and the timer stays off.
void DesktopLyricText::scheduleNext(qint64 positionMs)
{
    if (!m_moving || !m_model->isTimed())
        return;
    const QList<LyricLine> &lines = m_model->lines();
    qint64 wake = m_line + 1 < lines.size() ? lines.at(m_line + 1).timeMs - positionMs : -1;
    if (m_line >= 0) {
        // When the fill reaches its next whole pixel, or its stretch ends.
        const LyricFill fill = m_model->fillAt(m_line, positionMs, m_durationMs);
        const Row &row = m_rows[0];
        const qreal x0 = textX(row, fill.from);
        const qreal x1 = textX(row, fill.to);
        qint64 at = fill.toMs;
        if (positionMs < fill.fromMs) {
            at = fill.fromMs;
        } else if (x1 - x0 >= 1 && fill.toMs > fill.fromMs) {
            // With the stretch at x 100 to 300 and 1000 to 2000 ms, a fill at 149.4 next reaches
            // pixel 150, a share of 0.25, at 1250 ms.
            const qreal share = (std::floor(m_fillX) + 1 - x0) / (x1 - x0);
            at = std::min(fill.toMs, fill.fromMs + qint64(std::ceil(share * (fill.toMs - fill.fromMs))));
        }
        if (at > positionMs) {
            // Only the fill is held to the frame interval; a nearer line start still wins and is
            // not delayed by it.
            const qint64 pixel = std::max(at - positionMs, FrameMs);
            wake = wake < 0 ? pixel : std::min(wake, pixel);
        }
    }
    // At least 1 ms keeps the timer from spinning, and the upper limit breaks a long wait into
    // steps.
    if (wake >= 0)
        m_wake.start(int(std::clamp<qint64>(wake, 1, CarryLimitMs)));
}

qreal DesktopLyricText::fillX(qint64 positionMs) const
{
    const Row &row = m_rows[0];
    if (m_line < 0)
        return row.left;
    const LyricFill fill = m_model->fillAt(m_line, positionMs, m_durationMs);
    const qreal x0 = textX(row, fill.from);
    // The fraction runs between pixel edges, not characters: halfway from x 100 to 140 is 120.
    return x0 + fill.fraction * (textX(row, fill.to) - x0);
}

qreal DesktopLyricText::textX(const Row &row, qsizetype characters) const
{
    // Edges are measured once per row and kept, as each step of the fill asks for the same ones. A
    // new layout replaces the row and its edges with it.
    const auto known = row.edges.constFind(characters);
    if (known != row.edges.constEnd())
        return *known;
    const qreal x = row.left + QFontMetricsF(row.font).horizontalAdvance(row.text.left(characters)) * row.scale;
    row.edges.insert(characters, x);
    return x;
}

void DesktopLyricText::layOutRows()
{
    const QList<LyricLine> &lines = m_model->lines();
    QString first = m_placeholder;
    QString second;
    m_secondIsTranslation = false;
    if (!lines.isEmpty()) {
        const int shown = std::max(m_line, 0);
        first = lines.at(shown).main;
        // A translation takes the second row before the next line does; the last line without one
        // leaves that row empty.
        m_secondIsTranslation = !lines.at(shown).translation.isEmpty();
        if (m_secondIsTranslation)
            second = lines.at(shown).translation;
        else if (shown + 1 < lines.size())
            second = lines.at(shown + 1).main;
    }
    if (!m_style.twoLines)
        second.clear();
    // Both rows are centred as one block; in a window too low for them they start at the top.
    const qreal top = std::max<qreal>(0, (height() - heightFor(m_style)) / 2);
    m_rows[0] = laidOutRow(first, m_style.size, top);
    m_rows[1] = laidOutRow(second, secondSize(m_style), top + QFontMetricsF(lyricFont(m_style.size)).height() + RowGap);
}

// Must add up the same heights and gap that layOutRows() stacks, or the block is no longer
// centred.
int DesktopLyricText::heightFor(const DesktopLyricStyle &style)
{
    const qreal first = QFontMetricsF(lyricFont(style.size)).height();
    return int(
        std::ceil(style.twoLines ? first + RowGap + QFontMetricsF(lyricFont(secondSize(style))).height() : first));
}

DesktopLyricText::Row DesktopLyricText::laidOutRow(const QString &text, int pixelSize, qreal top) const
{
    Row row;
    row.text = text;
    row.font = lyricFont(pixelSize);
    const QFontMetricsF metrics(row.font);
    const qreal natural = metrics.horizontalAdvance(text);
    // A quarter of the text height stays free on each side: height 52 in a width of 900 leaves
    // 874. At least 1 keeps the scale above zero in a tiny window.
    const qreal room = std::max(1, width() - 2 * int(metrics.height() / 4));
    // A line wider than the window is narrowed to fit rather than cut off.
    row.scale = natural > room ? room / natural : 1.0;
    row.left = (width() - natural * row.scale) / 2;
    QPainterPath path;
    path.addText(0, metrics.ascent(), row.font, text);
    QTransform place;
    // Points are scaled first and moved second, since the later call on a QTransform applies
    // first. Swapped, the scale would shift left and top too.
    place.translate(row.left, top);
    place.scale(row.scale, row.scale);
    row.path = place.map(path);
    return row;
}

void DesktopLyricText::drawRows()
{
    // The outline does not depend on the colours, so both images share one.
    const QImage outline = drawnOutline();
    m_sung = drawnRows(outline, m_style.played());
    m_unsung = drawnRows(outline, m_style.unplayed());
}

QImage DesktopLyricText::blankImage() const
{
    // At a ratio of 1.5 a 900 × 150 widget gets 1350 × 225 pixels, while painting on the image
    // stays in widget coordinates.
    const qreal ratio = devicePixelRatioF();
    QImage image(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

QImage DesktopLyricText::drawnOutline() const
{
    // The rows' shapes laid around themselves in rings: a few image copies instead of stroking
    // the glyph curves, which took tens of milliseconds a line.
    QImage shape = blankImage();
    QRectF bounds;
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        for (const Row &row : m_rows) {
            painter.fillPath(row.path, Qt::black);
            bounds |= row.path.boundingRect();
        }
    }
    QImage ring = blankImage();
    if (bounds.isEmpty())
        return ring;
    const qreal radius = std::max(2.0, m_style.size / 10.0) / 2;
    // The source rectangle counts image pixels, whereas the bounds are in widget coordinates.
    const QRectF source(bounds.topLeft() * shape.devicePixelRatio(), bounds.size() * shape.devicePixelRatio());
    QPainter painter(&ring);
    for (const qreal distance : {radius, radius / 2}) {
        // About one copy per pixel of circumference: size 36 gives radius 1.8 and 12 copies, and
        // the inner ring at 0.9 gets the minimum of 8.
        const int steps = std::max(8, int(std::ceil(2 * M_PI * distance)));
        for (int step = 0; step < steps; ++step) {
            const qreal angle = 2 * M_PI * step / steps;
            painter.drawImage(QRectF(bounds.translated(distance * std::cos(angle), distance * std::sin(angle))), shape,
                              source);
        }
    }
    return ring;
}

QImage DesktopLyricText::drawnRows(const QImage &outline, const QColor &firstRow) const
{
    QImage image = blankImage();
    QPainter painter(&image);
    // Applied to the finished outline, so the overlapping copies in it do not add up to a darker
    // patch.
    painter.setOpacity(OutlineOpacity);
    painter.drawImage(0, 0, outline);
    painter.setOpacity(1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(m_rows[0].path, firstRow);
    // The second row has the unsung colour in both images, so the fill passing over it leaves no
    // trace.
    painter.fillPath(m_rows[1].path, m_style.unplayed());
    return image;
}

void DesktopLyricText::paintEvent(QPaintEvent *event)
{
    ++m_paints;
    QPainter painter(this);
    const QRect dirty = event->rect();
    // For columns 100 to 199 and a fill at 150.7 the split is 150. A fill left of them gives 100,
    // which makes the sung part invalid, and it is skipped.
    const int split = std::clamp(int(std::floor(m_fillX)), dirty.left(), dirty.right() + 1);
    const QRect sung(dirty.topLeft(), QPoint(split - 1, dirty.bottom()));
    const QRect unsung(QPoint(split, dirty.top()), dirty.bottomRight());
    const qreal ratio = m_sung.devicePixelRatio();
    const auto source = [ratio](const QRect &r) { return QRectF(r.topLeft() * ratio, r.size() * ratio); };
    if (sung.isValid())
        painter.drawImage(QRectF(sung), m_sung, source(sung));
    if (unsung.isValid())
        painter.drawImage(QRectF(unsung), m_unsung, source(unsung));
}

void DesktopLyricText::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Row positions and scale depend on the widget's size, and the images must match it.
    m_line = -2;
    advance();
}

void DesktopLyricText::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // advance() does nothing while hidden, so the rows may belong to an old line, style or size.
    m_line = -2;
    advance();
}

void DesktopLyricText::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Stops the pending step; showEvent() starts the chain again.
    m_wake.stop();
}
