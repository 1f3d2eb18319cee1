/*
 * Runs SQL on a given connection and turns failures into DbError. Statements pass through
 * prepared() and execute(), whether called once by run() or many times through RepeatedStatement.
 * The table helpers build their text from checked names and leave values to placeholders, so the
 * order of names and of bound values must agree. DbTransaction groups statements and rolls them
 * back unless commit() succeeded.
 */
#include "utils/db/db_statement.h"

#include "platform/logger.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>

namespace {
const Logger s_log("DbStatement");

[[noreturn]] void fail(const QString &sql, const QSqlError &error)
{
    throw DbError(QStringLiteral("数据库语句失败：%1（%2）").arg(error.text(), sql));
}

// Table and column names are spliced into the text, so only plain identifiers are accepted.
const QString &identifier(const QString &name)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (!plain.match(name).hasMatch())
        throw DbError(QStringLiteral("无效的表名或列名：") + name);
    return name;
}

// An empty condition means the whole table, for updates and deletes too. The text is spliced in
// unchecked, so values belong in the arguments.
QString whereClause(const QString &where)
{
    return where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
}

QSqlQuery prepared(QSqlDatabase &db, const QString &sql)
{
    QSqlQuery query(db);
    // Has to be set before the query runs; rows can then be read once, with next(), and need not
    // be cached.
    query.setForwardOnly(true);
    if (!query.prepare(sql))
        fail(sql, query.lastError());
    return query;
}

void execute(QSqlQuery &query, const QVariantList &args)
{
    for (qsizetype i = 0; i < args.size(); ++i)
        query.bindValue(int(i), args.at(i));
    if (!query.exec())
        fail(query.lastQuery(), query.lastError());
}
QString insertText(const QString &table, const QStringList &columns)
{
    QStringList names;
    for (const QString &column : columns)
        names.append(identifier(column));
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(identifier(table), names.join(QStringLiteral(", ")),
             QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
}
} // namespace

QSqlQuery DbStatement::run(QSqlDatabase &db, const QString &sql, const QVariantList &args)
{
    QSqlQuery query = prepared(db, sql);
    execute(query, args);
    return query;
}

QList<DbRow> DbStatement::rows(QSqlDatabase &db, const QString &sql, const QVariantList &args)
{
    QSqlQuery query = run(db, sql, args);
    const QSqlRecord shape = query.record();
    // One list of names is shared by all rows of the result instead of being copied into each.
    auto columns = std::make_shared<QStringList>();
    for (int i = 0; i < shape.count(); ++i)
        columns->append(shape.fieldName(i));
    QList<DbRow> result;
    while (query.next()) {
        QVariantList values;
        values.reserve(columns->size());
        for (int i = 0; i < columns->size(); ++i)
            values.append(query.value(i));
        result.append(DbRow(columns, std::move(values)));
    }
    // next() returns false at the end and on an error alike; without this check a broken read
    // would pass for a short result.
    if (query.lastError().isValid())
        fail(sql, query.lastError());
    return result;
}

QList<DbRow> DbStatement::tableQuery(QSqlDatabase &db, const QString &table, const QString &where,
                                          const QVariantList &args)
{
    return rows(db, QStringLiteral("SELECT * FROM ") + identifier(table) + whereClause(where), args);
}

void DbStatement::tableUpdate(QSqlDatabase &db, const QString &table, const QVariantMap &values,
                              const QString &where, const QVariantList &args)
{
    QStringList assignments;
    for (auto it = values.keyBegin(); it != values.keyEnd(); ++it)
        assignments.append(identifier(*it) + QStringLiteral(" = ?"));
    const QString sql = QStringLiteral("UPDATE ") + identifier(table) + QStringLiteral(" SET ")
                        + assignments.join(QStringLiteral(", ")) + whereClause(where);
    // The map gives keys and values in the same sorted order, and the condition's arguments come
    // last as WHERE follows SET. A rename runs "UPDATE collection SET collectionName = ? WHERE id
    // = ?" with {name, id}.
    run(db, sql, values.values() + args);
}

void DbStatement::tableDelete(QSqlDatabase &db, const QString &table, const QString &where, const QVariantList &args)
{
    run(db, QStringLiteral("DELETE FROM ") + identifier(table) + whereClause(where), args);
}

void DbStatement::tableInsert(QSqlDatabase &db, const QString &table, const QVariantMap &values)
{
    // Prepares the statement for this one row; for many rows keep one TableInsert and call its
    // exec() repeatedly.
    TableInsert(db, table, values.keys()).exec(values);
}

QStringList DbStatement::textColumn(const QList<DbRow> &rows, const char *column)
{
    return records(rows, [column](const DbRow &row) { return RecordFields::text(row, column); });
}

QList<qint64> DbStatement::integerColumn(const QList<DbRow> &rows, const char *column)
{
    return records(rows, [column](const DbRow &row) { return RecordFields::integer(row, column); });
}

RepeatedStatement::RepeatedStatement(QSqlDatabase &db, const QString &sql)
    : m_query(prepared(db, sql))
{
}

void RepeatedStatement::exec(const QVariantList &args)
{
    execute(m_query, args);
}

TableInsert::TableInsert(QSqlDatabase &db, const QString &table, const QStringList &columns)
    : m_columns(columns)
    , m_statement(db, insertText(table, columns))
{
}

// Follows the columns fixed at construction, not the map: with columns a and b, the map {b: 2, c:
// 3} binds NULL and 2, and c is ignored.
void TableInsert::exec(const QVariantMap &values)
{
    QVariantList args;
    args.reserve(m_columns.size());
    for (const QString &column : m_columns)
        args.append(values.value(column));
    m_statement.exec(args);
}

DbTransaction::DbTransaction(QSqlDatabase &db)
    : m_db(db)
{
    // Throwing here means the destructor never runs, so no rollback is tried for a transaction
    // that did not begin.
    if (!m_db.transaction())
        throw DbError(QStringLiteral("无法开始数据库事务：") + m_db.lastError().text());
}

DbTransaction::~DbTransaction()
{
    // A failed rollback is only logged: the destructor may be running because of another
    // exception, and throwing would end the program.
    if (!m_done && !m_db.rollback())
        s_log.severe(QStringLiteral("数据库事务回滚失败：") + m_db.lastError().text());
}

void DbTransaction::commit()
{
    if (!m_db.commit())
        throw DbError(QStringLiteral("数据库事务提交失败：") + m_db.lastError().text());
    // Set only after success, so a failed commit is still rolled back by the destructor.
    m_done = true;
}
