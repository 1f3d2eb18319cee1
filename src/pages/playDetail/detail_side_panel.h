#pragma once

#include <QPointer>
#include <QWidget>

class PlayUtil;
class QListView;

// An overlay over the whole detail page: a transparent mask and, at the right edge, a panel 400
// wide and as high as the page on a dark backdrop, holding `content` above the hint line
// "关闭侧边栏". A click on the mask, on the hint or Escape closes it; it deletes itself then.
class DetailSidePanel : public QWidget
{
    Q_OBJECT
public:
    static constexpr int PanelWidth = 400;

    DetailSidePanel(QWidget *content, QWidget *page);
    QWidget *panel() const { return m_panel; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void place();

    QWidget *m_panel;
};

// The play queue in the detail page's side panel: "播放列表", then one 40-high row per entry, the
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
