#pragma once

#include "framework/ui/popover.h"

class HomeController;
class QPushButton;

// The popup under the account button: the signed-in address (masked) with "退出Lumora账号",
// the drive with a button that signs out of it or starts its authorisation, and "退出Lumora音乐",
// which ends the program (the one way out on a desktop without a tray).
class AccountPopup : public Popover
{
    Q_OBJECT
public:
    static constexpr int Width = 300;

    AccountPopup(HomeController *home, QWidget *parent);
    // Opens below `anchor`, right-aligned with it.
    void showBelow(QWidget *anchor);

    QPushButton *exitAccountButton() const { return m_exitAccount; }
    QPushButton *driveButton() const { return m_drive; }
    QPushButton *quitButton() const { return m_quit; }

private:
    void onDriveButton();

    HomeController *m_home;
    QPushButton *m_exitAccount;
    QPushButton *m_drive;
    QPushButton *m_quit;
};
