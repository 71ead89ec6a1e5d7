#pragma once

// The library "modentity": the game-mod side of single entities for scenario scripts.
//   Entity_GetHealth(e), Entity_GetHealthMax(e), Entity_GetHealthPercentage(e)
//   Entity_SetHealth(e, fraction 0..1)   nothing for a dead or unconscious entity; 0 deals its
//                                        hit points as damage (the damage rules apply)
//   Entity_RegisterAttacker(target, attacker)
//   Entity_Kill(e), Entity_Kill_Ragdoll(e), Entity_Kill_Gibbing(e)  (death kinds 0, 2, 3)
//   Entity_SetInvulnerableMinCap(e, fraction, seconds), Entity_GetInvulnerableMinCap(e)
//   Entity_IsUnconscious(e), Entity_IsAlive(e) (1 or 0: a state runs that is not the dead one)
//   Entity_GetActiveCommand(e) (STATEID_; -1 while none runs), Entity_IsMoving(e)
//   Entity_IsUnderAttack(e, seconds), Entity_IsAttacking(e, seconds)
//   Entity_GetSightRadius(e), Entity_CanSeeEntity(viewer, e), Entity_CanSeeSquad(viewer, squad)
//     (the target's nearest point within the sight radius; fog is not asked; a viewer of the
//     world is a script error)
//   Entity_IsOfType(e, type), Entity_IsBuilding(e), Entity_IsVehicle(e),
//   Entity_IsStrategicPoint(e), Entity_IsVictoryPoint(e), Entity_IsStartingPosition(e),
//   Entity_IsEBPBuilding(ebpId) (1 or 0), Entity_GetBuildingProgress(e)
//   Entity_GetSquad(e), Entity_IsPartOfSquad(e)
//   Entity_InstantCaptureStrategicPoint(e, player), Entity_IsStrategicPointCapturedBy(e, player)
//   Entity_SetPlayerOwner(e, player)     a point is captured; anything else changes owner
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
