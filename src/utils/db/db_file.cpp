#include "utils/db/db_file.h"

#include "utils/db/db_statement.h"
#include "utils/db_util.h"

#include <QAtomicInteger>
#include <QFile>
#include <QScopeGuard>
#include <QSqlError>
#include <QtConcurrent/QtConcurrentRun>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace DbFile {

namespace {
const QByteArray SqliteHeader = QByteArrayLiteral("SQLite format 3\0");

// The library's tables with the columns the program reads; isFavorite arrives with version 2.
const struct
{
    const char *table;
    QStringList columns;
} LibraryTables[] = {
    {"song", {"id", "songId", "songName", "fileSize", "fileExtension", "createTime"}},
    {"collection", {"id", "collectionName", "createTime"}},
    {"songCollection", {"id", "songId", "collectionId"}},
};

// A connection of its own to one file, removed again when it goes.
class OwnConnection
{
public:
    OwnConnection(const QString &path, bool readOnly)
        : m_name(QStringLiteral("lumora-file-%1").arg(s_serial.fetchAndAddRelaxed(1)))
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path);
        if (readOnly)
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            throw DbError(QStringLiteral("无法打开 %1：%2").arg(path, db.lastError().text()));
    }
    ~OwnConnection()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    QSqlDatabase db() const { return QSqlDatabase::database(m_name, false); }

private:
    static inline QAtomicInteger<int> s_serial;
    QString m_name;
};

void requireSqliteHeader(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("无法读取 %1：%2").arg(path, file.errorString()));
    if (file.read(SqliteHeader.size()) != SqliteHeader)
        throw DbError(QStringLiteral("文件不是 SQLite 数据库"));
}

void requireLibraryShape(QSqlDatabase &db)
{
    const QStringList integrity = DbStatement::textColumn(DbStatement::rows(db, QStringLiteral("PRAGMA integrity_check")),
                                                          "integrity_check");
    if (integrity != QStringList{QStringLiteral("ok")})
        throw DbError(QStringLiteral("数据库已损坏：") + integrity.join(u'；'));
    const qint64 version =
        DbStatement::integerColumn(DbStatement::rows(db, QStringLiteral("PRAGMA user_version")), "user_version").value(0);
    if (version < 1 || version > DbUtil::schemaVersion)
        throw DbError(QStringLiteral("不支持的数据库版本 %1").arg(version));
    for (const auto &expected : LibraryTables) {
        const QString table = QString::fromLatin1(expected.table);
        const QStringList columns = DbStatement::textColumn(
            DbStatement::rows(db, QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table}), "name");
        for (const QString &column : expected.columns) {
            if (!columns.contains(column))
                throw DbError(QStringLiteral("数据库缺少 %1.%2").arg(table, column));
        }
    }
}
} // namespace

void snapshot(const QString &source, const QString &target)
{
    if (QFile::exists(target) && !QFile::remove(target))
        throw DbError(QStringLiteral("无法替换 %1").arg(target));
    // Read-write: an attached target inherits the source's open flags. Nothing writes the source.
    {
        OwnConnection connection(source, false);
        QSqlDatabase db = connection.db();
        DbStatement::run(db, QStringLiteral("VACUUM INTO ?"), {target});
    }
    // The copy of a write-ahead-logged file says so in its header; a copy that leaves this computer
    // is one plain file that any reader opens without a log beside it.
    OwnConnection copy(target, false);
    QSqlDatabase db = copy.db();
    DbStatement::run(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
}

void checkLibraryFile(const QString &path)
{
    requireSqliteHeader(path);
    OwnConnection connection(path, true);
    QSqlDatabase db = connection.db();
    requireLibraryShape(db);
}

void replace(const QString &live, const QString &replacement)
{
    // Held open across the rename, the old file keeps its blocks until the descriptor closes.
    const int old = ::open(QFile::encodeName(live).constData(), O_RDONLY | O_CLOEXEC);
    const auto release = qScopeGuard([old] {
        if (old >= 0)
            (void)QtConcurrent::run([old] { ::close(old); });
    });
    // A log left beside the old file by a crash would be replayed into the new one.
    for (const char *suffix : {"-wal", "-shm"})
        QFile::remove(live + QLatin1String(suffix));
    // std::rename replaces the target atomically on POSIX; QFile::rename refuses an existing one.
    if (std::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(live).constData()) != 0)
        throw DbError(QStringLiteral("无法用 %1 替换 %2").arg(replacement, live));
}

} // namespace DbFile
