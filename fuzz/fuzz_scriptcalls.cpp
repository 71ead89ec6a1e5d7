// Fuzz target: every function bound into a scenario state (with the application's "game_misc",
// "GameNIS" and "game_dev", and the interface's "modui"), called with arguments of random types and
// counts. The input picks, call by call, a function and up to ten arguments (nil, booleans,
// numbers, strings, plain tables, handles of live and of deleted objects, forged handles,
// functions, wide strings). A call may fail only with a script error; it never crashes, and the
// state's stack is as it was after each call. A call may also name its function (0xFF, the name, a
// zero byte), which the seeds do so that they keep calling the same functions as the libraries
// grow.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/velloc/lualibman.h"
#include "game/game/src/app/lua/gamedevlib.h"
#include "game/game/src/app/lua/gamemisclib.h"
#include "game/game/src/app/lua/gamenislib.h"
#include "game/gamemod/mod/luagameeventrulesystem.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/luaui.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
void Check(bool condition)
{
    if (!condition)
    {
        __builtin_trap();
    }
}

constexpr const char* kArguments[] = {
    "nil",
    "true",
    "false",
    "0",
    "1",
    "-1",
    "2.5",
    "4294967295",
    "1e300",
    "0/0",
    "'text'",
    "''",
    "'1000'",
    "{}",
    "{x = 1, y = 2, z = 3}",
    "{id = 1000}",
    "Player_FromId(1000)",
    "World_GetPlayerAt(2)",
    "World_GetEntity(0)",
    "Gone",
    "Forged",
    "F",
    "function() error('x') end",
    "function() while true do end end",
    "GE_GameOver",
    "coroutine.create(F)",
    "GE",
    "GS",
    "M",
    "R",
    "{id = 1}",
    "S",
    "World_PosUnsafe(0/0, 0, 0)",
    "{x = 1e30, y = -1e30, z = 1e30}",
    "-2147483648",
    "2147483647",
    "W",
    "'\\0'",
    "-0.5",
    "255.9",
    "{1, 2, 3}",
    "string.rep('x', 300)",
    "'\\255\\254\\192'",
    "setmetatable({}, {metatype = 'wstring'})",
    "setmetatable({'\\237\\160\\128'}, {metatype = 'wstring'})",
};

std::vector<std::string> BoundNames(Velloc& state)
{
    std::vector<std::string> names;
    state.PushTableGlobals();
    for (auto it = state.IterateBegin(); it != state.IterateEnd(); ++it)
    {
        const std::string name = it.GetName();
        if (it.GetType() == LUA_TFUNCTION && name.find('_') != std::string::npos && name != "_G")
        {
            names.push_back(name);
        }
    }
    state.PopTable();
    // In name order, so that an input calls the same functions whatever order the table keeps.
    std::sort(names.begin(), names.end());
    return names;
}

constexpr uint8_t kByName = 0xFF;
constexpr size_t kMaxNameLength = 64;

// The position of the zero byte ending a name that starts at `from`; `size` when there is
// none within kMaxNameLength bytes.
size_t NameEnd(const uint8_t* data, size_t size, size_t from)
{
    for (size_t i = from; i < size && i <= from + kMaxNameLength; ++i)
    {
        if (data[i] == 0)
        {
            return i;
        }
    }
    return size;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GameEventSys::SimulationScope simulation;
    ModSetup setup;
    ModSetup::SetInstance(&setup);
    CreateModGameInterface();
    ScriptingLibraries::Register();
    {
        auto world = std::make_unique<ModWorld>();
        for (uint32_t id : {Player::Base_PlayerID, Player::Base_PlayerID + 1})
        {
            world->AddPlayer(world->CreateModPlayer(id));
        }
        world->GetCollisionSystem().SetPlayArea(64.0f, 64.0f);
        Entity* kept = world->CreateEntity(nullptr, Player::Base_PlayerID, Math::Vector3f{});
        world->SpawnEntity(*kept, Math::Vector3f{});
        Entity* gone = world->CreateEntity(nullptr, Player::Base_PlayerID, Math::Vector3f{});
        Squad* squad = world->CreateSquad(nullptr, Player::Base_PlayerID);
        squad->AddEntity(*kept);
        // Draws from the synchronised stream run as inside a step.
        world->UnLockRandom();
        // A circle and a rectangle marker with a text and a number attribute.
        for (uint32_t id : {1u, 2u})
        {
            MarkerObj marker;
            marker.id = id;
            marker.name = id == 1 ? "circle" : "rect";
            marker.proximityType = static_cast<int32_t>(id - 1);
            marker.proximityRadius = 4.0f;
            marker.width = 3.0f;
            marker.length = 2.0f;
            marker.attributes = {{"text", "a", 0.0f, MarkerObj::Attr::kText},
                                 {"number", "", 1.0f, MarkerObj::Attr::kNumber}};
            world->GetMarkerManager().AddMarker(marker);
        }
        Velloc& state = world->GetVesk()->GetState();
        for (const char* library : ScriptingLibraries::GetNames())
        {
            state.RegisterLibrary(library);
        }
        // The interface's library "modui", outside a match: its tasks are dropped.
        LuaUI::Instance();
        Check(state.RegisterLibrary(LuaUI::kName));
        // The application's libraries of the scenario state, developer functions included.
        LuaGameMisc::Instance().RegisterWith(state, true);
        LuaGameDev::Instance().RegisterWith(state, true);
        LuaGameNISLib::Instance().Register(state);
        const std::string prelude = "S = Squad_FromWorldID(" + std::to_string(squad->GetID()) +
                                    ") function F() end Gone = World_GetEntity(1) "
                                    "Forged = World_GetEntity(0) Forged.id = 123456 "
                                    "GE = EGroup_Create('e') EGroup_Add(GE, World_GetEntity(0)) "
                                    "GS = SGroup_Create('s') M = Marker_FromName('circle', '') "
                                    "R = Marker_FromName('rect', '') "
                                    "W = setmetatable({'wide'}, {metatype = 'wstring'})";
        Check(state.RunString(prelude.c_str(), false));
        world->DeleteEntity(gone->GetID());
        const std::vector<std::string> names = BoundNames(state);
        lua_State* L = state.GetState();
        size_t at = 0;
        while (at + 2 <= size && !names.empty())
        {
            std::string function = names[data[at] % names.size()];
            if (data[at] == kByName)
            {
                // A seed names its function: 0xFF, the name, a zero byte; a name that is not
                // bound calls the function the 0xFF byte picks.
                const size_t end = NameEnd(data, size, at + 1);
                if (end < size)
                {
                    const std::string named(reinterpret_cast<const char*>(data) + at + 1,
                                            end - at - 1);
                    if (std::binary_search(names.begin(), names.end(), named))
                    {
                        function = named;
                    }
                    at = end;
                }
                if (at + 2 > size)
                {
                    break;
                }
            }
            const size_t count = data[at + 1] % 11;
            at += 2;
            std::string call = "return " + function + "(";
            for (size_t i = 0; i < count && at < size; ++i, ++at)
            {
                call += (i > 0 ? ", " : "");
                call += kArguments[data[at] % std::size(kArguments)];
            }
            call += ")";
            const int top = lua_gettop(L);
            state.SetInstructionLimit(100'000);
            state.RunString(call.c_str(), false);
            state.SetInstructionLimit(0);
            Check(lua_gettop(L) == top);
            world->GetVesk()->Update();
            world->GetScenarioRules()->PurgeKilledRules();
        }
        world.reset();
    }
    ScriptingLibraries::Unregister();
    DestroyModGameInterface();
    ModSetup::SetInstance(nullptr);
    return 0;
}
