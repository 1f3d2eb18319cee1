#pragma once

#include <QWidget>

class CollectionOperateComponents;
class QLabel;
class QListView;

// The home window's first page, "歌单列表": one tile per playlist. A click on a tile opens the
// playlist, a click on its play button (or Space) plays it; Enter opens the focused tile.
class IndexPage : public QWidget
{
    Q_OBJECT
public:
    explicit IndexPage(QWidget *parent = nullptr);

    QListView *grid() const { return m_grid; }
    QLabel *emptyLine() const { return m_empty; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void listChanged();
    void onClicked(const QModelIndex &index);

    CollectionOperateComponents *m_collections;
    QListView *m_grid;
    QLabel *m_empty;
    // Where the last press on the grid was: a click on a tile's play button plays it.
    QPoint m_pressedAt;
};
