#include "pages/allSong/all_song_controller.h"

#include "framework/registry.h"
#include "models/record_fields.h"
#include "pages/allSong/added_song_controller.h"
#include "pages/allSong/library_query.h"
#include "platform/console.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/dio_util.h"
#include "utils/drive_files.h"
#include "utils/drive_index/drive_walker.h"
#include "utils/drive_index/index_search.h"
#include "utils/drive_index/library_index.h"
#include "utils/play_util.h"

#include <algorithm>

#include <QCoroFuture>
#include <QJsonArray>
#include <QPointer>
#include <QtConcurrent>

namespace {
const Logger s_log("AllSongController");
// Results of the whole-library search shown at once: more than anyone scrolls through.
constexpr int SearchResultLimit = 500;

std::optional<QString> markerOf(const QJsonObject &reply)
{
    const QJsonValue marker = reply.value(QStringLiteral("next_marker"));
    return marker.isString() ? std::optional<QString>(marker.toString()) : std::nullopt;
}

// The entry of a listed file in a queue made from the whole list: the five fields alone.
PlayUtil::Entry entryOf(const DriveListItem &item)
{
    PlayUtil::Entry entry;
    entry.insert(QStringLiteral("songId"), item.fileId);
    entry.insert(QStringLiteral("songName"), item.name);
    entry.insert(QStringLiteral("fileSize"), item.size.value_or(0));
    entry.insert(QStringLiteral("fileExtension"), item.fileExtension.value_or(QString()));
    entry.insert(QStringLiteral("createTime"), item.createdAt);
    return entry;
}

struct ListQueue
{
    QList<PlayUtil::Entry> entries;
    int start = -1;
};

// Every file of the list (folders left out) in list order, and where the chosen one stands.
ListQueue queueOfList(const QList<DriveListItem> &list, const QString &chosenId)
{
    ListQueue queue;
    for (const DriveListItem &item : list) {
        if (!item.isFile)
            continue;
        if (queue.start < 0 && item.fileId == chosenId)
            queue.start = int(queue.entries.size());
        queue.entries.append(entryOf(item));
    }
    return queue;
}
} // namespace

AllSongController::AllSongController(QVariantMap arguments, QObject *parent)
    : Controller(parent)
    , m_arguments(std::move(arguments))
{
}

void AllSongController::onInit()
{
    sortType.set(Settings::sortTypeOfAllMusic.get());
    const QString argumentId = m_arguments.value(QStringLiteral("parentFileId")).toString();
    if (argumentId.isEmpty()) {
        folderName.set(QStringLiteral("音乐库"));
        m_parentFileId = Settings::musicLibraryFileId.get();
        s_log.fine(QStringLiteral("传递来的参数为空"));
    } else {
        m_parentFileId = argumentId;
        folderName.set(m_arguments.value(QStringLiteral("parentFileName")).toString());
        s_log.fine(QStringLiteral("parentFileId: ") + m_parentFileId);
        s_log.fine(QStringLiteral("parentFileName: ") + folderName());
    }
    if (LibraryIndex *index = LibraryIndex::current()) {
        connect(index->walker(), &DriveWalker::folderStored, this, [this](const QString &folderId) {
            if (folderId == m_parentFileId && !isSearchMode())
                refresh();
        });
    }
    refresh();
}

QCoro::Task<> AllSongController::refresh()
{
    m_nextMarker.reset();
    ++m_generation;
    s_log.fine(QStringLiteral("refresh触发了"));
    if (auto *added = framework::registry().find<AddedSongController>())
        added->onInit();
    auto loading = getData(false);
    co_await std::move(loading);
}

QCoro::Task<> AllSongController::getData(bool loadMore)
{
    if (loadMore && m_nextMarker && m_nextMarker->isEmpty()) {
        isAllLoaded.set(true);
        co_return;
    }
    isLoading.set(true);
    isAllLoaded.set(false);
    isLoadError.set(false);
    if (m_isEmptyFolder) {
        m_isEmptyFolder = false;
        Q_EMIT listChanged();
    }
    QPointer<AllSongController> self(this);
    const quint64 generation = m_generation;
    const bool firstPage = !m_nextMarker.has_value();
    const QString text = isSearchMode() ? searchText() : QString();
    if (firstPage && text.isEmpty()) {
        auto reading = readFromIndex();
        const bool read = co_await std::move(reading);
        if (!self || generation != m_generation || read)
            co_return;
    }
    if (firstPage && !text.isEmpty() && showIndexResults(text))
        co_return;
    const QJsonObject body = LibraryQuery::pageRequestBody(Settings::driveId.get(), m_parentFileId, m_nextMarker,
                                                           sortType(), text);
    bool failed = false;
    try {
        auto request = DioUtil::instance().request(LibraryQuery::pageRequestPath(text), DioMethod::post, QVariantMap(),
                                                   body, nullptr, DriveFiles::driveOptions());
        const DioBody reply = co_await std::move(request);
        if (!self || generation != m_generation)
            co_return;
        const QJsonObject object = reply.object();
        const QList<DriveListItem> items = LibraryQuery::pageItems(object);
        applyPage(items, firstPage, markerOf(object), loadMore);
    } catch (const DioException &error) {
        s_log.fine(QStringLiteral("调用者发现异常：") + error.toString());
        failed = true;
    } catch (const RecordError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + QString::fromUtf8(error.what()));
        failed = true;
    }
    if (!self || generation != m_generation)
        co_return;
    if (failed)
        isLoadError.set(true);
    isLoading.set(false);
}

QCoro::Task<bool> AllSongController::readFromIndex()
{
    const LibraryIndex *index = LibraryIndex::current();
    if (!index)
        co_return false;
    QPointer<AllSongController> self(this);
    const quint64 generation = m_generation;
    const LibraryQuery::SortOrder order = LibraryQuery::sortOrder(sortType());
    QFuture<LibraryIndex::FolderRead> reading =
        index->folderItems(m_parentFileId, {order.field == QStringLiteral("name_enhanced"), order.direction == QStringLiteral("DESC")});
    const LibraryIndex::FolderRead read = co_await reading;
    if (!self || generation != m_generation)
        co_return true;
    if (!read.ok() || !read.value) {
        if (!read.ok())
            s_log.fine(QStringLiteral("索引中读取失败：") + read.error);
        co_return false;
    }
    // The whole folder is at hand: the list ends here, as after the drive's last page.
    applyPage(*read.value, true, QString(), false);
    isLoading.set(false);
    co_return true;
}

void AllSongController::applyPage(const QList<DriveListItem> &items, bool firstPage,
                                  const std::optional<QString> &marker, bool loadMore)
{
    m_indexResults = false;
    m_resultFolders.clear();
    if (firstPage) {
        m_driveList = items;
        m_isEmptyFolder = items.isEmpty();
    } else {
        m_driveList.append(items);
    }
    m_nextMarker = marker;
    s_log.fine(QStringLiteral("getData"));
    Q_EMIT listChanged();
    if (loadMore && m_nextMarker && m_nextMarker->isEmpty())
        isAllLoaded.set(true);
}

void AllSongController::searchAsYouType(const QString &text)
{
    searchText.set(text);
    LibraryIndex *index = LibraryIndex::current();
    if (!isSearchMode() || !index)
        return;
    if (text.trimmed().isEmpty()) {
        refresh();
        return;
    }
    IndexSearch *search = index->search();
    if (!search->isReady()) {
        if (!std::exchange(m_waitingForSearch, true)) {
            connect(search, &IndexSearch::ready, this, [this] {
                m_waitingForSearch = false;
                if (isSearchMode() && !searchText().trimmed().isEmpty())
                    showIndexResults(searchText());
            }, Qt::SingleShotConnection);
            search->load();
        }
        return;
    }
    showIndexResults(text);
}

bool AllSongController::showIndexResults(const QString &text)
{
    const LibraryIndex *index = LibraryIndex::current();
    if (!index || !index->search()->isReady())
        return false;
    // Replies of drive requests still on their way are dropped.
    ++m_generation;
    IndexSearch::Result result = index->search()->search(text, SearchResultLimit);
    m_driveList = std::move(result.items);
    m_resultFolders = std::move(result.folders);
    m_indexResults = true;
    m_isEmptyFolder = m_driveList.isEmpty();
    m_nextMarker = QString();
    isLoadError.set(false);
    isAllLoaded.set(false);
    isLoading.set(false);
    Q_EMIT listChanged();
    return true;
}

void AllSongController::clearList()
{
    m_driveList.clear();
    Q_EMIT listChanged();
}

void AllSongController::changeSortType(qint64 type)
{
    sortType.set(type);
    Settings::sortTypeOfAllMusic.set(type);
    refresh();
}

void AllSongController::onScrolledToBottom()
{
    Console::print(QStringLiteral("触底了"));
    if (isLoading() || isLoadError() || isAllLoaded()) {
        Console::print(QStringLiteral("不执行操作"));
        return;
    }
    getData(true);
}

int AllSongController::firstFileIndex() const
{
    for (int i = 0; i < m_driveList.size(); ++i) {
        if (m_driveList.at(i).isFile)
            return i;
    }
    return -1;
}

Song AllSongController::songOf(const DriveListItem &item)
{
    return Song::fromJson(entryOf(item));
}

PlayUtil *AllSongController::playUtil() const
{
    return framework::registry().find<PlayUtil>();
}

QCoro::Task<> AllSongController::playIndex(int index)
{
    PlayUtil *player = playUtil();
    if (!player || index < 0 || index >= m_driveList.size() || !m_driveList.at(index).isFile)
        co_return;
    const DriveListItem &chosen = m_driveList.at(index);
    // A song found by the drive's search of this folder joins the queue; the whole-library
    // search's results become the queue, as a folder's songs do.
    if (isSearchMode() && !m_indexResults) {
        player->playAfterCurrent(songOf(chosen).toJson());
        co_return;
    }
    player->play(songOf(chosen));
    const quint64 request = ++m_playRequest;
    QPointer<AllSongController> self(this);
    QFuture<ListQueue> building = QtConcurrent::run(queueOfList, m_driveList, chosen.fileId);
    const ListQueue queue = co_await building;
    if (!self || request != m_playRequest || !(player = playUtil()))
        co_return;
    player->replaceQueue(queue.entries, queue.start);
}

void AllSongController::nextToPlay(int index)
{
    PlayUtil *player = playUtil();
    if (!player || index < 0 || index >= m_driveList.size() || !m_driveList.at(index).isFile)
        return;
    player->queueNext(songOf(m_driveList.at(index)).toJson());
}

void AllSongController::removeFromList(int index, const QString &fileId)
{
    if (index < 0 || index >= m_driveList.size() || m_driveList.at(index).fileId != fileId) {
        const auto found = std::find_if(m_driveList.cbegin(), m_driveList.cend(),
                                        [&fileId](const DriveListItem &item) { return item.fileId == fileId; });
        if (found == m_driveList.cend())
            return;
        index = int(found - m_driveList.cbegin());
    }
    m_driveList.removeAt(index);
    if (isSelected(fileId))
        removeSelectedSong(fileId);
    Q_EMIT listChanged();
}

void AllSongController::setBatchMode(bool on)
{
    isBatchMode.set(on);
    if (!on) {
        m_selectedSongs.clear();
        m_selectedFileIds.clear();
        m_selectedSet.clear();
        Q_EMIT selectionChanged();
    }
    Q_EMIT listChanged();
}

void AllSongController::addSelectedSong(const QString &fileId, const Song &song)
{
    m_selectedFileIds.append(fileId);
    m_selectedSet.insert(fileId);
    m_selectedSongs.append(song);
    logSelection();
    Q_EMIT selectionChanged();
}

void AllSongController::removeSelectedSong(const QString &fileId)
{
    m_selectedFileIds.removeAll(fileId);
    m_selectedSet.remove(fileId);
    m_selectedSongs.removeIf([&fileId](const Song &song) { return song.songId == fileId; });
    logSelection();
    Q_EMIT selectionChanged();
}

void AllSongController::selectAll()
{
    for (const DriveListItem &item : std::as_const(m_driveList)) {
        if (!item.isFile || m_selectedSet.contains(item.fileId))
            continue;
        m_selectedFileIds.append(item.fileId);
        m_selectedSet.insert(item.fileId);
        m_selectedSongs.append(songOf(item));
    }
    Q_EMIT selectionChanged();
}

void AllSongController::logSelection() const
{
    s_log.fine(QStringLiteral("selectedFileIds: ") + m_selectedFileIds.join(QStringLiteral(", ")));
    s_log.fine(QStringLiteral("selectedSongs: %1").arg(m_selectedSongs.size()));
}
