#pragma once

// The game mod's Lua library sets, registered with the scripting states by the session: before
// the simulation starts the scenario's state gets the world and mod sets; after the simulation
// is set up it gets the simulation and post-simulation sets; the global state gets all four.
// A name no library holds yet is skipped: libraries arrive with the issues that bind them.

#include <span>

class Velloc;

namespace ModLuaLibraries
{
std::span<const char* const> GetModSet();
std::span<const char* const> GetWorldSet();
std::span<const char* const> GetSimulationSet();
std::span<const char* const> GetPostSimulationSet();

// Registers (deregisters) the set's libraries with the state, in the set's order; returns how
// many were installed (removed).
int RegisterSet(Velloc& state, std::span<const char* const> set);
int DeRegisterSet(Velloc& state, std::span<const char* const> set);

inline int RegisterModLuaLibraries(Velloc& state)
{
    return RegisterSet(state, GetModSet());
}
inline int DeRegisterModLuaLibraries(Velloc& state)
{
    return DeRegisterSet(state, GetModSet());
}
}  // namespace ModLuaLibraries
