// The steps of the list "GlobalInit" after "MOD & Filesystem".
#include <algorithm>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

#include "engine/base/utf.h"
#include "engine/debug/crash.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/archivemanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/platform/parentalcontrol.h"
#include "engine/platform/system.h"
#include "engine/platform/uniqueinstance.h"
#include "engine/platform/window.h"
#include "engine/tessar/scheduler.h"
#include "engine/util/configfile.h"
#include "engine/util/systemconfig.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocsave.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/app/lua/applualibrary.h"
#include "game/game/src/app/lua/luamemorylib.h"
#include "game/game/src/app/profile/appprofileobserver.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/app/userfolders.h"
#include "game/game/src/app/voicechat.h"
#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/uidatastore.h"
#include "game/game/src/gameobj/network/gamemoveslotbehavior.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/scripting/bastionvesktasks.h"
#include "game/viz/scene.h"
#include "game/viz/scenelist.h"
#include "kits/steam/steamclient.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/fileaccessor.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/matchfactory.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/offlineachievements.h"
#include "shared/network/core/partyfactory.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/onlinehelpers.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/internal/interfaces/party/partyquickmatchlink.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/session/messageinternal.h"
#include "shared/network/session/sessionmanagerimpl.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamsessionplatform.h"
#include "shared/network/steam/steamtransport.h"
#include "shared/network/transport/transportfactory.h"

namespace AppInit
{
namespace
{
// These names pair by index with g_debugWindow when the step loads and saves, so both arrays must
// keep the same order: entry 2 is the width in each.
constexpr const char* kDebugWindowKeys[] = {"debug_xpos", "debug_ypos", "debug_width",
                                            "debug_height"};
// Localizer ids, in pairs of title and text, for the message boxes shown just before a step
// returns Failed.
constexpr uint32_t kDuplicateTitleId = 2856;
constexpr uint32_t kDuplicateTextId = 2857;
constexpr uint32_t kParentalTitleId = 2750;
constexpr uint32_t kParentalTextId = 2751;
// Used for both the archive and the loose folder when they join "DATA", so the number ranks
// neither above the other.
constexpr int32_t kVantorPriority = 100;
constexpr const char* kProductTag = "AFL2";
constexpr const char16_t* kApplicationName = u"Ashfall II - Vendrake";
// The number that names this game to the external downloader.
constexpr int32_t kDownloaderGameNumber = 19;
// The libraries of the global Lua state: always, and in the developer mode.
constexpr const char* kLuaLibraries[] = {"app", "memory", "statgraph", "systemconfig"};
constexpr const char* kDeveloperLuaLibraries[] = {"cheatmenu",   "debugrender", "inventory",
                                                  "renderstats", "ShaderStats", "VTune"};
// Removed again at unload ("ShaderStats" and "cheatmenu" stay with the state until it closes).
constexpr const char* kDeveloperLuaLibrariesRemoved[] = {"debugrender", "inventory", "renderstats",
                                                         "VTune"};

// Holds the strings, the joined command line and the pointers into those strings. NetworkGlobal
// hands the pointers to the network manager, so SetProcessArguments has to run before that step
// loads.
ProcessArguments g_arguments;
// Filled by RenderWindow on load and cleared on unload, so GetWindowTitle gives an empty string
// outside that span.
std::string g_windowTitle;
// Remembers that the load saw the switch "debugwindow"; the unload writes the four values back
// only in that case.
bool g_debugWindowOpen = false;
// Kept in the order x, y, width, height; -1 is what remains when there is no local config to read.
int32_t g_debugWindow[4] = {-1, -1, -1, -1};

// Returns the fallback when the lookup fails and also when it succeeds with an empty text, so a
// blank entry counts as a missing one.
std::string Localised(uint32_t id, const char* fallback)
{
    LocString text;
    return Localizer::GetString(text, id) && !text.IsEmpty() ? Localizer::LocString2String(text)
                                                             : std::string(fallback);
}

void ShowMessageBox(uint32_t titleId, uint32_t textId)
{
    const std::string title = Localised(titleId, "");
    const std::string text = Localised(textId, "");
    Plat::Window::ShowMessage(title.c_str(), text.c_str(), 0);
}

// Gives null while there is no AppConfig, so callers have to test the result. The section is
// selected on each call, so a caller does not depend on the section that was used last. The
// pointer leads into the AppConfig object and must not outlive it.
ConfigFile* LocalSettings()
{
    AppConfig* config = AppConfig::Instance();
    if (config == nullptr)
    {
        return nullptr;
    }
    config->GetLocalConfig().SelectSection("");
    return &config->GetLocalConfig();
}

// Starts the engine's scheduler and notes in m_started whether that worked, so the unload destroys
// only a scheduler that this step created. Load returns Done in every case: running without the
// scheduler is a normal mode, not a start-up failure.
class Tessar : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        // The switch "nomultithreading" wins over the rest. Otherwise fewer than two logical
        // processors turn the scheduler off, unless "multithreading" forces it: one processor
        // gives off, one processor with that switch gives on, and eight processors give on with no
        // switch.
        const bool off =
            AppSwitches::Exist("nomultithreading") ||
            (Plat::GetLogicalProcessorCount() < 2 && !AppSwitches::Exist("multithreading"));
        if (off)
        {
            dbTracef("APP - Multi-threading Disabled");
            return InitList::Done;
        }
        dbTracef("APP - Multi-threading Enabled");
        // The leading :: is needed because this class bears the name of the engine's namespace and
        // would hide it here.
        m_started = ::Tessar::Scheduler::Create(-1) != nullptr;
        return InitList::Done;
    }

    void Unload() override
    {
        // The instance is tested as well, so Destroy is not called for a scheduler that has
        // already gone.
        if (m_started && ::Tessar::Scheduler::GetInstance() != nullptr)
        {
            ::Tessar::Scheduler::Destroy();
        }
        m_started = false;
    }

private:
    bool m_started = false;
};

// Records the title and, with the switch "debugwindow", the placement of the debug window in the
// globals above; GetWindowTitle and IsDebugWindowOpen pass that state on to other code.
class RenderWindow : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        g_windowTitle = kWindowTitle;
        if (AppSwitches::Exist("debugwindow"))
        {
            ConfigFile* local = LocalSettings();
            for (int i = 0; i < 4; ++i)
            {
                // Reset before reading, so a second load does not begin with the values of the one
                // before and a missing config leaves -1.
                g_debugWindow[i] = -1;
                if (local != nullptr)
                {
                    local->GetInt(kDebugWindowKeys[i], g_debugWindow[i]);
                }
            }
            g_debugWindowOpen = true;
        }
        return InitList::Done;
    }

    void Unload() override
    {
        if (g_debugWindowOpen)
        {
            // The config is fetched anew here; if AppConfig is gone by now, the values are dropped
            // without an error.
            if (ConfigFile* local = LocalSettings())
            {
                for (int i = 0; i < 4; ++i)
                {
                    local->SetInt(kDebugWindowKeys[i], g_debugWindow[i]);
                }
            }
            g_debugWindowOpen = false;
        }
        g_windowTitle.clear();
    }
};

// Creates the scene list before the registry and destroys the two in reverse order, so the list
// exists for as long as the registry does.
class SceneStep : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        SceneList::Create();
        CreateSceneRegistry();
        return InitList::Done;
    }
    void Unload() override
    {
        DestroySceneRegistry();
        SceneList::Destroy();
    }
};

// Stops the start-up when the platform's check refuses the application's guid. The user sees the
// message box before Failed is returned, and the step leaves nothing for the unload to undo.
class UniqueCheck : public InitList::Entry
{
public:
    // A null guid becomes an empty string, because building a std::string from a null pointer is
    // undefined behaviour.
    explicit UniqueCheck(const char* guid) : m_guid(guid != nullptr ? guid : "") {}

    InitList::LoadResult Load() override
    {
        if (Plat::UniqueInstance::Check(m_guid))
        {
            return InitList::Done;
        }
        dbTracef("UNIQUECHECK -- Duplicate instance of app");
        ShowMessageBox(kDuplicateTitleId, kDuplicateTextId);
        return InitList::Failed;
    }
    void Unload() override {}

private:
    std::string m_guid;
};

class ParentalControl : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        // Access starts as granted and only VerifyAccess can take it away. Without a rating
        // service, or when the path of the executable cannot be read, the step therefore succeeds
        // and the start-up goes on.
        bool granted = true;
        if (!Plat::ParentalControl::HasRatingService())
        {
            dbTracef("ParentalControls: No Games Explorer found.");
        }
        else
        {
            dbTracef("ParentalControls: Games Explorer found.");
            std::error_code error;
            // On Linux this link names the running executable. The overload with an error_code
            // reports a failed read in the branch below instead of throwing out of the step.
            const std::filesystem::path executable =
                std::filesystem::read_symlink("/proc/self/exe", error);
            if (error || executable.empty())
            {
                dbTracef("ParentalControls: No module found.");
            }
            else
            {
                dbTracef("ParentalControls: Module found.");
                granted = Plat::ParentalControl::VerifyAccess(executable.c_str());
                dbTracef("ParentalControls: IGameExplorer::VerifyAccess() call %s (0x%08x).",
                         "succeeded", 0u);
                dbTracef("ParentalControls: access %s.", granted ? "granted" : "denied");
            }
        }
        if (!granted)
        {
            dbTracef("ParentalControls: No access permitted.");
            ShowMessageBox(kParentalTitleId, kParentalTextId);
            return InitList::Failed;
        }
        return InitList::Done;
    }
    void Unload() override {}
};

// A wave script's wargear drop, recorded by the survival manager on the UI side.
void RecordWargearDrop(uint32_t entity, uint32_t blueprintIndex)
{
    // A drop that arrives while there is no manager is discarded.
    if (BastionManager* manager = BastionManager::Instance())
    {
        manager->AddWargearDrop(entity, blueprintIndex);
    }
}

// Controls the lifetime of PlayerProfileMan and BastionManager and ties both to their users: the
// observer for profiles, and the recorder through which the script task reaches the bastion
// manager. The observer stays the caller's property, may be null, and must live until the unload
// has removed it.
class ProfileManager : public InitList::Entry
{
public:
    explicit ProfileManager(AppProfileObserver* observer) : m_observer(observer) {}

    InitList::LoadResult Load() override
    {
        PlayerProfileMan::Create(UserFolders::GetFolder("SETTINGS"));
        if (PlayerProfileMan* manager = PlayerProfileMan::Instance(); manager && m_observer)
        {
            manager->AddObserver(m_observer);
        }
        BastionManager::Create();
        // Set after Create, so a drop recorded from here on finds a manager.
        BastionAddWargearDropTask::SetRecorder(&RecordWargearDrop);
        return InitList::Done;
    }

    void Unload() override
    {
        // The observer has to come off while the manager still exists, hence before Destroy.
        if (PlayerProfileMan* manager = PlayerProfileMan::Instance(); manager && m_observer)
        {
            manager->RemoveObserver(m_observer);
        }
        PlayerProfileMan::Destroy();
        // Taken out before the manager is destroyed, so the task no longer holds a recorder whose
        // target is going away.
        BastionAddWargearDropTask::SetRecorder(nullptr);
        BastionManager::Destroy();
    }

private:
    AppProfileObserver* m_observer;
};

// Sets up the system settings, the UI data store and the rank manager, and loads the content
// catalog last, on top of them. With a null content manager the catalog is skipped and the step
// succeeds.
class SystemConfigStep : public InitList::Entry
{
public:
    explicit SystemConfigStep(ContentManager* content) : m_content(content) {}

    InitList::LoadResult Load() override
    {
        std::string path = kSettingsPath;
        // ConvertFromAlias rewrites the path in place. Only a path it could convert is added to
        // the crash files; otherwise the id stays -1 and the unload has nothing to remove.
        if (fs::FilePath::ConvertFromAlias(path, fs::ByteStream::ModeWrite))
        {
            m_crashFileId = db::CrashAddCrashFile(path);
        }
        SystemConfig::Initialize();
        UIDataStore::Create();
        RankManager::Create();  // before the catalog hands its rank tables over
        // Without a verified catalog the program does not start: the failed step undoes its
        // own work (the list unloads only the steps that loaded) and the run ends with the
        // step's failure and its message in the last trace lines.
        if (m_content != nullptr && !m_content->LoadContent())
        {
            dbTracef("Content management system isn't properly initialized.");
            Unload();
            return InitList::Failed;
        }
        return InitList::Done;
    }

    // Works backwards through the load. Load calls it too when the catalog fails, so it has to
    // cope with a step that never counted as loaded.
    void Unload() override
    {
        RankManager::Destroy();
        UIDataStore::Destroy();
        SystemConfig::Shutdown();
        if (m_crashFileId != -1)
        {
            db::CrashRemoveCrashFile(m_crashFileId);
            // Back to -1, so a repeated unload does not remove an id that this step no longer
            // holds.
            m_crashFileId = -1;
        }
    }

private:
    ContentManager* m_content;
    int m_crashFileId = -1;
};

// Adds the Vantor data to "DATA" from two places, an archive if the file is there and a folder as
// an alias. Neither is required, so the step always returns Done, and the unload undoes just what
// m_archive and m_aliasAdded say was added.
class VantorOnlineData : public InitList::Entry
{
public:
    InitList::LoadResult Load() override
    {
        m_archive = fs::ArchiveManager::kInvalidArchiveId;
        std::error_code error;
        // A missing archive is a normal case: with an error_code the test gives false instead of
        // throwing, and m_archive stays invalid.
        if (std::filesystem::is_regular_file(ToHostPath(kVantorArchive), error))
        {
            m_archive = fs::ArchiveManager::LoadArchive(kVantorArchive, ToHostPath(kVantorArchive));
            if (m_archive != fs::ArchiveManager::kInvalidArchiveId)
            {
                fs::ArchiveManager::MapArchive(m_archive, "DATA", kVantorPriority);
            }
        }
        m_aliasAdded = fs::FilePath::AddAlias("DATA", kVantorSourceName, ToHostPath(kVantorFolder),
                                              kVantorPriority);
        return InitList::Done;
    }

    void Unload() override
    {
        if (m_archive != fs::ArchiveManager::kInvalidArchiveId)
        {
            fs::ArchiveManager::UnloadArchive(m_archive);
            m_archive = fs::ArchiveManager::kInvalidArchiveId;
        }
        if (m_aliasAdded)
        {
            fs::FilePath::RemoveAlias("DATA", kVantorSourceName);
            m_aliasAdded = false;
        }
    }

private:
    // Changes its own copy of the path, so the constant passed in is untouched. "Data\Extra\a"
    // becomes "Data/Extra/a"; Linux treats a backslash as an ordinary character of a file name, so
    // the unconverted path would not be found.
    static std::string ToHostPath(std::string path)
    {
        for (char& c : path)
        {
            c = c == '\\' ? '/' : c;
        }
        return path;
    }

    fs::ArchiveManager::ArchiveId m_archive = fs::ArchiveManager::kInvalidArchiveId;
    bool m_aliasAdded = false;
};

// Locks the cursor's visibility while the platform overlay is shown.
class OverlayVisibilityListener : public Net::AccountListener
{
public:
    void OnAccountEvent(const Net::AccountEvent& event) override
    {
        if (event.kindType != Net::kAccountEventOverlay)
        {
            return;
        }
        // The kind alone does not settle the type of the event, so the typed result is tested too;
        // anything but a visibility event leaves m_cursorLocked as it was.
        if (const auto* overlay = Net::EventAs<Net::OverlayVisibilityToggledEvent>(event))
        {
            m_cursorLocked = overlay->visible;
        }
    }
    bool IsCursorLocked() const { return m_cursorLocked; }

private:
    bool m_cursorLocked = false;
};

// Sets the factories, creates the network manager, then configures its interfaces from the
// catalog, the bad word file and the app config. If no manager comes back, the interfaces stay
// unconfigured but the step still returns Done. The unload lets connections and reports finish
// first, because both need the manager's Update, and only then destroys the manager.
class NetworkGlobal : public InitList::Entry
{
public:
    // `content`: the catalog whose automatch tuning the quick match takes and whose news feed
    // the news interface reads (null: none).
    explicit NetworkGlobal(const ContentManager* content) : m_content(content) {}

    // Upper limit for the updates made while the match and the parties shut down. It counts passes
    // and not time, as that loop does not sleep.
    static constexpr int kDisconnectPasses = 101;
    // How long the shutdown lets the statistics reports' posts finish.
    static constexpr auto kReportPostWait = std::chrono::seconds(5);

    // A report posted at the end of the match (the match report) is still on its way when the
    // program quits right after it: the network keeps running until every post has its answer,
    // at most kReportPostWait.
    static void WaitForReportPosts(Net::NetworkManagerInternal& network)
    {
        Net::StatsInterface* stats = network.GetStatsInterface();
        if (stats == nullptr)
        {
            return;
        }
        // Submissions are numbered from 1, so a last number of 0 means there is no report and
        // gives false. The last number is read again on each check, so a report submitted during
        // the wait is waited for as well.
        auto running = [stats]()
        {
            for (uint32_t submission = 1; submission <= stats->GetLastSubmission(); ++submission)
            {
                if (stats->GetPostState(submission) == Net::StatsInterface::kPostRunning)
                {
                    return true;
                }
            }
            return false;
        };
        // steady_clock does not jump when the system time is changed. With a limit of 5 seconds
        // and a sleep of at least 5 ms per turn, the loop makes at most about 1000 updates.
        const auto deadline = std::chrono::steady_clock::now() + kReportPostWait;
        while (running() && std::chrono::steady_clock::now() < deadline)
        {
            network.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (running())
        {
            dbTracef("A statistics report is still being posted on app shutdown, bailing");
        }
    }

    InitList::LoadResult Load() override
    {
        const ProcessArguments& arguments = GetProcessArguments();
        // Told of an online service (the switches "onlineservice" and "onlineuser"), the manager
        // builds the Steam service set (which logs in offline while the service cannot be
        // reached); otherwise the plain service set.
        const bool online = SteamKit::IsOnlineServiceConfigured();
        // This and the installations that follow, up to the party link, belong before
        // NetworkManager::Create, so that the manager is built with them already in place.
        Net::SetPlatformServiceSetFactory(online ? &Net::SteamService::CreateServiceSet : nullptr);
        // The session library's manager over the Steam transport: peer-to-peer packets through
        // the kit, local-network datagrams on 127.0.0.1 and the shared broadcast port.
        Net::SetTransportFactory(&CreateTransport);
        Net::SetSessionManagerFactory(&Net::SessionManagerImpl::Create);
        Net::MatchInternal::Install();
        Net::PartyInternal::Install();
        Net::InstallPartyQuickMatchLink();
        // Count and pointers come from g_arguments, whose strings stay put until the next
        // SetProcessArguments. Without arguments a null pointer goes with the count 0.
        Net::NetworkManager* network = Net::NetworkManager::Create(
            kProductTag, kApplicationName, kDownloaderGameNumber, std::u16string(),
            std::make_unique<Net::StandardFileAccessor>(),
            static_cast<int>(arguments.pointers.size()),
            arguments.pointers.empty() ? nullptr : arguments.pointers.data());
        // Looks up the session manager and its transport, so it can only follow Create.
        InstallSessionPlatform();
        if (network != nullptr)
        {
            // Each interface is tested by itself, so the absence of one does not keep the others
            // from being configured.
            if (Net::ChatInterface* chat = network->GetChatInterface())
            {
                chat->SetFilteredWords(ReadBadWords());
                // The catalog's public channels, the first of them the default one.
                if (m_content != nullptr)
                {
                    chat->SetDefaultChannelNames(m_content->GetPublicChatChannels());
                }
            }
            Net::QuickMatchInterface* quickMatch = network->GetQuickMatchInterface();
            if (quickMatch != nullptr && m_content != nullptr)
            {
                m_content->ApplyQuickMatchTuning(*quickMatch);
            }
            // The news feed of the player's language.
            Net::NewsInterface* news = network->GetNewsInterface();
            if (news != nullptr && m_content != nullptr)
            {
                // Without an AppConfig the default locale chooses the feed.
                const AppConfig* config = AppConfig::Instance();
                m_content->ApplyNewsFeed(
                    *news, config != nullptr ? config->GetLocaleName() : AppConfig::kDefaultLocale);
            }
            // A player the host moves keeps his hero, race and colours.
            Net::NetworkManagerInternal* internal = Net::NetworkManagerInternal::Get();
            if (Net::MatchInterface* match =
                    internal != nullptr ? internal->GetMatchObject() : nullptr)
            {
                match->SetMoveSlotBehavior(new GameMoveSlotBehavior());
            }
        }
        m_overlayListener = std::make_unique<OverlayVisibilityListener>();
        m_voicePlayback = std::make_unique<VoiceChatPlayback>();
        // The offline achievements live with the user's statistics; the tracker registers its
        // table against them.
        Net::GetOfflineAchievements().SetFolder(UserFolders::GetFolder("STATS"));
        ModAchievement::Create();
        return InitList::Done;
    }

    // Keeps a strict order: ask the match to disconnect, leave the parties, run updates until both
    // are idle, wait for the reports, then release the helpers, the manager and at last the
    // factories.
    void Unload() override
    {
        if (Net::NetworkManagerInternal* network = Net::NetworkManagerInternal::Get())
        {
            Net::MatchInternal* match = network->GetMatch();
            if (match != nullptr && match->IsConnected())
            {
                // This only begins the disconnect; the updates in the loop below carry it through.
                match->DisconnectAsync();
            }
            Net::LeaveAllParties();
            int passes = 0;
            // Ends when the match and all parties are idle, or when the passes are used up. If the
            // match is idle after 3 passes and the last party after 7, seven updates are made. A
            // missing match counts as idle.
            while (((match != nullptr && !match->IsIdle()) || !Net::AllPartiesIdle()) &&
                   passes < kDisconnectPasses)
            {
                network->Update();
                ++passes;
            }
            if (passes == kDisconnectPasses)
            {
                dbTracef("It's taking way too long to disconnect, on app shutdown, bailing");
            }
            WaitForReportPosts(*network);
        }
        m_overlayListener.reset();
        m_voicePlayback.reset();
        // The tracker goes before the folder is reset, since its table is registered against the
        // achievements kept there.
        ModAchievement::Destroy();
        Net::GetOfflineAchievements().SetFolder({});
        Net::NetworkManager::Destroy();
        // The session manager was given a raw pointer to this object, so it is freed only after
        // the network manager has been destroyed.
        m_sessionPlatform.reset();
        // Without these resets, a network manager created later would still be built through the
        // factories of this step.
        Net::SetPlatformServiceSetFactory(nullptr);
        Net::SetSessionManagerFactory(nullptr);
        Net::SetMatchFactory(nullptr);
        Net::SetPartyFactory(nullptr);
        Net::SetTransportFactory(nullptr);
    }

private:
    // "-transportlog" holds the transport's log level, 0 when absent or not a number.
    static std::unique_ptr<Net::Transport> CreateTransport(Net::Transport::EventHandler* handler,
                                                           const std::string& transportLog,
                                                           Plat::RecursiveMutex* lock)
    {
        // Starts at 0 because from_chars leaves the value alone when it finds no number or one
        // that is out of range. "3" and "3x" give 3, "x3" gives 0, and "-2" gives -2.
        int32_t level = 0;
        std::from_chars(transportLog.data(), transportLog.data() + transportLog.size(), level);
        return Net::CreateSteamTransport(handler, level, lock);
    }

    // The sessions learn of lobbies and peer-to-peer addresses through the Steam transport the
    // session manager owns.
    void InstallSessionPlatform()
    {
        Net::NetworkManagerInternal* network = Net::NetworkManagerInternal::Get();
        // A missing object, or one of another class, turns the rest of the chain null, and the
        // function returns without a platform. A transport that is not null implies that sessions
        // is not null either, so it is used below without a test.
        auto* sessions = network != nullptr
                             ? dynamic_cast<Net::SessionManagerImpl*>(network->GetSessionManager())
                             : nullptr;
        auto* transport = sessions != nullptr
                              ? dynamic_cast<Net::SteamTransport*>(sessions->GetTransport())
                              : nullptr;
        if (transport == nullptr)
        {
            return;
        }
        m_sessionPlatform = std::make_unique<Net::SteamSessionPlatform>(transport);
        sessions->SetSessionPlatform(m_sessionPlatform.get());
    }

    // Every non-empty string of the table "Badwords".
    static std::vector<std::u16string> ReadBadWords()
    {
        std::vector<std::u16string> words;
        // A state of its own keeps the file's contents out of the global Lua state; it goes away
        // when the function returns.
        Velloc state("badwords");
        // The tests run from left to right: the path must be a file, load as data and hold the
        // table. PushTable comes last, so the early return never leaves a table pushed.
        if (fs::FilePath::GetFileType(kBadWordsFile) != fs::FileTypeFile ||
            !VellocSave::LoadLua(state, kBadWordsFile, VellocSave::Mode::Data) ||
            !state.PushTable("Badwords"))
        {
            return words;
        }
        for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
        {
            std::u16string word;
            // The Lua type is checked first, so a number such as 7 or a nested table is passed
            // over and not turned into a word.
            if (it.GetType() == LUA_TSTRING && state.GetString(it.GetName(), word) && !word.empty())
            {
                words.push_back(std::move(word));
            }
        }
        state.PopTable();
        return words;
    }

    const ContentManager* m_content;
    std::unique_ptr<OverlayVisibilityListener> m_overlayListener;
    std::unique_ptr<VoiceChatPlayback> m_voicePlayback;
    std::unique_ptr<Net::SteamSessionPlatform> m_sessionPlatform;
};
}  // namespace

// Replaces the earlier arguments as a whole, so pointers taken from the previous set are invalid
// afterwards. A null argv gives an empty set, whatever argc says.
void SetProcessArguments(int argc, const char* const* argv)
{
    g_arguments = ProcessArguments();
    for (int i = 0; i < argc && argv != nullptr; ++i)
    {
        // A null entry is kept as an empty string, so the positions still match those of argv.
        g_arguments.values.emplace_back(argv[i] != nullptr ? argv[i] : "");
    }
    // Needs its own pass: adding a string can move those already stored, and a pointer taken
    // earlier from c_str() would dangle. For "game" and "-dev" the command line becomes "game
    // -dev".
    for (const std::string& value : g_arguments.values)
    {
        if (!g_arguments.commandLine.empty())
        {
            g_arguments.commandLine += ' ';
        }
        g_arguments.commandLine += value;
        g_arguments.pointers.push_back(value.c_str());
    }
}

// Use the reference and do not copy the object: the pointers in a copy would still lead into the
// strings of the global one.
const ProcessArguments& GetProcessArguments()
{
    return g_arguments;
}

std::unique_ptr<InitList::Entry> InitTessar()
{
    return std::make_unique<Tessar>();
}

std::unique_ptr<InitList::Entry> InitWindow()
{
    return std::make_unique<RenderWindow>();
}

const std::string& GetWindowTitle()
{
    return g_windowTitle;
}

// True from a load with the switch "debugwindow" until the unload of the window step.
bool IsDebugWindowOpen()
{
    return g_debugWindowOpen;
}

std::unique_ptr<InitList::Entry> InitScene()
{
    return std::make_unique<SceneStep>();
}

std::unique_ptr<InitList::Entry> InitUniqueCheck(const char* applicationGuid)
{
    return std::make_unique<UniqueCheck>(applicationGuid);
}

std::unique_ptr<InitList::Entry> InitParentalControl()
{
    return std::make_unique<ParentalControl>();
}

// Brings up the global state first and creates the app's two libraries next, because the
// registration below finds libraries by name and skips those that do not exist yet.
void LoadAppLua(bool developerMode)
{
    GlobalLua::Initialize();
    AppLuaLibrary::CreateOnce();
    LuaMemoryLib::CreateOnce();
    // Generic because the two name arrays have different lengths, 4 and 6, and so different types.
    const auto registerAll = [](const auto& names)
    {
        for (const char* name : names)
        {
            // An unknown name is traced and skipped, so one absent library does not stop the
            // others or the start-up.
            if (LuaLibMan::FindLibrary(name) == nullptr)
            {
                dbTracef("APP -- The Lua library '%s' is not available", name);
                continue;
            }
            MTGlobalLua::RegisterLibrary(name);
        }
    };
    registerAll(kLuaLibraries);
    if (developerMode)
    {
        registerAll(kDeveloperLuaLibraries);
    }
}

// Needs the same developerMode as the matching LoadAppLua; with false after a developer load, the
// developer libraries would stay registered until Shutdown.
void UnloadAppLua(bool developerMode)
{
    {
        // Held in a block of its own, so it is released before GlobalLua::Shutdown runs.
        MTGlobalLua::ScopedState state;
        const auto removeAll = [&state](const auto& names)
        {
            for (const char* name : names)
            {
                // The load may have skipped a name, so registration is checked before removal.
                // Without a state nothing is removed.
                if (state && state->IsLibraryRegistered(name))
                {
                    state->DeRegisterLibrary(name);
                }
            }
        };
        removeAll(kLuaLibraries);
        if (developerMode)
        {
            removeAll(kDeveloperLuaLibrariesRemoved);
        }
    }
    GlobalLua::Shutdown();
}

std::unique_ptr<InitList::Entry> InitProfileManager(AppProfileObserver* observer)
{
    return std::make_unique<ProfileManager>(observer);
}

std::unique_ptr<InitList::Entry> InitSystemConfig(ContentManager* contentManager)
{
    return std::make_unique<SystemConfigStep>(contentManager);
}

std::unique_ptr<InitList::Entry> InitVantorOnlineData()
{
    return std::make_unique<VantorOnlineData>();
}

// The catalog is read when the step loads, not here, so the content manager may still be empty at
// this call.
std::unique_ptr<InitList::Entry> InitNetworkGlobal(const ContentManager* contentManager)
{
    return std::make_unique<NetworkGlobal>(contentManager);
}
}  // namespace AppInit
