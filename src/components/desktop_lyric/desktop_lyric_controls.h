#pragma once

#include <QPointer>
#include <QWidget>

class DesktopLyricController;
class IconButton;
class PlayUtil;

// The row of buttons the desktop lyric window shows under the pointer: previous, play/pause,
// next, text size − / +, colour, custom colours, one or two lines, lock, the main window, close.
class DesktopLyricControls : public QWidget
{
    Q_OBJECT
public:
    DesktopLyricControls(PlayUtil *playUtil, DesktopLyricController *controller, QWidget *parent);

    IconButton *lockButton() const { return m_lock; }

Q_SIGNALS:
    void mainWindowRequested();

private:
    IconButton *button(const QString &glyph, const QString &name);

    QPointer<PlayUtil> m_playUtil;
    DesktopLyricController *m_controller;
    IconButton *m_lock = nullptr;
};
