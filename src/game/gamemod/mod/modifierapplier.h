#pragma once

// Routes a modifier to the table that must hold it (an entity's ModifierExt, a squad's
// SquadModifierExt, or its player's own tables) by its application type and target family,
// records each application for the receiver, and undoes a recorded application.

#include <cstdint>
#include <functional>
#include <memory>

#include "engine/corvane/target/target.h"
#include "game/gamemod/mod/appliedmodifier.h"

class Entity;
class Modifier;
class Player;
class Squad;

// Takes each application's record; usually appends it to an AppliedModifierList.
using AppliedModifierReceiver =
    std::function<void(std::unique_ptr<AppliedModifier> record, const Target& target)>;

// The spawner-enable entity modifier, whose change refreshes the owner's production queue.
constexpr uint32_t kSpawnerEnableModifier = 42;

// Applies the modifier to the target for `duration` list updates (0 and -1: no limit). An entity
// modifier on a squad lands once per spawned member; a weapon modifier on a squad once, in the
// squad's table; player-side types go to the target's player. An empty receiver applies nothing
// (traced): an application nobody records could never be undone.
void ApplyModifierToTarget(const Modifier* modifier, const Target& target,
                           const AppliedModifierReceiver& receiver, int32_t duration);
void ApplyModifierToEntity(const Modifier* modifier, Entity& entity,
                           const AppliedModifierReceiver& receiver, int32_t duration);
void ApplyModifierToSquad(const Modifier* modifier, Squad& squad,
                          const AppliedModifierReceiver& receiver, int32_t duration);
void ApplyModifierToPlayer(const Modifier* modifier, Player& player,
                           const AppliedModifierReceiver& receiver, int32_t duration);

// Undoes one application; nothing when its target (entity, squad or player) is gone.
void RemoveAppliedModifier(const AppliedModifier& record);

// What refreshes an entity's production queue when its spawner-enable modifier changes. By
// default the entity's ProductionQueueExt rebuilds its lists in its next step; a test may
// install its own, and null restores the default.
using ProductionQueueRefresh = std::function<void(const Entity& entity)>;
void SetProductionQueueRefresh(ProductionQueueRefresh refresh);
