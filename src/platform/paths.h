#pragma once

#include <QString>

// Where the program keeps its files. Each location can be redirected by an environment variable
// so that tests and demo runs never touch the real user's folders.
namespace Paths {
// The user's documents folder (LUMORA_DOCUMENTS_DIR overrides).
QString documentsDir();
// "Lumora音乐" in the user's XDG cache folder, ~/.cache/Lumora音乐 by default (LUMORA_CACHE_DIR
// overrides, for a portable layout too).
QString cacheDir();
} // namespace Paths
