#pragma once

// The units a starting marker places for its player when the match begins: first the marker's
// entities of the player's race (each on the ground at the marker, turned by its heading, then
// spawned), then the extra (hero) squad when one is given, then the marker's squads of that
// race, each in formation at the marker facing it. A squad that finds no room is traced and
// left out, never stacked; a record naming a squad blueprint that does not exist, or one
// without loadout or formation, is traced and skipped. Simulation thread.

#include "engine/math/vector.h"

class Entity;
class ModPlayer;
class PropertyBagGroup;
class StartingMarkerExtInfo;

// The player's race blueprint group ("racebps\<name>"); null without one.
const PropertyBagGroup* GetRaceBlueprintGroup(const ModPlayer& player);
// The squad blueprint of the player's chosen hero; null without race, hero or unit blueprint.
const PropertyBagGroup* GetHeroSquadBlueprint(const ModPlayer& player);

// Places the marker's units for the marker's owner; `position` starts as the marker's position
// and is where the extra squad was sent. False when the extra squad was given and found no room.
bool SpawnStartingUnits(const StartingMarkerExtInfo& bag, Entity& marker,
                        const PropertyBagGroup* extraSquad, Math::Vector3f& position);
// The same for the player (the marker's owner).
bool PlaceStartingMarkerUnits(const StartingMarkerExtInfo& bag, Entity& marker, ModPlayer& player,
                              const PropertyBagGroup* heroSquad, Math::Vector3f& position);
