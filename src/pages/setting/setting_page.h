#pragma once

#include <QWidget>

class PlayUtil;
class SettingController;

// "/setting": the cache section with its four rows, the sound section, and the four hot-key rows
// with "修改".
class SettingPage : public QWidget
{
    Q_OBJECT
public:
    explicit SettingPage(QWidget *parent = nullptr);

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *cacheSection();
    // The equalizer's row, which opens its page, the choice of output device, even loudness.
    QWidget *soundSection();
    QWidget *hotKeySection();
    QWidget *hotKeyRow(const QString &label, const char *storageKey, int action);

    SettingController *m_controller;
    PlayUtil *m_engine;
    bool m_problemsShown = false;
};
