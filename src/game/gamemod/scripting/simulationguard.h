#pragma once

// The functions that change the simulation belong to the scenario's state, which every machine
// runs alike. The global state differs between machines (profiles, console), so a call of such
// a function from it while a simulation step runs is refused with a script error (a developer
// who installed the library there by hand gets the error, never a divergence).

namespace SimulationGuard
{
// Throws the script error "<function> cannot change the simulation from the global state"
// when the running call comes from the global state inside a simulation step.
void CheckChange(const char* function);
}  // namespace SimulationGuard
