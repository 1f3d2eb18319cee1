/*
 * Answers searches over the indexed songs from a snapshot held in memory. load() has a worker read
 * the songs and build a LibrarySearch beside two parallel lists, then swaps the finished set in
 * and emits ready(). search() looks up the typed text there and turns the row ids of the hits back
 * into items and folder names. Until a reload finishes, the earlier snapshot goes on answering.
 */
#include "utils/drive_index/index_search.h"

#include "platform/pinyin_readings.h"
#include "platform/search_text.h"
#include "platform/settings.h"
#include "utils/db/db_statement.h"
#include "utils/db/db_worker.h"
#include "utils/drive_index/drive_index_store.h"
#include "utils/library_search/library_search.h"
#include "utils/play/song_tag_texts.h"

// A song's row id in `search` is its position in `items` and `folders`, so the three must grow
// together: the third song added has id 2.
struct IndexSearch::Songs
{
    LibrarySearch search{PinyinReadings::instance()};
    QList<DriveListItem> items;
    QStringList folders;
};

namespace {
// Every song of the index with its folder's name, in name order, and their keys: the tags' title
// and artist where read, the folder (an album, as libraries are laid out) and the file name.
std::shared_ptr<IndexSearch::Songs> loadSongs(QSqlDatabase &db, const QString &driveId)
{
    // The left join keeps a song whose parent has no entry, with an empty folder name. The name
    // order matters later, as LibrarySearch keeps insertion order among equal ranks.
    const QList<DbRow> rows = DbStatement::rows(
        db, QStringLiteral("SELECT e.fileId, e.parentId, e.name, e.isFolder, e.size, e.fileExtension, e.createdAt, e.thumbnail,"
                           " p.name AS folder FROM entry e LEFT JOIN entry p ON p.fileId = e.parentId"
                           " WHERE e.isFolder = 0 ORDER BY e.name"));
    auto songs = std::make_shared<IndexSearch::Songs>();
    songs->items.reserve(rows.size());
    songs->folders.reserve(rows.size());
    for (const DbRow &row : rows) {
        const DriveListItem item = DriveIndexStore::itemOf(row, driveId);
        const QString folder = row.value(QLatin1String("folder")).toString();
        const std::optional<SongTagTexts::Texts> tags = SongTagTexts::readNow(item.fileId);
        const QString baseName = SongTagTexts::baseName(item.name);
        // Line breaks keep the fields apart: title "Blue", artist "Ann", folder "Sky" and base
        // name "01 Blue" give four lines, and a song without tags only the last two.
        const QString key = (tags ? tags->title + u'\n' + tags->artist + u'\n' : QString()) + folder + u'\n' + baseName;
        songs->search.add(songs->items.size(), SearchText::normalized(key));
        songs->items.append(item);
        songs->folders.append(folder);
    }
    return songs;
}
} // namespace

IndexSearch::IndexSearch(QString path, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
{
}

IndexSearch::~IndexSearch() = default;

void IndexSearch::load()
{
    // Calls made while a load runs are folded into one further load, which sees what was written
    // meanwhile.
    if (m_loading) {
        m_loadAgain = true;
        return;
    }
    m_loading = true;
    using Loaded = WorkerResult<std::shared_ptr<Songs>>;
    DbWorker::start(m_path, [driveId = Settings::driveId.get()](QSqlDatabase &db) { return loadSongs(db, driveId); })
        .then(this, [this](const Loaded &loaded) {
        m_loading = false;
        // A failed load keeps the songs already held and emits no ready().
        if (loaded.ok()) {
            m_songs = loaded.value;
            Q_EMIT ready();
        }
        if (std::exchange(m_loadAgain, false))
            load();
    });
}

IndexSearch::Result IndexSearch::search(const QString &typed, int limit)
{
    Result result;
    if (!m_songs)
        return result;
    // The typed text is normalized just as the keys were, or the two would not compare. `limit`
    // bounds the hits, while `total` counts every match.
    const LibrarySearch::Result found = m_songs->search.search(SearchText::normalized(typed), limit);
    result.total = found.total;
    result.items.reserve(found.hits.size());
    for (const LibrarySearch::Hit &hit : found.hits) {
        result.items.append(m_songs->items.at(hit.rowId));
        result.folders.append(m_songs->folders.at(hit.rowId));
    }
    return result;
}
