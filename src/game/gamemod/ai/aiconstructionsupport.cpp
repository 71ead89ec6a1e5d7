/*
 * Decides what the computer player may build and where, and finds unfinished structures that are
 * unattended. Validation runs against predicted resources and population and sorts the refusals
 * into buildable now, later or not at all. Placement walks a spiral and stops at the first spot
 * that passes both the placement check and a test for fixed entities. Point choices filter and
 * score the capture point registry, while the unfinished structure queries share one walk that
 * skips sites with builders or a claiming task. Placement statistics are the only state kept
 * between calls.
 */
#include "game/gamemod/ai/aiconstructionsupport.h"

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cmath>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/entityextinfo.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicapturepointregistry.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aiconstructiontask.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisectorpath.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aistatsmilitarypoint.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/constructionchecks.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playermasks.h"
#include "game/gamemod/mod/structureplacement.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/strategicpointext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/propertybags/aituninginfo.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/engineerextinfo.h"
#include "game/gamemod/simulation/propertybags/requirementchecks.h"
#include "game/gamemod/simulation/propertybags/resourceextinfo.h"
#include "game/gamemod/simulation/propertybags/strategicpointextinfo.h"
#include "game/gamemod/simulation/propertybags/structureextinfo.h"
#include "game/gamemod/simulation/propertybags/typeextinfo.h"
#include "game/gamemod/simulation/queries/modmatchrules.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
// The refusals that let a structure wait (the player cannot build it now but may later), and
// the one that lets it be built now.
constexpr int32_t kEventualRefusals[] = {2, 6, 8, 9, 10, 11, 12, 14};
constexpr int32_t kImmediateRefusal = 14;
// Extra room on both axes for blueprints that bring no footprint margin of their own.
constexpr float kPlacementMargin = 1.5f;
// Turns income per tick into income per second, so GetTimeToAfford answers in seconds.
constexpr float kIncomeTicksPerSecond = 10.0f;
// A power point's resource rate weighs this much in the choice of a point.
constexpr float kPowerRateWeight = 600.0f;
// Lifts a power point above the other points, which score 0, even when its rate is 0.
constexpr float kSecurePowerBonus = 5.0f;
constexpr float kAddOnCountWeight = 5.0f;
// Plays the same part in the add-on choice: a power point with no add-ons and a rate of 0 still
// scores 1 against 0.
constexpr float kAddOnPowerBonus = 1.0f;
constexpr size_t kPowerResource = 1;

// Running totals until ResetPlacementSearchStats. SearchSpiral adds the spots,
// FindPlaceableSpotInSpiral the searches and the time, so a direct SearchSpiral call raises the
// spot count alone.
PlacementSearchStats g_placementStats;

bool IsEntityBlueprint(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr && blueprint->GetType() == BGT_Entity;
}

const ModWorld* CurrentModWorld()
{
    return ModWorld::Instance();
}

// The player's resources and population as the host's proxy predicts them (its own without a
// proxy).
ConstructionSnapshot PredictedSnapshot(const AIPlayer& ai)
{
    ConstructionSnapshot snapshot;
    if (const CommandProxy* proxy = ai.GetCommandProxy())
    {
        snapshot.resources = proxy->GetPredictedResources();
        snapshot.population = proxy->GetPredictedPopulation();
    }
    else if (const ModPlayer* player = ai.GetPlayer())
    {
        snapshot.resources = player->GetResources();
        snapshot.population = player->GetCurrentPopulation();
    }
    return snapshot;
}

// The player's validation of the structure with the predicted state: its construction rules
// and its requirements for the player.
ConstructionReasons ValidateForHost(const AIPlayer& ai, const PropertyBagGroup& blueprint)
{
    ConstructionReasons reasons;
    const ConstructionSnapshot snapshot = PredictedSnapshot(ai);
    ValidateStructureConstruction(ai.GetPlayer(), &blueprint, 1, &snapshot, reasons);
    if (ai.GetPlayer() != nullptr &&
        !CheckEntityBlueprintRequirements(
            blueprint, ConstOwnerPointer(static_cast<const Player*>(ai.GetPlayer())),
            Prerequisite::kReasonAll))
    {
        // Appended to whatever the construction rules reported, even if the code is already there;
        // a repeat changes nothing, as the accept functions judge the codes one by one.
        reasons.push_back(CR_Requirements);
    }
    return reasons;
}

ConstructionRefusals ToRefusals(const ConstructionReasons& reasons)
{
    ConstructionRefusals refusals;
    for (int32_t reason : reasons)
    {
        refusals.push_back(reason);
    }
    return refusals;
}

// Null both for an entity without the construction extension and for a finished structure, so
// callers need a single test.
const ConstructionExt* UnfinishedConstruction(const Entity& entity)
{
    const ConstructionExt* construction = GetEntityConstructionExt(entity);
    return construction != nullptr && construction->HasConstructionLeft() ? construction : nullptr;
}

// Remembered last builders count too, so a site whose builders have left is still treated as
// attended while that list is not empty.
bool HasBuilders(const ConstructionExt& construction)
{
    return !construction.GetCurrentBuilders().empty() || !construction.GetLastBuilders().empty();
}

// The task type is tested before the static_cast; null and other kinds of task come back as null.
const AIConstructionTask* AsConstructionTask(const AITask* task)
{
    return task != nullptr && task->GetTaskType() == AITask::TASK_Construction
               ? static_cast<const AIConstructionTask*>(task)
               : nullptr;
}

// Walks the player's unfinished structures nobody builds and no task claims, in the order of
// its entity list; `visit` returns false to stop.
template <typename Visit>
void ForEachUnclaimedIncomplete(const AIPlayer& ai, Visit visit)
{
    const ModPlayer* player = ai.GetPlayer();
    const ModWorld* world = CurrentModWorld();
    if (player == nullptr || world == nullptr)
    {
        return;
    }
    for (uint32_t id : player->GetEntities())
    {
        const Entity* entity = world->GetEntityFromID(id);
        const ConstructionExt* construction =
            entity != nullptr ? UnfinishedConstruction(*entity) : nullptr;
        // The visitor stands last because it has effects: it sees an entity only once the other
        // tests have passed. The claim test walks the task list, so it follows the cheaper ones.
        if (construction != nullptr && !HasBuilders(*construction) &&
            !IsStructureClaimed(ai, *entity) && !visit(*entity))
        {
            return;
        }
    }
}

// Cast to unsigned so that the result compares directly with the team ids used here; without a
// world it is kNoTeam.
uint32_t TeamOfOwner(const Entity& entity)
{
    const ModWorld* world = CurrentModWorld();
    return world != nullptr
               ? static_cast<uint32_t>(world->GetAlliance().GetGameTeamID(entity.GetOwnerID()))
               : AIPlayer::kNoTeam;
}

// A null blueprint, or one that is not an entity blueprint, counts as having no points, which
// keeps such entities out of the choices below.
bool HasListeningPoints(const Entity& entity)
{
    const StrategicPointExtInfo* info = IsEntityBlueprint(entity.GetBlueprint())
                                            ? QueryStrategicPointExtInfo(*entity.GetBlueprint())
                                            : nullptr;
    return info != nullptr && !info->listeningPoints.empty();
}

bool IsOwnedByTeam(const Entity& entity, uint32_t team)
{
    // The owner must exist before its team is looked up, so an unowned entity never matches, not
    // even when the team asked for is kNoTeam.
    return entity.GetOwnerID() != Player::InvalidID && CurrentModWorld() != nullptr &&
           CurrentModWorld()->GetPlayerFromID(entity.GetOwnerID()) != nullptr &&
           TeamOfOwner(entity) == team;
}

// A missing extension counts as not secured; ChooseCapturePointForAddOn relies on this null test
// before it uses the pointer.
bool IsSecured(const StrategicPointExt* point)
{
    return point != nullptr && point->GetCaptureState() == StrategicPointExt::CS_Secured;
}

// The connection of the position to the base is neither "cannot be snapped" nor "not reached".
bool IsReachable(const AIPlayer& ai, const Math::Vector3f& position)
{
    const AIPathPlanner* planner = ai.GetPathPlanner();
    const AISectorPath* path = planner != nullptr ? planner->GetSectorPath() : nullptr;
    // Without a planner or a sector path nothing is ruled out, and the position counts as
    // reachable.
    if (path == nullptr)
    {
        return true;
    }
    const AISectorPath::Connection connection = path->GetConnection(position);
    return connection != AISectorPath::kNotPassable && connection != AISectorPath::kNotReached;
}

// No threat map means a threat of 0, so a missing map does not block a choice.
float EnemyThreatAt(const AIPlayer& ai, const Math::Vector3f& position)
{
    const AIThreatMap* map = ai.GetThreatMap();
    return map != nullptr ? map->GetEnemyThreat(position) : 0.0f;
}

bool IsClearOfEnemies(const AIPlayer& ai, const Math::Vector3f& position)
{
    const AIThreatMap* map = ai.GetThreatMap();
    return map == nullptr || map->GetRatingCell(position).clearOfEnemies != 0;
}

// A power point with a resource bag: its rate of power for its owner.
bool GetPowerRate(const AICapturePoint& point, float& rate)
{
    // The rate is left alone when the answer is false, so callers must test the result before
    // using it.
    const Entity* entity = point.GetEntity();
    if (entity == nullptr ||
        AICapturePoint::GetCaptureType(entity) != AICapturePoint::CPT_PowerPoint)
    {
        return false;
    }
    const ResourceExtInfo* resource = QueryResourceExtInfo(*entity->GetBlueprint());
    if (resource == nullptr)
    {
        return false;
    }
    // Precondition: a world exists. Both scoring lambdas meet it, because ChoosePoint scores a
    // point only after its filter, and IsOwnedByTeam in that filter fails without a world.
    const ModWorld* world = CurrentModWorld();
    const ModAlliance& alliance = world->GetAlliance();
    // The size of the owner's team goes into the rate; kNoOwner is passed when the owner id names
    // no player.
    const uint32_t teamPlayers = world->GetPlayerFromID(entity->GetOwnerID()) != nullptr
                                     ? static_cast<uint32_t>(alliance.CountPlayersInTeam(
                                           alliance.GetGameTeamID(entity->GetOwnerID())))
                                     : ResourceExtInfo::kNoOwner;
    rate = resource->GetResourceRate(*entity, kPowerResource, teamPlayers);
    return true;
}

// The conditions both point choices share but their own: valid, with listening points, owned
// by the team.
bool IsOwnedListeningPoint(const AICapturePoint& point, uint32_t team)
{
    const Entity* entity = point.GetEntity();
    return point.IsValid() && entity != nullptr && HasListeningPoints(*entity) &&
           IsOwnedByTeam(*entity, team);
}

// The candidates in list order: at AD_Easy the first, else the best score (ties keep the
// earlier).
template <typename Eligible, typename Score>
AICapturePoint* ChoosePoint(const AIPlayer& ai, Eligible eligible, Score score)
{
    const AICapturePointRegistry* registry = ai.GetCapturePointRegistry();
    if (registry == nullptr)
    {
        return nullptr;
    }
    AICapturePoint* best = nullptr;
    float bestScore = -FLT_MAX;
    for (AICapturePoint* point : registry->GetPoints().GetObjects())
    {
        if (point == nullptr || !eligible(*point))
        {
            continue;
        }
        // The score is not asked for at this level, so list order alone decides among the eligible
        // points.
        if (ai.GetDifficulty() == AITuningInfo::AD_Easy)
        {
            return point;
        }
        const float value = score(*point);
        // The null test takes the first eligible point whatever its score.
        if (best == nullptr || value > bestScore)
        {
            best = point;
            bestScore = value;
        }
    }
    return best;
}

// What the builders could not clear from a site: the positions of the living entities that are
// not the player's or an ally's, or that cannot be moved away. A structure the placement check
// does not see (one that stamps no map) would stop the construction on its site.
std::vector<Math::Vector2f> CollectFixedEntities(const ModPlayer* player)
{
    std::vector<Math::Vector2f> fixed;
    const uint32_t owner = player != nullptr ? player->GetID() : Player::InvalidID;
    if (g_World == nullptr)
    {
        return fixed;
    }
    for (const Entity* entity : g_World->GetEntitiesInIdOrder())
    {
        // Foreign entities are fixed whether or not they could move; the player's and its allies'
        // are fixed only if they fail the move test.
        if (entity->IsAliveAndSpawned() &&
            (!ModMatchRules::Instance().IsOwnedOrAllied(owner, entity->GetOwnerID()) ||
             !HasMoveCapabilityZero(*entity)))
        {
            // The y of the 2D position holds the world z, as it does in IsSiteClearable and in the
            // start of the spiral.
            fixed.push_back({entity->GetPosition().x, entity->GetPosition().z});
        }
    }
    return fixed;
}

// None of them stands inside the structure's box at the spot.
bool IsSiteClearable(const std::vector<Math::Vector2f>& fixed, const Math::Vector2f& half,
                     const Math::Vector3f& spot)
{
    // Compares the entity's position only, not its size, and counts the edges as inside. With half
    // {3, 2} and a spot at x 10, z 20, an entity at x 13, z 22 blocks the site and one at x 13.1,
    // z 20 does not.
    return std::none_of(
        fixed.begin(), fixed.end(),
        [&](const Math::Vector2f& at)
        { return std::fabs(at.x - spot.x) <= half.x && std::fabs(at.y - spot.z) <= half.y; });
}

bool IsRequisitionPoint(const AICapturePoint& point)
{
    return point.GetCaptureType() == AICapturePoint::CPT_RequisitionPoint;
}
}  // namespace

// Spiral placement

bool SearchSpiral(const Math::Vector2f& start, const SpiralSpotTest& test, Math::Vector3f& out)
{
    // The order matters: neighbouring entries are at right angles, which makes the legs wind
    // outwards around the start.
    static constexpr Math::Vector3f kDirections[] = {
        {0.0f, 0.0f, kSpiralStep},
        {kSpiralStep, 0.0f, 0.0f},
        {0.0f, 0.0f, -kSpiralStep},
        {-kSpiralStep, 0.0f, 0.0f},
    };
    // The height stays 0 throughout; only x and z move.
    Math::Vector3f candidate{start.x, 0.0f, start.y};
    out = candidate;
    int32_t run = 1;
    size_t direction = 0;
    uint64_t tested = 0;
    bool found = false;
    // With a step s from (0, 0), run 1 tests (0, s) and (s, s), run 2 tests (s, 0), (s, -s), (0,
    // -s) and (-s, -s), and run 3 goes on with (-s, 0). Runs up to length n test at most n * (n +
    // 1) spots, which is 12 for n = 3.
    while (run <= kSpiralLongestRun && !found)
    {
        // Two runs of each length: one turning +z or -z, then one turning +x or -x.
        for (int32_t leg = 0; leg < 2 && !found; ++leg)
        {
            for (int32_t step = 0; step < run; ++step)
            {
                // Moves before it tests, so the start itself is never tested; a caller that wants
                // the start considered has to test it separately.
                candidate = candidate + kDirections[direction];
                // Written on each step, so a failed search leaves the last tested spot in out;
                // only the return value tells a hit from a miss.
                out = candidate;
                ++tested;
                if (test(candidate))
                {
                    found = true;
                    break;
                }
            }
            // Carried over from one run length to the next: run 1 uses +z and +x, run 2 then uses
            // -z and -x.
            direction = (direction + 1) % 4;
        }
        ++run;
    }
    g_placementStats.spotsTested += tested;
    return found;
}

bool FindPlaceableSpotInSpiral(const ModPlayer* player, const PropertyBagGroup* blueprint,
                               const Math::Vector2f& start, Math::Vector3f& out)
{
    // Blueprints refused here or below for want of structure data leave both out and the
    // statistics untouched.
    if (!IsEntityBlueprint(blueprint) || QueryConstructionExtInfo(*blueprint) == nullptr)
    {
        return false;
    }
    const StructureExtInfo* structure = QueryStructureExtInfo(*blueprint);
    if (structure == nullptr)
    {
        return false;
    }
    // A blueprint with its own extra footprint gets no margin on top: 0.5 there gives 0 here,
    // while 0 there gives 1.5 on both axes.
    const float margin = structure->extraBuildTestFootprint > 0.0f ? 0.0f : kPlacementMargin;
    const float extra[2] = {margin, margin};
    const std::vector<const Entity*> ignore;
    // Started before the entities are collected, so the measured time includes that walk.
    const auto began = std::chrono::steady_clock::now();
    const EntityExtInfo* box = Query<EntityExtInfo>(*blueprint);
    // The box values serve as half sizes around the spot; without box data a half size of 1 is
    // used on both axes.
    const Math::Vector2f half =
        box != nullptr ? Math::Vector2f{box->simBoxX, box->simBoxZ} : Math::Vector2f{1.0f, 1.0f};
    // Collected once per search, since the test below runs for each spot and would otherwise walk
    // the world's entities every time.
    const std::vector<Math::Vector2f> fixed = CollectFixedEntities(player);
    const bool found = SearchSpiral(
        start,
        [&](const Math::Vector3f& spot)
        {
            Math::Matrix43f transform;
            transform.SetIdentityWithTranslation(spot);
            // Both tests must pass, because the placement check can accept a spot where an entity
            // it does not see would still stop the builders. The site test runs second, on spots
            // the check has accepted.
            return CheckBlueprintPlacement(blueprint, ignore, player, transform, false, true, extra,
                                           nullptr) == PR_Ok &&
                   IsSiteClearable(fixed, half, transform.Row(3));
        },
        out);
    // Counts searches that found nothing as well as those that succeeded.
    ++g_placementStats.searches;
    g_placementStats.seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    return found;
}

const PlacementSearchStats& GetPlacementSearchStats()
{
    return g_placementStats;
}

void ResetPlacementSearchStats()
{
    g_placementStats = PlacementSearchStats{};
}

// Construction checks

bool AcceptEventualConstruction(const ConstructionRefusals& refusals)
{
    // An empty list passes. {2, 14} passes because both codes are in the table; {2, 3} fails on
    // the 3, since one code outside the table is enough.
    return std::all_of(refusals.begin(), refusals.end(),
                       [](int32_t code)
                       {
                           return std::find(std::begin(kEventualRefusals),
                                            std::end(kEventualRefusals),
                                            code) != std::end(kEventualRefusals);
                       });
}

bool AcceptImmediateConstruction(const ConstructionRefusals& refusals)
{
    // An empty list and {14} pass, {14, 2} fails. As 14 is in the eventual table too, whatever
    // passes here also passes AcceptEventualConstruction.
    return std::all_of(refusals.begin(), refusals.end(),
                       [](int32_t code) { return code == kImmediateRefusal; });
}

// Runs the player's validation and lets through refusals that may lapse, so true does not mean
// that an order would succeed at this moment.
bool Construction_CanConstruct(const AIPlayer* ai, const PropertyBagGroup* blueprint)
{
    if (ai == nullptr || !IsEntityBlueprint(blueprint))
    {
        return false;
    }
    return AcceptEventualConstruction(ToRefusals(ValidateForHost(*ai, *blueprint)));
}

// Same validation as Construction_CanConstruct, judged by the stricter rule, so for the same state
// true here implies true there.
bool Construction_CanConstructNow(const AIPlayer* ai, const PropertyBagGroup* blueprint)
{
    if (ai == nullptr || !IsEntityBlueprint(blueprint))
    {
        return false;
    }
    return AcceptImmediateConstruction(ToRefusals(ValidateForHost(*ai, *blueprint)));
}

// Validates for one builder entity instead of the player, and does not add the requirement check
// that ValidateForHost makes. CollectConstructibleBlueprints therefore asks both this and
// Construction_CanConstruct.
bool CanBuilderConstruct(const AIPlayer& ai, const Entity& builder,
                         const PropertyBagGroup* blueprint)
{
    if (!IsEntityBlueprint(blueprint))
    {
        return false;
    }
    ConstructionReasons reasons;
    const ConstructionSnapshot snapshot = PredictedSnapshot(ai);
    ValidateEntityConstruction(ai.GetPlayer(), &builder, blueprint, 1, &snapshot, reasons);
    return AcceptEventualConstruction(ToRefusals(reasons));
}

bool CanSquadBuild(const AISquad& squad, const PropertyBagGroup* blueprint, bool strict)
{
    const Squad* game = squad.GetSquad();
    if (game == nullptr || !IsEntityBlueprint(blueprint))
    {
        return false;
    }
    // Strict also demands a permitted builder in the squad; otherwise the general squad check is
    // enough.
    return CanSquadBuildStructure(blueprint, game) &&
           (!strict || SquadHasPermittedBuilder(game, blueprint));
}

// Works in two passes: it gathers the engineers and the structures they list, then keeps the
// structures that both the player and at least one engineer can build. The result follows the
// order in which the structures were first met.
std::vector<const PropertyBagGroup*> CollectConstructibleBlueprints(const AIPlayer& ai)
{
    std::vector<const PropertyBagGroup*> result;
    const ModPlayer* player = ai.GetPlayer();
    const ModWorld* world = CurrentModWorld();
    if (player == nullptr || world == nullptr)
    {
        return result;
    }
    std::vector<const Entity*> builders;
    std::vector<const PropertyBagGroup*> candidates;
    for (uint32_t id : player->GetEntities())
    {
        const Entity* entity = world->GetEntityFromID(id);
        const EngineerExtInfo* engineer =
            entity != nullptr && IsEntityBlueprint(entity->GetBlueprint())
                ? QueryEngineerExtInfo(*entity->GetBlueprint())
                : nullptr;
        if (engineer == nullptr)
        {
            continue;
        }
        builders.push_back(entity);
        for (const PropertyBagGroup* structure : engineer->structures)
        {
            // Several engineers can list the same structure, so repeats are dropped here and each
            // structure is validated and returned once.
            if (structure != nullptr &&
                std::find(candidates.begin(), candidates.end(), structure) == candidates.end())
            {
                candidates.push_back(structure);
            }
        }
    }
    for (const PropertyBagGroup* structure : candidates)
    {
        // The player test runs once per structure and spares the builder tests when it fails. Any
        // gathered engineer may satisfy the second test, not just the one that listed the
        // structure.
        if (Construction_CanConstruct(&ai, structure) &&
            std::any_of(builders.begin(), builders.end(),
                        [&](const Entity* builder)
                        { return CanBuilderConstruct(ai, *builder, structure); }))
        {
            result.push_back(structure);
        }
    }
    return result;
}

// Unfinished structures

bool IsStructureClaimed(const AIPlayer& ai, const Entity& entity)
{
    for (const AIPlayer::TaskEntry& entry : ai.GetTasks())
    {
        const AIConstructionTask* task = AsConstructionTask(entry.task.get());
        // A task that is not active claims nothing, so its structure stays open to others.
        if (task == nullptr || !task->IsActive())
        {
            continue;
        }
        if (task->GetStructure() == &entity)
        {
            return true;
        }
        // Covers a structure the task does not point to: the same blueprint less than
        // kClaimDistance from the task's build position is enough. Squared lengths avoid a square
        // root, and a distance of exactly kClaimDistance does not count.
        if (task->GetEffectiveBlueprint() == entity.GetBlueprint() &&
            Math::LengthSq(task->GetBuildPosition() - entity.GetPosition()) <
                kClaimDistance * kClaimDistance)
        {
            return true;
        }
    }
    return false;
}

// Walks the whole entity list, as its visitor keeps returning true;
// HasUnclaimedIncompleteStructure is cheaper for a yes or no.
uint32_t Construction_IncompleteStructuresCount(const AIPlayer& ai)
{
    uint32_t count = 0;
    ForEachUnclaimedIncomplete(ai,
                               [&count](const Entity&)
                               {
                                   ++count;
                                   return true;
                               });
    return count;
}

bool HasUnclaimedIncompleteStructure(const AIPlayer& ai)
{
    bool found = false;
    ForEachUnclaimedIncomplete(ai,
                               [&found](const Entity&)
                               {
                                   found = true;
                                   // False ends the walk at the first hit.
                                   return false;
                               });
    return found;
}

// Appends to out without clearing it, in the order of the player's entity list. The pointers are
// borrowed from the world.
void CollectUnclaimedIncompleteStructures(const AIPlayer& ai, std::vector<const Entity*>& out)
{
    ForEachUnclaimedIncomplete(ai,
                               [&out](const Entity& entity)
                               {
                                   out.push_back(&entity);
                                   return true;
                               });
}

// Orders unattended structures destroyed where the combined threat is above the threshold; a
// threat equal to it spares them. Nothing happens without a command proxy or a threat map.
void Construction_ScuttleIncompleteThreatenedBuildings(AIPlayer& ai, float threshold)
{
    CommandProxy* proxy = ai.GetCommandProxy();
    const AIThreatMap* map = ai.GetThreatMap();
    if (proxy == nullptr || map == nullptr)
    {
        return;
    }
    // Filled during the walk and acted on afterwards, so no command is sent while the player's
    // entity list is being iterated.
    std::vector<const Entity*> doomed;
    ForEachUnclaimedIncomplete(ai,
                               [&](const Entity& entity)
                               {
                                   if (entity.HasEntityFlag(Entity::EF_Alive) &&
                                       map->GetCombinedThreat(entity.GetPosition()) > threshold)
                                   {
                                       doomed.push_back(&entity);
                                   }
                                   return true;
                               });
    for (const Entity* entity : doomed)
    {
        proxy->Send(WorldDoCommandEntity(CMD_Destroy, false, ai.GetPlayer(), *entity));
    }
}

// Goes by tasks rather than by structures on the ground: a construction task without an effective
// blueprint counts, whether active or not.
uint32_t Task_CountIncompleteStructure(const AIPlayer& ai)
{
    uint32_t count = 0;
    for (const AIPlayer::TaskEntry& entry : ai.GetTasks())
    {
        const AIConstructionTask* task = AsConstructionTask(entry.task.get());
        count += task != nullptr && task->GetEffectiveBlueprint() == nullptr ? 1u : 0u;
    }
    return count;
}

// Costs

float GetTimeToAfford(const ResourceAmount& available, const ResourceAmount& cost,
                      const ResourceAmount& income)
{
    // With available {100, 10}, cost {160, 10} and income {0.5, 0.2}, the shortfall is {60, 0},
    // the rates are 5 and 2 per second and the times 12 and 0, so the answer is 12.
    const ResourceAmount shortfall = cost - available;
    float longest = -FLT_MAX;
    for (size_t kind = 0; kind < 2; ++kind)
    {
        const float rate = income[kind] * kIncomeTicksPerSecond;
        // A zero rate yields FLT_MAX instead of a division by zero.
        const float time = rate == 0.0f ? FLT_MAX : shortfall[kind] / rate;
        longest = std::max(longest, time);
    }
    // The slower resource decides. With positive rates, a result of zero or less means that both
    // are covered already.
    return longest;
}

ResourceAmount GetIncomeRates(const ModPlayer* player)
{
    return player != nullptr ? player->GetIncome() : ResourceAmount{};
}

// Where to build

bool GetHomePosition(const AIPlayer& ai, Math::Vector3f& out)
{
    // Without own stats out is left as it was, so the result must be tested before the position is
    // used.
    AIPlayerStats* own = ai.GetOwnStats();
    if (own == nullptr)
    {
        return false;
    }
    out = own->GetBasePosition();
    return true;
}

AICapturePoint* ChooseCapturePointToSecure(const AIPlayer& ai)
{
    const uint32_t team = ai.GetTeamID();
    const bool easy = ai.GetDifficulty() == AITuningInfo::AD_Easy;
    return ChoosePoint(
        ai,
        [&](const AICapturePoint& point)
        {
            if (!IsOwnedListeningPoint(point, team))
            {
                return false;
            }
            const Math::Vector3f at = point.GetPosition();
            // Takes points still to be secured, including one without the extension. Requisition
            // points are left out except at the easy level, and an enemy threat above 0 rules a
            // point out at any level.
            return !IsSecured(GetEntityStrategicPointExt(point.GetEntity())) &&
                   (easy || !IsRequisitionPoint(point)) && !(EnemyThreatAt(ai, at) > 0.0f) &&
                   IsReachable(ai, at);
        },
        [](const AICapturePoint& point)
        {
            float rate = 0.0f;
            // A rate of 0.01 gives 0.01 * 600 + 5 = 11. Points without a power rate tie at 0, so
            // among them the first in the list wins.
            return GetPowerRate(point, rate) ? rate * kPowerRateWeight + kSecurePowerBonus : 0.0f;
        });
}

// Counterpart of ChooseCapturePointToSecure for the next stage: it takes the team's points that
// are already secured and can still accept an add-on, so the two never compete for the same point
// in the same state.
AICapturePoint* ChooseCapturePointForAddOn(const AIPlayer& ai)
{
    const uint32_t team = ai.GetTeamID();
    const bool easy = ai.GetDifficulty() == AITuningInfo::AD_Easy;
    return ChoosePoint(
        ai,
        [&](const AICapturePoint& point)
        {
            if (!IsOwnedListeningPoint(point, team))
            {
                return false;
            }
            const StrategicPointExt* strategic = GetEntityStrategicPointExt(point.GetEntity());
            const Math::Vector3f at = point.GetPosition();
            // IsSecured is false for null, so it has to come before the CanAddAddon call. The
            // position must also be clear of enemies, which the choice of a point to secure does
            // not ask for.
            return IsSecured(strategic) && strategic->CanAddAddon() && IsClearOfEnemies(ai, at) &&
                   (easy || !IsRequisitionPoint(point)) && !(EnemyThreatAt(ai, at) > 0.0f) &&
                   IsReachable(ai, at);
        },
        [](const AICapturePoint& point)
        {
            float rate = 0.0f;
            if (!GetPowerRate(point, rate))
            {
                return 0.0f;
            }
            const StrategicPointExt* strategic = GetEntityStrategicPointExt(point.GetEntity());
            const float addons =
                strategic != nullptr ? static_cast<float>(strategic->CountAddons()) : 0.0f;
            // Existing add-ons weigh heavily: two of them at a rate of 0.01 give 10 + 6 + 1 = 17,
            // while none at a rate of 0.02 gives 0 + 12 + 1 = 13.
            return addons * kAddOnCountWeight + rate * kPowerRateWeight + kAddOnPowerBonus;
        });
}

bool FindDefenceMilitaryPoint(const AIPlayer& ai, Math::Vector3f& out, int32_t buildStyle,
                              const PropertyBagGroup* blueprint, int32_t typeIndex)
{
    const AISquadRegistry* registry = ai.GetSquadRegistry();
    if (registry == nullptr)
    {
        return false;
    }
    // The first target that passes is taken, so the order of the registry's list acts as the
    // priority.
    for (const MilitaryTarget& entry : registry->GetTargets(AISquadRegistry::MTARGET_Defend))
    {
        const AIStatsMilitaryPoint* point = entry.GetPoint();
        if (point == nullptr || !point->IsValid())
        {
            continue;
        }
        // A range test on the enum, so it depends on the order of declaration: a kind inserted
        // between MPK_HQ and MPK_SupportStructure would be barred for mines as well.
        if (buildStyle == AIConstructionTask::BS_Mines &&
            point->GetKind() >= AIStatsMilitaryPoint::MPK_HQ &&
            point->GetKind() <= AIStatsMilitaryPoint::MPK_SupportStructure)
        {
            continue;
        }
        const Math::Vector3f at = point->GetPosition();
        // IsDefenceNear runs a collision query, so it comes after the map and path lookups and is
        // skipped when one of them already rules the point out.
        if (EnemyThreatAt(ai, at) > 0.0f || !IsReachable(ai, at) ||
            IsDefenceNear(at, ai.GetTeamID(), blueprint, typeIndex))
        {
            continue;
        }
        out = at;
        return true;
    }
    return false;
}

bool IsDefenceNear(const Math::Vector3f& position, uint32_t team, const PropertyBagGroup* blueprint,
                   int32_t typeIndex)
{
    const ModWorld* world = CurrentModWorld();
    if (world == nullptr)
    {
        return false;
    }
    // Limits the query to players allied to the team, so enemy defences close by do not count.
    const uint32_t allies =
        GetPlayerMaskByRelationship(static_cast<ModAlliance::TeamID>(team), ModAlliance::R_ALLY);
    std::vector<CollisionSystem::Hit> hits;
    world->GetCollisionSystem().QueryEntities(Math::Spheref{position, kDefenceRadius}, allies, hits,
                                              nullptr, nullptr, CollisionSystem::HitOrder::ById);
    return std::any_of(
        hits.begin(), hits.end(),
        [&](const CollisionSystem::Hit& hit)
        {
            const PropertyBagGroup* own =
                hit.entity != nullptr ? hit.entity->GetBlueprint() : nullptr;
            if (own == nullptr)
            {
                return false;
            }
            // Blueprints are compared by pointer. A null argument matches nothing here, as
            // entities without a blueprint have been turned away above.
            if (own == blueprint)
            {
                return true;
            }
            const TypeExtInfo* type = IsEntityBlueprint(own) ? QueryTypeExtInfo(*own) : nullptr;
            // A negative type index switches this test off and leaves only the blueprint
            // comparison.
            return typeIndex >= 0 && type != nullptr && type->HasUnitTypeIndex(typeIndex);
        });
}

// Checks one given point without ranking it: threat, reachability and difficulty play no part, so
// a caller that cares about those has to test them itself.
bool IsCapturePointUsable(const AIPlayer& ai, const AICapturePoint* point)
{
    if (point == nullptr || !point->IsValid() || point->GetEntity() == nullptr)
    {
        return false;
    }
    const Entity& entity = *point->GetEntity();
    if (!HasListeningPoints(entity))
    {
        return false;
    }
    // Unowned points pass, unlike in the two choices above, which demand an owner on the team.
    if (entity.GetOwnerID() != Player::InvalidID && TeamOfOwner(entity) != ai.GetTeamID())
    {
        return false;
    }
    const StrategicPointExt* strategic = GetEntityStrategicPointExt(&entity);
    // Fails once the point has secure entities or constructions. A point without the extension has
    // neither to report and passes.
    return strategic == nullptr ||
           (!strategic->HasSecureEntities() && !strategic->HasConstructions());
}
