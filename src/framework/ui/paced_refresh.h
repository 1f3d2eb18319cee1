#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

class QWidget;

namespace framework {

class ObservableBase;

// Applies values that change many times a second (the play position) to a widget at a bounded
// pace, and only while the widget can be seen. The first change after a quiet spell is applied at
// once, later ones at most once per interval; a change made while the widget or its window is
// hidden or minimised waits until it shows again, with no timer running in between.
class PacedRefresh : public QObject
{
public:
    PacedRefresh(QWidget *widget, std::function<void()> refresh, int intervalMs);

    void setInterval(int ms);
    // Every change of `value` asks for a refresh.
    void watch(const ObservableBase &value);
    void request();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool canBeSeen() const;
    void applyPending();

    QWidget *m_widget;
    std::function<void()> m_refresh;
    QTimer m_pace;
    bool m_pending = false;
};

} // namespace framework
