#pragma once

// Whether an owner (entity, squad or player) can use an ability now, and why not: the reason
// codes of one check, appended in the order the steps find them (a code may stand more than
// once). The caller passes the list in, empty; the check answers whether it stays empty.

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine/base/smallvector.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AbilityBag;
class PropertyBagGroup;
class Squad;

enum UseReason : int32_t
{
    UR_PlayerStateTwo = 1,    // the player's state for the ability is 2
    UR_Locked = 3,            // locked for the player (state 0), or its requirements fail
    UR_Cost = 4,              // pushed before the resource's or the population's code
    UR_Requisition = 5,       // 5 + the first resource kind short (5..8)
    UR_Population = 7,        // the population the actions add exceeds the cap
    UR_Energy = 9,            // not enough energy
    UR_LimitBreak = 10,       // not enough limit break points
    UR_CannotAct = 11,        // the owner cannot act now, or the target is hidden or out of reach
    UR_AlreadyActive = 12,    // a timed ability of the blueprint still runs
    UR_Recharging = 13,       // the ability recharges
    UR_InitialRecharge = 14,  // the initial recharge still counts
    UR_NoAbility = 15,        // no ability, disabled, or a further target out of place
    UR_ActionRefused = 17,    // an action of a list refused the owner
};

using UseReasonList = ast::smallvector<int32_t, 8>;

bool CheckUsable(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                 bool skipCostChecks, bool skipRequirementChecks, UseReasonList& reasons);

// The targets of one use: the target, then up to four further targets.
constexpr size_t kMaxUseTargets = 5;

// CheckUsable, then, when it passed: the start-target actions on the target, its visibility
// to the owner's player and its reach from the owner (unless the player's state for the
// ability decides), and whether the further targets lie in the ability's band around the
// owner (around the target with a proxy caster). Distances are measured on the ground plane.
bool CheckUsableOnTarget(const ConstOwnerPointer& owner, std::span<const Target> targets,
                         const PropertyBagGroup* ability, UseReasonList& reasons,
                         bool skipCostChecks, bool skipRequirementChecks);
bool CheckUsableOnTarget(const ConstOwnerPointer& owner, const Target& target,
                         const PropertyBagGroup* ability, UseReasonList& reasons,
                         bool skipCostChecks, bool skipRequirementChecks);

// A squad in a hold: blocked while it names a hold entity, except that an ability castable
// in buildings or holds without an override plan blocks only while loading or unloading.
// False without squad, controller, holdable extension or hold entity.
bool IsBlockedByHold(const Squad* squad, const AbilityBag& ability);

// Asks the list whether the owner may use it (AQ_Refusal): an answer of 0 appends 17, any
// other answer, or none, 11.
void PushActionListReason(const ActionList& list, UseReasonList& reasons,
                          const ConstOwnerPointer& owner);
