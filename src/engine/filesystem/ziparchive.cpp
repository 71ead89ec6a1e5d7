#include "engine/filesystem/ziparchive.h"

#include <zip.h>

#include <new>
#include <string_view>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"

namespace fs
{
namespace
{
// The name with '/' between its parts; false when it cannot be a relative path. `isFolder`
// tells a name that ends in a separator.
bool NormalizeName(std::string_view name, std::string& normalized, bool* isFolder)
{
    normalized.clear();
    if (name.find('\0') != std::string_view::npos || name.find(':') != std::string_view::npos ||
        (!name.empty() && IsSeparator(name.front())))
    {
        return false;
    }
    if (isFolder != nullptr)
    {
        *isFolder = !name.empty() && IsSeparator(name.back());
    }
    size_t start = 0;
    while (start <= name.size())
    {
        size_t end = start;
        while (end < name.size() && !IsSeparator(name[end]))
        {
            ++end;
        }
        const std::string_view part = name.substr(start, end - start);
        if (part == "..")
        {
            return false;
        }
        if (!part.empty() && part != ".")
        {
            if (!normalized.empty())
            {
                normalized += '/';
            }
            normalized += part;
        }
        start = end + 1;
    }
    return true;
}

std::string ZipErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

// Adds every folder that holds `key` (a lower-case name) to `folders`.
void AddParentFolders(const std::string& key, std::set<std::string>& folders)
{
    for (size_t slash = key.find('/'); slash != std::string::npos; slash = key.find('/', slash + 1))
    {
        folders.insert(key.substr(0, slash));
    }
}
}  // namespace

std::unique_ptr<ZipArchive> ZipArchive::Open(const std::string& hostPath, std::string* error,
                                             uint64_t maxEntrySize)
{
    int code = ZIP_ER_OK;
    zip_t* archive = zip_open(hostPath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (archive == nullptr)
    {
        if (error != nullptr)
        {
            *error = ZipErrorText(code);
        }
        return nullptr;
    }
    std::unique_ptr<ZipArchive> opened(new ZipArchive(archive, hostPath, maxEntrySize));
    if (!opened->IndexEntries(error))
    {
        return nullptr;
    }
    return opened;
}

ZipArchive::ZipArchive(struct zip* archive, std::string hostPath, uint64_t maxEntrySize)
    : archive_(archive), hostPath_(std::move(hostPath)), maxEntrySize_(maxEntrySize)
{
}

ZipArchive::~ZipArchive()
{
    zip_discard(archive_);
}

bool ZipArchive::IndexEntries(std::string* error)
{
    const zip_int64_t count = zip_get_num_entries(archive_, 0);
    if (count < 0)
    {
        if (error != nullptr)
        {
            *error = "unreadable entry list";
        }
        return false;
    }
    folders_.insert(std::string());
    for (zip_int64_t index = 0; index < count; ++index)
    {
        zip_stat_t stat;
        zip_stat_init(&stat);
        const zip_uint64_t entryIndex = static_cast<zip_uint64_t>(index);
        if (zip_stat_index(archive_, entryIndex, 0, &stat) != 0 ||
            (stat.valid & (ZIP_STAT_NAME | ZIP_STAT_SIZE)) != (ZIP_STAT_NAME | ZIP_STAT_SIZE))
        {
            if (error != nullptr)
            {
                *error = "unreadable entry " + std::to_string(index);
            }
            return false;
        }
        std::string name;
        bool isFolder = false;
        if (!NormalizeName(stat.name, name, &isFolder) || name.empty())
        {
            dbTracef("ARCHIVE -- '%s': entry '%s' left out (not a relative path).",
                     hostPath_.c_str(), stat.name);
            continue;
        }
        std::string key = ToLowerAscii(name);
        AddParentFolders(key, folders_);
        if (isFolder)
        {
            folders_.insert(std::move(key));
            continue;
        }
        if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) != 0 && stat.encryption_method != ZIP_EM_NONE)
        {
            dbTracef("ARCHIVE -- '%s': encrypted entry '%s' left out.", hostPath_.c_str(),
                     stat.name);
            continue;
        }
        Entry entry{entryIndex, stat.size, std::move(name)};
        if (!files_.emplace(key, std::move(entry)).second)
        {
            dbTracef("ARCHIVE -- '%s': duplicate entry '%s' left out.", hostPath_.c_str(),
                     stat.name);
        }
    }
    return true;
}

FileType ZipArchive::GetEntryType(const std::string& path) const
{
    std::string name;
    if (!NormalizeName(path, name, nullptr))
    {
        return FileTypeNone;
    }
    const std::string key = ToLowerAscii(name);
    if (files_.count(key) != 0)
    {
        return FileTypeFile;
    }
    return folders_.count(key) != 0 ? FileTypeFolder : FileTypeNone;
}

bool ZipArchive::ReadEntry(const std::string& path, std::vector<uint8_t>& bytes) const
{
    std::string name;
    if (!NormalizeName(path, name, nullptr))
    {
        return false;
    }
    const auto found = files_.find(ToLowerAscii(name));
    if (found == files_.end())
    {
        return false;
    }
    const Entry& entry = found->second;
    if (entry.size > maxEntrySize_)
    {
        dbTracef("ARCHIVE -- '%s': entry '%s' of %llu bytes is over the limit of %llu.",
                 hostPath_.c_str(), entry.name.c_str(), static_cast<unsigned long long>(entry.size),
                 static_cast<unsigned long long>(maxEntrySize_));
        return false;
    }
    std::vector<uint8_t> inflated;
    try
    {
        inflated.resize(static_cast<size_t>(entry.size));
    }
    catch (const std::bad_alloc&)
    {
        return false;
    }
    std::lock_guard<std::mutex> guard(readLock_);
    zip_file_t* file = zip_fopen_index(archive_, entry.index, 0);
    if (file == nullptr)
    {
        return false;
    }
    uint64_t got = 0;
    bool good = true;
    while (got < entry.size)
    {
        const zip_int64_t read = zip_fread(file, inflated.data() + got, entry.size - got);
        if (read <= 0)
        {
            good = false;
            break;
        }
        got += static_cast<uint64_t>(read);
    }
    // Reading on to the end makes libzip check the checksum; there must be nothing left.
    uint8_t extra = 0;
    good = good && zip_fread(file, &extra, 1) == 0;
    good = zip_fclose(file) == 0 && good;
    if (!good)
    {
        dbTracef("ARCHIVE -- '%s': entry '%s' is damaged.", hostPath_.c_str(), entry.name.c_str());
        return false;
    }
    bytes = std::move(inflated);
    return true;
}

void ZipArchive::ListFiles(const std::string& folder, bool recursive,
                           std::vector<std::string>& files) const
{
    std::string name;
    if (!NormalizeName(folder, name, nullptr))
    {
        return;
    }
    const std::string prefix = name.empty() ? std::string() : ToLowerAscii(name) + '/';
    for (auto it = files_.lower_bound(prefix);
         it != files_.end() && it->first.compare(0, prefix.size(), prefix) == 0; ++it)
    {
        if (recursive || it->first.find('/', prefix.size()) == std::string::npos)
        {
            files.push_back(it->second.name);
        }
    }
}
}  // namespace fs
