/*
 * Keeps a mutex-guarded list of read-only Lua states and refuses script calls that would change
 * the simulation from the wrong state. CheckChange takes the running call's thread, maps it to its
 * owning Velloc and compares that address with the list and with the global state. The group
 * lookups go through the same search, FindReadOnly, and answer from the entry it copies.
 */
#include "game/gamemod/scripting/simulationguard.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "engine/velloc/globallua.h"
#include "engine/velloc/luabinding.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "shared/velloc/binding/luaargs.h"

namespace SimulationGuard
{
namespace
{
struct ReadOnlyState
{
    const Velloc* state;
    EGroupManager* entityGroups;
    SGroupManager* squadGroups;
};
std::mutex g_mutex;  // guards g_readOnly
std::vector<ReadOnlyState> g_readOnly;

// A copy of the entry of the thread's state; false when the state is not read-only.
bool FindReadOnly(lua_State* thread, ReadOnlyState& out)
{
    // The owner is looked up before the lock is taken, so the mutex covers the list alone.
    const Velloc* owner = thread != nullptr ? Velloc::FindOwner(thread) : nullptr;
    if (owner == nullptr)
    {
        return false;
    }
    std::lock_guard lock(g_mutex);
    for (const ReadOnlyState& entry : g_readOnly)
    {
        if (entry.state == owner)
        {
            // Copied out under the lock, because a later registration or removal may move the
            // vector's entries.
            out = entry;
            return true;
        }
    }
    return false;
}
}  // namespace

void CheckChange(const char* function)
{
    lua_State* context = LuaBinding::GetContext();
    // Asked before the step test below, so this refusal holds outside a simulation step too.
    if (IsReadOnlyState(context))
    {
        ThrowLuaBindingException("%s cannot change the simulation from a computer player's state",
                                 function);
    }
    Velloc* global = GlobalLua::GetState();
    if (context == nullptr || global == nullptr || !GameEventSys::SimulationScope::IsActive())
    {
        return;
    }
    if (Velloc::FindOwner(context) == global)
    {
        ThrowLuaBindingException("%s cannot change the simulation from the global state", function);
    }
}

void RegisterReadOnlyState(Velloc& state, EGroupManager& entityGroups, SGroupManager& squadGroups)
{
    std::lock_guard lock(g_mutex);
    // Dropping an older entry first keeps one entry per state: registering again replaces its
    // group managers.
    std::erase_if(g_readOnly,
                  [&state](const ReadOnlyState& entry) { return entry.state == &state; });
    g_readOnly.push_back(ReadOnlyState{&state, &entityGroups, &squadGroups});
}

void UnregisterReadOnlyState(Velloc& state)
{
    std::lock_guard lock(g_mutex);
    std::erase_if(g_readOnly,
                  [&state](const ReadOnlyState& entry) { return entry.state == &state; });
}

bool IsReadOnlyState(lua_State* thread)
{
    ReadOnlyState entry{};
    return FindReadOnly(thread, entry);
}

EGroupManager* FindStateEGroups(lua_State* thread)
{
    ReadOnlyState entry{};
    return FindReadOnly(thread, entry) ? entry.entityGroups : nullptr;
}

SGroupManager* FindStateSGroups(lua_State* thread)
{
    ReadOnlyState entry{};
    return FindReadOnly(thread, entry) ? entry.squadGroups : nullptr;
}
}  // namespace SimulationGuard
