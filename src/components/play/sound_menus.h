#pragma once

#include <QWidget>

class IconButton;
class QLabel;
class QPushButton;
class SleepTimer;
class SoundState;

// The sleep timer's button: its menu (the lengths, the end of the song, cancelling) opens under
// it, and while the timer runs the remaining time stands beside it and in its accessible name.
class SleepTimerButton : public QWidget
{
    Q_OBJECT
public:
    SleepTimerButton(SleepTimer *timer, const QColor &color, int glyphSize, QWidget *parent);

    IconButton *button() const { return m_button; }
    QLabel *remainingLabel() const { return m_remaining; }

private:
    void openMenu();
    void showRemaining();

    SleepTimer *m_timer;
    IconButton *m_button;
    QLabel *m_remaining;
};

// The speed button: "倍速" at 1×, the speed itself otherwise; its menu lists the speeds.
class SpeedButton : public QWidget
{
    Q_OBJECT
public:
    SpeedButton(SoundState *sound, QWidget *parent);

    QPushButton *button() const { return m_button; }

private:
    void openMenu();

    SoundState *m_sound;
    QPushButton *m_button;
};
