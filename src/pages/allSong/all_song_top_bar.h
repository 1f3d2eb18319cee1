#pragma once

#include <QPointer>
#include <QWidget>

class AllSongController;
class QPushButton;
class QStackedWidget;
class QToolButton;
class SearchField;

// The library page's top bar: back (with the folder name), play, refresh; then search, sort and
// batch mode, or in batch mode the selection count, select-all and leave-batch.
class AllSongTopBar : public QWidget
{
    Q_OBJECT
public:
    explicit AllSongTopBar(AllSongController *controller, QWidget *parent = nullptr);

    QPushButton *selectionButton() const { return m_selectionButton; }
    SearchField *searchBox() const { return m_searchBox; }
    // Opens the search box with the cursor in it (the search button, or Ctrl+F on the page).
    void openSearch();

Q_SIGNALS:
    void backRequested();
    // "添加到歌单(已选择N首)" was pressed.
    void batchAddRequested();

private:
    QWidget *leftGroup();
    QWidget *normalGroup();
    QWidget *batchGroup();
    QToolButton *sortButton();
    void playFirstFile();
    void reload();
    void closeSearch();
    void showSelectionCount();

    QPointer<AllSongController> m_controller;
    QStackedWidget *m_right;
    QStackedWidget *m_searchArea = nullptr;
    SearchField *m_searchBox = nullptr;
    QPushButton *m_selectionButton = nullptr;
};
