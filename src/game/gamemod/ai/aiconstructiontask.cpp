/*
 * Two tasks by which the computer player puts up structures: one walks a squad to a spot and has
 * it build there, the other orders a structure directly on a capture point or its add-on host,
 * with no squad. For both, TryStart reserves what the task needs, GetInitialState picks the first
 * state, and the state callbacks registered by AddStates then drive it until one returns
 * STATE_DONE. The squad task passes from placement through the walk to construction, or to helping
 * finish an existing structure, and falls back to placement when the spot is blocked on arrival.
 * The chosen position, the facing and the failure count are members that carry over from state to
 * state. Capture points are held for the life of a task and let go in ReleaseResources.
 */
#include "game/gamemod/ai/aiconstructiontask.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/target/target.h"
#include "engine/debug/format.h"
#include "engine/math/basis.h"
#include "engine/math/matrix.h"
#include "game/gamemod/ai/aicapturepoint.h"
#include "game/gamemod/ai/aicombatsupport.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aicommandsender.h"
#include "game/gamemod/ai/aiconstructionsupport.h"
#include "game/gamemod/ai/aiestimates.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aiplayerstats.h"
#include "game/gamemod/ai/aisharedstatistics.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/ai/aisquadregistry.h"
#include "game/gamemod/ai/aithreatmap.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/playerfow.h"
#include "game/gamemod/mod/structureplacement.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/constructionextinfo.h"
#include "game/gamemod/simulation/propertybags/costextinfo.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/squadstateconstruction.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemodui/commandproxy.h"

namespace
{
constexpr Math::Vector3f kUp{0.0f, 1.0f, 0.0f};
constexpr Math::Vector3f kNorth{0.0f, 0.0f, 1.0f};
// The approach search of a facing: its step limit and the ring the approach point lies in.
constexpr int32_t kApproachSearchSteps = 600;
// Squares of 8 and 35, so the search can compare squared distances and take a root only for the
// point it accepts. Both comparisons are strict: a node exactly 8 or 35 away is refused.
constexpr float kApproachNearSq = 64.0f;
constexpr float kApproachFarSq = 1225.0f;

// A null squad, an invalid one or one without an AI player reads as not fighting. The states
// therefore cannot use this to notice a lost squad and test for that separately.
int32_t CombatStatusOf(const AISquad* squad)
{
    return squad != nullptr && squad->IsValid() && squad->GetAIPlayer() != nullptr
               ? GetSquadCombatStatus(squad, *squad->GetAIPlayer(), false)
               : SQUADCOMBAT_None;
}

// Never returns null, because the result goes straight into a %s of the debug summaries.
const char* BlueprintFile(const PropertyBagGroup* blueprint)
{
    return blueprint != nullptr ? blueprint->GetFilename().c_str() : "";
}

// The record holds its name in a fixed buffer; snprintf cuts a longer name to fit and still ends
// it with a zero.
void SetName(AITaskState::Record& record, const char* name)
{
    std::snprintf(record.name.data(), record.name.size(), "%s", name);
}

// Drops the height: the second component of the result is the world z, not y. For example (10, 3,
// 20) becomes (10, 20).
Math::Vector2f Horizontal(const Math::Vector3f& position)
{
    return {position.x, position.z};
}

// The world's placement check of the blueprint at the position, facing along `facing`.
bool IsPlaceableFacing(const PropertyBagGroup* blueprint, const ModPlayer* player,
                       const Math::Vector3f& position, const Math::Vector3f& facing)
{
    Math::Matrix43f transform;
    // The look-at point is one facing vector away from the position, so `facing` has to be
    // non-zero and not parallel to kUp, or the two directions would not define an orientation.
    Math::Matrix43LookAt(position + facing, transform, position, kUp);
    return CheckBlueprintPlacement(blueprint, {}, player, transform, true, true, nullptr,
                                   nullptr) == PR_Ok;
}

// The entity the squad's construction state builds, when it is in that state.
const Entity* ConstructionTargetOf(const Squad& squad)
{
    const SquadController* controller = squad.GetController();
    const BaseState* state =
        controller != nullptr ? controller->GetStateProcessor().GetCurrentState() : nullptr;
    // The state is identified by its id before the cast. Null is also the answer while the state
    // has no target entity yet, and UpdateConstruct then simply asks again on its next update.
    if (state == nullptr || state->GetStateID() != SSID_Construction)
    {
        return nullptr;
    }
    const auto* construction = dynamic_cast<const SquadStateConstruction*>(state);
    return construction != nullptr ? construction->GetTarget().GetEntity() : nullptr;
}

// The unit horizontal direction from the build position to the first point of the approach,
// walked back from its end, 8 to 35 m away with a clear line to the build position.
bool FindFacingTowardsApproach(AIPlayer& ai, const Entity& builder,
                               const Math::Vector3f& buildPosition, const Math::Vector3f& target,
                               Math::Vector3f& facing)
{
    AIPathPlanner* planner = ai.GetPathPlanner();
    if (planner == nullptr || builder.GetBlueprint() == nullptr)
    {
        return false;
    }
    // The path runs from the build position to the target, not from where the builder stands; the
    // builder supplies its blueprint for the path search and later itself for the line test.
    Target destination;
    destination.SetPosition(target);
    AIPathResult result = AIPR_Failed;
    AINodePath path;
    planner->FindNodePath(-1, *builder.GetBlueprint(), Horizontal(buildPosition), destination,
                          result, path, kApproachSearchSteps);
    // A partial path is good enough, since only nodes within 35 m of the build position are of
    // interest. With fewer than two nodes there is nothing besides the start to face towards.
    if ((result != AIPR_Found && result != AIPR_Partial) || path.nodes.size() < 2)
    {
        return false;
    }
    Target build;
    build.SetPosition(buildPosition);
    // Counts down to 1, so the start node is never considered and the unsigned index cannot wrap
    // below zero; the size check above makes the first index at least 1. With nodes 10, 20, 30 and
    // 40 m away, the one at 40 fails (1600 is over 1225) and the one at 30 is taken if its line is
    // clear.
    for (size_t index = path.nodes.size() - 1; index >= 1; --index)
    {
        Math::Vector3f point;
        if (!AIPathPlanner::GetNodePosition(path, index, point))
        {
            continue;
        }
        const float dx = point.x - buildPosition.x;
        const float dz = point.z - buildPosition.z;
        const float distanceSq = dx * dx + dz * dz;
        // A false from CheckLineOfFire counts as a clear line. The distance limits come first, so
        // the line test runs just for nodes inside the ring.
        if (distanceSq > kApproachNearSq && distanceSq < kApproachFarSq &&
            !CheckLineOfFire(&builder, point, build, nullptr))
        {
            // The length is above 8 here, so the division is well defined. An offset of dx 18 and
            // dz 24 gives 900, a length of 30 and the facing (0.6, 0, 0.8).
            const float length = std::sqrt(distanceSq);
            facing = {dx / length, 0.0f, dz / length};
            return true;
        }
    }
    return false;
}
}  // namespace

// AIConstructionTaskInfo

AIConstructionTask::AIConstructionTaskInfo::AIConstructionTaskInfo(
    int32_t stateId, int32_t buildStyle, const PropertyBagGroup* blueprint, const Entity* structure,
    const Entity* securedEntity, const Math::Vector3f& defencePosition,
    const AITaskMoveData& moveData)
    : AITaskInfo(AITask::TASK_Construction, stateId),
      m_buildStyle(buildStyle),
      m_blueprint(blueprint),
      m_structure(structure),
      m_securedEntity(securedEntity),
      m_defencePosition(defencePosition),
      m_moveData(moveData)
{
}

// AIConstructionTask

AIConstructionTask::AIConstructionTask(AIPlayer* owner, int32_t buildStyle, float priority,
                                       const PropertyBagGroup* blueprint)
    : AISquadTask(owner, priority, AICombatSupport::GetTick()),
      m_buildStyle(buildStyle),
      m_blueprint(blueprint),
      m_placed(buildStyle == BS_IncompleteStructure),
      m_defenceType(FindFamilyTypeIndex(FamilyManager::kTypeUnitClass, kDefenceTypeName))
{
    // A BS_IncompleteStructure task starts with m_placed already true, because its structure
    // stands in the world before the task exists. The other styles set the flag in UpdateConstruct
    // once the squad has begun a structure.
    AddStates();
}

// Counts a structure that was completed without an update having noticed it, for instance when the
// task is destroyed between two updates. ReleaseResources called from here runs this class's
// version, which lets go of both the squad and the capture point.
AIConstructionTask::~AIConstructionTask()
{
    NoteFinished();
    SetLastResult(SR_Done);
    ReleaseResources();
}

const char* AIConstructionTask::GetBuildStyleName(int32_t buildStyle)
{
    switch (buildStyle)
    {
        case BS_Secure:
            return "BS_Secure";
        case BS_NearBase:
            return "BS_NearBase";
        case BS_Defend:
            return "BS_Defend";
        case BS_Mines:
            return "BS_Mines";
        case BS_Fence:
            return "BS_Fence";
        case BS_IncompleteStructure:
            return "BS_IncompleteStructure";
        default:
            return "BS_Unknown";
    }
}

// For BS_IncompleteStructure m_blueprint is null after TryStart, so the blueprint is read from the
// structure itself. It turns null when the structure is gone or was never chosen, so callers must
// handle null.
const PropertyBagGroup* AIConstructionTask::GetEffectiveBlueprint() const
{
    if (m_buildStyle == BS_IncompleteStructure)
    {
        const Entity* structure = m_structure.Get();
        return structure != nullptr ? structure->GetBlueprint() : nullptr;
    }
    return m_blueprint;
}

// An entity without a construction extension counts as finished as soon as it is alive and
// spawned. A dead, unspawned or missing structure never does.
bool AIConstructionTask::IsStructureFinished() const
{
    const Entity* structure = m_structure.Get();
    const ConstructionExt* construction =
        structure != nullptr ? GetEntityConstructionExt(*structure) : nullptr;
    return structure != nullptr && structure->IsAliveAndSpawned() &&
           (construction == nullptr || !construction->HasConstructionLeft());
}

// Called when a build command completes and again from the destructor; m_counted ensures that one
// task adds at most one structure to the player's count.
void AIConstructionTask::NoteFinished()
{
    if (!m_counted && GetAIPlayer() != nullptr && IsStructureFinished())
    {
        m_counted = true;
        GetAIPlayer()->CountStructureBuilt();
    }
}

int32_t AIConstructionTask::Now() const
{
    return AICombatSupport::GetTick();
}

void AIConstructionTask::AddStates()
{
    // The callbacks receive the machine they run on instead of capturing the task. The static cast
    // holds because these records are added to this task's own machine.
    const auto self = [](AITaskState& machine) -> AIConstructionTask&
    { return static_cast<AIConstructionTask&>(machine); };

    Record find;
    find.id = STATE_FindPlacement;
    find.enter = [self](AITaskState& machine) { self(machine).EnterFindPlacement(); };
    find.update = [self](AITaskState& machine) { return self(machine).UpdateFindPlacement(); };
    find.getTacticClass = [](AITaskState&) { return 2; };
    find.canShuffle = [](AITaskState&) { return true; };
    SetName(find, "STATE_FindPlacement");
    AddState(std::move(find));

    Record move;
    move.id = STATE_Move;
    // The forwarding is set up first; enter and update are assigned afterwards, so the versions
    // below are the ones that stand.
    ForwardToSubMachine(move, GetMoveState());
    move.getTacticClass = [](AITaskState&) { return 2; };
    move.enter = [self](AITaskState& machine)
    {
        AIConstructionTask& task = self(machine);
        Target destination;
        // m_buildPosition is read on entry, so it must be set before the state changes to
        // STATE_Move: TryStart does that for an unfinished structure, ComputeConstructionPlacement
        // for the other styles.
        destination.SetPosition(task.m_buildPosition);
        task.GetMoveState().Start(destination, AICombatSupport::GetTaskAP(task), MOVE_Plain, false,
                                  nullptr);
        task.SetCurrentSubState(&task.GetMoveState());
    };
    move.update = [self](AITaskState& machine) { return self(machine).UpdateMove(); };
    SetName(move, "STATE_Move");
    AddState(std::move(move));

    Record construct;
    construct.id = STATE_Construct;
    construct.enter = [self](AITaskState& machine) { self(machine).QueueConstruct(); };
    construct.update = [self](AITaskState& machine) { return self(machine).UpdateConstruct(); };
    construct.getTacticClass = [](AITaskState&) { return 1; };
    construct.canShuffle = [](AITaskState&) { return false; };
    SetName(construct, "STATE_Construct");
    AddState(std::move(construct));

    Record repair;
    repair.id = STATE_RepairAndFinish;
    repair.enter = [self](AITaskState& machine)
    {
        AIConstructionTask& task = self(machine);
        // Without a squad or a living structure nothing is queued, and UpdateRepairAndFinish then
        // ends the task on its first update.
        if (AISquad* squad = task.GetSquadResource(); squad != nullptr && task.m_structure)
        {
            squad->GetTaskSender().AddCommand(
                std::make_unique<AICommand_SquadHelpConstruct>(task.m_structure));
        }
    };
    repair.update = [self](AITaskState& machine) { return self(machine).UpdateRepairAndFinish(); };
    repair.getTacticClass = [](AITaskState&) { return 1; };
    repair.canShuffle = [](AITaskState&) { return false; };
    SetName(repair, "STATE_RepairAndFinish");
    AddState(std::move(repair));
}

// Choosing a squad

bool AIConstructionTask::MatchesRememberedConstruction(const AISquad& squad) const
{
    const AITaskInfo* info = squad.GetRememberedTaskInfo();
    if (info == nullptr || info->GetTaskType() != TASK_Construction)
    {
        return false;
    }
    // The cast is valid only because the task type was checked above; remembered infos of other
    // tasks have a different class.
    const auto& remembered = static_cast<const AIConstructionTaskInfo&>(*info);
    if (remembered.GetBuildStyle() != m_buildStyle)
    {
        return false;
    }
    switch (m_buildStyle)
    {
        case BS_Secure:
        case BS_IncompleteStructure:
        {
            const Entity* entity = m_buildStyle == BS_Secure ? remembered.GetSecuredEntity()
                                                             : remembered.GetStructure();
            return entity != nullptr && entity->GetPosition() == m_buildPosition;
        }
        case BS_NearBase:
            return remembered.GetBlueprint() == m_blueprint;
        case BS_Defend:
        case BS_Mines:
            return remembered.GetBlueprint() == m_blueprint &&
                   remembered.GetDefencePosition() == m_defencePosition;
        // Styles without a case, BS_Fence among them, never match and so never earn the remembered
        // bonus.
        default:
            return false;
    }
}

// Returns the eligible squad with the lowest score, or null when none qualifies. It only chooses:
// the caller has to acquire the squad. `strict` is passed on to CanSquadBuild and is false just
// for helping with a structure that already stands.
AISquad* AIConstructionTask::FindBestConstructionSquad(const Math::Vector3f& position,
                                                       const PropertyBagGroup* blueprint,
                                                       bool strict) const
{
    const AIPlayer* ai = GetAIPlayer();
    const AISquadRegistry* registry = ai != nullptr ? ai->GetSquadRegistry() : nullptr;
    if (registry == nullptr || ai->GetPlayer() == nullptr)
    {
        return nullptr;
    }
    AISquad* best = nullptr;
    float bestScore = FLT_MAX;
    for (AISquad* squad : registry->GetSquads().GetObjects())
    {
        if (squad == nullptr || squad->IsLocked() || !squad->IsValid() ||
            !ai->GetPlayer()->CanControlSquad(squad->GetSquad(), false) ||
            !CanSquadBuild(*squad, blueprint, strict))
        {
            continue;
        }
        // Another construction task would lose its builder half-way.
        const AITask* holder = squad->GetTask();
        // A squad held by this very task stays eligible, so starting again can keep the same
        // builders. Squads held by other kinds of task can be taken over.
        if (holder != nullptr && holder != this && holder->GetTaskType() == TASK_Construction)
        {
            continue;
        }
        // A squad that is after a valid military target or in any combat status is left alone,
        // since the task's own states would drop it again as soon as it fights.
        const AIStatsMilitaryPoint* target = squad->GetMilitaryTarget();
        if ((target != nullptr && target->IsValid()) || CombatStatusOf(squad) != SQUADCOMBAT_None)
        {
            continue;
        }
        // The score is a squared distance, and the bonus is subtracted from that square. Squads 30
        // and 40 units away score 900 and 1600, so the farther one wins if it remembers this
        // construction and the bonus exceeds 700. A score may go below zero.
        float score = Math::LengthSq(AICombatSupport::GetSquadPosition(*squad) - position);
        if (MatchesRememberedConstruction(*squad))
        {
            score -= kRememberedBonus;
        }
        // The first candidate is taken whatever its score; on a tie the squad earlier in the
        // registry stays.
        if (best == nullptr || score < bestScore)
        {
            best = squad;
            bestScore = score;
        }
    }
    return best;
}

// Starting

int32_t AIConstructionTask::TryStart(const ResourceAmount& available)
{
    // SC_Ready means that the squad, and for BS_Secure the point too, is held by this task.
    // SC_NotNow and SC_GiveUp are returned before anything is acquired, so a refusal leaves no new
    // hold behind. Keep that order when adding a style.
    AIPlayer* ai = GetAIPlayer();
    const AISquadRegistry* registry = ai != nullptr ? ai->GetSquadRegistry() : nullptr;
    if (registry == nullptr || registry->GetSquads().GetObjects().empty())
    {
        return SC_NotNow;
    }
    if (m_buildStyle == BS_IncompleteStructure)
    {
        // This check is what allows front() below: the collected list must hold at least one
        // structure. The first one in the order of the player's entities is taken, not the
        // nearest.
        if (!HasUnclaimedIncompleteStructure(*ai))
        {
            return SC_GiveUp;
        }
        std::vector<const Entity*> structures;
        CollectUnclaimedIncompleteStructures(*ai, structures);
        const Entity* structure = structures.front();
        // Set before the squad search, because MatchesRememberedConstruction compares a remembered
        // structure's position with m_buildPosition.
        m_buildPosition = structure->GetPosition();
        AISquad* squad =
            FindBestConstructionSquad(m_buildPosition, structure->GetBlueprint(), false);
        if (squad == nullptr)
        {
            return SC_NotNow;
        }
        AcquireSquad(squad);
        m_structure = ConstEntityPointer(structure);
        // With no blueprint GetCost returns zero, and the effective blueprint comes from the
        // structure. This branch also returns before the affordability test, so finishing a
        // structure never waits for resources.
        m_blueprint = nullptr;
        return SC_Ready;
    }
    if (m_blueprint == nullptr)
    {
        return SC_GiveUp;
    }
    const ResourceAmount cost = GetCost();
    // A shortfall alone does not stop the task, only one that would take longer than
    // kAffordWaitSeconds to fill. With a cost of 200, 150 in stock and an income of 0.5 per tick,
    // the missing 50 take 100 ticks, which is 10 seconds.
    if (ResourceAmount::FirstShortfall(cost, available) < ResourceAmount::kKinds &&
        GetTimeToAfford(available, cost, GetIncomeRates(ai->GetPlayer())) > kAffordWaitSeconds)
    {
        return SC_NotNow;
    }
    switch (m_buildStyle)
    {
        case BS_NearBase:
        {
            Math::Vector3f home;
            if (!GetHomePosition(*ai, home))
            {
                // Nowhere to build near: the host has no base of its own.
                return SC_GiveUp;
            }
            AISquad* squad = FindBestConstructionSquad(home, m_blueprint, true);
            if (squad == nullptr)
            {
                return SC_NotNow;
            }
            AcquireSquad(squad);
            return SC_Ready;
        }
        case BS_Secure:
        {
            AICapturePoint* point = ChooseCapturePointToSecure(*ai);
            // A point held by another task makes this one wait, while a hold of its own from an
            // earlier start does not count against it.
            if (point != nullptr && point->IsHeld() && point->GetTask() != this)
            {
                return SC_NotNow;
            }
            AISquad* squad = point != nullptr ? FindBestConstructionSquad(point->GetPosition(),
                                                                          m_blueprint, true)
                                              : nullptr;
            if (squad == nullptr)
            {
                return SC_NotNow;
            }
            AcquireSquad(squad);
            // The old hold is dropped before the new one is taken. The chosen point may be the one
            // already held, and releasing after Acquire would undo the new hold.
            DropSecuredPoint();
            point->Acquire(this);
            m_securedPoint = point;
            return SC_Ready;
        }
        case BS_Defend:
        case BS_Mines:
        {
            Math::Vector3f position;
            if (!FindDefenceMilitaryPoint(*ai, position, m_buildStyle, m_blueprint, m_defenceType))
            {
                return SC_NotNow;
            }
            AISquad* squad = FindBestConstructionSquad(position, m_blueprint, true);
            if (squad == nullptr)
            {
                return SC_NotNow;
            }
            // Stored only once a squad is found; ComputeConstructionPlacement later centres its
            // spiral on this position.
            m_defencePosition = position;
            AcquireSquad(squad);
            return SC_Ready;
        }
        case BS_Fence:
            // A fence has no placement of its own: give up without taking a squad.
            return SC_GiveUp;
        default:
            return SC_NotNow;
    }
}

// Placement

int32_t AIConstructionTask::ComputeConstructionPlacement()
{
    AIPlayer* ai = GetAIPlayer();
    const ModPlayer* player = ai != nullptr ? ai->GetPlayer() : nullptr;
    switch (m_buildStyle)
    {
        case BS_Secure:
        {
            // Securing allows one spot only, the point's own position. There is no other spot to
            // try, so a refusal is PS_Failed, which ends the task at once instead of being retried
            // like PS_NotFound.
            if (!IsCapturePointUsable(*ai, m_securedPoint))
            {
                return PS_Failed;
            }
            const Math::Vector3f spot = m_securedPoint->GetPosition();
            if (!IsPlaceableFacing(m_blueprint, player, spot, kNorth))
            {
                return PS_Failed;
            }
            m_buildPosition = spot;
            return PS_Found;
        }
        case BS_NearBase:
        {
            Math::Vector3f home;
            if (!GetHomePosition(*ai, home))
            {
                return PS_Failed;
            }
            // The search writes the last spot it tested into m_buildPosition even when it fails,
            // so the member is meaningful only after PS_Found.
            return FindPlaceableSpotInSpiral(player, m_blueprint, Horizontal(home), m_buildPosition)
                       ? PS_Found
                       : PS_NotFound;
        }
        case BS_Defend:
            // TryStart looked for a nearby defence too, but another may have been put up since.
            // Mines skip this test and go straight to the spiral.
            if (IsDefenceNear(m_defencePosition, ai->GetTeamID(), m_blueprint, m_defenceType))
            {
                return PS_Failed;
            }
            [[fallthrough]];
        case BS_Mines:
            return FindPlaceableSpotInSpiral(player, m_blueprint, Horizontal(m_defencePosition),
                                             m_buildPosition)
                       ? PS_Found
                       : PS_NotFound;
        default:
            return PS_Failed;
    }
}

// Spot failures and facing failures share one counter, and a success does not reset it. Below the
// limit the task goes back to waiting in STATE_FindPlacement; at the limit it ends, and `giveUp`
// decides whether this last failure also marks the task as given up.
int32_t AIConstructionTask::CountPlacementFailure(bool giveUp)
{
    ++m_placementFailures;
    if (m_placementFailures < kMaxPlacementFailures)
    {
        return STATE_FindPlacement;
    }
    m_gaveUp = m_gaveUp || giveUp;
    return STATE_DONE;
}

// Returns the next state: STATE_Move with position and facing set, STATE_FindPlacement to try
// again later, or STATE_DONE. It changes members and may count a failure, so it must run once per
// attempt and not as a query.
int32_t AIConstructionTask::PlaceConstruction()
{
    if (m_buildStyle == BS_IncompleteStructure)
    {
        // An unfinished structure already has its place, so there is nothing to search for.
        m_gaveUp = true;
        return STATE_DONE;
    }
    const int32_t status = ComputeConstructionPlacement();
    if (status == PS_Failed)
    {
        return STATE_DONE;
    }
    if (status == PS_NotFound)
    {
        return CountPlacementFailure(true);
    }
    // The default has to be set first: ComputeConstructionFacing reports success without touching
    // m_facing when the blueprint cannot be turned, and a facing from an earlier attempt would
    // otherwise remain.
    m_facing = kNorth;
    if (!ComputeConstructionFacing())
    {
        m_facing = kNorth;
        // A spot was found but no direction, so reaching the limit this way ends the task without
        // setting m_gaveUp.
        return CountPlacementFailure(false);
    }
    return STATE_Move;
}

// Turns the structure towards the route from its spot to the base of the nearest enemy. False
// means that a facing is needed but could not be found, either for lack of an enemy or builder or
// because no path node qualified.
bool AIConstructionTask::ComputeConstructionFacing()
{
    const ConstructionExtInfo* construction =
        m_blueprint != nullptr ? QueryConstructionExtInfo(*m_blueprint) : nullptr;
    if (construction == nullptr || !construction->canSetFacing)
    {
        return true;
    }
    AIPlayer* ai = GetAIPlayer();
    AIPlayerStats* own = ai->GetOwnStats();
    const ModPlayer* enemy = own != nullptr ? own->GetNearestEnemy() : nullptr;
    AIPlayerStats* enemyStats = enemy != nullptr && ai->GetSharedStatistics() != nullptr
                                    ? ai->GetSharedStatistics()->FindPlayerStats(enemy->GetID())
                                    : nullptr;
    const Squad* squad = GetSquadResource() != nullptr ? GetSquadResource()->GetSquad() : nullptr;
    const std::vector<Entity*> members = GetSquadMembers(squad, false);
    // The first member stands in for the whole squad in the path and line tests.
    const Entity* builder = !members.empty() ? members.front() : nullptr;
    if (enemyStats == nullptr || builder == nullptr)
    {
        return false;
    }
    return FindFacingTowardsApproach(*ai, *builder, m_buildPosition, enemyStats->GetBasePosition(),
                                     m_facing);
}

// Repeats the placement check after the walk, with the facing that will be ordered, because the
// spot may have been taken while the squad was on its way.
bool AIConstructionTask::IsBuildSpotPlaceable() const
{
    const AIPlayer* ai = GetAIPlayer();
    return IsPlaceableFacing(m_blueprint, ai != nullptr ? ai->GetPlayer() : nullptr,
                             m_buildPosition, m_facing);
}

void AIConstructionTask::QueueConstruct()
{
    if (AISquad* squad = GetSquadResource())
    {
        squad->GetTaskSender().AddCommand(
            std::make_unique<AICommand_SquadConstruct>(m_blueprint, m_buildPosition, m_facing));
    }
}

// The point is released only while it still names this task as its holder; otherwise the call
// would free a hold that belongs to another task. The pointer is cleared in either case.
void AIConstructionTask::DropSecuredPoint()
{
    if (m_securedPoint != nullptr)
    {
        if (m_securedPoint->GetTask() == this)
        {
            m_securedPoint->Release();
        }
        m_securedPoint = nullptr;
    }
}

// States

void AIConstructionTask::EnterFindPlacement()
{
    m_findPlacementTick = Now();
}

int32_t AIConstructionTask::UpdateFindPlacement()
{
    if (CombatStatusOf(GetSquadResource()) != SQUADCOMBAT_None)
    {
        return STATE_DONE;
    }
    // The tick is noted on entering the state, so each return to STATE_FindPlacement waits the
    // full kPlacementWaitTicks again. This spaces out the placement searches.
    if (Now() - m_findPlacementTick < kPlacementWaitTicks)
    {
        return STATE_STAY;
    }
    return PlaceConstruction();
}

int32_t AIConstructionTask::UpdateMove()
{
    // Tested on each update of the walk: once the point is taken or already has a listening post,
    // the trip has lost its purpose and the task gives up instead of walking on.
    if (m_buildStyle == BS_Secure && !IsCapturePointUsable(*GetAIPlayer(), m_securedPoint))
    {
        m_gaveUp = true;
        return STATE_DONE;
    }
    if (CombatStatusOf(GetSquadResource()) != SQUADCOMBAT_None)
    {
        return STATE_DONE;
    }
    const int32_t result = GetMoveState().Step();
    // Until the sub-machine reports one of its two done results, its step result is translated
    // into this machine's next state.
    if (result != SR_Done && result != SR_DoneKeepInertia)
    {
        return StepResultToState(result);
    }
    GetMoveState().SetCurrentState(STATE_DONE);
    switch (m_buildStyle)
    {
        case BS_IncompleteStructure:
            // The structure may have been destroyed or removed during the walk, and then there is
            // nothing left to help with.
            return m_structure ? STATE_RepairAndFinish : STATE_DONE;
        case BS_Mines:
        {
            // Mines are checked as a line whose two ends are both the build position. Only the yes
            // or no is used; the planned layout is discarded.
            std::vector<PlacementRecord> layout;
            if (PlanLinePlacement(m_buildPosition, *m_blueprint, GetAIPlayer()->GetPlayer(),
                                  m_buildPosition, false, layout))
            {
                return STATE_Construct;
            }
            break;
        }
        case BS_Secure:
        case BS_NearBase:
        case BS_Defend:
            if (IsBuildSpotPlaceable())
            {
                return STATE_Construct;
            }
            break;
        default:
            break;
    }
    // The spot turned out to be blocked on arrival, so a new one is chosen at once, without the
    // wait of STATE_FindPlacement. If that search fails it counts towards the shared limit.
    return PlaceConstruction();
}

int32_t AIConstructionTask::UpdateConstruct()
{
    AISquad* squad = GetSquadResource();
    const Squad* game = squad != nullptr ? squad->GetSquad() : nullptr;
    if (!m_placed && game != nullptr)
    {
        // The link from the task to its structure comes from the squad's own construction state.
        // It is recorded once, because the squad can leave that state while the task still needs
        // the structure for its estimates and for counting.
        if (const Entity* structure = ConstructionTargetOf(*game))
        {
            m_structure = ConstEntityPointer(structure);
            m_placed = true;
        }
    }
    if (game == nullptr)
    {
        return STATE_DONE;
    }
    // Combat before a structure exists ends the task at once. After that the squad keeps building
    // under fire until its health falls below the configured percentage, so that work already
    // begun is not abandoned lightly.
    if (CombatStatusOf(squad) != SQUADCOMBAT_None)
    {
        if (!m_structure)
        {
            return STATE_DONE;
        }
        if (IsSquadHealthBelow(squad, GetAIPlayer()->GetMilitary().interruptOnTaskHealthPercentage))
        {
            return STATE_DONE;
        }
    }
    if (AICommand* command = squad->GetTaskSender().GetLastCommand())
    {
        if (command->IsComplete(ConstOwnerPointer(game)))
        {
            // The count has to happen while m_structure is still known. If the command completed
            // without a finished structure, NoteFinished adds nothing.
            NoteFinished();
            return STATE_DONE;
        }
        return STATE_STAY;
    }
    // Reached when the sender has no last command, so the order is queued again instead of leaving
    // the squad idle in this state.
    QueueConstruct();
    return STATE_STAY;
}

int32_t AIConstructionTask::UpdateRepairAndFinish()
{
    AISquad* squad = GetSquadResource();
    const Squad* game = squad != nullptr ? squad->GetSquad() : nullptr;
    // Tested before the command, so a structure that is destroyed meanwhile ends the task even if
    // the help order is still pending.
    if (!m_structure || game == nullptr)
    {
        return STATE_DONE;
    }
    if (AICommand* command = squad->GetTaskSender().GetLastCommand())
    {
        if (command->IsComplete(ConstOwnerPointer(game)))
        {
            NoteFinished();
            return STATE_DONE;
        }
        return STATE_STAY;
    }
    squad->GetTaskSender().AddCommand(std::make_unique<AICommand_SquadHelpConstruct>(m_structure));
    return STATE_STAY;
}

// AITaskState and AITask

int32_t AIConstructionTask::GetInitialState() const
{
    // TryStart has already set the structure and its position, so the search for a spot is
    // skipped.
    if (m_buildStyle == BS_IncompleteStructure)
    {
        return STATE_Move;
    }
    // Despite the const signature this runs a real placement attempt: it sets position and facing
    // and can raise the failure count, so asking twice is not the same as asking once.
    return const_cast<AIConstructionTask*>(this)->PlaceConstruction();
}

void AIConstructionTask::AppendDebugSummary(std::string& text) const
{
    text += db::Format("Style:%s Placed %d\n", GetBuildStyleName(m_buildStyle), m_placed ? 1 : 0);
    if (m_blueprint != nullptr)
    {
        text += db::Format("--PBG: %s ", BlueprintFile(m_blueprint));
    }
    else if (const Entity* structure = m_structure.Get())
    {
        text += db::Format("--ENTITY-PBG: %s ", BlueprintFile(structure->GetBlueprint()));
    }
}

// Lets go of the squad through the base class and of the capture point here. Calling it twice does
// no harm to the point, since DropSecuredPoint clears the pointer.
void AIConstructionTask::ReleaseResources()
{
    AISquadTask::ReleaseResources();
    DropSecuredPoint();
}

bool AIConstructionTask::UsesResource(const AIResource* resource) const
{
    return AISquadTask::UsesResource(resource);
}

ResourceAmount AIConstructionTask::GetCost() const
{
    const AIPlayer* ai = GetAIPlayer();
    return m_blueprint != nullptr ? GetEntityBlueprintTotalCost(
                                        *m_blueprint, 1, ai != nullptr ? ai->GetPlayer() : nullptr)
                                  : ResourceAmount{};
}

// Not a pure test: an invalid squad is released through the base class first, and the answer then
// tells whether the task still has a squad resource.
bool AIConstructionTask::IsStillValid()
{
    AISquad* squad = GetSquad();
    if (squad != nullptr && !squad->IsValid())
    {
        AISquadTask::ReleaseResources();
    }
    return GetSquadResource() != nullptr;
}

// The less time is left, the larger the bonus, so a task close to completion is harder to
// displace. A walk of 8 seconds plus 12 of building gives 50 / 20 = 2.5; with 5 seconds left it is
// 10. In the other states, or when the estimate is zero, there is no bonus.
float AIConstructionTask::GetPriorityBonus() const
{
    const AISquad* squad = GetSquadResource();
    const Squad* game = squad != nullptr ? squad->GetSquad() : nullptr;
    float time = 0.0f;
    if (GetCurrentState() == STATE_Move && game != nullptr)
    {
        const Entity* structure = m_structure.Get();
        // The structure's blueprint comes first, because m_blueprint is null when the task
        // finishes an existing structure.
        const PropertyBagGroup* blueprint =
            structure != nullptr ? structure->GetBlueprint() : m_blueprint;
        time = const_cast<AIConstructionTask*>(this)->GetMoveState().GetTimeToArrive() +
               (blueprint != nullptr ? EstimateBuildSeconds(blueprint, game) : 0.0f);
    }
    else if (GetCurrentState() == STATE_Construct && game != nullptr)
    {
        time = EstimateConstructionTime(*game);
    }
    return time > 0.0f ? 50.0f / time : 0.0f;
}

float AIConstructionTask::EstimateConstructionTime(const Squad& squad) const
{
    // Until the structure is known the estimate rests on the blueprint alone; afterwards it is
    // made for the structure itself.
    if (!m_placed)
    {
        return EstimateBuildSeconds(m_blueprint, &squad);
    }
    AIConstructionOrder order;
    order.blueprint = m_blueprint;
    order.structures.push_back(m_structure.Get());
    return EstimateConstructionOrderSeconds(&squad, &order);
}

// The info is a snapshot of the current state, position and entities. A squad remembers such an
// info, and MatchesRememberedConstruction later uses it to favour builders that return to the same
// work.
std::unique_ptr<AITaskInfo> AIConstructionTask::CreateTaskInfo() const
{
    // The point's entity is asked for only while the point is valid; otherwise the info carries no
    // secured entity.
    const Entity* secured = m_securedPoint != nullptr && m_securedPoint->IsValid()
                                ? m_securedPoint->GetEntity()
                                : nullptr;
    const AITaskMoveData moveData =
        AICombatSupport::GetMoveData(const_cast<AIConstructionTask&>(*this));
    return std::make_unique<AIConstructionTaskInfo>(GetCurrentState(), m_buildStyle,
                                                    GetEffectiveBlueprint(), m_structure.Get(),
                                                    secured, m_defencePosition, moveData);
}

bool AIConstructionTask::MatchesTaskInfo(const AITaskInfo& info) const
{
    if (info.GetTaskType() != TASK_Construction)
    {
        return false;
    }
    const auto& remembered = static_cast<const AIConstructionTaskInfo&>(info);
    // The effective blueprint is compared, the same value that CreateTaskInfo stores, so a task
    // for an unfinished structure matches although its m_blueprint is null.
    if (remembered.GetBuildStyle() != m_buildStyle ||
        remembered.GetBlueprint() != GetEffectiveBlueprint())
    {
        return false;
    }
    if (m_buildStyle == BS_Secure)
    {
        // The remembered entity must not be null, so two missing entities do not count as the same
        // point.
        return m_securedPoint != nullptr && remembered.GetSecuredEntity() != nullptr &&
               remembered.GetSecuredEntity() == m_securedPoint->GetEntity();
    }
    if (m_buildStyle == BS_Defend)
    {
        // Both sides are squared, so the limit is kDefendMatchDistance in plain distance and a
        // difference of exactly that much still matches.
        return Math::LengthSq(remembered.GetDefencePosition() - m_defencePosition) <=
               kDefendMatchDistance * kDefendMatchDistance;
    }
    return true;
}

// Null for an info of any other task type, whose class has no move data to offer at this place.
const AITaskMoveData* AIConstructionTask::GetTaskInfoData(const AITaskInfo& info) const
{
    return info.GetTaskType() == TASK_Construction
               ? &static_cast<const AIConstructionTaskInfo&>(info).GetMoveData()
               : nullptr;
}

// AICapturePointConstructionTask

AICapturePointConstructionTask::AICapturePointConstructionTaskInfo::
    AICapturePointConstructionTaskInfo(int32_t stateId, int32_t buildStyle, const Entity* entity,
                                       const PropertyBagGroup* blueprint)
    : AITaskInfo(AITask::TASK_CapturePointConstruction, stateId),
      m_buildStyle(buildStyle),
      m_entity(entity),
      m_blueprint(blueprint)
{
}

AICapturePointConstructionTask::AICapturePointConstructionTask(const PropertyBagGroup* blueprint,
                                                               int32_t buildStyle, float priority,
                                                               AIPlayer* owner)
    : AITask(owner, priority), m_blueprint(blueprint), m_buildStyle(buildStyle)
{
    AddStates();
}

// Runs this class's ReleaseResources, so a capture point still held is free for other tasks once
// this one is gone.
AICapturePointConstructionTask::~AICapturePointConstructionTask()
{
    ReleaseResources();
}

const char* AICapturePointConstructionTask::GetBuildStyleName(int32_t buildStyle)
{
    switch (buildStyle)
    {
        case CPBS_Secure:
            return "CPBS_Secure";
        case CPBS_AddOn:
            return "CPBS_AddOn";
        default:
            return "CPBS_Unknown";
    }
}

void AICapturePointConstructionTask::AddStates()
{
    const auto self = [](AITaskState& machine) -> AICapturePointConstructionTask&
    { return static_cast<AICapturePointConstructionTask&>(machine); };

    Record find;
    find.id = STATE_FindPlacement;
    find.enter = [self](AITaskState& machine)
    { self(machine).m_findPlacementTick = AICombatSupport::GetTick(); };
    find.update = [self](AITaskState& machine)
    {
        AICapturePointConstructionTask& task = self(machine);
        if (AICombatSupport::GetTick() - task.m_findPlacementTick < kPlacementWaitTicks)
        {
            return STATE_STAY;
        }
        return task.PlaceConstruction();
    };
    SetName(find, "STATE_FindPlacement");
    AddState(std::move(find));

    Record construct;
    construct.id = STATE_Construct;
    construct.enter = [self](AITaskState& machine) { self(machine).EnterConstruct(); };
    // The work is done on entry, so one update is enough to decide: done if the order went out,
    // otherwise back to STATE_FindPlacement, which waits and then tries again.
    construct.update = [self](AITaskState& machine)
    { return self(machine).m_placed ? STATE_DONE : STATE_FindPlacement; };
    SetName(construct, "STATE_Construct");
    AddState(std::move(construct));
}

// Only copies the position of the point or host and sets a facing along +x; whether the structure
// fits there is tested later in EnterConstruct.
int32_t AICapturePointConstructionTask::PlaceConstruction()
{
    const Entity* point = m_point != nullptr ? m_point->GetEntity() : nullptr;
    const Entity* host = m_host.Get();
    if (m_buildStyle == CPBS_Secure && point != nullptr)
    {
        m_targetPosition = point->GetPosition();
        m_facingOffset = {1.0f, 0.0f, 0.0f};
        return STATE_Construct;
    }
    if (m_buildStyle == CPBS_AddOn && host != nullptr)
    {
        m_targetPosition = host->GetPosition();
        m_facingOffset = {1.0f, 0.0f, 0.0f};
        return STATE_Construct;
    }
    // Reached when the entity needed by the style is gone. A refusal in EnterConstruct does not
    // come through here and so does not raise this count.
    ++m_placementFailures;
    if (m_placementFailures < kMaxPlacementFailures)
    {
        return STATE_FindPlacement;
    }
    m_gaveUp = true;
    m_facingOffset = kNorth;
    // The point is let go immediately on giving up, so other tasks can take it before this one is
    // destroyed.
    DropPoint();
    return STATE_DONE;
}

// Issues the order straight through the player's command proxy, and only when both the placement
// check and the threat map allow it. Each early way out leaves m_placed false, which the state's
// update reads as a request to try again.
void AICapturePointConstructionTask::EnterConstruct()
{
    const Entity* host =
        m_buildStyle == CPBS_Secure && m_point != nullptr ? m_point->GetEntity() : m_host.Get();
    AIPlayer* ai = GetAIPlayer();
    const ModPlayer* player = ai != nullptr ? ai->GetPlayer() : nullptr;
    CommandProxy* proxy = ai != nullptr ? ai->GetCommandProxy() : nullptr;
    if (host == nullptr || player == nullptr || proxy == nullptr)
    {
        return;
    }
    const ConstructionExt* construction = GetEntityConstructionExt(*host);
    // If the host is tied to another entity, the placement check is given that one as its anchor;
    // otherwise it gets the host.
    const Entity* anchor = construction != nullptr && construction->GetTiedEntity() != nullptr
                               ? construction->GetTiedEntity()
                               : host;
    // The placement check receives the actual visibility of the position, whereas
    // IsPlaceableFacing passes a constant true.
    const bool visible = player->GetFOW().IsPositionVisible(m_targetPosition);
    Math::Matrix43f transform;
    transform.SetIdentityWithTranslation(m_targetPosition);
    const AIThreatMap* map = ai->GetThreatMap();
    if (CheckBlueprintPlacement(m_blueprint, {}, player, transform, visible, true, nullptr,
                                anchor) == PR_Ok &&
        (map == nullptr || map->GetRatingCell(m_targetPosition).clearOfEnemies != 0))
    {
        // The facing is given as a point, one unit from the target along +x. The order names the
        // host's id, not the anchor used for the check.
        proxy->IssueConstructStructure(m_blueprint, m_targetPosition,
                                       m_targetPosition + m_facingOffset, nullptr, host->GetID(),
                                       false);
        m_placed = true;
    }
}

// Frees the point only if this task still holds it, then forgets both point and host, since an
// add-on's host is the entity of that same point.
void AICapturePointConstructionTask::DropPoint()
{
    if (m_point != nullptr)
    {
        if (m_point->GetTask() == this)
        {
            m_point->Release();
        }
        m_point = nullptr;
    }
    m_host = ConstEntityPointer();
}

int32_t AICapturePointConstructionTask::GetInitialState() const
{
    // Runs a real placement attempt from a const method: it sets the target position and can count
    // a failure or drop the point.
    return const_cast<AICapturePointConstructionTask*>(this)->PlaceConstruction();
}

void AICapturePointConstructionTask::AppendDebugSummary(std::string& text) const
{
    text += db::Format("Style:%s\n", GetBuildStyleName(m_buildStyle));
    text += db::Format("--PBG: %s ", BlueprintFile(m_blueprint));
    const Entity* host = m_host.Get();
    const Entity* point = m_point != nullptr ? m_point->GetEntity() : nullptr;
    // The host is set only for an add-on, so the output shows whether the task works on a
    // structure or on a bare capture point.
    if (host != nullptr)
    {
        const Math::Vector3f at = host->GetPosition();
        text += db::Format("--ENTITY-PBG (structure): %s pos(%.1f, %.1f, %.1f) \n",
                           BlueprintFile(host->GetBlueprint()), static_cast<double>(at.x),
                           static_cast<double>(at.y), static_cast<double>(at.z));
    }
    else if (point != nullptr)
    {
        const Math::Vector3f at = point->GetPosition();
        text += db::Format("--ENTITY-PBG (capture point): %s pos(%.1f, %.1f, %.1f) \n",
                           BlueprintFile(point->GetBlueprint()), static_cast<double>(at.x),
                           static_cast<double>(at.y), static_cast<double>(at.z));
    }
}

void AICapturePointConstructionTask::ReleaseResources()
{
    DropPoint();
}

bool AICapturePointConstructionTask::UsesResource(const AIResource* resource) const
{
    return resource != nullptr && resource == m_point;
}

// The point is the one kind of resource this task can hold; it has no squad.
bool AICapturePointConstructionTask::HasResource(int32_t kind) const
{
    return kind == AI_CapturePoint && m_point != nullptr;
}

ResourceAmount AICapturePointConstructionTask::GetCost() const
{
    const AIPlayer* ai = GetAIPlayer();
    return m_blueprint != nullptr ? GetEntityBlueprintTotalCost(
                                        *m_blueprint, 1, ai != nullptr ? ai->GetPlayer() : nullptr)
                                  : ResourceAmount{};
}

int32_t AICapturePointConstructionTask::TryStart(const ResourceAmount& available)
{
    AIPlayer* ai = GetAIPlayer();
    if (m_blueprint == nullptr || ai == nullptr)
    {
        return SC_GiveUp;
    }
    const ResourceAmount cost = GetCost();
    // Finds the first resource that falls short and judges the wait once. GetTimeToAfford already
    // looks at the whole cost, so further kinds need no second call and the loop ends.
    for (size_t kind = 0; kind < ResourceAmount::kKinds; ++kind)
    {
        if (cost[kind] > available[kind])
        {
            if (GetTimeToAfford(available, cost, GetIncomeRates(ai->GetPlayer())) >
                AIConstructionTask::kAffordWaitSeconds)
            {
                return SC_NotNow;
            }
            break;
        }
    }
    // A point kept from an earlier start must be released first; IsHeld below does not ask who the
    // holder is, so this task's own hold would make it answer SC_NotNow.
    DropPoint();
    if (m_buildStyle == CPBS_Secure)
    {
        AICapturePoint* point = ChooseCapturePointToSecure(*ai);
        if (point != nullptr && point->IsHeld())
        {
            return SC_NotNow;
        }
        // The chosen point must also have an entity, because PlaceConstruction and EnterConstruct
        // take the position and the host id from it.
        if (point != nullptr && point->GetEntity() != nullptr && IsCapturePointUsable(*ai, point))
        {
            point->Acquire(this);
            m_point = point;
            return SC_Ready;
        }
    }
    else if (m_buildStyle == CPBS_AddOn)
    {
        AICapturePoint* point = ChooseCapturePointForAddOn(*ai);
        if (point != nullptr && point->IsHeld())
        {
            return SC_NotNow;
        }
        if (point != nullptr && point->GetEntity() != nullptr)
        {
            point->Acquire(this);
            m_point = point;
            // The host is remembered separately from the point, so that IsStillValid can notice
            // when that entity is gone while the point itself is still valid.
            m_host = ConstEntityPointer(point->GetEntity());
            return SC_Ready;
        }
    }
    return SC_GiveUp;
}

bool AICapturePointConstructionTask::IsStillValid()
{
    // An add-on needs its host alive as well as a valid point; securing needs the point alone, as
    // m_host stays empty for it.
    return m_point != nullptr && m_point->IsValid() && (m_buildStyle != CPBS_AddOn || m_host);
}

std::unique_ptr<AITaskInfo> AICapturePointConstructionTask::CreateTaskInfo() const
{
    // The host wins over the point's entity; the point serves as the source when no host is set,
    // and only while it is valid. The entity in the info can therefore be null.
    const Entity* entity = m_host.Get();
    if (entity == nullptr && m_point != nullptr && m_point->IsValid())
    {
        entity = m_point->GetEntity();
    }
    return std::make_unique<AICapturePointConstructionTaskInfo>(GetCurrentState(), m_buildStyle,
                                                                entity, m_blueprint);
}
