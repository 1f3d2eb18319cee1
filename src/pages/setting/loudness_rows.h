#pragma once

#include <QWidget>

class LoudnessLevel;

// The rows of even loudness on the settings page: the mode as three buttons of which one is
// pressed ("关闭", "按单曲", "按专辑"), and the preamp in dB, usable while the mode is on.
class LoudnessRows : public QWidget
{
    Q_OBJECT
public:
    LoudnessRows(LoudnessLevel *loudness, QWidget *parent = nullptr);

private:
    QWidget *modeRow();
    QWidget *preampRow();

    LoudnessLevel *m_loudness;
};
