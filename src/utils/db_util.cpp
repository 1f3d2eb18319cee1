#include "utils/db_util.h"

#include "platform/logger.h"
#include "platform/paths.h"
#include "platform/settings.h"
#include "utils/db/db_file.h"
#include "utils/db/db_statement.h"
#include "utils/song_sort_key.h"
#include "utils/toast_util.h"

#include <QCoroFuture>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QPromise>
#include <QSqlError>
#include <QUrl>
#include <QUuid>
#include <QWaitCondition>

namespace {
const Logger s_log("DbUtil");
const QString s_connectionName = QStringLiteral("lumora-library");

const char *const s_createStatements[] = {
    "CREATE TABLE song ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT, songId text, songName text,fileSize integer,fileExtension text, createTime text )",
    "CREATE TABLE collection ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT, collectionName text,isFavorite integer,createTime text )",
    "CREATE TABLE songCollection ( id integer NOT NULL PRIMARY KEY AUTOINCREMENT,songId text,collectionId integer)",
};
const char *const s_upgradeFrom1 = "ALTER TABLE collection ADD COLUMN isFavorite INTEGER DEFAULT 0";
// Not part of the schema: lookups by song and by playlist that would otherwise scan or build a
// temporary index on every query, and the songs' stored name keys (SongSortKey). Older programs
// read the file unchanged.
const char *const s_indexStatements[] = {
    "CREATE INDEX IF NOT EXISTS song_songId ON song (songId)",
    "CREATE INDEX IF NOT EXISTS songCollection_collectionId ON songCollection (collectionId)",
    "CREATE INDEX IF NOT EXISTS songCollection_songId ON songCollection (songId)",
    SongSortKey::createStatement,
};

// Counts the worker connections open on the live file and, while the file is being replaced,
// holds new ones back. The replacing side learns through a future when the last one closed.
class WorkerGate
{
public:
    void enter()
    {
        QMutexLocker locker(&m_mutex);
        while (m_holds > 0)
            m_reopened.wait(&m_mutex);
        ++m_open;
    }

    void leave()
    {
        QMutexLocker locker(&m_mutex);
        if (--m_open == 0 && m_drained) {
            m_drained->finish();
            m_drained.reset();
        }
    }

    // Holds new connections back; the future finishes once none is open.
    QFuture<void> hold()
    {
        QMutexLocker locker(&m_mutex);
        ++m_holds;
        if (m_open == 0)
            return QtFuture::makeReadyFuture();
        if (!m_drained) {
            m_drained.emplace();
            m_drained->start();
        }
        return m_drained->future();
    }

    void release()
    {
        QMutexLocker locker(&m_mutex);
        if (--m_holds == 0)
            m_reopened.wakeAll();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_reopened;
    int m_open = 0;
    int m_holds = 0;
    std::optional<QPromise<void>> m_drained;
};

WorkerGate s_workerGate;

// Every connection to the live file journals ahead of the file (WAL), so a reader never waits for a
// writer; the UI thread's writes wait a moment for a worker's short transaction instead of failing.
void useWriteAheadLog(QSqlDatabase &db)
{
    const QString mode = DbStatement::textColumn(DbStatement::rows(db, QStringLiteral("PRAGMA journal_mode = WAL")),
                                                 "journal_mode")
                             .value(0);
    if (mode.compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        s_log.warning(QStringLiteral("音乐库未启用预写日志：") + mode);
}

void openAsItStands(QSqlDatabase &db, const QString &path)
{
    db.setDatabaseName(QUrl::fromLocalFile(path).toString() + QStringLiteral("?immutable=1"));
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_OPEN_READONLY"));
    if (!db.open())
        throw DbError(QStringLiteral("无法打开音乐库 %1：%2").arg(path, db.lastError().text()));
    try {
        DbUtil::prepare(db);
    } catch (const DbError &) {
        db.close();
        throw;
    }
}

QString storedDriveId()
{
    const std::optional<QString> driveId = Settings::driveId.value();
    if (!driveId)
        throw DbError(QStringLiteral("没有选定云盘（未保存 driveId），无法打开音乐库"));
    if (!DbUtil::isPlainDriveId(*driveId))
        throw DbError(QStringLiteral("driveId 不是有效的标识，拒绝打开音乐库"));
    return *driveId;
}

QSqlDatabase heldConnection()
{
    return QSqlDatabase::database(s_connectionName, false);
}

// A fresh handle on the process's connection, pointed at `path` and closed.
QSqlDatabase connectionFor(const QString &path)
{
    QSqlDatabase db = QSqlDatabase::contains(s_connectionName)
                          ? heldConnection()
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), s_connectionName);
    db.close();
    db.setDatabaseName(path);
    return db;
}
} // namespace

bool DbUtil::isPlainDriveId(const QString &driveId)
{
    if (driveId.isEmpty() || driveId == QStringLiteral(".") || driveId.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : driveId) {
        if (c == u'/' || c == u'\\' || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString DbUtil::getDbFileFolder()
{
    return Paths::documentsDir() + QStringLiteral("/lum/") + storedDriveId();
}

QString DbUtil::getDbFilePath()
{
    return getDbFileFolder() + QStringLiteral("/root.db");
}

void DbUtil::init()
{
    const QString folder = getDbFileFolder();
    const QString path = folder + QStringLiteral("/root.db");
    if (!QDir().mkpath(folder))
        throw DbError(QStringLiteral("无法创建音乐库文件夹：") + folder);
    openLive(path);
}

void DbUtil::openLive(const QString &path)
{
    QSqlDatabase db = connectionFor(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open())
        throw DbError(QStringLiteral("无法打开音乐库 %1：%2").arg(path, db.lastError().text()));
    try {
        useWriteAheadLog(db);
        prepare(db);
    } catch (const DbError &) {
        db.close();
        // A write-ahead-logged file needs its log files beside it; in a folder this user cannot
        // write, it is read as it stands on disk, read-only.
        if (QFileInfo(QFileInfo(path).absolutePath()).isWritable())
            throw;
        openAsItStands(db, path);
    }
}

DbUtil::WorkerHold::WorkerHold()
    : m_drained(s_workerGate.hold())
{
}

DbUtil::WorkerHold::~WorkerHold()
{
    s_workerGate.release();
}

QCoro::Task<> DbUtil::replaceLiveFile(QString replacement)
{
    const QString live = getDbFilePath();
    const WorkerHold hold;
    QFuture<void> drained = hold.drained();
    co_await drained;
    close();
    DbFile::replace(live, replacement);
    openLive(live);
}

void DbUtil::prepare(QSqlDatabase &db)
{
    prepareSchema(db);
    addIndexes(db);
}

// Only speed depends on the indexes and the key table, so a file that cannot take them (read-only)
// still opens.
void DbUtil::addIndexes(QSqlDatabase &db)
{
    try {
        for (const char *statement : s_indexStatements)
            DbStatement::run(db, QString::fromLatin1(statement));
    } catch (const DbError &error) {
        s_log.warning(QStringLiteral("音乐库索引未建立：") + error.message());
    }
}

// Creates or upgrades the tables in one transaction, so a failed step leaves the file as it was.
void DbUtil::prepareSchema(QSqlDatabase &db)
{
    const qint64 version =
        DbStatement::integerColumn(DbStatement::rows(db, QStringLiteral("PRAGMA user_version")), "user_version").value(0);
    if (version >= schemaVersion)
        return; // an equal version opens unchanged; a newer file is left to its own program
    DbTransaction transaction(db);
    if (version == 0) {
        for (const char *statement : s_createStatements)
            DbStatement::run(db, QString::fromLatin1(statement));
    } else if (version == 1) {
        s_log.fine(QStringLiteral("数据库版本更新oldVersion1"));
        DbStatement::run(db, QString::fromLatin1(s_upgradeFrom1));
    }
    DbStatement::run(db, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
    transaction.commit();
}

QSqlDatabase DbUtil::getCurrentDataBase()
{
    if (!heldConnection().isOpen())
        init();
    return heldConnection();
}

void DbUtil::close()
{
    if (QSqlDatabase::contains(s_connectionName))
        heldConnection().close();
}

DbUtil::WorkerConnection::WorkerConnection(const QString &path)
    : m_name(QStringLiteral("lumora-worker-") + QUuid::createUuid().toString(QUuid::Id128))
{
    s_workerGate.enter();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
    m_db.setDatabaseName(path);
    // Another writer may hold the file for a moment: wait for it rather than fail.
    m_db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    if (!m_db.open()) {
        const QString reason = m_db.lastError().text();
        release();
        throw DbError(QStringLiteral("无法打开音乐库 %1：%2").arg(path, reason));
    }
}

DbUtil::WorkerConnection::~WorkerConnection()
{
    release();
}

void DbUtil::WorkerConnection::release()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_name);
    s_workerGate.leave();
}

std::optional<QString> DbUtil::workerPathOrShowError()
{
    try {
        getCurrentDataBase();
        return getDbFilePath();
    } catch (const DbError &error) {
        s_log.severe(QStringLiteral("调用者发现异常：") + error.message());
        ToastUtil::showErrorMessage(error.message());
        return std::nullopt;
    }
}
