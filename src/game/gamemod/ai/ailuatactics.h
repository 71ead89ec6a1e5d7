#pragma once

// The library "AITactics": the constants of the computer player's tactics for its scripts, no
// functions. The tactic kinds TACTIC_Ability 0, TACTIC_Cover 1, TACTIC_Hold 2, TACTIC_Avoid 3,
// TACTIC_Vehicle 4, TACTIC_ForceAttack 5, TACTIC_Retaliate 6, TACTIC_Help 7; COORD_INVALID
// -10000 (the coordinate of no position); the tactic classes of a task T_Combat 0, T_OnTask 1,
// T_Moving 2, T_CombatAtTarget 3, T_SniperFast 4, T_SniperStealthy 5. The library is
// process-wide and stateless; the host installs it with Install before it sets up its state.

namespace AITacticsLibrary
{
inline constexpr const char* kName = "AITactics";

// Adds the library to LuaLibMan (nothing when it is there already); Uninstall removes it.
void Install();
void Uninstall();
}  // namespace AITacticsLibrary
