#pragma once

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <QWidget>

class AllSongController;
class AllSongFooter;
class AllSongListModel;
class AllSongListView;
class AllSongTopBar;
class QLabel;
class QStackedWidget;

namespace framework {
class Navigator;
}

// One folder of the music library: top bar, column header, the rows (or the empty state) and
// the footer line. Each page makes its own controller, registered under the page's tag.
class AllSongPage : public QWidget
{
    Q_OBJECT
public:
    // `arguments`: "parentFileId" and "parentFileName" of a sub-folder; none for the library root.
    explicit AllSongPage(const QVariantMap &arguments = {}, QWidget *parent = nullptr);

    const QString &pageTag() const { return m_pageTag; }
    AllSongController *controller() const { return m_controller; }
    AllSongTopBar *topBar() const { return m_topBar; }
    AllSongListView *listView() const { return m_list; }
    AllSongFooter *footer() const { return m_footer; }

private:
    void onTap(int row);
    void onDoubleTap(int row);
    // Enter or a reader's press action: a folder opens, a file plays; in batch mode the tap.
    void onActivate(int row);
    void onLongPress(int row);
    void onContextMenu(int row, const QPoint &globalPos);
    void openFolder(int row);
    void toggleSelection(int row);
    void showListOrEmpty();
    QWidget *columnHeader();
    QWidget *emptyState();
    // The walk of the drive index, while its first walk runs or when part of a walk failed.
    QWidget *indexStatusLine();
    static QPixmap emptyPicture();
    // The navigator this page was pushed on: sub-folders are pushed there and back pops it.
    framework::Navigator *navigator() const;

    QString m_pageTag;
    QPointer<AllSongController> m_controller;
    AllSongTopBar *m_topBar;
    AllSongListModel *m_model;
    AllSongListView *m_list;
    QStackedWidget *m_body;
    QLabel *m_emptyPicture = nullptr;
    AllSongFooter *m_footer;
};
