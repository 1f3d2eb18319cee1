#pragma once

#include <QWidget>

class Equalizer;
class QButtonGroup;

// "/equalizer": the equalizer switched on or off, its presets and the custom curve as ten
// vertical sliders. Every change is heard at once while a song plays.
class EqualizerPage : public QWidget
{
    Q_OBJECT
public:
    explicit EqualizerPage(QWidget *parent = nullptr);

private:
    QWidget *presetRow();
    QWidget *bandRow();
    QWidget *band(int index, QWidget *parent);

    Equalizer *m_equalizer = nullptr;
    QButtonGroup *m_presets = nullptr;
};
