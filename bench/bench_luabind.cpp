// The cost of a call from Lua into a bound native function with 0, 3 and 9 arguments (ints,
// floats and an entity handle resolved by id), beside a raw lua_CFunction that reads and
// resolves the same arguments itself, in one run: "Bound/N" and "Raw/N" give the time per call;
// "Ratio/3" times both on the same calls and reports bound time / raw time (goal: at most 2).
// "Delivery/<rules>/<locked>" gives the time per game event delivered to 1, 10 and 100 rules, in
// the scenario's rule system (no lock) and in one that takes a recursive mutex like the global
// state's.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/corvane/world.h"
#include "engine/platform/recursivemutex.h"
#include "game/gamemod/mod/luagameeventrulesystem.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/velloc/binding/luabind.h"

namespace
{
constexpr int kCallsPerLoop = 1000;
volatile double g_sink = 0.0;

void Work0()
{
    g_sink = g_sink + 1.0;
}
void Work3(int a, float b, Entity* e)
{
    g_sink = g_sink + a + static_cast<double>(b) + (e != nullptr ? 1.0 : 0.0);
}
void Work9(int a, float b, Entity* e, int c, float d, Entity* f, int g, float h, Entity* i)
{
    g_sink = g_sink + a + static_cast<double>(b) + c + static_cast<double>(d) + g +
             static_cast<double>(h) + (e != nullptr) + (f != nullptr) + (i != nullptr);
}

// The raw forms: the same reads (exact integer, number, handle by id) and the same work.
bool RawInt(lua_State* L, int index, int& out)
{
    if (lua_type(L, index) != LUA_TNUMBER)
    {
        return false;
    }
    const double value = lua_tonumber(L, index);
    out = static_cast<int>(value);
    return static_cast<double>(out) == value;
}
Entity* RawEntity(lua_State* L, int index)
{
    unsigned id = 0;
    return vesk_gethandleid(L, index, VESKTYPE_ENTITY, id) ? g_World->GetEntityFromID(id) : nullptr;
}
int Raw0(lua_State*)
{
    Work0();
    return 0;
}
int Raw3(lua_State* L)
{
    int a = 0;
    if (lua_gettop(L) != 3 || !RawInt(L, 1, a) || !lua_isnumber(L, 2))
    {
        return luaL_error(L, "bad arguments");
    }
    Work3(a, static_cast<float>(lua_tonumber(L, 2)), RawEntity(L, 3));
    return 0;
}
int Raw9(lua_State* L)
{
    int a = 0;
    int c = 0;
    int g = 0;
    if (lua_gettop(L) != 9 || !RawInt(L, 1, a) || !RawInt(L, 4, c) || !RawInt(L, 7, g))
    {
        return luaL_error(L, "bad arguments");
    }
    Work9(a, static_cast<float>(lua_tonumber(L, 2)), RawEntity(L, 3), c,
          static_cast<float>(lua_tonumber(L, 5)), RawEntity(L, 6), g,
          static_cast<float>(lua_tonumber(L, 8)), RawEntity(L, 9));
    return 0;
}

class CallScene
{
public:
    CallScene()
    {
        m_entity = m_world.CreateEntity(nullptr, Player::Base_PlayerID, Math::Vector3f{});
        m_bindings = {LuaBinding::Bind(m_state, "Bound0", &Work0),
                      LuaBinding::Bind(m_state, "Bound3", &Work3),
                      LuaBinding::Bind(m_state, "Bound9", &Work9)};
        lua_State* L = m_state.GetState();
        lua_register(L, "Raw0", &Raw0);
        lua_register(L, "Raw3", &Raw3);
        lua_register(L, "Raw9", &Raw9);
        LuaBinding::ParmTraits<Entity*>::Push(m_entity, L);
        lua_setglobal(L, "e");
    }
    // Loads a loop of kCallsPerLoop calls of `function` with the arguments for `count`.
    int Load(const std::string& function, int count)
    {
        static const char* const kArgs[] = {"", "1, 2.5, e", "1, 2.5, e, 2, 3.5, e, 3, 4.5, e"};
        const char* args = kArgs[count == 0 ? 0 : (count == 3 ? 1 : 2)];
        const std::string text = "local f = " + function + " for i = 1, " +
                                 std::to_string(kCallsPerLoop) + " do f(" + args + ") end";
        lua_State* L = m_state.GetState();
        luaL_loadstring(L, text.c_str());
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }
    void Run(int loop)
    {
        lua_State* L = m_state.GetState();
        lua_rawgeti(L, LUA_REGISTRYINDEX, loop);
        if (lua_pcall(L, 0, 0, 0) != 0)
        {
            lua_pop(L, 1);
        }
    }

private:
    World m_world;
    Entity* m_entity = nullptr;
    Velloc m_state{"Bench", true};
    std::vector<LuaBinding::Obj> m_bindings;
};

void Calls(benchmark::State& state, const char* prefix)
{
    CallScene scene;
    const int count = static_cast<int>(state.range(0));
    const int loop = scene.Load(prefix + std::to_string(count), count);
    for (auto _ : state)
    {
        scene.Run(loop);
    }
    // Seconds per call (printed with its unit: "45n" is 45 ns).
    state.counters["per_call"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kCallsPerLoop,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Bound(benchmark::State& state)
{
    Calls(state, "Bound");
}
void BM_Raw(benchmark::State& state)
{
    Calls(state, "Raw");
}

void BM_Ratio3(benchmark::State& state)
{
    CallScene scene;
    const int bound = scene.Load("Bound3", 3);
    const int raw = scene.Load("Raw3", 3);
    double boundSeconds = 0.0;
    double rawSeconds = 0.0;
    for (auto _ : state)
    {
        const auto a = std::chrono::steady_clock::now();
        scene.Run(bound);
        const auto b = std::chrono::steady_clock::now();
        scene.Run(raw);
        const auto c = std::chrono::steady_clock::now();
        boundSeconds += std::chrono::duration<double>(b - a).count();
        rawSeconds += std::chrono::duration<double>(c - b).count();
    }
    state.counters["bound/raw"] = rawSeconds > 0.0 ? boundSeconds / rawSeconds : 0.0;
}

void BM_Delivery(benchmark::State& state)
{
    const int rules = static_cast<int>(state.range(0));
    const bool locked = state.range(1) != 0;
    GameEventSys::SimulationScope simulation;
    GameEventSys events;
    GameEventSys::SetInstance(&events);
    World world;
    Vesk vesk(world);
    Plat::RecursiveMutex mutex;
    {
        LuaGameEventRuleSystem system;
        system.Init(locked ? &mutex : nullptr, &vesk.GetState(), locked ? nullptr : &vesk);
        std::string text = "count = 0\n";
        for (int i = 0; i < rules; ++i)
        {
            text += "function R" + std::to_string(i) + "() count = count + 1 end Rule_AddEvent(R" +
                    std::to_string(i) + ", GE_GameOver)\n";
        }
        vesk.GetState().RunString(text.c_str(), false);
        const GameEventSys::Event event(GameEventSys::GE_GameOver, nullptr);
        for (auto _ : state)
        {
            events.SendEvent(event);
        }
        // Seconds per event ("3.2u" is 3.2 µs).
        state.counters["per_event"] =
            benchmark::Counter(static_cast<double>(state.iterations()),
                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
        system.Shutdown();
    }
    GameEventSys::SetInstance(nullptr);
}
}  // namespace

BENCHMARK(BM_Bound)->Arg(0)->Arg(3)->Arg(9);
BENCHMARK(BM_Raw)->Arg(0)->Arg(3)->Arg(9);
BENCHMARK(BM_Ratio3);
BENCHMARK(BM_Delivery)->ArgsProduct({{1, 10, 100}, {0, 1}});
