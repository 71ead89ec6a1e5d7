#pragma once

// The "AIUtil" functions through which a script decides what to produce and build:
//   AIProduction_CanProduce(ai, kind, bp), AIProduction_CanNonSquadProduce(ai, kind, bp),
//   AIProduction_CanSquadProduce(ai, kind, bp), AIProduction_CanProduceNow(ai, kind, bp),
//   AIProduction_CanAISquadProduce(aiSquad, kind, bp),
//   AIProduction_CanAISquadProduceNow(aiSquad, kind, bp) -> whether a producer of the
//     registry can make the item (eventually: refusals among 3..10, 12, 15; now: only 15);
//   AIProduction_GetNumEntityProductionQueue(ai) -> the producing entities' queues;
//   AIProduction_GetProductionItemCount(ai, kind), AIProduction_GetProductionItemAt(ai, kind,
//     index), AIProduction_GetBuildableBuildingCount(ai), AIProduction_GetBuildableBuildingAt(ai,
//     index), AIProduction_GetBuildableSquadCount(ai), AIProduction_GetBuildableSquadAt(ai,
//     index) -> the producible and constructible lists (nil past the end; 0 / nil for a kind
//     of 5 or more);
//   AIProduction_GetAverageCostOfItems(player, bp) -> the average cost of what the blueprint
//     produces;
//   AIProduction_GetSpawnerBuildings_Team(ai, egroup) -> the allied producing buildings (added
//     to the group) and their number;
//   AIProduction_AnyReinforcementsNeeded(ai), AIProduction_GetTotalCostForReinforcements(ai),
//   AIProduction_GetReinforcementSquadCount(ai), AIProduction_GetReinforcementSquadPBGAt(ai,
//     index), AIProduction_GetReinforcementSquadCostAt(ai, index) -> the squads waiting for
//     reinforcement;
//   Construction_CanConstruct(ai, bp), Construction_CanConstructNow(ai, bp),
//   Construction_IncompleteStructuresCount(ai),
//   Construction_ScuttleIncompleteThreatenedBuildings(ai, threshold) (aiconstructionsupport.h);
//   PBG_GetCount(ai, bp), PBG_GetLimit(ai, bp), PBG_SetLimit(ai, bp, limit), PBG_ClearLimits(ai),
//   PBG_GetNumCanProduce(ai, kind, bp), PBG_GetNumRequestsForProducer(ai, kind, bp),
//   PBG_ProductionItemCount(bp, kind) -> counts and limits of the production-queue registry.
// An invalid AI squad gets the neutral answer (false); a host without a registry 0, nil or
// false.

class LuaLibrary;
class Velloc;

namespace AILuaProduction
{
// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaProduction
