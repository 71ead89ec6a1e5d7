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
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"

class AbilityBag;
class PropertyBagGroup;
class Squad;

enum AbilityUseReason : int32_t
{
    AR_NotACaster = 1,             // no caster of this blueprint, or removed for the player
    AR_Requirements = 3,           // its requirements fail, or locked for the player
    AR_CannotAfford = 4,           // pushed before the resource's or the population's code
    AR_NeedRequisition = 5,        // 5 + the first resource kind short (5..8)
    AR_NeedPower = 6,              // power is short
    AR_NeedPopcap = 7,             // also: the squads the actions spawn exceed the cap
    AR_NeedGrakka = 8,             // Grakka is short
    AR_NeedEnergy = 9,             // not enough energy
    AR_NeedLimitBreakPoints = 10,  // not enough limit break points
    AR_CasterBusy = 11,            // the caster cannot act now, or the target is hidden
    AR_AlreadyActive = 12,         // a timed ability of the blueprint still runs
    AR_Recharging = 13,            // the ability recharges
    AR_InitialRecharge = 14,       // the initial recharge still counts
    AR_InvalidOwnerOrTarget = 15,  // no ability or owner, disabled, or a target out of place
    AR_ActionsCannotExecute = 17,  // an action of a start list refused the owner
};

// Room for every code one check appends without allocating.
using UseReasonList = ast::smallvector<int32_t, 19>;

bool CheckUsable(const ConstOwnerPointer& owner, const PropertyBagGroup* ability,
                 bool skipCostChecks, bool skipRequirementChecks, UseReasonList& reasons);
// The same check with the player that pays and whose ability states count (for an entity
// under another player's control, that player; see MakeOwnerWithPlayer).
bool CheckUsable(const OwnerWithPlayer& owner, const PropertyBagGroup* ability, bool skipCostChecks,
                 bool skipRequirementChecks, UseReasonList& reasons);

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
