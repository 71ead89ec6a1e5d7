/*
 * Answers script questions about an AI player's squads, resources, population and capture points,
 * and lets scripts set capture point priorities. Most functions read the squad or capture point
 * registry of the AI player and give 0, nil or a default value when that registry is absent.
 * Income comes from the player itself, and owned and secured points from the player's list of
 * captured IDs. Bad capture types and unusable squads are raised as script errors, while an empty
 * capture point is an error in some functions and tolerated in others.
 */
#include "game/gamemod/ai/ailuaresource.h"

#include <algorithm>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/corvane/vesk/veskmetatype.h"
#include "engine/corvane/world.h"
#include "engine/velloc/lualibrary.h"
#include "engine/velloc/velloc.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/ailuautil.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/scripting/gameparmtraits.h"
#include "game/gamemod/simulation/extensions/extensionentry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/player/playercapturedpoints.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "shared/velloc/binding/luabind.h"

// Accepts three cases in order: nil, a capture point that converts normally, and a handle of the
// capture point type that no longer converts. Anything else is refused as a wrong argument.
// Functions taking a CapturePointArg must therefore handle a null point themselves.
bool LuaBinding::ParmTraits<CapturePointArg>::Pop(CapturePointArg& out, lua_State* state, int index)
{
    // Cleared first because the nil case succeeds without writing to it.
    out.point = nullptr;
    return lua_isnil(state, index) || ParmTraits<AICapturePoint*>::Pop(out.point, state, index) ||
           IsAIHandle(state, index, VESKTYPE_AICAPTUREPOINT);
}

// Hands over to the NilOr conversion, so a null point needs no special case here.
void LuaBinding::ParmTraits<CapturePointArg>::Push(const CapturePointArg& value, lua_State* state)
{
    ParmTraits<NilOr<AICapturePoint>>::Push({value.point}, state);
}

namespace
{
// Income rates reach the scripts per second: the player keeps them per tick.
constexpr float kRateScale = 10.0f;

// A capture type argument: "Capture Type out of range." from CPT_INVALID on.
int32_t CheckedCaptureType(unsigned long type)
{
    // Compared while still unsigned: casting first could turn a huge script value into a negative
    // number that passes the test.
    if (type >= static_cast<unsigned long>(AICapturePoint::CPT_INVALID))
    {
        ThrowLuaBindingException("Capture Type out of range.");
    }
    return static_cast<int32_t>(type);
}

// May be null, as may the result of Points, so callers test it before use.
const AISquadRegistry* Squads(const AIPlayer* ai)
{
    return ai->GetSquadRegistry();
}

const AICapturePointRegistry* Points(const AIPlayer* ai)
{
    return ai->GetCapturePointRegistry();
}

unsigned FromCount(size_t count)
{
    return static_cast<unsigned>(count);
}

// Clamps before the cast, since a population of -3 would otherwise reach the script as an enormous
// unsigned number.
unsigned long FromPopulation(int32_t value)
{
    return static_cast<unsigned long>(std::max(value, 0));
}

// The population kind CT_Personnel 0 or CT_Vehicle 1 of the pair; 0 for another kind.
unsigned long PopulationOfKind(const PopulationPair& pair, unsigned kind)
{
    switch (kind)
    {
        case 0:
            return FromPopulation(pair.personnel);
        case 1:
            return FromPopulation(pair.vehicle);
        default:
            return 0;
    }
}

// Squads

unsigned GetNumCapturers(AIPlayer* ai)
{
    // Counts by walking the squads on each call, whereas the attack-only, defend-only and
    // unconscious numbers below are asked of the registry directly.
    const AISquadRegistry* registry = Squads(ai);
    if (registry == nullptr)
    {
        return 0;
    }
    unsigned count = 0;
    for (const AISquad* squad : registry->GetSquads().GetObjects())
    {
        // The order matters: null is ruled out before IsValid, and CanCapture is asked only of a
        // valid squad.
        count += squad != nullptr && squad->IsValid() && squad->CanCapture() ? 1u : 0u;
    }
    return count;
}

unsigned GetNumCombatantsWhoCanOnlyAttack(AIPlayer* ai)
{
    return Squads(ai) != nullptr ? FromCount(Squads(ai)->GetAttackOnlyCount()) : 0u;
}

unsigned GetNumCombatantsWhoCanOnlyDefend(AIPlayer* ai)
{
    return Squads(ai) != nullptr ? FromCount(Squads(ai)->GetDefendOnlyCount()) : 0u;
}

unsigned GetNumUnconsciousSquads(AIPlayer* ai)
{
    return Squads(ai) != nullptr ? FromCount(Squads(ai)->GetUnconsciousCount()) : 0u;
}

NilOr<AISquad> GetUnconsciousSquad(AIPlayer* ai)
{
    // No registry and no unconscious squad look the same to the script, as both give a null
    // result.
    return NilOr<AISquad>{Squads(ai) != nullptr ? Squads(ai)->FindUnconsciousSquad() : nullptr};
}

// The blueprint is dereferenced without a test, so the binding has to deliver a real one.
NilOr<AISquad> GetUnconsciousSquadByPBG(AIPlayer* ai, const PropertyBagGroup* blueprint)
{
    return NilOr<AISquad>{
        Squads(ai) != nullptr ? Squads(ai)->FindUnconsciousSquadByBlueprint(*blueprint) : nullptr};
}

// Resurrection

// A squad that is nil, has gone or is no longer valid is the script's error: a cost of nothing
// would read as a resurrection for free.
ResourceAmount GetResurrectSquadCost(NullableSquad squad)
{
    if (squad.squad == nullptr || !squad.squad->IsValid())
    {
        ThrowLuaBindingException("AISquad is NULL in AIResource_GetResurrectSquadCost.");
    }
    return GetSquadReviveCost(squad.squad->GetSquad());
}

// Goes from the AI squad to its simulation squad, then to the leader or first entity, and reads
// the progress from that entity's health extension.
float GetResurrectDepreciationProgress(NullableSquad squad)
{
    if (squad.squad == nullptr || !squad.squad->IsValid())
    {
        ThrowLuaBindingException(
            "AISquad is NULL or invalid in AIResource_GetResurrectDepreciationProgress.");
    }
    const Squad* simSquad = squad.squad->GetSquad();
    // A missing simulation squad is not reported here. It leaves the entity null, and the health
    // test below raises the error for a squad, entity or extension that could not be found.
    const Entity* entity = simSquad != nullptr ? GetSquadLeaderOrFirstEntity(*simSquad) : nullptr;
    const HealthExt* health = QueryEntityExt0(entity);
    if (health == nullptr)
    {
        ThrowLuaBindingException(
            "AISquad missing HealthExt in AIResource_GetResurrectDepreciationProgress.");
    }
    return health->GetDepreciationProgress();
}

// Resources and population

ResourceAmount GetCurrentResources(AIPlayer* ai)
{
    return Points(ai) != nullptr ? Points(ai)->GetCurrentResources() : ResourceAmount{};
}

// Taken from the player's last income rather than the capture point registry that
// GetCurrentResources uses, so the rate is available without a registry.
ResourceAmount GetCurrentResourceRate(AIPlayer* ai)
{
    const ModPlayer* player = ai->GetPlayer();
    return player != nullptr ? Scale(player->GetLastIncome(), kRateScale) : ResourceAmount{};
}

float GetResourceRate(AIPlayer* ai, unsigned kind)
{
    const ModPlayer* player = ai->GetPlayer();
    // The kind comes from the script and is checked before it indexes the income. A kind that
    // earned 1.5 in the last tick is reported as 15 per second, and a kind out of range as 0.
    return player != nullptr && kind < ResourceAmount::kKinds
               ? player->GetLastIncome()[kind] * kRateScale
               : 0.0f;
}

unsigned long GetCurrentPopulation(AIPlayer* ai, unsigned kind)
{
    // A kind other than 0 or 1 also gives 0, so a script cannot tell it from an empty population.
    return Points(ai) != nullptr ? PopulationOfKind(Points(ai)->GetCurrentPopulation(), kind) : 0;
}

unsigned long GetMaxPopulation(AIPlayer* ai, unsigned kind)
{
    return Points(ai) != nullptr ? PopulationOfKind(Points(ai)->GetMaxPopulation(), kind) : 0;
}

// Capture points

// The strategic points the player holds that are in the world, with their extensions.
std::vector<const StrategicPointExt*> OwnedPoints(const AIPlayer& ai)
{
    // Stays empty when the player has no captured list or there is no world to look the IDs up in.
    std::vector<const StrategicPointExt*> points;
    const PlayerCapturedPoints* list = PlayerCapturedPoints::Of(ai.GetPlayer());
    if (list == nullptr || g_World == nullptr)
    {
        return points;
    }
    for (const uint32_t id : list->GetCapturedPointIDs())
    {
        // IDs whose entity yields no strategic point extension are skipped, so the result can be
        // shorter than the ID list.
        if (const StrategicPointExt* ext = GetEntityStrategicPointExt(g_World->GetEntityFromID(id)))
        {
            points.push_back(ext);
        }
    }
    return points;
}

// Counts the raw IDs without looking up entities. With five captured IDs of which one no longer
// resolves, this gives 5 while OwnedPoints returns four entries.
unsigned GetNumOwnedCapturePoints(AIPlayer* ai)
{
    const PlayerCapturedPoints* list = PlayerCapturedPoints::Of(ai->GetPlayer());
    return list != nullptr ? FromCount(list->GetCapturedPointIDs().size()) : 0u;
}

unsigned GetNumOwnedCapturePointsOfType(AIPlayer* ai, unsigned long type)
{
    // Checked before the registry is looked at, so a bad type is an error even for an AI player
    // that has no registry.
    const int32_t checked = CheckedCaptureType(type);
    return Points(ai) != nullptr ? Points(ai)->CountOwnedOfType(checked) : 0u;
}

// The player's secured points; with `forAddOns` only those that can still take an add-on.
// Nothing without the player's own statistics record.
unsigned CountSecured(const AIPlayer& ai, bool forAddOns)
{
    if (ai.GetOwnStats() == nullptr)
    {
        return 0;
    }
    unsigned count = 0;
    for (const StrategicPointExt* ext : OwnedPoints(ai))
    {
        // Add-on capacity matters only when forAddOns is set. With three secured points, one of
        // which cannot take another add-on, the plain count is 3 and the add-on count 2.
        count += ext->GetCaptureState() == StrategicPointExt::CS_Secured &&
                         (!forAddOns || ext->CanAddAddon())
                     ? 1u
                     : 0u;
    }
    return count;
}

unsigned GetNumSecuredCapturePoints(AIPlayer* ai)
{
    return CountSecured(*ai, false);
}

unsigned GetNumSecuredCapturePointsForAddOns(AIPlayer* ai)
{
    return CountSecured(*ai, true);
}

// Together with GetCapturePointAt this lets a script walk the registry's points, using indices
// from 0 to the total minus 1.
unsigned GetCapturePointsTotal(AIPlayer* ai)
{
    return Points(ai) != nullptr ? FromCount(Points(ai)->GetPoints().GetCount()) : 0u;
}

unsigned GetCapturePointsTotalOfType(AIPlayer* ai, unsigned long type)
{
    const int32_t checked = CheckedCaptureType(type);
    return Points(ai) != nullptr ? Points(ai)->CountOfType(checked) : 0u;
}

CapturePointArg GetCapturePointAt(AIPlayer* ai, unsigned index)
{
    const AICapturePointRegistry* points = Points(ai);
    // An index equal to the count is already past the end and returns an empty argument, which is
    // pushed through the NilOr conversion.
    if (points == nullptr || index >= points->GetPoints().GetCount())
    {
        return CapturePointArg{};
    }
    return CapturePointArg{points->GetPoints().GetObjects()[index]};
}

void SetCapturePointPriority(AIPlayer* /*ai*/, CapturePointArg point, FiniteFloat priority)
{
    // A null point is ignored without an error, unlike in GetCapturePointID. A script may thus
    // still hold a handle to a point that has gone.
    if (point.point != nullptr)
    {
        point.point->SetPriority(priority.value);
    }
}

void ClearCapturePointPriorities(AIPlayer* ai)
{
    if (Points(ai) == nullptr)
    {
        return;
    }
    for (AICapturePoint* point : Points(ai)->GetPoints().GetObjects())
    {
        // Points are used without a null test here and in GetMaxCapturePointPriority, so the
        // registry's list must hold no empty entries.
        point->SetPriority(0.0f);
    }
}

float GetMaxCapturePointPriority(AIPlayer* ai)
{
    // Starting from 0 makes 0 the lowest possible answer: priorities of -2 and -5 give 0, and
    // adding a point with 3 gives 3. The result is also 0 without a registry or points.
    float most = 0.0f;
    if (Points(ai) != nullptr)
    {
        for (const AICapturePoint* point : Points(ai)->GetPoints().GetObjects())
        {
            most = std::max(most, point->GetPriority());
        }
    }
    return most;
}

unsigned GetVictoryPointTotal(AIPlayer* ai)
{
    return Points(ai) != nullptr ? Points(ai)->GetVictoryPointCount() : 0u;
}

unsigned GetVictoryPointsOwnedBy(AIPlayer* ai, int team)
{
    return Points(ai) != nullptr
               ? Points(ai)->CountOfTypeOwnedByTeam(AICapturePoint::CPT_VictoryPoint,
                                                    static_cast<uint32_t>(team))
               : 0u;
}

// An ID has no neutral value to fall back on here, so an empty point is raised as an error.
int GetCapturePointID(AIPlayer* /*ai*/, CapturePointArg point)
{
    if (point.point == nullptr)
    {
        ThrowLuaBindingException("Invalid AICapturePoint in AIResource_GetCapturePointID.");
    }
    return static_cast<int>(point.point->GetID());
}

unsigned GetCapturePointAddOnCount(AIPlayer* /*ai*/, CapturePointArg point)
{
    if (point.point == nullptr)
    {
        ThrowLuaBindingException("Invalid AICapturePoint in AIResource_GetCapturePointAddOnCount.");
    }
    // Only an empty point is an error. A point that exists but has no strategic point extension
    // counts as having no add-ons.
    const StrategicPointExt* ext = point.point->GetStrategicPoint();
    return ext != nullptr ? FromCount(ext->GetAddonIDs().size()) : 0u;
}

// Blueprints stay loaded for the match, so their names outlive the call.
const char* GetCapturePointName(CapturePointArg point)
{
    // An empty point, a missing entity and a missing blueprint all end in the same text instead of
    // an error, so the name can be asked for at any time. Otherwise the name is the blueprint's
    // file name, so points built from one blueprint share it.
    const Entity* entity = point.point != nullptr ? point.point->GetEntity() : nullptr;
    return entity != nullptr && entity->GetBlueprint() != nullptr
               ? entity->GetBlueprint()->GetFilename().c_str()
               : "unknown";
}
}  // namespace

namespace AILuaResource
{
// The names given here are what scripts call, so renaming a C++ function is harmless to them but
// changing a string is not.
void Register(LuaLibrary& library, Velloc& state)
{
    // Each binding is handed to the library for storage as soon as it is made. The parameter is
    // generic because the functions have different signatures.
    const auto bind = [&](const char* name, auto function)
    { library.StoreLuaBindingObj(state, LuaBinding::Bind(state, name, function)); };
    bind("AIResource_GetNumCapturers", &GetNumCapturers);
    bind("AIResource_GetNumCombatantsWhoCanOnlyAttack", &GetNumCombatantsWhoCanOnlyAttack);
    bind("AIResource_GetNumCombatantsWhoCanOnlyDefend", &GetNumCombatantsWhoCanOnlyDefend);
    bind("AIResource_GetNumUnconsciousSquads", &GetNumUnconsciousSquads);
    bind("AIResource_GetUnconsciousSquad", &GetUnconsciousSquad);
    bind("AIResource_GetUnconsciousSquadByPBG", &GetUnconsciousSquadByPBG);
    bind("AIResource_GetResurrectSquadCost", &GetResurrectSquadCost);
    bind("AIResource_GetResurrectDepreciationProgress", &GetResurrectDepreciationProgress);
    bind("AIResource_GetCurrentResources", &GetCurrentResources);
    bind("AIResource_GetCurrentResourceRate", &GetCurrentResourceRate);
    bind("AIResource_GetResourceRate", &GetResourceRate);
    bind("AIResource_GetCurrentPopulation", &GetCurrentPopulation);
    bind("AIResource_GetMaxPopulation", &GetMaxPopulation);
    bind("AIResource_GetNumOwnedCapturePoints", &GetNumOwnedCapturePoints);
    bind("AIResource_GetNumOwnedCapturePointsOfType", &GetNumOwnedCapturePointsOfType);
    bind("AIResource_GetNumSecuredCapturePoints", &GetNumSecuredCapturePoints);
    bind("AIResource_GetNumSecuredCapturePointsForAddOns", &GetNumSecuredCapturePointsForAddOns);
    bind("AIResource_GetCapturePointsTotal", &GetCapturePointsTotal);
    bind("AIResource_GetCapturePointsTotalOfType", &GetCapturePointsTotalOfType);
    bind("AIResource_GetCapturePointAt", &GetCapturePointAt);
    bind("AIResource_SetCapturePointPriority", &SetCapturePointPriority);
    bind("AIResource_ClearCapturePointPriorities", &ClearCapturePointPriorities);
    bind("AIResource_GetMaxCapturePointPriority", &GetMaxCapturePointPriority);
    bind("AIResource_GetVictoryPointTotal", &GetVictoryPointTotal);
    bind("AIResource_GetVictoryPointsOwnedBy", &GetVictoryPointsOwnedBy);
    bind("AIResource_GetCapturePointID", &GetCapturePointID);
    bind("AIResource_GetCapturePointAddOnCount", &GetCapturePointAddOnCount);
    bind("AIResource_GetCapturePointName", &GetCapturePointName);
}
}  // namespace AILuaResource
