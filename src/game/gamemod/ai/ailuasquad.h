#pragma once

// The "AIUtil" functions over one AI squad, plain squads and entities (binding rules in
// ailuautil.h; a squad handle whose squad has gone, or an invalid AI squad, gets the neutral
// answer given here):
//   AISquad_ConvertToSimSquad(aiSquad) -> its squad (nil)
//   AISquad_ConvertToPBG(aiSquad) -> its squad's blueprint (nil)
//   AISquad_GetAnchorPos(aiSquad) -> where its task's current state holds it, else its
//     position ((0, 0, 0))
//   AISquad_IsInMeleeStance(aiSquad), AISquad_IsUnderMeleeAttack(aiSquad) (false)
//   AISquad_HasFiredWeapon(aiSquad, ticks), AISquad_HasBeenAttacked(aiSquad, ticks): a member
//     attacked / the squad was attacked no more than `ticks` ticks ago (false)
//   AISquad_GetCloseAlliedEntitiesCount(aiSquad) -> the allies its scan finds close (0)
//   AISquad_InCombatTask(aiSquad), AISquad_InCaptureTask(aiSquad) (false)
//   AISquad_GetCombatTask_TargetPosition(aiSquad) -> its combat task's point's position
//     ((-10000, -10000, -10000))
//   AISquad_GetCaptureTask_CaptureProgress(aiSquad) -> 0..1 of the point its capture task
//     takes (-1)
//   AISquad_GetAggression(aiSquad) (0), AISquad_SetAggression(aiSquad, value): limited to 0..1
//   AISquad_IsPosWithinDistOfAttackTarget(aiSquad, position, distance): a member's weapon
//     target lies closer to the position than the distance (false)
//   SquadQuery_IsVehicle(squad): its first member has neither posture nor structure
//   SquadQuery_GetAnySquadCombatTarget(squad) -> the first squad its members fight (nil)
//   EntityQuery_IsStructure(entity)
//   EntityQuery_GetCapturePoints(egroup) -> the world's strategic points, added to the group
//     when the argument is one

#include "engine/math/vector.h"

class LuaLibrary;
class Velloc;

namespace AILuaSquad
{
// The answer for a squad whose combat task has no point.
inline constexpr float kNoPosition = -10000.0f;

// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaSquad
