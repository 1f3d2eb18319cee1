#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>

class CollectionOperateComponents;
class HomeController;
class HomeNavigatorObserver;
class HomeSidebar;
class HomeTitleBar;
class QVBoxLayout;

namespace framework {
class Navigator;
}

// The main window once signed in: the title bar, the sidebar beside the nested navigator inside
// the side-sheet host, and the play bar's place at the bottom.
class HomePage : public QWidget
{
    Q_OBJECT
public:
    explicit HomePage(QWidget *parent = nullptr);
    ~HomePage() override;

    // The bottom play bar; the page takes it.
    void setPlayBar(QWidget *playBar);
    // Opens the create-playlist dialog, or refuses with the drive guard.
    void addCollection();
    // The play bar's "添加到歌单": the add-to-playlist sheet for the loaded song.
    void addPlayingSongToPlaylist();

    framework::Navigator *nestedNavigator() const { return m_nested; }
    HomeSidebar *sidebar() const { return m_sidebar; }
    HomeTitleBar *titleBar() const { return m_titleBar; }

private:
    QWidget *body();
    void connectTitleBar();

    QPointer<HomeController> m_home;
    CollectionOperateComponents *m_collections;
    std::unique_ptr<HomeNavigatorObserver> m_observer;
    HomeTitleBar *m_titleBar;
    HomeSidebar *m_sidebar = nullptr;
    framework::Navigator *m_nested = nullptr;
    QVBoxLayout *m_playBarSlot;
};
