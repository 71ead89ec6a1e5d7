// The application object: construction, the outer loop's operations, the front end and the
// game mod, the profile handlers and the accessors.
#include "game/game/src/app/gameapp.h"

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/debug/crash.h"
#include "engine/debug/format.h"
#include "engine/debug/trace.h"
#include "engine/debug/tracehandlers.h"
#include "engine/platform/fpu.h"
#include "engine/platform/time.h"
#include "engine/platform/window.h"
#include "engine/prismel/device.h"
#include "engine/util/configfile.h"
#include "game/game/src/app/aitracefile.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/appswitches.h"
#include "game/game/src/app/campaigntracefile.h"
#include "game/game/src/app/gameappdata.h"
#include "game/game/src/app/init/appinit.h"
#include "game/game/src/app/onlineservicesetup.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/app/userfolders.h"
#include "game/game/src/app/voicechat.h"
#include "game/game/src/frontend/scaleformfrontend/apprestartingpanel.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/scaleformfrontend.h"
#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"
#include "game/game/src/gameobj/ai/gameai.h"
#include "game/game/src/gameobj/gamedatachecksum.h"
#include "game/game/src/gameobj/sync/syncerrorhandler.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gameengine/ui/inputhandlerstack.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/luaai.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/gamemod.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindings/bindingingamechatpanelmp.h"
#include "game/gamemodui/modui.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uidriver.h"
#include "game/scaleform/uiscript.h"
#include "kits/crashreporter/minidmpsender.h"
#include "kits/steam/steamclient.h"
#include "shared/fx/fxmanager.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/renderanim/screenshot.h"
#include "shared/renderanim/textureconfig.h"

namespace
{
// Set by the constructor and cleared by the destructor only while it still names the object being
// destroyed, so an object built later keeps its place when an earlier one goes. It is null before
// and after, which callers such as OnCrash have to check.
GameApp* s_instance = nullptr;

// The numbers 3, 19 and 6123 stand here and again in the next three constants. The crash reports
// get this string while InitGlobal traces the others, so a change of version has to be made in
// both places.
constexpr const char* kCrashVersion = "AFL2.3.19.6123";
constexpr int kExeVersionMajor = 3;
constexpr int kExeVersionMinor = 19;
constexpr const char* kBuild = "6123";
constexpr const char* kSmokeTestScript = "dev\\smoketest-init.lua";
constexpr int kNetworkChannelRefresh = 5;

// One row of the table below. A row's position is its identity: CreateStatChannels puts row i into
// channels[i], so a row inserted or moved without the same change to the STAT_ values makes the
// channels swap their names. A row too few still compiles and leaves a null name at the end.
struct ChannelSpec
{
    const char* name;
    float maximum;
    bool displayAverage;
};

// In the order Init creates them (the AppStatChannel order).
constexpr ChannelSpec kChannels[STAT_Count] = {
    {"fps", 0.0f, false},
    {"fpsavg", 0.0f, false},
    {"fpsdelta", 0.0f, true},
    {"tris", 0.0f, true},
    {"texture_change", 0.0f, true},
    {"nVertex", 0.0f, true},
    {"nDynamicVertex", 0.0f, true},
    {"nSkinnedVertex", 0.0f, true},
    {"gameobj", 0.0f, true},
    {"gamevis", 0.0f, true},
    {"screenupdate", 0.0f, true},
    {"looprender", 0.0f, true},
    {"swapbuffers", 0.0f, true},
    {"mem_size_cur", 0.0f, true},
    {"mem_size_max", 0.0f, true},
    {"mem_allocN_cur", 0.0f, true},
    {"mem_allocN_max", 0.0f, true},
    {"snd_murmel_cpu", 0.0f, true},
    {"snd_fmod_cpu", 0.0f, true},
    {"snd_total_cpu", 0.0f, true},
    {"snd_used_voices", 0.0f, true},
    {"snd_low_intensity_music", 100.0f, false},
    {"snd_high_intensity_music", 100.0f, false},
    {"snd_vu_meter", 96.0f, false},
    {"frame_time", 0.0f, true},
    {"game_delta_time", 0.0f, true},
    {"sim_ticks", 0.0f, true},
};

// Start reasons of the front end by restart kind (0 to 3).
constexpr int32_t kStartReasons[] = {FESTART_First, FESTART_AppRestartSize,
                                     FESTART_AppRestartDevice, FESTART_AppRestartOther};

// The crash handler's note of what the program was doing.
void OnCrash(void*)
{
    // The constructor sets the instance before it registers this callback, and the destructor
    // removes the callback before it clears the instance. The check covers whatever falls outside
    // that span.
    if (GameApp* app = GameApp::Instance())
    {
        dbTracef("APP -- Crash in mode %d, exit code %d", app->GetMode(), app->GetExitCode());
    }
}

// A shot of a UI script: the frame as drawn, into the user's Screenshots folder; only the GL
// device draws pictures.
UIDriver::ShotResult TakeUIShot(const std::string& name)
{
    // No device and a device that is not GL give the same answer, NoDevice, which keeps a run that
    // cannot draw apart from a shot that was tried and Failed.
    const pm::Device* device = pm::Device::Instance();
    if (device == nullptr || !device->IsGL())
    {
        return UIDriver::ShotResult::NoDevice;
    }
    // The step's name becomes the file name: "menu" gives "SCREEN:menu.png".
    return TakeScreenshot("SCREEN:" + name + ".png", false, false) ? UIDriver::ShotResult::Written
                                                                   : UIDriver::ShotResult::Failed;
}

// A popup step of a UI script: the front end's popup menu, opened at the pointer; false when
// there is none or it is not shown.
// A UI script's chat step: the line goes out of the HUD's chat as if typed and sent.
bool SendUIChatLine(const std::string& text, bool toAll)
{
    // Each link from the UI to its binding host to the chat panel may be absent. A null is handed
    // down the chain, and a binding of another type also ends as null through the dynamic_cast.
    ModUI* ui = ModUI::Instance();
    BindingHost* bindings = ui != nullptr ? ui->GetBindingHost() : nullptr;
    auto* chat = bindings != nullptr ? dynamic_cast<BindingInGameChatPanelMP*>(
                                           bindings->GetFieldBinding(BindingHostField::InGameChat))
                                     : nullptr;
    // Opening the input can succeed and still leave the panel on the other channel, so the channel
    // is compared afterwards. On a mismatch the input is closed again, which keeps a failed step
    // from leaving an open chat line behind and from sending the text to the wrong players.
    if (chat == nullptr || !chat->OpenInputByKey(toAll) || chat->IsToAll() != toAll)
    {
        if (chat != nullptr)
        {
            chat->CloseInput();
        }
        return false;
    }
    OnlineChatHandler::SendChatLine(*chat, base::Utf8ToUtf16(text));
    return true;
}

// Finds the popup movie by its panel ID. A missing manager, a missing movie and a movie of another
// type all end in false. The result is read back from the menu after Show, so a menu that refuses
// to open also counts as a failed step.
bool ShowUIPopup(const std::string& title, const std::vector<std::string>& items)
{
    SFMovieManager* manager = SFMovieManager::Instance();
    auto* popup = manager != nullptr ? dynamic_cast<PopupMenuManager*>(manager->FindMovie(
                                           GetPanelMovieID(PanelMovieIDs::kPopupMenuManager)))
                                     : nullptr;
    if (popup == nullptr)
    {
        return false;
    }
    PopupMenuInfo menu;
    menu.title = LocString(base::Utf8ToUtf16(title));
    for (const std::string& item : items)
    {
        // An entry carries only its text, converted from UTF-8 to UTF-16; its other two members
        // stay empty.
        menu.items.push_back({LocString(base::Utf8ToUtf16(item)), {}, nullptr});
    }
    popup->Show(menu);
    return popup->IsShown();
}

// The driver of the switch "uiscript" (developer mode only); false, traced, when the switch
// is given but its script cannot run.
bool MakeUIDriver(bool developerMode, std::unique_ptr<UIDriver>& out)
{
    // True has two meanings here: without the switch `out` stays untouched and the program runs
    // normally, and with a readable script `out` holds the driver. InitGlobal treats false as a
    // failed start.
    const char* path = AppSwitches::Get("uiscript");
    if (path == nullptr)
    {
        return true;
    }
    if (!developerMode)
    {
        dbTracef("APP -- The switch 'uiscript' needs the switch 'dev'");
        return false;
    }
    UIScript script;
    std::string error;
    if (!ReadUIScriptFile(path, script, error))
    {
        dbTracef("%s", error.c_str());
        return false;
    }
    // The trace comes before the next line because the script is moved into the driver there,
    // after which its file name and steps can no longer be relied on.
    dbTracef("UI -- script %s: %zu steps", script.file.c_str(), script.steps.size());
    out = std::make_unique<UIDriver>(std::move(script));
    out->SetShotFunction(TakeUIShot);
    out->SetPopupFunction(ShowUIPopup);
    out->SetChatFunction(SendUIChatLine);
    return true;
}
}  // namespace

// Builds the state and registers the start-up steps, but loads none of them: that is left to Init,
// Run and the later calls. The instance is set first so that code reached from here on, the crash
// callback included, can find the object.
GameApp::GameApp() : m_data(std::make_unique<Data>())
{
    s_instance = this;
    db::CrashSetSender(&GetCrashSender());
    db::CrashSetVersion(kCrashVersion);
    m_data->crashCallback = db::CrashCallbackAdd(&OnCrash, nullptr);
    InputHandlerStack::Create();
    m_data->recorder = std::make_unique<GameRecorder>();
    // The seed is the low 32 bits of the cycle counter, so it differs from run to run and this
    // generator's sequence cannot be repeated.
    m_data->random.SetSeed(static_cast<uint32_t>(Plat::Time::GetCycle() & 0xFFFFFFFFu));
    // The handlers capture this object, so the observer must not call them after it is gone. The
    // middle handler is left empty; only selecting and clearing a profile are acted on here.
    m_data->profileObserver.SetHandlers([this] { return OnProfileSelected(); }, {},
                                        [this] { OnProfileCleared(); });

    // The context itself is a local, but the addresses it carries are those of members of m_data,
    // which outlive the constructor. A step that reads through them when it runs sees the value of
    // that moment, such as the developerMode that InitGlobal sets before loading the list.
    AppInitLists::Context context;
    context.developerMode = &m_data->developerMode;
    context.fileLogger = &m_data->fileLogger;
    context.applicationGuid = kApplicationGuid;
    context.profileObserver = &m_data->profileObserver;
    context.contentManager = &m_data->contentManager;
    context.locale = &m_data->locale;
    context.inputHandler = [this](const Plat::InputEvent& event, bool)
    { return OnInputEvent(event); };
    context.statGraphLoad = fastdelegate::MakeDelegate(this, &GameApp::LoadStatGraph);
    context.statGraphUnload = fastdelegate::MakeDelegate(this, &GameApp::UnloadStatGraph);
    context.profileReset = fastdelegate::MakeDelegate(this, &GameApp::ResetProfile);
    // Evaluated at each call, so it follows the scenario currently set. The separator is kept:
    // "data:maps\\a\\b" gives "data:maps\\a\\", "data:b" gives "data:", and a path with no
    // separator gives an empty string.
    context.scenarioFolder = [this]
    {
        const std::string& path = m_data->gameInfo.GetScenarioInfo().GetPath();
        const size_t separator = path.find_last_of("\\/:");
        return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
    };
    m_data->lists.RegisterSteps(context);
}

// The crash report due at shutdown is sent while the sender and the callback are still in place;
// both are taken away only afterwards.
GameApp::~GameApp()
{
    InputHandlerStack::Destroy();
    db::CrashSendShutdownCrashReport();
    // The value -1 stands for a callback that was not registered.
    if (m_data->crashCallback != -1)
    {
        db::CrashCallbackRemove(m_data->crashCallback);
    }
    // If a later object has taken over, the sender stays set for it.
    if (s_instance == this)
    {
        db::CrashSetSender(nullptr);
        s_instance = nullptr;
    }
}

GameApp* GameApp::Instance()
{
    return s_instance;
}

MiniDmpSender& GameApp::GetCrashSender()
{
    // Built on first use, during the construction of the application object, so it outlives
    // that object.
    static MiniDmpSender sender("AFL2", "AFL2", "0.0.0.0", "AppIdNil", 0x2016);
    return sender;
}

const char* GameApp::GetApplicationGuid()
{
    return kApplicationGuid;
}

const char* GameApp::GetApplicationName()
{
    return "Ashfall II - Vendrake";
}

// Creates the timers and channels in the slots that DestroyStatChannels later empties. Init calls
// it before anything else is started, and each way out of the program after that, a failed Init
// included, has to pair it with the destroy call.
void GameApp::CreateStatChannels()
{
    m_data->frameTotal = std::make_unique<PerfBlock>("frameTotal");
    m_data->gameTimer = std::make_unique<PerfBlock>("");
    m_data->visualTimer = std::make_unique<PerfBlock>("");
    m_data->renderTimer = std::make_unique<PerfBlock>("");
    for (int i = 0; i < Data::kNetworkChannelPairs; ++i)
    {
        // The index counts from 0 but the names from 1: slot 0 holds "net-sent-1" and
        // "net-received-1".
        m_data->netSent[static_cast<size_t>(i)] = StatGraph::ChannelCreate(
            db::Format("net-sent-%d", i + 1).c_str(), kNetworkChannelRefresh);
        m_data->netReceived[static_cast<size_t>(i)] = StatGraph::ChannelCreate(
            db::Format("net-received-%d", i + 1).c_str(), kNetworkChannelRefresh);
    }
    for (int i = 0; i < STAT_Count; ++i)
    {
        m_data->channels[static_cast<size_t>(i)] = StatGraph::ChannelCreate(
            kChannels[i].name, 1, kChannels[i].maximum, kChannels[i].displayAverage);
    }
    FXManager::CreateStatChannels();
}

// Each handle is overwritten with an empty one after its channel is destroyed, so no slot is left
// naming a channel that no longer exists.
void GameApp::DestroyStatChannels()
{
    for (StatGraph::Handle& channel : m_data->channels)
    {
        StatGraph::ChannelDestroy(channel);
        channel = StatGraph::Handle();
    }
    for (int i = 0; i < Data::kNetworkChannelPairs; ++i)
    {
        StatGraph::ChannelDestroy(m_data->netSent[static_cast<size_t>(i)]);
        StatGraph::ChannelDestroy(m_data->netReceived[static_cast<size_t>(i)]);
        m_data->netSent[static_cast<size_t>(i)] = StatGraph::Handle();
        m_data->netReceived[static_cast<size_t>(i)] = StatGraph::Handle();
    }
    m_data->frameTotal.reset();
    m_data->gameTimer.reset();
    m_data->visualTimer.reset();
    m_data->renderTimer.reset();
    FXManager::DestroyStatChannels();
}

// Returns 0 or the exit code of the failure. The clock is set first so that the traces of the
// steps after it can be timed.
int GameApp::Init()
{
    dbTrace::SetClock([] { return static_cast<int64_t>(Plat::Time::GetTimeMilliseconds()); });
    CreateStatChannels();
    ConfigureOnlineService();
    ConfigureVoiceSource();
    // The result is not looked at, so the start goes on when Steam is not available.
    // SteamAPI_Shutdown is called later in either case.
    SteamAPI_Init();
    if (!InitGlobal())
    {
        // The outer loop does not call Shutdown after a failed Init: what did start is
        // stopped here.
        SteamAPI_Shutdown();
        DestroyStatChannels();
        m_data->exitCode = kExitGlobalInitFailed;
        return kExitGlobalInitFailed;
    }
    return 0;
}

// Every failure in here unloads the global list before returning false, so Init only has to undo
// the steps it took itself. Whatever is added after LoadAll and can fail must do the same.
bool GameApp::InitGlobal()
{
    if (AppSwitches::Exist("sync_high"))
    {
        m_data->gameInfo.SetSyncCheckLevel(1);
    }
    // Set before the list is loaded because the steps were given this member's address.
    // MakeUIDriver below needs it as well.
    m_data->developerMode = AppSwitches::Exist("dev");
    int32_t frameLimit = 0;
    // An absent or unreadable switch, zero and a negative number all end as 0: 300 stays 300,
    // while -5 becomes 0.
    m_data->frontEndFrameLimit =
        AppSwitches::GetInt("frontendframes", frameLimit) && frameLimit > 0 ? frameLimit : 0;
    InitList::Manager& global = m_data->lists.Get(AppInitLists::kGlobalInit);
    // The locale is known once "Core Systems" has run; the steps after it read it.
    if (!global.LoadAll())
    {
        dbTracef("APP -- '%s' failed at '%s'", global.GetName().c_str(),
                 global.GetFailedEntryName().c_str());
        global.Unload();
        return false;
    }
    if (AppConfig* config = AppConfig::Instance())
    {
        m_data->locale = config->GetLocaleName();
    }
    if (!MakeUIDriver(m_data->developerMode, m_data->uiDriver))
    {
        global.Unload();
        return false;
    }
    // The folder and the file name are joined with nothing between them, so GetFolder has to
    // return a path that already ends in a separator. The other paths built from it rely on the
    // same.
    m_data->tracePath = UserFolders::GetFolder("LOG") + AppInit::kTraceFileName;
    AITraceFile::Install(UserFolders::GetFolder("LOG") + "AI-trace.txt");
    CampaignTraceFile::Install(UserFolders::GetFolder("LOG") + CampaignTraceFile::kFileName);
    // The offline account keeps the campaign saves under the save folder.
    if (const std::string saves = UserFolders::GetFolder("SAVE"); !saves.empty())
    {
        Net::SetLocalAccountFolder(saves + "Campaign/");
    }
    // Without the online service the statistics are kept in the user folder's "STATS".
    if (const std::string stats = UserFolders::GetFolder("STATS"); !stats.empty())
    {
        Net::SetOfflineStatsFolder(stats);
    }
    // The content manager is a member of m_data, so Shutdown sets this pointer back to null before
    // the object can go.
    StatLogging::Instance().SetContentManager(&m_data->contentManager);
    // The offline profile is signed in from the start. Its announcement goes out at once, so
    // that the survival manager's load of the player's progress is answered by the first pump.
    Net::SignInLocalProfile();
    Net::GetAccountInterface().DispatchEvents(&Net::ListenerRegistry::Dispatch);
    dbTracef("GAME -- Ashfall 2, EXE Version: %d.%d, Build %s", kExeVersionMajor, kExeVersionMinor,
             kBuild);
    AddFileLogComment("[APP START]");
    return true;
}

// Takes back what InitGlobal and Init set up and returns the code left by Quit or by a failed
// start. Devices and front end are not touched here; ShutdownDevices has to have run before.
int GameApp::Shutdown()
{
    dbTracef("APP -- Shutdown, exit code %d", m_data->exitCode);
    AITraceFile::Uninstall();
    CampaignTraceFile::Uninstall();
    Net::SetLocalAccountFolder({});
    StatLogging::Instance().SetContentManager(nullptr);
    Net::SetOfflineStatsFolder({});
    // Written before the steps are unloaded, since they were given the address of the logger. Once
    // the logger is gone, AddFileLogComment drops the text without a word.
    AddFileLogComment("[APP STOP]");
    m_data->lists.Get(AppInitLists::kGlobalInit).Unload();
    SteamAPI_Shutdown();
    DestroyStatChannels();
    return m_data->exitCode;
}

// Starts the devices and then the front end and returns; the frames are not run in here. With 0
// the program is ready and `running` is set. With any other value the devices have been unloaded
// again, so the caller has nothing of this call to undo.
int GameApp::Run()
{
    // The locale is held as a copy, so it is read again at each run; otherwise a change in the
    // configuration since InitGlobal would go unnoticed.
    if (AppConfig* config = AppConfig::Instance())
    {
        m_data->locale = config->GetLocaleName();
    }
    InitList::Manager& devices = m_data->lists.Get(AppInitLists::kLoadDevicesInit);
    if (!devices.LoadAll())
    {
        dbTracef("APP -- '%s' failed at '%s'", devices.GetName().c_str(),
                 devices.GetFailedEntryName().c_str());
        devices.Unload();
        m_data->exitCode = kExitDevicesFailed;
        return kExitDevicesFailed;
    }
    m_data->forceActive = AppSwitches::Exist("forceactive");
    AddFileLogComment("[APP RUN]");
    // Starting the devices puts the floating-point unit into the program's state, the one
    // every frame then checks for.
    Plat::Fpu::Write(Plat::Fpu::Wanted());
    // Set before the front end starts because Quit, called during that start, clears it. The
    // failure branch below uses this to tell a front end that asked to quit from one that simply
    // failed, whatever exit code was left from earlier.
    m_data->running = true;
    m_data->frameTimer.Reset();
    if (!StartFrontEnd())
    {
        dbTracef("APP -- The front end failed to start");
        // A front end that asked to quit as it failed keeps its own code (0 gives 3).
        const bool quitByFrontEnd = !m_data->running && m_data->exitCode != 0;
        m_data->running = false;
        devices.Unload();
        m_data->exitCode = quitByFrontEnd ? m_data->exitCode : kExitFrontEndFailed;
        return m_data->exitCode;
    }
    return 0;
}

// Undoes Run in reverse: the front end goes first, while the devices it uses are still loaded.
void GameApp::ShutdownDevices()
{
    dbTracef("APP -- Devices shut down after %d frames", m_data->frames);
    // The restarting screen goes with the devices that draw it.
    if (dynamic_cast<AppRestartingPanel*>(GetOverlayMovie()) != nullptr)
    {
        ClearOverlayMovie();
    }
    ShutFrontEnd();
    m_data->lists.Get(AppInitLists::kLoadDevicesInit).Unload();
}

// Shuts nothing down itself; it leaves the request for the outer loop and shows the panel. The
// kind survives until the next StartFrontEnd, which uses it as an index into kStartReasons: 2
// starts the front end with FESTART_AppRestartDevice. A kind outside 0 to 3 makes that start fail.
void GameApp::Restart(int kind)
{
    dbTracef("GameApp::Restart(%d)", kind);
    m_data->running = false;
    m_data->restartRequested = true;
    m_data->restartKind = kind;
    ShowRestartingPanel();
}

// False only when a session exists and its game type has one of the multiplayer bits, so that such
// a match keeps running while the window is inactive.
bool GameApp::ShouldSleepWhenInactive()
{
    return !(m_data->gameObj != nullptr &&
             (m_data->gameInfo.GetGameType() & GameInfo::kMultiplayerTypes) != 0);
}

// Reading the request does not use it up. It stays set until ClearRestartRequest or Quit takes it
// back.
bool GameApp::IsRestartRequested()
{
    return m_data->restartRequested;
}

void GameApp::ClearRestartRequest()
{
    m_data->restartRequested = false;
}

bool GameApp::IsForceActive()
{
    return m_data->forceActive;
}

// Treats whatever message it is given as a move of the pointer; buttons and wheel are not passed
// on from here. The result is that of the movie manager's input handling.
bool GameApp::DispatchMouseToUI(int message, int x, int y, int flags)
{
    SFMovieManager* movies = SFMovieManager::Instance();
    if (movies == nullptr)
    {
        return false;
    }
    // A mouse message of the window: the pointer at (x, y) in pixels.
    static_cast<void>(message);
    static_cast<void>(flags);
    Plat::InputEvent event;
    event.type = Plat::InputEvent_MouseMove;
    event.device = Plat::InputDevice_Mouse;
    // Pixels become fractions of the window: x 960 in a width of 1920 gives 0.5. The lower bound
    // of 1 keeps a window without size from causing a division by zero.
    event.x = static_cast<float>(x) / static_cast<float>(std::max(Plat::Window::GetWidth(), 1));
    event.y = static_cast<float>(y) / static_cast<float>(std::max(Plat::Window::GetHeight(), 1));
    return movies->HandleInput(event, false);
}

// Settles the exit code, ends a running match and clears `running`; the program does not end
// inside this call. The replacements below apply only to a code of 0 and the first that fits wins,
// so a sync error hides an incomplete replay, and a non-zero code from the caller is kept as it
// is.
void GameApp::Quit(int32_t exitCode)
{
    // After a sync error the program ends with the match's end code, whatever quit follows.
    const int32_t endCode = m_data->exitInfo.endCode;
    if (exitCode == 0 && (endCode == SyncErrorHandler::kExitSyncError ||
                          endCode == SyncErrorHandler::kExitSyncErrorWhileLoading))
    {
        exitCode = endCode;
    }
    // So does a playback of an incomplete replay.
    if (exitCode == 0 && m_data->gameInfo.GetGameType() == GT_PLAYBACK &&
        m_data->recorder->IsReplayIncomplete())
    {
        exitCode = kExitReplayIncomplete;
    }
    // So does a UI script that failed or did not reach its end.
    if (exitCode == 0 && m_data->uiDriver != nullptr && !m_data->uiDriver->Finish())
    {
        exitCode = kExitUIScriptFailed;
    }
    dbTracef("GameApp::Quit(%d)", exitCode);
    if (m_data->mode == MODE_Game)
    {
        // Three bits, 0x400, 0x100 and 0x010; a game type with any one of them takes the network
        // way out.
        constexpr uint32_t kNetworkQuitTypes = 0x510;
        if ((m_data->gameInfo.GetGameType() & kNetworkQuitTypes) != 0 && m_data->gameObj != nullptr)
        {
            m_data->gameObj->LeaveMatch(false);
            QuitNetwork();
        }
        else if (m_data->gameObj != nullptr && m_data->gameInfo.GetGameType() != GT_PLAYBACK)
        {
            // The match ends with the program: "Abort" unless it had ended, statistics once.
            m_data->gameObj->QuitGame(false);
        }
        ShowLoadingOverlay();
    }
    // A quit overrides an earlier Restart: the request is withdrawn and the kind goes back to 0.
    m_data->running = false;
    m_data->restartRequested = false;
    m_data->exitCode = exitCode;
    m_data->restartKind = 0;
}

// Only notes the transition. Nothing of the network is closed by the time this returns.
void GameApp::QuitNetwork()
{
    dbTracef("GameApp::QuitNetwork");
    m_data->pendingTransition = TRANSITION_NetworkQuit;
}

// The test switches are looked at first, so "smoketest" wins over a script named with "Init". An
// "Init" without a value falls through to the normal front end.
std::unique_ptr<FrontEndFactory> GameApp::ChooseFrontEndFactory()
{
    if (AppSwitches::Exist("smoketest") || AppSwitches::Exist("perftest"))
    {
        return std::make_unique<ScriptedFrontEnd2Factory>(kSmokeTestScript);
    }
    if (const char* script = AppSwitches::Get("Init"); script != nullptr && *script != '\0')
    {
        return std::make_unique<ScriptedFrontEnd2Factory>(script);
    }
    return std::make_unique<ScaleformFrontEndFactory>();
}

// Builds the front end and the session, loads their steps and starts the front end for the current
// restart kind. Until the mode is set, a failure is undone by hand; after that ShutFrontEnd does
// it, since it goes by the mode. On false nothing made here remains except the session host.
bool GameApp::StartFrontEnd()
{
    std::unique_ptr<FrontEndFactory> factory = ChooseFrontEndFactory();
    m_data->frontEnd = factory != nullptr ? factory->Create() : nullptr;
    factory.reset();
    if (m_data->frontEnd == nullptr)
    {
        return false;
    }
    // The host is made once and kept: ShutFrontEnd does not reset it, so a restarted front end
    // gets a new session on the same host.
    if (m_data->sessionHost == nullptr)
    {
        m_data->sessionHost = std::make_unique<GameAppSessionHost>(*this);
    }
    m_data->gameObj = std::make_unique<GameObj>(m_data->sessionHost.get());
    m_data->inputCodes = std::make_unique<InputCodeTable>();
    if (!m_data->lists.Get(AppInitLists::kFrontEndInit).LoadAll())
    {
        m_data->lists.Get(AppInitLists::kFrontEndInit).Unload();
        m_data->inputCodes.reset();
        m_data->gameObj.reset();
        m_data->frontEnd.reset();
        return false;
    }
    m_data->mode = MODE_FrontEnd;
    // The front end's pictures are loaded at full detail.
    ra::SetMipDropOverride(0);
    const int32_t kind = m_data->restartKind;
    const bool known = kind >= 0 && kind < static_cast<int32_t>(std::size(kStartReasons));
    // The range check comes first and guards the array access behind it. A front end whose Start
    // fails still gets its Shutdown call, because the mode is already MODE_FrontEnd.
    if (!known || !m_data->frontEnd->Start(kStartReasons[static_cast<size_t>(kind)], nullptr))
    {
        ShutFrontEnd();
        return false;
    }
    return true;
}

// Ends either mode, the front end or a match, and takes down what StartFrontEnd and LoadMod built.
// The order matters: the match ends before its mod is unloaded, and the mod goes before the front
// end's steps and objects.
void GameApp::ShutFrontEnd()
{
    dbTracef("GameApp::ShutFrontEnd");
    if (m_data->mode == MODE_FrontEnd && m_data->frontEnd != nullptr)
    {
        m_data->frontEnd->Shutdown(FESHUTDOWN_Quit);
    }
    else if (m_data->mode == MODE_Game && m_data->gameObj != nullptr)
    {
        m_data->gameObj->EndGameObj();
        ClearOverlayMovie();
    }
    if (m_data->modLoaded)
    {
        UnloadMod();
    }
    m_data->lists.Get(AppInitLists::kFrontEndInit).Unload();
    // Takes back the override of 0 that StartFrontEnd set.
    ra::SetMipDropOverride(-1);
    m_data->inputCodes.reset();
    m_data->gameObj.reset();
    m_data->frontEnd.reset();
    // The campaign manager is destroyed here and the survival manager only deactivated, so the
    // latter can still be reached after a restart.
    CampaignManager::Destroy();
    if (BastionManager* bastion = BastionManager::Instance())
    {
        bastion->Deactivate();
    }
    m_data->mode = MODE_None;
}

namespace
{
// The game mod's computer players: the host's factory for the session and the AI's libraries;
// with `install` false, the stand-in again.
void InstallComputerPlayers(bool developerMode, bool install = true)
{
    if (!install)
    {
        // An empty factory goes in before the libraries are unregistered, so that no computer
        // player can be made without them.
        GameAI::SetFactory({});
        AILibraries::Unregister();
        return;
    }
    AILibraries::Register();
    AIPlayer::Options options;
    options.allowReload = developerMode;
    // The options are captured by value because the local is gone when the factory is called. Each
    // call makes a new player, with the developer setting of the time the mod was loaded.
    GameAI::SetFactory([options](SimulationController&)
                       { return std::make_shared<AIPlayer>(options); });
}
}  // namespace

// Brings up the mod, the simulation's factories and the mod's steps, in that order. If the steps
// fail, all of it is undone in reverse, so false leaves nothing of the mod behind.
bool GameApp::LoadMod()
{
    if (!StartUpGameMod())
    {
        return false;
    }
    // The game's factories make every entity and squad of the matches of this mod.
    GetSimInterfaceImp().CreateEntityFactory();
    GetSimInterfaceImp().CreateSquadFactory();
    InitList::Manager& modList = m_data->lists.Get(AppInitLists::kModLoadInit);
    if (!modList.LoadAll())
    {
        dbTracef("APP -- '%s' failed at '%s'", modList.GetName().c_str(),
                 modList.GetFailedEntryName().c_str());
        modList.Unload();
        GetSimInterfaceImp().DestroySquadFactory();
        GetSimInterfaceImp().DestroyEntityFactory();
        ShutDownGameMod();
        return false;
    }
    // ShutFrontEnd relies on this flag to decide whether to call UnloadMod, so it is set only once
    // every step above has succeeded.
    m_data->modLoaded = true;
    InstallComputerPlayers(m_data->developerMode);
    const PropertyBagGroupManager* blueprints = PropertyBagGroupManager::Instance();
    // These figures are not cleared by UnloadMod, so GetBlueprintSummary keeps answering for the
    // mod loaded last.
    m_data->blueprintsRead = true;
    m_data->blueprintGroups = blueprints != nullptr ? blueprints->GetGroupCount() : 0;
    m_data->dataChecksum = GetGameDataChecksum();
    dbTracef("MOD -- %zu blueprints loaded, data checksum %08X", m_data->blueprintGroups,
             m_data->dataChecksum);
    return true;
}

// Both values are written in any case; they describe a mod only when the result is true, that is
// after a LoadMod has succeeded once.
bool GameApp::GetBlueprintSummary(size_t& groups, uint32_t& dataChecksum) const
{
    groups = m_data->blueprintGroups;
    dataChecksum = m_data->dataChecksum;
    return m_data->blueprintsRead;
}

// Reverses LoadMod. The factories outlast the unloading of the steps, and the squad factory goes
// before the entity factory, which was created first.
void GameApp::UnloadMod()
{
    // The survival state refers to the blueprints that go with the mod.
    if (BastionManager* bastion = BastionManager::Instance())
    {
        bastion->OnBlueprintsUnloading();
    }
    InstallComputerPlayers(false, false);
    m_data->lists.Get(AppInitLists::kModLoadInit).Unload();
    GetSimInterfaceImp().DestroySquadFactory();
    GetSimInterfaceImp().DestroyEntityFactory();
    ShutDownGameMod();
    m_data->modLoaded = false;
}

bool GameApp::IsModLoaded() const
{
    return m_data->modLoaded;
}

// Both sinks are created but only the drawing one is registered. The flag records whether the file
// sink has been registered since, and UnloadStatGraph depends on it being accurate.
bool GameApp::LoadStatGraph()
{
    m_data->statRenderSink.reset(CreateStatGraphRenderer());
    m_data->statFileSink =
        std::make_unique<StatGraphFileSink>(UserFolders::GetFolder("LOG") + "statgraph.txt");
    StatGraph::Register(m_data->statRenderSink.get());
    m_data->statFileSinkRegistered = false;
    return true;
}

// The graph was given plain pointers while the sinks are owned here, so each is unregistered
// before it is destroyed. Otherwise the graph would be left with a dangling pointer.
void GameApp::UnloadStatGraph()
{
    if (m_data->statRenderSink != nullptr)
    {
        StatGraph::Unregister(m_data->statRenderSink.get());
    }
    if (m_data->statFileSinkRegistered && m_data->statFileSink != nullptr)
    {
        StatGraph::Unregister(m_data->statFileSink.get());
    }
    m_data->statFileSinkRegistered = false;
    m_data->statRenderSink.reset();
    m_data->statFileSink.reset();
}

// An empty name stands for no profile.
void GameApp::ResetProfile()
{
    if (PlayerProfileMan* profiles = PlayerProfileMan::Instance())
    {
        profiles->SetCurrentProfile(std::u16string_view());
    }
}

// Does nothing while either the configuration or the profile manager is absent, as can be the case
// during start and shutdown.
void GameApp::StorePlayerProfileName()
{
    AppConfig* config = AppConfig::Instance();
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (config != nullptr && profiles != nullptr)
    {
        profiles->StoreLastProfile(config->GetLocalConfig());
    }
}

// A false result tells the observer that the profile's steps could not be loaded. They are
// unloaded again by then, and the name is stored only on success, so a profile that fails to load
// is not remembered as the last one.
bool GameApp::OnProfileSelected()
{
    InitList::Manager& profileList = m_data->lists.Get(AppInitLists::kProfileInit);
    if (!profileList.LoadAll())
    {
        profileList.Unload();
        return false;
    }
    StorePlayerProfileName();
    return true;
}

// The name is stored before the steps are unloaded, the reverse of the order on selection.
void GameApp::OnProfileCleared()
{
    StorePlayerProfileName();
    m_data->lists.Get(AppInitLists::kProfileInit).Unload();
}

void GameApp::AddFileLogComment(const char* text)
{
    if (m_data->fileLogger != nullptr)
    {
        m_data->fileLogger->AddComment(text);
    }
}

// Accessors

GameObj* GameApp::GetGameObj() const
{
    return m_data->gameObj.get();
}

GameRecorder* GameApp::GetGameRecorder() const
{
    return m_data->recorder.get();
}

GameInfo& GameApp::GetGameInfo()
{
    return m_data->gameInfo;
}

// Keeps a copy of the summary and closes the presentation, if one ran. The front end is told last,
// so that its handler already finds the complete summary and the played flag set.
void GameApp::OnMatchEnded(const MatchSummary& summary)
{
    m_data->lastMatch = summary;
    if (m_data->presentation != nullptr)
    {
        m_data->lastMatch.presentation = m_data->presentation->Describe();
        // The visual frame was given the presentation itself as its services, so it is switched to
        // the null services before the presentation is destroyed.
        m_data->visFrame.SetServices(GameVisFrame::Services::Null());
        m_data->presentation.reset();
    }
    m_data->playedMatch = true;
    if (m_data->frontEnd != nullptr)
    {
        m_data->frontEnd->OnMatchEnded();
    }
}

// Without the switch this only starts the session's own presentation. With it, the
// MatchPresentation made here lives until OnMatchEnded and refers to the session, which therefore
// must not go first.
void GameApp::StartMatchPresentation(GameObj& session)
{
    // The "presentation" run prepares its ground first: the session's camera then rests on it.
    const char* script = AppSwitches::Get(MatchPresentation::kSwitch);
    if (script != nullptr)
    {
        m_data->presentation = std::make_unique<MatchPresentation>(session);
        m_data->visFrame.SetServices(*m_data->presentation);
        m_data->presentation->Prepare();
    }
    session.StartPresentation();
    if (m_data->presentation != nullptr)
    {
        m_data->presentation->Start(script);
    }
}

const MatchSummary& GameApp::GetLastMatchSummary() const
{
    return m_data->lastMatch;
}

bool GameApp::HasPlayedMatch() const
{
    return m_data->playedMatch;
}

void GameApp::SetSavedReplay(const std::string& diskPath, uint64_t bytes)
{
    m_data->savedReplay = diskPath;
    m_data->savedReplayBytes = bytes;
}

uint64_t GameApp::GetSavedReplayBytes() const
{
    return m_data->savedReplayBytes;
}

const std::string& GameApp::GetSavedReplay() const
{
    return m_data->savedReplay;
}

// Null before StartFrontEnd and again after ShutFrontEnd, as are the session and the input code
// table. The application keeps ownership, so a caller must not hold the pointer across a restart.
FrontEnd* GameApp::GetFrontEnd() const
{
    return m_data->frontEnd.get();
}

AppData& GameApp::GetAppData()
{
    return m_data->appData;
}

ContentManager& GameApp::GetContentManager()
{
    return m_data->contentManager;
}

GameApp::GameExitInfo& GameApp::GetGameExitInfo()
{
    return m_data->exitInfo;
}

// Null when there is no network manager, so callers have to check.
Net::StatsInterface* GameApp::GetStatsInterface()
{
    Net::NetworkManager* network = Net::NetworkManager::Get();
    return network != nullptr ? network->GetStatsInterface() : nullptr;
}

// The state goes back to running with each new report, so the outcome of the previous one is not
// taken for this one's.
void GameApp::SetLastMatchReport(const SimStatsReport::Counts& rows, uint32_t submission)
{
    m_data->lastReportRows = rows;
    m_data->lastReportSubmission = submission;
    m_data->lastReportPost = Net::StatsInterface::kPostRunning;
}

uint32_t GameApp::GetLastMatchReport(SimStatsReport::Counts& rows, int32_t& postState) const
{
    rows = m_data->lastReportRows;
    postState = m_data->lastReportPost;
    return m_data->lastReportSubmission;
}

PerformanceRecorder& GameApp::GetPerformanceRecorder()
{
    return m_data->performanceRecorder;
}

InputCodeTable* GameApp::GetInputCodeTable() const
{
    return m_data->inputCodes.get();
}

const KeyCommandTable& GameApp::GetKeyCommandTable() const
{
    return m_data->keyCommands;
}

int32_t GameApp::GetMode() const
{
    return m_data->mode;
}

bool GameApp::IsDeveloperMode() const
{
    return m_data->developerMode;
}

float GameApp::GetTimeSinceKeyboardInput() const
{
    return m_data->timeSinceKeyboardInput;
}

float GameApp::GetTimeSinceMouseInput() const
{
    return m_data->timeSinceMouseInput;
}

int32_t GameApp::GetRenderedFrameCount() const
{
    return m_data->renderedFrames;
}

void GameApp::ResetRenderedFrameCount()
{
    m_data->renderedFrames = 0;
}

bool GameApp::GetUIUpdate() const
{
    return m_data->uiUpdate;
}

void GameApp::SetUIUpdate(bool on)
{
    m_data->uiUpdate = on;
}

bool GameApp::GetVisualSide() const
{
    return m_data->visualSide;
}

void GameApp::SetVisualSide(bool on)
{
    m_data->visualSide = on;
}

bool GameApp::IsPushToTalkDown() const
{
    return m_data->pushToTalkDown;
}

void GameApp::SetOverlayShown(bool shown)
{
    m_data->overlayShown = shown;
}

bool GameApp::IsOverlayShown() const
{
    return m_data->overlayShown;
}

void GameApp::SetFixedFrameRate(float rate)
{
    // Zero, a negative rate and a value that is not a number all fail the comparison and are
    // stored as 0.
    m_data->fixedFrameRate = rate > 0.0f ? rate : 0.0f;
}

float GameApp::GetFixedFrameRate() const
{
    return m_data->fixedFrameRate;
}

// Only the pointer is kept, so the source must stay alive until another one or null is set.
void GameApp::SetFrameTimeSource(FrameTimeSource* source)
{
    m_data->frameTimeSource = source;
}

bool GameApp::IsMultithreadLoading() const
{
    // "multithreadloading" alone gives true, together with "loadtiming" it gives false, and
    // "loadtiming_mt" gives true whatever else is set.
    return (AppSwitches::Exist("multithreadloading") && !AppSwitches::Exist("loadtiming")) ||
           AppSwitches::Exist("loadtiming_mt");
}

int32_t GameApp::GetMatchState() const
{
    // Unlike the other accessors here this one takes the mutex, so any code that changes the match
    // state has to hold it too. It is recursive, so a thread that already holds it may call this.
    const std::lock_guard<Plat::RecursiveMutex> lock(m_data->mutex);
    return m_data->matchState;
}

// A null or empty text changes nothing, so an end already noted is kept. Any other text replaces
// the earlier one and sets the end code to 1.
void GameApp::SetExitInfo(const char* text)
{
    if (text == nullptr || *text == '\0')
    {
        return;
    }
    m_data->exitInfo.endCode = 1;
    m_data->exitInfo.text = text;
}

void GameApp::SetExitCodeDisconnected()
{
    // Only the code changes; a text set earlier stays beside it.
    m_data->exitInfo.endCode = 2;
}

FilePathLogger* GameApp::GetFileLogger() const
{
    return m_data->fileLogger.get();
}

int32_t GameApp::GetFrameCount() const
{
    return m_data->frames;
}

int32_t GameApp::GetExitCode() const
{
    return m_data->exitCode;
}

const std::string& GameApp::GetTracePath() const
{
    return m_data->tracePath;
}

const std::string& GameApp::GetLocale() const
{
    return m_data->locale;
}
