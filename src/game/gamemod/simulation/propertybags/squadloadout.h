#pragma once

// A squad blueprint's loadout: its unit entries in order, each with its maximum and starting
// number of members and the members' entity blueprint.

#include <cstdint>
#include <vector>

class PropertyBagGroup;

struct SquadLoadoutEntry
{
    int32_t max = 0;
    int32_t num = 0;
    const PropertyBagGroup* entityBlueprint = nullptr;  // null when the entry names none
};

using SquadLoadout = std::vector<SquadLoadoutEntry>;
