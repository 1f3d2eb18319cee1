#include "test_main.h"

#include "app/single_instance_guard.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QtConcurrent>
#include <QWidget>

#include <csignal>
#include <memory>

namespace {
constexpr int StartTimeoutMs = 60000;

// Runs xdotool on the test's X display and returns its output.
QString xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    tool.waitForFinished(10000);
    return QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
}

// The process owning the window that has the keyboard focus on the display.
qint64 focusedProcess()
{
    return xdotool({QStringLiteral("getwindowfocus"), QStringLiteral("getwindowpid")}).toLongLong();
}

bool hasVisibleWindow(const QProcess &process)
{
    return !xdotool({QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                     QString::number(process.processId())})
                .isEmpty();
}
} // namespace

// Real processes of the player on the virtual display: one instance at a time, and a second
// start hands its arguments over and ends.
class TestSingleInstance : public QObject
{
    Q_OBJECT
    // The instance socket and its lock live in the user's runtime folder: a private one per test
    // keeps the tests apart from each other and from a player the developer may be running.
    std::unique_ptr<QTemporaryDir> m_socketDir;
    std::vector<std::unique_ptr<QProcess>> m_processes;

    QProcess *start(const QStringList &arguments = {}) { return startAs(m_socketDir->path(), arguments); }

    // A start by the user whose runtime folder is `runtimeDir`.
    QProcess *startAs(const QString &runtimeDir, const QStringList &arguments = {})
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        auto *process = m_processes.emplace_back(std::make_unique<QProcess>()).get();
        process->setProcessEnvironment(environment);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QStringLiteral(LUMORA_BINARY), arguments);
        return process;
    }

private Q_SLOTS:
    void init()
    {
        m_socketDir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        for (const auto &process : m_processes) {
            process->kill();
            process->waitForFinished(10000);
        }
        m_processes.clear();
    }

    void secondStartHandsOverAndEnds()
    {
        QProcess *first = start();
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(*first), StartTimeoutMs);
        // Another window takes the focus, as when the user went on working elsewhere.
        QWidget elsewhere;
        elsewhere.show();
        QVERIFY(QTest::qWaitForWindowExposed(&elsewhere));
        elsewhere.activateWindow();
        QTRY_COMPARE_WITH_TIMEOUT(focusedProcess(), QCoreApplication::applicationPid(), StartTimeoutMs);

        QProcess *second = start({QStringLiteral("--from-second")});
        QVERIFY(second->waitForFinished(StartTimeoutMs));
        QCOMPARE(second->exitCode(), 0);
        QCOMPARE(first->state(), QProcess::Running);
        // The running player comes to the front with the keyboard focus.
        QTRY_COMPARE_WITH_TIMEOUT(focusedProcess(), first->processId(), StartTimeoutMs);

        first->terminate();
        QVERIFY(first->waitForFinished(StartTimeoutMs));
        const QString output = QString::fromUtf8(first->readAll());
        QVERIFY2(!output.contains(QStringLiteral("LumoraCloud] SingleInstanceGuard")), qPrintable(output));
    }

    void startsAtTheSameMomentLeaveOneInstance()
    {
        const QList<QProcess *> starts{start(), start(), start()};
        const auto finished = [&starts] {
            return std::count_if(starts.begin(), starts.end(),
                                 [](QProcess *process) { return process->state() == QProcess::NotRunning; });
        };
        QTRY_COMPARE_WITH_TIMEOUT(finished(), 2, StartTimeoutMs);
        for (QProcess *process : starts) {
            if (process->state() == QProcess::Running)
                QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(*process), StartTimeoutMs);
            else
                QCOMPARE(process->exitCode(), 0);
        }
    }

    // A killed run leaves its socket behind: the next start takes the name over and is the one
    // later starts hand over to.
    void staleSocketOfAKilledRunIsTakenOver()
    {
        QProcess *killed = start();
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(*killed), StartTimeoutMs);
        ::kill(pid_t(killed->processId()), SIGKILL);
        QVERIFY(killed->waitForFinished(StartTimeoutMs));
        QVERIFY(QFileInfo::exists(m_socketDir->filePath(SingleInstanceGuard::Name)));

        QProcess *next = start();
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(*next), StartTimeoutMs);
        QProcess *later = start();
        QVERIFY(later->waitForFinished(StartTimeoutMs));
        QCOMPARE(later->exitCode(), 0);
        QCOMPARE(next->state(), QProcess::Running);
    }

    // Two users share the temp folder but each has a runtime folder and a home of their own.
    void eachUserRunsTheirOwnInstance()
    {
        QTemporaryDir otherRuntime;
        QTemporaryDir otherHome;
        QProcess *mine = start();
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(*mine), StartTimeoutMs);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const char *variable : {"HOME", "LUMORA_DOCUMENTS_DIR", "LUMORA_CACHE_DIR", "XDG_CONFIG_HOME"}) {
            const QString folder = otherHome.filePath(QString::fromLatin1(variable));
            QDir().mkpath(folder);
            environment.insert(QString::fromLatin1(variable), folder);
        }
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), otherRuntime.path());
        auto *theirs = m_processes.emplace_back(std::make_unique<QProcess>()).get();
        theirs->setProcessEnvironment(environment);
        theirs->start(QStringLiteral(LUMORA_BINARY), {});
        QTRY_VERIFY_WITH_TIMEOUT(hasVisibleWindow(*theirs), StartTimeoutMs);
        QCOMPARE(mine->state(), QProcess::Running);
    }

    // An instance that holds the socket but never answers: the start says so instead of
    // ending as if it had handed over.
    void aSilentRunningInstanceIsReported()
    {
        const QString address = m_socketDir->filePath(SingleInstanceGuard::Name);
        QLocalServer silent;
        QVERIFY(silent.listen(address));
        QList<QLocalSocket *> held;
        connect(&silent, &QLocalServer::newConnection, this, [&] { held.append(silent.nextPendingConnection()); });
        SingleInstanceGuard guard(address);
        QCOMPARE(guard.handOverOrListen({}), SingleInstanceGuard::Outcome::HandOverFailed);

        SingleInstanceGuard running(m_socketDir->filePath(QStringLiteral("other")));
        QCOMPARE(running.handOverOrListen({}), SingleInstanceGuard::Outcome::Listening);
        SingleInstanceGuard second(m_socketDir->filePath(QStringLiteral("other")));
        QSignalSpy received(&running, &SingleInstanceGuard::argumentsReceived);
        // The running instance answers from this thread's event loop; the second start waits in
        // a worker as a separate process would.
        QFuture<SingleInstanceGuard::Outcome> handOver
            = QtConcurrent::run([&second] { return second.handOverOrListen({QStringLiteral("--again")}); });
        QTRY_VERIFY_WITH_TIMEOUT(handOver.isFinished(), 20000);
        QCOMPARE(handOver.result(), SingleInstanceGuard::Outcome::HandedOver);
        QCOMPARE(received.size(), 1);
    }
};

LUMORA_TEST_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
