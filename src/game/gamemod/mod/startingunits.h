#pragma once

// The units a starting marker places for its player when the match begins: first the marker's
// entities of the player's race (each on the ground at the marker, given the marker's
// placement turned by its record's heading, then spawned), then the extra (hero) squad when one is
// given, then the marker's squads of that race, each in formation at the marker facing it. A squad
// that finds no room is traced and left out, never stacked; a record naming a squad blueprint that
// does not exist, or one without loadout or formation, is traced and skipped. Simulation thread.

#include <cstddef>
#include <vector>

#include "engine/math/vector.h"

class Entity;
class GMGroupBase;
class MarkerExtInfo;
class ModPlayer;
class PropertyBagGroup;
class StartingMarkerExtInfo;

// The player's race blueprint group ("racebps\<name>"); null without one.
const PropertyBagGroup* GetRaceBlueprintGroup(const ModPlayer& player);
// The squad blueprint of the player's chosen hero; null without race, hero or unit blueprint.
const PropertyBagGroup* GetHeroSquadBlueprint(const ModPlayer& player);

// The entity blueprint's marker bag; null for a null entity or a blueprint without one.
const MarkerExtInfo* GetMarkerExtInfo(const Entity* entity);
// The world position of the entity's first marker point (its first slot marker, else its first
// construction synch point) carried through the entity's placement; false without one.
bool GetMarkerPointPosition(const Entity& entity, Math::Vector3f& position);
// Empties the list, then appends every scripting entity group holding the entity; the number.
size_t CollectEGroupsOfEntity(std::vector<GMGroupBase*>& groups, const Entity& entity);

// Places the marker's units for the marker's owner; `position` starts as the marker's position,
// moves to the marker point of the first created entity that has one, and is where the squads
// were sent. The created entities join the marker's scripting entity groups; an entity the
// world does not make is traced and skipped. False when the extra squad was given and found no
// room.
bool SpawnStartingUnits(const StartingMarkerExtInfo& bag, Entity& marker,
                        const PropertyBagGroup* extraSquad, Math::Vector3f& position);
// The same for the player (the marker's owner).
bool PlaceStartingMarkerUnits(const StartingMarkerExtInfo& bag, Entity& marker, ModPlayer& player,
                              const PropertyBagGroup* heroSquad, Math::Vector3f& position);
