/*
 * Checks how a list of allowed turns and the pivot's cost decide what happens to a path, on ground
 * that refuses nothing. A behaviour made here edits the path in place through Manipulate, and the
 * tests read the outcome from the path: inserted points mean a driven turn was written, an
 * unchanged size means the corner stays a turn on the spot. The building of the spec list is
 * checked on its own first, since a pivot in the list ends it.
 */
#include "game/gamemod/simulation/dynamics/turningbehavior.h"

#include <gtest/gtest.h>

#include "engine/math/vector2helpers.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

namespace
{
using namespace TurnManoeuvre;

// Refuses no segment and clamps nothing, so a turn that is left out here was refused for its cost
// or the unit's data, not for the ground.
class OpenGround final : public ITurnTerrain
{
public:
    bool IsSegmentPassable(const Math::Vector2f&, const Math::Vector2f&) const override
    {
        return true;
    }
    void ClampInsideWorld(Math::Vector2f&) const override {}
    bool IsInsideWorld(const Math::Vector2f&) const override { return true; }
};

// The second coordinate goes into the vector's y, so position.y is z on the ground.
SimPathPoint Point(float x, float z, float dx, float dz, uint32_t flags = 0)
{
    SimPathPoint p;
    p.position = {x, z};
    p.direction = {dx, dz};
    p.flags = flags;
    return p;
}

// North from the origin, then a sharp turn west.
void CornerPath(SimPath& path)
{
    // The stop bit is on all three points, so that its clearing before a manoeuvre can be seen.
    path.Append(Point(0.0f, 0.0f, 0.0f, 1.0f, kFlagStop));
    path.Append(Point(0.0f, 20.0f, 0.0f, 1.0f, kFlagStop));
    path.Append(Point(-20.0f, 20.0f, -1.0f, 0.0f, kFlagStop));
}

size_t Inserted(const SimPath& path)
{
    size_t n = 0;
    for (const SimPathPoint& p : path)
    {
        n += (p.flags & kFlagInserted) != 0 ? 1 : 0;
    }
    return n;
}

TurningBehavior Make(const std::vector<int32_t>& types, float pivotBonus, bool walker = false)
{
    std::vector<TurningBehavior::Spec> specs;
    for (int32_t type : types)
    {
        // Beyond the turn type the entry keeps its defaults.
        TurningBehavior::Spec spec;
        spec.entry.turnType = type;
        specs.push_back(spec);
    }
    return TurningBehavior(std::move(specs), pivotBonus, 5.0f, walker);
}

const TurningBehavior::Context kContext{4.0f, 1.0f, {0.0f, 0.0f}};  // radius 4
}  // namespace

TEST(TurningBehavior, SpecsStopAtTheFirstPivot)
{
    TurningBehaviorBag bag;
    std::vector<TurningBehavior::Spec> specs;
    EXPECT_FALSE(TurningBehavior::BuildSpecs(bag, specs));
    bag.entries = {{10.0f, 0.0f, 1.0f, kPivot}, {10.0f, 0.0f, 1.0f, kCurveTurn}};
    EXPECT_FALSE(TurningBehavior::BuildSpecs(bag, specs));
    // The pivot in third place ends the list, so the two kinds before it remain and the
    // three-point turn after it is dropped. With the pivot first, as above, nothing remains and
    // the call returns false.
    bag.entries = {{10.0f, 0.0f, 1.0f, kCurveTurn},
                   {10.0f, 0.0f, 1.0f, kReverse},
                   {10.0f, 0.0f, 1.0f, kPivot},
                   {10.0f, 0.0f, 1.0f, kThreePointTurn}};
    ASSERT_TRUE(TurningBehavior::BuildSpecs(bag, specs));
    ASSERT_EQ(specs.size(), 2u);
    EXPECT_EQ(specs[1].entry.turnType, kReverse);
    // Reversing kinds are refused on a path that forbids it; every kind beyond its distance.
    EXPECT_FALSE(specs[1].IsApplicable(5.0f, true));
    EXPECT_TRUE(specs[0].IsApplicable(5.0f, true));
    // 11 lies past the entry's limit of 10, so this fails even though reversing is allowed.
    EXPECT_FALSE(specs[0].IsApplicable(11.0f, false));
}

TEST(TurningBehavior, CheapestManoeuvrePerCorner)
{
    OpenGround open;
    struct Case
    {
        float pivotBonus;
        bool walker;
        bool curves;  // the corner became a curve
    };
    const Case cases[] = {
        {-1.0f, false, true},   // the default: a pivot costs a second more
        {10.0f, false, false},  // a large bonus makes the pivot win
        {-1.0f, true, true},    // a walker's first segment is kept, its corner still turns
    };
    for (const Case& c : cases)
    {
        SimPath path;
        CornerPath(path);
        Make({kCurveTurn}, c.pivotBonus, c.walker).Manipulate(path, kContext, open);
        EXPECT_EQ(Inserted(path) > 0, c.curves) << c.pivotBonus;
        EXPECT_EQ(path[path.GetSize() - 1].position, (Math::Vector2f{-20.0f, 20.0f}));
        if (c.curves)
        {
            // The stop bit of the point before the manoeuvre is cleared.
            size_t firstInserted = 0;
            while ((path[firstInserted].flags & kFlagInserted) == 0)
            {
                ++firstInserted;
            }
            EXPECT_EQ(path[firstInserted - 1].flags & kFlagStop, 0u);
        }
        else
        {
            EXPECT_EQ(path.GetSize(), 3u);
        }
    }
    // Nothing for a single point or a unit that cannot turn.
    SimPath single;
    single.Append(Point(0.0f, 0.0f, 0.0f, 1.0f));
    Make({kCurveTurn}, -1.0f).Manipulate(single, kContext, open);
    EXPECT_EQ(single.GetSize(), 1u);
    SimPath path;
    CornerPath(path);
    // The turn value of 0 leaves the three points as they were.
    Make({kCurveTurn}, -1.0f).Manipulate(path, {4.0f, 0.0f, {}}, open);
    EXPECT_EQ(path.GetSize(), 3u);
}

TEST(TurningBehavior, FinalFacingIsMatched)
{
    OpenGround open;
    SimPath path;
    // Both points head north with no corner between them, so inserted points can come only from
    // the final direction, east.
    path.Append(Point(0.0f, 0.0f, 0.0f, 1.0f));
    path.Append(Point(0.0f, 30.0f, 0.0f, 1.0f));
    const TurningBehavior::Context context{4.0f, 1.0f, {1.0f, 0.0f}};
    Make({kCurveTurn}, -1.0f).Manipulate(path, context, open);
    const Math::Vector2f last = path[path.GetSize() - 1].direction;
    EXPECT_LE(Math::Vector2Angle(last, context.finalDirection),
              TurningBehavior::kFinalDirectionTolerance);
    EXPECT_GT(Inserted(path), 0u);
}
