#include "pages/home/home_tray.h"

#include "utils/play/sleep_timer.h"

#include <QMenu>
#include <QSystemTrayIcon>

namespace {
std::optional<bool> s_availability;
}

HomeTray::HomeTray(QObject *parent)
    : QObject(parent)
    , m_menu(new QMenu)
    , m_icon(new QSystemTrayIcon(QIcon(QStringLiteral(":/img/tray_icon.svg")), this))
{
    QAction *quit = m_menu->addAction(QuitItem);
    quit->setObjectName(QuitItem);
    connect(quit, &QAction::triggered, this, &HomeTray::quitRequested);
    m_icon->setContextMenu(m_menu);
    connect(m_icon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger)
            Q_EMIT showWindowRequested();
    });
    if (QSystemTrayIcon::isSystemTrayAvailable())
        m_icon->show();
}

HomeTray::~HomeTray()
{
    delete m_menu;
}

void HomeTray::addSleepTimer(SleepTimer *timer)
{
    QMenu *sleep = new QMenu(QStringLiteral("定时关闭"), m_menu);
    m_menu->insertMenu(m_menu->actions().value(0), sleep);
    connect(sleep, &QMenu::aboutToShow, sleep, [sleep, timer] {
        sleep->clear();
        for (const SleepTimer::Choice &choice : timer->choices()) {
            QAction *action = sleep->addAction(choice.text, sleep, choice.run);
            action->setCheckable(choice.current);
            action->setChecked(choice.current);
        }
    });
}

bool HomeTray::isAvailable()
{
    return s_availability.value_or(QSystemTrayIcon::isSystemTrayAvailable());
}

void HomeTray::overrideAvailability(std::optional<bool> available)
{
    s_availability = available;
}
