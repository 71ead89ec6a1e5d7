#pragma once

// Which ability container keeps what for an owner: the shared container (initial recharges
// and most timers), the timer container of a blueprint, and the recharge step of a timer that
// names no shared timer. Simulation thread only.

#include <cstdint>

#include "engine/corvane/target/ownerpointer.h"

class Ability;
class AbilityBag;
class AbilityContainer;
class AbilityExt;
class Entity;
class PropertyBagGroup;
class Squad;
class SquadAbilityExt;

// The squad itself, or an entity owner's squad; null otherwise.
Squad* GetOwnerSquad(const ConstOwnerPointer& owner);
AbilityExt* FindAbilityExt(const Entity* entity);
SquadAbilityExt* FindSquadAbilityExt(const Squad* squad);
// The player's own container, or null.
AbilityContainer* FindPlayerAbilityContainer(const Player* player);

// A squad's, an entity's squad's, an ownerless-squad entity's own, or a player's container.
AbilityContainer* GetSharedAbilityContainer(const ConstOwnerPointer& owner);
// Where the blueprint's recharge timer lives; null when the ability keeps it itself.
AbilityContainer* GetTimerContainer(const ConstOwnerPointer& owner, const AbilityBag& bag);
// The container whose timers the blueprint's own recharge check reads.
AbilityContainer* GetCasterAbilityContainer(const ConstOwnerPointer& owner,
                                            const PropertyBagGroup& blueprint);
// 10 through the player's ability modifier 4 and the entity's modifier 31 or the squad's
// modifier 3, times 0.1: 1 per step without modifiers.
float GetRechargeStep(const ConstOwnerPointer& owner, uint32_t abilityID);
// False only while the blueprint's initial recharge counts in the container that keeps it.
bool IsInitialRechargeDone(const AbilityContainer& container, const PropertyBagGroup& blueprint);
// The running or recharging instance of the blueprint: in the entity's own container, else in
// its squad's; null when neither holds one that is not Ready.
Ability* FindAbilityInstance(const Entity& entity, const PropertyBagGroup& blueprint);
// The container running or recharging the blueprint for the owner: an entity's own, else its
// squad's; a squad's own, else the first member's (member order); a player's own. Null when
// none holds a not-Ready ability of it.
AbilityContainer* GetOwnerAbilityContainer(const PropertyBagGroup& blueprint,
                                           const ConstOwnerPointer& owner);
AbilityContainer* FindSquadAbilityContainer(const PropertyBagGroup& blueprint, const Squad& squad);
