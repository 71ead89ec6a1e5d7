#pragma once

// The library "modsquad": the game-mod side of squads for scenario scripts.
//   Squad_CreateAndSpawn(sbpId, player, count, position) -> squad (facing the position)
//   Squad_CreateAndSpawnToward(sbpId, player, count, position, toward) -> squad
//     the squad blueprint (group type 1) for the player, its members in formation on free
//     cells, a structure among them finished at once; count 0 takes the blueprint's loadout,
//     another count limits the members. A position outside the world is clamped into it
//     first (logged) and the squad stands on the nearest passable point. Errors: "Squad blueprint
//     with id %d not found", "Squad_Create cannot be called on a dead player.", "Creating squad
//     failed! Squad blueprint(%s), pos<%.2f,%.2f,%.2f>".
//   Squad_GetHealth(squad), Squad_GetHealthMax(squad)  sums over all members with health
//   Squad_GetActiveCommand(squad) -> the id of the squad's current state (SQUADSTATEID_);
//     "No Squad state Active, all entities have been despawned or destroyed" without one
//   Squad_Spawn(squad, pos), Squad_SpawnToward(squad, pos, toward)  its unspawned members in
//     formation (a point outside the world clamped into it); Squad_ForcedPositionSpawn(squad,
//     pos) all on the point; a squad without members is warned of and answers false
//   Squad_Merge(target, source)  (same owner and blueprint; the source squad goes),
//   Squad_Split(squad, count) -> the new squad of `count` spawned members (nil for 0)
//   Squad_Kill(squad), Squad_SetHealth(squad, fraction 0..1; 0 deals the members' hit points
//     as damage), Squad_GetEnergy, Squad_ModifyEnergy (0..max), Squad_SetInvulnerableMinCap(
//     squad, fraction, seconds), Squad_GetInvulnerableMinCap, Squad_IsUnconcious,
//     Squad_IsAnyConscious, Squad_IsAnyConsciousIncDespawned, Squad_ResetUnconscious,
//     Squad_SetUnconsciousEnabled(squad, on) (every member with health)
//   Squad_CeaseFire / Squad_ResumeFire (counted), Squad_IsUnderAttack / Squad_IsAttacking(
//     squad, seconds), Squad_IsUnderAttackByPlayer, Squad_GetLastAttacker(s) (into a group),
//     Squad_EnableSurprise, the melee and idle leash and call-for-help distances (Set answers
//     whether the squad has combat behaviour; Reset takes the blueprint's), Squad_EnableRetreat,
//     Squad_ResetRetreatToDefault, Squad_SetCourage(fraction of the full courage),
//     Squad_GetCourage, Squad_IsSuppressed, Squad_SetBeserk, Squad_SetMoodMode(0..2)
//   Squad_HasActiveCommand, Squad_IsMoving, Squad_HasDestination, Squad_GetDestination
//     ((0, 0, 0) with a warning while not moving), Squad_Teleport
//   Squad_FacePosition(squad, pos) (each spawned member's CMD_Face), Squad_FaceSquad(a, b),
//     SGroup_FacePosition(group, pos), SGroup_SnapFacePosition(group, pos) (at once, along the
//     direction from the squad nearest the group's centre; a point on it turns nobody)
//   Squad_GetMaxLoadout(sbpId), Squad_GetDefaultSizeFromSBP(sbpId) (0 for no blueprint),
//     Squad_IsVehicle, Squad_HasEntityOfType(squad, type) (without case)
//   Squad_GetHoldEntity / Squad_GetHoldSquad (the holder, as an entity of no squad or as its
//     squad), Squad_IsInHoldEntity, Squad_IsInHoldSquad, Squad_IsHoldingAny,
//     Squad_GetSquadsHeld(squad, group)
//   Squad_GetSimVariable(squad, key), Squad_SetSimVariable(squad, key, value) (kept by the
//     squad's squad_modifier_ext; nothing without it)
//   Squad_GetSlotItemCount, Squad_GetNumSlotItem(squad, itemId), Squad_GetSlotItemAt(squad,
//     index from 1; 4294967295 without slots), Squad_GiveSlotItem(squad, itemId),
//     Squad_ReplenishSlotItem(squad, itemId) (the item needs a slot_item_bag)
//   Squad_GetName(squad), Entity_GetSquadName(e) (the squad_ui_ext name; a script error without
//     the extension or the squad), Squad_GetBaseUnitName (the reinforcing unit's file name, ""
//     without one), Squad_GetMax (the loadout limit), Squad_SetMoveType(squad, name) (the group
//     "move_type_bag\<name>"; an unknown name is a script error)
//   Squad_GetAbilityAvailableUses(squad, abilityId) (-1 for no limit), Squad_IsDoingAbility,
//     Squad_GetResurrectionCost(squad, 0..3) (the unconscious members' revive cost),
//     Squad_CanInstantReinforceNow, Squad_IsPopCapPreventingInstantReinforce,
//     Squad_CanCaptureStrategicPoint(squad, point)
//   Squad_IsInfiltrated (a spawned member's camouflage is concealed), Squad_IsAllInfiltrated,
//     Squad_IsPartiallyInfiltrated, Squad_IsFullyInfiltrated (every spawned member concealed,
//     partly revealed, concealed; true with nobody spawned)
//   Squad_SetTeamColour(squad, slot 0..3, r, b, g), Squad_SetTeamColourByIndex(squad, four
//     paints, badge index, pattern), Squad_SetTeamColourByName(squad, four paint names, badge
//     path, pattern text), Squad_SetTeamColourByChapter(squad, chapter): each spawned member's
//     own scheme (scriptteamcolours.h)
//   Squad_CanSeeEntity(squad, e), Squad_CanSeeSquad(squad, other)  (the members' largest sight
//     radius from the squad's centre to the target's nearest point; a squad of the world is a
//     script error), Squad_GetAttackTargets(squad, group), Squad_HasUpgrade(squad, upgradeId)
//   Squad_IsReinforcing(squad), Squad_IsUpgrading(squad, upgradeId or -1 for any),
//     Squad_IsEntityUpgrading(squad, upgradeId or -1)  (an unknown id is warned of: false)
//   Squad_FindCover(squad, pos, radius), Squad_FindCoverCompareCurrent(squad, pos, radius,
//     path limit, compare current)  the best scored cover spot (cover/coversearch.h) within
//     the radius for the squad's spawned members, reachable from the position within the path
//     limit (3 x the radius), better than the leader's current cover when compared; on the
//     ground; the position itself when none is found, for a radius of 0, a position outside
//     the world or a squad with nobody spawned
// with the SQUADSTATEID_ and MM_ constants. Durations are seconds (10 ticks each); numbers that
// are not finite are script errors.

#include "engine/velloc/lualibrary.h"

class LuaModSquad : public LuaLibrary
{
public:
    static constexpr const char* kName = "modsquad";
    bool Register(Velloc& state) override;
};
