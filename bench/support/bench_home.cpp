/*
 * Points the process's environment at paths under the temporary folder, without creating the
 * subfolders.
 */
#include "bench_home.h"

BenchHome::BenchHome()
{
    qputenv("HOME", m_dir.path().toUtf8());
    qputenv("LUMORA_DOCUMENTS_DIR", (m_dir.path() + QStringLiteral("/Documents")).toUtf8());
    qputenv("LUMORA_CACHE_DIR", (m_dir.path() + QStringLiteral("/cache")).toUtf8());
}
