#pragma once

// The "AIUtil" functions over an AI player's threat map, sight and clumps:
//   AIPlayer_ThreatAtBase(ai), AIPlayer_EnemyThreatAtPos(ai, pos),
//   AIPlayer_AllyThreatAtPos(ai, pos), AIPlayer_SumThreatAtPos(ai, pos),
//   AIPlayer_TotalDamageReceived(ai) -> numbers of the threat map (0 without one);
//   AIPlayer_IsFireConePosition(ai, pos) -> an enemy set-up weapon covers the position;
//   AIPlayer_CanSee(ai, pos), AIPlayer_CanSeeEntity(ai, entity), AIPlayer_CanSeeSquad(ai, squad);
//   AIPlayer_GetBestClumpIdx(ai, aiSquad, radius), AIPlayer_GetBestPosClumpIdx(ai, pos, radius),
//   AIPlayer_GetNextBestPosClumpIdx(ai, pos, radius), AIPlayer_GetFowBestClumpIdx(ai, aiSquad,
//     radius) -> an index of the AI player's clump list, -1 for none;
//   AIPlayer_GetClumpPosition(ai, index) -> the clump's position, (-10000, -10000, -10000)
//     outside the list;
//   AIPlayer_GetBestArtilleryPosition(ai, options) -> the best-scoring enemy position, or nil;
//   AIPlayer_SetClumpScanData(ai, options): the settings of the AI player's clump scan;
//   AISquad_ThreatLevelToSquad(ai, aiSquad, pos), AISquad_IsPosThreateningToSquad(ai, aiSquad,
//     pos) -> what the position means for the squad (0 / false for a squad without statistics).
// The options are "threat_weighting", "importance_weighting", "min_threat" (numbers, 1.0 when
// missing), "must_be_seen" (a boolean, true when missing) and, for the scan settings,
// "clump_scan_ticks" (the period in thinking turns; the AI player keeps its own when missing).

class LuaLibrary;
class Velloc;

namespace AILuaThreat
{
// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaThreat
