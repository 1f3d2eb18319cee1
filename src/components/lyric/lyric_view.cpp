/*
 * Draws a lyric as a scrolling column that holds the playing line at an anchor height, and lets
 * the user browse by drag, wheel or keys to a line to play from. A new lyric, style, inset or size
 * only marks the layout stale; ensureLayout then starts from guessed heights, which measuring
 * replaces, for the shown lines during a paint and for the rest in short timer slices. m_tops and
 * m_heights place the lines in the column, and m_offset is the column's y at the view's top edge.
 * A changed height has to be followed by placeLines, or the tops below it are out of date.
 */
#include "components/lyric/lyric_view.h"

#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "utils/common_util.h"

#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QToolButton>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int ScrollMs = 350;
constexpr int BrowseTimeoutMs = 3000;
constexpr qreal DragThreshold = 4;
constexpr qreal FadeShare = 0.2; // the masks reach 20 % of the height from either edge
constexpr qint64 MeasureSliceMs = 4;  // lines measured between two events at most this long
constexpr qint64 PaintLayoutMs = 3;   // lines laid out or first drawn within one paint at most this long

// Plain text keeps markup characters in a lyric literal, and the wrap mode breaks even a single
// word wider than the line. Preparing with the font makes size() hold for that font, which the
// line heights are taken from; painting must use the same font to reuse this layout.
QStaticText laidOut(const QString &text, const QFont &font, qreal width, Qt::Alignment align)
{
    QStaticText laid(text);
    laid.setTextFormat(Qt::PlainText);
    laid.setTextWidth(width);
    QTextOption option(align);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    laid.setTextOption(option);
    laid.prepare(QTransform(), font);
    return laid;
}
} // namespace

LyricView::LyricView(QWidget *parent)
    : QWidget(parent)
    , m_model(LyricModel::build(QString(), QString()))
    , m_scroll(new QVariantAnimation(this))
    , m_selectionBar(new QWidget(this))
    , m_selectionTime(new QLabel(m_selectionBar))
    , m_seekButton(new IconButton(Icons::playArrow, QStringLiteral("从这里播放"), 22, m_selectionBar))
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_scroll->setDuration(ScrollMs);
    m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_offset = value.toReal();
        update();
    });
    m_browseTimeout.setSingleShot(true);
    m_browseTimeout.setInterval(BrowseTimeoutMs);
    connect(&m_browseTimeout, &QTimer::timeout, this, &LyricView::endBrowsing);
    m_measureMore.setSingleShot(true);
    // With a zero interval the timer fires once the waiting events are handled, so input gets its
    // turn between two slices.
    m_measureMore.setInterval(0);
    connect(&m_measureMore, &QTimer::timeout, this, &LyricView::measureMoreLines);
    // A paint that ran out of time asks for the next one through this timer, so that it comes in a
    // later turn of the event loop.
    m_paintRest.setSingleShot(true);
    m_paintRest.setInterval(0);
    connect(&m_paintRest, &QTimer::timeout, this, qOverload<>(&QWidget::update));

    m_selectionTime->setStyleSheet(QStringLiteral("color: rgba(255,255,255,0.8); font-size: 12px;"));
    auto *rule = new QFrame(m_selectionBar);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: rgba(255,255,255,0.35);"));
    m_seekButton->setStyleSheet(QStringLiteral("QToolButton { color: rgba(255,255,255,0.85); border: none; }"));
    auto *row = new QHBoxLayout(m_selectionBar);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_selectionTime);
    row->addWidget(rule, 1);
    row->addWidget(m_seekButton);
    m_selectionBar->hide();
    connect(m_seekButton, &QToolButton::clicked, this, [this] {
        // The seek comes before endBrowsing, which resets m_selected to -1. A lyric without times
        // has nothing to seek to.
        if (m_model->isTimed() && m_selected >= 0 && m_selected < m_model->lines().size())
            Q_EMIT seekRequested(m_model->lines().at(m_selected).timeMs);
        endBrowsing();
    });
    updateAccessibleName();
}

void LyricView::setModel(LyricModelPtr model)
{
    m_model = model ? std::move(model) : LyricModel::build(QString(), QString());
    m_playing = -1;
    // Must be cleared before follow, which does nothing while the user browses. With m_playing at
    // -1 the view then rests on the first line until a position arrives.
    m_browsing = false;
    m_selectionBar->hide();
    relayout();
    follow(false);
}

void LyricView::setLyricUi(const MyLyricUi &ui)
{
    m_ui = ui;
    relayout();
    follow(false);
}

void LyricView::setPosition(qint64 positionMs)
{
    const int line = m_model->lineAt(positionMs);
    // Position reports within the same line end here and cost no repaint.
    if (line == m_playing)
        return;
    m_playing = line;
    updateAccessibleName();
    follow(true);
    // Needed while browsing, when follow returns at once but the playing line's style still has to
    // move.
    update();
}

void LyricView::setEmptyText(const QString &text)
{
    m_emptyText = text;
    updateAccessibleName();
    update();
}

void LyricView::setInset(int pixels)
{
    m_inset = pixels;
    relayout();
}

void LyricView::relayout()
{
    // Several changes in a row thus cost one layout, made when a position is next needed.
    m_layoutStale = true;
    update();
}

void LyricView::ensureLayout()
{
    if (!m_layoutStale)
        return;
    m_layoutStale = false;
    // Only fonts affect the layout, not colours. When they match, the playing and the other style
    // share one set of laid out texts.
    m_sameFonts = m_ui.getPlayingMainTextStyle().font == m_ui.getOtherMainTextStyle().font
        && m_ui.getPlayingExtTextStyle().font == m_ui.getOtherExtTextStyle().font;
    const int count = int(m_model->lines().size());
    for (QList<LineTexts> &texts : m_texts) {
        texts.clear();
        texts.resize(count);
    }
    // The guess: one row of text in the larger style, and one of translation when there is one.
    const auto rowHeight = [](const QFont &a, const QFont &b) {
        return std::max(QFontMetricsF(a).height(), QFontMetricsF(b).height());
    };
    const qreal mainGuess = rowHeight(m_ui.getPlayingMainTextStyle().font, m_ui.getOtherMainTextStyle().font);
    const qreal translationGuess
        = m_ui.getInlineSpace() + rowHeight(m_ui.getPlayingExtTextStyle().font, m_ui.getOtherExtTextStyle().font);
    m_heights.resize(count);
    for (int i = 0; i < count; ++i)
        m_heights[i] = mainGuess + (m_model->lines().at(i).translation.isEmpty() ? 0 : translationGuess);
    m_measured.fill(false, count);
    m_unmeasured = count;
    m_measureCursor = 0;
    m_tops.resize(count);
    // The guessed tops are usable at once, so a long lyric can be painted before all its lines are
    // measured.
    placeLines();
    if (count > 0)
        m_measureMore.start();
}

void LyricView::measureLine(int line)
{
    if (m_measured.at(line))
        return;
    // A line takes the height of the taller of its two styles, so the playing line never
    // overlaps its neighbours.
    qreal height = 0;
    // With the same fonts this looks twice at the same cached texts; otherwise it lays the line
    // out in both styles. The caller has to run placeLines afterwards.
    for (const bool playing : {false, !m_sameFonts}) {
        const LineTexts &texts = textsOf(line, playing);
        qreal h = texts.main.size().height();
        if (!m_model->lines().at(line).translation.isEmpty())
            h += m_ui.getInlineSpace() + texts.translation.size().height();
        height = std::max(height, h);
    }
    m_heights[line] = height;
    m_measured[line] = true;
    --m_unmeasured;
}

// Heights of 40 and 60 with a space of 10 give the tops 0, 50 and 120.
void LyricView::placeLines()
{
    qreal y = 0;
    for (int i = 0; i < m_tops.size(); ++i) {
        m_tops[i] = y;
        y += m_heights.at(i) + m_ui.getLineSpace();
    }
}

int LyricView::firstShownLine() const
{
    const auto below = std::find_if(m_tops.cbegin(), m_tops.cend(), [this](qreal top) { return top > m_offset; });
    return std::max(0, int(below - m_tops.cbegin()) - 1);
}

void LyricView::measureShownLines()
{
    if (m_unmeasured == 0 || m_tops.isEmpty())
        return;
    // Measuring a line moves only the lines after it: the first shown line stays where it is.
    bool measured = false;
    for (int i = firstShownLine(); i < m_tops.size() && m_tops.at(i) - m_offset <= height(); ++i) {
        // Out of time, the line keeps its guessed height for this frame and another paint is asked
        // for.
        if (!m_measured.at(i) && !mayLayOutMore(i)) {
            m_paintRest.start();
            continue;
        }
        measured = measured || !m_measured.at(i);
        measureLine(i);
        // Moves the next line at once, so that the loop's bound sees the new height; placeLines
        // corrects all the others after the loop.
        if (i + 1 < m_tops.size())
            m_tops[i + 1] = m_tops.at(i) + m_heights.at(i) + m_ui.getLineSpace();
    }
    if (measured)
        placeLines();
}

void LyricView::measureMoreLines()
{
    // A stale layout is left alone: the next ensureLayout resets the cursor and starts this timer
    // again.
    if (m_layoutStale || m_unmeasured == 0)
        return;
    const int kept = firstShownLine();
    const qreal keptTop = m_tops.at(kept);
    QElapsedTimer slice;
    slice.start();
    while (m_measureCursor < m_measured.size() && slice.elapsed() < MeasureSliceMs)
        measureLine(m_measureCursor++);
    placeLines();
    // The lines in view stay put while the heights above them change, a scroll under way too.
    const qreal shift = m_tops.at(kept) - keptTop;
    if (shift != 0) {
        m_offset += shift;
        // A running scroll writes m_offset from its own two ends, so both have to move along or
        // its next step would undo the shift.
        if (m_scroll->state() == QAbstractAnimation::Running) {
            m_scroll->setStartValue(m_scroll->startValue().toReal() + shift);
            m_scroll->setEndValue(m_scroll->endValue().toReal() + shift);
        }
        update();
    }
    if (m_unmeasured > 0)
        m_measureMore.start();
}

// Gives the cache entry without laying it out; textsOf does that. Index 1 holds the playing style,
// unless the fonts match and both styles use index 0.
LyricView::LineTexts &LyricView::textsSlot(int line, bool playing)
{
    return m_texts[playing && !m_sameFonts ? 1 : 0][line];
}

// The playing line is exempt from the limit, so it never waits for a later frame. Outside a paint
// the clock is invalid and nothing is limited.
bool LyricView::mayLayOutMore(int line) const
{
    return line == m_playing || !m_paintClock.isValid() || m_paintClock.elapsed() < PaintLayoutMs;
}

// Lays a line out the first time it is asked for and keeps the result until ensureLayout clears
// the cache.
const LyricView::LineTexts &LyricView::textsOf(int line, bool playing)
{
    LineTexts &texts = textsSlot(line, playing);
    if (texts.ready)
        return texts;
    const LyricLine &lyric = m_model->lines().at(line);
    // The lower bound keeps a usable wrap width where the insets take up nearly the whole view:
    // 400 wide with insets of 195 gives 20, not 10.
    const qreal width = std::max(20, this->width() - 2 * m_inset);
    const Qt::Alignment align = m_ui.getLyricHorizontalAlign();
    const QFont main = (playing ? m_ui.getPlayingMainTextStyle() : m_ui.getOtherMainTextStyle()).font;
    const QFont ext = (playing ? m_ui.getPlayingExtTextStyle() : m_ui.getOtherExtTextStyle()).font;
    // An empty line still takes the height of one.
    texts.main = laidOut(lyric.main.isEmpty() ? QStringLiteral(" ") : lyric.main, main, width, align);
    if (!lyric.translation.isEmpty())
        texts.translation = laidOut(lyric.translation, ext, width, align);
    texts.ready = true;
    return texts;
}

qreal LyricView::anchorY() const
{
    return height() * m_ui.getPlayingLineBias();
}

// The offset that brings the line's centre onto the anchor: top 500, height 40 and anchor 240 give
// 280. For the first line it can be negative, 20 - 240 = -220, which leaves free space above it.
qreal LyricView::offsetFor(int line) const
{
    if (m_tops.isEmpty())
        return 0;
    line = std::clamp(line, 0, int(m_tops.size()) - 1);
    return m_tops.at(line) + m_heights.at(line) / 2 - anchorY();
}

qreal LyricView::settledOffsetFor(int line)
{
    ensureLayout();
    // A guessed height would put the centre in the wrong place, so the target is measured first.
    // Lines above it may still be guesses; measureMoreLines makes up for them later.
    if (line < m_measured.size() && !m_measured.at(line)) {
        measureLine(line);
        placeLines();
    }
    return offsetFor(line);
}

qreal LyricView::lineCentre(int index) const
{
    // The layout is made on demand, so even this const query may have to bring it up to date.
    const_cast<LyricView *>(this)->ensureLayout();
    return m_tops.value(index) + m_heights.value(index) / 2 - m_offset;
}

void LyricView::scrollTo(qreal offset, bool animate)
{
    // A scroll still running would overwrite the offset set below. The new one starts from
    // wherever the old one had got to.
    m_scroll->stop();
    if (!animate || !isVisible()) {
        m_offset = offset;
        update();
        return;
    }
    m_scroll->setStartValue(m_offset);
    m_scroll->setEndValue(offset);
    m_scroll->start();
}

void LyricView::follow(bool animate)
{
    if (m_browsing)
        return;
    if (!animate || !isVisible()) {
        // Snapped at the next paint, when the layout has the view's size.
        m_scroll->stop();
        m_snapPending = true;
        update();
        return;
    }
    ensureLayout();
    // A snap still waiting for the first paint takes the new line at once.
    const bool animated = !m_snapPending;
    m_snapPending = false;
    scrollTo(settledOffsetFor(std::max(m_playing, 0)), animated);
}

void LyricView::browseTo(qreal offset)
{
    ensureLayout();
    if (m_tops.isEmpty())
        return;
    m_scroll->stop();
    // Browsing stops where the first or the last line is centred on the anchor.
    m_offset = std::clamp(offset, offsetFor(0), offsetFor(int(m_tops.size()) - 1));
    m_browsing = true;
    // The selected line is the one whose centre is nearest the anchor.
    const qreal anchor = m_offset + anchorY();
    int nearest = 0;
    for (int i = 0; i < m_tops.size(); ++i) {
        // Centres at 20 and 85 with the anchor at 60 are 40 and 25 away, so the second is
        // selected; on a tie the upper line stays.
        if (std::abs(m_tops.at(i) + m_heights.at(i) / 2 - anchor)
            < std::abs(m_tops.at(nearest) + m_heights.at(nearest) / 2 - anchor))
            nearest = i;
    }
    m_selected = nearest;
    placeSelectionBar();
    // Starting it again restarts the wait, so browsing ends 3 seconds after the last move.
    m_browseTimeout.start();
    update();
}

void LyricView::selectLine(int line)
{
    ensureLayout();
    if (m_tops.isEmpty())
        return;
    line = std::clamp(line, 0, int(m_tops.size()) - 1);
    browseTo(offsetFor(line));
}

void LyricView::endBrowsing()
{
    m_browseTimeout.stop();
    if (!m_browsing)
        return;
    // Cleared before follow, which would otherwise leave the view where the user scrolled it.
    m_browsing = false;
    m_selected = -1;
    m_selectionBar->hide();
    follow(true);
}

void LyricView::placeSelectionBar()
{
    if (!m_model->isTimed() || m_selected < 0) {
        m_selectionBar->hide();
        return;
    }
    const qint64 time = m_model->lines().at(m_selected).timeMs;
    m_selectionTime->setText(CommonUtil::millisecondsConvertToTimeString(QString::number(time)));
    m_seekButton->setAccessibleDescription(m_selectionTime->text());
    const int barHeight = 30;
    m_selectionBar->setGeometry(m_inset, int(anchorY()) - barHeight / 2, width() - 2 * m_inset, barHeight);
    m_selectionBar->show();
    m_selectionBar->raise();
}

void LyricView::updateAccessibleName()
{
    const QList<LyricLine> &lines = m_model->lines();
    QString name;
    if (lines.isEmpty())
        name = m_emptyText;
    else if (m_playing >= 0 && m_playing < lines.size())
        name = (lines.at(m_playing).main + u' ' + lines.at(m_playing).translation).trimmed();
    else
        name = lines.first().main;
    setAccessibleName(name.isEmpty() ? QStringLiteral("歌词") : name);
}

// In a view 500 high the band is 100: a centre at 50 gives 0.5, one at 250 gives 1, and one beyond
// either edge gives 0.
qreal LyricView::edgeOpacity(qreal y) const
{
    const qreal band = height() * FadeShare;
    if (band <= 0)
        return 1;
    return std::clamp(std::min(y, height() - y) / band, 0.0, 1.0);
}

void LyricView::paintEvent(QPaintEvent *)
{
    m_paintClock.start();
    // Runs on every way out, the early return for an empty lyric included, so that layouts made
    // outside a paint are not held to its time limit.
    const auto paintDone = qScopeGuard([this] { m_paintClock.invalidate(); });
    ensureLayout();
    if (m_snapPending && !m_browsing) {
        m_snapPending = false;
        m_offset = settledOffsetFor(std::max(m_playing, 0));
    }
    // Comes after the snap, because the offset decides which lines are shown.
    measureShownLines();
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QList<LyricLine> &lines = m_model->lines();
    if (lines.isEmpty()) {
        const MyLyricUi::TextStyle style = m_ui.getOtherMainTextStyle();
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, m_emptyText);
        return;
    }
    for (int i = 0; i < lines.size(); ++i) {
        const qreal top = m_tops.at(i) - m_offset;
        if (top + m_heights.at(i) < 0)
            continue;
        if (top > height())
            break;
        // While browsing, the selected line is drawn in the playing style too, beside the line
        // that is really playing.
        const bool playing = i == m_playing || (m_browsing && i == m_selected);
        // A line drawn for the first time in a style has its glyphs to make: it waits for the
        // next frame once this paint has used its time.
        if (!textsSlot(i, playing).drawn && !mayLayOutMore(i)) {
            m_paintRest.start();
            continue;
        }
        const LineTexts &texts = textsOf(i, playing);
        textsSlot(i, playing).drawn = true;
        const MyLyricUi::TextStyle main = playing ? m_ui.getPlayingMainTextStyle() : m_ui.getOtherMainTextStyle();
        const MyLyricUi::TextStyle ext = playing ? m_ui.getPlayingExtTextStyle() : m_ui.getOtherExtTextStyle();
        painter.setOpacity(edgeOpacity(top + m_heights.at(i) / 2));
        painter.setFont(main.font);
        painter.setPen(main.color);
        painter.drawStaticText(QPointF(m_inset, top), texts.main);
        if (lines.at(i).translation.isEmpty())
            continue;
        painter.setFont(ext.font);
        painter.setPen(ext.color);
        painter.drawStaticText(QPointF(m_inset, top + texts.main.size().height() + m_ui.getInlineSpace()),
                               texts.translation);
    }
}

void LyricView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
    // browseTo clamps the offset to the new layout and moves the selection bar to the new anchor
    // and width.
    if (m_browsing)
        browseTo(m_offset);
    else
        follow(false);
}

void LyricView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    m_pressed = true;
    m_pressY = event->position().y();
    m_pressOffset = m_offset;
}

void LyricView::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_pressed)
        return;
    const qreal moved = event->position().y() - m_pressY;
    // A press that wavers by up to 4 pixels does not start browsing. The offset is worked out from
    // where the press began: 10 pixels down lowers it by 10 and brings earlier lines in.
    if (m_browsing || std::abs(moved) > DragThreshold)
        browseTo(m_pressOffset - moved);
}

void LyricView::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    QWidget::mouseReleaseEvent(event);
}

void LyricView::wheelEvent(QWheelEvent *event)
{
    // A usual wheel notch of 120 scrolls by 60 pixels.
    browseTo(m_offset - event->angleDelta().y() / 2.0);
    event->accept();
}

void LyricView::keyPressEvent(QKeyEvent *event)
{
    // The keys step from the selected line, or from the playing one when browsing has not begun;
    // selectLine clamps the steps past either end.
    const int from = m_browsing ? m_selected : std::max(m_playing, 0);
    switch (event->key()) {
    case Qt::Key_Up:
        selectLine(from - 1);
        break;
    case Qt::Key_Down:
        selectLine(from + 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Goes through the button, so Enter and a click share the same checks and the same end of
        // browsing.
        if (m_browsing)
            m_seekButton->click();
        break;
    case Qt::Key_Escape:
        // With nothing to leave, Escape goes to the base class, so that a parent widget can act on
        // it.
        if (!m_browsing)
            return QWidget::keyPressEvent(event);
        endBrowsing();
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
}
