#pragma once

// Conversions between the interface's groups (UI entities, UI squads, visuals), the simulation's
// entities and squads, and plain ids, shared by the selection, the HUD and the event handlers.
// Every lookup is null-safe. Unless a comment says otherwise the output group is cleared first.
// Main thread.

#include <cstdint>
#include <span>
#include <vector>

#include "engine/corvane/target/grouptemp.h"
#include "engine/math/vector.h"
#include "game/gamemodui/uigroups.h"

class Entity;
class Squad;
class UIEntity;
class UIWorld;
class Visual;
class World;

// The UI entity linked to the visual's attachment; null when any link is missing.
UIEntity* GetUIEntityOfVisual(const Visual* visual);
// The world's entity of the id, only while it is alive and spawned; null for the invalid id.
Entity* GetLiveEntityById(uint32_t entityID, const World* world);
// The world's squad of the id; null for the invalid id.
Squad* GetSquadById(uint32_t squadID, const World* world);

// The visuals of the UI entities that have an attachment with a visual.
void CollectVisualsOfUIEntities(const ConstUIEntityGroupTemp& entities, VisualGroupTemp& out);
// The visuals whose UI entity is alive in the current snapshot.
void CollectLiveVisuals(const ConstVisualGroupTemp& visuals, VisualGroupTemp& out);
// For each visual of a live UI entity: its squad into `squads` (when it has one and `squads` is
// given), otherwise the entity into `entities` (when given). Both outputs are cleared first.
void SplitVisualsBySquad(const ConstVisualGroupTemp& visuals, UISquadGroupTemp* squads,
                         UIEntityGroupTemp* entities);
// The same for UI entities, without the alive test.
void SplitUIEntitiesBySquad(const ConstUIEntityGroupTemp& entities, UISquadGroupTemp* squads,
                            UIEntityGroupTemp* loners);
// Adds every member of each squad that `out` does not hold yet; `out` is not cleared and its
// observers hear of each addition.
void CollectMembersOfUISquads(const ConstUISquadGroupTemp& squads, UIEntityGroupTemp& out);
// The simulation entities of the UI entities that are alive and spawned in the world.
void CollectLiveSimEntities(const ConstUIEntityGroupTemp& entities, const World* world,
                            EntityGroupTemp& out);
// The mean visual position of the UI entities that have an attachment. False, with `out`
// untouched, when none has one.
bool GetMeanPosition(const ConstUIEntityGroupTemp& entities, Math::Vector3f& out);
std::vector<uint32_t> CollectUIEntityIds(const ConstUIEntityGroupTemp& entities);
std::vector<uint32_t> CollectEntityIds(const EntityGroupTemp& entities);
// The mirror's entities (squads) of the ids; ids it does not know are skipped.
void ResolveUIEntities(const UIWorld& world, std::span<const uint32_t> ids, UIEntityGroupTemp& out);
void ResolveUISquads(const UIWorld& world, std::span<const uint32_t> squadIDs,
                     UISquadGroupTemp& out);
