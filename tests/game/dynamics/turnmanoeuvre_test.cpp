#include "game/gamemod/simulation/dynamics/turnmanoeuvre.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/math/scalar.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
using Math::Vector2f;
using namespace TurnManoeuvre;

// Open ground inside +-100, with an optional predicate that blocks segments.
class FakeTerrain final : public ITurnTerrain
{
public:
    std::function<bool(const Vector2f&, const Vector2f&)> blocked;
    bool IsSegmentPassable(const Vector2f& a, const Vector2f& b) const override
    {
        return !blocked || !blocked(a, b);
    }
    void ClampInsideWorld(Vector2f& p) const override
    {
        p.x = Math::ClampF(p.x, -100.0f, 100.0f);
        p.y = Math::ClampF(p.y, -100.0f, 100.0f);
    }
    bool IsInsideWorld(const Vector2f& p) const override
    {
        return std::fabs(p.x) < 100.0f && std::fabs(p.y) < 100.0f;
    }
};

SimPathPoint Point(float x, float z, float dx, float dz, uint32_t flags = 0)
{
    SimPathPoint p;
    p.position = {x, z};
    p.direction = {dx, dz};
    p.flags = flags;
    return p;
}

// A path holding the point the manoeuvre starts from, a stop point.
void StartPath(SimPath& path, const Pose& pose)
{
    path.Append(
        Point(pose.position.x, pose.position.y, pose.direction.x, pose.direction.y, kFlagStop));
}

const TurningData kData{4.0f, 2.0f};  // minimum radius 2
const Pose kNorth{{0.0f, 0.0f}, {0.0f, 1.0f}};

// Every inserted point carries exactly the inserted flag (the reversing end also 0x4), has a
// unit direction and lies near the one before; the last is the target.
void ExpectWellFormed(const SimPath& path, const SimPathPoint& target, float maxGap)
{
    ASSERT_GE(path.GetSize(), 2u);
    EXPECT_EQ(path[0].flags & kFlagStop, 0u);
    for (size_t i = 1; i + 1 < path.GetSize(); ++i)
    {
        EXPECT_EQ(path[i].flags & ~kFlagReverseEnd, kFlagInserted) << i;
        EXPECT_NEAR(Math::Length(path[i].direction), 1.0f, 1e-4f) << i;
        EXPECT_LT(Math::Length(path[i].position - path[i - 1].position), maxGap) << i;
    }
    EXPECT_EQ(path[path.GetSize() - 1].position, target.position);
}
}  // namespace

TEST(TurnManoeuvre, TwoCircleStraightAheadAndCoincidentPoses)
{
    float time = 0.0f;
    int32_t variant = -1;
    ASSERT_TRUE(
        BestTwoCircleManoeuvre(kNorth, {{0.0f, 10.0f}, {0.0f, 1.0f}}, kData, 2.0f, time, variant));
    EXPECT_FLOAT_EQ(time, 10.0f / kData.speed);
    EXPECT_EQ(variant, 1);  // equal to the right-right join: the lower variant wins

    // The same pose: the outer joins have no length, the inner circles overlap. A radius that
    // is not finite or below 0 is refused.
    for (const float r : {2.0f, -1.0f, NAN})
    {
        const Pose end = r == 2.0f ? kNorth : Pose{{0.0f, 10.0f}, {0.0f, 1.0f}};
        EXPECT_FALSE(BestTwoCircleManoeuvre(kNorth, end, kData, r, time, variant)) << r;
        EXPECT_EQ(time, kImpossible);
        EXPECT_EQ(variant, 0);
    }
}

TEST(TurnManoeuvre, EstimatesByKind)
{
    const SimPathPoint east = Point(0.0f, 0.0f, 1.0f, 0.0f);
    const SimPathPoint next = Point(5.0f, 0.0f, 1.0f, 0.0f);
    struct Case
    {
        int32_t kind;
        SimPathPoint target;
        float r;
        float expected;
    };
    const float quarter = Math::kHalfPi;
    const Case cases[] = {
        // Turning on the spot by a quarter, then nothing to drive.
        {kPivot, east, 2.0f, quarter / kData.turnRate},
        // Facing away from the target's direction: a quarter the other way, plus 3 to drive.
        {kReversePivot, Point(0.0f, 3.0f, -1.0f, 0.0f), 2.0f,
         quarter / kData.turnRate + 3.0f / kData.speed},
        // The circle of radius 2 centred at (2, 0): a quarter arc at full speed.
        {kConstantRadius, Point(2.0f, 2.0f, 1.0f, 0.0f), 2.0f, 2.0f * quarter / kData.speed},
        // Below the minimum radius the arc takes the turn rate.
        {kConstantRadius, Point(1.0f, 1.0f, 1.0f, 0.0f), 0.5f, quarter / kData.turnRate},
        // Fitted radius below the manoeuvre's radius, target straight ahead: impossible.
        {kConstantRadius, Point(1.0f, 1.0f, 1.0f, 0.0f), 2.0f, kImpossible},
        {kConstantRadius, Point(0.0f, 4.0f, 0.0f, 1.0f), 0.5f, kImpossible},
        // Collinear with the next point, or already inserted: no smooth curve.
        {kCurveTurnSmooth, Point(0.0f, 5.0f, 0.0f, 1.0f), 2.0f, kImpossible},
        {kCurveTurnSmooth, Point(3.0f, 3.0f, 1.0f, 0.0f, kFlagInserted), 2.0f, kImpossible},
        {99, east, 2.0f, kImpossible},
    };
    for (const Case& c : cases)
    {
        const SimPathPoint& n = c.kind == kCurveTurnSmooth && c.target.flags == 0
                                    ? Point(0.0f, 10.0f, 0.0f, 1.0f)
                                    : next;
        const float got = EstimateTurnTime(c.kind, kNorth, c.target, n, kData, c.r);
        if (c.expected == kImpossible)
        {
            EXPECT_EQ(got, kImpossible) << c.kind;
        }
        else
        {
            EXPECT_NEAR(got, c.expected, 1e-4f) << c.kind;
        }
    }
    // The three-point turn to a target behind costs more than the curve turn's join from the
    // reached pose alone, and the reverse straight back costs the distance only.
    const SimPathPoint behind = Point(0.0f, -6.0f, 0.0f, -1.0f);
    EXPECT_NEAR(EstimateTurnTime(kReverse, kNorth, behind, next, kData, 2.0f), 6.0f / kData.speed,
                1e-5f);
    EXPECT_LT(EstimateTurnTime(kThreePointTurn, kNorth, Point(-1.0f, -3.0f, 0.0f, -1.0f), next,
                               kData, 2.0f),
              kImpossible);
}

TEST(TurnManoeuvre, MoverThatCannotMoveOrTurnMakesNoManoeuvre)
{
    const TurningData stuck[] = {{0.0f, 2.0f}, {4.0f, 0.0f}, {-1.0f, 2.0f}, {NAN, 2.0f}};
    const SimPathPoint target = Point(-5.0f, 5.0f, -1.0f, 0.0f);
    FakeTerrain open;
    for (const TurningData& data : stuck)
    {
        for (int32_t kind = kPivot; kind <= kReversePivot; ++kind)
        {
            EXPECT_EQ(EstimateTurnTime(kind, kNorth, target, target, data, 2.0f), kImpossible);
        }
        SimPath path;
        SimPathPoint t = target;
        EXPECT_FALSE(BuildCurveTurn(kNorth, target, data, 2.0f, kImpossible, open, path));
        EXPECT_FALSE(BuildThreePointTurn(path, kNorth, target, data, 2.0f, open));
        EXPECT_FALSE(BuildReverseTurn(path, kNorth, t, data, 2.0f, false, open));
        EXPECT_FALSE(BuildConstantRadiusTurn(data, target, kNorth, 1.0f, open, path));
        EXPECT_TRUE(path.IsEmpty());
    }
}

TEST(TurnManoeuvre, CurveTurnWritesArcsAndTangentsOrLeavesThePath)
{
    const SimPathPoint target = Point(-6.0f, 6.0f, -1.0f, 0.0f, kFlagStop);
    FakeTerrain open;
    SimPath path;
    StartPath(path, kNorth);
    ASSERT_TRUE(BuildCurveTurn(kNorth, target, kData, 2.0f, kImpossible, open, path));
    ExpectWellFormed(path, target, 6.0f);
    EXPECT_EQ(path.Back().flags, kFlagStop);  // the target itself, as it was

    // Over the cost cap, or over blocked ground: nothing is written, the stop flag stays.
    const float time = EstimateTurnTime(kCurveTurn, kNorth, target, target, kData, 2.0f);
    FakeTerrain wall;
    wall.blocked = [](const Vector2f& a, const Vector2f& b) { return a.x < -3.0f || b.x < -3.0f; };
    for (int32_t i = 0; i < 2; ++i)
    {
        SimPath unchanged;
        StartPath(unchanged, kNorth);
        EXPECT_FALSE(BuildCurveTurn(kNorth, target, kData, 2.0f, i == 0 ? time * 0.5f : time,
                                    i == 0 ? static_cast<const ITurnTerrain&>(open) : wall,
                                    unchanged));
        EXPECT_EQ(unchanged.GetSize(), 1u);
        EXPECT_EQ(unchanged[0].flags, kFlagStop);
    }
}

TEST(TurnManoeuvre, SmoothCurveArrivesAlongTheCircle)
{
    // Through (0, 0), (1, 1) and (2, 0): centre (1, 0), driven clockwise, so (1, 1) is passed
    // heading +x.
    SimPathPoint target = Point(1.0f, 1.0f, 0.0f, 1.0f);
    const SimPathPoint next = Point(2.0f, 0.0f, 1.0f, 0.0f);
    FakeTerrain open;
    SimPath path;
    StartPath(path, kNorth);
    ASSERT_TRUE(BuildSmoothCurveTurn(next, target, kNorth, kData, 0.5f, open, path));
    EXPECT_NEAR(target.direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(target.direction.y, 0.0f, 1e-5f);
    EXPECT_EQ(path.Back().direction, target.direction);

    SimPathPoint collinear = Point(0.0f, 1.0f, 0.0f, 1.0f);
    const SimPathPoint ahead = Point(0.0f, 2.0f, 0.0f, 1.0f);
    SimPath untouched;
    EXPECT_FALSE(BuildSmoothCurveTurn(ahead, collinear, kNorth, kData, 0.5f, open, untouched));
    EXPECT_FALSE(BuildSmoothCurveTurn(collinear, collinear, kNorth, kData, 0.5f, open, untouched));
    EXPECT_TRUE(untouched.IsEmpty());
    EXPECT_EQ(collinear.direction.y, 1.0f);
}

TEST(TurnManoeuvre, ThreePointTurnBacksUntilTheTargetChangesSide)
{
    FakeTerrain open;
    struct Case
    {
        SimPathPoint target;
        bool reverses;
    };
    const Case cases[] = {
        {Point(1.0f, -4.0f, 0.0f, -1.0f), true},
        {Point(-4.0f, -1.0f, 0.0f, -1.0f), true},
        {Point(2.0f, -2.0f, 1.0f, 0.0f), true},
        {Point(0.01f, 8.0f, 0.0f, 1.0f), false},  // straight ahead
    };
    for (const Case& c : cases)
    {
        SimPath path;
        StartPath(path, kNorth);
        ASSERT_TRUE(BuildThreePointTurn(path, kNorth, c.target, kData, 2.0f, open))
            << c.target.position.x;
        ExpectWellFormed(path, c.target, 9.0f);
        size_t reverseEnd = 0;
        for (size_t i = 1; i < path.GetSize(); ++i)
        {
            if ((path[i].flags & kFlagReverseEnd) != 0)
            {
                reverseEnd = i;
            }
        }
        EXPECT_EQ(reverseEnd != 0, c.reverses);
        // Every reversing step moves against the heading.
        for (size_t i = 1; i <= reverseEnd; ++i)
        {
            EXPECT_LT(Math::Dot(path[i].position - path[i - 1].position, path[i].direction), 0.0f);
        }
    }
    // A radius below the smallest usable one is refused.
    SimPath path;
    EXPECT_FALSE(BuildThreePointTurn(path, kNorth, cases[0].target, kData, 0.2f, open));
}

TEST(TurnManoeuvre, ReverseDrivesBackwards)
{
    FakeTerrain open;
    SimPathPoint target = Point(0.0f, -6.0f, 0.0f, -1.0f);
    SimPath path;
    StartPath(path, kNorth);
    ASSERT_TRUE(BuildReverseTurn(path, kNorth, target, kData, 2.0f, false, open));
    EXPECT_EQ(target.direction.y, 1.0f);
    for (size_t i = 1; i < path.GetSize(); ++i)
    {
        EXPECT_EQ(path[i].direction.y, 1.0f) << i;  // facing away from the travel
    }
    EXPECT_EQ(path.Back().position.y, -6.0f);
}

TEST(TurnManoeuvre, ConstantRadiusStaysOnItsCircle)
{
    FakeTerrain open;
    const SimPathPoint target = Point(2.0f, 2.0f, 0.0f, 1.0f);
    SimPath path;
    StartPath(path, kNorth);
    ASSERT_TRUE(BuildConstantRadiusTurn(kData, target, kNorth, 1.0f, open, path));
    ExpectWellFormed(path, target, 1.0f);
    for (size_t i = 1; i < path.GetSize(); ++i)
    {
        EXPECT_NEAR(Math::Length(path[i].position - Vector2f{2.0f, 0.0f}), 2.0f, 1e-4f) << i;
    }
    EXPECT_NEAR(path.Back().direction.x, 1.0f, 1e-5f);
    EXPECT_NEAR(path.Back().direction.y, 0.0f, 1e-5f);

    SimPath refused;
    EXPECT_FALSE(BuildConstantRadiusTurn(kData, target, kNorth, 3.0f, open, refused));
    EXPECT_FALSE(
        BuildConstantRadiusTurn(kData, Point(0.0f, 0.0f, 0.0f, 1.0f), kNorth, 0.5f, open, refused));
    EXPECT_TRUE(refused.IsEmpty());
}
