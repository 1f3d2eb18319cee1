#pragma once

#include <QWidget>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SearchField;
class SongListController;

// The top of a playlist page: "返回", the cover, name, creation day and song count, "开始播放",
// refresh, the search control and the sort control.
class SongListHeader : public QWidget
{
    Q_OBJECT
public:
    explicit SongListHeader(SongListController *controller, QWidget *parent = nullptr);

    SearchField *searchField() const { return m_searchField; }
    QPushButton *sortButton() const { return m_sort; }

Q_SIGNALS:
    void backRequested();

private:
    QWidget *backBar();
    QWidget *cover();
    void showCover();
    QWidget *texts();
    QWidget *actions();
    QWidget *searchControl();
    void showSortMenu();

    SongListController *m_controller;
    QLabel *m_cover = nullptr;
    QStackedWidget *m_search = nullptr;
    SearchField *m_searchField = nullptr;
    QPushButton *m_sort = nullptr;
};
