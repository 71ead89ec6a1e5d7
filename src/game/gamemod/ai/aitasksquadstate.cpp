/*
 * Runs a squad's part of an AI task as nested state machines: retreating, falling back, following
 * a planned route, travelling, and fighting. An outer state starts an inner machine on entry,
 * steps it on each update and turns its step result into its own next state; combat drives
 * fallback, fallback drives the travelling machine, and that one drives the route follower or a
 * retreat. The retreat and travelling machines are reached through the task, so combat, fallback
 * and travel share them, and a new Start replaces what they were doing. Orders go to the squad
 * through its task command sender, and progress is read back from the sender's last command. Start
 * must set the fields before a state is entered, because the enter callbacks read them.
 */
#include "game/gamemod/ai/aitasksquadstate.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>
#include <memory>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/world.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/debugrender.h"
#include "game/gamemod/ai/aicombattask.h"
#include "game/gamemod/ai/aicommand.h"
#include "game/gamemod/ai/aiestimates.h"
#include "game/gamemod/ai/aipathplanner.h"
#include "game/gamemod/ai/aiplayer.h"
#include "game/gamemod/ai/aisquad.h"
#include "game/gamemod/ai/aisquadcombatstatus.h"
#include "game/gamemod/ai/aisquadtask.h"
#include "game/gamemod/ai/aistatssquad.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/reinforcementqueries.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/queries/squadleaderqueries.h"
#include "game/gamemod/simulation/states/meleeopponents.h"

namespace
{
constexpr const char* kTerrainLine = "TerrainLine";
constexpr uint32_t kLineColour = 0xFF00FF00u;
constexpr uint32_t kHighlightColour = 0xFFFFFF00u;

// Without a world this gives 0, which is also a possible tick, so a caller comparing ticks has to
// test g_World itself, as IsPlanningTickNow does.
uint32_t Now()
{
    return g_World != nullptr ? g_World->GetTick() : 0u;
}

float DetLength(const Math::Vector3f& v)
{
    return Numbrel::Sqrt(Math::LengthSq(v));
}

// Ignores height, so a route point above or below the leader can still count as reached. The
// result is squared and must be compared with a squared radius.
float GroundDistanceSquared(const Math::Vector3f& a, const Math::Vector3f& b)
{
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return dx * dx + dz * dz;
}

// A state record of that id, named.
AITaskState::Record NamedRecord(int32_t id, const char* name)
{
    AITaskState::Record record;
    record.id = id;
    // snprintf cuts a name that is too long for the record's array and still terminates it.
    std::snprintf(record.name.data(), record.name.size(), "%s", name);
    return record;
}

// Null both for a missing AI squad and for one without a simulation squad, so callers cover the
// two cases with one test.
const Squad* SimSquadOf(const AISquad* squad)
{
    return squad != nullptr ? squad->GetSquad() : nullptr;
}

// Zero for a missing squad, so a test of index against this size also rejects that case.
size_t RouteSize(const AISquad* squad)
{
    return squad != nullptr ? squad->GetRoutePoints().size() : 0u;
}

// Does no range check here; the callers compare the index with RouteSize first.
Math::Vector3f RoutePoint(const AISquad& squad, size_t index)
{
    return AIPathPlanner::GetWaypointAt(index, squad.GetRoutePoints());
}

AIPathPlanner* PlannerOf(const AITaskSquadState& machine)
{
    AIPlayer* host = machine.GetAIPlayer();
    return host != nullptr ? host->GetPathPlanner() : nullptr;
}

// Planning may happen now for the task's squad: always unless the planner spreads its
// searches; then only in the turn of the squad's id (an unknown id always may).
bool IsSquadsTurn(const AITaskSquadState& machine)
{
    const AIPathPlanner* planner = PlannerOf(machine);
    const uint32_t id = machine.GetTask().GetSquadId();
    // The mask keeps the low bits of the id, which spreads ids evenly when kTurnSlots is a power
    // of two. If it were 8, squad 13 would plan in slot 13 & 7 = 5.
    return planner == nullptr || !planner->IsSpreadingSearches() || id == 0 ||
           (id & (AIPathPlanner::kTurnSlots - 1)) == planner->GetTurnSlot();
}

void QueueCommand(AISquad& squad, std::unique_ptr<AICommand> command)
{
    squad.GetTaskSender().AddCommand(std::move(command));
}

void DrawTerrainLine(const Math::Vector3f& from, const Math::Vector3f& to, uint32_t colour)
{
    DebugRender::Draw(DebugRender::Line{from, to, colour}, kTerrainLine);
}

// Whether a target's entity is still in the fight: alive, spawned and conscious.
bool IsEntityInFight(const Entity* entity)
{
    if (entity == nullptr || !IsEntityAliveAndSpawned(entity))
    {
        return false;
    }
    // An entity without a health extension cannot be unconscious, so it counts as in the fight.
    const HealthExt* health = QueryEntityExt0(entity);
    return health == nullptr || !health->IsUnconscious();
}
}  // namespace

// Measures in all three dimensions, unlike the ground distance used for route points. A squad
// exactly at the distance is near; a missing squad is not.
bool IsSquadNear(const AISquad* squad, const Math::Vector3f& position, float distance)
{
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return false;
    }
    return Math::LengthSq(GetSquadPosition(*simSquad) - position) <= distance * distance;
}

// Can be null, so the state methods fetch the squad afresh and test it instead of keeping a
// pointer between steps.
AISquad* AITaskSquadState::GetSquad() const
{
    return m_task.GetSquadResource();
}

AIPlayer* AITaskSquadState::GetAIPlayer() const
{
    return m_task.GetAIPlayer();
}

// Passes an inner machine's step straight on as the outer state's answer. Methods that must do
// something else when the inner machine finishes compare the result with SR_DoneKeepInertia
// themselves.
int32_t AITaskSquadState::StepAsState(AITaskState& machine)
{
    return StepResultToState(machine.Step());
}

// ---- retreat ----

AITaskRetreatState::AITaskRetreatState(AISquadTask& task) : AITaskSquadState(task)
{
    Record retreat = NamedRecord(STATE_Retreat, "STATE_Retreat");
    retreat.enter = [this](AITaskState&) { EnterRetreat(); };
    retreat.update = [this](AITaskState&) { return UpdateRetreat(); };
    AddState(std::move(retreat));
}

void AITaskRetreatState::Start(const Target& target)
{
    // Both fields are set before the state is entered, since EnterRetreat picks the command from
    // the destination and reads the tactics flag.
    destination = target;
    disablesTactics = true;
    EnterState(STATE_Retreat);
}

// The unset target makes EnterRetreat queue a retreat command without a destination. Combat
// retreats this way, while travel passes its chosen retreat point.
void AITaskRetreatState::Start()
{
    Start(Target());
}

void AITaskRetreatState::EnterRetreat()
{
    AISquad* squad = GetSquad();
    if (squad == nullptr)
    {
        return;
    }
    if (destination.IsSet())
    {
        QueueCommand(*squad, std::make_unique<AICommand_SquadRetreat>(destination));
    }
    else
    {
        QueueCommand(*squad, std::make_unique<AICommand_SquadRetreat>());
    }
    if (disablesTactics)
    {
        squad->SwitchOffTactics();
    }
}

int32_t AITaskRetreatState::UpdateRetreat()
{
    AISquad* squad = GetSquad();
    if (squad == nullptr)
    {
        return STATE_DONE;
    }
    AICommandSenderImp& sender = squad->GetTaskSender();
    if (AICommand* current = sender.GetLastCommand())
    {
        // Entering again queues the retreat anew; a retreat under way is not sent again.
        return current->IsComplete(sender.GetOwner()) ? STATE_DONE : STATE_Retreat;
    }
    // With no last command there is nothing to ask about completion, so a retreat is queued and
    // the state is kept for a later update to judge.
    QueueCommand(*squad, std::make_unique<AICommand_SquadRetreat>());
    return STATE_Retreat;
}

// ---- fallback ----

AITaskFallbackState::AITaskFallbackState(AISquadTask& task) : AITaskSquadState(task)
{
    Record fallback = NamedRecord(STATE_Fallback, "STATE_Fallback");
    fallback.enter = [this](AITaskState&) { EnterFallback(); };
    fallback.update = [this](AITaskState&) { return UpdateFallback(); };
    fallback.debugRender = [this](AITaskState&) { GetTask().GetMoveState().DebugRender(); };
    AddState(std::move(fallback));
}

// The target is chosen once, here, from the attackers of the record if it still resolves. Without
// a host it stays unset, and the first UpdateFallback then ends the state.
void AITaskFallbackState::Start(const AIStatsObject* record)
{
    disablesTactics = true;
    targetRecord = record;
    fallbackTarget.Reset();
    AIPlayer* host = GetAIPlayer();
    if (host != nullptr)
    {
        const AIStatsObject* target = targetRecord.Get();
        fallbackTarget = ChooseFallbackTarget(
            GetSquad(), *host, &GetTask(), target != nullptr ? &target->GetAttackers() : nullptr);
    }
    EnterState(STATE_Fallback);
}

void AITaskFallbackState::EnterFallback()
{
    // Borrows the task's travelling machine with MOVE_Plain, so the route follower issues its
    // orders with the attack-move flag off.
    GetTask().GetMoveState().Start(fallbackTarget, kArrivalRadius, MOVE_Plain, false,
                                   targetRecord.Get());
    AISquad* squad = GetSquad();
    if (disablesTactics && squad != nullptr)
    {
        squad->SwitchOffTactics();
    }
}

int32_t AITaskFallbackState::UpdateFallback()
{
    AIPlayer* host = GetAIPlayer();
    // Asked before each step: a squad that no longer needs to fall back stops here even if it has
    // not arrived.
    if (!fallbackTarget.IsSet() || host == nullptr || !ShouldSquadFallBack(GetSquad(), *host))
    {
        return STATE_DONE;
    }
    const int32_t result = GetTask().GetMoveState().Step();
    // Results from SR_DoneKeepInertia upwards mean the inner machine has finished; lower ones are
    // converted to a state answer. The other updates here use the same test.
    return result >= SR_DoneKeepInertia ? STATE_DONE : StepResultToState(result);
}

// ---- simple move ----

AITaskSimpleMoveState::AITaskSimpleMoveState(AISquadTask& task, const bool& planningTick)
    : AITaskSquadState(task), m_planningTick(planningTick)
{
    Record wait = NamedRecord(STATE_InitialWaitForPath, "STATE_InitialWaitForPath");
    wait.update = [this](AITaskState&) { return UpdateWaitForPath(); };
    wait.canShuffle = [this](AITaskState&) { return CanShuffle(); };
    wait.debugRender = [this](AITaskState&) { RenderDestination(); };
    wait.appendDebugText = [](AITaskState&, std::string& text) { text += "WAITING FOR PATH"; };
    AddState(std::move(wait));

    Record move = NamedRecord(STATE_Move, "STATE_Move");
    // Entering issues the move for the current routeIndex, so a route request has to set the index
    // before this state is entered.
    move.enter = [this](AITaskState&) { IssueMove(routeIndex); };
    move.update = [this](AITaskState&) { return UpdateMove(); };
    move.canShuffle = [this](AITaskState&) { return CanShuffle(); };
    move.debugRender = [this](AITaskState&)
    {
        RenderDestination();
        RenderRoute();
    };
    AddState(std::move(move));
}

// A route that is already usable, even a partial one, skips the waiting state. This depends on
// routeStatus, so Retarget has to come before the machine begins.
int32_t AITaskSimpleMoveState::GetInitialState() const
{
    return routeStatus == AISquad::RS_Found || routeStatus == AISquad::RS_Partial
               ? STATE_Move
               : STATE_InitialWaitForPath;
}

void AITaskSimpleMoveState::Retarget(const Target& target)
{
    destination = target;
    // Forced, so that routeStatus and routeIndex are renewed even when the planner defers the
    // search; values belonging to the former destination would otherwise stay.
    RequestRoute(true, true);
}

void AITaskSimpleMoveState::SetMoveParameters(int32_t moveMode, bool attackMoveFlag, float radius)
{
    mode = moveMode;
    attackMove = attackMoveFlag;
    arrivalRadius = radius;
}

// Returns false just when the planner deferred the search. A true result does not promise a route:
// with no squad or planner the status is RS_None and the index becomes -1, so callers must look at
// routeStatus or routeIndex.
bool AITaskSimpleMoveState::RequestRoute(bool remembered, bool force)
{
    AISquad* squad = GetSquad();
    const auto usable = [](int32_t status)
    { return status == AISquad::RS_Found || status == AISquad::RS_Partial; };
    if (remembered && m_planningTick && squad != nullptr)
    {
        const AITaskMoveData* data = GetTask().GetRememberedMoveData();
        const int32_t index = data != nullptr ? data->routeIndex : -1;
        // On a planning tick a resumed task may go on along the squad's present route instead of
        // searching again. The remembered index must lie inside that route and below
        // kReplanPoints, the point from which UpdateMove would ask for a new route anyway.
        if (index != -1 && index < kReplanPoints && static_cast<size_t>(index) < RouteSize(squad) &&
            usable(squad->GetRouteStatus()))
        {
            routeIndex = index;
            routeStatus = squad->GetRouteStatus();
            return true;
        }
    }
    AIPathPlanner* planner = PlannerOf(*this);
    int32_t status = AISquad::RS_None;
    if (squad != nullptr && planner != nullptr)
    {
        status = planner->RequestSquadPath(*squad, destination);
    }
    // Without force, a deferred search leaves status and index alone, so a squad already moving
    // can go on along its old route until the planner has time.
    if (force || status != AISquad::RS_Deferred)
    {
        routeStatus = squad != nullptr ? squad->GetRouteStatus() : AISquad::RS_None;
        // A fresh route is followed from its first point. The index -1 stands for no usable route,
        // and IssueMove then heads for the destination itself.
        routeIndex = usable(routeStatus) ? 0 : -1;
    }
    return status != AISquad::RS_Deferred;
}

int32_t AITaskSimpleMoveState::UpdateWaitForPath()
{
    if (!destination.IsSet())
    {
        return STATE_DONE;
    }
    // The turn is tested first, so no search is requested outside it. Both a missed turn and a
    // deferred search ask for a repeat; a search that was answered without a usable route waits in
    // this state and asks again at a later update.
    if (!IsSquadsTurn(*this) || !RequestRoute(false, true))
    {
        return STATE_REPEAT;
    }
    return routeStatus == AISquad::RS_Found || routeStatus == AISquad::RS_Partial ? STATE_Move
                                                                                  : STATE_STAY;
}

int32_t AITaskSimpleMoveState::UpdateMove()
{
    AISquad* squad = GetSquad();
    if (!destination.IsSet() || squad == nullptr)
    {
        return STATE_DONE;
    }
    AICommandSenderImp& sender = squad->GetTaskSender();
    AICommand* current = sender.GetLastCommand();
    // The sender holds no command although the state is still moving, so the move is queued again
    // with the flag IssueMove last chose: to the current route point, or to the destination when
    // the index is -1 or outside the route.
    if (current == nullptr)
    {
        const Target target = [&]
        {
            if (routeIndex == -1 || static_cast<size_t>(routeIndex) >= RouteSize(squad))
            {
                return destination;
            }
            Target point;
            point.SetPosition(RoutePoint(*squad, static_cast<size_t>(routeIndex)));
            return point;
        }();
        QueueCommand(*squad,
                     std::make_unique<AICommand_SquadMove>(target, orderFlag, arrivalRadius));
        return STATE_STAY;
    }
    if (!current->IsComplete(sender.GetOwner()))
    {
        // A plain move that is incomplete while the squad stands idle gets an extra update of the
        // sender. Moves issued with the attack flag do not.
        if (!orderFlag && IsSquadIdle(squad->GetSquad()))
        {
            sender.Update();
        }
        return STATE_STAY;
    }
    // The move is complete, so the next point is due. With five points and routeIndex 4, next is 5
    // and the route is done; with index -1 the move went to the destination itself, so that is
    // done too.
    const int32_t next = routeIndex + 1;
    if (routeIndex == -1 || static_cast<size_t>(next) >= RouteSize(squad))
    {
        // Clears the sender so that a later state asking for the last command does not meet this
        // finished move.
        sender.ClearCommands(true);
        return STATE_DONE;
    }
    int32_t result = STATE_STAY;
    int32_t index = next;
    // Far enough along, the squad asks for a new route from where it stands and continues at the
    // index that request set, which is -1 if no route was usable. If the planner defers, the next
    // point of the old route is issued, so the squad does not stop, and the request is made again
    // when that move completes.
    if (next >= kReplanPoints)
    {
        if (RequestRoute(false, false))
        {
            index = routeIndex;
        }
        else
        {
            result = STATE_REPEAT;
        }
    }
    IssueMove(index);
    return result;
}

// Turns a route index into a queued move order. An index of -1 or one outside the route targets
// the destination. The index stored at the end can be higher than the one passed in, because
// points already reached or well ahead are skipped.
void AITaskSimpleMoveState::IssueMove(int32_t index)
{
    AISquad* squad = GetSquad();
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return;
    }
    orderFlag = mode != MOVE_Plain;
    const size_t count = RouteSize(squad);
    Target target = destination;
    if (index != -1 && static_cast<size_t>(index) < count)
    {
        const Entity* leader = GetSquadLeaderOrFirstEntity(*simSquad);
        const float radiusSq = arrivalRadius * arrivalRadius;
        // Pass the points the leader already has in reach: the first point not reached after
        // a reached one is the goal, and the look-ahead may take further points.
        if (leader != nullptr)
        {
            const Math::Vector3f at = leader->GetPosition();
            bool previousReached = false;
            // If points 2, 3 and 4 are unreached, reached and unreached, the scan starting at 2
            // settles on 4. When no reached point is followed by an unreached one, the index stays
            // as it was passed in.
            for (size_t i = static_cast<size_t>(index); i < count; ++i)
            {
                const bool reached = GroundDistanceSquared(at, RoutePoint(*squad, i)) <= radiusSq;
                if (!reached && previousReached)
                {
                    index = static_cast<int32_t>(i);
                    const Math::Vector3f& heading = leader->GetHeading();
                    for (size_t j = i + 1; j < count; ++j)
                    {
                        const Math::Vector3f point = RoutePoint(*squad, j);
                        const float dx = point.x - at.x;
                        const float dz = point.z - at.z;
                        const float distance = Numbrel::Sqrt(dx * dx + dz * dz);
                        // The cosine of the angle between the leader's heading and the direction
                        // to the point. A point right at the leader counts as straight ahead,
                        // which also avoids dividing by zero, and the clamp holds rounding errors
                        // within range.
                        const float a =
                            distance > 0.0f
                                ? std::clamp((heading.x * dx + heading.z * dz) / distance, -1.0f,
                                             1.0f)
                                : 1.0f;
                        const float positive = std::max(a, 0.0f);
                        // Cubing makes the reach shrink quickly with the turn needed: a cosine of
                        // 0.9 leaves 0.729 of it, 0.5 only 0.125, and a point behind none. With a
                        // reach of 20 and an arrival radius of 2, a cosine of 0.9 would accept
                        // points up to 16.58 away.
                        const float s = positive * positive * positive;
                        if (!(s > kLookAheadDot && distance <= s * kLookAheadReach + arrivalRadius))
                        {
                            // Stops at the first point that fails, so the look-ahead does not jump
                            // over a bend to a later point that happens to lie in front.
                            break;
                        }
                        index = static_cast<int32_t>(j);
                    }
                    break;
                }
                previousReached = reached;
            }
        }
        // The target began as a copy of the destination, so it is emptied before the route point
        // goes in.
        target.Reset();
        target.SetPosition(RoutePoint(*squad, static_cast<size_t>(index)));
    }
    // True for the last two points or for a route of fewer than two. With five points, index 3
    // gives 3 + 2 >= 5 and is near the end, index 2 is not. The two conditional modes then
    // attack-move whatever the squad's situation.
    const bool nearEnd = count < 2 || (index != -1 && static_cast<size_t>(index) + 2 >= count);
    switch (mode)
    {
        case MOVE_Plain:
            orderFlag = false;
            break;
        case MOVE_AttackMoveInMelee:
            orderFlag = IsSquadUnderMeleeAttack(simSquad) || nearEnd;
            break;
        case MOVE_AttackMoveWhenEngaged:
            orderFlag = squad->IsEngaged() || nearEnd;
            break;
        default:
            orderFlag = true;
            break;
    }
    currentPoint = target.GetPosition();
    // Stored after the skipping, so UpdateMove counts on from the point actually ordered.
    routeIndex = index;
    QueueCommand(*squad, std::make_unique<AICommand_SquadMove>(target, orderFlag, arrivalRadius));
}

// Says whether the task may be put back for reordering. A squad close to its goal keeps its task:
// it needs kShufflePointsAhead - 1 more points after the current one or, without a route, more
// than kShuffleDistance to go. If kShufflePointsAhead were 3, index 4 would need a route of at
// least seven points. The attackMove flag permits shuffling outright; the kind of order comes from
// mode, not from this flag.
bool AITaskSimpleMoveState::CanShuffle() const
{
    const AISquad* squad = GetSquad();
    const Squad* simSquad = SimSquadOf(squad);
    if (!destination.IsSet() || simSquad == nullptr || attackMove)
    {
        return true;
    }
    if (routeIndex != -1)
    {
        return static_cast<size_t>(routeIndex) + (kShufflePointsAhead - 1) < RouteSize(squad);
    }
    return GroundDistanceSquared(GetSquadPosition(*simSquad), destination.GetPosition()) >
           kShuffleDistance * kShuffleDistance;
}

void AITaskSimpleMoveState::RenderDestination() const
{
    const Squad* simSquad = SimSquadOf(GetSquad());
    if (simSquad != nullptr && destination.IsSet())
    {
        DrawTerrainLine(GetSquadPosition(*simSquad), destination.GetPosition(), kLineColour);
    }
}

void AITaskSimpleMoveState::RenderRoute() const
{
    const AISquad* squad = GetSquad();
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr)
    {
        return;
    }
    for (size_t i = 0; i < RouteSize(squad); ++i)
    {
        // Room for seven digits; snprintf would cut a longer index rather than overrun the label.
        char label[8];
        std::snprintf(label, sizeof(label), "%d", static_cast<int>(i));
        const bool current = static_cast<int32_t>(i) == routeIndex;
        DebugRender::Draw(DebugRender::Text3D{RoutePoint(*squad, i), label,
                                              current ? kHighlightColour : kLineColour},
                          kTerrainLine);
    }
    // Drawn to the point last ordered, which is the destination itself when no route point was
    // used.
    DrawTerrainLine(GetSquadPosition(*simSquad), currentPoint, kHighlightColour);
}

// ---- move ----

AITaskMoveState::AITaskMoveState(AISquadTask& task)
    : AITaskSquadState(task), m_simpleMove(task, planningTick)
{
    Record simple = NamedRecord(STATE_SimpleMove, "STATE_SimpleMove");
    simple.enter = [this](AITaskState&) { EnterSimpleMove(); };
    simple.update = [this](AITaskState&) { return UpdateSimpleMove(); };
    simple.canShuffle = [this](AITaskState&)
    {
        // Leaves the answer to the inner machine's current state. If that has no record or no
        // shuffle callback, the answer is no.
        const Record* current = m_simpleMove.GetCurrentRecord();
        return current != nullptr && current->canShuffle && current->canShuffle(m_simpleMove);
    };
    simple.debugRender = [this](AITaskState&) { m_simpleMove.DebugRender(); };
    AddState(std::move(simple));

    Record retreat = NamedRecord(STATE_Retreat, "STATE_Retreat");
    retreat.enter = [this](AITaskState&) { EnterRetreat(); };
    retreat.update = [this](AITaskState&) { return UpdateRetreat(); };
    AddState(std::move(retreat));
}

bool AITaskMoveState::IsPlanningTickNow() const
{
    const AIPlayer* host = GetAIPlayer();
    // The world is tested as well because Now gives 0 without one, which could equal a last
    // shuffle tick of 0.
    return host != nullptr && g_World != nullptr && host->GetLastShuffleTick() == Now();
}

bool AITaskMoveState::IsSquadsTurn() const
{
    // The leading colons pick the free function above; inside the class this method's own name
    // hides it.
    return ::IsSquadsTurn(*this);
}

void AITaskMoveState::Start(const Target& target, float radius, int32_t moveMode,
                            bool attackMoveFlag, const AIStatsObject* record)
{
    destination = target;
    mode = moveMode;
    arrivalRadius = radius;
    attackMove = attackMoveFlag;
    targetRecord = record;
    planningTick = IsPlanningTickNow();
    routeDecided = false;
    useRetreat = false;
    retreatPoint.Reset();
    m_simpleMove.SetMoveParameters(mode, attackMove, arrivalRadius);
    // The route is requested before travel is decided, because ShouldTravelByRetreat compares the
    // retreat with the length of the squad's route.
    m_simpleMove.Retarget(destination);
    if (planningTick)
    {
        DecideTravel(false);
    }
    if (GetSquad() == nullptr)
    {
        // With no squad there is nothing to enter, so the machine is set to its end state at once.
        SetCurrentState(STATE_DONE);
        return;
    }
    EnterState(useRetreat ? STATE_Retreat : STATE_SimpleMove);
}

// Settles once per Start whether to travel by retreating. On a planning tick a remembered decision
// is taken over, so a resumed move does not weigh it again and keeps to the simple move. Outside
// the squad's turn nothing is settled, and UpdateSimpleMove tries again later.
void AITaskMoveState::DecideTravel(bool retarget)
{
    if (planningTick)
    {
        if (const AITaskMoveData* data = GetTask().GetRememberedMoveData())
        {
            routeDecided = data->routeDecided;
        }
    }
    if (routeDecided || !IsSquadsTurn())
    {
        return;
    }
    if (retarget)
    {
        // The comparison needs a route from where the squad is now. Start passes false because it
        // has just requested one.
        m_simpleMove.Retarget(destination);
    }
    useRetreat = ShouldTravelByRetreat();
    routeDecided = true;
}

// Decides whether retreating first and walking on from there beats the planned route. The tests
// run from cheap to costly: state checks, then straight-line distances, then up to two path
// searches. IsRetreatPointFarther stands last in the first condition and is handed retreatPoint,
// which the lines after it read.
bool AITaskMoveState::ShouldTravelByRetreat()
{
    AISquad* squad = GetSquad();
    const Squad* simSquad = SimSquadOf(squad);
    if (simSquad == nullptr || squad->GetRoutePoints().empty() ||
        !GetTask().CanGroupRetreat(targetRecord.Get()) ||
        !IsRetreatPointFarther(squad, retreatPoint, arrivalRadius))
    {
        return false;
    }
    const Math::Vector3f s = GetSquadPosition(*simSquad);
    const Math::Vector3f r = retreatPoint.GetPosition();
    const Math::Vector3f d = destination.GetPosition();
    // The retreat leg counts half, and the sum is scaled by kRetreatDetour. With 40 to the retreat
    // point, 10 onward and a factor of 1.2 this gives (20 + 10) * 1.2 = 36, so a destination
    // closer than 36 in a straight line is turned down before any search.
    const float straight = (DetLength(s - r) * 0.5f + DetLength(r - d)) * kRetreatDetour;
    if (straight * straight > Math::LengthSq(s - d))
    {
        return false;
    }
    AIPathPlanner* planner = PlannerOf(*this);
    const Entity* leader = GetSquadLeaderOrFirstEntity(*simSquad);
    if (planner == nullptr || leader == nullptr || leader->GetBlueprint() == nullptr)
    {
        return false;
    }
    const int64_t requestId = simSquad->GetID();
    // Starts as failed, so that a search which reports nothing counts as no path.
    AIPathResult result = AIPR_Failed;
    AINodePath toRetreat;
    planner->FindNodePath(requestId, *leader->GetBlueprint(), Math::Vector2f{s.x, s.z},
                          retreatPoint, result, toRetreat,
                          static_cast<int32_t>(kRetreatSearchNodes));
    if (result != AIPR_Found)
    {
        return false;
    }
    float onward = 0.0f;
    // When the retreat point is already within the arrival radius of the destination, the onward
    // leg stays 0 and the second search is skipped.
    if (DetLength(r - d) > arrivalRadius)
    {
        const AIStatsSquad* stats = squad->GetStats();
        AIPathResult onwardResult = AIPR_Failed;
        AIWaypointPath waypoints;
        planner->FindSquadPath(requestId, *squad, r, destination,
                               stats != nullptr ? &stats->GetRating() : nullptr, onwardResult,
                               waypoints);
        if (onwardResult != AIPR_Found)
        {
            return false;
        }
        onward = AIPathPlanner::GetWaypointPathLength(0, std::move(waypoints));
    }
    const float toRetreatLength = AIPathPlanner::GetNodePathLength(0, std::move(toRetreat));
    // Measures a copy of the route, so the squad's own points are left as they are.
    const float route =
        AIPathPlanner::GetWaypointPathLength(0, AIWaypointPath(squad->GetRoutePoints()));
    // The same weighting as the straight-line test, now with real path lengths. A retreat path of
    // 60 with 20 onward and a factor of 1.2 gives (30 + 20) * 1.2 = 60, so the planned route must
    // be at least 60 long.
    return (toRetreatLength * 0.5f + onward) * kRetreatDetour <= route;
}

// A result of 0 does not prove arrival: it is also the answer without a squad, a route index or a
// usable speed, and while heading for the last point. A retreat gets a fixed estimate instead of a
// measured one.
float AITaskMoveState::GetTimeToArrive() const
{
    if (GetCurrentState() == STATE_Retreat)
    {
        return kRetreatTimeToArrive;
    }
    const AISquad* squad = GetSquad();
    const int32_t index = m_simpleMove.routeIndex;
    if (squad == nullptr || index == -1 || static_cast<size_t>(index) + 1 >= RouteSize(squad))
    {
        return 0.0f;
    }
    const float speed = GetSlowestEntitySpeed(squad);
    // Zero would divide by zero, and FLT_MAX is likewise treated as no usable speed.
    if (speed == 0.0f || speed == FLT_MAX)
    {
        return 0.0f;
    }
    const float length = AIPathPlanner::GetWaypointPathLength(
        static_cast<size_t>(index), AIWaypointPath(squad->GetRoutePoints()));
    return length / speed;
}

void AITaskMoveState::EnterSimpleMove()
{
    m_simpleMove.SetMoveParameters(mode, attackMove, arrivalRadius);
    // After a retreat the squad stands somewhere else, so its old route no longer fits and a new
    // one is requested. This has to precede BeginMachine, whose initial state depends on the route
    // status. useRetreat stays set, but routeDecided keeps UpdateSimpleMove from choosing the
    // retreat again.
    if (useRetreat)
    {
        m_simpleMove.Retarget(destination);
    }
    m_simpleMove.BeginMachine();
}

int32_t AITaskMoveState::UpdateSimpleMove()
{
    if (!destination.IsSet())
    {
        return STATE_DONE;
    }
    bool repeat = false;
    if (!routeDecided && (planningTick || IsPlanningTickNow()))
    {
        // Latched, so a decision that missed the squad's turn on the planning tick is tried again
        // on later steps.
        planningTick = true;
        if (IsSquadsTurn())
        {
            DecideTravel(true);
            if (useRetreat)
            {
                return STATE_Retreat;
            }
        }
        else
        {
            // The simple move goes on meanwhile; the flag just turns a plain stay into a repeat,
            // so that another step is asked for while the decision is open. Other answers pass
            // unchanged.
            repeat = true;
        }
    }
    const int32_t result = m_simpleMove.Step();
    if (result >= SR_DoneKeepInertia)
    {
        return STATE_DONE;
    }
    const int32_t answer = StepResultToState(result);
    return repeat && answer == STATE_STAY ? STATE_REPEAT : answer;
}

void AITaskMoveState::EnterRetreat()
{
    GetTask().GetRetreatState().Start(retreatPoint);
}

int32_t AITaskMoveState::UpdateRetreat()
{
    if (!destination.IsSet())
    {
        return STATE_DONE;
    }
    const int32_t result = GetTask().GetRetreatState().Step();
    // A finished retreat is half the journey: the squad goes on to the destination by simple move.
    // The state ends here just when the destination is gone.
    return result >= SR_DoneKeepInertia ? STATE_SimpleMove : StepResultToState(result);
}

// ---- combat ----

AITaskCombatState::AITaskCombatState(AISquadTask& task, int32_t tick)
    : AITaskSquadState(task), reinforceStartTick(tick)
{
    Record combat = NamedRecord(STATE_Combat, "STATE_Combat");
    combat.enter = [this](AITaskState&) { EnterCombat(); };
    combat.update = [this](AITaskState&) { return UpdateCombat(); };
    combat.getTacticClass = [](AITaskState&) { return 0; };
    combat.canShuffle = [this](AITaskState&) { return CanShuffleCombat(); };
    AddState(std::move(combat));

    Record fallback = NamedRecord(STATE_Fallback, "STATE_Fallback");
    fallback.enter = [this](AITaskState&) { EnterFallback(); };
    fallback.update = [this](AITaskState&) { return UpdateFallback(); };
    fallback.getTacticClass = [](AITaskState&) { return 2; };
    fallback.debugRender = [this](AITaskState&) { GetTask().GetFallbackState().DebugRender(); };
    AddState(std::move(fallback));

    Record retreat = NamedRecord(STATE_Retreat, "STATE_Retreat");
    retreat.enter = [this](AITaskState&) { EnterRetreat(); };
    retreat.update = [this](AITaskState&) { return UpdateRetreat(); };
    AddState(std::move(retreat));

    Record reinforce = NamedRecord(STATE_Reinforce, "STATE_Reinforce");
    reinforce.enter = [this](AITaskState&) { EnterReinforce(); };
    reinforce.update = [this](AITaskState&) { return UpdateReinforce(); };
    reinforce.getTargetPosition = [this](AITaskState&, const AISquad*, Math::Vector3f& position)
    {
        // Without a reinforce target the caller's position is left untouched and false tells it
        // so.
        if (!reinforceTarget.IsSet())
        {
            return false;
        }
        position = reinforceTarget.GetPosition();
        return true;
    };
    AddState(std::move(reinforce));
}

// The mode is itself the id of the state to begin in. Anything outside STATE_Combat to
// STATE_Reinforce, or a state that cannot be entered, ends the machine.
void AITaskCombatState::Start(int32_t combatMode, const AIStatsObject* record)
{
    mode = combatMode;
    targetRecord = record;
    AIPlayer* host = GetAIPlayer();
    if (mode == STATE_Retreat && host != nullptr)
    {
        // Entering retreat directly bypasses CheckRetreat, so the reason for the debug text is
        // worked out here.
        retreatReason = ShouldSquadRetreat(GetSquad(), *host);
    }
    if (mode < STATE_Combat || mode > STATE_Reinforce || !EnterState(mode))
    {
        SetCurrentState(STATE_DONE);
    }
}

const char* AITaskCombatState::GetRetreatReasonName(int32_t reason)
{
    switch (reason)
    {
        case RETREAT_BelowCapacity:
            return "RETREAT_BelowCapacity";
        case RETREAT_PinnedOrSuppressed:
            return "RETREAT_PinnedOrSuppressed";
        case RETREAT_NONE:
            return "RETREAT_NONE";
        default:
            return "";
    }
}

void AITaskCombatState::AppendDebugDetails(std::string& text) const
{
    if (GetCurrentState() == STATE_Retreat)
    {
        text += "(retreat reason ";
        text += GetRetreatReasonName(retreatReason);
        text += ")\n";
    }
}

// Keeps the former reason when there is no cause to retreat, and stores a new one just before its
// callers switch to STATE_Retreat.
bool AITaskCombatState::CheckRetreat()
{
    AIPlayer* host = GetAIPlayer();
    const int32_t reason = host != nullptr ? ShouldSquadRetreat(GetSquad(), *host) : RETREAT_NONE;
    if (reason == RETREAT_NONE)
    {
        return false;
    }
    retreatReason = reason;
    return true;
}

void AITaskCombatState::EnterCombat()
{
    AISquad* squad = GetSquad();
    const AIStatsObject* record = targetRecord.Get();
    // The type test also guards the cast below. For other kinds of record, or none, no order is
    // queued and the squad fights with the orders it has.
    if (squad == nullptr || record == nullptr ||
        record->GetType() != AIObject::AIOT_StatsMilitaryPoint)
    {
        return;
    }
    Target target;
    target.SetPosition(static_cast<const AIStatsMilitaryPoint*>(record)->GetPosition());
    AICommandSenderImp& sender = squad->GetTaskSender();
    AICommand* current = sender.GetLastCommand();
    Target heading;
    // A started attack move to the same point is left running; queueing another would repeat an
    // order already being carried out. The command type is checked before the cast to a move
    // command.
    if (current != nullptr && current->GetCommandType() == AICommand::AICT_SquadMove &&
        current->HasStarted(sender.GetOwner()) && current->GetTarget(heading) &&
        heading == target && static_cast<const AICommand_SquadMove*>(current)->IsAttackMove())
    {
        return;
    }
    QueueCommand(*squad, std::make_unique<AICommand_SquadMove>(target, true, kAttackMoveArrival));
}

// The order of the tests sets the priority: retreat beats falling back, and both beat the fight.
// With a target record the squad must be fighting something it can kill; without one it is enough
// that it is fighting.
int32_t AITaskCombatState::UpdateCombat()
{
    if (CheckRetreat())
    {
        return STATE_Retreat;
    }
    AIPlayer* host = GetAIPlayer();
    AISquad* squad = GetSquad();
    if (host != nullptr && ShouldSquadFallBack(squad, *host))
    {
        return STATE_Fallback;
    }
    if (targetRecord.Get() != nullptr && (squad == nullptr || !squad->IsFightingKillableTarget()))
    {
        return STATE_DONE;
    }
    return IsSquadFighting(squad, false) ? STATE_STAY : STATE_DONE;
}

// The task is held back from shuffling in one case: the military point's entity is still in the
// fight and the squad is engaged.
bool AITaskCombatState::CanShuffleCombat() const
{
    const AIStatsObject* record = targetRecord.Get();
    const AIStatsMilitaryPoint* point =
        record != nullptr && record->GetType() == AIObject::AIOT_StatsMilitaryPoint
            ? static_cast<const AIStatsMilitaryPoint*>(record)
            : nullptr;
    const AISquad* squad = GetSquad();
    if (point == nullptr || !IsEntityInFight(point->GetEntity()) || squad == nullptr)
    {
        return true;
    }
    return !squad->IsEngaged();
}

void AITaskCombatState::EnterFallback()
{
    GetTask().GetFallbackState().Start(targetRecord.Get());
}

int32_t AITaskCombatState::UpdateFallback()
{
    // Checked before each step, so a squad that gets worse while falling back changes to a retreat
    // without finishing the move.
    if (CheckRetreat())
    {
        return STATE_Retreat;
    }
    return StepThenReinforce(GetTask().GetFallbackState());
}

void AITaskCombatState::EnterRetreat()
{
    GetTask().GetRetreatState().Start();
}

int32_t AITaskCombatState::UpdateRetreat()
{
    return StepThenReinforce(GetTask().GetRetreatState());
}

// Shared ending of fallback and retreat: while the inner machine runs its answer is passed on, and
// once it finishes the squad goes to reinforce if it can, else combat is done.
int32_t AITaskCombatState::StepThenReinforce(AITaskState& machine)
{
    const int32_t result = machine.Step();
    if (result < SR_DoneKeepInertia)
    {
        return StepResultToState(result);
    }
    const AISquad* squad = GetSquad();
    return squad != nullptr && squad->CanBeReinforced(false) ? STATE_Reinforce : STATE_DONE;
}

void AITaskCombatState::EnterReinforce()
{
    reinforceStartTick = static_cast<int32_t>(Now());
    // Cleared first, so that without a squad the target stays unset and the target position
    // callback answers false.
    reinforceTarget.Reset();
    AISquad* squad = GetSquad();
    const Squad* simSquad = SimSquadOf(squad);
    const AIPlayer* host = GetAIPlayer();
    if (simSquad == nullptr)
    {
        return;
    }
    squad->EnterReinforcementWait();
    const Math::Vector3f position = GetSquadPosition(*simSquad);
    const Entity* point = FindAlliedReinforcePoint(host != nullptr ? host->GetPlayer() : nullptr,
                                                   position, true, simSquad->GetBlueprint());
    if (point != nullptr)
    {
        reinforceTarget.SetEntity(*point);
    }
    else
    {
        // With no allied reinforce point found, the squad's own position becomes the target, so it
        // waits where it is.
        reinforceTarget.SetPosition(position);
    }
}

int32_t AITaskCombatState::UpdateReinforce()
{
    // The need is asked afresh at each update, so the state ends as soon as it is met, or when the
    // query no longer reports one.
    return NeedsReinforcement(GetSquad(), true, true) ? STATE_STAY : STATE_DONE;
}
