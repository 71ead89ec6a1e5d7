/*
 * Gives Lua scripts control over the running match and the application, and installs the match's
 * libraries into the global Lua state. A bound method usually wraps its work in a small task and
 * queues it on the session, which runs it later on the task's channel; a few methods call the
 * session or the application directly. Tasks look up the session or application again when they
 * run, so they carry only their own values. The session pointer is shared by all of this: the
 * install sets it before registering the libraries, and the uninstall clears it after removing
 * them.
 */
#include "game/game/src/app/lua/gamelib.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/localizer/localizer.h"
#include "engine/platform/options.h"
#include "engine/platform/time.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/lualibman.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamedevlib.h"
#include "game/game/src/app/lua/gamelibgameobj.h"
#include "game/game/src/app/lua/gamemisclib.h"
#include "game/game/src/app/lua/gamenislib.h"
#include "game/game/src/app/lua/simdebuglib.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/network/gameobjchat.h"
#include "game/gameengine/luagameengine.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemodui/luaui.h"
#include "game/gamemodui/panels/chatfloodguard.h"
#include "shared/renderanim/atmospherefile.h"
#include "shared/velloc/binding/locstringparmtraits.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Not owned. Null means no match is running, and code here tests for that before using it.
GameLuaSession* g_session = nullptr;
// "game_misc" and "GameNIS" joined the global state (developer sessions).
bool g_developerLibraries = false;
constexpr float kFadeSeconds = 2.0f;
constexpr size_t kMaxAtmospherePath = 259;

// Carries only the wanted state. The session is looked up in Execute, so a task that runs after
// the match was uninstalled does nothing.
class InputTask : public TaskInterface::Task
{
public:
    explicit InputTask(bool enable) : m_enable(enable) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        if (GameLuaSession* session = LuaGame::GetSession())
        {
            LuaGame::Instance().ApplyInput(*session, m_enable);
        }
    }

private:
    bool m_enable;
};

// Holds its own LocString, moved in from the caller, because the task may run well after the Lua
// call that made it has returned.
class MessageTask : public TaskInterface::Task
{
public:
    MessageTask(int32_t kind, LocString text) : m_kind(kind), m_text(std::move(text)) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        if (GameLuaSession* session = LuaGame::GetSession())
        {
            session->ShowSystemMessage(m_kind, m_text);
        }
    }

private:
    int32_t m_kind;
    LocString m_text;
};

// Sets only the overlay; the timed fade is started separately by ScreenFade.
class FadeTask : public TaskInterface::Task
{
public:
    FadeTask(uint32_t colour, bool hidden) : m_colour(colour), m_hidden(hidden) {}
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        if (GameLuaSession* session = LuaGame::GetSession())
        {
            session->SetFadeOverlay(m_colour, m_hidden);
        }
    }

private:
    uint32_t m_colour;
    bool m_hidden;
};

// Needs the application rather than a session, so quitting also works when no match is running and
// the task executes at once.
class QuitAppTask : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        if (GameApp* app = GameApp::Instance())
        {
            app->Quit(0);
        }
    }
};

// Leaves the running match for the front end as the pause menu's exit does, without its
// question: a network match is left (the others play on), the statistics are reported once.
class LeaveMatchTask : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        GameApp* app = GameApp::Instance();
        if (GameObj* session = app != nullptr ? app->GetGameObj() : nullptr)
        {
            session->LeaveMatch(false);
        }
    }
};

class StopToPerformanceTestTask : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        // The request shows the loading overlay itself in game mode.
        if (GameApp* app = GameApp::Instance())
        {
            app->RequestStopToPerformanceTest();
        }
    }
};

class TutorialTask : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_Presentation; }
    void Execute() override
    {
        if (GameLuaSession* session = LuaGame::GetSession())
        {
            session->SetTutorialMode();
        }
    }
};

// Clamps before scaling, since 1.5 * 255 would not fit a byte, then rounds to nearest: 0.5 gives
// 127.5 and so 128.
uint8_t ToByte(float value)
{
    const float clamped = std::clamp(value, 0.0f, 1.0f);
    return static_cast<uint8_t>(std::lround(clamped * 255.0f));
}
}  // namespace

uint32_t PackFadeColour(float r, float g, float b, float a)
{
    // Each byte is widened to uint32_t before its shift, because a promoted int would overflow
    // when an alpha of 128 or more moves up 24 bits. Half-transparent red (1, 0, 0, 0.5) packs to
    // 0x80FF0000.
    return (static_cast<uint32_t>(ToByte(a)) << 24) | (static_cast<uint32_t>(ToByte(r)) << 16) |
           (static_cast<uint32_t>(ToByte(g)) << 8) | ToByte(b);
}

bool GameLuaSession::SaveWorld(const std::string& path)
{
    dbTracef("GAME -- No match to save as '%s'", path.c_str());
    return false;
}

LuaGame::LuaGame()
{
    LuaLibMan::AddLibrary(kName, this);
}

LuaGame::~LuaGame()
{
    LuaLibMan::RemLibrary(kName, this);
}

LuaGame& LuaGame::Instance()
{
    // Built on the first call, and the constructor adds the library to the manager by name.
    // InstallMatchLuaLibraries calls Instance() for that effect alone.
    static LuaGame library;
    return library;
}

void LuaGame::SetSession(GameLuaSession* session)
{
    g_session = session;
}

GameLuaSession* LuaGame::GetSession()
{
    return g_session;
}

GameVisualSide& LuaGame::GetVisualSide()
{
    // The null object stands in between matches, so callers can use the reference without a check.
    return g_session != nullptr ? g_session->GetVisualSide() : GameVisualSide::Null();
}

bool LuaGame::IsDeveloper()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr ? app->IsDeveloperMode() : Plat::Options::Exist("dev");
}

bool LuaGame::Register(Velloc& state)
{
    // Every function is bound to this object's address, so the library must outlive the bindings
    // made here.
    auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    bind("Game_EnableInput", &LuaGame::EnableInput);
    bind("Game_ShowSystemMessage", &LuaGame::ShowSystemMessage);
    bind("Game_HideSystemMessage", &LuaGame::HideSystemMessage);
    bind("Game_SetSystemShowInfoMessage", &LuaGame::SetSystemShowInfoMessage);
    bind("Game_ScreenFade", &LuaGame::ScreenFade);
    bind("Game_CurrentSystemTime", &LuaGame::CurrentSystemTime);
    bind("Game_QuitApp", &LuaGame::QuitApp);
    bind("Game_LeaveMatch", &LuaGame::LeaveMatch);
    bind("Game_GetReplayFrameCount", &LuaGame::GetReplayFrameCount);
    bind("Game_SendChat", &LuaGame::SendChat);
    bind("Game_StopGameToPerformanceTest", &LuaGame::StopGameToPerformanceTest);
    bind("Game_SetTutorialMode", &LuaGame::SetTutorialMode);
    bind("Game_IsCoop", &LuaGame::IsCoop);
    bind("Game_AtmosphereChangeOverTime", &LuaGame::AtmosphereChangeOverTime);
    bind("Game_GetSimRate", &LuaGame::GetSimRate);
    bind("Game_SetSimRate", &LuaGame::SetSimRate);
    bind("Misc_IsCommandLineOptionSet", &LuaGame::IsCommandLineOptionSet);
    return true;
}

// With a session the queue takes ownership and the task runs later. Without one it runs inside
// this call and is destroyed on return: tasks that need a session then do nothing, while those
// that need only the application still work.
void LuaGame::Queue(std::unique_ptr<TaskInterface::Task> task)
{
    if (g_session != nullptr)
    {
        g_session->GetTaskQueue().AddTask(std::move(task));
    }
    else
    {
        task->Execute();
    }
}

void LuaGame::EnableInput(bool enable)
{
    // Without a session the request is dropped here and the block count stays as it was.
    if (g_session != nullptr)
    {
        Queue(std::make_unique<InputTask>(enable));
    }
}

// Blocks nest, and the session is told only when the count leaves or returns to zero. For the
// requests false, false, true, true the count goes 1, 2, 1, 0: BlockInput(true) is called on the
// first and BlockInput(false) on the last. An enable at count zero changes no block, so the count
// never goes negative.
void LuaGame::ApplyInput(GameLuaSession& session, bool enable)
{
    if (!enable)
    {
        if (m_inputBlockCount == 0)
        {
            session.BlockInput(true);
        }
        ++m_inputBlockCount;
    }
    else if (m_inputBlockCount > 0)
    {
        if (m_inputBlockCount == 1)
        {
            session.BlockInput(false);
        }
        --m_inputBlockCount;
    }
    // Records the last request, not the effective state: after false, false, true this is true
    // although one block remains.
    m_inputEnabled = enable;
}

void LuaGame::ShowSystemMessage(LocString text)
{
    // The number is the message kind that the session's ShowSystemMessage tells apart; the two
    // methods below differ from this one only in it.
    Queue(std::make_unique<MessageTask>(0, std::move(text)));
}

void LuaGame::HideSystemMessage(LocString text)
{
    Queue(std::make_unique<MessageTask>(1, std::move(text)));
}

void LuaGame::SetSystemShowInfoMessage(LocString text)
{
    Queue(std::make_unique<MessageTask>(2, std::move(text)));
}

void LuaGame::ScreenFade(float r, float g, float b, float a, float seconds)
{
    const uint32_t colour = PackFadeColour(r, g, b, a);
    // An alpha of zero or less hides the overlay. This change waits in the queue, whereas FadeTo
    // below is called at once.
    Queue(std::make_unique<FadeTask>(colour, a <= 0.0f));
    const float time = seconds > 0.0f ? kFadeSeconds : seconds;
    if (g_session != nullptr)
    {
        g_session->FadeTo(colour, time);
    }
}

float LuaGame::CurrentSystemTime()
{
    // Milliseconds to seconds: 2500 becomes 2.5.
    return static_cast<float>(Plat::Time::GetTimeMilliseconds()) * 0.001f;
}

void LuaGame::QuitApp()
{
    dbTracef("GAME - Quiting App...");
    Queue(std::make_unique<QuitAppTask>());
}

void LuaGame::LeaveMatch()
{
    dbTracef("GAME - Leaving the match for the front end...");
    Queue(std::make_unique<LeaveMatchTask>());
}

int32_t LuaGame::GetReplayFrameCount()
{
    GameApp* app = GameApp::Instance();
    // The header value is read only for a playback match; in any other the script gets 0.
    if (app == nullptr || app->GetGameInfo().GetGameType() != GT_PLAYBACK)
    {
        return 0;
    }
    return static_cast<int32_t>(app->GetGameInfo().GetReplayHeaderValue());
}

void LuaGame::SendChat(LocString text)
{
    GameApp* app = GameApp::Instance();
    GameObj* session = app != nullptr ? app->GetGameObj() : nullptr;
    // Without a match or its chat the line is dropped without a trace.
    if (session != nullptr && session->GetChat() != nullptr)
    {
        const LocString line = std::move(text);
        // Tested before sending, so a line held back as flooding never reaches the chat; the
        // script gets no error, only a trace is left.
        if (IsChatFlooding(line.GetText()))
        {
            dbTracef("OnlineChatHandler::SendChatMessageInternal - Spam prevention kicked in");
            return;
        }
        session->GetChat()->Send(false, line.GetText());
    }
}

void LuaGame::StopGameToPerformanceTest()
{
    dbTracef("GAME - Ending Performance test...");
    if (g_session != nullptr)
    {
        // The flag is cleared at once, while the stop itself waits for the task on the
        // simulation-frame channel.
        g_session->ClearPerformanceTest();
    }
    Queue(std::make_unique<StopToPerformanceTestTask>());
}

void LuaGame::SetTutorialMode()
{
    Queue(std::make_unique<TutorialTask>());
}

bool LuaGame::IsCoop()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr && app->GetMatchState() > 1;
}

// Resolves the name to a path, checks its length and hands the change over as a deferred call. The
// call outlives this function, so it captures the path and the time by value, and it asks for the
// visual side only when it runs; if the match has ended by then, it reaches the null one.
void LuaGame::AtmosphereChangeOverTime(const char* file, float seconds)
{
    // A bare name is a sample atmosphere's; anything else a path below the data root.
    const std::string name = file != nullptr ? file : "";
    // Any slash, backslash, colon or dot marks a path: "dusk" goes through AtmosphereFilePath,
    // while "sky/dusk.x" becomes "DATA:sky/dusk.x".
    const std::string path = !name.empty() && name.find_first_of("/\\:.") == std::string::npos
                                 ? ra::AtmosphereFilePath(name)
                                 : "DATA:" + name;
    // The length includes the "DATA:" prefix, so a path given by the script may have 254
    // characters; 259 in total pass and 260 raise a script error.
    if (path.size() > kMaxAtmospherePath)
    {
        ThrowLuaBindingException("Game_AtmosphereChangeOverTime: path too long: %s", file);
    }
    // Scenario scripts run in the simulation step: the request crosses on the presentation
    // hand-off and runs when the step's records execute, on the main thread.
    AnimatorDispatch::Instance().IssueCall(
        [path, seconds] { LuaGame::GetVisualSide().ChangeAtmosphereOverTime(path, seconds); });
}

float LuaGame::GetSimRate()
{
    return g_session != nullptr ? g_session->GetSimRate() : 0.0f;
}

void LuaGame::SetSimRate(float rate)
{
    // Acts on the session directly instead of queueing a task; without a match the call has no
    // effect.
    if (g_session != nullptr)
    {
        g_session->SetSimRate(rate);
    }
}

bool LuaGame::IsCommandLineOptionSet(const char*)
{
    return false;
}

// Order matters. The Instance() calls create the libraries, which makes them known by name, and
// only then can they be registered by name in the global state. The session and the engine
// library's developer flag are set in between, so both are in place when the bindings are made.
void InstallMatchLuaLibraries(GameLuaSession* session)
{
    LuaGame::Instance();
    LLGameObj_Game::Instance();
    LuaGameEngine::Instance();
    // The scenario state installs "game_misc" and "GameNIS" by name when its libraries join.
    LuaGameMisc::Instance();
    LuaGameNISLib::Instance();
    LuaGameDev::Instance();
    LuaDebugSimLib::Instance();
    // The scenario's state installs "modui" by name with the mod's libraries.
    LuaUI::Instance();
    LuaGame::SetSession(session);
    // The engine library binds the terrain's debug commands only in a developer session.
    LuaGameEngine::SetDeveloper(LuaGame::IsDeveloper());
    MTGlobalLua::RegisterLibrary(LuaGame::kName);
    MTGlobalLua::RegisterLibrary(LLGameObj_Game::kName);
    MTGlobalLua::RegisterLibrary(LuaGameEngine::kName);
    MTGlobalLua::RegisterLibrary(LuaGameDev::kName);
    // Remembered so that the uninstall removes the same set that was added here, without asking
    // for the developer flag again.
    g_developerLibraries = LuaGame::IsDeveloper();
    if (g_developerLibraries)
    {
        MTGlobalLua::RegisterLibrary(LuaGameMisc::kName);
        MTGlobalLua::RegisterLibrary(LuaGameNISLib::kName);
        MTGlobalLua::RegisterLibrary(LuaDebugSimLib::kName);
    }
}

// Removes the libraries in the reverse of the order in which they were installed. The library
// objects themselves stay alive, being static, so a later match can install them again.
void UninstallMatchLuaLibraries()
{
    if (g_developerLibraries)
    {
        MTGlobalLua::DeRegisterLibrary(LuaDebugSimLib::kName);
        MTGlobalLua::DeRegisterLibrary(LuaGameNISLib::kName);
        MTGlobalLua::DeRegisterLibrary(LuaGameMisc::kName);
        // Reset so that a second uninstall does not try to remove the developer libraries again.
        g_developerLibraries = false;
    }
    MTGlobalLua::DeRegisterLibrary(LuaGameDev::kName);
    MTGlobalLua::DeRegisterLibrary(LuaGameEngine::kName);
    MTGlobalLua::DeRegisterLibrary(LLGameObj_Game::kName);
    MTGlobalLua::DeRegisterLibrary(LuaGame::kName);
    // From here on GetSession() returns null, and a leftover task that looks the session up does
    // nothing.
    LuaGame::SetSession(nullptr);
}
