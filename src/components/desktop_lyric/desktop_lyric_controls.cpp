/*
 * Lays out a row of icon buttons and passes their clicks on: playback to the player, look, lock
 * and closing to the controller, and the main window request as a signal. The size, colour and
 * line buttons take a changed copy of the current style and hand it to changeStyle(), so drawing
 * and settings follow one path. The play and line buttons take their glyphs from observables, not
 * from their own clicks, and so stay right when the state changes elsewhere.
 */
#include "components/desktop_lyric/desktop_lyric_controls.h"

#include "components/desktop_lyric/desktop_lyric_controller.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "utils/play_util.h"

#include <QHBoxLayout>

DesktopLyricControls::DesktopLyricControls(PlayUtil *playUtil, DesktopLyricController *controller, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
    , m_controller(controller)
{
    setAccessibleName(QStringLiteral("桌面歌词控制"));
    setStyleSheet(QStringLiteral("QToolButton { color: rgba(255,255,255,0.92); border: none; border-radius: 4px;"
                                 " padding: 2px; } QToolButton:hover { background: rgba(255,255,255,0.2); }"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 2, 10, 2);
    row->setSpacing(4);
    auto *previous = button(Icons::skipPrevious, QStringLiteral("上一首"));
    auto *play = button(Icons::playCircle, QStringLiteral("播放"));
    auto *next = button(Icons::skipNext, QStringLiteral("下一首"));
    auto *smaller = button(Icons::zoomOut, QStringLiteral("缩小歌词"));
    auto *larger = button(Icons::zoomIn, QStringLiteral("放大歌词"));
    auto *colour = button(Icons::palette, QStringLiteral("歌词颜色"));
    auto *custom = button(Icons::colorize, QStringLiteral("自定义歌词颜色"));
    auto *lines = button(Icons::viewHeadline, QStringLiteral("单行显示"));
    m_lock = button(Icons::lock, QStringLiteral("锁定桌面歌词"));
    auto *home = button(Icons::openInNew, QStringLiteral("打开主窗口"));
    auto *close = button(Icons::close, QStringLiteral("关闭桌面歌词"));
    // Equal stretches here and after the last button keep the row centred at any window width.
    row->addStretch();
    // The order of this list is the order on screen.
    for (QWidget *w : {previous, play, next, smaller, larger, colour, custom, lines, m_lock, home, close})
        row->addWidget(w);
    row->addStretch();

    // Without a player the three playback buttons keep their places in the row but are not
    // connected.
    if (m_playUtil) {
        framework::observe(m_playUtil->isPlaying, play, [play](bool playing) {
            play->setGlyph(playing ? Icons::pauseCircle : Icons::playCircle,
                playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
        });
        connect(previous, &QToolButton::clicked, this, [this] { m_playUtil->previousSong(); });
        connect(play, &QToolButton::clicked, this, [this] { m_playUtil->playOrPause(); });
        connect(next, &QToolButton::clicked, this, [this] { m_playUtil->nextSong(); });
    }
    framework::observe(controller->style, lines, [lines](const DesktopLyricStyle &style) {
        // The button offers the other way of showing.
        lines->setGlyph(style.twoLines ? Icons::shortText : Icons::viewHeadline,
            style.twoLines ? QStringLiteral("单行显示") : QStringLiteral("双行显示"));
    });
    // One click moves the text size by 2 pixels, 36 to 34 here; withSizeStep() stops at the
    // limits, so a click at 16 changes nothing.
    connect(smaller, &QToolButton::clicked, this,
        [this] { m_controller->changeStyle(m_controller->style().withSizeStep(-2)); });
    connect(larger, &QToolButton::clicked, this,
        [this] { m_controller->changeStyle(m_controller->style().withSizeStep(2)); });
    connect(colour, &QToolButton::clicked, this,
        [this] { m_controller->changeStyle(m_controller->style().withNextColour()); });
    connect(custom, &QToolButton::clicked, m_controller, &DesktopLyricController::chooseCustomColours);
    connect(lines, &QToolButton::clicked, this, [this] {
        // The edit is made on a copy, since only changeStyle() both publishes the style and stores
        // it.
        DesktopLyricStyle style = m_controller->style();
        style.twoLines = !style.twoLines;
        m_controller->changeStyle(style);
    });
    // This button only locks. Unlocking goes through the controller's hot key or tray action.
    connect(m_lock, &QToolButton::clicked, this, [this] { m_controller->setLocked(true); });
    connect(home, &QToolButton::clicked, this, &DesktopLyricControls::mainWindowRequested);
    // Closing also stores the hidden state, so restore() does not bring the window back at the
    // next start.
    connect(close, &QToolButton::clicked, this, [this] { m_controller->setShown(false); });
}

IconButton *DesktopLyricControls::button(const QString &glyph, const QString &name)
{
    // Parented to this row, which therefore deletes it; the constructor still has to add it to the
    // layout.
    auto *button = new IconButton(glyph, name, 20, this);
    // The window never takes the keyboard: a click must not try to focus the button.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
