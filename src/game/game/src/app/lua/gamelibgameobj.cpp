/*
 * Binds the methods of one library object to Lua names and answers them from the match description
 * behind GetInfo or from the running session, either of which may be absent. Saves and squad
 * orders are not carried out inside the Lua call but by tasks on the simulation channel. Squad
 * orders take the longest path: Schedule appends an entry to g_schedule, PumpSquadOrders queues a
 * SquadOrderPump, and that task passes the due entries to Select or Order. g_scheduleMutex guards
 * the list shared by the script calls and the task, and registration empties it.
 */
#include "game/game/src/app/lua/gamelibgameobj.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <lua.hpp>

#include "engine/base/utf.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/commandinterface.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/platform/options.h"
#include "engine/velloc/lualibman.h"
#include "engine/velloc/luastackguard.h"
#include "game/game/src/app/gameapp.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/gamelib.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
// Installed through SetGameInfo and not owned here, so it must stay alive until it is replaced or
// reset to null. While set, it takes precedence over the application's description.
const GameInfo* g_gameInfo = nullptr;

// Writes to the Velloc that owns the thread, so the text comes out at the state the call was made
// from. With a null thread, or one without an owner, the text is dropped.
void PrintTo(lua_State* thread, const char* text)
{
    if (const Velloc* owner = thread != nullptr ? Velloc::FindOwner(thread) : nullptr)
    {
        owner->Print(text);
    }
}

// A raw Lua function: it reads its argument from the stack itself and pushes no result, hence the
// 0. lua_type tests the stored type, so the string "2" gets the parameter message even though Lua
// could convert it to a number.
int SwitchPlayer(lua_State* state)
{
    const LuaStackGuard guard(state);
    if (lua_type(state, 1) == LUA_TNUMBER)
    {
        const int32_t playerId = static_cast<int32_t>(lua_tointeger(state, 1));
        GameLuaSession* session = LuaGame::GetSession();
        if (session == nullptr || !session->SwitchLocalPlayer(playerId))
        {
            PrintTo(state, "failed to change local player");
        }
    }
    else
    {
        PrintTo(state, "incorrect number of parm");
    }
    return 0;
}

// These entries take the lua_State directly, so they are bound with StaticBind instead of the bind
// helper and Unregister has to clear them separately. The count below must follow the table when
// an entry is added.
const LuaBinding::StaticBound kDeveloperRaw[] = {{"switchplayer", &SwitchPlayer}};
constexpr size_t kDeveloperRawCount = 1;

// Runs on the simulation channel: between two steps of the world.
class SaveGameTask : public TaskInterface::Task
{
public:
    // The task owns a copy of the path, because it can run after the Lua call has returned, when
    // the script's string may already be collected.
    explicit SaveGameTask(std::string path) : m_path(std::move(path)) {}
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        // The session is looked up again when the task runs, since the match may have ended after
        // the task was queued. Without a session nothing is saved.
        if (GameLuaSession* session = LuaGame::GetSession())
        {
            session->SaveWorld(m_path);
        }
    }

private:
    std::string m_path;
};

// The squad orders a script scheduled, the frame before which each is handed over, and the
// squads each slot's orders go to (by world id). The script's calls add to the schedule; the
// pump task (one pending at a time) hands over what is due at a frame boundary, where the
// world's tick is exact.
struct ScheduledOrder
{
    // The entry is due once the world's tick plus 1 has reached this frame.
    uint32_t frame = 0;
    int32_t slot = 0;
    // World id of the slot's player, resolved when the entry is scheduled and not again when it is
    // handed over.
    uint32_t player = 0;
    bool select = false;  // a selection, else an order
    // The code and the position stay at their defaults for a selection, which reads neither.
    uint32_t code = 0;
    Math::Vector3f position;
};
std::mutex g_scheduleMutex;  // guards g_schedule
// Entries stand in the order the calls arrived, not sorted by frame.
std::vector<ScheduledOrder> g_schedule;
// True from the moment a pump is requested until it starts to run, which keeps repeated calls from
// piling up tasks.
std::atomic<bool> g_pumpPending{false};
// Touched only by the pump task, which runs on the simulation channel.
std::map<int32_t, std::vector<uint32_t>> g_selections;

// One living, spawned member is enough. Ids that no longer resolve to an entity are passed over,
// so a squad without members, or whose members are all gone, counts as not spawned.
bool IsSpawned(const Squad& squad)
{
    return std::ranges::any_of(squad.GetMemberIDs(),
                               [](uint32_t id)
                               {
                                   const Entity* entity = g_World->GetEntityFromID(id);
                                   return entity != nullptr && entity->IsAliveAndSpawned();
                               });
}

// The player's spawned squads become the slot's selection.
void Select(const ScheduledOrder& order)
{
    std::vector<uint32_t>& selection = g_selections[order.slot];
    // Clearing first makes a new selection replace the earlier one. If no squad qualifies, the
    // slot is left empty and its later orders are dropped with a trace until it selects again.
    selection.clear();
    for (const Squad* squad : g_World->GetSquadsInIdOrder())
    {
        if (squad->GetOwnerID() == order.player && IsSpawned(*squad))
        {
            // Ids are kept instead of pointers, because a squad can disappear between the
            // selection and a later order.
            selection.push_back(squad->GetID());
        }
    }
    dbTracef("GAME -- Slot %d selects %zu squads of player %u at frame %u",
             static_cast<int>(order.slot), selection.size(), order.player, g_World->GetTick());
}

// One squad command from the player to the slot's selected squads that still stand, handed to
// the match's command path like a player's order (so it is synchronised and recorded).
void Order(const ScheduledOrder& order, CommandInterface& commands)
{
    const Player* player = g_World->GetPlayerFromID(order.player);
    SquadGroupTemp receivers;
    // Each id is resolved again at this point. Squads that have fallen since are left out of the
    // receivers but stay in the selection. A slot that never selected gets a new empty list from
    // the map and ends in the trace below.
    for (uint32_t id : g_selections[order.slot])
    {
        Squad* squad = g_World->GetSquadFromID(id);
        if (squad != nullptr && IsSpawned(*squad))
        {
            receivers.push_back(squad);
        }
    }
    if (player == nullptr || receivers.empty())
    {
        dbTracef("GAME -- Slot %d has no squad for order %u", static_cast<int>(order.slot),
                 order.code);
        return;
    }
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquads(order.code, false, player, receivers);
    if (command == nullptr)
    {
        return;
    }
    // SCMD_Stop goes out without target data; the other codes that OrderSquads accepts carry the
    // position. If the target can't be attached, the command is not sent and is destroyed with its
    // unique_ptr.
    if (order.code != SCMD_Stop)
    {
        Target target;
        target.SetPosition(order.position);
        if (!SetCommandSingleTargetData(*command, target))
        {
            return;
        }
    }
    dbTracef("GAME -- Slot %d orders %zu squads at frame %u: command %u to (%.1f, %.1f)",
             static_cast<int>(order.slot), receivers.size(), g_World->GetTick(), order.code,
             static_cast<double>(order.position.x), static_cast<double>(order.position.z));
    commands.DoCommand(std::move(command));
}

// Runs on the simulation channel, between two steps: hands over, in the order scheduled, what
// is due before the next frame.
class SquadOrderPump : public TaskInterface::Task
{
public:
    int GetChannel() const override { return TaskInterface::TC_SimulationFrame; }
    void Execute() override
    {
        // Reset before the work, so that a request arriving while this task runs can queue the
        // next pump. If it were reset at the end, the early return below would leave it set and
        // block later pumps.
        g_pumpPending = false;
        GameLuaSession* session = LuaGame::GetSession();
        CommandInterface* commands = session != nullptr ? session->GetCommandInterface() : nullptr;
        // Without a world or a command path the schedule is not touched, and its entries wait for
        // a later pump.
        if (g_World == nullptr || commands == nullptr)
        {
            return;
        }
        // At tick 99 the coming step is frame 100: entries for frame 100 go out now, together with
        // those for earlier frames that were scheduled late, while an entry for 101 stays.
        const uint32_t next = g_World->GetTick() + 1;
        std::vector<ScheduledOrder> due;
        {
            // The lock covers only the split. Due entries are copied to a local list and handed
            // over after the release, so script calls can go on scheduling meanwhile. The
            // partition has to be stable: when a selection and the order that relies on it share a
            // frame, the selection must still come first.
            std::lock_guard<std::mutex> lock(g_scheduleMutex);
            const auto split = std::stable_partition(g_schedule.begin(), g_schedule.end(),
                                                     [next](const ScheduledOrder& order)
                                                     { return order.frame <= next; });
            due.assign(g_schedule.begin(), split);
            g_schedule.erase(g_schedule.begin(), split);
        }
        for (const ScheduledOrder& order : due)
        {
            order.select ? Select(order) : Order(order, *commands);
        }
    }
};

// Adds the order for the slot's player at the frame; refused (printed) otherwise.
void Schedule(int slot, int frame, ScheduledOrder& order)
{
    lua_State* thread = LuaBinding::GetContext();
    // An answer of 0 covers a missing description, a slot out of range and a slot not played from
    // this machine, so one test refuses them all.
    order.player = LLGameObj_Game::OrderingPlayer(slot);
    if (LuaGame::GetSession() == nullptr || order.player == 0)
    {
        PrintTo(thread, "no match, or the slot holds no player of this machine");
        return;
    }
    // Tested while still signed: the cast below would turn -1 into 4294967295, a frame the match
    // would practically never reach.
    if (frame < 1)
    {
        PrintTo(thread, "the frame must be 1 or later");
        return;
    }
    order.slot = slot;
    order.frame = static_cast<uint32_t>(frame);
    // Taken only after the checks have passed, so a refused call leaves the schedule as it was.
    std::lock_guard<std::mutex> lock(g_scheduleMutex);
    g_schedule.push_back(order);
}

// The application's flag decides when there is an application; without one the "dev" option is
// read directly.
bool IsDeveloper()
{
    const GameApp* app = GameApp::Instance();
    return app != nullptr ? app->IsDeveloperMode() : Plat::Options::Exist("dev");
}
}  // namespace

LLGameObj_Game::LLGameObj_Game()
{
    // The manager is handed this object's address, so the destructor has to take it out again
    // under the same name.
    LuaLibMan::AddLibrary(kName, this);
}

LLGameObj_Game::~LLGameObj_Game()
{
    LuaLibMan::RemLibrary(kName, this);
}

LLGameObj_Game& LLGameObj_Game::Instance()
{
    static LLGameObj_Game library;
    return library;
}

void LLGameObj_Game::SetGameInfo(const GameInfo* gameInfo)
{
    g_gameInfo = gameInfo;
}

const GameInfo* LLGameObj_Game::GetInfo()
{
    if (g_gameInfo != nullptr)
    {
        return g_gameInfo;
    }
    GameApp* app = GameApp::Instance();
    return app != nullptr ? &app->GetGameInfo() : nullptr;
}

const char* LLGameObj_Game::KindText(int32_t kind)
{
    // An unknown kind gives an empty string and not null, so the result can go straight into a %s.
    switch (kind)
    {
        case GameInfo::LocalHuman:
            return "local";
        case GameInfo::LocalComputer:
            return "ai local";
        case GameInfo::LocalObserver:
            return "local observer";
        case GameInfo::RemoteHuman:
            return "human remote";
        case GameInfo::RemoteComputer:
            return "ai remote";
        case GameInfo::RemoteObserver:
            return "remote observer";
        default:
            return "";
    }
}

bool LLGameObj_Game::Register(Velloc& state)
{
    return RegisterWith(state, IsDeveloper());
}

bool LLGameObj_Game::RegisterWith(Velloc& state, bool developer)
{
    {
        // A new match schedules and selects its own.
        std::lock_guard<std::mutex> lock(g_scheduleMutex);
        g_schedule.clear();
        g_selections.clear();
    }
    // The first entry is spelled out as std::pair to fix the element type. The braced entries
    // after it convert to that type, so a new constant needs only its name and value.
    for (const auto& [name, value] :
         {std::pair{"GT_SINGLEPLAYER_CAMPAIGN", GT_SINGLEPLAYER_CAMPAIGN},
          {"GT_SINGLEPLAYER_SKIRMISH", GT_SINGLEPLAYER_SKIRMISH},
          {"GT_MULTIPLAYER_CAMPAIGN", GT_MULTIPLAYER_CAMPAIGN},
          {"GT_MULTIPLAYER_SKIRMISH", GT_MULTIPLAYER_SKIRMISH},
          {"GT_SINGLEPLAYER_BASTION", GT_SINGLEPLAYER_BASTION},
          {"GT_MULTIPLAYER_BASTION", GT_MULTIPLAYER_BASTION},
          {"GT_SINGLEPLAYER_FFA_SOLO", GT_SINGLEPLAYER_FFA_SOLO},
          {"GT_MULTIPLAYER_FFA_SOLO", GT_MULTIPLAYER_FFA_SOLO},
          {"GT_SINGLEPLAYER_FFA_TEAM", GT_SINGLEPLAYER_FFA_TEAM},
          {"GT_MULTIPLAYER_FFA_TEAM", GT_MULTIPLAYER_FFA_TEAM},
          {"GT_PLAYBACK", GT_PLAYBACK}})
    {
        state.SetNumber(name, value);
    }
    // The functions given to Lua call back into this object, so it has to stay alive for as long
    // as a script can reach them.
    auto bind = [&](const char* name, auto method)
    { StoreLuaBindingObj(state, LuaBinding::Bind(state, name, this, method)); };
    bind("RulesProfiler_Enable", &LLGameObj_Game::RulesProfilerEnable);
    bind("RulesProfiler_Activate", &LLGameObj_Game::RulesProfilerActivate);
    bind("RulesProfiler_IsActive", &LLGameObj_Game::RulesProfilerIsActive);
    bind("RulesProfiler_ScrollUp", &LLGameObj_Game::RulesProfilerScroll);
    bind("RulesProfiler_ScrollDown", &LLGameObj_Game::RulesProfilerScroll);
    bind("getlocalplayer", &LLGameObj_Game::GetLocalPlayer);
    bind("listplayers", &LLGameObj_Game::ListPlayers);
    bind("getgametype", &LLGameObj_Game::GetGameType);
    bind("isMultiPlayerGametype", &LLGameObj_Game::IsMultiPlayerGametype);
    bind("getmapname", &LLGameObj_Game::GetMapName);
    bind("getsimframe", &LLGameObj_Game::GetSimFrame);
    // Without the flag the names below are not bound by this library at all, as opposed to being
    // bound and refused when called.
    if (developer)
    {
        bind("Vesk_Reload", &LLGameObj_Game::VeskReload);
        bind("Vesk_DoFile", &LLGameObj_Game::VeskDoFile);
        bind("Vesk_DoString", &LLGameObj_Game::VeskDoString);
        bind("setsimframecap", &LLGameObj_Game::SetSimFrameCap);
        bind("setsimpause", &LLGameObj_Game::SetSimPause);
        bind("setmultithreading", &LLGameObj_Game::SetMultithreading);
        bind("simulateload", &LLGameObj_Game::SimulateLoad);
        bind("savegame", &LLGameObj_Game::SaveGame);
        bind("selectsquads", &LLGameObj_Game::SelectSquads);
        bind("ordersquads", &LLGameObj_Game::OrderSquads);
        bind("pumpsquadorders", &LLGameObj_Game::PumpSquadOrders);
        LuaBinding::StaticBind(state, kDeveloperRaw, kDeveloperRawCount);
    }
    return true;
}

bool LLGameObj_Game::Unregister(Velloc& state)
{
    // Done whether or not the registration bound these functions, because the developer choice is
    // not remembered.
    LuaBinding::StaticClear(state, kDeveloperRaw, kDeveloperRawCount);
    return LuaLibrary::Unregister(state);
}

void LLGameObj_Game::RulesProfilerEnable(bool) {}

void LLGameObj_Game::RulesProfilerActivate(bool) {}

bool LLGameObj_Game::RulesProfilerIsActive()
{
    return false;
}

void LLGameObj_Game::RulesProfilerScroll(int) {}

int LLGameObj_Game::GetLocalPlayer()
{
    const GameInfo* info = GetInfo();
    if (info == nullptr)
    {
        return 0;
    }
    // The first local human in slot order is the answer. The result is 0 when there is none, for
    // instance when only computers play on this machine.
    for (size_t i = 0; i < info->GetPlayerCount(); ++i)
    {
        if (info->GetPlayer(i).kind == GameInfo::LocalHuman)
        {
            return info->GetPlayer(i).playerId;
        }
    }
    return 0;
}

void LLGameObj_Game::ListPlayers()
{
    lua_State* thread = LuaBinding::GetContext();
    PrintTo(thread, "players");
    PrintTo(thread, "-------");
    if (const GameInfo* info = GetInfo())
    {
        for (size_t i = 0; i < info->GetPlayerCount(); ++i)
        {
            const GameInfo::PlayerInfo& player = info->GetPlayer(i);
            // Either condition is enough for a slot to be listed; only a slot that meets neither
            // is passed over.
            if (!GameInfo::FieldsArmy(player.kind) && !GameInfo::IsPerson(player.kind))
            {
                continue;
            }
            char line[160];
            // snprintf bounds the line to 159 bytes and the terminator, so a very long name
            // shortens the output instead of overrunning the buffer.
            std::snprintf(line, sizeof(line), "%2d, %s, %s, %s", player.playerId,
                          base::Utf16ToUtf8(player.name).c_str(), KindText(player.kind), "alive");
            PrintTo(thread, line);
        }
    }
    PrintTo(thread, "");
}

int LLGameObj_Game::GetGameType()
{
    const GameInfo* info = GetInfo();
    return info != nullptr ? static_cast<int>(info->GetGameType()) : 0;
}

bool LLGameObj_Game::IsMultiPlayerGametype()
{
    // The type is tested as a bit mask. Without a description GetGameType gives 0, which shares no
    // bit with the mask, so the answer is false.
    return (static_cast<uint32_t>(GetGameType()) & GameInfo::kMultiplayerTypes) != 0;
}

const char* LLGameObj_Game::GetMapName()
{
    const GameInfo* info = GetInfo();
    // The member keeps the text alive after the return. The pointer handed out is good until the
    // next call, which overwrites the member.
    m_mapName = info != nullptr ? info->GetScenarioInfo().GetFileName() : std::string();
    return m_mapName.c_str();
}

// The scenario scripting system is not part of this build: reloading and running scripts in
// it do nothing but say so.
void LLGameObj_Game::VeskReload()
{
    dbTracef("GAME -- No scenario scripting system to reload");
}

void LLGameObj_Game::VeskDoFile(const char* path)
{
    dbTracef("GAME -- No scenario scripting system to run '%s'", path != nullptr ? path : "");
}

void LLGameObj_Game::VeskDoString(const char*)
{
    dbTracef("GAME -- No scenario scripting system to run the text");
}

void LLGameObj_Game::SetSimFrameCap(float cap)
{
    if (GameLuaSession* session = LuaGame::GetSession())
    {
        // The cast drops the fraction: a cap of 30.9 reaches the session as 30.
        session->SetSimFrameCap(static_cast<int32_t>(cap));
    }
}

void LLGameObj_Game::SetSimPause()
{
    GameLuaSession* session = LuaGame::GetSession();
    if (session == nullptr)
    {
        return;
    }
    // The call has no argument and works as a toggle: the new state is the opposite of what the
    // session reports now.
    const bool pause = !session->IsPaused();
    session->SetPaused(pause);
    char line[64];
    std::snprintf(line, sizeof(line), "Simulation is now %s", pause ? "paused" : "running");
    PrintTo(LuaBinding::GetContext(), line);
}

void LLGameObj_Game::SetMultithreading(bool on)
{
    if (GameLuaSession* session = LuaGame::GetSession())
    {
        // The session takes a mode number, 1 for on and 2 for off. Without a match the request is
        // only traced.
        session->SetThreadingMode(on ? 1 : 2);
    }
    dbTracef("CONSOLE: Simulation -- SetMultithreading( %s )", on ? "true" : "false");
}

void LLGameObj_Game::SimulateLoad(float) {}

uint32_t LLGameObj_Game::GetSimFrame()
{
    const GameLuaSession* session = LuaGame::GetSession();
    return session != nullptr ? session->GetSimTick() : 0;
}

uint32_t LLGameObj_Game::OrderingPlayer(int32_t slot)
{
    const GameInfo* info = GetInfo();
    // A negative slot is ruled out before the cast to size_t would make it a huge index. With 4
    // slots, 0 to 3 pass and 4 is refused.
    if (info == nullptr || slot < 0 || static_cast<size_t>(slot) >= info->GetPlayerCount())
    {
        return 0;
    }
    const GameInfo::PlayerInfo& player = info->GetPlayer(static_cast<size_t>(slot));
    const bool local =
        player.kind == GameInfo::LocalHuman || player.kind == GameInfo::LocalComputer;
    // Computer players of this machine can be ordered as well as humans. The id must be positive,
    // because 0 already means nobody and a negative id would wrap in the cast.
    return local && player.playerId > 0 ? static_cast<uint32_t>(player.playerId) : 0;
}

void LLGameObj_Game::SelectSquads(int slot, int frame)
{
    ScheduledOrder order;
    order.select = true;
    Schedule(slot, frame, order);
}

void LLGameObj_Game::OrderSquads(int slot, int code, float x, float z, int frame)
{
    lua_State* thread = LuaBinding::GetContext();
    // The arguments are checked in the call itself, while the script's thread is at hand to print
    // to; the pump runs later and can only trace.
    if (code != SCMD_Stop && code != SCMD_Move && code != SCMD_AttackMove)
    {
        PrintTo(thread, "the order must be SCMD_Stop, SCMD_Move or SCMD_AttackMove");
        return;
    }
    if (!std::isfinite(x) || !std::isfinite(z))
    {
        PrintTo(thread, "the order's position is not a finite number");
        return;
    }
    ScheduledOrder order;
    order.code = static_cast<uint32_t>(code);
    // Scripts give only x and z, and the height is left at 0.
    order.position = Math::Vector3f{x, 0.0f, z};
    Schedule(slot, frame, order);
}

void LLGameObj_Game::PumpSquadOrders()
{
    GameLuaSession* session = LuaGame::GetSession();
    // exchange sets the flag and reports its old value in one atomic step, so two calls can't both
    // queue a pump. The session is tested first, which leaves the flag alone when there is no
    // match.
    if (session == nullptr || g_pumpPending.exchange(true))
    {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(g_scheduleMutex);
        if (g_schedule.empty())
        {
            // No task will run to reset the flag in this case, so it is given back here; otherwise
            // no pump could be queued again.
            g_pumpPending = false;
            return;
        }
    }
    session->GetTaskQueue().AddTask(std::make_unique<SquadOrderPump>());
}

void LLGameObj_Game::SaveGame(const char* path)
{
    GameLuaSession* session = LuaGame::GetSession();
    if (session == nullptr || path == nullptr || *path == '\0')
    {
        PrintTo(LuaBinding::GetContext(), "no match to save, or no file name");
        return;
    }
    session->GetTaskQueue().AddTask(std::make_unique<SaveGameTask>(path));
}
