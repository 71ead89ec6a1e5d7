/*
 * Sets up and starts one match from a Lua script instead of menus, then ends the program with an
 * exit code. Initialise runs the script file in a Lua state of its own with the SetupScript
 * bindings, and Start prepares the mod, the profile and the mod set-up around it. From then on
 * Update acts on the phase held by SetupScript, calling the script's SCRIPT_ functions until
 * StartGame asks the application for the match. Failures and normal ends alike queue a quit that
 * the next Update carries out. The script state outlives a Shutdown that is not a quit, so the
 * Start after the match finds it again.
 */
#include "game/game/src/frontend/scaleformfrontend/scriptedfrontend2.h"

#include <filesystem>
#include <string>
#include <system_error>

#include <lua.hpp>

#include "engine/base/utf.h"
#include "engine/debug/crash.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/filepathhdraw.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/velloc.h"
#include "engine/velloc/vellocfile.h"
#include "game/game/src/app/appconfig.h"
#include "game/game/src/app/campaignhubsettle.h"
#include "game/game/src/app/console/performancerecorder.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/gameinfo/gameinfomodsetup.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/game/src/app/profile/playerprofileman.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/replay/gamerecorder.h"
#include "game/game/src/gameobj/replay/replaylist.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/mod/modsetup.h"

namespace
{
// Base functions that reach files: a set-up script is map data and may come from anyone.
constexpr const char* kRemovedBaseFunctions[] = {"dofile", "loadfile"};
}  // namespace

// No match description is given here; Initialise takes the application's, together with its
// recorder.
ScriptedFrontEnd2::ScriptedFrontEnd2(std::string scriptPath) : m_scriptPath(std::move(scriptPath))
{
}

// Works on the caller's match description, which is kept by pointer and must outlive this object.
// With one given, Start passes over the mod load and the mod set-up reset, and Initialise does not
// need an application.
ScriptedFrontEnd2::ScriptedFrontEnd2(std::string scriptPath, GameInfo& gameInfo,
                                     GameRecorder* recorder)
    : m_scriptPath(std::move(scriptPath)), m_gameInfo(&gameInfo), m_recorder(recorder)
{
}

ScriptedFrontEnd2::~ScriptedFrontEnd2()
{
    // The bindings go before the state they live in.
    m_setup.reset();
    m_state.reset();
}

// Before a successful Initialise, and after a quitting Shutdown, there is no set-up object, and
// the phase reads as kPhaseNone.
ScriptedFrontEnd2::Phase ScriptedFrontEnd2::GetPhase() const
{
    return m_setup ? m_setup->GetPhase() : SetupScript::kPhaseNone;
}

const std::string& ScriptedFrontEnd2::GetReplayName() const
{
    // The function returns a reference, so the empty answer needs a string that outlives the call.
    static const std::string kNone;
    return m_setup ? m_setup->GetReplayName() : kNone;
}

bool ScriptedFrontEnd2::IsConnecting() const
{
    return m_setup && m_setup->IsConnecting();
}

bool ScriptedFrontEnd2::IsHosting() const
{
    return m_setup && m_setup->IsHosting();
}

// False means that no frame will follow. The failures after the profile step return true instead,
// because their exit code waits for the next Update to pass it on.
bool ScriptedFrontEnd2::Start(int32_t reason, const ScenarioInfo*)
{
    GameApp* app = m_gameInfo == nullptr ? GameApp::Instance() : nullptr;
    bool loadedMod = false;
    if (app != nullptr && IsModLoadReason(reason) && !app->IsModLoaded())
    {
        // The scenario lists and races the script chooses from come with the mod. No frame
        // follows a start that fails, so this quit cannot wait for one.
        if (!app->LoadMod())
        {
            dbTracef("SFE -- unable to load the mod");
            m_failureExit = kExitModLoadFailed;
            app->Quit(kExitModLoadFailed);
            return false;
        }
        // Remembers that this call loaded the mod, so that the failure paths below unload it only
        // in that case.
        loadedMod = true;
    }
    if (reason == kStartReasonQuit)
    {
        if (GameApp* running = GameApp::Instance())
        {
            running->Quit(0);
        }
        return false;
    }
    // Has to come before Initialise, which takes the first profile in the list, or creates one,
    // when none is current.
    SelectStoredProfile();
    dbTracef("SFE -- Beginning FE");
    // This is the code for a failure without one of its own; Initialise replaces it when the mod
    // cannot be loaded.
    m_initFailureExit = kExitInitFailed;
    // A set-up kept from an earlier Start is used again, so the script file is neither read nor
    // run a second time.
    if (GetPhase() == SetupScript::kPhaseNone && !Initialise())
    {
        // The program ends with the front end's own code at its next frame.
        dbTracef("SFE -- failed to initialize");
        FailWith(m_initFailureExit);
        if (loadedMod)
        {
            app->UnloadMod();
        }
        return true;
    }
    if (app != nullptr)
    {
        if (ModSetup* modSetup = ModSetup::Instance(); modSetup == nullptr || !modSetup->Reset())
        {
            dbTracef("SFE -- failed SetupCreate");
            FailWith(kExitSetupCreateFailed);
            if (loadedMod)
            {
                app->UnloadMod();
            }
            return true;
        }
    }
    m_started = true;
    m_leftLobby = false;
    if (reason == FESTART_AfterStopToHub)
    {
        // No War Room here: the hub's update settles the mission that ended, and saves.
        SetLastCampaignSettlement(SettleCampaignMission(CampaignManager::Instance()));
    }
    // A return to the hub comes through here as well, after its settlement above. Update has no
    // case for the after-game phase, so no script function is called again.
    if (reason == FESTART_AfterGameStop || reason == FESTART_AfterStopToHub ||
        reason == FESTART_AfterStopToPerfTest)
    {
        m_setup->SetPhase(SetupScript::kPhaseAfterGame);
        EndAfterMatch();
    }
    else if (reason == FESTART_Restart && m_gameInfo->GetGameType() != 0)
    {
        // The match that was set up starts again (its options back in the mod set-up the
        // start reset); without one the set-up runs anew.
        m_setup->SetPhase(SetupScript::kPhaseGameStarted);
        if (m_gameInfo->GetGameType() != GT_PLAYBACK)
        {
            ApplyGameInfoToModSetup(*m_gameInfo);
        }
        if (GameApp* running = GameApp::Instance())
        {
            running->RequestGameStart();
        }
    }
    return true;
}

// Without an application no quit is queued, and the front end just stays in its after-game phase.
void ScriptedFrontEnd2::EndAfterMatch()
{
    // One scripted match per run; a match that failed to load fails the run, as a set-up that
    // never started one does.
    if (GameApp* app = GameApp::Instance())
    {
        if (app->GetGameExitInfo().endCode == GameObj::kEndCodeLoadError)
        {
            Fail("the match failed to load");
        }
        else
        {
            QuitWith(0);
        }
    }
}

// For these reasons Start loads the mod up front, where a failure ends the start at once. For
// other reasons Initialise loads it if it is still missing, and a failure then ends the program by
// way of the next frame.
bool ScriptedFrontEnd2::IsModLoadReason(int32_t reason)
{
    return reason == FESTART_First || reason == FESTART_AppRestartSize ||
           reason == FESTART_AppRestartDevice || reason == FESTART_AppRestartOther;
}

void ScriptedFrontEnd2::SelectStoredProfile()
{
    // Only without a current profile: choosing another one would drop the current one's
    // unsaved changes (a match's performance history).
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    AppConfig* config = AppConfig::Instance();
    if (profiles != nullptr && config != nullptr && !profiles->HasCurrentProfile())
    {
        // The outcome is not looked at: if no profile becomes current, Initialise still supplies
        // one.
        profiles->RestoreLastProfile(config->GetLocalConfig());
    }
}

void ScriptedFrontEnd2::OnMatchEnded()
{
    const std::string& name = GetReplayName();
    // An empty name means the script asked for no replay, or that there is no set-up.
    if (name.empty())
    {
        return;
    }
    // The script's name without "playback:" and ".rec" becomes the replay's session name.
    ScenarioInfo asPath;
    asPath.SetPath(name);
    const std::u16string sessionName = base::Utf8ToUtf16(asPath.GetFileName());
    // The match was recorded to a temporary file, and only a copy that succeeds is remembered in
    // m_savedReplay.
    if (!CopyReplay(GameRecorder::kTempReplayPath, name, sessionName))
    {
        dbTracef("SFE -- Unable to save the replay '%s'", name.c_str());
        return;
    }
    m_savedReplay = name;
    dbTracef("SFE -- Replay saved as '%s'", name.c_str());
    GameApp* app = GameApp::Instance();
    // The application is told of the file only when the match was its own, not when the
    // description came from the constructor's caller.
    if (app != nullptr && m_gameInfo == &app->GetGameInfo())
    {
        std::string disk = name;
        // With an error code, file_size reports an unreadable file instead of throwing; the size
        // is then passed on as 0.
        std::error_code error;
        const uintmax_t bytes = fs::FilePath::ConvertFromAlias(disk)
                                    ? std::filesystem::file_size(disk, error)
                                    : static_cast<uintmax_t>(-1);
        app->SetSavedReplay(disk, error ? 0 : static_cast<uint64_t>(bytes));
    }
}

// Works on locals and sets the members only at the very end. A failure on the way therefore leaves
// the phase at kPhaseNone, and a later Start tries again from the beginning.
bool ScriptedFrontEnd2::Initialise()
{
    GameApp* app = GameApp::Instance();
    GameInfo* gameInfo = m_gameInfo;
    GameRecorder* recorder = m_recorder;
    if (gameInfo == nullptr)
    {
        if (app == nullptr)
        {
            dbTracef("scripted front-end - no application");
            return false;
        }
        gameInfo = &app->GetGameInfo();
        recorder = app->GetGameRecorder();
        // A front end started for another reason than the program's start finds the mod
        // loaded; without it there are no scenarios to choose from.
        if (!app->IsModLoaded() && !app->LoadMod())
        {
            dbTracef("SFE -- unable to load the mod");
            m_initFailureExit = kExitModLoadFailed;
            return false;
        }
    }
    auto setup = std::make_unique<SetupScript>(*gameInfo, recorder);
    auto state = std::make_unique<Velloc>("scripted front-end", false);
    state->SetOnAlert([](const char* text) { dbTracef("SFE -- (script error) %s", text); }, false);
    GlobalLua::ApplyScriptBudget(*state);
    // Done before any script code runs, so the script cannot keep a reference to these functions.
    for (const char* name : kRemovedBaseFunctions)
    {
        state->SetNil(name);
    }
    // The bindings must be in place before RunBuffer, since the top level of the script may
    // already use them.
    setup->Register(*state);
    setup->CopyScenarioLists();
    // The script path is a disk path as given (command line or the smoke-test default),
    // never an alias.
    std::string text;
    std::string error;
    fs::ByteStreamProxy stream =
        fs::FilePathHDRaw::UnaliasedFileOpen(m_scriptPath, fs::ByteStream::ModeRead);
    if (!stream.IsOpen())
    {
        dbTracef("SFE -- failed to open script '%s'", m_scriptPath.c_str());
        return false;
    }
    if (!velloc::ReadSourceStream(stream, velloc::kMaxSourceBytes, text, error))
    {
        dbTracef("SFE -- (script error) '%s': %s", m_scriptPath.c_str(), error.c_str());
        return false;
    }
    // This runs the top level of the script, which defines the global functions that RunCallback
    // looks up later. The leading "@" is Lua's mark for a chunk name that is a file name, so error
    // messages show the path.
    if (!state->RunBuffer(text, ("@" + m_scriptPath).c_str(), true))
    {
        return false;
    }
    db::CrashAddCrashFile(m_scriptPath);
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (profiles == nullptr)
    {
        dbTracef("scripted front-end - no player profiles");
        return false;
    }
    if (!profiles->HasCurrentProfile())
    {
        // With an empty list the profile created here becomes entry 0, which is then selected;
        // otherwise the first existing one is.
        if (profiles->GetProfileCount() == 0 && !profiles->CreateProfile(kProfileName))
        {
            dbTracef("SFE -- failed to create 'ScriptedFE' profile.");
            return false;
        }
        profiles->SetCurrentProfile(profiles->GetProfileName(0));
    }
    m_gameInfo = gameInfo;
    m_recorder = recorder;
    // This phase makes Update begin with SCRIPT_PreMatch. No step after this point can refuse, so
    // the members are set together.
    setup->SetPhase(SetupScript::kPhaseInitialised);
    m_setup = std::move(setup);
    m_state = std::move(state);
    return true;
}

void ScriptedFrontEnd2::Shutdown(int32_t reason)
{
    dbTracef("SFE -- Ending FE");
    // Leaving is recorded in m_leftLobby, which turns IsInLobby false, so a later QuitWith does
    // not trace it a second time.
    if (IsInLobby())
    {
        dbTracef("SFE -- unregistering from lobby");
        m_leftLobby = true;
    }
    m_started = false;
    // For other reasons the set-up and its Lua state stay, with the script's globals, through the
    // match. On a quit they go in the same order as in the destructor, bindings first.
    if (reason == FESHUTDOWN_Quit)
    {
        m_setup.reset();
        m_state.reset();
    }
}

// Calls a global script function without arguments and reads its one result as a flag, a number or
// not at all. A missing function counts as done with the answer true, unless the caller asks for a
// number. False means a script error or an unusable result, not a refusal by the script.
bool ScriptedFrontEnd2::RunCallback(const char* name, bool* result, int32_t* number)
{
    lua_State* lua = m_state->GetState();
    // None of the returns below pops what was pushed; that is left to the guard.
    const LuaStackGuard guard(lua);
    lua_getglobal(lua, name);
    if (!lua_isfunction(lua, -1))
    {
        if (result != nullptr)
        {
            *result = true;
        }
        return number == nullptr;  // a callback whose result is needed must be there
    }
    std::string error;
    const bool ok = luax_callprotected(lua, 0, 1, &error);
    if (!ok)
    {
        m_state->SetLastError(error);
        dbTracef("SFE -- (script error) %s", m_state->GetLastError().c_str());
        return false;
    }
    // Lua's own truth rule applies: only nil and false are false, so a script that returns 0 here
    // answers true.
    if (result != nullptr)
    {
        *result = lua_toboolean(lua, -1) != 0;
    }
    // The two outputs read a missing result differently: as a flag it is false, as a number it is
    // 1. A string that converts, such as "2", passes as the number 2.
    if (number != nullptr)
    {
        // No result (or true) goes on, false refuses, as 1 and 0 do.
        if (lua_isnoneornil(lua, -1))
        {
            *number = 1;
        }
        else if (lua_isboolean(lua, -1))
        {
            *number = lua_toboolean(lua, -1) != 0 ? 1 : 0;
        }
        else if (lua_isnumber(lua, -1))
        {
            *number = static_cast<int32_t>(lua_tointeger(lua, -1));
        }
        else
        {
            dbTracef("SFE -- (script error) '%s' returned no number", name);
            return false;
        }
    }
    return true;
}

// Only notes the quit, so it can be called from the middle of a set-up step; the caller still has
// to return by itself.
void ScriptedFrontEnd2::QuitWith(int32_t code)
{
    if (IsInLobby())
    {
        dbTracef("SFE -- unregistering from lobby");
    }
    // Carried out by the next frame; nothing of the set-up runs any more.
    m_quitPending = true;
    // Unlike m_quitPending, this stays set once the quit has been carried out, and it keeps Update
    // from going back into the script.
    m_quitIssued = true;
    m_quitCode = code;
}

bool ScriptedFrontEnd2::IsInLobby() const
{
    // The connecting state alone is not enough, since the kept set-up may still report it after
    // Shutdown has left the lobby.
    return m_setup && m_setup->IsConnecting() && !m_leftLobby;
}

void ScriptedFrontEnd2::RunPendingQuit()
{
    // Cleared first, so the results are traced and the quit is passed on once for each request.
    m_quitPending = false;
    dbTracef("== Performance Test Results ==");
    GameApp* app = GameApp::Instance();
    if (app != nullptr)
    {
        const PerformanceRecorder& recorder = app->GetPerformanceRecorder();
        dbTracef("AverageFPS:%0.2f", static_cast<double>(recorder.GetAverageFps()));
        dbTracef("MinFPS:%0.2f", static_cast<double>(recorder.GetMinFps()));
        dbTracef("MaxFPS:%0.2f", static_cast<double>(recorder.GetMaxFps()));
        dbTracef("WorstSD:%0.2f", static_cast<double>(recorder.GetWorstFrameTime()));
        app->Quit(m_quitCode);
    }
}

// For failures that have no exit code of their own; the text only goes to the trace.
void ScriptedFrontEnd2::Fail(const char* what)
{
    dbTracef("scripted front-end - %s", what);
    FailWith(kExitSetupFailed);
}

void ScriptedFrontEnd2::FailWith(int32_t code)
{
    // Recorded apart from m_quitCode, which normal ends set as well, so a failed run can be told
    // from one that ended with 0.
    m_failureExit = code;
    QuitWith(code);
}

// Does the whole set-up of a local match within one frame and returns nothing: a failure shows
// only in m_quitIssued, which Update tests before it starts the match. The order matters, because
// each check looks at what the step before it filled in.
void ScriptedFrontEnd2::RunSetup()
{
    const char* path = m_scriptPath.c_str();
    // The description starts out empty, so the checks below see only what this script sets.
    m_gameInfo->Reset();
    m_setup->SetPhase(SetupScript::kPhaseBefore);
    // The answer steers the run: 0 refuses and fails, 2 ends the program with exit code 0, and
    // other numbers go on. A script that returns nothing goes on too, as RunCallback makes that 1.
    int32_t before = 0;
    if (!RunCallback("SCRIPT_Before", nullptr, &before))
    {
        dbTracef("SFE -- 'SCRIPT_Before' failure (%s)", path);
        FailWith(kExitBeforeFailed);
        return;
    }
    if (before == 0)
    {
        FailWith(kExitBeforeRefused);
        return;
    }
    if (before == 2)
    {
        // The script asked for a run without a match.
        m_quitWithoutMatch = true;
        QuitWith(0);
        return;
    }
    PlayerProfileMan* profiles = PlayerProfileMan::Instance();
    if (profiles == nullptr || profiles->GetCurrentProfile() == nullptr)
    {
        dbTracef("SFE -- started with no valid player profile");
        FailWith(kExitNoProfile);
        return;
    }
    // Read after SCRIPT_Before, which is where the script chooses the kind of match.
    const uint32_t type = m_gameInfo->GetGameType();
    // A network game leaves here with its description unchecked. Update then polls
    // SCRIPT_NetUpdate, and StartGame does the validation once that answers true.
    if (m_setup->IsNetworkGame())
    {
        m_setup->SetPhase(SetupScript::kPhaseConnect);
        if (!RunCallback("SCRIPT_Connect"))
        {
            dbTracef("SFE -- 'SCRIPT_Connect' failure (%s)", path);
            FailWith(kExitConnectFailed);
        }
        return;
    }
    // A playback may come without a scenario path; other kinds of match need both a type and a
    // path.
    if (type == 0 || (type != GT_PLAYBACK && m_gameInfo->GetScenarioInfo().GetPath().empty()))
    {
        dbTracef("SFE -- 'SCRIPT_Before' failed to properly setup game (%s)", path);
        FailWith(kExitBeforeSetup);
        return;
    }
    m_setup->SetPhase(SetupScript::kPhaseConnect);
    // A playback skips SCRIPT_Connect altogether, as the left side of the condition already
    // decides.
    if (type != GT_PLAYBACK && !RunCallback("SCRIPT_Connect"))
    {
        dbTracef("SFE -- 'SCRIPT_Connect' failure (%s)", path);
        FailWith(kExitConnectFailed);
        return;
    }
    int32_t code = 0;
    // The first pass runs with false because the teams are assigned only below; the mod check is
    // not reached when it fails.
    if (!m_gameInfo->Validate(false, code) || !m_gameInfo->ValidateAgainstMod(code))
    {
        dbTracef("SFE -- game not setup correctly after call to 'SCRIPT_Connect'");
        FailWith(kExitConnectSetup);
        return;
    }
    if (type != GT_PLAYBACK)
    {
        m_gameInfo->AssignTeams();
    }
    // Repeats the check with true, now that the teams are settled. There is nothing left to skip,
    // so the failure needs no return.
    if (!m_gameInfo->Validate(true, code))
    {
        dbTracef("SFE -- teams not setup correctly after call to 'SCRIPT_Connect'");
        FailWith(kExitTeamsSetup);
    }
}

// Reached from Update both for a local match, in the same frame as RunSetup, and for a network
// game that has become ready.
void ScriptedFrontEnd2::StartGame()
{
    if (!RunCallback("SCRIPT_GameStart"))
    {
        Fail("'SCRIPT_GameStart' failed");
        return;
    }
    int32_t code = 0;
    // Checked again even after RunSetup, since SCRIPT_GameStart has run in between and a network
    // game has not been validated before.
    if (!m_gameInfo->Validate(true, code))
    {
        dbTracef("SFE -- Invalid gameinfo");
        FailWith(kExitInvalidGame);
        return;
    }
    // Moving the phase on keeps later frames from starting the match again.
    m_setup->SetPhase(SetupScript::kPhaseGameStarted);
    if (m_gameInfo->GetGameType() != GT_PLAYBACK)
    {
        ApplyGameInfoToModSetup(*m_gameInfo);
    }
    ++m_gameStarts;
    if (GameApp* app = GameApp::Instance())
    {
        app->RequestGameStart();
    }
}

void ScriptedFrontEnd2::Update(bool, float)
{
    // A queued quit comes before everything else, and its frame does no set-up work.
    if (m_quitPending)
    {
        RunPendingQuit();
        return;
    }
    if (!m_setup || m_quitIssued)
    {
        return;
    }
    switch (m_setup->GetPhase())
    {
        case SetupScript::kPhaseInitialised:
        {
            // An optional first stage, run every frame until it answers true: work online
            // before the match is set up (a party formed, say).
            bool preMatchDone = false;
            // A script without this function is done at once, while one whose function returns
            // nothing is asked again in the next frame.
            if (!RunCallback("SCRIPT_PreMatch", &preMatchDone))
            {
                Fail("'SCRIPT_PreMatch' failed");
                break;
            }
            if (!preMatchDone)
            {
                break;
            }
            RunSetup();
            // Both tests are needed: the first stops after a failure or a run without a match, the
            // second leaves a connecting game to the SCRIPT_NetUpdate case.
            if (!m_quitIssued && !m_setup->IsConnecting())
            {
                StartGame();
            }
            break;
        }
        case SetupScript::kPhaseConnect:
        {
            // A network game connects before it starts.
            bool ready = false;
            // Without SCRIPT_NetUpdate in the script the answer is true, so the game starts at the
            // first poll.
            if (!RunCallback("SCRIPT_NetUpdate", &ready))
            {
                Fail("'SCRIPT_NetUpdate' failed");
            }
            else if (ready)
            {
                StartGame();
            }
            break;
        }
        // A running or finished match needs nothing per frame; Start and OnMatchEnded take care of
        // what follows it.
        default:
            break;
    }
}

void ScriptedFrontEnd2::UpdateSecond(float) {}

void ScriptedFrontEnd2::Render() {}

// A quit asked for from outside counts as a normal end and takes effect at the next Update, like
// the script's own.
void ScriptedFrontEnd2::Quit()
{
    QuitWith(0);
}

bool ScriptedFrontEnd2::CanQuit()
{
    return true;
}

std::unique_ptr<FrontEnd> ScriptedFrontEnd2Factory::Create()
{
    return std::make_unique<ScriptedFrontEnd2>(m_scriptPath);
}
