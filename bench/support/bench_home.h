#pragma once

#include <QTemporaryDir>

// A benchmark run in a home of its own: settings, documents and caches in a temporary folder
// that goes with the run. Made before the application object, so every path resolves inside it.
class BenchHome
{
public:
    BenchHome();
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};
