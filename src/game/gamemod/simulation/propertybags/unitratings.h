#pragma once

// A unit's user-interface ratings: how well it fares against infantry, light armour, heavy
// armour and structures, each -9.9..9.9.
//
//   ui_unit_ratings = { vs_infantry = 2, vs_lightarmor = 0.5, vs_heavyarmor = -1,
//                       vs_structures = -1 },

#include <array>

class AttributesInterface;

// In this order: versus infantry, light armour, heavy armour, structures.
using UnitRatings = std::array<float, 4>;

// Reads the table "ui_unit_ratings" of the current table; a missing rating is 0 and every
// rating is limited to -9.9..9.9.
void ReadUnitRatings(UnitRatings& ratings, AttributesInterface& attributes);
