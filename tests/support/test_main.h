#pragma once

#include "generous_waits.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTest>

// Runs a QtTest class with a fresh HOME, documents and cache folder, so no test ever touches
// the real user's files or sees another test's leftovers.
namespace lumora::test {

inline int runIsolated(int argc, char **argv, QObject *(*make)())
{
    QTemporaryDir home;
    const QByteArray path = home.path().toUtf8();
    qputenv("HOME", path);
    qputenv("XDG_CONFIG_HOME", path + "/.config");
    qputenv("XDG_DATA_HOME", path + "/.local/share");
    qputenv("XDG_CACHE_HOME", path + "/.cache");
    qputenv("LUMORA_DOCUMENTS_DIR", path + "/Documents");
    qputenv("LUMORA_CACHE_DIR", path + "/cache");
    QDir().mkpath(home.path() + "/Documents");
    QApplication app(argc, argv);
    QObject *test = make();
    const int rc = QTest::qExec(test, argc, argv);
    delete test;
    // The pool's threads end before the process does: the sanitizers' leak check stops every
    // thread at exit and can fail on one that is ending meanwhile.
    QThreadPool::globalInstance()->waitForDone(10000);
    return rc;
}

} // namespace lumora::test

#define LUMORA_TEST_MAIN(TestClass)                                                              \
    int main(int argc, char **argv)                                                              \
    {                                                                                            \
        return lumora::test::runIsolated(argc, argv, [] { return static_cast<QObject *>(new TestClass); }); \
    }
