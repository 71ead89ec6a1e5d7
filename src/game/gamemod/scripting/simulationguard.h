#pragma once

// The functions that change the simulation belong to the scenario's state, which every machine
// runs alike. The global state differs between machines (profiles, console), so a call of such
// a function from it while a simulation step runs is refused with a script error (a developer
// who installed the library there by hand gets the error, never a divergence). A computer
// player's state runs on one station only: it reads the simulation and changes it only through
// its commands, so such a call from it is refused always, inside a step or not.
//
// A computer player's state also has group managers of its own: the group functions called
// from it find and list its groups, never the scenario's.

#include <lua.hpp>

class EGroupManager;
class SGroupManager;
class Velloc;

namespace SimulationGuard
{
// Throws the script error "<function> cannot change the simulation from the global state"
// when the running call comes from the global state inside a simulation step, and
// "<function> cannot change the simulation from a computer player's state" when it comes from
// a read-only state.
void CheckChange(const char* function);

// Marks a state read-only until it is unregistered (before it closes), with its own groups.
// Any thread; the list is guarded.
void RegisterReadOnlyState(Velloc& state, EGroupManager& entityGroups, SGroupManager& squadGroups);
void UnregisterReadOnlyState(Velloc& state);
bool IsReadOnlyState(lua_State* thread);
// The group managers of the state the thread belongs to when it is a read-only state; null
// otherwise (the caller uses the scenario's).
EGroupManager* FindStateEGroups(lua_State* thread);
SGroupManager* FindStateSGroups(lua_State* thread);
}  // namespace SimulationGuard
