#pragma once

// The library "modentity": the game-mod side of single entities for scenario scripts.
//   Entity_GetHealth(e), Entity_GetHealthMax(e), Entity_GetHealthPercentage(e)
//   Entity_SetHealth(e, fraction 0..1)   nothing for a dead or unconscious entity; 0 deals its
//                                        hit points as damage (the damage rules apply)
//   Entity_RegisterAttacker(target, attacker)
//   Entity_Kill(e), Entity_Kill_Ragdoll(e), Entity_Kill_Gibbing(e)  (death kinds 0, 2, 3)
//   Entity_SetInvulnerableMinCap(e, fraction, seconds), Entity_GetInvulnerableMinCap(e)
//   Entity_IsUnconscious(e), Entity_IsAlive(e) (1 or 0: a state runs that is not the dead one)
//   Entity_ResetUnconscious(e) (conscious again; its unconscious state ends at its next update),
//   Entity_SetUnconsciousEnabled(e, on), Entity_GetUnconsciousEnabled(e)
//   Entity_GetActiveCommand(e) (STATEID_; -1 while none runs), Entity_IsMoving(e)
//   Entity_IsUnderAttack(e, seconds), Entity_IsAttacking(e, seconds),
//   Entity_IsUnderAttackByPlayer(e, player, seconds) (a hit of its damage history by a unit
//     of the player), Entity_GetCoverValue(e) (its cover_ext safety in the cover type under it)
//   Entity_GetSightRadius(e), Entity_CanSeeEntity(viewer, e), Entity_CanSeeSquad(viewer, squad)
//     (the target's nearest point within the sight radius; fog is not asked; a viewer of the
//     world is a script error)
//   Entity_IsOfType(e, type), Entity_IsBuilding(e), Entity_IsVehicle(e),
//   Entity_IsStrategicPoint(e), Entity_IsVictoryPoint(e), Entity_IsStartingPosition(e),
//   Entity_IsEBPBuilding(ebpId) (1 or 0), Entity_IsEBPObjCover(ebpId),
//   Entity_GetBuildingProgress(e), Entity_ForceConstruct(e) (now, or once it is placed),
//   Entity_GetResourceRate(e, 0..3) (per tick, for the size of the owner's team),
//   Entity_HasUpgrade(e, upgradeId)
//   Entity_GetSquad(e), Entity_IsPartOfSquad(e)
//   Entity_InstantCaptureStrategicPoint(e, player), Entity_IsStrategicPointCapturedBy(e, player)
//   Entity_SetPlayerOwner(e, player)     a point is captured; anything else changes owner
//   Entity_SetStrategicPointNeutral(e) (at once), Entity_RevertStrategicPointToNeutral(e) (the
//     owner dropped, cooling down); a non-point is logged and left alone
//   Entity_IsHoldingAny(e), Entity_GetSquadsHeld(e, group), Entity_CanLoadSquad(e, squad),
//   Entity_GetNumCombatSlots(e) (combat slots in use)
//   Entity_SetAnimatorEvent / Action / ActionParameter / State / Variable: through the
//     presentation hand-off only
//   Entity_SetCrushMode(e, Crush_), Entity_ResetCrushMode, Entity_SetCrushInfantry(e, on),
//   Entity_ResetCrushInfantry (false without crush_ext; a mode outside 0..3 is an error)
//   Entity_SetTeamColourByIndex(e, four paints, badge index, pattern),
//   Entity_SetTeamColourByChapter(e, chapter) (the entity's own scheme, scriptteamcolours.h)
//   Entity_SetAttributee(e, other), Entity_SetAttributeKills(e, on)
//   Entity_ChargePosition(e, target): the entity's squad patrols from the entity to the target
//     (its owner must be in the match; nothing for its own spot)
//   Entity_HasProductionQueue(e), Entity_GetRallyPosition(e), Entity_GetProductionQueueSize(e),
//   Entity_GetProductionQueueItemType(e, index), Entity_GetProductionQueueItemName(e, index)
//     ("Entity does not have a production queue"; an index past the queue is a script error)
//   Entity_GetSimVariable(e, id), Entity_SetSimVariable(e, id, value)
// with the PITEM_, STATEID_ and Crush_ constants. Numbers that are not finite are script
// errors; a handle of an entity that is gone is the binder's argument error.

#include "engine/velloc/lualibrary.h"

class LuaModEntity : public LuaLibrary
{
public:
    static constexpr const char* kName = "modentity";
    bool Register(Velloc& state) override;
};
