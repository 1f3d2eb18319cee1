#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AllSongListView;
class SongListController;
class SongListHeader;
class QStackedWidget;

// One playlist: the header, the column titles and the rows (or "暂无歌曲"). Each page makes its
// own controller, registered under the page's tag, and tells the home window that tag whenever
// it shows.
class SongListPage : public QWidget
{
    Q_OBJECT
public:
    explicit SongListPage(QWidget *parent = nullptr);

    const QString &pageTag() const { return m_pageTag; }
    SongListController *controller() const { return m_controller; }
    SongListHeader *header() const { return m_header; }
    AllSongListView *listView() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    QWidget *columnHeader();
    QWidget *emptyState();
    void showListOrEmpty();
    void showRowMenu(int row, const QPoint &globalPos);
    void noteTag();

    QString m_pageTag;
    QPointer<SongListController> m_controller;
    SongListHeader *m_header;
    AllSongListView *m_list;
    QStackedWidget *m_body;
};
