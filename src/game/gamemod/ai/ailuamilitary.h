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
//   Military_SquadTotalCount(ai), Military_SquadUnlockedCount(ai) -> the AI player's squads,
//     all / those no scenario script has locked
//   Military_GetAISquadAtIndex(ai, index) -> the squad at that place of the list of all squads,
//     nil when it is not valid (an index past the list: "Squad index not valid")
//   Military_SetSquadAggression(ai, value): every squad's aggression (clamped to 0..1)
//   Military_GetCombinedImportanceAtMilitaryPoint(ai, point) -> death weight and both target
//     values of the threat map's detail cell at the point;
//     Military_GetMaxCombinedImportanceAtMilitaryPoint(ai) -> the largest of 0 and those of all
//     military points (every player's and the neutral ones)
//   Military_GetCombinedThreatAtMilitaryPoint(ai, point, withDeaths) -> the rating cell's
//     combined threat; with deaths the fight of the cell's enemy rating, the recent deaths
//     added to its ranged damage, against its ally rating;
//     Military_GetMinCombinedThreatAtMilitaryPoint(ai),
//     Military_GetMaxCombinedThreatAtMilitaryPoint(ai) -> the smallest / largest of 0 and the
//     combined threats at all military points (0 without a threat map)
//   Military_GetMilitaryPointCapturePriority(ai, point) -> the priority of the AI player's
//     capture point for a live strategic point, 0 otherwise
//   Military_IsMilitaryPointBeingCapturedByUs(ai, point),
//   Military_IsMilitaryPointBeingCapturedByEnemy(ai, point) -> for a live strategic point: a
//     capturing squad's owner is on (not on) the AI player's team; by us also when no squad
//     captures it and one of the AI player's tasks holds its capture point
//   Military_MilitaryPointIsSecuredPoint(point) -> the point's strategic point is secured
//   Military_GetCapturePointFromMilitaryPoint(ai, point) -> the AI player's capture point of a
//     live strategic point, nil otherwise

class Velloc;

namespace AIMilitaryLibrary
{
inline constexpr const char* kName = "AIMilitary";

// Adds the library to LuaLibMan (nothing when it is there already); Uninstall removes it.
void Install();
void Uninstall();
}  // namespace AIMilitaryLibrary
