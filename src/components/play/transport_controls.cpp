#include "components/play/transport_controls.h"

#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "utils/play_util.h"

#include <QPointer>
#include <QStackedWidget>
#include <QToolButton>

void TransportControls::bind(PlayUtil *playUtil, const Buttons &buttons, int modeSize, int shuffleSize)
{
    const QPointer<PlayUtil> p(playUtil);
    framework::observe(playUtil->playMode, buttons.mode, [mode = buttons.mode, modeSize, shuffleSize](qint64 value) {
        mode->setGlyph(value == 1 ? Icons::repeat : value == 2 ? Icons::repeatOne : Icons::shuffle,
                       QStringLiteral("播放模式"));
        mode->setFont(Icons::font(value == 3 ? shuffleSize : modeSize));
    });
    framework::observe(playUtil->isBuffering, buttons.playSlot,
                       [slot = buttons.playSlot](bool buffering) { slot->setCurrentIndex(buffering ? 1 : 0); });
    framework::observe(playUtil->isPlaying, buttons.play, [play = buttons.play](bool playing) {
        play->setGlyph(playing ? Icons::pauseCircle : Icons::playCircle,
                       playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    });
    QObject::connect(buttons.mode, &QToolButton::clicked, playUtil, [p] { p->cyclePlayMode(); });
    QObject::connect(buttons.previous, &QToolButton::clicked, playUtil, [p] { p->previousSong(); });
    QObject::connect(buttons.play, &QToolButton::clicked, playUtil, [p] { p->playOrPause(); });
    QObject::connect(buttons.next, &QToolButton::clicked, playUtil, [p] { p->nextSong(); });
}
