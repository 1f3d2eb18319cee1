#pragma once

#include "framework/navigation.h"
#include "utils/dio/dio_hooks.h"
#include "utils/dio_util.h"
#include "utils/toast_util.h"

#include <QEventLoop>
#include <QStringList>

#include <optional>
#include <vector>

// Everything the client shows, where it navigates and which hooks it calls, in one ordered list.
class EventLog : public ToastPresenter, public framework::NavigatorBackend
{
public:
    QStringList events;

    void install();
    QStringList toasts() const;

    void showToast(const QString &text, ToastKind, std::chrono::milliseconds, bool, bool) override { events << "toast:" + text; }
    void showAliYunDriveLoginNotice() override { events << "notice"; }
    void toNamed(const QString &route, const QVariantMap &) override { events << "to:" + route; }
    void offNamed(const QString &route, const QVariantMap &) override { events << "off:" + route; }
    void offAllNamed(const QString &route, const QVariantMap &) override { events << "offAll:" + route; }
    void back() override { events << "back"; }
    QString currentRoute() const override { return {}; }
};

inline void EventLog::install()
{
    ToastUtil::setPresenter(this);
    framework::Navigation::setBackend(this);
    DioHooks::setDriveAuthorisationExpired([this] { events << "hook:driveExpired"; });
    DioHooks::setResetPlayer([this] { events << "hook:resetPlayer"; });
}

inline QStringList EventLog::toasts() const
{
    QStringList texts;
    for (const QString &event : events) {
        if (event.startsWith("toast:"))
            texts << event.mid(6);
    }
    return texts;
}

// How one request ended: its body, or the error it threw.
struct Outcome
{
    std::optional<DioBody> body;
    std::optional<DioException> error;

    DioException::Kind kind() const { return error ? error->kind() : DioException::Kind(-1); }
};

// QCoro::waitFor loses exceptions, so the outcome is caught here and the loop waited on by hand.
inline QCoro::Task<> catchOutcome(QCoro::Task<DioBody> &task, Outcome &outcome, int &pending, QEventLoop &loop)
{
    try {
        outcome.body = co_await task;
    } catch (const DioException &error) {
        outcome.error = error;
    }
    if (--pending == 0)
        loop.quit();
}

// The outcome of each request, all of them in flight together.
inline QList<Outcome> awaitRequests(std::vector<QCoro::Task<DioBody>> tasks)
{
    QList<Outcome> outcomes(qsizetype(tasks.size()));
    int pending = int(tasks.size());
    QEventLoop loop;
    std::vector<QCoro::Task<>> waiting;
    for (size_t i = 0; i < tasks.size(); ++i)
        waiting.push_back(catchOutcome(tasks[i], outcomes[qsizetype(i)], pending, loop));
    if (pending > 0)
        loop.exec();
    return outcomes;
}

inline Outcome awaitRequest(QCoro::Task<DioBody> task)
{
    std::vector<QCoro::Task<DioBody>> tasks;
    tasks.push_back(std::move(task));
    return awaitRequests(std::move(tasks)).first();
}
