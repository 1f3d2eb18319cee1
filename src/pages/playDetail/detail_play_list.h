#pragma once

#include <QPointer>
#include <QWidget>

class PlayUtil;
class QListView;

// The play queue in the detail page's overlay panel: "播放列表", then one 40-high row per entry, the
// loaded one bold white and the others dimmer; a click plays the entry. Once shown it scrolls
// so the loaded entry stands three rows below the top.
class DetailPlayList : public QWidget
{
    Q_OBJECT
public:
    explicit DetailPlayList(PlayUtil *playUtil, QWidget *parent = nullptr);
    QListView *list() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QPointer<PlayUtil> m_playUtil;
    QListView *m_list;
    bool m_scrolled = false;
};
