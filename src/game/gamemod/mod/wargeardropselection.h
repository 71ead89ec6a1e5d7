#pragma once

// The mod's pick of a dropped wargear item for a player: the wargear tuning chooses among the
// drop types by their weights, from the items of the player's race whose level window holds the
// unit's level, while the world allows the kinds it drops. Installed for the drop action
// (SetWargearDropSelector).

#include <cstdint>
#include <vector>

class Player;
class PropertyBagGroup;

// Null without a world that allows drops, a mod player with a race, or the tuning's wargear.
const PropertyBagGroup* SelectWargearDropForPlayer(const Player& player,
                                                   const std::vector<float>& weights,
                                                   int32_t level);
