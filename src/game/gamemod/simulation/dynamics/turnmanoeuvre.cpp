/*
 * Computes the geometry and the duration of turning manoeuvres. The curve, smooth, reverse and
 * three-point turns rest on a two-circle path of arc, tangent line and arc, which
 * BestTwoCircleManoeuvre picks from the four joins MakeJoin can form. EstimateTurnTime prices a
 * manoeuvre from geometry alone, while the Build functions repeat that geometry against the
 * terrain and may fail although the estimate succeeded. They collect points in a local list and
 * pass it to Commit only on success, so a refused turn leaves the path unchanged. Directions have
 * to be unit vectors; angles are in radians.
 */
#include "game/gamemod/simulation/dynamics/turnmanoeuvre.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/math/scalar.h"
#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace TurnManoeuvre
{
namespace
{
using Math::Vector2f;
using Points = std::vector<SimPathPoint>;

// Serves as a length for the distance between circle centres and as a doubled triangle area in
// SmoothDirection.
constexpr float kDegenerateLength = 1e-6f;
// A squared length: points closer than about 0.00035 count as the same.
constexpr float kCoincidentSq = 1.1920929e-7f;
constexpr float kMinSine = 1e-4f;
constexpr float kMaxArc = 6.2831855f;

// A quarter turn counter-clockwise: (1, 0) becomes (0, 1). Scaled by r, it leads from a pose to
// the centre of its left-hand circle.
Vector2f Left(const Vector2f& d)
{
    return {-d.y, d.x};
}

Vector2f Rotate(const Vector2f& v, float angle)
{
    const float c = Math::CosF(angle);
    const float s = Math::SinF(angle);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vector2f Normalized(const Vector2f& v)
{
    Vector2f out;
    return Math::Vector2NormalizeSafe(v, out);
}

// An arc angle past the full-turn limit is no arc.
float ArcAngle(float angle)
{
    return angle > kFullTurnLimit ? 0.0f : angle;
}

// The angle travelled on the given side, not the smaller of the two: reaching a heading 10 degrees
// to the right by turning left takes 350 degrees.
float TurnArc(const Vector2f& from, const Vector2f& to, bool left)
{
    return ArcAngle(left ? Math::Vector2AngleCCW(from, to) : Math::Vector2AngleCW(from, to));
}

// The inserted flag marks generated points: TurningBehavior leaves legs between two of them alone,
// and SmoothDirection refuses them as targets.
SimPathPoint MakePoint(const Vector2f& position, const Vector2f& direction)
{
    SimPathPoint point;
    point.position = position;
    point.direction = direction;
    point.flags = kFlagInserted;
    return point;
}

// One join of the two poses' circles: the arcs, the tangent points and the straight part.
struct TwoCircleJoin
{
    bool valid = false;
    bool firstLeft = true;
    bool secondLeft = true;
    float firstArc = 0.0f;
    float secondArc = 0.0f;
    float straight = 0.0f;
    Vector2f tangentStart;
    Vector2f tangentEnd;
    Vector2f direction;
};

// Variants 1 left-left and 2 right-right (outer tangents), 3 left-right and 4 right-left
// (inner tangents).
TwoCircleJoin MakeJoin(int32_t variant, const Pose& start, const Pose& end, float r)
{
    TwoCircleJoin join;
    join.firstLeft = variant == 1 || variant == 3;
    join.secondLeft = variant == 1 || variant == 4;
    const float s0 = join.firstLeft ? 1.0f : -1.0f;
    const float s1 = join.secondLeft ? 1.0f : -1.0f;
    const Vector2f c0 = start.position + Left(start.direction) * (r * s0);
    const Vector2f c1 = end.position + Left(end.direction) * (r * s1);
    const Vector2f between = c1 - c0;
    const float distance = Math::Length(between);
    if (variant <= 2)
    {
        if (!(distance > kDegenerateLength))
        {
            return join;
        }
        join.direction = between * (1.0f / distance);
        join.straight = distance;
    }
    else
    {
        // The inner tangents are used only when the circles lie apart. With centres 10 apart and r
        // 3 the straight is sqrt(100 - 36) = 8, and the direction is 0.8 along the centre line and
        // 0.6 to the side, so it is still a unit vector.
        const float twoR = 2.0f * r;
        if (!(twoR < distance))
        {
            return join;
        }
        join.straight = Math::SqrtF(distance * distance - twoR * twoR);
        const Vector2f v = between * (1.0f / distance);
        // Left-right crosses towards the left of the centre line, right-left to the right.
        join.direction = (v * join.straight + Left(v) * (twoR * s0)) * (1.0f / distance);
    }
    const Vector2f leftOfStraight = Left(join.direction);
    // Seen along the straight, a left-hand circle lies to the left and touches it with its right
    // side, hence the minus; s0 and s1 flip this for right-hand circles.
    join.tangentStart = c0 - leftOfStraight * (r * s0);
    join.tangentEnd = c1 - leftOfStraight * (r * s1);
    join.firstArc = TurnArc(start.direction, join.direction, join.firstLeft);
    join.secondArc = TurnArc(join.direction, end.direction, join.secondLeft);
    join.valid = true;
    return join;
}

float JoinTime(const TwoCircleJoin& join, const TurningData& data, float r)
{
    return join.straight / data.speed + ArcTime(join.firstArc, r, data) +
           ArcTime(join.secondArc, r, data);
}

// The angle turned in one kTimeStep, so that points lie about a time step apart; the floor limits
// how many points a slow turn produces.
float ArcStep(float r, const TurningData& data)
{
    const float rate = data.MinRadius() >= r ? data.turnRate : data.speed / r;
    return std::max(kTimeStep * rate, kMinArcStep);
}

// Writes the arc's points after the pose (each clamped inside the world and joined to the one
// before by a passable segment); false when the arc is refused or blocked.
bool EmitArc(float angle, const Pose& pose, float r, const TurningData& data, bool left,
             const ITurnTerrain& terrain, Points& out, Pose& last)
{
    last = pose;
    if (r < kMinRadius || Math::FabsF(angle) > kMaxArc)
    {
        return false;
    }
    const Vector2f centre = pose.position + Left(pose.direction) * (left ? r : -r);
    const float step = ArcStep(r, data) * (left ? 1.0f : -1.0f);
    const float limit = Math::FabsF(angle);
    // Stops at whole steps: an arc of 0.35 with step 0.1 yields points at 0.1, 0.2 and 0.3, and
    // the caller adds the exact end point.
    for (int32_t k = 1; static_cast<float>(k) * Math::FabsF(step) <= limit; ++k)
    {
        const float turned = static_cast<float>(k) * step;
        // Each point is rotated from the starting pose and not from the point before, so neither
        // rounding nor a clamped position carries over into the next one.
        Vector2f position = centre + Rotate(pose.position - centre, turned);
        terrain.ClampInsideWorld(position);
        if (!terrain.IsSegmentPassable(last.position, position))
        {
            return false;
        }
        last.position = position;
        last.direction = Rotate(pose.direction, turned);
        out.push_back(MakePoint(last.position, last.direction));
    }
    return true;
}

// The curve turn into `out` (its points after the pose, ending with the target).
bool CurveTurnPoints(const Pose& pose, const SimPathPoint& target, const TurningData& data, float r,
                     float costCap, const ITurnTerrain& terrain, Points& out)
{
    float time = kImpossible;
    int32_t variant = 0;
    const Pose end{target.position, target.direction};
    if (!BestTwoCircleManoeuvre(pose, end, data, r, time, variant) || time > costCap)
    {
        return false;
    }
    const TwoCircleJoin join = MakeJoin(variant, pose, end, r);
    // Only the cheapest join is considered: when one of its arcs is too long the turn is refused
    // and no dearer join is tried. The estimate does not apply this limit.
    if (join.firstArc > kMaxTwoCircleArc || join.secondArc > kMaxTwoCircleArc)
    {
        return false;
    }
    Pose last;
    if (!EmitArc(join.firstArc, pose, r, data, join.firstLeft, terrain, out, last) ||
        !terrain.IsSegmentPassable(join.tangentStart, join.tangentEnd))
    {
        return false;
    }
    out.push_back(MakePoint(join.tangentStart, join.direction));
    out.push_back(MakePoint(join.tangentEnd, join.direction));
    const Pose second{join.tangentEnd, join.direction};
    if (!EmitArc(join.secondArc, second, r, data, join.secondLeft, terrain, out, last) ||
        !terrain.IsSegmentPassable(last.position, target.position))
    {
        return false;
    }
    // The target goes in with its own flags, so a stop set on the waypoint survives the manoeuvre.
    out.push_back(target);
    return true;
}

// Appends the manoeuvre, clearing the stop bit of the point it follows.
void Commit(SimPath& path, const Points& points)
{
    if (!path.IsEmpty())
    {
        path.Back().flags &= ~kFlagStop;
    }
    path.Reserve(path.GetSize() + points.size());
    for (const SimPathPoint& point : points)
    {
        path.Append(point);
    }
}

// The arrival direction along the circle through the three points; false when they are
// collinear, the target carries the inserted flag or coincides with the next point.
bool SmoothDirection(const Vector2f& a, const SimPathPoint& target, const SimPathPoint& next,
                     Vector2f& direction)
{
    const Vector2f b = target.position;
    const Vector2f c = next.position;
    if ((target.flags & kFlagInserted) != 0 || Math::LengthSq(c - b) < kCoincidentSq)
    {
        return false;
    }
    const Vector2f ab = b - a;
    const Vector2f ac = c - a;
    const float cross = Math::Cross(ab, ac);
    if (Math::FabsF(cross) < kDegenerateLength)
    {
        return false;
    }
    // The centre relative to a, from the two perpendicular bisectors.
    const float abSq = Math::LengthSq(ab);
    const float acSq = Math::LengthSq(ac);
    const float inv = 0.5f / cross;
    // For a = (0, 0), b = (1, 1) and c = (2, 0), cross is -2, inv is -0.25 and the centre is (1,
    // 0); travel is clockwise, so the direction at b becomes (1, 0).
    const Vector2f centre =
        a + Vector2f{(ac.y * abSq - ab.y * acSq) * inv, (ab.x * acSq - ac.x * abSq) * inv};
    const Vector2f radial = b - centre;
    // Counter-clockwise travel a -> b -> c has the tangent to the left of the radius.
    const Vector2f tangent = cross > 0.0f ? Left(radial) : -Left(radial);
    direction = Normalized(tangent);
    return true;
}

// The reversing of a three-point turn: backs around a circle of radius r until the target
// lies on the other side of the heading. Writes the points (each tested when `terrain` is
// given) and the angle turned; false when it is refused or takes half a circle.
bool ReverseUntilFacing(const Pose& pose, const Vector2f& target, const TurningData& data, float r,
                        const ITurnTerrain* terrain, Points* out, Pose& last, float& turned)
{
    last = pose;
    turned = 0.0f;
    if (r < kMinRadius)
    {
        return false;
    }
    const float side = Math::Cross(pose.direction, target - pose.position);
    // The target lies on the heading line, ahead or behind: there is no side to turn to, so this
    // succeeds without adding a point.
    if (side * side < kStraightAheadSideSq)
    {
        return true;
    }
    const float rate = r < data.MinRadius() ? data.speed / r : data.turnRate;
    const float magnitude = std::max(kTimeStep * rate, kMinArcStep);
    if (magnitude > Math::kPi)
    {
        return false;
    }
    // Backing with the heading turning towards the target puts the centre on the other side.
    const bool left = side > 0.0f;
    const float step = left ? magnitude : -magnitude;
    // With the target on the left, r 5 and heading (1, 0) at the origin, the centre is (0, -5); a
    // quarter turn leads to (-5, -5) facing (0, 1), which is a backward drive.
    const Vector2f centre = pose.position + Left(pose.direction) * (left ? -r : r);
    for (int32_t k = 1; static_cast<float>(k) * magnitude <= Math::kPi; ++k)
    {
        const float angle = static_cast<float>(k) * step;
        const Vector2f position = centre + Rotate(pose.position - centre, angle);
        const Vector2f direction = Rotate(pose.direction, angle);
        // Unlike in EmitArc, a point outside the world refuses the manoeuvre instead of being
        // clamped. The estimate passes no terrain and skips both tests.
        if (terrain != nullptr && (!terrain->IsInsideWorld(position) ||
                                   !terrain->IsSegmentPassable(last.position, position)))
        {
            return false;
        }
        last = {position, direction};
        turned = static_cast<float>(k) * magnitude;
        if (out != nullptr)
        {
            out->push_back(MakePoint(position, direction));
        }
        // The target has changed sides, so the heading has just swept past it and the forward
        // curve can start from this pose.
        if ((Math::Cross(direction, target - position) > 0.0f) != left)
        {
            return true;
        }
    }
    return false;
}

// The constant-radius fit: radius, arc angle and side; false when no circle fits.
bool FitConstantRadius(const Pose& pose, const Vector2f& target, float& radius, float& arc,
                       bool& left)
{
    const Vector2f chord = target - pose.position;
    const float distanceSq = Math::LengthSq(chord);
    if (!(distanceSq > 0.0f))
    {
        return false;
    }
    const Vector2f toward = chord * (1.0f / Math::SqrtF(distanceSq));
    const float phi = Math::Vector2Angle(pose.direction, toward);
    const float sine = Math::SinF(phi);
    // Straight ahead the radius would grow without limit, and straight behind no circle tangent to
    // the heading reaches the target.
    if (sine < kMinSine)
    {
        return false;
    }
    left = Math::Cross(pose.direction, toward) >= 0.0f;
    // The angle between heading and chord is half the arc, and the chord is 2 * radius * sin(phi).
    // A target 10 away at 30 degrees gives radius 10 and an arc of 60 degrees.
    radius = 0.5f * Math::SqrtF(distanceSq) / sine;
    arc = 2.0f * phi;
    return true;
}

// Reversing is planned as driving forwards from the flipped pose; BuildReverseTurn flips the
// resulting directions back.
Pose Reversed(const Pose& pose)
{
    return {pose.position, -pose.direction};
}
}  // namespace

// Speed and turn rate are divisors in the timing code, so zero, negative, infinite and NaN values
// are ruled out before planning.
bool TurningData::IsUsable() const
{
    return std::isfinite(speed) && std::isfinite(turnRate) && speed > 0.0f && turnRate > 0.0f;
}

// From MinRadius() upwards the speed sets the time, below it the turn rate does. In the first case
// an arc of 2 radians with radius 5 at speed 10 takes 1 second.
float ArcTime(float angle, float r, const TurningData& data)
{
    return r >= data.MinRadius() ? angle * r / data.speed : angle / data.turnRate;
}

bool BestTwoCircleManoeuvre(const Pose& start, const Pose& end, const TurningData& data, float r,
                            float& time, int32_t& variant)
{
    // Failure leaves kImpossible and variant 0, which lets EstimateTurnTime return the time
    // without looking at the result.
    time = kImpossible;
    variant = 0;
    if (!data.IsUsable() || !std::isfinite(r) || r < 0.0f)
    {
        return false;
    }
    // The cheapest of the feasible variants; a tie keeps the lower variant, so the choice is
    // the same everywhere.
    for (int32_t v = 1; v <= 4; ++v)
    {
        const TwoCircleJoin join = MakeJoin(v, start, end, r);
        if (!join.valid)
        {
            continue;
        }
        const float t = JoinTime(join, data, r);
        if (variant == 0 || t < time)
        {
            time = t;
            variant = v;
        }
    }
    if (variant == 0)
    {
        time = kImpossible;
        return false;
    }
    return true;
}

float EstimateTurnTime(int32_t kind, const Pose& pose, const SimPathPoint& target,
                       const SimPathPoint& next, const TurningData& data, float r, bool reverseFlag)
{
    if (!data.IsUsable())
    {
        return kImpossible;
    }
    float time = kImpossible;
    int32_t variant = 0;
    const Pose end{target.position, target.direction};
    switch (kind)
    {
        case kPivot:
        case kReversePivot:
        {
            const Vector2f facing = kind == kPivot ? target.direction : -target.direction;
            return Math::Vector2Angle(pose.direction, facing) / data.turnRate +
                   Math::Length(target.position - pose.position) / data.speed;
        }
        case kCurveTurn:
            BestTwoCircleManoeuvre(pose, end, data, r, time, variant);
            return time;
        case kCurveTurnSmooth:
        {
            Vector2f direction;
            if (!SmoothDirection(pose.position, target, next, direction))
            {
                return kImpossible;
            }
            BestTwoCircleManoeuvre(pose, {target.position, direction}, data, r, time, variant);
            return time;
        }
        case kReverse:
        {
            // With the flag set the unit has to end up facing the target direction, so the flipped
            // drive arrives facing the opposite way. Without it the unit ends facing away from the
            // target direction.
            const Pose arrival = reverseFlag ? Reversed(end) : end;
            BestTwoCircleManoeuvre(Reversed(pose), arrival, data, r, time, variant);
            return time;
        }
        case kThreePointTurn:
        {
            Pose reached;
            float turned = 0.0f;
            // Only the pose reached and the angle turned matter here; the curve is then priced
            // from that pose and the reversing time added.
            if (!ReverseUntilFacing(pose, target.position, data, r, nullptr, nullptr, reached,
                                    turned) ||
                !BestTwoCircleManoeuvre(reached, end, data, r, time, variant))
            {
                return kImpossible;
            }
            return ArcTime(turned, r, data) + time;
        }
        case kConstantRadius:
        {
            float radius = 0.0f;
            float arc = 0.0f;
            bool left = true;
            // Here r is the lower limit for the fitted radius, not the radius driven.
            if (!FitConstantRadius(pose, target.position, radius, arc, left) || radius < r)
            {
                return kImpossible;
            }
            return radius >= data.MinRadius() ? radius * arc / data.speed : arc / data.turnRate;
        }
        default:
            return kImpossible;
    }
}

bool BuildCurveTurn(const Pose& pose, const SimPathPoint& target, const TurningData& data, float r,
                    float costCap, const ITurnTerrain& terrain, SimPath& path)
{
    Points points;
    if (!CurveTurnPoints(pose, target, data, r, costCap, terrain, points))
    {
        return false;
    }
    Commit(path, points);
    return true;
}

bool BuildSmoothCurveTurn(const SimPathPoint& next, SimPathPoint& target, const Pose& pose,
                          const TurningData& data, float r, const ITurnTerrain& terrain,
                          SimPath& path)
{
    Vector2f direction;
    if (!data.IsUsable() || !SmoothDirection(pose.position, target, next, direction))
    {
        return false;
    }
    SimPathPoint smoothed = target;
    smoothed.direction = direction;
    Points points;
    if (!CurveTurnPoints(pose, smoothed, data, r, kImpossible, terrain, points))
    {
        return false;
    }
    Commit(path, points);
    // The caller's target changes only once the turn has been committed.
    target.direction = direction;
    return true;
}

bool BuildThreePointTurn(SimPath& path, const Pose& pose, const SimPathPoint& target,
                         const TurningData& data, float r, const ITurnTerrain& terrain)
{
    if (!data.IsUsable())
    {
        return false;
    }
    Points points;
    Pose reached;
    float turned = 0.0f;
    if (!ReverseUntilFacing(pose, target.position, data, r, &terrain, &points, reached, turned))
    {
        return false;
    }
    // Counted before the curve appends to the same list, so the flag lands on the last reversing
    // point. It is zero when the target lay on the heading line, and then no point is marked.
    const size_t reversing = points.size();
    if (!CurveTurnPoints(reached, target, data, r, kImpossible, terrain, points))
    {
        return false;
    }
    if (reversing > 0)
    {
        points[reversing - 1].flags |= kFlagReverseEnd;
    }
    Commit(path, points);
    return true;
}

bool BuildReverseTurn(SimPath& path, const Pose& pose, SimPathPoint& target,
                      const TurningData& data, float r, bool flag, const ITurnTerrain& terrain)
{
    if (!data.IsUsable())
    {
        return false;
    }
    SimPathPoint arrival = target;
    if (flag)
    {
        arrival.direction = -arrival.direction;
    }
    Points points;
    if (!CurveTurnPoints(Reversed(pose), arrival, data, r, kImpossible, terrain, points))
    {
        return false;
    }
    // The points describe the flipped drive; negating their directions gives the unit's real
    // facing. With the flag set and a target facing (0, 1), arrival faces (0, -1) and the last
    // point ends up at (0, 1) again.
    for (SimPathPoint& point : points)
    {
        point.direction = -point.direction;
    }
    Commit(path, points);
    target.direction = -target.direction;
    return true;
}

bool BuildConstantRadiusTurn(const TurningData& data, const SimPathPoint& target, const Pose& pose,
                             float r, const ITurnTerrain& terrain, SimPath& path)
{
    float radius = 0.0f;
    float arc = 0.0f;
    bool left = true;
    if (!data.IsUsable() || !FitConstantRadius(pose, target.position, radius, arc, left) ||
        radius < r)
    {
        return false;
    }
    Points points;
    Pose last;
    if (!EmitArc(arc, pose, radius, data, left, terrain, points, last) ||
        !terrain.IsSegmentPassable(last.position, target.position))
    {
        return false;
    }
    SimPathPoint arrival = target;
    // The circle fixes the arrival direction, so the target's own is overwritten; an arc of 60
    // degrees to the right turns the heading by -60.
    arrival.direction = Rotate(pose.direction, left ? arc : -arc);
    points.push_back(arrival);
    Commit(path, points);
    return true;
}
}  // namespace TurnManoeuvre
