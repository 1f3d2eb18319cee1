#pragma once

#include "utils/db_util.h"

#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <variant>

// What a piece of work on a worker's own connection gave: its value, or the message of the DbError
// that stopped it (the value is then default-built).
template <typename T>
struct WorkerResult
{
    T value{};
    QString error;
    bool ok() const { return error.isEmpty(); }
};

// Work too big for the UI thread, on a connection of the worker's own to the library file.
namespace DbWorker {

// Runs `work(QSqlDatabase &)` on a connection of the calling thread to the file at `path` and
// closes it; a DbError becomes the result's message. Work returning void gives std::monostate.
template <typename Work>
auto run(const QString &path, Work work)
{
    using Returned = std::invoke_result_t<Work, QSqlDatabase &>;
    using Value = std::conditional_t<std::is_void_v<Returned>, std::monostate, Returned>;
    try {
        DbUtil::WorkerConnection connection(path);
        if constexpr (std::is_void_v<Returned>) {
            work(connection.db());
            return WorkerResult<Value>{};
        } else {
            return WorkerResult<Value>{work(connection.db()), {}};
        }
    } catch (const DbError &error) {
        return WorkerResult<Value>{{}, error.message()};
    }
}

// run() on `pool`, for the UI thread to co_await or continue.
template <typename Work>
auto start(const QString &path, Work work, QThreadPool *pool = QThreadPool::globalInstance())
{
    return QtConcurrent::run(pool, [path, work = std::move(work)] { return run(path, work); });
}

} // namespace DbWorker
