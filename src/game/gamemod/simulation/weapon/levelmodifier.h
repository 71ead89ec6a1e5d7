#pragma once

// The per-level damage modifier of an entity's attacks: the row of its blueprint's
// "leveling_ext" "attrib_levels" that its levelling reaches. Simulation thread.

class Entity;

// 1 without an entity or "leveling_ext". A squad member reads the row at its squad's total melee
// (`melee`) or ranged attribute points, not at the level; an entity without a squad that levels
// on its own (level above 0) the row at its level; otherwise 1. Rows beyond the last read the
// last.
float GetEntityLevelModifier(const Entity* entity, bool melee);
