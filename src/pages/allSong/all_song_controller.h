#pragma once

#include "framework/controller.h"
#include "framework/observable.h"
#include "models/drive_list_item.h"
#include "models/song.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

class PlayUtil;

// One library page's state: one drive folder listed page by page (or searched), its sort order,
// the batch selection, and the hand-over of its songs to the player.
class AllSongController : public framework::Controller
{
    Q_OBJECT
public:
    // Arguments of a sub-folder page: "parentFileId" and "parentFileName"; none for the library root.
    explicit AllSongController(QVariantMap arguments, QObject *parent = nullptr);

    template<typename T>
    using Value = framework::Observable<T>;

    Value<qint64> sortType{1};
    Value<bool> isLoading{true};
    Value<bool> isLoadError{false};
    Value<bool> isAllLoaded{false};
    Value<QString> folderName{QStringLiteral("加载中")};
    Value<bool> isBatchMode{false};
    Value<bool> isSearchMode{false};
    Value<QString> searchText;

    const QList<DriveListItem> &driveList() const { return m_driveList; }
    bool isEmptyFolder() const { return m_isEmptyFolder; }
    const QString &parentFileId() const { return m_parentFileId; }
    const std::optional<QString> &nextMarker() const { return m_nextMarker; }
    const QList<Song> &selectedSongs() const { return m_selectedSongs; }
    const QStringList &selectedFileIds() const { return m_selectedFileIds; }
    bool isSelected(const QString &fileId) const { return m_selectedSet.contains(fileId); }
    // Index of the first file of the loaded list, -1 when it holds none.
    int firstFileIndex() const;

    void onInit() override;

    QCoro::Task<> refresh();
    QCoro::Task<> getData(bool loadMore);
    // Empties the loaded list at once (before a reload the user asked for).
    void clearList();
    void changeSortType(qint64 type);
    // The list was scrolled (or wheeled) while at its very bottom.
    void onScrolledToBottom();

    // A keystroke in the search box: with the drive index, the songs of the whole library that
    // match are listed at once, from every folder.
    void searchAsYouType(const QString &text);
    // The folder of a row listed by the whole-library search; "" for other rows.
    QString resultFolder(int row) const { return m_resultFolders.value(row); }

    // The song of a listed file, made through its queue entry, so that a file listed without a
    // size or an extension still plays, queues and selects (with 0 and "").
    static Song songOf(const DriveListItem &item);

    // Plays the file at `index` at once; the queue of every listed file is built off the UI thread
    // (a large folder takes tens of milliseconds) and set when ready, unless a later choice came.
    QCoro::Task<> playIndex(int index);
    void nextToPlay(int index);

    // Drops a deleted file from the loaded list: the row at `index` when it still holds the file,
    // else the file wherever the list has moved it.
    void removeFromList(int index, const QString &fileId);

    void setBatchMode(bool on);
    void addSelectedSong(const QString &fileId, const Song &song);
    void removeSelectedSong(const QString &fileId);
    void selectAll();

Q_SIGNALS:
    // The loaded list or the empty-folder state changed.
    void listChanged();
    // The batch selection changed.
    void selectionChanged();

private:
    // The first page from the local index when it holds the folder whole: true when it did (or
    // when a later reload took over), false to ask the drive.
    QCoro::Task<bool> readFromIndex();
    // Lists the whole-library search's results for `text`; false when that search is not ready.
    bool showIndexResults(const QString &text);
    void applyPage(const QList<DriveListItem> &items, bool firstPage, const std::optional<QString> &marker,
                   bool loadMore);
    void logSelection() const;
    PlayUtil *playUtil() const;

    QList<DriveListItem> m_driveList;
    bool m_isEmptyFolder = false;
    QString m_parentFileId;
    std::optional<QString> m_nextMarker;
    QVariantMap m_arguments;
    // The list holds the whole-library search's results, and their folders.
    bool m_indexResults = false;
    QStringList m_resultFolders;
    bool m_waitingForSearch = false;
    // A reload drops the replies of the requests made before it.
    quint64 m_generation = 0;
    quint64 m_playRequest = 0;
    QList<Song> m_selectedSongs;
    QStringList m_selectedFileIds;
    QSet<QString> m_selectedSet;
};
