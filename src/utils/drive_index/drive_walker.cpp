/*
 * Brings the drive's music folder into the index file and keeps it current. start() loads the
 * stored state, from which onStateLoaded() resumes a stored queue, lists from the root, or
 * searches for changed folders. Folder jobs wait in m_pending; pump() sends them, request() hands
 * each reply to its Call, and write() stores the page and brings back the jobs of child folders.
 * Work given to write() runs on the writer thread and uses captured copies, never members. Every
 * finished request or write calls pump() and then finishIfIdle(), which ends the walk once nothing
 * is in flight, being written or waiting.
 */
#include "utils/drive_index/drive_walker.h"

#include "models/record_fields.h"
#include "platform/logger.h"
#include "platform/settings.h"
#include "utils/db/db_worker.h"
#include "utils/dio_util.h"
#include "utils/drive_files.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPointer>
#include <QTimer>

namespace {
const Logger s_log("DriveWalker");

const QString ListPath = QStringLiteral("/adrive/v1.0/openFile/list");
const QString SearchPath = QStringLiteral("/adrive/v1.0/openFile/search");
const QString GetPath = QStringLiteral("/adrive/v1.0/openFile/get");
// A folder of 250 entries takes at least three listings, the later ones sent with the marker of
// the page before.
constexpr int PageLimit = 100;
constexpr int LongestBackoffMs = 30000;
// Folders changed this long before a walk began are looked at again by the next one, so a
// clock of ours ahead of the drive's loses no change.
constexpr int ClockMarginSec = 600;

QString driveTime(const QDateTime &time)
{
    // The Z is plain text in the format, so the time has to be UTC already: 08:00 at UTC+8 becomes
    // 00:00:00.000Z.
    return time.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}

QJsonObject onDrive(QJsonObject body)
{
    // Added at each sending and not kept in the Call, so a retried call reads the setting again.
    body.insert(QStringLiteral("drive_id"), Settings::driveId.get());
    return body;
}

// The walk shows its own messages: failures of its requests raise no toast.
RequestOptions quietOptions()
{
    return DriveFiles::driveOptions({{QStringLiteral("ownErrorMessage"), true}});
}

ListedEntry listedEntryOf(const QJsonObject &item)
{
    return {DriveListItem::fromJson(item), item.value(QStringLiteral("updated_at")).toString(),
            item.value(QStringLiteral("content_hash")).toString()};
}

// The items and the next marker of a listing or search reply; throws RecordError when it has
// no list of items or no marker.
QJsonArray itemsOf(const QJsonObject &reply, QString *nextMarker)
{
    const QJsonValue items = reply.value(QStringLiteral("items"));
    const QJsonValue marker = reply.value(QStringLiteral("next_marker"));
    if (!items.isArray())
        throw RecordError(QStringLiteral("回复中没有 items 列表"));
    // The last page may carry a null marker or none; both become "" below, which callers take as
    // the end of the list.
    if (!marker.isString() && !marker.isNull() && !marker.isUndefined())
        throw RecordError(QStringLiteral("回复中的 next_marker 不是文本"));
    *nextMarker = marker.toString();
    return items.toArray();
}

// Why a request failed, for the user: the drive's own code and message when it sent them.
QString reasonOf(const DioException &error)
{
    if (!error.response())
        return QStringLiteral("网络连接异常");
    const QJsonObject body = error.response()->body.object();
    const QString code = body.value(QStringLiteral("code")).toString();
    // Status 403 with code "Forbidden" reads "云盘返回 403 Forbidden"; without a code only the status
    // is shown.
    return QStringLiteral("云盘返回 %1%2").arg(error.response()->statusCode).arg(code.isEmpty() ? QString() : u' ' + code);
}

bool isPassing(const DioException &error)
{
    // Without a response the connection failed, which may pass, unless the request was cancelled.
    // Of the statuses, 429 and 500 upwards are worth a retry, while 400, 403 or 404 would come
    // back the same.
    if (!error.response())
        return error.kind() != DioException::Kind::cancel;
    const int status = error.response()->statusCode;
    return status == 429 || status >= 500;
}
} // namespace

DriveWalker::DriveWalker(QString path, QString rootId, QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_rootId(std::move(rootId))
{
    // One writer keeps the pages in the order they arrived.
    m_writer.setMaxThreadCount(1);
}

DriveWalker::~DriveWalker()
{
    // Pages already handed to the writer still reach the file before the pool and the path go
    // away.
    m_writer.waitForDone();
}

// m_writes counts a write from here until its result is back, which keeps finishIfIdle() from
// ending the walk while the result may still bring new jobs. `then` runs before pump() so that
// those jobs are sent at once. A failed write stops the whole walk and `then` is not called.
template<typename Work, typename Then>
void DriveWalker::write(Work work, Then then)
{
    ++m_writes;
    auto writing = DbWorker::start(m_path, std::move(work), &m_writer);
    using Result = std::decay_t<decltype(writing.result())>;
    writing.then(this, [this, then](const Result &result) {
        --m_writes;
        if (!result.ok())
            stop(QStringLiteral("音乐库索引无法写入：") + result.error);
        else
            then(result.value);
        pump();
        finishIfIdle();
    });
}

void DriveWalker::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    Q_EMIT runningChanged();
}

void DriveWalker::start()
{
    if (m_running)
        return;
    m_stopped = m_skipped = false;
    m_pending.clear();
    m_retries.clear();
    m_folderNames.clear();
    // Must precede the write: pump() and finishIfIdle() do nothing while m_running is false.
    setRunning(true);
    write(
        [](QSqlDatabase &db) {
            DriveIndexStore::prepare(db);
            return DriveIndexStore::state(db);
        },
          [this](const DriveIndexStore::State &state) { onStateLoaded(state); });
}

void DriveWalker::rewalk()
{
    // One flag, so several calls during a walk lead to a single further walk, begun by
    // finishIfIdle().
    if (m_running)
        m_rewalkAsked = true;
    else
        start();
}

void DriveWalker::onStateLoaded(const DriveIndexStore::State &state)
{
    // An index with no root recorded yet is not a change of folder and goes on below.
    if (!state.rootId.isEmpty() && state.rootId != m_rootId) {
        s_log.info(QStringLiteral("音乐库文件夹已更换，索引重建"));
        write([](QSqlDatabase &db) { DriveIndexStore::reset(db); }, [this](std::monostate) { begin(true, QString()); });
        return;
    }
    m_folders = state.folders;
    m_files = state.files;
    m_firstWalk = !state.walkedOnce;
    Q_EMIT progressChanged();
    // An unfinished walk keeps the start time it was begun with, so startWalk() is not called
    // again. The pump() that follows in write() sends these jobs.
    if (!state.queue.isEmpty()) {
        m_pending = state.queue;
        return;
    }
    begin(!state.walkedOnce, state.changedSince);
}

QString DriveWalker::walkStart()
{
    return driveTime(QDateTime::currentDateTimeUtc().addSecs(-ClockMarginSec));
}

// A first walk needs the root's own entry before it can store its start, so it fetches that and
// goes on in onRoot(). A later walk stores its start and then searches. Either way the start time
// is taken before any search or listing, so a change made during the walk falls after it and is
// found by the next one.
void DriveWalker::begin(bool firstWalk, const QString &since)
{
    m_firstWalk = firstWalk;
    if (firstWalk) {
        send({GetPath, {{QStringLiteral("file_id"), m_rootId}}, [this](const QJsonObject &reply) { onRoot(reply); },
              m_rootId});
        return;
    }
    write([startedAt = walkStart()](QSqlDatabase &db) { DriveIndexStore::startWalk(db, startedAt, std::nullopt); },
          [this, since](std::monostate) { searchChanged(since, QString()); });
}

void DriveWalker::onRoot(const QJsonObject &reply)
{
    ListedEntry root;
    try {
        root = listedEntryOf(reply);
    } catch (const RecordError &error) {
        stop(QStringLiteral("音乐库文件夹的信息无法读取：") + error.message());
        return;
    }
    write([startedAt = walkStart(), root](QSqlDatabase &db) { return DriveIndexStore::startWalk(db, startedAt, root); },
          [this](const std::optional<WalkJob> &job) {
              // Without a job nothing is pending, and the finishIfIdle() after this callback ends
              // the walk.
              if (job)
                  m_pending.append(*job);
          });
}

void DriveWalker::searchChanged(const QString &since, const QString &marker)
{
    // The query names no parent folder, so folders outside the music folder can come back too;
    // queueChanged() gets all the stamps and returns the jobs. With an empty `since` every folder
    // matches.
    QString query = QStringLiteral("type = 'folder'");
    if (!since.isEmpty())
        query += QStringLiteral(" and updated_at > '") + since + u'\'';
    QJsonObject body{{QStringLiteral("query"), query}, {QStringLiteral("limit"), PageLimit}};
    if (!marker.isEmpty())
        body.insert(QStringLiteral("marker"), marker);
    send({SearchPath, body, [this, since](const QJsonObject &reply) { onSearchPage(since, reply); }, QString()});
}

void DriveWalker::onSearchPage(const QString &since, const QJsonObject &reply)
{
    QString next;
    try {
        for (const QJsonValue &value : itemsOf(reply, &next)) {
            const QJsonObject item = value.toObject();
            const QString folderId = RecordFields::text(item, "file_id");
            // Stamps gather over all pages of the search and are queued in one write after the
            // last, so a search that breaks off queues nothing.
            m_stamps.append({folderId, item.value(QStringLiteral("updated_at")).toString()});
            m_folderNames.insert(folderId, item.value(QStringLiteral("name")).toString());
        }
    } catch (const RecordError &error) {
        m_stamps.clear();
        stop(QStringLiteral("云盘的变更查询无法读取：") + error.message());
        return;
    }
    if (!next.isEmpty()) {
        searchChanged(since, next);
        return;
    }
    const QList<FolderStamp> stamps = std::exchange(m_stamps, {});
    write([stamps](QSqlDatabase &db) { return DriveIndexStore::queueChanged(db, stamps); },
          [this](const QList<WalkJob> &jobs) { m_pending.append(jobs); });
}

// The job travels inside onReply, so replies of several folders may arrive in any order and still
// be stored under the right folder and listing.
DriveWalker::Call DriveWalker::listCall(const WalkJob &job)
{
    QJsonObject body{{QStringLiteral("parent_file_id"), job.folderId},
                     {QStringLiteral("category"), QStringLiteral("audio")},
                     {QStringLiteral("fields"), QStringLiteral("*")},
                     {QStringLiteral("limit"), PageLimit}};
    if (!job.marker.isEmpty())
        body.insert(QStringLiteral("marker"), job.marker);
    return {ListPath, body, [this, job](const QJsonObject &reply) { onListPage(job, reply); }, job.folderId};
}

void DriveWalker::onListPage(WalkJob job, const QJsonObject &reply)
{
    QString next;
    QList<ListedEntry> entries;
    try {
        const QJsonArray items = itemsOf(reply, &next);
        entries.reserve(items.size());
        for (const QJsonValue &value : items)
            entries.append(listedEntryOf(value.toObject()));
    } catch (const RecordError &error) {
        skipFolder(job.folderId, error.message());
        return;
    }
    qint64 files = 0;
    for (const ListedEntry &entry : std::as_const(entries)) {
        if (entry.item.isFile)
            ++files;
        else
            m_folderNames.insert(entry.item.fileId, entry.item.name);
    }
    // The next page is asked for at once; its write lands after this one's.
    if (!next.isEmpty()) {
        // Put in front, so a folder already begun is read to its end before new folders are
        // opened.
        WalkJob rest = job;
        rest.marker = next;
        m_pending.prepend(rest);
    }
    write([job, entries, next](QSqlDatabase &db) { return DriveIndexStore::storePage(db, job, entries, next); },
          [this, job, files](const DriveIndexStore::PageStored &stored) {
              // Child folders become jobs only once their page is stored. The counters grow in the
              // first walk alone: a later walk lists folders that are already counted.
              m_pending.append(stored.newJobs);
              if (m_firstWalk)
                  m_files += files;
              if (stored.folderDone) {
                  m_folderNames.remove(job.folderId);
                  if (m_firstWalk)
                      ++m_folders;
                  Q_EMIT folderStored(job.folderId);
              }
              Q_EMIT progressChanged();
          });
}

void DriveWalker::skipFolder(const QString &folderId, const QString &reason)
{
    // Names come from listings and searches of this run. A job resumed from the stored queue may
    // have none, and then the id is shown.
    const QString name = m_folderNames.value(folderId, folderId == m_rootId ? QStringLiteral("音乐库") : folderId);
    const QString message = QStringLiteral("文件夹“%1”的列表无法读取（%2），已跳过，索引保留原有内容").arg(name, reason);
    s_log.warning(message);
    m_skipped = true;
    // Removes the folder from memory, and the write below removes it from the stored queue;
    // otherwise a restart would take the same job up again as part of this walk.
    m_pending.removeIf([&folderId](const WalkJob &job) { return job.folderId == folderId; });
    Q_EMIT problem(message);
    write([folderId](QSqlDatabase &db) { DriveIndexStore::dropJob(db, folderId); }, [](std::monostate) {});
}

void DriveWalker::pump()
{
    // Each send() raises m_inFlight, so with two listings out one more goes and the loop ends at
    // three. Retries go first, as they were asked for earlier than anything still pending.
    while (m_running && !m_stopped && !m_backingOff && m_inFlight < maxListings) {
        if (!m_retries.isEmpty())
            send(m_retries.takeFirst());
        else if (!m_pending.isEmpty())
            send(listCall(m_pending.takeFirst()));
        else
            break;
    }
}

void DriveWalker::send(Call call)
{
    // Counted before request() runs, since the coroutine starts at once and lowers the count when
    // its reply is in.
    ++m_inFlight;
    if (call.path == ListPath)
        Q_EMIT listingRequested(call.folderId);
    request(std::move(call));
}

QCoro::Task<> DriveWalker::request(Call call)
{
    QPointer<DriveWalker> self(this);
    std::optional<DioException> failure;
    QJsonObject reply;
    try {
        auto sending = DioUtil::instance().request(call.path, DioMethod::post, {}, onDrive(call.body), nullptr,
                                                   quietOptions());
        const DioBody body = co_await std::move(sending);
        reply = body.object();
    } catch (const DioException &error) {
        failure = error;
    }
    // The walker may have been destroyed while the request was out; no member may be touched
    // before this check.
    if (!self)
        co_return;
    --m_inFlight;
    if (failure) {
        onFailure(std::move(call), *failure);
    } else if (!m_stopped) {
        // Any success ends the series of waits, so the next refusal starts from the first wait
        // again. The reply is handled before finishIfIdle() below, so whatever it sends or writes
        // is already counted.
        m_backoffMs = 0;
        call.onReply(reply);
    }
    pump();
    finishIfIdle();
}

// Sorts a failure into four outcomes: wait and retry, list again without the marker, drop the
// folder, or stop the walk. After a stop the call is simply let go.
void DriveWalker::onFailure(Call call, const DioException &error)
{
    s_log.fine(QStringLiteral("调用者发现异常：") + error.toString());
    if (m_stopped)
        return;
    if (isPassing(error)) {
        m_retries.append(std::move(call));
        backOff();
        return;
    }
    const int status = error.response() ? error.response()->statusCode : 0;
    // Without a marker the test fails, so a second 400 for the same folder stops the walk and
    // cannot loop.
    if (status == 400 && call.path == ListPath && call.body.contains(QStringLiteral("marker"))) {
        // A marker kept over a restart may have expired: the folder is listed from its start
        // again, under the same listing, so nothing is stored twice.
        call.body.remove(QStringLiteral("marker"));
        m_retries.append(std::move(call));
        return;
    }
    if (status == 404 && call.path == ListPath) {
        // The folder is gone: its parent's next listing drops it from the index.
        write([folderId = call.folderId](QSqlDatabase &db) { DriveIndexStore::dropJob(db, folderId); },
              [](std::monostate) {});
        return;
    }
    stop(QStringLiteral("音乐库索引暂停（%1），下次刷新时继续").arg(reasonOf(error)));
}

void DriveWalker::backOff()
{
    // Listings refused together share one wait: three replies of 429 cost 1000 ms once, not 1000,
    // 2000 and 4000.
    if (m_backingOff)
        return;
    m_backingOff = true;
    // With the default first wait the series is 1000, 2000, 4000, 8000, 16000 and then 30000 ms,
    // as 32000 is cut to the limit.
    m_backoffMs = m_backoffMs ? qMin(m_backoffMs * 2, LongestBackoffMs) : m_firstBackoffMs;
    s_log.fine(QStringLiteral("云盘暂不可用，%1 毫秒后重试").arg(m_backoffMs));
    QTimer::singleShot(m_backoffMs, this, [this] {
        m_backingOff = false;
        pump();
    });
}

// Clears only the queues in memory and leaves m_running set. Requests and writes still out must
// come back first; the finishIfIdle() that follows each of them then ends the walk.
void DriveWalker::stop(const QString &message)
{
    s_log.warning(message);
    m_stopped = true;
    m_pending.clear();
    m_retries.clear();
    Q_EMIT problem(message);
}

void DriveWalker::finishIfIdle()
{
    if (!m_running || m_inFlight > 0 || m_writes > 0)
        return;
    if (!m_stopped && (!m_pending.isEmpty() || !m_retries.isEmpty() || m_backingOff))
        return;
    if (m_stopped) {
        setRunning(false);
        return;
    }
    // A walk that skipped a folder leaves the time to look for changes where it was, so the next
    // walk meets that folder again.
    const bool complete = !m_skipped;
    // This write raises m_writes, so a further finishIfIdle() returns early and the walk is
    // finished once.
    write([complete](QSqlDatabase &db) { DriveIndexStore::finishWalk(db, complete); }, [this](std::monostate) {
        m_firstWalk = false;
        // Has to come before start(), which returns at once while m_running is set.
        setRunning(false);
        if (std::exchange(m_rewalkAsked, false))
            start();
    });
}
