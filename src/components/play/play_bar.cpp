#include "components/play/play_bar.h"

#include "components/desktop_lyric/desktop_lyric_toggle.h"
#include "components/elided_label.h"
#include "components/loading_bars.h"
#include "components/play/play_bar_cover.h"
#include "components/play/play_list_sheet.h"
#include "components/play/play_progress_bar.h"
#include "components/play/sound_menus.h"
#include "components/play/volume_popover.h"
#include "framework/navigation.h"
#include "framework/registry.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "framework/ui/side_sheet_host.h"
#include "framework/ui/theme_manager.h"
#include "pages/home/home_controller.h"
#include "utils/play/sound_state.h"
#include "utils/play_util.h"
#include "utils/toast_util.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int PlayListSheetKind = 1;

ElidedLabel *elidedLabel(int pixelSize, const QString &color, QWidget *parent)
{
    auto *label = new ElidedLabel(parent);
    label->setStyleSheet(QStringLiteral("font-size: %1px; color: %2;").arg(pixelSize).arg(color));
    return label;
}
} // namespace

PlayBar::PlayBar(PlayUtil *playUtil, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
{
    setObjectName(QStringLiteral("playBar"));
    setAccessibleName(QStringLiteral("播放栏"));
    setFixedHeight(72);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->addWidget(songColumn(), 2);
    row->addWidget(controlColumn(), 3);
    row->addWidget(sideColumn(), 2);
}

void PlayBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xe8, 0xe8, 0xe8));
    painter.drawLine(0, 0, width(), 0);
}

QWidget *PlayBar::songColumn()
{
    auto *column = new QWidget(this);
    auto *row = new QHBoxLayout(column);
    row->setContentsMargins(0, 0, 0, 0);
    auto *cover = new PlayBarCover(column);
    m_title = elidedLabel(15, QStringLiteral("#222"), column);
    m_artist = elidedLabel(12, QStringLiteral("#636363"), column);
    auto *texts = new QVBoxLayout;
    texts->addStretch();
    texts->addWidget(m_title);
    texts->addWidget(m_artist);
    texts->addStretch();
    row->addWidget(cover);
    row->addSpacing(8);
    row->addLayout(texts, 1);
    framework::observe(m_playUtil->songImg, cover, [cover](const QString &path) { cover->setPath(path); });
    framework::observe(m_playUtil->songTitle, m_title, [this](const QString &t) { m_title->setFullText(t); });
    framework::observe(m_playUtil->songArtist, m_artist, [this](const QString &a) { m_artist->setFullText(a); });
    connect(cover, &PlayBarCover::clicked, this, &PlayBar::openDetail);
    return column;
}

IconButton *PlayBar::controlButton(const QString &glyph, const QString &name, int size)
{
    return new IconButton(glyph, name, size, this);
}

QWidget *PlayBar::controlColumn()
{
    auto *column = new QWidget(this);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_progress = new PlayProgressBar(m_playUtil, PlayProgressBar::Look::Bottom, column);
    layout->addWidget(m_progress);

    m_mode = controlButton(Icons::repeat, QStringLiteral("播放模式"), 19);
    auto *previous = controlButton(Icons::skipPrevious, QStringLiteral("上一首"), 24);
    m_play = controlButton(Icons::playCircle, QStringLiteral("播放"), 40);
    m_play->setFixedSize(45, 45);
    m_play->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeManager::instance().primary().name()));
    m_playSlot = new QStackedWidget(column);
    m_playSlot->setFixedSize(45, 45);
    m_playSlot->addWidget(m_play);
    m_playSlot->addWidget(new LoadingBars(QColor(), 30, m_playSlot));
    auto *next = controlButton(Icons::skipNext, QStringLiteral("下一首"), 24);
    auto *add = controlButton(Icons::playlistAdd, QStringLiteral("添加到歌单"), 22);
    auto *controls = new QHBoxLayout;
    controls->addStretch();
    for (QWidget *w : {static_cast<QWidget *>(m_mode), static_cast<QWidget *>(previous),
                       static_cast<QWidget *>(m_playSlot), static_cast<QWidget *>(next), static_cast<QWidget *>(add)})
        controls->addWidget(w);
    controls->addStretch();
    layout->addLayout(controls);

    framework::observe(m_playUtil->playMode, m_mode, [this](qint64 mode) { showPlayMode(mode); });
    framework::observe(m_playUtil->isBuffering, m_playSlot, [this](bool b) { m_playSlot->setCurrentIndex(b ? 1 : 0); });
    framework::observe(m_playUtil->isPlaying, m_play, [this](bool playing) {
        m_play->setGlyph(playing ? Icons::pauseCircle : Icons::playCircle,
                         playing ? QStringLiteral("暂停") : QStringLiteral("播放"));
    });
    connect(m_mode, &QToolButton::clicked, this, [this] { m_playUtil->cyclePlayMode(); });
    connect(previous, &QToolButton::clicked, this, [this] { m_playUtil->previousSong(); });
    connect(m_play, &QToolButton::clicked, this, [this] { m_playUtil->playOrPause(); });
    connect(next, &QToolButton::clicked, this, [this] { m_playUtil->nextSong(); });
    connect(add, &QToolButton::clicked, this, &PlayBar::addToPlaylistRequested);
    return column;
}

QWidget *PlayBar::sideColumn()
{
    auto *column = new QWidget(this);
    auto *row = new QHBoxLayout(column);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch();
    m_volume = controlButton(Icons::volumeUp, QStringLiteral("音量"), 22);
    auto *queue = controlButton(Icons::queueMusic, QStringLiteral("播放列表"), 22);
    SoundState *sound = m_playUtil->sound();
    // The speed stands here while it is not the recorded one.
    auto *speed = new QLabel(column);
    speed->setStyleSheet(QStringLiteral("color: #5f6368; font-size: 12px;"));
    framework::observe(sound->speed, speed, [speed](double value) {
        speed->setText(SoundState::speedText(value));
        speed->setAccessibleName(QStringLiteral("播放速度 ") + SoundState::speedText(value));
        speed->setVisible(value != 1.0);
    });
    row->addWidget(speed);
    row->addWidget(new SleepTimerButton(sound->sleepTimer(), QColor(0x5f, 0x63, 0x68), 22, column));
    auto *desktopLyric = new DesktopLyricToggle(QStringLiteral("词"), column);
    desktopLyric->setStyleSheet(QStringLiteral("QPushButton { color: #666; font-size: 16px; border: none; padding: 2px 6px; }"
                                               "QPushButton:checked { color: %1; font-weight: bold; }")
                                    .arg(ThemeManager::instance().primary().name()));
    row->addWidget(desktopLyric);
    row->addWidget(m_volume);
    row->addWidget(queue);
    connect(m_volume, &QToolButton::clicked, this,
            [this] { VolumePopover::openAt(m_playUtil, m_volume, Qt::white); });
    connect(queue, &QToolButton::clicked, this, &PlayBar::togglePlayListSheet);
    return column;
}

void PlayBar::showPlayMode(qint64 mode)
{
    m_mode->setGlyph(mode == 1 ? Icons::repeat : mode == 2 ? Icons::repeatOne : Icons::shuffle, QStringLiteral("播放模式"));
    m_mode->setFont(Icons::font(mode == 3 ? 18 : 19));
}

void PlayBar::openDetail()
{
    if (m_playUtil->currentSongId().isEmpty()) {
        ToastUtil::showErrorMessage(QStringLiteral("暂无歌曲可以播放"));
        return;
    }
    framework::Navigation::toNamed(QStringLiteral("/playDetail"));
}

void PlayBar::togglePlayListSheet()
{
    HomeController *home = framework::registry().find<HomeController>();
    SideSheetHost *host = home ? SideSheetHost::of(home->innerContext) : nullptr;
    if (!host)
        return;
    if (host->topKind() == PlayListSheetKind) {
        host->close();
        return;
    }
    host->open(new PlayListSheet(m_playUtil), PlayListSheetKind);
    home->openSideSheetKind = PlayListSheetKind;
}
