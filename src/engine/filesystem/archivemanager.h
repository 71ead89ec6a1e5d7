#pragma once

// Mounts data archives (".sga" zip files) and folders as sources of path aliases. An archive is
// loaded once under a name and may then be mapped under aliases with a priority; its entries
// are the paths below the alias ("data:art\logo.dds" is the entry "art/logo.dds"). Which source
// wins between archives and folders of one alias is only a matter of their priorities.
//
// Disk paths may use '\' or '/' and are resolved without regard to ASCII case as the folder
// sources resolve theirs. Thread-safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace fs
{
class ArchiveManager
{
public:
    using ArchiveId = int32_t;
    static constexpr ArchiveId kInvalidArchiveId = -1;

    // A settings source: the value of a key, none when the key is absent.
    using SettingLookup = std::function<std::optional<std::string>(const std::string& key)>;

    // Highest index of the "archive.%02u" and "folder.%02u" keys read from a settings source.
    static constexpr uint32_t kMaxSettingIndex = 99;

    // Archives. The name must be unique among the loaded archives (ignoring case).
    static ArchiveId LoadArchive(const std::string& name, const std::string& hostPath);
    static bool MapArchive(ArchiveId id, const std::string& alias, int32_t priority);
    // Removes the archive from every alias it was mapped under and closes it; streams already
    // open on its entries stay readable.
    static bool UnloadArchive(ArchiveId id);
    // Loads under a name of its own and maps under one alias; the invalid id on failure.
    static ArchiveId MountArchive(const std::string& alias, const std::string& hostPath,
                                  int32_t priority);

    // Adds a folder on disk as a source of the alias.
    static bool MountFolder(const std::string& alias, const std::string& folder, int32_t priority);

    // Mounts under `alias` the archives named by "archive.01", "archive.02"... and then the
    // folders named by "folder.01"..., each list read up to its first missing key. The first
    // archive gets `archivePriority` and each one mounted after it one less; folders likewise
    // from `folderPriority` (empty folder values are skipped). No priority skips that kind. A
    // source that cannot be mounted is traced and makes the result false; the others are still
    // mounted.
    static bool MountFromSettings(const std::string& alias, const SettingLookup& lookup,
                                  std::optional<int32_t> archivePriority,
                                  std::optional<int32_t> folderPriority);

    // Unloads every archive and removes every folder mounted through the manager.
    static void Shutdown();
};
}  // namespace fs
