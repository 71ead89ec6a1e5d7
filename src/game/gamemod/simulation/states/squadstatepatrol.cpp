/*
 * Moves a squad either waypoint by waypoint along a scenario path or as a charge along points
 * carried in the order itself. Begin decodes the order, fills the walk members and names the first
 * internal state, whose enter event starts a nested walk or hands the path to the members'
 * dynamics. News from a nested walk goes through AdvanceWaypoint, which picks the next index, a
 * pause or the end; OnPause later completes the step a pause held back. m_pathID and m_path are
 * alternatives: a readable order sets one and empties the other. Save, restore and sync code work
 * on these same members.
 */
#include "game/gamemod/simulation/states/squadstatepatrol.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/corvane/command/customdatarecord.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/corvane/target/target.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/debug/trace.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/dynamics/worldwaypoints.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/overridesynctoken.h"
#include "game/gamemod/simulation/states/squadstatemove.h"

namespace
{
// Tests position, direction and delay. A NaN has to be caught here because it compares false with
// everything and would slip through ordinary range checks; one bad point makes ReadExplicitPath or
// RestoreMembers reject the whole path.
bool IsFinitePoint(const SimPathPoint& point)
{
    return std::isfinite(point.position.x) && std::isfinite(point.position.y) &&
           std::isfinite(point.direction.x) && std::isfinite(point.direction.y) &&
           std::isfinite(point.delay);
}

// The index goes in last, once the points it refers to exist. An empty list is valid and leaves an
// empty path, which ReissueCharge and AppendDebugString take to mean that there is no charge path.
void CopyPoints(SimPath& to, const std::vector<SimPathPoint>& points, uint32_t current)
{
    to.Clear();
    to.Reserve(points.size());
    for (const SimPathPoint& point : points)
    {
        to.Append(point);
    }
    to.SetCurrentWaypoint(current);
}

// Labels, point order and field order all shape the checksum, so reordering anything here changes
// the token even when the path itself is the same.
void AddPathToken(CRCBlock& block, const SimPath& path)
{
    OverrideSyncToken token(block, "SimPath");
    token.Value("currentWaypoint", path.GetCurrentWaypoint());
    token.Value("path size", static_cast<uint32_t>(path.GetSize()));
    for (size_t i = 0; i < path.GetSize(); ++i)
    {
        char name[16];
        // The index is padded to five places, so point 7 becomes "WP", five spaces and a 7. The
        // longest int takes 11 characters, which with the prefix and the terminator fills 15 of
        // the 16 bytes.
        std::snprintf(name, sizeof(name), "WP %5d", static_cast<int>(i));
        OverrideSyncToken point(block, name);
        AddCRCVector(block, keyedCRCEntry::s_dictionary.GetKey("position"), path[i].position);
        AddCRCVector(block, keyedCRCEntry::s_dictionary.GetKey("direction"), path[i].direction);
        point.Value("flags", path[i].flags);
        point.Value("delay", path[i].delay);
        point.Value("userData", path[i].extra);
    }
}
}  // namespace

// The two walking states are registered with the nested squad state they run, which their handlers
// fetch with QIState; pause and charge have none. The handlers capture this, so they are valid
// only while the object stays at the same address.
SquadStatePatrol::SquadStatePatrol(SquadController& controller)
    : ModSquadState(controller, kStateID, "SquadStatePatrol")
{
    AddInternalState(
        STATE_ATTACK_PATROL, SSID_AttackMove, IK_Nested,
        [this](const Event& event) { return OnAttackPatrol(event); }, "STATE_ATTACK_PATROL");
    AddInternalState(
        STATE_PATROL, SSID_Move, IK_Nested, [this](const Event& event) { return OnPatrol(event); },
        "STATE_PATROL");
    AddInternalState(
        STATE_PAUSE, 0, IK_Plain, [this](const Event& event) { return OnPause(event); },
        "STATE_PAUSE");
    AddInternalState(
        STATE_CHARGE, 0, IK_Plain, [this](const Event& event) { return OnCharge(event); },
        "STATE_CHARGE");
}

std::unique_ptr<BaseState> SquadStatePatrol::Create(SquadController& controller)
{
    return std::make_unique<SquadStatePatrol>(controller);
}

// Success guarantees a path with at least one point under the given waypoint interface. Begin
// relies on this when it dereferences GetWaypoints to look for the start waypoint.
bool SquadStatePatrol::ReadWaypointPatrol(const WorldCommand& command,
                                          const WaypointInterface* waypoints, PatrolPathData& out)
{
    PatrolPathData read;
    if (command.GetCustomDataKind() != CustomDataKind::PatrolPathData ||
        !UnpackCustomData(command, read) || waypoints == nullptr || !std::isfinite(read.pauseTime))
    {
        return false;
    }
    const WaypointInterface::Path* path = waypoints->GetPath(read.pathID);
    if (path == nullptr || path->empty())
    {
        return false;
    }
    out = read;
    return true;
}

// AcceptsCommand and Begin both decode through here, so an order is started by the same rules that
// accepted it. One non-finite point refuses the whole path, whereas a point outside the world is
// moved, not refused.
bool SquadStatePatrol::ReadExplicitPath(const WorldCommand& command, SimPathData& out)
{
    SimPathData read;
    if (command.GetCustomDataKind() != CustomDataKind::SimPathData ||
        !UnpackCustomData(command, read) || read.points.empty() ||
        read.currentPoint >= read.points.size())
    {
        return false;
    }
    for (SimPathPoint& point : read.points)
    {
        if (!IsFinitePoint(point))
        {
            return false;
        }
        // The path point is two-dimensional and its y holds the world's z, while the clamp works
        // on a 3D position. Each point is widened with height 0, clamped and narrowed again; the
        // finite test comes first so that no NaN reaches the clamp.
        Math::Vector3f position{point.position.x, 0.0f, point.position.y};
        GroundDynamicsUtils::ClampPositionInsideWorld(position);
        point.position = {position.x, position.z};
    }
    out = std::move(read);
    return true;
}

// Finds the nearest waypoint on the ground plane, then decides whether the squad has already
// passed it. Starting at the nearest one regardless could send the squad backwards before it
// follows the path.
uint32_t SquadStatePatrol::FindStartWaypoint(const WaypointInterface::Path& points,
                                             const Math::Vector3f& position, bool loop)
{
    if (points.empty())
    {
        return 0;
    }
    uint32_t nearest = 0;
    float best = 0.0f;
    for (uint32_t i = 0; i < points.size(); ++i)
    {
        const float dx = points[i].x - position.x;
        const float dz = points[i].z - position.z;
        const float d = dx * dx + dz * dz;
        // The strict comparison keeps the lower index when two waypoints are equally near. Squared
        // distances suffice, since only their order matters.
        if (i == 0 || d < best)
        {
            best = d;
            nearest = i;
        }
    }
    const uint32_t last = static_cast<uint32_t>(points.size() - 1);
    uint32_t candidate = nearest + 1;
    // The last waypoint has a successor only on a loop: with 4 points and nearest 3, the candidate
    // is 0. Without a loop the walk starts at the last point and ends there.
    if (nearest == last)
    {
        if (!loop)
        {
            return nearest;
        }
        candidate = 0;
    }
    const WaypointInterface::Waypoint& at = points[nearest];
    const WaypointInterface::Waypoint& next = points[candidate];
    const float toX = at.x - position.x;
    const float toZ = at.z - position.z;
    const float onX = next.x - at.x;
    const float onZ = next.z - at.z;
    // The sign of the dot product tells whether the nearest point lies ahead. With points at x 10
    // and 20, a squad at x 8 gives 2 * 10 = 20 and starts at the first; at x 12 it gives -2 * 10 =
    // -20 and starts at the second. A single looped point gives 0 and keeps index 0.
    return toX * onX + toZ * onZ >= 0.0f ? nearest : candidate;
}

// A trial read into locals that changes no member, so a refusal cannot disturb a walk already
// under way. Begin decodes the command again when the state starts.
bool SquadStatePatrol::AcceptsCommand(const WorldCommand* command) const
{
    if (command == nullptr || command->GetCommandID() != SCMD_Patrol)
    {
        return false;
    }
    PatrolPathData waypoints;
    SimPathData path;
    if (ReadWaypointPatrol(*command, GetWorldWaypoints(), waypoints) ||
        ReadExplicitPath(*command, path))
    {
        return true;
    }
    dbTracef("SIM -- SquadStatePatrol refuses a patrol of squad %u with payload kind %u",
             GetSquad().GetID(), static_cast<unsigned>(command->GetCustomDataType()));
    return false;
}

// False for any order, another patrol included: a running walk never takes a new order into
// itself.
bool SquadStatePatrol::HandleCommand(const WorldCommand& /*command*/, bool /*queued*/)
{
    return false;
}

uint32_t SquadStatePatrol::DefaultCommand(const Entity* /*target*/,
                                          const Math::Vector3f& /*position*/) const
{
    return 0;
}

// Resets whatever an earlier order left that the new walk would read, then returns the first
// internal state. m_waypointsReached is deliberately absent from the resets, since it counts over
// the life of the state object.
int32_t SquadStatePatrol::Begin(const WorldCommand* command)
{
    m_parked = false;
    m_chargeReissues = 0;
    PatrolPathData waypoints;
    SimPathData path;
    if (command != nullptr && ReadWaypointPatrol(*command, GetWorldWaypoints(), waypoints))
    {
        // An empty explicit path makes AppendDebugString describe the waypoint walk instead of a
        // charge.
        m_path.Clear();
        m_pathID = waypoints.pathID;
        m_loop = waypoints.loop;
        m_pauseTime = waypoints.pauseTime;
        m_pauseTicksLeft = 0;
        m_currentWaypoint = 0;
        m_nextWaypoint = 0;
        // m_pathID and m_loop must be set by now: GetWaypoints looks the path up by the id, and
        // the loop flag decides what follows the last waypoint.
        if (waypoints.startAtNearest)
        {
            m_currentWaypoint =
                FindStartWaypoint(*GetWaypoints(), GetSquadPosition(GetSquad()), m_loop);
        }
        m_resumeState = waypoints.attack ? STATE_ATTACK_PATROL : STATE_PATROL;
        return static_cast<int32_t>(m_resumeState);
    }
    if (command != nullptr && ReadExplicitPath(*command, path))
    {
        CopyPoints(m_path, path.points, path.currentPoint);
        // With no path id GetWaypoints returns null, so nothing left from an earlier waypoint walk
        // can be used during the charge.
        m_pathID = kNoPath;
        m_currentWaypoint = 0;
        m_nextWaypoint = 0;
        m_loop = false;
        m_pauseTime = 0.0f;
        m_pauseTicksLeft = 0;
        m_resumeState = STATE_CHARGE;
        return STATE_CHARGE;
    }
    dbTracef("SIM -- SquadStatePatrol of squad %u cannot read its order; it waits",
             GetSquad().GetID());
    // OnPause tests this flag before the ticks and the next index, so their values do not matter
    // while the squad is parked.
    m_parked = true;
    m_pauseTicksLeft = 0;
    return STATE_PAUSE;
}

// Looks the path up afresh on each call instead of keeping a pointer. Null means no id, no
// waypoint interface or an id it does not know, and the walking code ends the state on it.
const WaypointInterface::Path* SquadStatePatrol::GetWaypoints() const
{
    const WaypointInterface* waypoints = GetWorldWaypoints();
    return waypoints != nullptr && m_pathID != kNoPath ? waypoints->GetPath(m_pathID) : nullptr;
}

bool SquadStatePatrol::GetWaypointPosition(uint32_t index, Math::Vector3f& out) const
{
    const WaypointInterface::Path* points = GetWaypoints();
    if (points == nullptr || index >= points->size())
    {
        return false;
    }
    out = {(*points)[index].x, 0.0f, (*points)[index].z};
    return true;
}

// Shared by both walks and called for each news event of the nested state. It returns
// NO_TRANSITION to let the walk run on, resumeState to start the next leg, STATE_PAUSE, or
// END_STATE. A finished walk ends the patrol if an exit was requested, whatever waypoints remain.
int32_t SquadStatePatrol::AdvanceWaypoint(const Event& event, int32_t resumeState)
{
    if (event.done && IsExitRequested())
    {
        return END_STATE;
    }
    const WaypointInterface::Path* points = GetWaypoints();
    if (points == nullptr || m_currentWaypoint >= points->size())
    {
        return END_STATE;
    }
    // Worked out again on each event. On a path of 4 points with the current index 3, the next
    // would be 4, which becomes 0 on a loop and otherwise -1, the mark for no further waypoint.
    m_nextWaypoint = static_cast<int32_t>(m_currentWaypoint) + 1;
    if (static_cast<size_t>(m_nextWaypoint) >= points->size())
    {
        m_nextWaypoint = m_loop ? 0 : -1;
    }
    if (!event.done)
    {
        const Entity* leader = FindLeaderEntityInGroup(GetSquad());
        Math::Vector3f waypoint;
        GetWaypointPosition(m_currentWaypoint, waypoint);
        // A set pause drops the early hand-over distance to 0, so the squad halts at the waypoint
        // itself and not up to 20 short of it.
        const float reach = m_pauseTime > 0.0f ? 0.0f : kAdvanceDistance;
        // The final waypoint of an unlooped path is never cut short, so the squad walks right up
        // to it. Without a leader there is no position to measure, and the walk likewise runs
        // until it finishes.
        if (m_nextWaypoint < 0 || leader == nullptr ||
            !IsWithinDist(leader->GetPosition(), waypoint, reach))
        {
            return NO_TRANSITION;
        }
    }
    // Counted before the end test so that the final waypoint is included.
    ++m_waypointsReached;
    if (m_nextWaypoint < 0)
    {
        return END_STATE;
    }
    if (m_pauseTime > 0.0f)
    {
        // A pause below one tick gives 0 ticks: the pause resumes at its first update.
        m_pauseTicksLeft = static_cast<uint32_t>(m_pauseTime * 10.0f);
        // m_currentWaypoint stays on the waypoint just reached during the pause; OnPause moves it
        // on and then returns to the walk remembered here.
        m_resumeState = static_cast<uint32_t>(resumeState);
        return STATE_PAUSE;
    }
    m_currentWaypoint = static_cast<uint32_t>(m_nextWaypoint);
    m_pauseTicksLeft = 0;
    // The walk state names itself as the next state so that it is entered again, because its enter
    // event is what orders the move to the new waypoint.
    return resumeState;
}

// Entering builds a fresh attack-move order for the current waypoint. A vanished path, a missing
// nested state or an order that cannot be built ends the patrol instead of leaving the squad in a
// walk that never started.
int32_t SquadStatePatrol::OnAttackPatrol(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            Math::Vector3f waypoint;
            BaseState* attackMove = QIState(SSID_AttackMove);
            if (!GetWaypointPosition(m_currentWaypoint, waypoint) || attackMove == nullptr ||
                g_World == nullptr)
            {
                return END_STATE;
            }
            std::unique_ptr<WorldCommand> order =
                WorldDoCommandSquad(SCMD_AttackMove, false,
                                    g_World->GetPlayerFromID(GetSquad().GetOwnerID()), GetSquad());
            Target target;
            target.SetPosition(waypoint);
            if (order == nullptr || !SetCommandSingleTargetData(*order, target))
            {
                return END_STATE;
            }
            // The order belongs to this scope and is destroyed when the case returns, so its
            // pointer is good only during this call.
            attackMove->Enter(order.get());
            return NO_TRANSITION;
        }
        case SEV_News:
            return AdvanceWaypoint(event, STATE_ATTACK_PATROL);
        default:
            return NO_TRANSITION;
    }
}

// Same shape as OnAttackPatrol, but the move state is started directly with a target position, so
// no command has to be built and the world is not needed.
int32_t SquadStatePatrol::OnPatrol(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
        {
            Math::Vector3f waypoint;
            auto* move = ExtensionCast<SquadStateMove*>(QIState(SSID_Move));
            if (!GetWaypointPosition(m_currentWaypoint, waypoint) || move == nullptr)
            {
                return END_STATE;
            }
            Target target;
            target.SetPosition(waypoint);
            move->StartMoveDistance(target, -1.0f, 0);
            return NO_TRANSITION;
        }
        case SEV_News:
            return AdvanceWaypoint(event, STATE_PATROL);
        default:
            return NO_TRANSITION;
    }
}

// Works on update events alone, one tick for each. Serves both the timed pause between waypoints
// and the open-ended wait of a parked squad.
int32_t SquadStatePatrol::OnPause(const Event& event)
{
    if (event.type != SEV_Update)
    {
        return NO_TRANSITION;
    }
    // Must precede the parked test, since an exit request is the way a parked squad leaves this
    // state.
    if (IsExitRequested())
    {
        return END_STATE;
    }
    if (m_parked)
    {
        return NO_TRANSITION;
    }
    // The decrement and the second test together make a pause of 25 ticks resume on the 25th
    // update. The first test keeps an unsigned 0 from wrapping round to a huge count.
    if (m_pauseTicksLeft > 0)
    {
        --m_pauseTicksLeft;
    }
    if (m_pauseTicksLeft > 0)
    {
        return NO_TRANSITION;
    }
    // AdvanceWaypoint ends the patrol before pausing when nothing follows, so a negative index can
    // reach this point only from restored members. Casting it would give a huge waypoint index.
    if (m_nextWaypoint < 0)
    {
        return END_STATE;
    }
    m_currentWaypoint = static_cast<uint32_t>(m_nextWaypoint);
    return static_cast<int32_t>(m_resumeState);
}

// OnCharge dereferences each member's dynamics without a test, so the filter here must stay.
std::vector<Entity*> SquadStatePatrol::GetPathMembers() const
{
    std::vector<Entity*> members = GetSquadMembers(&GetSquad(), true);
    std::erase_if(members, [](const Entity* member)
                  { return GroundDynamicsUtils::GetEntityPathDynamics(*member) == nullptr; });
    return members;
}

// Sends one member along its own copy of the path, with the current point replaced by where the
// member stands; the shared m_path stays as ordered for the others.
void SquadStatePatrol::ReissueCharge(Entity& member) const
{
    GroundDynamics* dynamics = GroundDynamicsUtils::GetEntityPathDynamics(member);
    if (dynamics == nullptr || m_path.IsEmpty())
    {
        return;
    }
    const SimPathPoint& last = m_path[m_path.GetSize() - 1];
    const Math::Vector2f from{member.GetPosition().x, member.GetPosition().z};
    const float dx = last.position.x - from.x;
    const float dz = last.position.y - from.y;
    const float lengthSqr = dx * dx + dz * dz;
    // A member already on the last point has no direction towards it, and dividing by the length
    // would give non-finite values.
    if (lengthSqr <= 1e-12f)
    {
        return;
    }
    const float length = std::sqrt(lengthSqr);
    SimPath path;
    path.Reserve(m_path.GetSize());
    for (const SimPathPoint& point : m_path)
    {
        path.Append(point);
    }
    // Keeps the index inside the copy, which the empty test above guarantees has at least one
    // point.
    const uint32_t current =
        std::min<uint32_t>(m_path.GetCurrentWaypoint(), static_cast<uint32_t>(path.GetSize() - 1));
    path.SetCurrentWaypoint(current);
    SimPathPoint& replaced = path[current];
    replaced.position = from;
    // A unit vector to the last point, not to the next one: from (0, 0) to (30, 40) the length is
    // 50 and the direction (0.6, 0.8).
    replaced.direction = {dx / length, dz / length};
    replaced.flags = 1;
    replaced.delay = 0.0f;
    dynamics->RequestFollowPath(path, -1);
}

// The first ten updates only push stragglers back onto the path; from the eleventh on, one member
// off the path ends the charge for all. An exit request is looked at first on each update.
int32_t SquadStatePatrol::OnCharge(const Event& event)
{
    switch (event.type)
    {
        case SEV_Enter:
            m_chargeReissues = kChargeReissues;
            for (Entity* member : GetPathMembers())
            {
                GroundDynamicsUtils::GetEntityPathDynamics(*member)->RequestFollowPath(m_path, -1);
            }
            return NO_TRANSITION;
        case SEV_Update:
        {
            if (IsExitRequested())
            {
                return END_STATE;
            }
            const std::vector<Entity*> members = GetPathMembers();
            if (m_chargeReissues > 0)
            {
                for (Entity* member : members)
                {
                    if (!GroundDynamicsUtils::GetEntityPathDynamics(*member)->IsFollowingPath())
                    {
                        ReissueCharge(*member);
                    }
                }
                --m_chargeReissues;
                return NO_TRANSITION;
            }
            bool someoneLeft = false;
            std::vector<uint32_t> onPath;
            for (Entity* member : members)
            {
                if (GroundDynamicsUtils::GetEntityPathDynamics(*member)->IsFollowingPath())
                {
                    onPath.push_back(member->GetID());
                }
                else
                {
                    someoneLeft = true;
                }
            }
            // The charge goes on while all members follow the path. An empty list must not count
            // as that, or a squad with nobody able to follow would stay here until an exit
            // request.
            if (!someoneLeft && !members.empty())
            {
                return NO_TRANSITION;
            }
            OrderEntityGroupStop(onPath);
            return END_STATE;
        }
        default:
            return NO_TRANSITION;
    }
}

// Tells the charge from the waypoint walk by whether m_path holds points, and marks the current
// point with an asterisk. Text is appended, so the caller's content is kept.
void SquadStatePatrol::AppendDebugString(std::string& text) const
{
    char line[256];
    text += "SquadStatePatrol ";
    if (!m_path.IsEmpty())
    {
        text += " (SimPath - Charge):\n";
        for (size_t i = 0; i < m_path.GetSize(); ++i)
        {
            const SimPathPoint& p = m_path[i];
            // The words come from single bits, and 5 tests two at once: flags 1 prints pivot, stop
            // and modifiable, 4 prints slow-turn, stop and modifiable, and 2 prints slow-turn
            // alone.
            std::snprintf(line, sizeof(line),
                          "%s  %d - pos(%.2f, %.2f), dir(%.2f, %.2f), flags(%d: %s %s %s %s), "
                          "delay(%.2f). \n",
                          i == m_path.GetCurrentWaypoint() ? "*" : " ", static_cast<int>(i),
                          static_cast<double>(p.position.x), static_cast<double>(p.position.y),
                          static_cast<double>(p.direction.x), static_cast<double>(p.direction.y),
                          static_cast<int>(p.flags), (p.flags & 1u) != 0 ? "pivot" : "",
                          (p.flags & 1u) == 0 ? "slow-turn" : "", (p.flags & 5u) != 0 ? "stop" : "",
                          (p.flags & 2u) == 0 ? "modifiable" : "", static_cast<double>(p.delay));
            text += line;
        }
    }
    else if (const WaypointInterface::Path* points = GetWaypoints())
    {
        text += " (WaypointInterface::Path - Patrol):\n";
        for (size_t i = 0; i < points->size(); ++i)
        {
            std::snprintf(line, sizeof(line), "%s  %d - pos(%.2f, %.2f). \n",
                          i == m_currentWaypoint ? "*" : " ", static_cast<int>(i),
                          static_cast<double>((*points)[i].x), static_cast<double>((*points)[i].z));
            text += line;
        }
    }
    else
    {
        text += " (none):\n";
    }
    std::snprintf(line, sizeof(line), "pause: time(%.2f), ticks remaining(%d)\n",
                  static_cast<double>(m_pauseTime), static_cast<int>(m_pauseTicksLeft));
    text += line;
}

// The labels are looked up as keys, so their exact spelling is part of the token and must not be
// tidied. The section pushed here has to be popped on the way out.
void SquadStatePatrol::GetSyncToken(CRCBlock& block) const
{
    PushCRCSection(block, GetSectionKey());
    GetCoreSyncToken(block);
    auto value = [&block](const char* label, const auto& v)
    { AddCRCValue(block, keyedCRCEntry::s_dictionary.GetKey(label), v); };
    value("Path", m_pathID);
    value("CurrentWaypoint", m_currentWaypoint);
    // The -1 for no next waypoint enters the token as 0xFFFFFFFF.
    value("NextWaypoing", static_cast<uint32_t>(m_nextWaypoint));
    value("PauseTickRem", m_pauseTicksLeft);
    value("ResumeState", m_resumeState);
    value("Loop", m_loop);
    value("PauseTime", m_pauseTime);
    AddPathToken(block, m_path);
    PopCRCSection(block);
}

// An inactive state has no walk to keep and saves nothing. The Transfer order is the record's
// layout and must match the one in RestoreMembers value for value.
std::vector<uint8_t> SquadStatePatrol::SaveMembers() const
{
    if (!IsActive())
    {
        return {};
    }
    std::vector<SimPathPoint> points(m_path.begin(), m_path.end());
    const uint32_t current = m_path.GetCurrentWaypoint();
    return savedmembers::WriteRecord(
        [&](WorldCommandWriteStream& stream)
        {
            stream.Transfer(m_pathID, m_currentWaypoint, m_nextWaypoint, m_loop, m_pauseTime,
                            m_pauseTicksLeft, m_resumeState, m_parked, m_chargeReissues,
                            m_waypointsReached, current, points);
        });
}

// Reads into locals and copies them to the members after the checks, so a refused record cannot
// leave the state half restored.
bool SquadStatePatrol::RestoreMembers(std::span<const uint8_t> bytes)
{
    uint32_t pathID = kNoPath;
    uint32_t currentWaypoint = 0;
    int32_t nextWaypoint = 0;
    bool loop = false;
    float pauseTime = 0.0f;
    uint32_t pauseTicksLeft = 0;
    uint32_t resumeState = STATE_PATROL;
    bool parked = false;
    int32_t chargeReissues = 0;
    uint32_t reached = 0;
    uint32_t current = 0;
    std::vector<SimPathPoint> points;
    const bool read = savedmembers::ReadRecord(
        bytes, "squad patrol state",
        [&](WorldCommandReadStream& stream)
        {
            stream.Transfer(pathID, currentWaypoint, nextWaypoint, loop, pauseTime, pauseTicksLeft,
                            resumeState, parked, chargeReissues, reached, current, points);
        },
        [] {});
    // The resume state is what OnPause returns as a transition, so STATE_PAUSE is refused along
    // with unknown values. The current index is compared only when there are points: a waypoint
    // walk saves none, and no unsigned index is below 0. Waypoint indices need no check here, as
    // the walking code tests them against the path.
    const bool valid = read &&
                       (resumeState == STATE_ATTACK_PATROL || resumeState == STATE_PATROL ||
                        resumeState == STATE_CHARGE) &&
                       std::isfinite(pauseTime) &&
                       std::all_of(points.begin(), points.end(), IsFinitePoint) &&
                       (points.empty() || current < points.size());
    if (!valid)
    {
        return false;
    }
    m_pathID = pathID;
    m_currentWaypoint = currentWaypoint;
    m_nextWaypoint = nextWaypoint;
    m_loop = loop;
    m_pauseTime = pauseTime;
    m_pauseTicksLeft = pauseTicksLeft;
    m_resumeState = resumeState;
    m_parked = parked;
    m_chargeReissues = chargeReissues;
    m_waypointsReached = reached;
    CopyPoints(m_path, points, current);
    return true;
}
