#pragma once

// The "AIUtil" functions that report the AI player's economy: resources, income and
// population, the capture points of the map with the priorities the scripts give them, victory
// points, the squads that can capture, and the unconscious squads that can be resurrected with
// the cost and progress of their resurrection.
//   AIResource_GetNumCapturers(ai), AIResource_GetNumCombatantsWhoCanOnlyAttack(ai),
//   AIResource_GetNumCombatantsWhoCanOnlyDefend(ai), AIResource_GetNumUnconsciousSquads(ai)
//     -> counts of the squad registry
//   AIResource_GetUnconsciousSquad(ai), AIResource_GetUnconsciousSquadByPBG(ai, squadBlueprint)
//     -> the first such AI squad, nil when none
//   AIResource_GetResurrectSquadCost(aiSquad) -> the revive cost of its unconscious members (a
//     nil, gone or invalid squad raises "AISquad is NULL in AIResource_GetResurrectSquadCost.")
//   AIResource_GetResurrectDepreciationProgress(aiSquad) -> 0 .. 1
//   AIResource_GetCurrentResources(ai), AIResource_GetCurrentResourceRate(ai) (income x 10),
//   AIResource_GetResourceRate(ai, RT_kind), AIResource_GetCurrentPopulation(ai, CT_kind),
//   AIResource_GetMaxPopulation(ai, CT_kind) (0 for a kind out of range)
//   AIResource_GetNumOwnedCapturePoints(ai), AIResource_GetNumOwnedCapturePointsOfType(ai, type),
//   AIResource_GetNumSecuredCapturePoints(ai), AIResource_GetNumSecuredCapturePointsForAddOns(ai),
//   AIResource_GetCapturePointsTotal(ai), AIResource_GetCapturePointsTotalOfType(ai, type),
//   AIResource_GetCapturePointAt(ai, index) (nil past the end),
//   AIResource_SetCapturePointPriority(ai, cp, priority),
//   AIResource_ClearCapturePointPriorities(ai), AIResource_GetMaxCapturePointPriority(ai) (at least
//   0), AIResource_GetVictoryPointTotal(ai), AIResource_GetVictoryPointsOwnedBy(ai, team),
//   AIResource_GetCapturePointID(ai, cp), AIResource_GetCapturePointAddOnCount(ai, cp),
//   AIResource_GetCapturePointName(cp)
// A capture type of 3 or more raises "Capture Type out of range.". Every error is raised
// before anything changes.

#include <lua.hpp>

#include "engine/velloc/luabinding.h"

class AICapturePoint;
class LuaLibrary;
class Velloc;

namespace AILuaResource
{
// Binds the functions into the state, stored with the library.
void Register(LuaLibrary& library, Velloc& state);
}  // namespace AILuaResource

// An AI capture point argument that may be missing: nil, and a handle whose point has gone,
// read as null (a result of null is nil).
struct CapturePointArg
{
    AICapturePoint* point = nullptr;
};

template <>
struct LuaBinding::ParmTraits<CapturePointArg>
{
    static bool Pop(CapturePointArg& out, lua_State* state, int index);
    static void Push(const CapturePointArg& value, lua_State* state);
    static const char* GetTypeName() { return "AICapturePoint*"; }
};
