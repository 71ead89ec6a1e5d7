/*
 * Flies a projectile from launch to landing, one step per tick, as an artillery arc, a homing
 * missile or a straight missile. SetTarget picks the flight kind, works out its speed or arc and
 * runs the first Simulate itself. Simulate takes a proposed position from the step method of that
 * kind, lets StopTest cut it short at the world's edge, an entity, the ground or the target, and
 * only then moves the entity. Between ticks m_forward holds the full flight direction, of which
 * the entity gets just the ground part. SaveFlight and LoadFlight carry the flight through a
 * stream in one fixed order.
 */
#include "game/gamemod/simulation/projectile/modprojectiledynamics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/bytestreamvector.h"
#include "engine/math/scalar.h"
#include "engine/math/shapes.h"
#include "engine/util/crc/synccheck.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/combat/combathelpers.h"
#include "game/gamemod/simulation/combat/lineoffire.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/hold/holdqueries.h"
#include "game/gamemod/simulation/projectile/projectilerecord.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/projectileextinfo.h"
#include "game/gamemod/simulation/propertybags/savedtarget.h"

namespace
{
using Math::Vector3f;

// A missile closer to its goal than this is put on the goal with progress 1, which ends the flight
// in Simulate.
constexpr float kArrivalDistance = 0.1f;
constexpr float kTargetSphereRadius = 0.4f;
// Height given to a missile whose step would end at or under the terrain. It has to be above 0,
// because CollisionTest counts a step that ends exactly at terrain height as a ground hit.
constexpr float kGroundClearance = 0.15f;
constexpr float kAltitudeCorrectionDistance = 10.0f;
constexpr float kStraightAheadDistance = 10000.0f;
// Twenty halvings narrow the crossing to about a millionth of the step (1 / 2^20).
constexpr int32_t kGroundBisections = 20;

using Math::Cross;
using Math::Dot;
using Math::Length;

// The unit vector, or `fallback` for a (nearly) zero one.
Vector3f Normalised(const Vector3f& v, const Vector3f& fallback)
{
    // The threshold keeps the division away from zero, so callers get a usable direction even from
    // two equal points, provided the fallback is itself a unit vector.
    const float length = Length(v);
    return length > 1e-6f ? v * (1.0f / length) : fallback;
}

// An entity's frame: forward its ground heading, up the world's.
void EntityFrame(const Entity& entity, Vector3f& right, Vector3f& up, Vector3f& forward)
{
    forward = Normalised(entity.GetHeading(), {0.0f, 0.0f, 1.0f});
    up = {0.0f, 1.0f, 0.0f};
    right = Normalised(Cross(up, forward), {1.0f, 0.0f, 0.0f});
}

// Expresses a world point in the entity's frame, so that ToWorld can later find the same spot on
// an entity that has moved or turned. For an entity at (10, 0, 0) facing +z, the point (12, 1, 3)
// becomes (2, 1, 3).
Vector3f ToLocal(const Entity& entity, const Vector3f& point)
{
    Vector3f right, up, forward;
    EntityFrame(entity, right, up, forward);
    const Vector3f d = point - entity.GetPosition();
    return {Dot(d, right), Dot(d, up), Dot(d, forward)};
}

// The inverse of ToLocal as long as the heading is level, since the three axes are then
// perpendicular. If the entity at (10, 0, 0) has turned to face +x, the local (2, 1, 3) comes out
// at (13, 1, -2).
Vector3f ToWorld(const Entity& entity, const Vector3f& local)
{
    Vector3f right, up, forward;
    EntityFrame(entity, right, up, forward);
    return entity.GetPosition() + right * local.x + up * local.y + forward * local.z;
}

float HorizontalDistance(const Vector3f& a, const Vector3f& b)
{
    const float dx = b.x - a.x;
    const float dz = b.z - a.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Plus or minus a half, by a draw above 0.5.
float SignedHalf(FourLetterID sign)
{
    // Each call uses up one draw from the world's generator, so adding, dropping or reordering
    // calls shifts the draws that follow.
    return g_World->GetRand(sign) > 0.5f ? 0.5f : -0.5f;
}

// Simulate asks this before a homing step, because StepHoming and AimPoint need a target that
// still has somewhere to aim at.
bool HasPosition(const Target& target)
{
    return target.GetKind() != Target::TK_None && target.GetKind() != Target::TK_Invalid;
}
}  // namespace

ModProjectileDynamics::ModProjectileDynamics(Entity& entity) : ProjectileDynamics(entity)
{
    const PropertyBagGroup* blueprint = entity.GetBlueprint();
    // m_info stays null without a blueprint, and the methods that read it fall back to defaults.
    // SetTarget then picks a straight missile, so the artillery branch can rely on m_info being
    // set.
    m_info = blueprint != nullptr ? QueryProjectileExtInfo(*blueprint) : nullptr;
    m_forward = Normalised(entity.GetHeading(), {0.0f, 0.0f, 1.0f});
    Reset();
}

ModProjectileDynamics::~ModProjectileDynamics() = default;

// Clears the state of one flight but leaves m_info, m_forward, m_groundHeading and m_flightTarget
// alone. SetTarget depends on that: it stores the new target before calling this and reads
// m_forward and m_groundHeading afterwards. The skew fractions go to 1, the value at which
// StepArtillery applies no skew.
void ModProjectileDynamics::Reset()
{
    m_entityState = ES_Stopped;
    m_projectileType = PT_StraightMissile;
    m_stopType = ST_None;
    m_collided = false;
    m_collidedPosition = {};
    m_collidedEntityID = 0;
    m_previousPosition = {};
    m_origin = {};
    m_trackingOffset = {};
    m_hasTrackingOffset = false;
    m_currentTime = 0;
    m_speed = 0.0f;
    m_randomOffset = {};
    m_artilleryPeakHeight = 0.0f;
    m_artilleryLifespan = 0;
    m_skewProgressFraction = 1.0f;
    m_skewTailFraction = 1.0f;
    m_progress = 0.0f;
}

// Any stopped state counts as arrived: a hit, leaving the world, and also a projectile that has
// not been given a target yet, since Reset leaves it at ES_Stopped.
int32_t ModProjectileDynamics::GetMoveResult() const
{
    return m_entityState == ES_Flying ? MR_Moving : MR_Arrived;
}

// The hit is kept as an ID and looked up on demand, with 0 meaning that no entity was hit (a
// ground landing, a bare position or no collision at all).
Entity* ModProjectileDynamics::GetCollidedEntity() const
{
    return m_collidedEntityID != 0 ? g_World->GetEntityFromID(m_collidedEntityID) : nullptr;
}

float ModProjectileDynamics::TerrainHeight(const Vector3f& at) const
{
    return g_World->GetCollisionSystem().QueryTerrainHeight(at.x, at.z, CollisionSystem::QT_All);
}

// Returns the top of the arc, halfway to the target, as the point to aim the muzzle at. The peak
// must follow the same formula as m_artilleryPeakHeight in SetTarget, or the muzzle and the
// shell's path disagree. With heights 5 to 20, a range of 40 and a target 20 away, g is 0.5 and
// the peak 12.5 above the muzzle; a target 30 higher makes it 42.5.
Vector3f ModProjectileDynamics::ComputeArtilleryAimPoint(const ProjectileExtInfo& info,
                                                         float maxRange, const Vector3f& target,
                                                         const Vector3f& muzzle)
{
    const Vector3f d = target - muzzle;
    const float h = std::sqrt(d.x * d.x + d.z * d.z);
    // Without a range the shot is treated as one at full range, and a target beyond the range gets
    // no more than the full height.
    const float g = maxRange > 0.0f ? std::clamp(h / maxRange, 0.0f, 1.0f) : 1.0f;
    float peak =
        info.trajectoryHeightMin + (info.trajectoryHeightMax - info.trajectoryHeightMin) * g;
    if (info.trajectoryHeightMax < d.y)
    {
        peak += d.y;
    }
    return {(muzzle.x + target.x) * 0.5f, muzzle.y + peak, (muzzle.z + target.z) * 0.5f};
}

// Starts a new flight from the entity's current position. The first tick is run before returning,
// so the projectile has already moved and may even have landed when the caller gets control back.
void ModProjectileDynamics::SetTarget(const Target& target)
{
    Entity& entity = GetEntity();
    m_flightTarget = target;
    ProjectileDynamics::RequestMove(target);
    Reset();
    const ProjectileRecord* ext = ProjectileRecord::Of(entity);
    Entity* targetEntity = ext != nullptr ? ext->GetTargetEntity() : nullptr;
    m_origin = entity.GetPosition();
    m_projectileType = m_info != nullptr ? m_info->flightKind : PT_StraightMissile;
    // Homing needs an entity to follow. This check is also what allows the steering case below to
    // use targetEntity without testing it.
    if (m_projectileType == PT_SteeringMissile && targetEntity == nullptr)
    {
        m_projectileType = PT_StraightMissile;
    }
    const Vector3f goal = target.GetPosition();
    const float muzzleSpeed = m_info != nullptr ? m_info->muzzleSpeed : 0.0f;
    switch (m_projectileType)
    {
        case PT_Artillery:
        {
            m_previousPosition = entity.GetPosition();
            const Vector3f flat{m_forward.x, 0.0f, m_forward.z};
            const Vector3f toGoal{goal.x - m_origin.x, 0.0f, goal.z - m_origin.z};
            // A goal straight above or below the launch point gives no ground direction, so the
            // current flight direction serves, and failing that the previous ground heading.
            m_groundHeading = Normalised(Length(toGoal) > 1e-6f ? toGoal : flat, m_groundHeading);
            const float h = HorizontalDistance(m_origin, goal);
            const float dy = goal.y - m_origin.y;
            const float range = ext != nullptr ? ext->GetMaxRange() : 0.0f;
            const float g = range > 0.0f ? std::clamp(h / range, 0.0f, 1.0f) : 1.0f;
            const ProjectileExtInfo& info = *m_info;
            // Speed is distance per tick, and like the arc's height it grows with the share of the
            // range being fired over.
            m_speed = info.speedMin + (info.speedMax - info.speedMin) * g;
            m_skewProgressFraction = info.skewProgressFraction;
            m_skewTailFraction = info.skewTailendSpeedFraction;
            const float p = info.trajectoryHeightMin +
                            (info.trajectoryHeightMax - info.trajectoryHeightMin) * g;
            // A target higher than the tallest arc gets its height added to the peak, so that the
            // arc passes above it. The condition has to match the one for stretching e below,
            // whose formula assumes a peak of p + dy.
            m_artilleryPeakHeight = info.trajectoryHeightMax < dy ? p + dy : p;
            // e is the ground distance of the whole arc, from launch until the shell is back at
            // launch height. It equals h unless the target lies below the launch point or above
            // the tallest arc.
            float e = h;
            if (dy > 0.0f && dy > info.trajectoryHeightMax)
            {
                // k is the share of the arc flown when the shell, on its way down, passes the
                // target's height. With p 10 and dy 30 the peak is 40, the root of 1 - 30/40 is
                // 0.5 and k is 0.75. A target 60 away then needs an arc of 80, and three quarters
                // of the way along it the lift is 30 again.
                const float k = std::sqrt(1.0f - dy / (p + dy)) * 0.5f + 0.5f;
                if (k != 1.0f && k > 0.0f)
                {
                    e /= k;
                }
            }
            else if (dy < 0.0f)
            {
                // For a lower target the arc is shortened instead, so the shell is back at launch
                // height before it reaches the goal and keeps descending from there. With p 10 and
                // dy -30, k is 0.75 and a distance of 60 becomes 45.
                const float k = std::sqrt(1.0f - -dy / (p + -dy)) * 0.5f + 0.5f;
                if (k != 1.0f)
                {
                    e *= k;
                }
            }
            // A speed of 0 or below would never land: the flight takes a single tick.
            m_artilleryLifespan = m_speed > 0.0f ? static_cast<int32_t>(e / m_speed + 1.0f) : 1;
            m_artilleryLifespan = std::max(m_artilleryLifespan, 1);
            break;
        }
        case PT_SteeringMissile:
        {
            m_speed = muzzleSpeed;
            // Picks a point within half the target's size on either side of its position, given
            // draws between 0 and 1. With size.x 4, a draw of 0.5 and a negative sign the offset
            // is -1. The draws go into separate locals because C++ leaves the order of operands in
            // a product open, and the order of draws must be the same on every machine.
            const Vector3f size = targetEntity->GetSize();
            const float sx = SignedHalf(FourLetterID("PRX2"));
            const float fx = g_World->GetRand(FourLetterID("PRJX"));
            const float sy = SignedHalf(FourLetterID("PRY2"));
            const float fy = g_World->GetRand(FourLetterID("PRJY"));
            const float sz = SignedHalf(FourLetterID("PRZ2"));
            const float fz = g_World->GetRand(FourLetterID("PRJZ"));
            m_randomOffset = {size.x * fx * sx, size.y * fy * sy, size.z * fz * sz};
            break;
        }
        default:
            // A straight missile keeps the position the target had at launch, even when it was
            // fired at an entity, so it does not follow one that moves.
            m_flightTarget.Reset();
            m_flightTarget.SetPosition(goal);
            m_speed = muzzleSpeed;
            break;
    }
    // This looks at the request and not at m_flightTarget, which for a straight missile is a
    // position by now in every case. An offset is stored just for a shot at a chosen point on an
    // entity; RefreshTarget and CollisionTest use it to find that point again.
    if (targetEntity != nullptr && target.GetKind() == Target::TK_Position)
    {
        m_trackingOffset = ToLocal(*targetEntity, target.GetPosition());
        m_hasTrackingOffset = true;
    }
    m_entityState = ES_Flying;
    Simulate();
}

// Moves a position target along with the entity it was set on. Simulate calls it for homing
// missiles before each step; a straight missile's goal stays fixed.
void ModProjectileDynamics::RefreshTarget()
{
    const ProjectileRecord* ext = ProjectileRecord::Of(GetEntity());
    Entity* targetEntity = ext != nullptr ? ext->GetTargetEntity() : nullptr;
    if (m_flightTarget.GetKind() == Target::TK_Position && targetEntity != nullptr &&
        m_hasTrackingOffset)
    {
        m_flightTarget.SetPosition(ToWorld(*targetEntity, m_trackingOffset));
    }
}

// Where a homing missile steers. The random offset is added along the world's axes, without
// turning with the entity, and applies to an entity target only, as a position target already
// names its exact point.
Vector3f ModProjectileDynamics::AimPoint() const
{
    if (m_flightTarget.GetKind() == Target::TK_Entity)
    {
        if (const Entity* entity = m_flightTarget.GetEntity())
        {
            return entity->GetPosition() + m_randomOffset;
        }
    }
    return m_flightTarget.GetPosition();
}

// Moves the shell along the ground from where it is now, but computes its height afresh from the
// launch height and the time, so vertical errors do not add up.
Vector3f ModProjectileDynamics::StepArtillery(Vector3f& heading)
{
    const Entity& entity = GetEntity();
    if (m_stopType == ST_Collided)
    {
        m_progress = 1.0f;
        return entity.GetPosition();
    }
    // t runs from 0 to 1 over the lifespan and s from -1 to 1. With a lifespan of 10, tick 5 gives
    // s 0 and the full peak, and tick 10 gives a lift of 0. Past the lifespan the lift turns
    // negative and the shell drops below its launch height.
    const float t = static_cast<float>(m_currentTime) / static_cast<float>(m_artilleryLifespan);
    const float s = (t - 0.5f) * 2.0f;
    const float lift = (1.0f - s * s) * m_artilleryPeakHeight;
    float d = m_speed;
    const float c = m_skewProgressFraction;
    const float tail = m_skewTailFraction;
    if (c < 1.0f && tail < 1.0f)
    {
        // Flies the first part of the arc faster and the rest at the tail speed, with the average
        // still m_speed so that the lifespan holds. With c and tail both 0.5, the first half runs
        // at (0.25 + 0.5) / 0.5 = 1.5 times the speed and the second at 0.5 times.
        d = c > t && c > 0.0f ? m_speed * std::max(0.0f, tail * c + 1.0f - tail) / c
                              : tail * m_speed;
    }
    const Vector3f& p = entity.GetPosition();
    const Vector3f next{p.x + m_groundHeading.x * d, m_origin.y + lift,
                        p.z + m_groundHeading.z * d};
    m_progress = std::min(t, 1.0f);
    // m_previousPosition is the position one tick before the current one, so the heading is taken
    // over the last two steps, which smooths it. On the first tick both are the launch position.
    const Vector3f step = next - m_previousPosition;
    heading = Dot(step, step) < 1e-6f ? m_forward : Normalised(step, m_forward);
    return next;
}

// Moves along m_forward rather than straight at the goal; the heading it hands back takes effect
// on the next tick. Progress is the distance from the launch point as a share of the
// launch-to-goal distance, and at 1 the missile is put on the goal.
Vector3f ModProjectileDynamics::StepStraight(Vector3f& heading)
{
    const Entity& entity = GetEntity();
    heading = m_forward;
    const float acceleration = m_info != nullptr ? m_info->acceleration : 0.0f;
    const float maxSpeed = m_info != nullptr ? m_info->maxSpeed : m_speed;
    // The gain grows with the tick number: from speed 1 with an acceleration of 0.1, the first
    // three ticks give 1.1, 1.3 and 1.6, up to the maximum. Without m_info the speed stays as it
    // is.
    m_speed = std::min(m_speed + static_cast<float>(m_currentTime) * acceleration, maxSpeed);
    const Vector3f goal = m_flightTarget.GetPosition();
    const float dist = Length(goal - entity.GetPosition());
    if (dist < kArrivalDistance)
    {
        m_progress = 1.0f;
        return goal;
    }
    // Limits the last step to the distance left, so the missile does not fly past its goal.
    m_speed = std::min(m_speed, dist);
    Vector3f next = entity.GetPosition() + heading * m_speed;
    const float whole = Length(goal - m_origin);
    m_progress = whole <= 1e-6f ? 1.0f : std::min(Length(next - m_origin) / whole, 1.0f);
    if (m_progress >= 1.0f)
    {
        return goal;
    }
    const int32_t correction =
        m_info != nullptr ? m_info->altitudeCorrection : ProjectileExtInfo::kSpeedAndDistance;
    // Terrain following is dropped near the goal so that the missile can come down on it. At
    // distance 6 and speed 2 the first mode still applies and the second does not; with any other
    // setting the height is left alone.
    const bool applies =
        (correction == ProjectileExtInfo::kSpeedAndDistance &&
         dist > std::min(m_speed, kAltitudeCorrectionDistance)) ||
        (correction == ProjectileExtInfo::kDistance && dist > kAltitudeCorrectionDistance);
    if (!applies)
    {
        return next;
    }
    const float ground = TerrainHeight(next);
    if (next.y <= ground)
    {
        next.y = ground + kGroundClearance;
    }
    if (next.x == goal.x && next.y == goal.y && next.z == goal.z)
    {
        m_progress = 1.0f;
        return next;
    }
    Vector3f right, up, forward;
    EntityFrame(entity, right, up, forward);
    Vector3f toGoal = Normalised(goal - next, heading);
    // Removing the sideways part lets the correction tilt the missile up or down towards the goal
    // without turning it left or right.
    toGoal = toGoal - right * Dot(toGoal, right);
    heading = Normalised(toGoal, heading);
    return next;
}

// Turns towards the aim point first and then moves along the new heading in the same tick, unlike
// StepStraight.
Vector3f ModProjectileDynamics::StepHoming(Vector3f& heading)
{
    const Entity& entity = GetEntity();
    heading = m_forward;
    const Vector3f aim = AimPoint();
    const float dist = Length(aim - entity.GetPosition());
    if (dist < kArrivalDistance)
    {
        m_progress = 1.0f;
        return aim;
    }
    const Vector3f v = (aim - entity.GetPosition()) * (1.0f / dist);
    const float cosine = Dot(heading, v);
    if (cosine != 0.0f)
    {
        const float angle = Math::ACosF(std::clamp(cosine, -1.0f, 1.0f));
        const float rotation = m_info != nullptr ? m_info->rotationSpeed : 0.0f;
        // rotationSpeed is the largest turn in one tick. With an angle of 0.5 and a limit of 0.1
        // the heading goes a fifth of the way towards the target direction; within the limit it
        // takes that direction outright. The blend is shorter than a unit vector, hence the
        // normalising after it.
        heading = angle > rotation ? heading + (v - heading) * (rotation / angle) : v;
        heading = Normalised(heading, m_forward);
    }
    const float acceleration = m_info != nullptr ? m_info->acceleration : 0.0f;
    const float maxSpeed = m_info != nullptr ? m_info->maxSpeed : m_speed;
    m_speed =
        std::min({m_speed + static_cast<float>(m_currentTime) * acceleration, maxSpeed, dist});
    Vector3f next = entity.GetPosition() + heading * m_speed;
    const float whole = Length(aim - m_origin);
    m_progress = whole <= 1e-6f ? 1.0f : std::min(Length(next - m_origin) / whole, 1.0f);
    // The last step is left out, because m_speed has been cut to dist and the two are equal below
    // 10; a target on the ground could otherwise not be reached.
    if (dist > std::min(m_speed, kAltitudeCorrectionDistance))
    {
        const float ground = TerrainHeight(next);
        if (next.y <= ground)
        {
            next.y = ground + kGroundClearance;
        }
    }
    return next;
}

// Runs one tick and does nothing once the flight has stopped. The order matters: StopTest reads
// the entity's position as the start of the step, so the entity may be moved only after the test.
void ModProjectileDynamics::Simulate()
{
    if (m_entityState != ES_Flying)
    {
        return;
    }
    Entity& entity = GetEntity();
    ++m_currentTime;
    Vector3f heading = m_forward;
    Vector3f next = entity.GetPosition();
    switch (m_projectileType)
    {
        case PT_Artillery:
            next = StepArtillery(heading);
            if (m_info != nullptr && m_info->clampToWorldHorizontal)
            {
                // Must come before StopTest, which ends a flight whose position lies outside the
                // world.
                GroundDynamicsUtils::ClampPositionInsideWorld(next);
            }
            break;
        case PT_SteeringMissile:
            if (HasPosition(m_flightTarget))
            {
                RefreshTarget();
                next = StepHoming(heading);
            }
            else
            {
                // The target is gone: on straight ahead.
                m_projectileType = PT_StraightMissile;
                // The type change is kept, so the missile stays straight from here on. Its launch
                // point is kept too, and progress falls back towards 0 because it is now measured
                // against the far goal.
                m_flightTarget.Reset();
                m_flightTarget.SetPosition(entity.GetPosition() +
                                           m_forward * kStraightAheadDistance);
                next = StepStraight(heading);
            }
            break;
        case PT_StraightMissile:
            next = StepStraight(heading);
            break;
        default:
            m_progress = 0.0f;
            break;
    }
    Entity* hitEntity = nullptr;
    m_stopType = StopTest(next, hitEntity);
    // A missile ends at progress 1, but a shell gets time beyond its lifespan to come down on
    // something: with a lifespan of 11 it is forced to land on tick 13.
    if (m_stopType != ST_None)
    {
        m_entityState = ES_Stopped;
    }
    else if ((m_progress >= 1.0f && m_projectileType != PT_Artillery) ||
             (m_projectileType == PT_Artillery && m_currentTime > m_artilleryLifespan + 1))
    {
        // A missile on its position target without touching anything, or a shell past its
        // lifespan without a hit (a target above the arc): it lands where it is.
        m_stopType = ST_Collided;
        m_entityState = ES_Stopped;
    }
    // Leaving the world stops the flight without recording a collision. For a hit, next already
    // holds the impact point, as StopTest has replaced the proposed one.
    if (m_stopType == ST_Collided)
    {
        m_collided = true;
        m_collidedPosition = next;
        m_collidedEntityID = hitEntity != nullptr ? hitEntity->GetID() : 0;
    }
    SetProjectileTransform(heading, next);
    AnimatorDispatch::Instance().SetVariable(entity.GetID(), "projectile_progress",
                                             m_entityState == ES_Stopped ? 1.0f : m_progress,
                                             false);
}

// Checks the proposed step and moves next to where the projectile really ends. The world's edge
// comes first, so a step that leaves the world is not tested for hits.
int32_t ModProjectileDynamics::StopTest(Vector3f& next, Entity*& hitEntity)
{
    if (!GroundDynamicsUtils::IsPointInsideWorld2D({next.x, next.z}))
    {
        GroundDynamicsUtils::ClampPositionInsideWorld(next);
        return ST_LeftWorld;
    }
    Vector3f position;
    if (!CollisionTest(GetEntity().GetPosition(), next, position, hitEntity))
    {
        return ST_None;
    }
    next = position;
    if (!GroundDynamicsUtils::IsPointInsideWorld2D({next.x, next.z}))
    {
        GroundDynamicsUtils::ClampPositionInsideWorld(next);
    }
    return ST_Collided;
}

// Finds where a step that ends at or under the terrain meets it. If it starts there too and the
// terrain query finds nothing, the end point is used, raised or lowered to the terrain.
Vector3f ModProjectileDynamics::GroundContact(const Vector3f& from, const Vector3f& to) const
{
    Vector3f contact = to;
    CollisionSystem::TerrainHit hit;
    if (g_World->GetCollisionSystem().QueryTerrain(Math::Segmentf{from, to - from}, hit,
                                                   CollisionSystem::QT_All))
    {
        contact = hit.position;
    }
    else if (from.y > TerrainHeight(from))
    {
        // Beyond the height field the ground goes on at its edge's heights: halve the step
        // until the crossing is found.
        const auto below = [&](float t)
        {
            const Vector3f p = from + (to - from) * t;
            return p.y <= TerrainHeight(p);
        };
        // Throughout the loop the step is above the ground at the first fraction and at or below
        // it at the second. The caller ensures this for the end point, and the test above for the
        // start.
        float above = 0.0f;
        float under = 1.0f;
        for (int32_t i = 0; i < kGroundBisections; ++i)
        {
            const float middle = (above + under) * 0.5f;
            (below(middle) ? under : above) = middle;
        }
        contact = from + (to - from) * under;
    }
    contact.y = TerrainHeight(contact);
    return contact;
}

// Reports the first thing that stops the step from one point to the other, in a fixed order of
// priority: the window impact point, entities, the ground, then the position target. hitEntity
// stays null unless an entity was hit.
bool ModProjectileDynamics::CollisionTest(const Vector3f& from, const Vector3f& to,
                                          Vector3f& position, Entity*& hitEntity) const
{
    const Entity& self = GetEntity();
    const ProjectileRecord* ext = ProjectileRecord::Of(self);
    Entity* targetEntity = ext != nullptr ? ext->GetTargetEntity() : nullptr;
    const bool windowAim = ext != nullptr && ext->IsWindowAim();
    hitEntity = nullptr;
    // 1. A window-aimed shot stops at its impact point once it moves away from it.
    if (windowAim && HorizontalDistance(to, ext->GetImpactPoint()) >
                         HorizontalDistance(from, ext->GetImpactPoint()))
    {
        // With steps of 5, a shot 3 short of the point first flies to 2 past it, which is nearer
        // and so goes on; the next step would take it to 7, so it is put back on the impact point.
        position = ext->GetImpactPoint();
        return true;
    }
    const bool missile = m_projectileType != PT_Artillery;
    const float minImpact = m_info != nullptr ? m_info->minImpactDistance : 0.0f;
    // A shot at an entity can hit that entity alone and passes through all others. A window-aimed
    // shot is the opposite: it skips its target and may hit what stands in between.
    const bool exclusive = targetEntity != nullptr && !windowAim;
    // 3. The ground, when the step ends at or below the terrain: where the step meets it, not
    // where the step would have ended underground.
    bool groundNoted = false;
    bool groundIgnored = false;
    Vector3f ground;
    const bool ignoreTerrain =
        m_info != nullptr && m_info->ignoreTerrainWhenTargetValid && targetEntity != nullptr;
    if (!ignoreTerrain && to.y <= TerrainHeight(to))
    {
        ground = GroundContact(from, to);
        groundNoted = true;
        // A missile does not land on ground too close to its launch point, so it can clear the
        // terrain there. Shells have no such allowance.
        if (missile && Length(ground - m_origin) < minImpact)
        {
            groundIgnored = true;
        }
    }
    // 4. Entity hits along the segment, nearest first.
    CollisionSystem::ScratchHits scratchHits;
    std::vector<CollisionSystem::Hit>& hits = *scratchHits;
    hits.reserve(20);
    const Math::Rayf ray{from, to - from};
    g_World->GetCollisionSystem().QueryEntitiesRay(ray, 1.0f, CollisionSystem::kAllAttributes, hits,
                                                   &self);
    // Entities at the same distance are ordered by ID, since std::sort gives no fixed order for
    // equal elements and the choice of victim has to be repeatable.
    std::sort(hits.begin(), hits.end(),
              [](const auto& a, const auto& b)
              {
                  return a.distance < b.distance ||
                         (a.distance == b.distance && a.entity->GetID() < b.entity->GetID());
              });
    const Entity* shooter = ext != nullptr ? ext->GetShooter() : nullptr;
    const Entity* shooterHold = shooter != nullptr ? GetEntityHolderEntity(*shooter) : nullptr;
    for (const CollisionSystem::Hit& hit : hits)
    {
        Entity* entity = hit.entity;
        if (entity == nullptr || (exclusive && entity != targetEntity) ||
            (windowAim && entity == targetEntity) || entity == shooter ||
            (shooterHold != nullptr && entity == shooterHold) ||
            GetEntityHealthExtInfo(entity) == nullptr)
        {
            continue;
        }
        // The ray's direction is the whole step, so hit.distance is a fraction of it from 0 to 1
        // and not a length.
        const Vector3f at = from + (to - from) * hit.distance;
        if (!exclusive)
        {
            const bool tooClose = Length(at - m_origin) < minImpact && entity != targetEntity;
            float chance = 0.0f;
            bool passThrough = false;
            if (tooClose || !GetHitObjectData(*entity, chance, passThrough) || passThrough)
            {
                continue;
            }
        }
        if (!IsValidAttackTarget(entity, shooter != nullptr ? shooter : &self, true, false, true))
        {
            continue;
        }
        position = at;
        hitEntity = entity;
        return true;
    }
    // The ground counts only after every entity on the step has been passed over, so an entity hit
    // wins whatever its distance.
    if (groundNoted && !groundIgnored)
    {
        position = ground;
        return true;
    }
    // 6. A missile reaches the sphere of 0.4 around its position target.
    if (missile && m_flightTarget.GetKind() == Target::TK_Position)
    {
        const Vector3f target = m_flightTarget.GetPosition();
        const Vector3f segment = to - from;
        const float length = Length(segment);
        // Tests whether the step enters the sphere: the target must lie ahead, the line must pass
        // within 0.4 of it, and the entry point must fall within the step. For a step of 2 and a
        // target 2.3 straight ahead, the entry is at 1.9 and counts as reached. A step of length 0
        // has no direction and is skipped.
        if (length > 0.0f)
        {
            const Vector3f dir = segment * (1.0f / length);
            const Vector3f toTarget = target - from;
            const float along = Dot(toTarget, dir);
            const Vector3f closest = from + dir * along;
            const Vector3f off = target - closest;
            if (Length(toTarget) <= length + kTargetSphereRadius && along >= 0.0f &&
                Dot(off, off) < kTargetSphereRadius * kTargetSphereRadius &&
                along - std::sqrt(kTargetSphereRadius * kTargetSphereRadius - Dot(off, off)) <=
                    length)
            {
                position = target;
                if (targetEntity != nullptr && m_hasTrackingOffset)
                {
                    // The impact goes to the stored point on the entity as it stands now, which
                    // for a straight missile may differ from the goal fixed at launch.
                    position = ToWorld(*targetEntity, m_trackingOffset);
                    hitEntity = targetEntity;
                }
                return true;
            }
        }
    }
    return false;
}

// Keeps the full direction in m_forward and gives the entity its ground part, so the pitch exists
// in m_forward alone. In a vertical flight the entity keeps its heading. The old position has to
// be stored before the new one is set, as StepArtillery builds its heading from it.
void ModProjectileDynamics::SetProjectileTransform(const Vector3f& heading,
                                                   const Vector3f& position)
{
    Entity& entity = GetEntity();
    m_previousPosition = entity.GetPosition();
    m_forward = Normalised(heading, m_forward);
    const Vector3f ground{m_forward.x, 0.0f, m_forward.z};
    if (Length(ground) > 1e-6f)
    {
        entity.SetHeading(Normalised(ground, entity.GetHeading()));
    }
    entity.SetPosition(position);
}

// Feeds the flight state into the checksum for sync checking, with more fields at the high level.
// Values and their order must be the same on every machine compared. The Offset keys carry
// m_randomOffset, not m_trackingOffset.
void ModProjectileDynamics::GetSyncToken(CRCBlock& block) const
{
    static const auto key = [](const char* name)
    { return keyedCRCEntry::s_dictionary.GetKey(name); };
    static const Dictionary::Key s_section = key("ModProjectileDynamics");
    static const Dictionary::Key s_state = key("Entity State");
    static const Dictionary::Key s_type = key("Projectile Type");
    static const Dictionary::Key s_stop = key("Stop Type");
    static const Dictionary::Key s_collided = key("Collided");
    static const Dictionary::Key s_time = key("Current Time");
    static const Dictionary::Key s_speed = key("m_speed");
    static const Dictionary::Key s_skew = key("m_skewProgressFraction");
    static const Dictionary::Key s_tail = key("m_skewTailFraction");
    static const Dictionary::Key s_peak = key("m_artilleryPeakHeight");
    static const Dictionary::Key s_life = key("m_artilleryLifespan");
    static const Dictionary::Key s_cx = key("Collided Position X");
    static const Dictionary::Key s_cy = key("Collided Position Y");
    static const Dictionary::Key s_cz = key("Collided Position Z");
    static const Dictionary::Key s_cid = key("Collided Entity ID");
    static const Dictionary::Key s_ground = key("ground heading");
    static const Dictionary::Key s_px = key("Previous Position X");
    static const Dictionary::Key s_py = key("Previous Position Y");
    static const Dictionary::Key s_pz = key("Previous Position Z");
    static const Dictionary::Key s_ox = key("Origin X");
    static const Dictionary::Key s_oy = key("Origin Y");
    static const Dictionary::Key s_oz = key("Origin Z");
    static const Dictionary::Key s_fx = key("Offset X");
    static const Dictionary::Key s_fy = key("Offset Y");
    static const Dictionary::Key s_fz = key("Offset Z");
    PushCRCSection(block, s_section);
    ProjectileDynamics::GetSyncToken(block);
    const int32_t level = g_World != nullptr ? g_World->SyncCheckingLevel() : 0;
    if (level == SimManager::SCL_Normal || level == SimManager::SCL_High)
    {
        AddCRCValues(block, CRCField{s_state, m_entityState}, CRCField{s_type, m_projectileType},
                     CRCField{s_stop, m_stopType}, CRCField{s_collided, m_collided},
                     CRCField{s_time, m_currentTime}, CRCField{s_speed, m_speed},
                     CRCField{s_skew, m_skewProgressFraction},
                     CRCField{s_tail, m_skewTailFraction});
        AddCRCValues(block, CRCField{s_peak, m_artilleryPeakHeight},
                     CRCField{s_life, m_artilleryLifespan});
    }
    if (level == SimManager::SCL_High)
    {
        AddCRCValues(block, CRCField{s_cx, m_collidedPosition.x},
                     CRCField{s_cy, m_collidedPosition.y}, CRCField{s_cz, m_collidedPosition.z},
                     CRCField{s_cid, m_collidedEntityID}, CRCField{s_ground, m_groundHeading.x},
                     CRCField{s_ground, m_groundHeading.y}, CRCField{s_ground, m_groundHeading.z});
        AddCRCValues(block, CRCField{s_px, m_previousPosition.x},
                     CRCField{s_py, m_previousPosition.y}, CRCField{s_pz, m_previousPosition.z},
                     CRCField{s_ox, m_origin.x}, CRCField{s_oy, m_origin.y},
                     CRCField{s_oz, m_origin.z}, CRCField{s_fx, m_randomOffset.x},
                     CRCField{s_fy, m_randomOffset.y}, CRCField{s_fz, m_randomOffset.z});
    }
    PopCRCSection(block);
}

namespace
{
bool IsFinite(const Vector3f& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
}  // namespace

// Writes the fields without names or a version, so LoadFlight must read the same types in the same
// order, and any change has to be made in both. m_info is left out, as the constructor gets it
// from the blueprint.
void ModProjectileDynamics::SaveFlight(fs::ByteStreamAdapter& out) const
{
    out.WriteInt32(m_entityState);
    out.WriteInt32(m_projectileType);
    out.WriteInt32(m_stopType);
    out.WriteBool(m_collided);
    fs::WriteVector3(out, m_collidedPosition);
    out.WriteUInt32(m_collidedEntityID);
    fs::WriteVector3(out, m_previousPosition);
    fs::WriteVector3(out, m_origin);
    fs::WriteVector3(out, m_trackingOffset);
    out.WriteBool(m_hasTrackingOffset);
    out.WriteInt32(m_currentTime);
    out.WriteFloat(m_speed);
    out.WriteFloat(m_skewProgressFraction);
    out.WriteFloat(m_skewTailFraction);
    fs::WriteVector3(out, m_groundHeading);
    fs::WriteVector3(out, m_randomOffset);
    out.WriteFloat(m_artilleryPeakHeight);
    out.WriteInt32(m_artilleryLifespan);
    fs::WriteVector3(out, m_forward);
    out.WriteFloat(m_progress);
    WriteSavedTarget(out, m_flightTarget);
}

// Reads into a temporary object and copies it over only if all checks pass, so a refused load
// leaves the current flight as it was. A new field needs its line here twice, once read and once
// copied.
bool ModProjectileDynamics::LoadFlight(fs::ByteStreamAdapter& in)
{
    ModProjectileDynamics loaded(GetEntity());
    loaded.m_entityState = in.ReadInt32();
    loaded.m_projectileType = in.ReadInt32();
    loaded.m_stopType = in.ReadInt32();
    loaded.m_collided = in.ReadBool();
    loaded.m_collidedPosition = fs::ReadVector3<Vector3f>(in);
    loaded.m_collidedEntityID = in.ReadUInt32();
    loaded.m_previousPosition = fs::ReadVector3<Vector3f>(in);
    loaded.m_origin = fs::ReadVector3<Vector3f>(in);
    loaded.m_trackingOffset = fs::ReadVector3<Vector3f>(in);
    loaded.m_hasTrackingOffset = in.ReadBool();
    loaded.m_currentTime = in.ReadInt32();
    loaded.m_speed = in.ReadFloat();
    loaded.m_skewProgressFraction = in.ReadFloat();
    loaded.m_skewTailFraction = in.ReadFloat();
    loaded.m_groundHeading = fs::ReadVector3<Vector3f>(in);
    loaded.m_randomOffset = fs::ReadVector3<Vector3f>(in);
    loaded.m_artilleryPeakHeight = in.ReadFloat();
    loaded.m_artilleryLifespan = in.ReadInt32();
    loaded.m_forward = fs::ReadVector3<Vector3f>(in);
    loaded.m_progress = in.ReadFloat();
    const Target target = ReadSavedTarget(in, "PRJX");
    // The range checks rely on the order of the enums: a new flight or stop kind has to fall
    // between the ends named here. A lifespan of 0 is accepted because missiles never set one.
    // Values that are not finite are refused, since they would spread through every later
    // position.
    const bool valid =
        (loaded.m_entityState == ES_Flying || loaded.m_entityState == ES_Stopped) &&
        loaded.m_projectileType >= PT_Artillery && loaded.m_projectileType <= PT_StraightMissile &&
        loaded.m_stopType >= ST_None && loaded.m_stopType <= ST_LeftWorld &&
        loaded.m_currentTime >= 0 && loaded.m_artilleryLifespan >= 0 &&
        IsFinite(loaded.m_collidedPosition) && IsFinite(loaded.m_previousPosition) &&
        IsFinite(loaded.m_origin) && IsFinite(loaded.m_trackingOffset) &&
        IsFinite(loaded.m_groundHeading) && IsFinite(loaded.m_randomOffset) &&
        IsFinite(loaded.m_forward) && std::isfinite(loaded.m_speed) &&
        std::isfinite(loaded.m_skewProgressFraction) && std::isfinite(loaded.m_skewTailFraction) &&
        std::isfinite(loaded.m_artilleryPeakHeight) && std::isfinite(loaded.m_progress);
    if (!valid)
    {
        return false;
    }
    m_entityState = loaded.m_entityState;
    m_projectileType = loaded.m_projectileType;
    m_stopType = loaded.m_stopType;
    m_collided = loaded.m_collided;
    m_collidedPosition = loaded.m_collidedPosition;
    m_collidedEntityID = loaded.m_collidedEntityID;
    m_previousPosition = loaded.m_previousPosition;
    m_origin = loaded.m_origin;
    m_trackingOffset = loaded.m_trackingOffset;
    m_hasTrackingOffset = loaded.m_hasTrackingOffset;
    m_currentTime = loaded.m_currentTime;
    m_speed = loaded.m_speed;
    m_skewProgressFraction = loaded.m_skewProgressFraction;
    m_skewTailFraction = loaded.m_skewTailFraction;
    m_groundHeading = loaded.m_groundHeading;
    m_randomOffset = loaded.m_randomOffset;
    m_artilleryPeakHeight = loaded.m_artilleryPeakHeight;
    m_artilleryLifespan = loaded.m_artilleryLifespan;
    m_forward = loaded.m_forward;
    m_progress = loaded.m_progress;
    m_flightTarget = target;
    return true;
}
