#include "components/play/play_progress_bar.h"

#include "framework/ui/paced_refresh.h"
#include "framework/ui/theme_manager.h"
#include "platform/console.h"
#include "utils/common_util.h"
#include "utils/play_util.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProxyStyle>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {
QCoro::Task<> seekThenRelease(QPointer<PlayUtil> playUtil, qint64 positionMs)
{
    if (!playUtil)
        co_return;
    auto seeking = playUtil->seek(positionMs);
    co_await std::move(seeking);
    if (playUtil)
        playUtil->isDragging.set(false);
}

// A left press on the track puts the thumb under the pointer and starts a drag there, instead of
// moving by a page.
class JumpToPressStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget, QStyleHintReturn *answer) const override
    {
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

QSlider *slider(QWidget *parent)
{
    auto *s = new QSlider(Qt::Horizontal, parent);
    s->setRange(0, 0);
    return s;
}

// How close a reported position must come to a seek's target to count as the seek having landed.
constexpr qint64 LandedWithinMs = 1000;
// A seek that has not landed by then shows the reported position again.
constexpr int SeekPatienceMs = 5000;
// The labels change a few times a second; the thumb follows at display rate only on a song short
// enough for it to move a pixel in less than that.
constexpr int LabelPaceMs = 250;
constexpr int FramePaceMs = 16;
} // namespace

PlayProgressBar::PlayProgressBar(PlayUtil *playUtil, Look look, QWidget *parent)
    : QWidget(parent)
    , m_playUtil(playUtil)
    , m_buffer(slider(this))
    , m_position(slider(this))
    , m_positionLabel(new QLabel(this))
    , m_durationLabel(new QLabel(this))
    , m_seekPatience(new QTimer(this))
    , m_refresh(new framework::PacedRefresh(this, [this] { showValues(); }, LabelPaceMs))
    , m_paceMs(LabelPaceMs)
{
    m_buffer->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_buffer->setFocusPolicy(Qt::NoFocus);
    m_buffer->setAccessibleName(QString());
    m_position->setAccessibleName(QStringLiteral("播放进度"));
    auto *jumpStyle = new JumpToPressStyle;
    jumpStyle->setParent(m_position);
    m_position->setStyle(jumpStyle);
    m_position->setSingleStep(5000);
    m_position->setPageStep(30000);
    m_seekPatience->setSingleShot(true);
    m_seekPatience->setInterval(SeekPatienceMs);
    connect(m_seekPatience, &QTimer::timeout, this, [this] {
        m_seekTarget.reset();
        showValues();
    });
    if (look == Look::Bottom) {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(m_positionLabel);
        row->addWidget(sliders(), 1);
        row->addWidget(m_durationLabel);
    } else {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->addWidget(sliders());
        auto *labels = new QHBoxLayout;
        labels->addWidget(m_positionLabel);
        labels->addStretch();
        labels->addWidget(m_durationLabel);
        column->addLayout(labels);
    }
    styleFor(look);
    const std::initializer_list<const framework::ObservableBase *> shown{
        &playUtil->position,   &playUtil->duration,     &playUtil->bufferedPosition,
        &playUtil->isDragging, &playUtil->dragPosition, &playUtil->durationText};
    for (const framework::ObservableBase *value : shown)
        m_refresh->watch(*value);
    connect(m_position, &QSlider::sliderPressed, this, &PlayProgressBar::startDrag);
    connect(m_position, &QSlider::sliderMoved, this, [this](int value) { m_playUtil->dragPosition.set(value); });
    connect(m_position, &QSlider::sliderReleased, this, &PlayProgressBar::endDrag);
    connect(m_position, &QSlider::actionTriggered, this, &PlayProgressBar::stepByKey);
    connect(&playUtil->currentSongId, &framework::ObservableBase::changed, this, [this] { m_seekTarget.reset(); });
    showValues();
}

void PlayProgressBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_playUtil)
        m_playUtil->askPositionPace(this, m_paceMs);
}

void PlayProgressBar::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (m_playUtil)
        m_playUtil->askPositionPace(this, 0);
}

QWidget *PlayProgressBar::sliders()
{
    auto *stack = new QWidget(this);
    auto *grid = new QGridLayout(stack);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(m_buffer, 0, 0);
    grid->addWidget(m_position, 0, 0);
    m_position->raise();
    return stack;
}

void PlayProgressBar::styleFor(Look look)
{
    const QString primary = ThemeManager::instance().primary().name();
    const bool bottom = look == Look::Bottom;
    // The whole track shows from start to end, also with nothing loaded; what is buffered shows
    // darker on it, and the played part in the accent on top.
    const QString track = bottom ? QStringLiteral("#e6e6e6") : QStringLiteral("rgba(255,255,255,45)");
    const QString buffered = bottom ? QStringLiteral("#c4c4c4") : QStringLiteral("rgba(255,255,255,100)");
    const QString active = bottom ? primary : QStringLiteral("rgba(255,255,255,220)");
    const QString label = bottom ? QStringLiteral("color: #636363; font-size: 11px;")
                                 : QStringLiteral("color: rgba(255,255,255,180); font-size: 11px;");
    m_buffer->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 4px; background: %1; border-radius: 2px; }"
        "QSlider::sub-page:horizontal { background: %2; border-radius: 2px; }"
        "QSlider::handle:horizontal { width: 0px; }").arg(track, buffered));
    m_position->setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal { height: 2px; background: transparent; }"
        "QSlider::sub-page:horizontal { background: %1; border-radius: 1px; }"
        "QSlider::handle:horizontal { background: %1; width: 10px; margin: -4px 0; border-radius: 5px; }").arg(active));
    m_positionLabel->setStyleSheet(label);
    m_durationLabel->setStyleSheet(label);
}

void PlayProgressBar::showValues()
{
    if (!m_playUtil)
        return;
    const PlayUtil &p = *m_playUtil;
    const int duration = int(p.duration());
    m_buffer->setRange(0, duration);
    m_buffer->setValue(int(std::min(p.bufferedPosition(), p.duration())));
    m_position->setRange(0, duration);
    const int pace = std::clamp(duration / std::max(1, m_position->width()), FramePaceMs, LabelPaceMs);
    if (pace != m_paceMs) {
        m_paceMs = pace;
        m_refresh->setInterval(pace);
        m_playUtil->askPositionPace(this, pace);
    }
    if (m_seekTarget && std::abs(p.position() - *m_seekTarget) <= LandedWithinMs) {
        m_seekTarget.reset();
        m_seekPatience->stop();
    }
    // Until the player reports a position near the target, the thumb stays where it was let go.
    const qint64 shown = p.isDragging() ? p.dragPosition()
                         : m_seekTarget ? *m_seekTarget
                                        : std::min(p.position(), p.duration());
    if (!m_position->isSliderDown())
        m_position->setValue(int(shown));
    m_positionLabel->setText(CommonUtil::clockText(CommonUtil::durationText(p.position())));
    m_durationLabel->setText(CommonUtil::clockText(p.durationText()));
}

void PlayProgressBar::startDrag()
{
    Console::print(QStringLiteral("onChangeStart:") + QString::number(m_position->value()));
    m_playUtil->dragPosition.set(m_position->value());
    m_playUtil->isDragging.set(true);
}

void PlayProgressBar::endDrag()
{
    Console::print(QStringLiteral("onChangeEnd:") + QString::number(m_position->value()));
    seekTo(m_position->value());
}

void PlayProgressBar::seekTo(qint64 positionMs)
{
    m_seekTarget = positionMs;
    m_seekPatience->start();
    seekThenRelease(m_playUtil, positionMs);
}

void PlayProgressBar::stepByKey(int action)
{
    // Arrow, page and Home/End keys move the thumb without a drag: seek to where it went.
    if (action == QAbstractSlider::SliderMove || action == QAbstractSlider::SliderNoAction || m_position->isSliderDown())
        return;
    seekTo(m_position->sliderPosition());
}
