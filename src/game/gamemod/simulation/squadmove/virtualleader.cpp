/*
 * Moves the reference point of a squad's formation by one step per Update, taken from a followed
 * entity, a stored path or a blend of both. The entity step also records that entity's own route
 * and target; FollowPath and FollowEntity copy the route when they need a path to go on from, and
 * HasArrived measures it. A place on a path is a segment index plus a distance into that segment,
 * and the two path helpers share this form. Position, look-ahead position and heading carry over
 * from one step to the next.
 */
#include "game/gamemod/simulation/squadmove/virtualleader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/entitydynamics.h"
#include "engine/corvane/state/savedmembers.h"
#include "engine/numbrel/detmath.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/states/entitygrouporders.h"
#include "game/gamemod/simulation/states/stateids.h"
#include "game/gamemod/simulation/states/statemove.h"
#include "game/gamemod/simulation/syncvectors.h"

namespace
{
// Segments this short are stepped over before their length is used as a divisor; with zero length
// and zero distance, `along > length` alone would not catch them.
constexpr float kMinSegment = 1.1920929e-7f;
constexpr float kTwoPi = 6.28318531f;

using Math::Length;

Math::Vector2f Normalised(const Math::Vector2f& v)
{
    const float length = Length(v);
    // A zero vector comes back unchanged instead of as 0 / 0.
    return length > 0.0f ? Math::Vector2f{v.x / length, v.y / length} : v;
}

Math::Vector2f Lerp(const Math::Vector2f& a, const Math::Vector2f& b, float t)
{
    return {t * b.x + (1.0f - t) * a.x, t * b.y + (1.0f - t) * a.y};
}

// The dynamics types whose prediction and move orders are used. For other types, or none, the
// leader extrapolates from the heading and leaves its recorded route alone.
bool HasPathDynamics(const EntityDynamics* dynamics)
{
    return dynamics != nullptr && (dynamics->GetDynamicsType() == EntityDynamics::DT_Ground ||
                                   dynamics->GetDynamicsType() == EntityDynamics::DT_Flight);
}

const EntityDynamics* DynamicsOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? controller->GetDynamics() : nullptr;
}

const StateMove* MoveStateOf(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    // The cast relies on ESID_Move naming a StateMove; a null result stays null, so callers must
    // check it.
    return controller != nullptr ? static_cast<const StateMove*>(controller->QIState(ESID_Move))
                                 : nullptr;
}

// Drops the height: world x becomes x and world z becomes y, as for the waypoints and goals below.
Math::Vector2f Heading2D(const Entity& entity)
{
    return Normalised({entity.GetHeading().x, entity.GetHeading().z});
}

// The heading turned towards `to` by the angle `angle` (the shorter way round).
Math::Vector2f TurnTowards(const Math::Vector2f& from, const Math::Vector2f& to, float angle)
{
    // The sign of the cross product picks the side. From (0, 1) to (1, 0) it is -1, so an angle of
    // pi/2 is negated and the rotation gives (1, 0). A cross product of 0, as for (0, 1) and (0,
    // -1), takes the positive turn.
    const float cross = from.x * to.y - from.y * to.x;
    const float signedAngle = cross < 0.0f ? -angle : angle;
    const float c = Numbrel::Cos(signedAngle);
    const float s = Numbrel::Sin(signedAngle);
    return {from.x * c - from.y * s, from.x * s + from.y * c};
}
}  // namespace

// Uses up the distance segment by segment, carrying the rest into the next one. On (0, 0), (3, 0),
// (3, 4) with index 0, along 2 and distance 2, along becomes 4, which passes the length 3; 1 is
// left over, so the result is index 1, along 1 and the point (3, 1).
Math::Vector2f AdvanceAlongPath(const std::vector<Math::Vector2f>& path, float distance,
                                uint32_t& index, float& along)
{
    Math::Vector2f point = path[std::min<size_t>(index, path.size() - 1)];
    while (static_cast<size_t>(index) + 1 < path.size())
    {
        const Math::Vector2f& start = path[index];
        const Math::Vector2f& end = path[index + 1];
        const Math::Vector2f segment{end.x - start.x, end.y - start.y};
        const float length = Length(segment);
        along += distance;
        // The first test is strict, so landing exactly on a segment's end keeps the index there
        // with along equal to the length; the next positive step moves on.
        if (along > length || length <= kMinSegment)
        {
            point = end;
            // Must come before along is cleared, as the leftover includes what was already walked
            // of this segment.
            distance = along - length;
            along = 0.0f;
            ++index;
            continue;
        }
        point = {start.x + segment.x / length * along, start.y + segment.y / length * along};
        return point;
    }
    return path.empty() ? point : path.back();
}

// Adds the rest of the current segment and the whole of the later ones, stopping once the sum
// passes the limit. On (0, 0), (3, 0), (3, 4) with index 0, along 1 and limit 5, the sum is 2,
// then 6, so the answer is false. A sum equal to the limit still counts as within.
bool IsPathRemainderWithin(uint32_t index, const std::vector<Math::Vector2f>& path, float limit,
                           float along)
{
    // On the last point, or with an empty path, nothing remains.
    if (static_cast<size_t>(index) + 1 >= path.size())
    {
        return true;
    }
    const Math::Vector2f& a = path[index];
    const Math::Vector2f& b = path[index + 1];
    const Math::Vector2f segment{b.x - a.x, b.y - a.y};
    const float length = Length(segment);
    // A current segment shorter than 0.1 counts as already walked, which also keeps its length
    // from being a zero divisor.
    const Math::Vector2f start = length < 0.1f ? b
                                               : Math::Vector2f{a.x + segment.x / length * along,
                                                                a.y + segment.y / length * along};
    float sum = Length(b - start);
    if (sum > limit)
    {
        return false;
    }
    for (size_t k = static_cast<size_t>(index) + 1; k + 1 < path.size(); ++k)
    {
        sum += Length(path[k + 1] - path[k]);
        if (sum > limit)
        {
            return false;
        }
    }
    return true;
}

float VirtualLeader::GetFormationAngle() const
{
    // Atan2 takes x first, so (0, 1) gives 0 and (1, 0) gives pi/2. (-1, 0) gives -pi/2, which
    // becomes about 4.712 below.
    float angle = Numbrel::Atan2(m_heading.x, m_heading.y);
    if (angle < 0.0f)
    {
        angle += kTwoPi;
    }
    // A tiny negative angle plus 2 pi can round to 2 pi itself; folding that to 0 keeps the range
    // half open.
    return angle >= kTwoPi ? 0.0f : angle;
}

// Switches to path mode at once, whatever mode was active. Position and heading stay as they were
// until the next Update.
void VirtualLeader::SetPath(const std::vector<Math::Vector2f>& path, float speed)
{
    m_path = path;
    m_pathIndex = 0;
    m_alongSegment = 0.0f;
    m_speed = speed;
    m_mode = M_Path;
}

void VirtualLeader::Update()
{
    switch (m_mode)
    {
        case M_Entity:
            // The two helpers take position and look-ahead position in opposite orders; a mix-up
            // would still compile, as both are Vector2f references.
            UpdateEntityMode(m_futurePosition, m_position, m_heading);
            break;
        case M_Path:
            UpdatePathMode(m_position, m_futurePosition, m_heading);
            break;
        case M_Interp:
            UpdateInterpMode();
            break;
        default:
            break;
    }
}

void VirtualLeader::UpdateEntityMode(Math::Vector2f& future, Math::Vector2f& position,
                                     Math::Vector2f& heading)
{
    const Entity* entity = m_entity.Get();
    if (entity == nullptr)
    {
        // Without an entity the leader stands still: the recorded route shrinks to this one point
        // and the target is reset, so neither describes an entity that is gone.
        future = position;
        m_lastEntityPath.assign(1, position);
        m_lastEntityTarget.Reset();
        return;
    }
    position = entity->GetPosition2D();
    const EntityDynamics* dynamics = DynamicsOf(*entity);
    const Math::Vector2f entityHeading = Heading2D(*entity);
    Math::Vector2f predicted;
    if (HasPathDynamics(dynamics) && dynamics->GetPredictedPosition(m_lookAheadTime, predicted))
    {
        future = predicted;
    }
    else
    {
        // Without a prediction the look-ahead time serves as a distance along the heading: from
        // (10, 0) facing (0, 1) with a time of 2, the result is (10, 2).
        future = {position.x + entityHeading.x * m_lookAheadTime,
                  position.y + entityHeading.y * m_lookAheadTime};
    }
    Math::Vector2f towards;
    GroundDynamicsUtils::DirectionBetween(future, position, towards, true);
    // A zero direction says nothing about facing, so the previous heading stays; the entity's own
    // heading is used only while none has been set.
    if (towards.x != 0.0f || towards.y != 0.0f)
    {
        heading = towards;
    }
    else if (heading.x == kUnset)
    {
        heading = entityHeading;
    }
    UpdateLastEntityPath(*entity);
}

// The entity's path as the leader would walk it: its position, then the rest of its high
// path, else its queued waypoints, else its move goal.
void VirtualLeader::UpdateLastEntityPath(const Entity& entity)
{
    // Returning here keeps the route and target recorded earlier.
    if (!HasPathDynamics(DynamicsOf(entity)))
    {
        return;
    }
    // The ground dynamics keep no high-level path of their own; the move state's goal and queued
    // waypoints stand for it.
    m_highPath.clear();
    const StateMove* move = MoveStateOf(entity);
    // The original target is kept for HasArrived to compare with, while the goal used further down
    // is the move's current target.
    m_lastEntityTarget = move != nullptr ? move->GetOriginalTarget() : Target();
    m_lastEntityPath.assign(1, entity.GetPosition2D());
    if (m_highPath.size() > 1)
    {
        m_lastEntityPath.insert(m_lastEntityPath.end(), m_highPath.begin() + 1, m_highPath.end());
        return;
    }
    if (move != nullptr)
    {
        const std::vector<Math::Vector3f>& waypoints = move->GetWaypoints();
        // A negative count is raised to 0 before the cast, which would otherwise turn it into a
        // huge index.
        const size_t current = static_cast<size_t>(std::max(0, move->GetWaypointsVisited()));
        // At least two waypoints must be left. With 4 waypoints and 2 visited, those at index 2
        // and 3 are added; with 3 visited, the route goes straight to the goal instead.
        if (current + 1 < waypoints.size())
        {
            for (size_t k = current; k < waypoints.size(); ++k)
            {
                m_lastEntityPath.push_back({waypoints[k].x, waypoints[k].z});
            }
            return;
        }
    }
    const Target goal = move != nullptr ? move->GetTarget() : Target();
    switch (goal.GetKind())
    {
        case Target::TK_None:
        case Target::TK_Invalid:
            break;
        case Target::TK_Direction:
            // A direction has no end point, so the entity's own position is added: the route then
            // has two points but no length.
            m_lastEntityPath.push_back(entity.GetPosition2D());
            break;
        default:
        {
            const Math::Vector3f p = goal.GetPosition();
            m_lastEntityPath.push_back({p.x, p.z});
            break;
        }
    }
}

void VirtualLeader::UpdatePathMode(Math::Vector2f& position, Math::Vector2f& future,
                                   Math::Vector2f& heading)
{
    // AdvanceAlongPath indexes the path before its loop, so an empty path must be turned away
    // here.
    if (m_path.empty())
    {
        future = position;
        return;
    }
    // Moves the stored index and distance even when UpdateInterpMode passes in copies of the
    // position. At speed 5 one step covers 0.5.
    position = AdvanceAlongPath(m_path, m_speed * 0.1f, m_pathIndex, m_alongSegment);
    // The look-ahead walks on from copies, so probing the path does not move the leader.
    uint32_t index = m_pathIndex;
    float along = m_alongSegment;
    future = AdvanceAlongPath(m_path, m_lookAheadTime * m_speed, index, along);
    Math::Vector2f towards;
    GroundDynamicsUtils::DirectionBetween(future, position, towards, true);
    if (towards.x != 0.0f || towards.y != 0.0f)
    {
        heading = towards;
    }
    else if (heading.x == kUnset)
    {
        heading = {0.0f, 1.0f};
    }
}

void VirtualLeader::UpdateInterpMode()
{
    // With no entity to blend towards, the position is held and the next Update runs in entity
    // mode.
    if (m_entity.Get() == nullptr)
    {
        m_futurePosition = m_position;
        m_mode = M_Entity;
        return;
    }
    ++m_currentInterpTick;
    // Dividing by the tick count plus one keeps t below 1: with 4 ticks it runs 0.2, 0.4, 0.6,
    // 0.8, and the following Update in entity mode completes the change.
    const float t = static_cast<float>(m_currentInterpTick) / static_cast<float>(m_interpTicks + 1);
    // Both sides work on copies of the same starting values; otherwise the second would start from
    // the first one's result.
    Math::Vector2f pathPos = m_position;
    Math::Vector2f pathFuture = m_futurePosition;
    Math::Vector2f pathHeading = m_heading;
    UpdatePathMode(pathPos, pathFuture, pathHeading);
    Math::Vector2f entityPos = m_position;
    Math::Vector2f entityFuture = m_futurePosition;
    Math::Vector2f entityHeading = m_heading;
    UpdateEntityMode(entityFuture, entityPos, entityHeading);
    m_position = Lerp(pathPos, entityPos, t);
    m_futurePosition = Lerp(pathFuture, entityFuture, t);
    // Rounding can push the dot product of two unit vectors just past 1, where the arc cosine has
    // no value.
    const float c =
        std::clamp(entityHeading.x * pathHeading.x + entityHeading.y * pathHeading.y, -1.0f, 1.0f);
    // Turning by a share of the angle keeps the heading's length, which a Lerp would not. With
    // headings 90 degrees apart and t at 0.2, the result lies 18 degrees from the path's heading.
    m_heading = TurnTowards(pathHeading, entityHeading, t * Numbrel::Acos(c));
    if (m_currentInterpTick >= m_interpTicks)
    {
        m_mode = M_Entity;
    }
}

// Copies the route because UpdateEntityMode can refill m_lastEntityPath during a blend while
// m_path is still being walked.
void VirtualLeader::CopyLastEntityPath(float speed)
{
    m_path = m_lastEntityPath;
    m_pathIndex = 0;
    m_alongSegment = 0.0f;
    m_speed = speed;
}

// A blend needs a path to leave from. Entity mode makes one from the recorded route, while path
// mode already has one and keeps its own speed, so `speed` matters only in the first case. With 0
// ticks the switch is immediate.
void VirtualLeader::FollowEntity(const Entity* entity, uint32_t interpTicks, float speed)
{
    const Entity* followed = m_entity.Get();
    switch (m_mode)
    {
        case M_Entity:
            if (interpTicks > 0 && followed != nullptr && followed != entity)
            {
                CopyLastEntityPath(speed);
                m_mode = M_Interp;
                m_currentInterpTick = 0;
                m_interpTicks = interpTicks;
            }
            else
            {
                m_mode = M_Entity;
            }
            break;
        case M_Path:
            if (interpTicks > 0)
            {
                m_mode = M_Interp;
                m_currentInterpTick = 0;
                m_interpTicks = interpTicks;
            }
            else
            {
                m_mode = M_Entity;
            }
            break;
        default:
            // During a blend, naming the same entity lets it run on; naming another ends it at
            // once, without a new blend.
            if (entity == followed)
            {
                return;
            }
            m_mode = M_Entity;
            break;
    }
    if (entity != followed)
    {
        m_entity = ConstEntityPointer(entity);
    }
}

void VirtualLeader::FollowPath(float speed)
{
    if (m_mode != M_Path)
    {
        if (m_entity.Get() != nullptr)
        {
            // During a blend too, the recorded route replaces the path being walked.
            CopyLastEntityPath(speed);
        }
        else
        {
            // On a path of one point AdvanceAlongPath keeps returning that point. The requested
            // speed is not used here; a further call in path mode would set it.
            m_path.assign(1, m_position);
            m_pathIndex = 0;
            m_alongSegment = 0.0f;
            m_speed = 0.0f;
        }
    }
    else
    {
        m_speed = speed;
    }
    m_mode = M_Path;
}

void VirtualLeader::Reset()
{
    m_mode = M_Entity;
    m_entity = ConstEntityPointer();
    m_path.clear();
    m_lastEntityPath.clear();
    m_lastEntityTarget.Reset();
    m_pathIndex = 0;
    m_alongSegment = 0.0f;
    m_speed = 0.0f;
    m_interpTicks = 0;
    m_currentInterpTick = 0;
    m_futurePosition = m_position;
}

bool VirtualLeader::HasArrived(const Squad* squad, const Target& target, float distance) const
{
    if (m_mode != M_Entity)
    {
        // On a path or in a blend the target is not looked at; only the rest of the stored path
        // counts.
        return IsPathRemainderWithin(m_pathIndex, m_path, distance, m_alongSegment);
    }
    const Entity* entity = m_entity.Get();
    if (entity == nullptr && squad != nullptr)
    {
        entity = FindLeaderEntityInGroup(*squad);
    }
    if (entity == nullptr)
    {
        return false;
    }
    // The recorded route was made for this target, so its length is measured, bends included,
    // rather than the straight distance.
    if (target == m_lastEntityTarget)
    {
        return IsPathRemainderWithin(0, m_lastEntityPath, distance, 0.0f);
    }
    const StateMove* move = MoveStateOf(*entity);
    if (move != nullptr && GetEntityStateID(*entity) == ESID_Move &&
        move->GetOriginalTarget() == target)
    {
        // The move's goal: what remains of its straight path.
        const Math::Vector3f goal = move->GetTarget().GetPosition();
        return IsWithinDist(entity->GetPosition(), goal, distance);
    }
    // With no move to this target found, the plain distance has to be within half the limit, so 5
    // for a limit of 10.
    return IsWithinDist(entity->GetPosition(), target.GetPosition(), distance * 0.5f);
}

void VirtualLeader::GetSyncToken(CRCBlock& block) const
{
    static const Dictionary::Key s_section = keyedCRCEntry::s_dictionary.GetKey("VirtualLeader");
    static const Dictionary::Key s_target = keyedCRCEntry::s_dictionary.GetKey("LastEntTarget");
    static const Dictionary::Key s_mode = keyedCRCEntry::s_dictionary.GetKey("Mode");
    static const Dictionary::Key s_look = keyedCRCEntry::s_dictionary.GetKey("LookAheadTime");
    static const Dictionary::Key s_entity = keyedCRCEntry::s_dictionary.GetKey("EntityID");
    static const Dictionary::Key s_pathLen = keyedCRCEntry::s_dictionary.GetKey("PathLen");
    static const Dictionary::Key s_highLen = keyedCRCEntry::s_dictionary.GetKey("HighPathTempLen");
    static const Dictionary::Key s_index = keyedCRCEntry::s_dictionary.GetKey("PathIndex");
    static const Dictionary::Key s_lastLen = keyedCRCEntry::s_dictionary.GetKey("LastEntPathLen");
    static const Dictionary::Key s_along = keyedCRCEntry::s_dictionary.GetKey("DistAlngSeg");
    static const Dictionary::Key s_speed = keyedCRCEntry::s_dictionary.GetKey("Speed");
    static const Dictionary::Key s_interp = keyedCRCEntry::s_dictionary.GetKey("InterpTicks");
    static const Dictionary::Key s_current = keyedCRCEntry::s_dictionary.GetKey("CurInterpTick");
    static const Dictionary::Key s_pos = keyedCRCEntry::s_dictionary.GetKey("Pos");
    static const Dictionary::Key s_future = keyedCRCEntry::s_dictionary.GetKey("FutPos");
    static const Dictionary::Key s_heading = keyedCRCEntry::s_dictionary.GetKey("FormHeading");
    PushCRCSection(block, s_section);
    PushCRCSection(block, s_target);
    m_lastEntityTarget.GetSyncToken(block);
    PopCRCSection(block);
    // Paths enter by their point count only. The target's section is already closed, so these
    // values land in the outer one.
    AddCRCValues(block, CRCField{s_mode, m_mode}, CRCField{s_look, m_lookAheadTime},
                 CRCField{s_entity, GetEntityID()},
                 CRCField{s_pathLen, static_cast<uint32_t>(m_path.size())},
                 CRCField{s_highLen, static_cast<uint32_t>(m_highPath.size())},
                 CRCField{s_index, m_pathIndex},
                 CRCField{s_lastLen, static_cast<uint32_t>(m_lastEntityPath.size())},
                 CRCField{s_along, m_alongSegment});
    AddCRCValues(block, CRCField{s_speed, m_speed}, CRCField{s_interp, m_interpTicks},
                 CRCField{s_current, m_currentInterpTick});
    AddCRCVector(block, s_pos, m_position);
    AddCRCVector(block, s_future, m_futurePosition);
    AddCRCVector(block, s_heading, m_heading);
    PopCRCSection(block);
}

std::string VirtualLeader::GetDebugText() const
{
    static const char* const kModes[] = {"Entity ", "Path ", "Interp "};
    std::string text = "Mode: ";
    // The bound keeps a mode outside the enum from indexing past the three names.
    text += m_mode < 3 ? kModes[m_mode] : "INVALID ";
    char buffer[160];
    std::snprintf(buffer, sizeof(buffer), "\nLookAheadTime: %f\nEntID: %d\nFolSpeed:%f\n",
                  static_cast<double>(m_lookAheadTime), static_cast<int>(GetEntityID()),
                  static_cast<double>(m_speed));
    text += buffer;
    std::snprintf(buffer, sizeof(buffer), "TicksToInterp: %d\nCurrentInterpTick: %d\n",
                  static_cast<int>(m_interpTicks), static_cast<int>(m_currentInterpTick));
    text += buffer;
    return text;
}

void VirtualLeader::SaveTo(WorldCommandWriteStream& stream) const
{
    using savedmembers::Point2;
    using savedmembers::Wrap;
    // LoadFrom takes the members in this same order, so a change to one must be made in both.
    stream.Transfer(m_mode, m_lookAheadTime, m_entity, m_lastEntityTarget, Wrap<Point2>(m_path),
                    Wrap<Point2>(m_lastEntityPath), Wrap<Point2>(m_highPath), m_pathIndex,
                    m_alongSegment, m_speed, m_interpTicks, m_currentInterpTick, m_position,
                    m_futurePosition, m_heading);
}

void VirtualLeader::LoadFrom(WorldCommandReadStream& stream)
{
    using savedmembers::Point2;
    using savedmembers::Unwrap;
    std::vector<Point2> path;
    std::vector<Point2> lastEntityPath;
    std::vector<Point2> highPath;
    stream.Transfer(m_mode, m_lookAheadTime, m_entity, m_lastEntityTarget, path, lastEntityPath,
                    highPath, m_pathIndex, m_alongSegment, m_speed, m_interpTicks,
                    m_currentInterpTick, m_position, m_futurePosition, m_heading);
    m_path = Unwrap<Math::Vector2f>(path);
    m_lastEntityPath = Unwrap<Math::Vector2f>(lastEntityPath);
    m_highPath = Unwrap<Math::Vector2f>(highPath);
    // Update does nothing for a mode above 2, so a value such as 3 fails the load.
    if (m_mode > M_Interp)
    {
        stream.Fail();
    }
}
