#include "utils/song_sort_key.h"

#include "models/db_row.h"
#include "models/song.h"
#include "platform/logger.h"
#include "utils/common_util.h"
#include "utils/db/db_statement.h"
#include "utils/db/db_worker.h"
#include "utils/play/song_tag_texts.h"

#include <QMutex>
#include <QThreadPool>

#include <algorithm>

namespace {
const Logger s_log("SongSortKey");

// One fill at a time: a second one would compute the same keys again.
QMutex s_filling;

QVariant storedKey(const DbRow &row)
{
    return row.value(QLatin1String("sortKey"));
}

// A song sorts by the title of its tags once they were read, by its file name before.
QString sortName(const DbRow &row)
{
    return SongTagTexts::sortName(row.value(QLatin1String("songId")).toString(),
                                  row.value(QLatin1String("songName")).toString());
}
} // namespace

const char *const SongSortKey::createStatement =
    "CREATE TABLE IF NOT EXISTS songSortKey ( id integer NOT NULL PRIMARY KEY, sortKey text )";

bool SongSortKey::hasTable(QSqlDatabase &db)
{
    return !DbStatement::rows(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name = "
                                                 "'songSortKey'"))
                .isEmpty();
}

QString SongSortKey::joinClause()
{
    return QStringLiteral(" LEFT JOIN songSortKey ON songSortKey.id = song.id ");
}

QString SongSortKey::keyColumn()
{
    return QStringLiteral("songSortKey.sortKey");
}

void SongSortKey::fillMissing(QSqlDatabase &db)
{
    QMutexLocker locker(&s_filling);
    if (!hasTable(db))
        return;
    const QList<DbRow> rows = DbStatement::rows(
        db, QStringLiteral("SELECT song.id, song.songId, song.songName FROM song") + joinClause()
                + QStringLiteral("WHERE songSortKey.id IS NULL"));
    QList<QVariantList> keys;
    keys.reserve(rows.size());
    for (const DbRow &row : rows)
        keys.append({row.value(QLatin1String("id")), CommonUtil::toPinYin(sortName(row))});
    // Computed first, written in one short transaction: readers wait for the file only while it is written.
    DbTransaction transaction(db);
    DbStatement::run(db, QStringLiteral("DELETE FROM songSortKey WHERE id NOT IN (SELECT id FROM song)"));
    RepeatedStatement store(db, QStringLiteral("INSERT OR REPLACE INTO songSortKey (id, sortKey) VALUES (?, ?)"));
    for (const QVariantList &key : std::as_const(keys))
        store.exec(key);
    transaction.commit();
}

void SongSortKey::forgetInBackground(const QString &path, const QString &songId)
{
    QThreadPool::globalInstance()->start([path, songId] {
        try {
            DbUtil::WorkerConnection connection(path);
            if (hasTable(connection.db()))
                DbStatement::run(connection.db(),
                                 QStringLiteral("DELETE FROM songSortKey WHERE id IN (SELECT id FROM song WHERE songId = ?)"),
                                 {songId});
        } catch (const DbError &error) {
            s_log.fine(QStringLiteral("歌曲排序键未删除：") + error.message());
        }
    }, -1);
}

void SongSortKey::fillMissingInBackground(const QString &path)
{
    QThreadPool::globalInstance()->start([path] {
        const auto filled = DbWorker::run(path, fillMissing);
        if (!filled.ok())
            s_log.fine(QStringLiteral("歌曲排序键未存入：") + filled.error);
    }, -1);
}

bool SongSortKey::allStored(const QList<DbRow> &rows)
{
    return std::ranges::none_of(rows, [](const DbRow &row) { return storedKey(row).isNull(); });
}

QList<Song> SongSortKey::sortedByName(const QList<DbRow> &rows, bool descending)
{
    struct Keyed
    {
        QByteArray key; // UTF-8, whose byte order is code point order, as in the engine's ORDER BY
        qsizetype at;
    };
    QList<Keyed> keyed;
    keyed.reserve(rows.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant stored = storedKey(rows.at(i));
        const QString key = stored.isNull() ? CommonUtil::toPinYin(sortName(rows.at(i))) : stored.toString();
        keyed.append({key.toUtf8(), i});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [descending](const Keyed &a, const Keyed &b) {
        return descending ? b.key < a.key : a.key < b.key;
    });
    // The rows are put in order, not the songs made from them: a row is a shared handle, cheap to copy.
    QList<DbRow> ordered;
    ordered.reserve(rows.size());
    for (const Keyed &k : std::as_const(keyed))
        ordered.append(rows.at(k.at));
    return DbStatement::records(ordered, &Song::fromRow);
}
