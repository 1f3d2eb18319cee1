#pragma once

#include <QObject>

#include <optional>

class QMenu;
class QSystemTrayIcon;
class SleepTimer;

// The tray icon of the home window with its menu: the sleep timer ("定时关闭") and
// "退出Lumora音乐". A left click asks for the window, the right button opens the menu.
class HomeTray : public QObject
{
    Q_OBJECT
public:
    static inline const QString QuitItem = QStringLiteral("退出Lumora音乐");

    explicit HomeTray(QObject *parent = nullptr);
    ~HomeTray() override;

    // Whether the desktop shows tray icons (many Linux desktops do not).
    static bool isAvailable();
    // Tests stand in for a desktop with or without a tray; nullopt asks the platform again.
    static void overrideAvailability(std::optional<bool> available);

    QMenu *menu() const { return m_menu; }
    // Adds the sleep timer's entries, as they stand each time the menu opens.
    void addSleepTimer(SleepTimer *timer);

Q_SIGNALS:
    void showWindowRequested();
    void quitRequested();

private:
    QMenu *m_menu;
    QSystemTrayIcon *m_icon;
};
