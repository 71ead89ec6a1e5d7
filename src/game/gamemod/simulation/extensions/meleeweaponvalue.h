#pragma once

// The melee weapon's blueprint value that decides the melee order (MeleeGoesBefore): the
// damage_hp of the first enabled melee weapon among every weapon the hardpoints of the
// entity's combat extension have made, in hardpoint order; 0 when there is none.

class CombatExt;

float GetMeleeWeaponBlueprintValue(const CombatExt& combat);
