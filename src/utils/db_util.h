#pragma once

#include <QCoroTask>
#include <QFuture>
#include <QSqlDatabase>
#include <QString>

#include <optional>
#include <stdexcept>

// A database operation failed: no drive chosen, the file could not be opened, a statement
// failed or a row held the wrong kind of value. The message is fit to show and to log.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
    QString message() const { return QString::fromStdString(what()); }
};

// The per-drive library file <documents>/lum/<driveId>/root.db and the one connection to it
// that the whole process shares. The schema version lives in PRAGMA user_version.
// Every function throws DbError on failure.
class DbUtil
{
public:
    static constexpr int schemaVersion = 2;

    static QString getDbFilePath();
    static QString getDbFileFolder();
    // Opens the current drive's file (creating or upgrading it) as the connection of the process.
    static void init();
    // Creates or upgrades the tables of an open file and adds the lookup indexes; init() does the
    // same for the process's connection. A worker does it first where the file is big.
    static void prepare(QSqlDatabase &db);
    // The open connection; opens it first when there is none.
    static QSqlDatabase getCurrentDataBase();
    // Closes the connection, if any, so the next operation reopens the file from disk.
    static void close();
    // The file's path for a worker thread, once the file exists with its tables. The one
    // function that does not throw: a failure is logged and shown to the user, and nothing is
    // returned.
    static std::optional<QString> workerPathOrShowError();

    // Replaces the live file by the checked file `replacement` (DbFile::replace) and opens it. Waits
    // for every worker connection to the old file to close first, and holds new ones back until
    // the new file is open, so no write lands in the file that is going. Throws DbError.
    static QCoro::Task<> replaceLiveFile(QString replacement);

    // While one lives, opening a WorkerConnection waits; drained() finishes once none is open.
    class WorkerHold
    {
    public:
        WorkerHold();
        ~WorkerHold();
        WorkerHold(const WorkerHold &) = delete;
        WorkerHold &operator=(const WorkerHold &) = delete;
        QFuture<void> drained() const { return m_drained; }

    private:
        QFuture<void> m_drained;
    };

    // A connection of the calling worker thread to the file at `path` (taken from getDbFilePath()
    // on the UI thread): work too big for the UI thread runs on it and closes it when done. While
    // the live file is being replaced, opening one waits until the new file is open.
    class WorkerConnection
    {
    public:
        explicit WorkerConnection(const QString &path);
        ~WorkerConnection();
        WorkerConnection(const WorkerConnection &) = delete;
        WorkerConnection &operator=(const WorkerConnection &) = delete;
        QSqlDatabase &db() { return m_db; }

    private:
        void release();

        QString m_name;
        QSqlDatabase m_db;
    };

    // True when `driveId` can name a folder of its own: not empty, no path separator, no "."
    // or "..", no control character.
    static bool isPlainDriveId(const QString &driveId);

private:
    static void openLive(const QString &path);
    static void prepareSchema(QSqlDatabase &db);
    static void addIndexes(QSqlDatabase &db);
};
