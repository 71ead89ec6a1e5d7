/*
 * Answers the simulation's questions about players, teams, fog of war, modifiers, construction and
 * paths by passing them on to the current ModWorld, the match set-up and the game's singletons. A
 * player id is turned into a ModPlayer through ModWorld::Instance at the time of the call, so
 * after ModWorld::MakeCurrent the answers concern the newly current world, whichever world holds
 * the rules object. Modifier calls build a set of applied records and hand it to the caller, and
 * path queries work on the pathfinder's own maps. When the world, the player or a map is absent
 * the methods do not fail but give a fixed fallback, and that fallback is permissive in some and
 * refusing in others, so check it before relying on an answer.
 */
#include "game/gamemod/mod/modworldrules.h"

#include <cmath>

#include "engine/corvane/collision/simterrain.h"
#include "engine/corvane/controller/extensioncast.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/target.h"
#include "game/gamemod/mod/appliedmodifierlist.h"
#include "game/gamemod/mod/constructionchecks.h"
#include "game/gamemod/mod/constructionplanmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modifierapplier.h"
#include "game/gamemod/mod/modifiertargetvalidate.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playermasks.h"
#include "game/gamemod/mod/reinforcementqueries.h"
#include "game/gamemod/mod/retreatpoints.h"
#include "game/gamemod/mod/squadavailabilitytracker.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/simulation/actions/squadpopulation.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathhigh.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathplan.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathqueries.h"

namespace
{
// The attribute value GetTerrainAttribute reports for water; it differs from the surface kind
// below, so the two must not be mixed up.
constexpr uint8_t kTerrainAttributeWater = 4;
constexpr int32_t kSurfaceWater = 2;  // SimTerrain::GetSurfaceKind

// Adapts an AppliedModifierList to the AppliedModifierSet interface, so that callers can hold,
// save and drop applied modifiers without knowing the list type. The list is a public member
// because ApplyToTarget fills it directly.
class AppliedList final : public AppliedModifierSet
{
public:
    void Clear() override { list.Clear(); }
    // The set has no purge of its own: this runs the list's whole Update.
    void RemoveInvalid() override { list.Update(); }
    size_t GetCount() const override { return list.GetCount(); }
    void Save(fs::Chunky& chunky) const override { list.Save(chunky); }
    // Each loaded application is watched by the test of its own target again.
    void Load(fs::Chunky& chunky) override
    {
        list.Load(chunky);
        // Has to follow the load, since it works on the records the list holds at that moment;
        // validators set earlier would not cover the loaded ones.
        list.ReplaceValidators(CreateModifierTargetValidate);
    }
    AppliedModifierList list;
};
// Finds the game's player for an id in the current world. Null when there is no current world,
// which includes the time before a world's construction has succeeded, and when the id's player is
// not a ModPlayer; callers choose their own fallback for null.
ModPlayer* ModPlayerOf(uint32_t playerID)
{
    ModWorld* world = ModWorld::Instance();
    return world != nullptr ? ExtensionCast<ModPlayer*>(world->GetPlayerFromID(playerID)) : nullptr;
}
}  // namespace

// The set-up's game type as bits, to be tested against masks such as ModWorld::kCampaignGameTypes.
// With 0xA, a type of 8 gives 8 and counts as a campaign. Without a set-up the result is 0, which
// matches no mask, so the match is neither a campaign nor a competitive one.
uint32_t ModWorldRules::GetGameType() const
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr ? static_cast<uint32_t>(setup->GetRecord().gameType) : 0u;
}

// Credits the player under the kind RK_Refund, whatever the caller's reason. Nothing happens for
// an unknown player, and the caller is not told.
void ModWorldRules::AddResources(uint32_t playerID, const ResourceAmount& amount) const
{
    ModWorld* world = ModWorld::Instance();
    auto* player =
        world != nullptr ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(playerID)) : nullptr;
    if (player != nullptr)
    {
        player->AddResources(ModPlayer::RK_Refund, amount);
    }
}

// Adds to what is already reserved instead of replacing it, each kind on its own: with 4 personnel
// and 1 vehicle reserved, an amount of 3 and 0 leaves 7 and 1.
void ModWorldRules::ReservePopulation(uint32_t playerID, const PopulationPair& amount) const
{
    ModWorld* world = ModWorld::Instance();
    auto* player =
        world != nullptr ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(playerID)) : nullptr;
    if (player != nullptr)
    {
        // SetReservedPopulation takes the whole pair, so the current one is read first; setting
        // the amount alone would lose the other reservations.
        PopulationPair reserved = player->GetReservedPopulation();
        reserved.personnel += amount.personnel;
        reserved.vehicle += amount.vehicle;
        player->SetReservedPopulation(reserved);
    }
}

// Holds a place for a squad that does not exist yet: one pending entry in the squad availability
// and the squad's population on top of the reserved one. ReleaseSquadReservation undoes both, so
// the two methods must keep handling the same pair of things.
void ModWorldRules::ReserveSquad(uint32_t playerID, const PropertyBagGroup& squadBlueprint) const
{
    ModWorld* world = ModWorld::Instance();
    auto* player =
        world != nullptr ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(playerID)) : nullptr;
    if (player == nullptr)
    {
        return;
    }
    PopulationPair population;
    // No squad is passed, so the population comes from the blueprint alone; the release computes
    // it the same way, which keeps the two amounts alike.
    GetSquadPopulation(population, &squadBlueprint, nullptr);
    player->GetSquadAvailability().AddPending(&squadBlueprint);
    player->SetReservedPopulation(AddPopulation(player->GetReservedPopulation(), population));
}

// Takes back one ReserveSquad. The result tells whether there was a reservation to release; false
// also covers an unknown player.
bool ModWorldRules::ReleaseSquadReservation(uint32_t playerID,
                                            const PropertyBagGroup& squadBlueprint) const
{
    ModWorld* world = ModWorld::Instance();
    auto* player =
        world != nullptr ? dynamic_cast<ModPlayer*>(world->GetPlayerFromID(playerID)) : nullptr;
    // The pending entry is removed as part of the test, and the population is released only if
    // that succeeded. A second release of the same reservation therefore stops here and does not
    // lower the reserved population twice.
    if (player == nullptr || !player->GetSquadAvailability().RemovePending(&squadBlueprint))
    {
        return false;
    }
    PopulationPair population;
    GetSquadPopulation(population, &squadBlueprint, nullptr);
    player->ReleaseReservedPopulation(population);
    return true;
}

// 1 is the neutral factor: health of an unknown player's units stays as it is.
float ModWorldRules::GetPlayerHealthMultiplier(uint32_t playerID) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player != nullptr ? player->GetDifficultyHealthMultiplier() : 1.0f;
}

bool ModWorldRules::IsPlayerSelfInvulnerable(uint32_t playerID) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player != nullptr && player->IsBastionInvulnerable();
}

void ModWorldRules::NotifySquadAdded(Squad& squad) const
{
    if (ModPlayer* owner = ModPlayerOf(squad.GetOwnerID()))
    {
        owner->NotifySquadAdded(squad);
    }
}

void ModWorldRules::ApplyEntityTeamColours(const Entity& entity) const
{
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->ApplyEntityColours(entity);
    }
}

void ModWorldRules::SuppressTeamColours(bool suppress) const
{
    if (TeamColourManager* colours = TeamColourManager::Instance())
    {
        colours->SuppressColours(suppress);
    }
}

// When the result is false, `out` keeps what the caller had in it.
bool ModWorldRules::GetPlayerStartingPosition(uint32_t playerID, Math::Vector3f& out) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    if (player == nullptr)
    {
        return false;
    }
    out = player->GetStartingPosition();
    return true;
}

// Reduces the terrain's surface kind at a point to water or nothing: kind 2 gives 4, every other
// kind gives 0. A missing game interface or terrain also gives 0, so ground that is not loaded
// counts as dry.
uint8_t ModWorldRules::GetTerrainAttribute(float x, float z) const
{
    const ModGameInterface* game = ModGameInterface::Instance();
    const SimTerrain* terrain = game != nullptr ? game->GetTerrain() : nullptr;
    return terrain != nullptr && terrain->GetSurfaceKind(x, z) == kSurfaceWater
               ? kTerrainAttributeWater
               : 0;
}

bool ModWorldRules::CanPlayerControlEntity(uint32_t playerID, const Entity& entity) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player != nullptr && player->CanControlEntity(&entity, false);
}

float ModWorldRules::GetDamageReceivedMultiplier(uint32_t playerID) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player != nullptr ? player->GetDifficultyDamageReceivedMultiplier() : 1.0f;
}

// Refuses without a world, while an existing world allows cheats unless its game type is a
// competitive one.
bool ModWorldRules::AreCheatCommandsAllowed() const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr && world->AreCheatCommandsAllowable();
}

bool ModWorldRules::DoAllWeaponsAttackGround() const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr && world->DoAllWeaponsAttackGround();
}

bool ModWorldRules::IsBoringMeleeMode() const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr && world->IsBoringMeleeMode();
}

bool ModWorldRules::IsSurvivalModeActive() const
{
    const ModSetup* setup = ModSetup::Instance();
    return setup != nullptr && setup->IsSurvivalModeActive();
}

int32_t ModWorldRules::GetGameTeamID(uint32_t playerID) const
{
    const ModWorld* world = ModWorld::Instance();
    return world != nullptr ? world->GetAlliance().GetGameTeamID(playerID) : ModAlliance::kNoTeam;
}

// The leading :: is needed to reach the free function of the same name; a plain call would find
// this member, which takes an id and not a player. That function is also called with null when
// there is no world.
uint32_t ModWorldRules::GetEnemyPlayerMask(uint32_t playerID) const
{
    const ModWorld* world = ModWorld::Instance();
    return ::GetEnemyPlayerMask(world != nullptr ? world->GetPlayerFromID(playerID) : nullptr);
}

// An unknown player may retreat: the question is only refused by a player that has the blueprint
// disabled, so callers need no player check of their own.
bool ModWorldRules::IsRetreatAllowed(uint32_t playerID, uint32_t squadBlueprintID) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player == nullptr || player->IsRetreatAllowed(squadBlueprintID);
}

void ModWorldRules::DisableRetreat(uint32_t playerID, uint32_t squadBlueprintID) const
{
    // For an unknown player the request is dropped, and IsRetreatAllowed goes on answering true
    // for that id.
    if (const ModPlayer* player = ModPlayerOf(playerID))
    {
        // The const comes only from the local variable, as ModPlayerOf returns a non-const player,
        // so changing the object through the cast is well defined.
        const_cast<ModPlayer*>(player)->DisableRetreat(squadBlueprintID);
    }
}

Entity* ModWorldRules::FindAlliedReinforcePoint(uint32_t playerID, const Math::Vector3f& position,
                                                const PropertyBagGroup* squadBlueprint) const
{
    return ::FindAlliedReinforcePoint(ModPlayerOf(playerID), position, false, squadBlueprint);
}

// True for an unknown player, so this test alone does not prove that there is somebody to pay the
// cost.
bool ModWorldRules::CanPlayerAfford(uint32_t playerID, const ResourceAmount& cost) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player == nullptr || player->CanAfford(cost);
}

void ModWorldRules::EnableRetreat(uint32_t playerID, uint32_t squadBlueprintID) const
{
    if (const ModPlayer* player = ModPlayerOf(playerID))
    {
        const_cast<ModPlayer*>(player)->EnableRetreat(squadBlueprintID);
    }
}

bool ModWorldRules::FindRetreatTarget(const Squad& squad, Target& target, bool probeOnly) const
{
    return GetRetreatTarget(&squad, target, probeOnly);
}

// Gives the address of the player's own target, not a copy: changes made through it are changes to
// the player's rally target, and the caller must not delete it. Null for an unknown player.
Target* ModWorldRules::GetCommonRallyTarget(uint32_t playerID) const
{
    ModPlayer* player = const_cast<ModPlayer*>(ModPlayerOf(playerID));
    return player != nullptr ? &player->GetRallyTarget() : nullptr;
}

// A ModPlayer is what carries the view that the reveal methods below reach through GetFOW, so
// finding one is the whole test.
bool ModWorldRules::HasFogOfWarView(uint32_t playerID) const
{
    return ModPlayerOf(playerID) != nullptr;
}

namespace
{
// Calls `visit` with each player of the world on the game team of `playerID`, in the world's
// order; none for the neutral team, the player alone when the match gives it no team.
template <class Visit>
void ForEachTeamPlayer(uint32_t playerID, Visit&& visit)
{
    ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        return;
    }
    const ModAlliance& alliance = world->GetAlliance();
    const int32_t team = alliance.GetGameTeamID(playerID);
    // Has to come before the loop, which would otherwise treat neutral players as a team and share
    // sight among them.
    if (team == ModAlliance::TEAM_NEUTRAL)
    {
        return;
    }
    // Players without a team all carry the same kNoTeam value, so comparing teams in the loop
    // would join them together as if they were allies. Only the asking player is visited here.
    if (team == ModAlliance::kNoTeam)
    {
        if (auto* alone = dynamic_cast<ModPlayer*>(world->GetPlayerFromID(playerID)))
        {
            visit(*alone);
        }
        return;
    }
    for (size_t i = 0; i < world->GetPlayerCount(); ++i)
    {
        auto* player = dynamic_cast<ModPlayer*>(world->GetPlayerAt(i));
        // The asking player matches its own team and is visited as well. With teams 0, 1 and 0, a
        // call for the first player visits the first and the third.
        if (player != nullptr && alliance.GetGameTeamID(player->GetID()) == team)
        {
            visit(*player);
        }
    }
}
}  // namespace

void ModWorldRules::RevealAreaForTeam(uint32_t playerID, float x, float z, float radius,
                                      int32_t ticks, uint8_t kind) const
{
    // RevealArea takes the duration and the kind before the position, while UnRevealArea takes the
    // kind last; keep the two orders apart when changing either call.
    ForEachTeamPlayer(playerID, [&](ModPlayer& player)
                      { player.GetFOW().RevealArea(ticks, kind, x, z, radius); });
}

void ModWorldRules::UnrevealAreaForTeam(uint32_t playerID, float x, float z, float radius,
                                        uint8_t kind) const
{
    ForEachTeamPlayer(playerID,
                      [&](ModPlayer& player) { player.GetFOW().UnRevealArea(x, z, radius, kind); });
}

void ModWorldRules::RevealEntityForTeam(uint32_t playerID, const Entity& entity,
                                        int32_t ticks) const
{
    ForEachTeamPlayer(playerID,
                      [&](ModPlayer& player) { player.GetFOW().RevealEntity(&entity, ticks); });
}

void ModWorldRules::RevealSquadForTeam(uint32_t playerID, const Squad& squad, int32_t ticks) const
{
    ForEachTeamPlayer(playerID,
                      [&](ModPlayer& player) { player.GetFOW().RevealSquad(&squad, ticks); });
}

std::unique_ptr<AppliedModifierSet> ModWorldRules::ApplyModifiers(
    const std::vector<const Modifier*>& modifiers, Entity& target) const
{
    Target at;
    at.SetEntity(target);
    return ApplyToTarget(modifiers, at);
}

std::unique_ptr<AppliedModifierSet> ModWorldRules::ApplyModifiersToSquad(
    const std::vector<const Modifier*>& modifiers, Squad& target) const
{
    Target at;
    at.SetSquad(target);
    return ApplyToTarget(modifiers, at);
}

// An empty set, for a holder that fills it through Load.
std::unique_ptr<AppliedModifierSet> ModWorldRules::MakeAppliedModifierSet() const
{
    return std::make_unique<AppliedList>();
}

// Applies each modifier in the order given and collects the resulting records in a new set that
// the caller owns. The set is never null; with no modifiers it is simply empty. Both public apply
// methods come here after wrapping their entity or squad in a Target.
std::unique_ptr<AppliedModifierSet> ModWorldRules::ApplyToTarget(
    const std::vector<const Modifier*>& modifiers, const Target& target)
{
    auto applied = std::make_unique<AppliedList>();
    // The receiver below keeps a reference to this list. The list lives inside the heap object
    // that `applied` owns, so it stays in place while the modifiers are applied.
    AppliedModifierList& list = applied->list;
    const AppliedModifierReceiver receiver =
        [&list](std::unique_ptr<AppliedModifier> record, const Target&)
    {
        // The validator is built from the record, so it must be set before the record is moved
        // into the list.
        record->SetValidator(CreateModifierTargetValidate(*record, 0));
        list.Add(std::move(record));
    };
    for (const Modifier* modifier : modifiers)
    {
        ApplyModifierToTarget(modifier, target, receiver, 0);
    }
    return applied;
}

// Copies a plan into a view, so the caller holds no pointer into the player's plans. False, with
// `out` untouched, for an unknown player or handle.
bool ModWorldRules::GetConstructionPlan(uint32_t playerID, uint32_t handle,
                                        ConstructionPlanView& out) const
{
    ModPlayer* player = ModPlayerOf(playerID);
    ConstructionPlan* plan =
        player != nullptr ? player->GetConstructionPlans().FindPlan(handle) : nullptr;
    if (plan == nullptr)
    {
        return false;
    }
    // Starts from a blank view; otherwise the items would be added after those of an earlier call.
    out = ConstructionPlanView{};
    out.constructionHandle = plan->constructionHandle;
    out.blueprint = plan->blueprint;
    out.builderSquadID = plan->builderSquadID;
    for (const StructurePlan& structure : plan->structurePlans)
    {
        // The view gets only the fourth row of the transform, not the orientation. An entity id of
        // 0 marks a structure not placed yet: with the first of two structures placed as entity
        // 51, the items carry 51 and 0.
        out.items.push_back({structure.structureHandle, structure.transform.Row(3),
                             structure.placed ? structure.entityID : 0u});
    }
    return true;
}

// The handle found can be given to GetConstructionPlan; kInvalidHandle stands for an unknown
// player as well as for an entity no plan contains.
uint32_t ModWorldRules::FindConstructionPlanOfEntity(uint32_t playerID, uint32_t entityID) const
{
    ModPlayer* player = ModPlayerOf(playerID);
    const ConstructionPlan* plan =
        player != nullptr ? player->GetConstructionPlans().FindPlanByEntity(entityID) : nullptr;
    return plan != nullptr ? plan->constructionHandle : ConstructionPlan::kInvalidHandle;
}

// Places one structure of a plan and returns its entity id. 0 means that the placing failed, or
// that the plan or the structure could not be found afterwards.
uint32_t ModWorldRules::PlaceConstructionItem(uint32_t playerID, uint32_t handle,
                                              uint32_t structureHandle) const
{
    ModPlayer* player = ModPlayerOf(playerID);
    if (player == nullptr ||
        !player->GetConstructionPlans().PlaceStructurePlan(handle, structureHandle))
    {
        return 0;
    }
    // Looked up after the placing, so that the entity id read below is the one the placing left in
    // the plan.
    ConstructionPlan* plan = player->GetConstructionPlans().FindPlan(handle);
    const StructurePlan* structure =
        plan != nullptr ? plan->FindStructurePlan(structureHandle) : nullptr;
    return structure != nullptr ? structure->entityID : 0u;
}

void ModWorldRules::CancelConstructionItem(uint32_t playerID, uint32_t handle,
                                           uint32_t structureHandle) const
{
    if (ModPlayer* player = ModPlayerOf(playerID))
    {
        player->GetConstructionPlans().CancelStructurePlan(handle, structureHandle);
    }
}

// Runs the check for the squad's owner, not for a player the caller names.
bool ModWorldRules::CheckSquadConstruction(const Squad& squad, const PropertyBagGroup& structure,
                                           std::vector<int32_t>& reasons) const
{
    ConstructionReasons found;
    const bool passed = ValidateSquadConstruction(ModPlayerOf(squad.GetOwnerID()), &squad,
                                                  &structure, 1, nullptr, found);
    // Replaces the caller's list whether or not the check passed, so reasons from an earlier call
    // never remain.
    reasons.assign(found.begin(), found.end());
    return passed;
}

int32_t ModWorldRules::GetProductionAvailability(uint32_t playerID,
                                                 const PropertyBagGroup* blueprint) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player != nullptr ? player->GetBlueprintAvailability(blueprint)
                             : ModPlayer::kAvailabilityDefault;
}

const PropertyBagGroup* ModWorldRules::GetPlayerRace(uint32_t playerID) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player != nullptr ? player->GetRaceGroup() : nullptr;
}

// An unknown player has no limit: the answer is kUnlimited and not 0, which would read as none
// left.
int32_t ModWorldRules::GetSquadAvailabilityLeft(uint32_t playerID,
                                                const PropertyBagGroup* squadBlueprint) const
{
    const ModPlayer* player = ModPlayerOf(playerID);
    return player != nullptr ? player->GetSquadAvailability().GetRemaining(squadBlueprint)
                             : SquadAvailabilityTracker::kUnlimited;
}

// The player asked about need not be the squad's owner, and is passed on as null when the id is
// unknown.
bool ModWorldRules::IsSquadAtAlliedReinforcePoint(const Squad& squad, uint32_t playerID) const
{
    return CanPlayerReinforceSquadHere(&squad, ModPlayerOf(playerID));
}

const Entity* ModWorldRules::FindNearestOwnReinforcePoint(
    uint32_t playerID, const Math::Vector3f& position, const PropertyBagGroup* squadBlueprint) const
{
    return ::FindNearestOwnReinforcePoint(ModPlayerOf(playerID), position, squadBlueprint);
}

// Wraps the point in a Target and leaves the rest, fallback included, to IsTargetReachable.
bool ModWorldRules::IsPathReachable(const Entity& entity, const Math::Vector3f& point,
                                    float maxDistance, int32_t budget) const
{
    Target goal;
    goal.SetPosition(point);
    return IsTargetReachable(entity, goal, maxDistance, budget);
}

bool ModWorldRules::IsTargetReachable(const Entity& entity, const Target& target, float maxDistance,
                                      int32_t budget) const
{
    const ModWorld* world = ModWorld::Instance();
    const Pathfinder* pathfinder = world != nullptr ? world->GetPathfinder() : nullptr;
    // Without a sector map nothing can be ruled out, so the target counts as reachable.
    // HasSectorRouteToEntity answers false in the same situation.
    if (pathfinder == nullptr || !pathfinder->HasSectorMap())
    {
        return true;
    }
    PathHigh high(pathfinder->GetSectorMap(), pathfinder->GetPreciseMap());
    return PathQueries::CanReachTargetWithin(high, pathfinder->GetSectorMap(),
                                             pathfinder->GetPreciseMap(), entity, target,
                                             maxDistance, budget);
}

// Asks about the way between two given points. The entity only supplies the size and the layer to
// path with; its own position plays no part.
bool ModWorldRules::IsReachableWithinPathLength(const Entity& entity, const Math::Vector2f& from,
                                                const Math::Vector2f& to, float maxLength,
                                                int32_t steps) const
{
    const ModWorld* world = ModWorld::Instance();
    const Pathfinder* pathfinder = world != nullptr ? world->GetPathfinder() : nullptr;
    PathingParams params;
    // The order of the tests matters: the layer is meaningful only once GetEntityPathingParams has
    // filled the parameters. A negative layer must stop here, because the cast to size_t below
    // would turn -1 into a huge index.
    if (pathfinder == nullptr || !pathfinder->HasSectorMap() ||
        !GroundDynamicsUtils::GetEntityPathingParams(&entity, params) || params.layer < 0)
    {
        return true;
    }
    PathHigh high(pathfinder->GetSectorMap(), pathfinder->GetPreciseMap());
    return PathQueries::CanReachWithin(high, pathfinder->GetSectorMap(),
                                       pathfinder->GetPreciseMap(), from, to, params.size,
                                       static_cast<size_t>(params.layer), maxLength, steps);
}

// Stricter than the reachability queries: true needs an existing sector map, a successful search
// and a result of path type 1. The plan and the route are needed by the search but thrown away.
bool ModWorldRules::HasSectorRouteToEntity(const Entity& entity, const Entity& target) const
{
    const ModWorld* world = ModWorld::Instance();
    const Pathfinder* pathfinder = world != nullptr ? world->GetPathfinder() : nullptr;
    if (pathfinder == nullptr || !pathfinder->HasSectorMap())
    {
        return false;
    }
    PathHigh high(pathfinder->GetSectorMap(), pathfinder->GetPreciseMap());
    Target goal;
    goal.SetEntity(target);
    std::vector<uint16_t> route;
    PathHigh::Result result;
    PathPlan plan;
    // The path type is read only after the search has reported success, since `result` is not to
    // be relied on otherwise.
    return PathQueries::FindHighPathForEntity(high, pathfinder->GetSectorMap(), nullptr, entity,
                                              goal, 0.0f, 0, plan, route, result) &&
           result.pathType == 1;
}

// Replaces the contents of `out` with the ids of the world's hero group; without a world the base
// rules answer instead.
void ModWorldRules::GetHeroIDs(std::vector<uint32_t>& out) const
{
    const ModWorld* world = ModWorld::Instance();
    if (world == nullptr)
    {
        ModMatchRules::GetHeroIDs(out);
        return;
    }
    out = world->GetHeroes().GetIDs();
}
