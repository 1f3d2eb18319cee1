#include "components/play/sound_menus.h"

#include "components/action_menu.h"
#include "framework/ui/icon_button.h"
#include "framework/ui/icons.h"
#include "utils/play/sleep_timer.h"
#include "utils/play/sound_state.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int MenuWidth = 180;
} // namespace

SleepTimerButton::SleepTimerButton(SleepTimer *timer, const QColor &color, int glyphSize, QWidget *parent)
    : QWidget(parent)
    , m_timer(timer)
    , m_button(new IconButton(Icons::timer, QStringLiteral("定时关闭"), glyphSize, this))
    , m_remaining(new QLabel(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(m_button);
    row->addWidget(m_remaining);
    m_remaining->setStyleSheet(QStringLiteral("color: %1; font-size: 11px;").arg(color.name(QColor::HexArgb)));
    connect(m_button, &QToolButton::clicked, this, &SleepTimerButton::openMenu);
    connect(&m_timer->remainingSeconds, &framework::ObservableBase::changed, this, &SleepTimerButton::showRemaining);
    connect(&m_timer->mode, &framework::ObservableBase::changed, this, &SleepTimerButton::showRemaining);
    showRemaining();
}

void SleepTimerButton::openMenu()
{
    auto *menu = new ActionMenu(window(), MenuWidth);
    for (const SleepTimer::Choice &choice : m_timer->choices())
        menu->addAction(choice.text, choice.run, choice.current);
    // Opens above the button: the play bar sits at the bottom of the window.
    menu->popup(m_button->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
}

void SleepTimerButton::showRemaining()
{
    const bool running = m_timer->mode() != SleepTimer::Off;
    const QString text = running ? SleepTimer::remainingText(m_timer->remainingSeconds()) : QString();
    m_remaining->setText(text);
    m_remaining->setVisible(running);
    m_button->setAccessibleName(running ? QStringLiteral("定时关闭，") + text : QStringLiteral("定时关闭"));
}

SpeedButton::SpeedButton(SoundState *sound, QWidget *parent)
    : QWidget(parent)
    , m_sound(sound)
    , m_button(new QPushButton(this))
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(m_button);
    m_button->setCursor(Qt::PointingHandCursor);
    framework::observe(m_sound->speed, this, [this](double speed) {
        m_button->setText(speed == 1.0 ? QStringLiteral("倍速") : SoundState::speedText(speed));
        m_button->setAccessibleName(QStringLiteral("播放速度 ") + SoundState::speedText(speed));
    });
    connect(m_button, &QPushButton::clicked, this, &SpeedButton::openMenu);
}

void SpeedButton::openMenu()
{
    auto *menu = new ActionMenu(window(), MenuWidth / 2);
    for (double speed : SoundState::speedChoices())
        menu->addAction(SoundState::speedText(speed), [this, speed] { m_sound->setSpeed(speed); }, speed == m_sound->speed());
    menu->popup(m_button->mapToGlobal(QPoint(0, 0)) - QPoint(0, menu->sizeHint().height()));
}
