#pragma once

#include <QString>

// Whole-file work on library databases other than through the shared connection: a consistent
// copy of the live file, the check that a file from elsewhere is one of ours, and the swap of the
// live file. Each opens a connection of its own on the calling thread, so the copy and the check
// can run on the thread pool. Every function throws DbError on failure.
namespace DbFile {

// Writes a consistent copy of the database `source` to `target` (VACUUM INTO): what a reader sees
// in one transaction, even while the program's connection writes. `target` is replaced, and is one
// plain file with a rollback journal whatever the source's journal mode.
void snapshot(const QString &source, const QString &target);

// Accepts only an SQLite file that passes its integrity check and holds the library's tables at
// schema version 1 or 2, so a later open can upgrade and read it.
void checkLibraryFile(const QString &path);

// Moves `replacement` over `live` in one rename, so `live` is either the old or the new file even
// if the process dies. The caller closes every connection first (DbUtil::replaceLiveFile); a
// leftover log of the old file is removed. The replaced file is freed on the
// thread pool: freeing the blocks of a large file takes longer than the rename.
void replace(const QString &live, const QString &replacement);

} // namespace DbFile
