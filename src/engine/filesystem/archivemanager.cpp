/*
 * Loads zip archives and mounts them, or plain folders, as sources of FilePath aliases, and
 * remembers each mapping so that it can be undone. An archive is first opened and registered under
 * an id, then mapped under one or more aliases; the mount calls do both steps with a generated
 * name. The public methods take the one state mutex and call the Locked helpers, which expect it
 * to be held already. The mutex is not recursive, so a helper must not call back into a public
 * method.
 */
#include "engine/filesystem/archivemanager.h"

#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/hdfilesource.h"
#include "engine/filesystem/ramstream.h"
#include "engine/filesystem/ziparchive.h"

namespace fs
{
namespace
{
// An inflated archive entry: a read-only memory stream that owns its bytes.
class ArchiveEntryStream final : public RamStream
{
public:
    // Attach is given the member's buffer, since the parameter has been moved from by then. The
    // vector must not be resized afterwards, or the attached address would go stale.
    explicit ArchiveEntryStream(std::vector<uint8_t> bytes) : bytes_(std::move(bytes))
    {
        Attach(bytes_.data(), bytes_.size());
    }

private:
    std::vector<uint8_t> bytes_;
};

// A mounted archive as an alias source; read-only.
class ArchiveFileSource final : public FileSource
{
public:
    explicit ArchiveFileSource(std::shared_ptr<ZipArchive> archive) : archive_(std::move(archive))
    {
    }

    FileType GetFileType(const std::string& relativePath) const override
    {
        return archive_->GetEntryType(relativePath);
    }

    std::shared_ptr<ByteStream> OpenStream(const std::string& relativePath, int32_t mode) override
    {
        std::vector<uint8_t> bytes;
        // The mode is tested first, so a request to write does not unpack the entry. Each
        // successful open unpacks it anew into a buffer of its own.
        if (mode != ByteStream::ModeRead || !archive_->ReadEntry(relativePath, bytes))
        {
            return nullptr;
        }
        return std::make_shared<ArchiveEntryStream>(std::move(bytes));
    }

    bool IsWritable() const override { return false; }
    bool RemoveFile(const std::string&) override { return false; }

    void ListFiles(const std::string& relativeFolder, bool recursive,
                   std::vector<std::string>& files) const override
    {
        archive_->ListFiles(relativeFolder, recursive, files);
    }

    std::string GetHostPath(const std::string&, bool) const override { return std::string(); }
    std::string GetHostRoot() const override { return std::string(); }

private:
    std::shared_ptr<ZipArchive> archive_;
};

struct LoadedArchive
{
    // Also the source name under each alias, which is what UnmapLocked passes to remove the
    // mapping.
    std::string name;
    std::shared_ptr<ArchiveFileSource> source;
    std::vector<std::string> aliases;  // mapped under these
};

struct MountedFolder
{
    std::string alias;
    std::string sourceName;
};

struct ManagerState
{
    std::mutex lock;  // guards everything below; taken before the alias table's lock
    std::map<ArchiveManager::ArchiveId, LoadedArchive> archives;
    std::vector<MountedFolder> folders;
    // Neither unloading nor Shutdown sets this back, so an old id does not come to mean an archive
    // loaded later.
    ArchiveManager::ArchiveId nextId = 1;
    uint32_t archiveNameCounter = 0;
    uint32_t folderNameCounter = 0;
};

ManagerState& State()
{
    static ManagerState state;
    return state;
}

// Needs the state lock. The list is cleared at the end, so a second call removes nothing twice.
void UnmapLocked(LoadedArchive& loaded)
{
    for (const std::string& alias : loaded.aliases)
    {
        FilePath::RemoveAlias(alias, loaded.name);
    }
    loaded.aliases.clear();
}

// Registers the archive without mapping it, so its files are not reachable through an alias yet.
// An id is used up only once the archive has opened.
ArchiveManager::ArchiveId LoadLocked(ManagerState& state, const std::string& name,
                                     const std::string& hostPath)
{
    if (name.empty())
    {
        return ArchiveManager::kInvalidArchiveId;
    }
    for (const auto& [id, loaded] : state.archives)
    {
        // Case is ignored, so "Base" is refused while "BASE" is loaded.
        if (EqualsNoCase(loaded.name, name))
        {
            dbTracef("ARCHIVE -- An archive named '%s' is already loaded.", name.c_str());
            return ArchiveManager::kInvalidArchiveId;
        }
    }
    std::string diskPath;
    // A path that does not resolve is tried as given, and a failure to open it is then traced with
    // the archive's own error text.
    if (!HDFileSource::ResolveHostPath(hostPath, diskPath))
    {
        diskPath = hostPath;
    }
    std::string error;
    std::unique_ptr<ZipArchive> archive = ZipArchive::Open(diskPath, &error);
    if (archive == nullptr)
    {
        dbTracef("ARCHIVE -- Unable to open archive '%s': %s.", hostPath.c_str(), error.c_str());
        return ArchiveManager::kInvalidArchiveId;
    }
    const ArchiveManager::ArchiveId id = state.nextId++;
    state.archives[id] = LoadedArchive{
        name,
        std::make_shared<ArchiveFileSource>(std::shared_ptr<ZipArchive>(std::move(archive))),
        {}};
    return id;
}

// May be called again for the same id with another alias. The alias is recorded only after the
// alias table has accepted it, so unmapping covers just the mappings that were made.
bool MapLocked(ManagerState& state, ArchiveManager::ArchiveId id, const std::string& alias,
               int32_t priority)
{
    const auto found = state.archives.find(id);
    if (found == state.archives.end() ||
        !FilePath::AddAliasSource(alias, found->second.name, found->second.source, priority))
    {
        return false;
    }
    found->second.aliases.push_back(alias);
    return true;
}

bool UnloadLocked(ManagerState& state, ArchiveManager::ArchiveId id)
{
    const auto found = state.archives.find(id);
    if (found == state.archives.end())
    {
        return false;
    }
    // Must come before the erase, which destroys the name and alias list that unmapping reads.
    UnmapLocked(found->second);
    state.archives.erase(found);
    return true;
}

ArchiveManager::ArchiveId MountArchiveLocked(ManagerState& state, const std::string& alias,
                                             const std::string& hostPath, int32_t priority)
{
    // The counter advances even when the mount fails: if the first archive cannot be opened, the
    // next is still "Mount-Archive-02". Two digits are the minimum width, so the hundredth is
    // "Mount-Archive-100".
    const std::string name = db::Format("Mount-Archive-%02u", ++state.archiveNameCounter);
    const ArchiveManager::ArchiveId id = LoadLocked(state, name, hostPath);
    if (id == ArchiveManager::kInvalidArchiveId)
    {
        return id;
    }
    if (!MapLocked(state, id, alias, priority))
    {
        // The caller gets no id on failure and could not unload the archive itself, so it is
        // dropped here.
        UnloadLocked(state, id);
        return ArchiveManager::kInvalidArchiveId;
    }
    return id;
}

bool MountFolderLocked(ManagerState& state, const std::string& alias, const std::string& folder,
                       int32_t priority)
{
    const std::string name = db::Format("Mount-Folder-%02u", ++state.folderNameCounter);
    if (!FilePath::AddAlias(alias, name, folder, priority))
    {
        return false;
    }
    // Recorded only on success, for Shutdown to remove; the caller gets no handle to the folder.
    state.folders.push_back(MountedFolder{alias, name});
    return true;
}
}  // namespace

ArchiveManager::ArchiveId ArchiveManager::LoadArchive(const std::string& name,
                                                      const std::string& hostPath)
{
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return LoadLocked(state, name, hostPath);
}

bool ArchiveManager::MapArchive(ArchiveId id, const std::string& alias, int32_t priority)
{
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return MapLocked(state, id, alias, priority);
}

bool ArchiveManager::UnloadArchive(ArchiveId id)
{
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return UnloadLocked(state, id);
}

ArchiveManager::ArchiveId ArchiveManager::MountArchive(const std::string& alias,
                                                       const std::string& hostPath,
                                                       int32_t priority)
{
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return MountArchiveLocked(state, alias, hostPath, priority);
}

bool ArchiveManager::MountFolder(const std::string& alias, const std::string& folder,
                                 int32_t priority)
{
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    return MountFolderLocked(state, alias, folder, priority);
}

// Works in two phases: it collects the numbered settings first, then mounts them under a single
// hold of the lock. As lookup runs before the lock is taken, it may itself use this class without
// deadlock.
bool ArchiveManager::MountFromSettings(const std::string& alias, const SettingLookup& lookup,
                                       std::optional<int32_t> archivePriority,
                                       std::optional<int32_t> folderPriority)
{
    if (!lookup)
    {
        return false;
    }
    std::vector<std::string> archives;
    std::vector<std::string> folders;
    for (uint32_t index = 1; index <= kMaxSettingIndex; ++index)
    {
        // Numbering starts at "archive.01" and the first missing number ends the list: with 01, 02
        // and 04 set, 04 is not read.
        std::optional<std::string> value = lookup(db::Format("archive.%02u", index));
        if (!value)
        {
            break;
        }
        archives.push_back(std::move(*value));
    }
    for (uint32_t index = 1; index <= kMaxSettingIndex; ++index)
    {
        std::optional<std::string> value = lookup(db::Format("folder.%02u", index));
        if (!value)
        {
            break;
        }
        folders.push_back(std::move(*value));
    }

    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    bool good = true;
    // Without a priority the archives are skipped, and this does not count as a failure; the same
    // holds for folders below.
    if (archivePriority)
    {
        int32_t priority = *archivePriority;
        for (const std::string& archive : archives)
        {
            if (MountArchiveLocked(state, alias, archive, priority) != kInvalidArchiveId)
            {
                // Only a successful mount uses up a priority. Starting from 10 with three archives
                // of which the second fails, the first gets 10 and the third 9.
                --priority;
            }
            else
            {
                dbTracef("ARCHIVE -- Unable to mount archive '%s' under '%s'.", archive.c_str(),
                         alias.c_str());
                good = false;
            }
        }
    }
    if (folderPriority)
    {
        int32_t priority = *folderPriority;
        for (const std::string& folder : folders)
        {
            // An empty value is passed over without ending the list, lowering the priority or
            // counting as a failure, so a numbered folder can be blanked without renumbering those
            // after it.
            if (folder.empty())
            {
                continue;
            }
            if (MountFolderLocked(state, alias, folder, priority))
            {
                --priority;
            }
            else
            {
                dbTracef("ARCHIVE -- Unable to mount folder '%s' under '%s'.", folder.c_str(),
                         alias.c_str());
                good = false;
            }
        }
    }
    // False means at least one mount failed; the ones that succeeded stay mounted. With no
    // settings at all the result is true.
    return good;
}

// Takes the mappings out of the alias table before dropping the records that name them. The
// counters keep their values, so the manager can be used again and later mounts get fresh names.
void ArchiveManager::Shutdown()
{
    ManagerState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    for (auto& [id, loaded] : state.archives)
    {
        UnmapLocked(loaded);
    }
    state.archives.clear();
    for (const MountedFolder& folder : state.folders)
    {
        FilePath::RemoveAlias(folder.alias, folder.sourceName);
    }
    state.folders.clear();
}
}  // namespace fs
