/*
 * Brings up the base of the application in three steps: settings, user folders and logs; then game
 * data, localised text and the mod; then, on request, a logger of file paths. Each step is an
 * entry whose Load reports Done or Failed and whose Unload takes its work down again. The second
 * step reads the configuration the first one made and fails without it. The chosen mod's name lies
 * in a file-level string that only the second step writes and GetSelectedModName hands out.
 */
#include "game/game/src/app/init/appinit.h"

#include <cstdio>
#include <optional>

#include "engine/debug/content.h"
#include "engine/debug/crash.h"
#include "engine/debug/trace.h"
#include "engine/debug/tracehandlers.h"
#include "engine/filesystem/archivemanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/util/logfile.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/console/developertraces.h"
#include "game/game/src/app/userfolders.h"
#include "game/gamemod/mod/modmanager.h"
#include "game/gamemod/mod/modstartup.h"
#include "game/gamemod/scripting/scriptinglibraries.h"

namespace AppInit
{
namespace
{
constexpr const char* kDataAlias = "DATA";
constexpr int32_t kDataArchivePriority = 200;
constexpr int32_t kDataFolderPriority = 100;
constexpr const char* kLocaleFolder = "GameAssets/Locale/";
constexpr const char* kScriptConsoleKeys[] = {"vesk_xpos", "vesk_ypos", "vesk_width",
                                              "vesk_height"};
// The localised text that switches the input method editor off.
constexpr uint32_t kImeSwitchId = 280;

// Written before the mod is started, so code that runs during the mod's initialisation can already
// read it. A failed start empties it again through Unload.
std::string g_selectedMod;

class CoreSystems : public InitList::Entry
{
public:
    // Keeps the pointer, not the value: the flag may still change until Load reads it, and must
    // live that long. Null counts as developer mode off.
    explicit CoreSystems(const bool* developerMode) : m_developerMode(developerMode) {}

    InitList::LoadResult Load() override
    {
        if (!AppConfig::Initialize())
        {
            dbTracef("GAME -- Core Systems cannot start without '%s'",
                     AppConfig::kEngineSettingsFile);
            return InitList::Failed;
        }
        if (!UserFolders::Setup())
        {
            // The configuration is already up at this point, so the failure path takes it down
            // itself before it reports Failed.
            AppConfig::Discard();
            return InitList::Failed;
        }
        // The alias "LOG" can be asked for only once the user folders are set up. File names are
        // appended to this text as it is, so the folder has to end in its own separator.
        const std::string logs = UserFolders::GetFolder("LOG");
        LogFile::SetLogFolder(logs);
        dbCrash::SetCrashFolder(logs);
        // A trace log that does not open is no reason to stop; the start-up goes on without it.
        if (!dbTrace::OpenTraceFile(logs + kTraceFileName))
        {
            dbTracef("GAME -- Unable to open the trace log in '%s'", logs.c_str());
        }
        dbContent::OpenLog(logs + kWarningsLogName);
        OpenDeveloperTraces(m_developerMode != nullptr && *m_developerMode);
        return InitList::Done;
    }

    // The console keys are written while the configuration still exists, since its shutdown saves
    // the user settings. The trace file closes after the other parts, so what they trace on their
    // way down can still reach it.
    void Unload() override
    {
        if (AppConfig* config = AppConfig::Instance())
        {
            ConfigFile& local = config->GetLocalConfig();
            local.SelectSection("");
            for (const char* key : kScriptConsoleKeys)
            {
                local.SetInt(key, -1);
            }
        }
        CloseDeveloperTraces();
        dbContent::CloseLog();
        UserFolders::Remove();
        AppConfig::Shutdown();
        dbTrace::CloseTraceFile();
        LogFile::SetLogFolder("");
    }

private:
    const bool* m_developerMode;
};

class ModAndFilesystem : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        AppConfig* config = AppConfig::Instance();
        if (config == nullptr)
        {
            return InitList::Failed;
        }
        MountGameData(config->GetEngineConfig());
        if (AppSwitches::Exist("loc_stamp"))
        {
            // Set before the string table is loaded. Both the failure path below and Unload put
            // the mode back to normal.
            Localizer::SetOperatingMode(Localizer::kModeStamp);
        }
        const std::string& locale = config->GetLocaleName();
        Localizer::SetLocale(locale);
        m_table = kLocaleFolder + locale;
        if (!Localizer::ResLoad(m_table))
        {
            dbTracef("Game Init - Unable to load any localized text from '%s'!", m_table.c_str());
            // Undoes by hand just what has been done so far. Unload would also end the mod
            // start-up and unregister the script libraries, which have not begun yet.
            Localizer::SetOperatingMode(Localizer::kModeNormal);
            fs::ArchiveManager::Shutdown();
            m_table.clear();
            return InitList::Failed;
        }
        dbTracef("APP -- Locale '%s' loaded from '%s'", locale.c_str(), m_table.c_str());
        if (Localizer::LocString2String(Localizer::GetString(kImeSwitchId)) == "disable")
        {
            // There is no input method editor on this platform to switch off.
            dbTracef("APP -- Input method editor disabled by the locale");
        }
        ModStartup::Begin(locale);
        ScriptingLibraries::Register();
        g_selectedMod = SelectMod(config->GetLocalConfig());
        if (!StartMod(g_selectedMod))
        {
            // Nothing of the start-up stays: the program stops with the start-up code.
            Unload();
            return InitList::Failed;
        }
        return InitList::Done;
    }

    // Runs through Load's work in reverse, with the archives last. Load also calls it when the mod
    // fails to start.
    void Unload() override
    {
        g_selectedMod.clear();
        ScriptingLibraries::Unregister();
        ModStartup::End();
        // An empty name means no table is held, so a second Unload does not release the table
        // twice.
        if (!m_table.empty())
        {
            Localizer::ResUnload(m_table);
            m_table.clear();
        }
        Localizer::SetOperatingMode(Localizer::kModeNormal);
        fs::ArchiveManager::Shutdown();
    }

private:
    // The archives and folders the engine settings list, under "DATA".
    static void MountGameData(ConfigFile& settings)
    {
        settings.SelectSection("");
        // Turns the settings' found-or-not result into an optional: a missing key gives nullopt,
        // while a key that is present but empty gives an empty string.
        const auto lookup = [&settings](const std::string& key) -> std::optional<std::string>
        {
            std::string value;
            if (!settings.GetString(key.c_str(), value))
            {
                return std::nullopt;
            }
            return value;
        };
        if (!fs::ArchiveManager::MountFromSettings(kDataAlias, lookup, kDataArchivePriority,
                                                   kDataFolderPriority))
        {
            dbTracef("APP -- Some game data could not be mounted");
        }
    }

    // The mod manager runs the chosen mod. Without one the step goes on (the front end's
    // mod load then stops the program); a mod whose data did not all mount stops it here, its
    // text printed once.
    static bool StartMod(const std::string& name)
    {
        ModManager* manager = ModManager::Instance();
        if (manager == nullptr || manager->FindMod(name) == nullptr)
        {
            dbTracef("GAME -- Failed to find mod '%s'.", name.c_str());
            // True means only that the step may go on, not that a mod is running.
            return true;
        }
        if (!manager->InitializeMod(name))
        {
            dbTracef("GAME -- Failed to initialize mod '%s'.", name.c_str());
            std::fprintf(stderr, "afl2: %s\n", manager->GetMountFailure().c_str());
            return false;
        }
        return true;
    }

    // The switch "modname", else the user setting "currentmod", else the default mod.
    static std::string SelectMod(ConfigFile& local)
    {
        // An empty switch counts as not given, and so does an empty "currentmod" below. With no
        // switch and "currentmod" set to "Foo" the result is "Foo"; with both empty it is "AFL2".
        const char* option = AppSwitches::Get("modname");
        if (option != nullptr && *option != '\0')
        {
            return option;
        }
        local.SelectSection("");
        std::string current;
        if (local.GetString("currentmod", current) && !current.empty())
        {
            return current;
        }
        return kDefaultMod;
    }

    // The loaded string table, such as "GameAssets/Locale/English" for the locale "English". It is
    // kept because Unload must release the same name.
    std::string m_table;
};

class FileLoggerStep : public InitList::Entry
{
public:
    explicit FileLoggerStep(std::unique_ptr<FilePathLogger>* slot) : m_slot(slot) {}

    InitList::LoadResult Load() override
    {
        // Without a slot or the switch the step succeeds with nothing made, and Unload then finds
        // nothing to remove.
        if (m_slot == nullptr || !AppSwitches::Exist("filelog"))
        {
            return InitList::Done;
        }
        auto logger = std::make_unique<FilePathLogger>();
        // Every list is added, whether or not one before failed.
        bool made = logger->AddList("Data", "Raw HD Data", "Files-EngineData.txt", false);
        // AddList stands to the left of && so that it runs even when `made` is already false; the
        // other way round, one failure would skip the lists after it.
        made = logger->AddList("Data", "Mod HD Data", "Files-ModData.txt", false) && made;
        made = logger->AddList("Data", nullptr, "Files-AllData.txt", false) && made;
        made = logger->AddList(nullptr, nullptr, "Files-All.txt", true) && made;
        if (!made)
        {
            dbTracef("GAME -- Some file lists could not be created");
        }
        // The listener is a plain pointer. Moving the unique_ptr into the slot leaves the logger
        // at the same address, so the pointer stays valid.
        fs::FilePath::AddListener(kFileLoggerListener, logger.get());
        *m_slot = std::move(logger);
        return InitList::Done;
    }

    void Unload() override
    {
        if (m_slot != nullptr && *m_slot != nullptr)
        {
            // The listener goes before the logger is destroyed; otherwise the file layer would be
            // left with a dangling pointer.
            fs::FilePath::RemoveListener(kFileLoggerListener);
            m_slot->reset();
        }
    }

private:
    // The slot belongs to the caller and must outlive this step; the logger inside it is made and
    // destroyed here.
    std::unique_ptr<FilePathLogger>* m_slot;
};
}  // namespace

std::unique_ptr<InitList::Entry> InitCoreSystems(const bool* developerMode)
{
    return std::make_unique<CoreSystems>(developerMode);
}

std::unique_ptr<InitList::Entry> InitModAndFilesystem()
{
    return std::make_unique<ModAndFilesystem>();
}

const std::string& GetSelectedModName()
{
    // A reference to the live string: its text changes when the step loads or unloads, so copy it
    // to keep it longer.
    return g_selectedMod;
}

std::unique_ptr<InitList::Entry> InitFileLogger(std::unique_ptr<FilePathLogger>* slot)
{
    return std::make_unique<FileLoggerStep>(slot);
}
}  // namespace AppInit
