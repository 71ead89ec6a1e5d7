/*
 * Opens disk files and reads their times by plain disk path. An open asks HDFileSource for the
 * spelling found on disk, falls back to the given one, and hands the result to FileStream; the
 * time query has no fallback and fails when a part is not found.
 */
#include "engine/filesystem/filepathhdraw.h"

#include <sys/stat.h>

#include <algorithm>

#include "engine/filesystem/filestream.h"
#include "engine/filesystem/hdfilesource.h"

namespace fs
{
namespace
{
// The path as found on disk; for a file still to be written, its folder as found.
std::string ResolveForOpen(const std::string& path, int32_t mode)
{
    std::string resolved;
    if (HDFileSource::ResolveHostPath(path, resolved))
    {
        return resolved;
    }
    std::string spelt = path;
    std::replace(spelt.begin(), spelt.end(), '\\', '/');
    if (mode != ByteStream::ModeWrite)
    {
        return spelt;
    }
    // Only the folder must exist for a new file, so it is resolved alone: "Saves\New.txt" with
    // just "saves" on disk becomes "./saves/New.txt". A slash at index 0 leaves no folder to look
    // up.
    const size_t slash = spelt.rfind('/');
    std::string folder;
    if (slash != std::string::npos && slash > 0 &&
        HDFileSource::ResolveHostPath(spelt.substr(0, slash), folder))
    {
        return folder + spelt.substr(slash);
    }
    return spelt;
}
}  // namespace

ByteStreamProxy FilePathHDRaw::UnaliasedFileOpen(const std::string& path, int32_t mode)
{
    if (path.empty() || path.find('\0') != std::string::npos)
    {
        return ByteStreamProxy();
    }
    return ByteStreamProxy(FileStream::Open(ResolveForOpen(path, mode), mode));
}

bool FilePathHDRaw::UnaliasedFileTime(const std::string& path, int64_t& seconds)
{
    std::string resolved;
    struct stat info = {};
    if (path.find('\0') != std::string::npos || !HDFileSource::ResolveHostPath(path, resolved) ||
        stat(resolved.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
    {
        return false;
    }
    seconds = static_cast<int64_t>(info.st_mtime);
    return true;
}
}  // namespace fs
