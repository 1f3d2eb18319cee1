#pragma once

#include <QPointer>
#include <QWidget>

class ActionMenu;
class CollectionListModel;
class CollectionOperateComponents;
class CollectionRowDelegate;
class HomeController;
class QLabel;
class QPushButton;
class RowListView;
class QVariantAnimation;

// The home window's sidebar: the home and library entries, the "我的歌单" header with refresh and
// create, and the playlists (or the empty line inviting to create one).
class HomeSidebar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Width = 290;

    HomeSidebar(HomeController *home, CollectionOperateComponents *collections, QWidget *parent = nullptr);

    RowListView *listView() const { return m_list; }
    QLabel *emptyLine() const { return m_empty; }

Q_SIGNALS:
    void addRequested();
    // The right-click menu's entries; the playlist rename and delete dialogs answer them.
    void renameRequested(qint64 collectionId, const QString &name);
    void deleteRequested(qint64 collectionId);

private:
    QPushButton *entry(const QString &icon, const QString &title, const QString &subtitle);
    QWidget *header();
    void listChanged();
    void markOpenPage();
    void showRowMenu(const QPoint &at);

    HomeController *m_home;
    CollectionOperateComponents *m_collections;
    CollectionListModel *m_model;
    CollectionRowDelegate *m_delegate;
    QPushButton *m_homeEntry;
    QPushButton *m_libraryEntry;
    RowListView *m_list;
    QLabel *m_empty;
    QVariantAnimation *m_fade;
    QPointer<ActionMenu> m_menu;
};
