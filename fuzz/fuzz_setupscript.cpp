// Fuzz target: the Lua set-up path. The input is a set-up script, run in a state made as the
// scripted front end makes its own (the game-setup functions, the string, math and table
// libraries, no file loaders, the application scripts' budget, made small here), then its
// callbacks in the front end's phases. Every failure must be a script error: no crash, no
// hang (the budget and the bounded pattern functions stop runaway scripts), and the state's
// stack as it was. The functions that open network connections (hosting and joining, which
// wait for peers by design) are left out.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/velloc/luastackguard.h"
#include "engine/velloc/luax.h"
#include "engine/velloc/velloc.h"
#include "fuzzcheck.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/gamemod/mod/modsetup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
constexpr uint64_t kRunBudget = 2'000'000;
constexpr size_t kMemoryLimit = 8u << 20;

ScenarioInfo MakeScenario(const char* path, int32_t players)
{
    ScenarioInfo scenario;
    scenario.SetPath(path);
    scenario.SetMaxPlayers(players);
    scenario.SetName(u"Fuzz Map");
    return scenario;
}

ModSetup& Mod()
{
    static ModSetup* mod = []
    {
        auto* setup = new ModSetup();
        ModWinCondition annihilate;
        annihilate.crc = 7;
        annihilate.name = "annihilate";
        annihilate.title = u"Annihilate";
        setup->AddWinCondition(annihilate);
        setup->AddRace({3, "ordovar", "", {}});
        ModSetup::SetInstance(setup);
        return setup;
    }();
    return *mod;
}

using fuzzsupport::Check;

// Runs the global function `name` when the script defined one, as the front end does.
void RunCallback(Velloc& state, const char* name)
{
    lua_State* lua = state.GetState();
    const int top = lua_gettop(lua);
    {
        const LuaStackGuard guard(lua);
        lua_getglobal(lua, name);
        if (lua_isfunction(lua, -1))
        {
            luax_callprotected(lua, 0, 1, nullptr);
        }
    }
    Check(lua_gettop(lua) == top);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Mod();
    GameInfo info;
    SetupScript setup(info, nullptr);
    Velloc state("fuzz set-up", false);
    state.SetOnAlert([](const char*) {}, false);
    state.SetOnPrint([](const char*) {}, false);
    state.SetRunBudget(kRunBudget);
    state.SetMemoryLimit(state.GetMemoryUsed() + kMemoryLimit);
    state.SetNil("dofile");
    state.SetNil("loadfile");
    setup.Register(state);
    for (const char* name : {"SetGameHost", "SetGameJoin", "SetGameJoinIP"})
    {
        state.SetNil(name);
    }
    setup.SetScenarioList(
        WorldManager::ScenarioList::TestAndMultiplayer,
        {MakeScenario("Data:Maps/Test/tiny", 1), MakeScenario("Data:Maps/PvP/ashen_ridge", 2)});
    setup.SetScenarioList(WorldManager::ScenarioList::Multiplayer,
                          {MakeScenario("Data:Maps/PvP/ashen_ridge", 2)});
    const int top = lua_gettop(state.GetState());
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!state.RunBuffer(text, "=fuzz", false))
    {
        Check(!state.GetLastError().empty());
        Check(lua_gettop(state.GetState()) == top);
        return 0;
    }
    setup.SetPhase(SetupScript::kPhaseBefore);
    RunCallback(state, "SCRIPT_Before");
    setup.SetPhase(SetupScript::kPhaseConnect);
    RunCallback(state, "SCRIPT_Connect");
    RunCallback(state, "SCRIPT_NetUpdate");
    setup.SetPhase(SetupScript::kPhaseGameStarted);
    RunCallback(state, "SCRIPT_GameStart");
    setup.SetPhase(SetupScript::kPhaseAfterGame);
    RunCallback(state, "SCRIPT_After");
    Check(lua_gettop(state.GetState()) == top);
    return 0;
}
