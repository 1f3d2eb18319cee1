/*
 * Feeds the player's state into the lyric text and decides, from two flags, what the window shows
 * and where it takes the pointer. m_locked picks the input region, and m_hovered together with
 * m_locked picks the visible children and the painted background; setHovered applies both to the
 * children, so a change of either flag has to end in it. Dragging is done by hand with the mouse
 * events, resizing by the size grip, and both report the new geometry through placeChanged.
 */
#include "components/desktop_lyric/desktop_lyric_window.h"

#include "components/desktop_lyric/desktop_lyric_controller.h"
#include "components/desktop_lyric/desktop_lyric_controls.h"
#include "components/desktop_lyric/desktop_lyric_text.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "platform/x11_desktop_window.h"
#include "utils/play_util.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QSizeGrip>
#include <QVBoxLayout>

namespace {
constexpr int ControlsHeight = 34;
constexpr int MinWidth = 360;
constexpr int Margin = 6;
constexpr int CornerSize = 34;
} // namespace

DesktopLyricWindow::DesktopLyricWindow(PlayUtil *playUtil, DesktopLyricController *controller)
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
    , m_playUtil(playUtil)
    , m_text(new DesktopLyricText(this))
    , m_controls(new DesktopLyricControls(playUtil, controller, this))
    , m_unlock(new IconButton(Icons::lockOpen, QStringLiteral("解锁桌面歌词"), 20, this))
    , m_grip(new QSizeGrip(this))
{
    setObjectName(QStringLiteral("desktopLyricWindow"));
    setWindowTitle(QStringLiteral("桌面歌词"));
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setMinimumWidth(MinWidth);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_controls->setFixedHeight(ControlsHeight);
    column->addWidget(m_controls);
    column->addWidget(m_text, 1);
    m_unlock->setFocusPolicy(Qt::NoFocus);
    m_unlock->setStyleSheet(QStringLiteral("QToolButton { color: white; background: rgba(20,20,20,0.75);"
                                           " border: none; border-radius: 6px; }"));
    // The button is not in the layout: it floats over the other children, 28 by 28 pixels at (3,
    // 3) inside the 34 pixel corner, so it lies wholly in the area that still takes the pointer.
    m_unlock->setGeometry(unlockCorner().adjusted(3, 3, -3, -3));
    m_grip->resize(16, 16);
    setHovered(false);
    // The controller is the connection's context as well as its target, so the lambda cannot run
    // once the controller is gone.
    connect(m_unlock, &QToolButton::clicked, controller, [controller] { controller->setLocked(false); });
    connect(m_controls, &DesktopLyricControls::mainWindowRequested, this, &DesktopLyricWindow::mainWindowRequested);
    connect(m_text, &DesktopLyricText::playingTextChanged, this,
        [this](const QString &line) { setAccessibleName(line.isEmpty() ? windowTitle() : line); });
    setAccessibleName(windowTitle());
    followPlayer();
}

QRect DesktopLyricWindow::unlockCorner()
{
    return QRect(0, 0, CornerSize, CornerSize);
}

// Each connection has m_text as its context and ends with it. Without a player nothing is
// connected.
void DesktopLyricWindow::followPlayer()
{
    if (!m_playUtil)
        return;
    PlayUtil *player = m_playUtil;
    framework::observe(player->lyricModel, m_text, [this](const LyricModelPtr &model) { m_text->setModel(model); });
    framework::observe(player->duration, m_text, [this](qint64 ms) { m_text->setDuration(ms); });
    framework::observe(player->position, m_text, [this](qint64 ms) { m_text->setPosition(ms); });
    // While buffering the song counts as standing still, or the text would carry its position on
    // by the clock with no sound playing.
    const auto moving = [this, player] { m_text->setMoving(player->isPlaying() && !player->isBuffering()); };
    // A connection reports only later changes, so the present state is passed on once by hand; the
    // same goes for the title below.
    moving();
    connect(&player->isPlaying, &framework::ObservableBase::changed, m_text, moving);
    connect(&player->isBuffering, &framework::ObservableBase::changed, m_text, moving);
    const auto title = [this, player] {
        m_text->setPlaceholder(player->currentSongId().isEmpty()
                ? PlayUtil::DefaultTitle
                : player->songTitle() + QStringLiteral(" - ") + player->songArtist());
    };
    title();
    connect(&player->songTitle, &framework::ObservableBase::changed, m_text, title);
    connect(&player->songArtist, &framework::ObservableBase::changed, m_text, title);
}

void DesktopLyricWindow::setLocked(bool locked)
{
    // Set first, because both the input region and setHovered read it.
    m_locked = locked;
    applyInputRegion();
    // The pointer may rest where the window still (or now) answers: over the unlock corner, or
    // anywhere once unlocked.
    const QPoint pointer = mapFromGlobal(QCursor::pos());
    setHovered(isVisible() && (locked ? unlockCorner() : rect()).contains(pointer));
}

void DesktopLyricWindow::setStyle(const DesktopLyricStyle &style)
{
    m_text->setStyle(style);
    // The height follows from the style alone, so the grip can change only the width. Rows of 80
    // pixels give 34 + 80 + 12 = 126; the layout has no margins, so the extra 12 go to the text
    // widget.
    setFixedHeight(ControlsHeight + DesktopLyricText::heightFor(style) + 2 * Margin);
}

void DesktopLyricWindow::applyInputRegion()
{
    // Before the native window exists there is nothing to set the region on; showEvent calls this
    // again, so a lock set earlier still takes effect.
    if (!windowHandle())
        return;
    if (m_locked)
        X11DesktopWindow::setInputRegion(windowHandle(), unlockCorner());
    else
        X11DesktopWindow::clearInputRegion(windowHandle());
}

void DesktopLyricWindow::setHovered(bool hovered)
{
    m_hovered = hovered;
    m_controls->setVisible(hovered && !m_locked);
    m_grip->setVisible(hovered && !m_locked);
    m_unlock->setVisible(hovered && m_locked);
    if (m_unlock->isVisible())
        m_unlock->raise();
    update();
}

void DesktopLyricWindow::paintEvent(QPaintEvent*)
{
    // With nothing painted here the background stays see-through, leaving just the children
    // visible.
    if (!m_hovered || m_locked)
        return;
    // Under the pointer the window shows its extent, so it can be grabbed and placed.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(20, 20, 20, 150));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void DesktopLyricWindow::showEvent(QShowEvent *event)
{
    X11DesktopWindow::keepOffTaskbar(windowHandle());
    QWidget::showEvent(event);
    applyInputRegion();
}

void DesktopLyricWindow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The grip is outside the layout too and has to be moved to the bottom-right corner after each
    // resize.
    m_grip->move(width() - m_grip->width(), height() - m_grip->height());
    // The grip shows only while the window is hovered and unlocked, so a resize with the pointer
    // elsewhere is not reported as a new place.
    if (m_grip->isVisible())
        Q_EMIT placeChanged(geometry());
}

void DesktopLyricWindow::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    setHovered(true);
}

void DesktopLyricWindow::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // A fast drag can leave the window behind the pointer for a moment; the controls stay until
    // the drag is over.
    if (!m_dragging)
        setHovered(false);
}

void DesktopLyricWindow::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_locked)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    // The pointer's distance from the window's corner, kept constant while dragging: pressed at
    // (500, 300) with the window at (420, 260) it is (80, 40), and a pointer at (510, 300) puts
    // the window at (430, 260).
    m_dragOffset = event->globalPosition().toPoint() - pos();
}

void DesktopLyricWindow::mouseMoveEvent(QMouseEvent *event)
{
    if (m_dragging)
        move(event->globalPosition().toPoint() - m_dragOffset);
}

void DesktopLyricWindow::mouseReleaseEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    // Reported once, at the end of the drag, not for every step of it.
    Q_EMIT placeChanged(geometry());
}
