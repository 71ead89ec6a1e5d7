#pragma once

// The campaign's accolades: the level tables of each accolade category (0 savior, 1 warrior,
// 2 xp1), their level names and the enemy races that count for them, read once from the
// campaign's "accolades.lua".

#include <array>
#include <cstdint>
#include <vector>

#include "engine/localizer/locstring.h"

class PropertyBagGroup;
class Velloc;

struct AccoladeLevel
{
    int32_t points = 0;  // needed for the level
    LocString text;
};

struct AccoladeData
{
    enum Category : int32_t
    {
        Accolade_Savior = 0,
        Accolade_Warrior,
        Accolade_XP1,
        Accolade_Count,
    };

    std::array<std::vector<AccoladeLevel>, Accolade_Count> levels;  // by category
    std::vector<LocString> levelNames;
    std::vector<const PropertyBagGroup*> enemyRaceBags;
};

// Fills `out` from the table "accolades" of the state (nothing without it). A first level that
// needs points is taken as 0 points and an unknown race is left out, each a content error.
void LoadAccoladeData(Velloc& state, AccoladeData& out);

// The index of the highest level of the category whose points are reached, walking from the
// first while the points suffice; 0 when none is (or for an unknown category).
int32_t GetAccoladeLevel(const AccoladeData& data, int32_t category, int32_t points);
