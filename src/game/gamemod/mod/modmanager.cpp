/*
 * Finds the installed mods from their module files and mounts the archives and folders of the
 * chosen one. GetMods fills the list once; InitializeMod looks a name up there, stores its index
 * and lets MountCurrentMod pass the module's sections to MountDataMaps, which ends in MountArchive
 * or MountFolder. These two record each success, and UnmountAll works from the records, so a mount
 * that fails halfway can be undone. Indices and pointers into the list stay valid because nothing
 * changes it after that first reading.
 */
#include "game/gamemod/mod/modmanager.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <system_error>

#include "engine/base/asciicase.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/hdfilesource.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/loadingmode.h"
#include "engine/util/configfile.h"

namespace
{
std::unique_ptr<ModManager> g_manager;

// Names of mounted sources: process-wide, so a mod mounted again never meets an old name.
uint32_t s_archiveCounter = 0;
uint32_t s_folderCounter = 0;

// Starting priorities, counted down by one for each source MountDataMaps mounts; the higher number
// wins. Folders begin 1000 above archives, and one call mounts at most 2 sections of 99 folders,
// so the last of them still gets 1303 and stays above every archive.
constexpr int32_t kArchivePriority = 500;
constexpr int32_t kFolderPriority = 1500;
constexpr int32_t kMovieFolderPriority = 300;
// Module keys are read up to the first missing number, at most this far.
constexpr uint32_t kMaxListIndex = 99;
// The section of the mod archives of "GameAssets\Mods\" and the alias they go under.
constexpr const char* kModArchiveSection = "mod";
constexpr const char* kDefaultArchiveAlias = "data";

// A required key of the section, cut to `maxLength` characters.
bool ReadKey(const ConfigFile& file, const char* key, size_t maxLength, std::string& out)
{
    // A key that is present but empty counts as missing.
    if (!file.GetString(key, out) || out.empty())
    {
        return false;
    }
    // The minimum keeps resize from lengthening a short value, which would pad it with zero
    // characters.
    out.resize(std::min(out.size(), maxLength));
    return true;
}

// The "archive.%02u" or "folder.%02u" values of the current section, up to the first missing.
std::vector<std::string> ReadList(const ConfigFile& module, const std::string& prefix)
{
    std::vector<std::string> values;
    for (uint32_t index = 1; index <= kMaxListIndex; ++index)
    {
        const std::string key = prefix + (index < 10 ? "0" : "") + std::to_string(index);
        std::string value;
        // The first gap ends the list: with 01, 02 and 04 present, 04 is never read.
        if (!module.GetString(key.c_str(), value))
        {
            break;
        }
        value.resize(std::min(value.size(), ModManager::kMaxTextLength));
        values.push_back(std::move(value));
    }
    return values;
}

// The alias a section's archives are mapped under: the text before its colon.
std::string ArchiveAlias(const std::string& section)
{
    // "data:english" gives "data". A section without a colon, such as "mod", or with nothing
    // before it falls back to the default alias.
    const size_t colon = section.find(':');
    if (colon == std::string::npos || colon == 0)
    {
        return kDefaultArchiveAlias;
    }
    return section.substr(0, colon);
}
}  // namespace

ModManager* ModManager::Instance()
{
    return g_manager.get();
}

void ModManager::Create(std::string_view locale)
{
    // On a repeated call the new manager is built before the old one is destroyed; the old one's
    // destructor then unmounts its own data.
    g_manager = std::make_unique<ModManager>(locale);
}

void ModManager::Destroy()
{
    g_manager.reset();
}

ModManager::ModManager(std::string_view locale)
    : m_locale(locale.substr(0, std::min(locale.size(), kMaxLocaleLength)))
{
}

ModManager::~ModManager()
{
    Shutdown();
}

const std::vector<ModInfo>& ModManager::GetMods()
{
    if (!m_listed)
    {
        // Set even when the reading finds nothing, so the folder is searched once per manager and
        // a module file added later is not noticed.
        m_listed = true;
        ReadModuleFiles();
    }
    return m_mods;
}

const ModInfo* ModManager::FindMod(std::string_view name)
{
    // When two modules share a name, the one whose file name sorts first is found.
    for (const ModInfo& mod : GetMods())
    {
        if (base::EqualsNoCase(mod.name, name))
        {
            return &mod;
        }
    }
    return nullptr;
}

bool ModManager::InitializeMod(std::string_view name)
{
    const ModInfo* mod = FindMod(name);
    if (mod == nullptr)
    {
        return false;
    }
    // Comes after the lookup, so an unknown name leaves the running mod mounted. It does not touch
    // m_mods, so `mod` is still valid below.
    Shutdown();
    m_mountFailure.clear();
    dbTracef("MOD -- Initializing mod '%s', version '%s', locale '%s'.", mod->name.c_str(),
             mod->version.c_str(), m_locale.c_str());
    // `mod` points into m_mods, so the difference is its index: the third entry gives 2. It must
    // be set before mounting, because MountCurrentMod reads it.
    m_current = static_cast<int>(mod - m_mods.data());
    if (!MountCurrentMod())
    {
        // Nothing of it stays mounted; the shell stops the program with the text.
        UnmountAll();
        m_current = -1;
        dbTracef("%s", kMountFailureText);
        m_mountFailure = kMountFailureText;
        return false;
    }
    return true;
}

void ModManager::Shutdown()
{
    if (m_current >= 0)
    {
        dbTracef("MOD -- (mod manager) shutting down");
        m_current = -1;
    }
    // Runs even with no mod current, so sources mounted by direct calls of MountArchive or
    // MountFolder are released too.
    UnmountAll();
}

const ModInfo* ModManager::GetCurrentMod() const
{
    return m_current >= 0 ? &m_mods[static_cast<size_t>(m_current)] : nullptr;
}

bool ModManager::MountCurrentMod()
{
    const ModInfo& mod = m_mods[static_cast<size_t>(m_current)];
    ConfigFile module;
    // The file is parsed a second time because the list keeps only the descriptive fields, not the
    // data sections.
    if (!module.Load(mod.path))
    {
        dbTracef("MOD -- (mod manager) Could not parse MOD Definition File '%s'", mod.path.c_str());
        return false;
    }
    // An empty optional switches that kind of source off for the mod archives and the first three
    // data maps.
    std::optional<int32_t> archives = kArchivePriority;
    std::optional<int32_t> folders = kFolderPriority;
    switch (Plat::GetLoadingMode())
    {
        case Plat::kLoadingModeArchivesOnly:
            folders.reset();
            break;
        case Plat::kLoadingModeFoldersOnly:
            archives.reset();
            break;
        default:
            break;
    }
    if (archives)
    {
        // These archives all get the same priority, 500. A failure here ends the mounting at once,
        // whereas the data maps below go on and report at the end.
        for (const std::string& file :
             ListFiles(std::string(kModArchiveFolder) + kModArchivePattern))
        {
            const std::string path = kModArchiveFolder + file;
            if (MountArchive(kModArchiveSection, path, *archives) ==
                fs::ArchiveManager::kInvalidArchiveId)
            {
                dbTracef("Failed to mount %s", path.c_str());
                return false;
            }
        }
    }
    // The order decides who wins, as the priority counts down through the parts: two locale
    // archives at 500 and 499 leave 498 for the first common one.
    const std::vector<std::string> localeThenCommon{m_locale, "common"};
    bool mounted = MountDataMaps(module, {"common"}, "attrib", archives, folders);
    // The call stands to the left of `&& mounted` so that it still runs after an earlier failure,
    // and every source that fails is traced in one go.
    mounted = MountDataMaps(module, localeThenCommon, "data", archives, folders) && mounted;
    mounted = MountDataMaps(module, localeThenCommon, "sound", archives, folders) && mounted;
    // Movies come from folders only, at a fixed priority, so the loading mode does not affect
    // them.
    mounted =
        MountDataMaps(module, localeThenCommon, "movies", std::nullopt, kMovieFolderPriority) &&
        mounted;
    return mounted;
}

fs::ArchiveManager::ArchiveId ModManager::MountArchive(const std::string& section,
                                                       const std::string& archivePath,
                                                       int32_t priority)
{
    // The counter moves on before the load, so a failed attempt leaves a gap in the numbers
    // instead of passing its name to the next archive.
    const std::string name = db::Format("DataMap-Archive-%02u", ++s_archiveCounter);
    const fs::ArchiveManager::ArchiveId id = fs::ArchiveManager::LoadArchive(name, archivePath);
    if (id == fs::ArchiveManager::kInvalidArchiveId)
    {
        dbTracef("MOD MANAGER -- '%s': Unable to mount archive '%s'!", section.c_str(),
                 archivePath.c_str());
        return id;
    }
    if (!fs::ArchiveManager::MapArchive(id, ArchiveAlias(section), priority))
    {
        dbTracef("MOD MANAGER -- '%s': Unable to MAP archive '%s'!", section.c_str(),
                 archivePath.c_str());
        // The archive is not in m_archives yet, so UnmountAll would not find it; it has to be
        // unloaded here.
        fs::ArchiveManager::UnloadArchive(id);
        return fs::ArchiveManager::kInvalidArchiveId;
    }
    m_archives.push_back(id);
    return id;
}

bool ModManager::MountFolder(const std::string& alias, const std::string& folder, int32_t priority)
{
    const std::string name = db::Format("DataMap-Folder-%02u", ++s_folderCounter);
    if (!fs::FilePath::AddAlias(alias, name, folder, priority))
    {
        return false;
    }
    // Removal needs the alias as well as the source name, so both are kept.
    m_folders.emplace_back(alias, name);
    return true;
}

// The priorities are passed by value: the count runs on from part to part within one call, and the
// next alias starts again from the caller's numbers.
bool ModManager::MountDataMaps(ConfigFile& module, const std::vector<std::string>& parts,
                               const std::string& alias, std::optional<int32_t> archivePriority,
                               std::optional<int32_t> folderPriority)
{
    // ReadList reads from the file's selected section, so the loop must move the selection; the
    // caller's section is put back at the end.
    const std::string previous = module.GetCurrentSection();
    bool good = true;
    for (const std::string& part : parts)
    {
        const std::string section = alias + ":" + part;
        if (!module.SelectSection(section.c_str()))
        {
            continue;
        }
        const std::vector<std::string> archives = ReadList(module, "archive.");
        const std::vector<std::string> folders = ReadList(module, "folder.");
        if (archivePriority)
        {
            for (const std::string& archive : archives)
            {
                if (MountArchive(section, archive, *archivePriority) !=
                    fs::ArchiveManager::kInvalidArchiveId)
                {
                    // Only a success uses up a number: if the first archive fails at 500, the
                    // second is tried at 500 as well.
                    --*archivePriority;
                }
                else
                {
                    dbTracef("Failed to mount %s", archive.c_str());
                    good = false;
                }
            }
        }
        if (folderPriority)
        {
            for (const std::string& folder : folders)
            {
                // An entry with no folder name is passed over and does not count as a failure.
                if (folder.empty())
                {
                    continue;
                }
                if (MountFolder(alias, folder, *folderPriority))
                {
                    --*folderPriority;
                }
                else
                {
                    dbTracef("Failed to mount %s", folder.c_str());
                    good = false;
                }
            }
        }
    }
    module.SelectSection(previous.c_str());
    return good;
}

// Clearing both lists makes a second call do nothing, which happens when a failed InitializeMod is
// followed by Shutdown.
void ModManager::UnmountAll()
{
    for (const fs::ArchiveManager::ArchiveId id : m_archives)
    {
        fs::ArchiveManager::UnloadArchive(id);
    }
    m_archives.clear();
    for (const auto& [alias, name] : m_folders)
    {
        fs::FilePath::RemoveAlias(alias, name);
    }
    m_folders.clear();
}

std::vector<std::string> ModManager::ListFiles(std::string_view pattern)
{
    // Splits at the last separator of either kind: "GameAssets\Mods\*.sga" gives the folder
    // "GameAssets\Mods" and the pattern "*.sga", while "*.module" has no separator and searches
    // ".".
    const size_t slash = pattern.find_last_of("\\/");
    const std::string folder =
        slash == std::string_view::npos ? std::string(".") : std::string(pattern.substr(0, slash));
    const std::string_view namePattern =
        slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    std::vector<std::string> names;
    std::string hostFolder;
    // A folder that cannot be resolved gives an empty list, not an error, so MountCurrentMod
    // simply mounts no mod archives then.
    if (!fs::HDFileSource::ResolveHostPath(folder, hostFolder))
    {
        return names;
    }
    std::error_code error;
    // With the error code, a folder that cannot be opened yields no entries instead of throwing
    // from the constructor.
    for (const auto& entry : std::filesystem::directory_iterator(hostFolder, error))
    {
        const std::string name = entry.path().filename().string();
        // Subfolders and overlong names are left out; an entry whose type cannot be read counts as
        // no regular file.
        if (name.size() <= kMaxTextLength && entry.is_regular_file(error) &&
            fs::FilePath::MatchesPattern(name, namePattern))
        {
            names.push_back(name);
        }
    }
    // The file system's listing order differs between machines: the names decide.
    std::sort(names.begin(), names.end());
    return names;
}

void ModManager::ReadModuleFiles()
{
    const std::vector<std::string> files = ListFiles(kModulePattern);
    if (files.empty())
    {
        // The module pattern is relative, so the trace names the folder that was searched.
        std::error_code error;
        dbTracef("MOD -- No module files found.");
        dbTracef("MOD -- Current directory: %s",
                 std::filesystem::current_path(error).string().c_str());
        return;
    }
    for (const std::string& file : files)
    {
        ConfigFile module;
        if (!module.Load(file))
        {
            dbTracef("MOD -- (mod manager) Could not parse MOD Definition File '%s'", file.c_str());
            continue;
        }
        ModInfo mod;
        mod.path = file;
        std::string uiName;
        // The section must be selected before its keys are read, and the chain stops at the first
        // one missing. The half-filled entry is then dropped, and the remaining files are still
        // read.
        const bool read = module.SelectSection("global") &&
                          ReadKey(module, "UIName", kMaxTextLength, uiName) &&
                          ReadKey(module, "Name", kMaxNameLength, mod.name) &&
                          ReadKey(module, "Description", kMaxTextLength, mod.description) &&
                          ReadKey(module, "ModVersion", kMaxVersionLength, mod.version);
        if (!read)
        {
            dbTracef("MOD -- (mod manager) Failed to read field from MOD definition file '%s'",
                     file.c_str());
            continue;
        }
        mod.uiName = Localizer::ConvertLocIDToString(Localizer::String2LocString(uiName).GetText());
        m_mods.push_back(std::move(mod));
    }
}
