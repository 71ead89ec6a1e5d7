#pragma once

// Packs a folder into one data archive (a zip file, see docs/formats/sga.md): every file below
// the folder becomes an entry named by its path from the folder, parts joined by '/', entries in
// byte order of their names, deflated, with fixed times and attributes so that the same files
// give the same archive. Folder links are not followed. The archive is written to a temporary
// file and renamed into place, so a failure leaves an existing archive as it was.

#include <cstddef>
#include <string>

namespace fs
{
class ArchivePacker
{
public:
    // False, with the reason in `error`, when the folder cannot be read, holds names the archive
    // cannot keep (two names that differ only in case, a '\' or ':' in a name, a file over the
    // readers' entry limit) or nothing at all, when the archive lies inside the folder, or when
    // writing fails. `fileCount` receives the number of entries written.
    static bool PackFolder(const std::string& folder, const std::string& archivePath,
                           std::string* error = nullptr, size_t* fileCount = nullptr);
};
}  // namespace fs
