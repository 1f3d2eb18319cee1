#pragma once

#include <QWidget>

#include <functional>

class CollectionOperateComponents;
class QLabel;
class QPushButton;
class QStandardItemModel;
class RowListView;

// The playlists of a membership or favourites sheet, one row each with a check box and the name
// ("暂无歌单，快去创建吧" when there are none, the load error and "重试" when the ticks could not be
// read). A click, Space, Enter or a reader's press or toggle action on a row toggles it.
class CollectionTickList : public QWidget
{
    Q_OBJECT
public:
    struct Rules
    {
        std::function<bool(qint64)> isTicked;
        std::function<void(qint64)> toggle;
        // While true the list shows nothing (the memberships are not loaded yet).
        std::function<bool()> isLoading = [] { return false; };
        // Not empty when the ticks could not be read: shown in place of the rows, with a retry.
        std::function<QString()> loadError = [] { return QString(); };
        std::function<void()> retry = [] {};
    };

    CollectionTickList(CollectionOperateComponents *collections, Rules rules, bool dark, QWidget *parent = nullptr);

    RowListView *listView() const { return m_list; }
    // Rebuilds the rows from the playlists and the rules.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void toggleRow(int row);

    CollectionOperateComponents *m_collections;
    Rules m_rules;
    QStandardItemModel *m_model;
    RowListView *m_list;
    QLabel *m_empty;
    QPushButton *m_retry;
};
