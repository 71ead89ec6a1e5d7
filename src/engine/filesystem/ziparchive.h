#pragma once

// A read-only zip archive (the ".sga" data archives, see docs/formats/sga.md) read through
// libzip. Entry names are looked up without regard to ASCII case, with '\' or '/' between their
// parts. Entries whose names could not be spelt as a relative path (absolute, "..", a drive)
// and encrypted entries are left out; of two names that differ only in case the first in the
// archive is kept.
//
// Thread-safe: reads of entries are serialised on the archive.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/filesource.h"

struct zip;

namespace fs
{
class ZipArchive
{
public:
    // The largest inflated entry ReadEntry hands out unless the archive is opened with another.
    static constexpr uint64_t kDefaultMaxEntrySize = uint64_t{256} << 20;

    // Opens the zip file at a disk path; null, with the reason in `error`, when it is missing or
    // not a consistent zip.
    static std::unique_ptr<ZipArchive> Open(const std::string& hostPath,
                                            std::string* error = nullptr,
                                            uint64_t maxEntrySize = kDefaultMaxEntrySize);
    ~ZipArchive();
    ZipArchive(const ZipArchive&) = delete;
    ZipArchive& operator=(const ZipArchive&) = delete;

    // Lookups; "" is the root folder. Folders are the explicit folder entries and every folder
    // a file lies in.
    FileType GetEntryType(const std::string& path) const;
    // Inflates a file entry into `bytes`; false when it is missing, larger than the bound or
    // damaged (the checksum is verified).
    bool ReadEntry(const std::string& path, std::vector<uint8_t>& bytes) const;
    // Appends the names of the files in the folder (or below it), spelt as stored, parts
    // joined by '/'.
    void ListFiles(const std::string& folder, bool recursive,
                   std::vector<std::string>& files) const;

    size_t GetFileCount() const { return files_.size(); }
    const std::string& GetHostPath() const { return hostPath_; }

private:
    struct Entry
    {
        uint64_t index = 0;
        uint64_t size = 0;
        std::string name;  // as stored, with '/' between the parts
    };

    ZipArchive(struct zip* archive, std::string hostPath, uint64_t maxEntrySize);
    bool IndexEntries(std::string* error);

    struct zip* archive_;
    std::string hostPath_;
    uint64_t maxEntrySize_;
    std::map<std::string, Entry> files_;  // by lower-case name
    std::set<std::string> folders_;       // lower-case names
    mutable std::mutex readLock_;         // guards reads through archive_
};
}  // namespace fs
