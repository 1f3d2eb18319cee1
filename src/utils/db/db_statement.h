#pragma once

#include "models/record_fields.h"
#include "utils/db_util.h"

#include <QList>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <type_traits>

// Statements on the library connection, always with positional `?` arguments. Every function
// throws DbError naming the statement and the engine's message.
namespace DbStatement {
QSqlQuery run(QSqlDatabase &db, const QString &sql, const QVariantList &args = {});
// Every row a query statement returns.
QList<DbRow> rows(QSqlDatabase &db, const QString &sql, const QVariantList &args = {});

// The table forms: all columns of the rows matching `where`; set the mapped columns on the
// matching rows (every row when `where` is empty); delete the matching rows; add one row.
QList<DbRow> tableQuery(QSqlDatabase &db, const QString &table, const QString &where, const QVariantList &args);
void tableUpdate(QSqlDatabase &db, const QString &table, const QVariantMap &values,
                 const QString &where = {}, const QVariantList &args = {});
void tableDelete(QSqlDatabase &db, const QString &table, const QString &where, const QVariantList &args);
void tableInsert(QSqlDatabase &db, const QString &table, const QVariantMap &values);

// Rows turned into records; a row of the wrong shape fails the whole list.
template<typename Make>
auto records(const QList<DbRow> &rows, Make make)
{
    QList<std::invoke_result_t<Make, const DbRow &>> list;
    list.reserve(rows.size());
    try {
        for (const DbRow &row : rows)
            list.append(make(row));
    } catch (const RecordError &error) {
        throw DbError(QStringLiteral("音乐库数据有误：") + error.message());
    }
    return list;
}

// One column of every row; each value must be text (an integer for integerColumn).
QStringList textColumn(const QList<DbRow> &rows, const char *column);
QList<qint64> integerColumn(const QList<DbRow> &rows, const char *column);
} // namespace DbStatement

// One statement prepared once and run many times with positional arguments.
class RepeatedStatement
{
public:
    RepeatedStatement(QSqlDatabase &db, const QString &sql);
    void exec(const QVariantList &args);

private:
    QSqlQuery m_query;
};

// One insert into a table with a fixed set of columns, prepared once and run once per row.
class TableInsert
{
public:
    TableInsert(QSqlDatabase &db, const QString &table, const QStringList &columns);
    void exec(const QVariantMap &values);

private:
    QStringList m_columns;
    RepeatedStatement m_statement;
};

// A transaction on the connection: rolled back unless commit() succeeds.
class DbTransaction
{
public:
    explicit DbTransaction(QSqlDatabase &db);
    ~DbTransaction();
    DbTransaction(const DbTransaction &) = delete;
    DbTransaction &operator=(const DbTransaction &) = delete;
    void commit();

private:
    QSqlDatabase &m_db;
    bool m_done = false;
};
