#pragma once

// The mod's picks of a dropped wargear item for a player: the wargear tuning chooses among the
// drop types by their weights (the drop action's pick, SetWargearDropSelector), or within the
// killed unit's drop type by the type's drop chance (the death's pick, SetDeathWargearSelector),
// from the items of the player's race whose level window holds the unit's level, while the world
// allows the kinds it drops.

#include <cstdint>
#include <vector>

class Player;
class PropertyBagGroup;

// Null without a world that allows drops, a mod player with a race, or the tuning's wargear.
const PropertyBagGroup* SelectWargearDropForPlayer(const Player& player,
                                                   const std::vector<float>& weights,
                                                   int32_t level);
const PropertyBagGroup* SelectDeathWargearForPlayer(const Player& player, int32_t dropType,
                                                    int32_t level);
