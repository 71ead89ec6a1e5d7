#pragma once

// The library "AIMilitary": the computer player's scripts read the military points its
// statistics keep (of every player and of nobody) and fill, sort, cap and hand out its target
// lists through it. The library is process-wide and stateless; the host installs it with
// Install before it sets up its state.
//
// Binding rules (every function): a nil AI player raises "AIPlayer not valid"; a nil military
// point, a handle whose point has gone or an invalid point raises "AIMilitaryPoint not valid"
// (Military_IsMilitaryPointValid answers false instead); a target-list kind above 1 raises
// "MilitaryTargetType not valid"; a nil player "ModPlayer not valid". A priority or importance
// that is no finite number is the argument error, as any value of the wrong kind is.
//
// Constants: MPT_NONE 0 .. MPT_SupportStructure 8 and MPT_COUNT 9 (the point kinds),
// MTARGET_Defend 0 and MTARGET_Attack 1.
//
// Functions (ai the calling script's AI player, point a military point):
//   Military_GetTargetCount(ai, kind), Military_GetTargetAt(ai, kind, index) -> the point (nil
//     out of range or once gone), Military_ClearTargets(ai, kind),
//   Military_AddTarget(ai, kind, point, priority), Military_SortAndCapTargets(ai, kind),
//   Military_SuggestSquadTargets(ai): the squad registry's target lists
//   Military_GetMilitaryPointCount(ai, player), Military_GetMilitaryPointAt(ai, player, index),
//   Military_GetNeutralMilitaryPointCount(ai), Military_GetNeutralMilitaryPointAt(ai, index):
//     the points of the statistics (0 or nil without them or out of range)
//   Military_IsMilitaryPointValid(point), Military_GetMilitaryPointType(point),
//   Military_IsMilitaryPointOwnedByTeam(point, team) (an unowned point is TEAM_NEUTRAL's),
//   Military_SetMilitaryPointImportance(point, importance),
//   Military_ClearMilitaryPointImportance(point), Military_GetMilitaryPointPosition(point),
//   Military_GetMilitaryPointDistanceToBase(ai, point), Military_GetMilitaryPointEntity(point),
//   Military_GetMilitaryPointName(point) -> its blueprint's name ("NULL" without entity),
//   Military_GetMilitaryPointDiceRoll(ai, point) -> the point's roll for this AI player

class Velloc;

namespace AIMilitaryLibrary
{
inline constexpr const char* kName = "AIMilitary";

// Adds the library to LuaLibMan (nothing when it is there already); Uninstall removes it.
void Install();
void Uninstall();
}  // namespace AIMilitaryLibrary
