// Action areas: the blueprint reader and the constructors, the membership sweeps of rings, pies
// and lines, the entity search (its candidates, its order, its narrow line box) and the point
// grid, and the query mask and filter of the targeted action's functor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/numbrel/detmath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/targetactionareafunctor.h"
#include "game/gamemod/simulation/actions/areainfoutil.h"
#include "game/gamemod/simulation/actions/core/areainfo.h"
#include "game/gamemod/simulation/actions/targetvalidation.h"
#include "game/gamemod/simulation/controllers/modgathercollisionattributes.h"
#include "game/gamemod/simulation/simworld.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// Builds action areas from blueprint text or from plain numbers and checks which entities and
// points fall inside them. Load() covers the reader, while the AreaTest fixture spawns units at
// known places and compares the search with the single-entity membership tests. Sweeps are checked
// through a mode and a window from 0 to 1 that picks a part of the area. Areas store their angles
// in radians, so the tests write degrees and convert them with the factor below. The last test
// turns to the functor that decides which entities a targeted action's search may return.
constexpr float kPi = 3.14159265f;
constexpr float kDegrees = kPi / 180.0f;

// Wraps the body in a one-table document, parses it and hands the table to the reader. The result
// is null when the reader rejects the area. The attribute tree is destroyed on return, so the area
// has to carry its own values. Text that does not parse fails the calling test but does not stop
// it.
std::unique_ptr<AreaInfo> Load(const std::string& body)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\narea = { " + body + " }\n", tree, error))
        << error.message;
    AttributesInterface attributes(tree, "tests\\area");
    attributes.EnterTable("area");
    std::unique_ptr<AreaInfo> area = LoadAreaInfo(attributes);
    attributes.LeaveTable();
    return area;
}

// Accepts every entity; the mask asks for every attribute.
class AcceptAll : public AreaInfoUtil::Functor
{
public:
    bool Accept(const Entity* entity) const override { return entity != nullptr; }
    uint32_t GetQueryMask() const override { return 0xFFFFFFFFu; }
};

// The play area is 64 by 32 around the origin, so x runs from -32 to 32 and z from -16 to 16.
// Several tests rely on these edges, and a changed size would move units or grid points out of the
// world.
class AreaTest : public ::testing::Test
{
protected:
    AreaTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(64.0f, 32.0f);
        unit = sim.blueprints.Make("unit", {});
    }
    Entity* At(float x, float z, uint32_t owner = simtest::kPlayerA)
    {
        return sim.Spawn(unit, owner, x, z);
    }
    // On the ground at `distance` from the origin, `degrees` from +z towards +x.
    Entity* AtAngle(float distance, float degrees)
    {
        // Zero degrees points along +z, so the sine goes to x and the cosine to z. A distance of 5
        // at 90 degrees lands at x = 5, z = 0, apart from rounding.
        return At(distance * Numbrel::Sin(degrees * kDegrees),
                  distance * Numbrel::Cos(degrees * kDegrees));
    }
    // Runs the search into a fresh group and returns the ids in the order the search delivered
    // them. They are not sorted here, because the tests check that order too.
    std::vector<uint32_t> Found(const AreaInfo& area, const Math::Vector3f& centre,
                                const Math::Vector3f& direction)
    {
        EntityGroupTemp group;
        CollectEntitiesInArea(AcceptAll(), group, area, centre, direction);
        std::vector<uint32_t> ids;
        for (const Entity* entity : group)
        {
            ids.push_back(entity->GetID());
        }
        return ids;
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* unit = nullptr;
    const Math::Vector3f origin{};
    const Math::Vector3f north{0.0f, 0.0f, 1.0f};
};

// A missing area_type reads as a circle, and kind names are matched without regard to case. Odd
// values are mostly corrected with a warning instead of being rejected: an inner radius of 9
// around an outer one of 5 becomes 5. A left angle of 20 with a right one of 10 ends as 20 and 20
// and warns twice, once for the order and once for the missing spread.
TEST(AreaInfoLoad, KindsRadiiAndAngles)
{
    struct Case
    {
        const char* body;
        bool made;
        int32_t kind;
        float inner, outer, length, left, right;
        size_t warnings;
    };
    const Case cases[] = {
        {"radius = 0", false, 0, 0, 0, 0, 0, 0, 0},  // a circle needs a positive radius
        {"radius = 20, radius_inner = 10", true, AreaInfo::AK_Circle, 10, 20, 0, 0, 0, 0},
        {"area_type = \"CIRCLE\", radius = 5, radius_inner = 9", true, 0, 5, 5, 0, 0, 0, 1},
        {"area_type = \"pie\"", true, AreaInfo::AK_Pie, 0, 0, 0, 0, 0, 1},  // radius 0 is kept
        {"area_type = \"pie\", radius = 8, angle_left = -10, angle_right = -10", true,
         AreaInfo::AK_Pie, 0, 8, 0, -10 * kDegrees, -10 * kDegrees, 1},
        {"area_type = \"pie\", radius = 8, angle_left = 20, angle_right = 10", true,
         AreaInfo::AK_Pie, 0, 8, 0, 20 * kDegrees, 20 * kDegrees, 2},  // raised, then small
        {"area_type = \"pie\", radius = 8, angle_left = -45, angle_right = 45", true,
         AreaInfo::AK_Pie, 0, 8, 0, -45 * kDegrees, 45 * kDegrees, 0},
        {"area_type = \"line\", radius = 2, radius_inner = 1, line_length = 30", true,
         AreaInfo::AK_Line, 1, 2, 30, 0, 0, 0},
        {"area_type = \"square\", radius = 5", false, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case starts the warning count from zero, so one row's warnings
        // cannot leak into the next.
        ContentCapture content;
        std::unique_ptr<AreaInfo> area = Load(c.body);
        ASSERT_EQ(area != nullptr, c.made) << c.body;
        EXPECT_EQ(content.Count(), c.warnings) << c.body;
        if (!area)
        {
            continue;
        }
        EXPECT_EQ(area->kind, c.kind) << c.body;
        EXPECT_EQ(area->innerRadius, c.inner) << c.body;
        EXPECT_EQ(area->outerRadius, c.outer) << c.body;
        EXPECT_EQ(area->lineLength, c.length) << c.body;
        // The angles have been converted from degrees and may differ in the last bits, so they get
        // a tolerant comparison, while the radii and lengths are compared exactly.
        EXPECT_FLOAT_EQ(area->leftAngle, c.left) << c.body;
        EXPECT_FLOAT_EQ(area->rightAngle, c.right) << c.body;
    }
    ContentCapture content;
    // The area itself is dropped, since just the logged text matters here. It quotes the angles in
    // degrees, as written in the blueprint, and not in the radians that are stored.
    Load("area_type = \"pie\", radius = 8, angle_left = -10, angle_right = -10");
    EXPECT_EQ(content.Count("AreaEffect: Pie-shape is chosen but angle spread is way too small "
                            "(-10.000000 - -10.000000)"),
              1u);
    EXPECT_EQ(Load("area_type = \"" + std::string(70, 'c') + "\", radius = 5"), nullptr)
        << "a kind name longer than its buffer is no kind";
}

TEST(AreaInfoBuild, ConstructorsAndNames)
{
    // A circle's outer radius is held at 0 or above, but the inner one takes the smaller of the
    // two values and so keeps the -5. The ring test below shows that such a circle contains
    // nothing, not even its own centre.
    const std::unique_ptr<AreaInfo> negative = NewCircleAreaInfo(-5.0f);
    EXPECT_EQ(negative->kind, AreaInfo::AK_Circle);
    EXPECT_EQ(negative->outerRadius, 0.0f);
    EXPECT_EQ(negative->innerRadius, -5.0f);
    // The left angle of -4 lies below -pi and is raised to it, and the right angle of -5 may not
    // be less than the left one. The length of 99 is dropped because just a line has a length.
    const std::unique_ptr<AreaInfo> pie = CreateAreaInfo(AreaInfo::AK_Pie, 10, 2, -4, -5, 99);
    EXPECT_FLOAT_EQ(pie->leftAngle, -kPi);
    EXPECT_FLOAT_EQ(pie->rightAngle, -kPi) << "raised to the left angle";
    EXPECT_EQ(pie->lineLength, 0.0f);
    // A line sorts its two radii and keeps its length but drops the angles, which have a meaning
    // for pies alone.
    const std::unique_ptr<AreaInfo> line = CreateAreaInfo(AreaInfo::AK_Line, 3, 8, 1, 1, 12);
    EXPECT_EQ(line->innerRadius, 3.0f) << "the smaller radius";
    EXPECT_EQ(line->lineLength, 12.0f);
    EXPECT_EQ(line->leftAngle, 0.0f);
    // The kind is checked before anything is built, so a number that is no known kind gives null.
    // Callers have to expect that.
    EXPECT_EQ(CreateAreaInfo(3, 1, 0, 0, 0, 0), nullptr);
    EXPECT_EQ(FindAreaKind("Line"), AreaInfo::AK_Line);
    EXPECT_EQ(FindAreaKind("ring"), AreaInfo::AK_Invalid);
    EXPECT_EQ(FindSweepType("OUT_TO_IN"), SM_OutToIn);
    EXPECT_EQ(FindSweepType("sideways"), SM_Invalid);
}

// With a ring from 10 to 20 and the window 0 to 0.5, sweeping outwards covers 10 to 15 and
// sweeping inwards covers 20 to 15. The unit at 14 is therefore in the first and the one at 16 in
// the second. A sideways sweep means nothing for a ring, so it tests the full band just as no
// sweep does.
TEST_F(AreaTest, RingSweepsNarrowTheBand)
{
    const std::unique_ptr<AreaInfo> ring = CreateAreaInfo(AreaInfo::AK_Circle, 20, 10, 0, 0, 0);
    const Entity* at14 = At(14.0f, 0.0f);
    const Entity* at16 = At(0.0f, 16.0f);
    struct Case
    {
        int32_t mode;
        const Entity* entity;
        bool inside;
    };
    const Case cases[] = {
        {SM_InToOut, at14, true}, {SM_InToOut, at16, false}, {SM_OutToIn, at14, false},
        {SM_OutToIn, at16, true}, {SM_None, at14, true},     {SM_LeftToRight, at16, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsEntityInAreaSweep(*ring, c.mode, *c.entity, origin, north, 0.0f, 0.5f),
                  c.inside)
            << "mode " << c.mode << " at " << c.entity->GetPosition().x;
    }
    EXPECT_TRUE(IsEntityInArea(origin, north, *ring, *At(0.0f, 10.0f))) << "bounds are inclusive";
    EXPECT_FALSE(IsEntityInArea(origin, north, *ring, *At(0.0f, 9.9f)));
    EXPECT_FALSE(IsEntityInArea(origin, north, *NewCircleAreaInfo(-5.0f), *At(0.0f, 0.0f)));
}

// The first half of a sweep from left to right covers -45 to 0 degrees, and from right to left it
// covers 45 to 0. That is why -20 and 30 swap their results with the mode. Without a sweep the
// window is ignored and the whole pie counts.
TEST_F(AreaTest, PieSweepsTurnFromLeftToRight)
{
    const std::unique_ptr<AreaInfo> pie =
        CreateAreaInfo(AreaInfo::AK_Pie, 10, 0, -45 * kDegrees, 45 * kDegrees, 0);
    struct Case
    {
        float degrees;
        int32_t mode;
        bool inside;
    };
    const Case cases[] = {
        {-44.0f, SM_LeftToRight, true}, {-20.0f, SM_LeftToRight, true},
        {-0.5f, SM_LeftToRight, true},  {30.0f, SM_LeftToRight, false},
        {30.0f, SM_RightToLeft, true},  {-20.0f, SM_RightToLeft, false},
        {30.0f, SM_None, true},         {60.0f, SM_None, false},
        {180.0f, SM_None, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(
            IsEntityInPieSweep(*pie, c.mode, *AtAngle(5.0f, c.degrees), origin, north, 0.0f, 0.5f),
            c.inside)
            << c.degrees << " degrees, mode " << c.mode;
    }
    EXPECT_FALSE(IsEntityInArea(origin, north, *pie, *AtAngle(11.0f, 0.0f))) << "beyond the ring";
    EXPECT_FALSE(IsEntityInArea(origin, {0.0f, 1.0f, 0.0f}, *pie, *AtAngle(5.0f, 0.0f)))
        << "a direction without a horizontal part measures no angle";
}

TEST_F(AreaTest, LinesTheirWindowsAndTheZeroDirection)
{
    // Membership uses the position along the line as a fraction t of its length of 20, and the
    // distance from its axis. The sweeps cut t: the first half from the left is 0 to 0.5, from the
    // right 1 to 0.5. A unit behind the start has a negative t and is outside.
    const std::unique_ptr<AreaInfo> line = CreateAreaInfo(AreaInfo::AK_Line, 4, 0, 0, 0, 20);
    const Entity* near = At(1.0f, 4.0f);   // t = 0.2
    const Entity* far = At(-1.0f, 16.0f);  // t = 0.8
    const Entity* wide = At(3.5f, 10.0f);  // 3.5 from the axis: inside r_o
    const Entity* behind = At(0.0f, -1.0f);
    EXPECT_TRUE(IsEntityInLineSweep(*line, SM_LeftToRight, *near, origin, north, 0.0f, 0.5f));
    EXPECT_FALSE(IsEntityInLineSweep(*line, SM_LeftToRight, *far, origin, north, 0.0f, 0.5f));
    EXPECT_TRUE(IsEntityInLineSweep(*line, SM_RightToLeft, *far, origin, north, 0.0f, 0.5f));
    EXPECT_TRUE(IsEntityInArea(origin, north, *line, *wide));
    EXPECT_FALSE(IsEntityInArea(origin, north, *line, *behind));

    // A zero direction gives the line no axis, so both the membership test and the search have to
    // answer with nothing.
    const Math::Vector3f zero{};
    EXPECT_FALSE(IsEntityInArea(origin, zero, *line, *near));
    EXPECT_TRUE(Found(*line, origin, zero).empty());
    const std::unique_ptr<AreaInfo> dot = CreateAreaInfo(AreaInfo::AK_Line, 4, 0, 0, 0, 0);
    EXPECT_FALSE(IsEntityInArea(origin, north, *dot, *near)) << "a line needs a length";

    // The search box is r_o/2 wide on each side while membership allows r_o: the entity 3.5
    // from the axis is a member that the search does not find.
    const std::vector<uint32_t> found = Found(*line, origin, north);
    // With r_o = 4 the box reaches 2 to each side, which takes in the two units at 1 from the
    // axis. They are expected in the order they were spawned, which is the order of their ids.
    EXPECT_EQ(found, (std::vector<uint32_t>{near->GetID(), far->GetID()}));
}

TEST_F(AreaTest, TheSearchAnswersInIdOrderAndAppends)
{
    // The farther unit is spawned first and so has the lower id. An answer sorted by distance
    // would swap the two and fail the comparison.
    const Entity* outer = At(0.0f, 9.0f);
    const Entity* inner = At(0.0f, 1.0f);
    const Entity* outside = At(0.0f, 12.0f);
    const std::unique_ptr<AreaInfo> circle = NewCircleAreaInfo(10.0f);
    EXPECT_EQ(Found(*circle, origin, north),
              (std::vector<uint32_t>{outer->GetID(), inner->GetID()}))
        << "id order, not nearest first";
    (void)outside;

    // The group already holds a unit that lies outside the circle. The search adds its two hits
    // behind it, which makes 3, so a caller that reuses a group has to clear it first.
    EntityGroupTemp group;
    group.push_back(const_cast<Entity*>(outside));
    CollectEntitiesInArea(AcceptAll(), group, *circle, origin, north);
    EXPECT_EQ(group.size(), 3u) << "the group is not cleared";
    EXPECT_TRUE(Found(*circle, {40.0f, 0.0f, 0.0f}, north).empty()) << "centre outside the world";
    // Filled in by hand, because the constructors return null for an invalid kind and could not
    // produce such an area.
    AreaInfo unknown;
    unknown.kind = AreaInfo::AK_Invalid;
    unknown.outerRadius = 10.0f;
    EXPECT_TRUE(Found(unknown, origin, north).empty());
}

// The circle search works its band out once for all candidates: it keeps, in id order, just
// the entities the sweep test keeps, for rings and discs in every radial sweep and window.
TEST_F(AreaTest, TheCircleSearchKeepsWhatTheSweepTestKeeps)
{
    // Lays the units out as a spiral from 0.25 to about 13.2 from the origin, in steps of 47
    // degrees. Every radial band used below then has candidates in many directions, and some units
    // lie outside even the larger ring.
    std::vector<const Entity*> spawned;
    for (int i = 0; i < 60; ++i)
    {
        spawned.push_back(
            AtAngle(0.25f + static_cast<float>(i) * 0.22f, static_cast<float>((i * 47) % 360)));
    }
    const std::unique_ptr<AreaInfo> ring = CreateAreaInfo(AreaInfo::AK_Circle, 13, 5, 0, 0, 0);
    const std::unique_ptr<AreaInfo> disc = NewCircleAreaInfo(10.0f);
    // The windows cut the band between the radii. For the ring from 5 to 13, moving outwards from
    // 0.3 to 0.7 keeps distances of 7.4 to 10.6, and moving inwards from 0.1 to 0.6 keeps 12.2
    // down to 8.2.
    const struct
    {
        const AreaInfo* area;
        int32_t mode;
        float from, to;
    } cases[] = {
        {ring.get(), SM_None, 0.0f, 1.0f},        {ring.get(), SM_InToOut, 0.0f, 0.3f},
        {ring.get(), SM_InToOut, 0.3f, 0.7f},     {ring.get(), SM_OutToIn, 0.1f, 0.6f},
        {disc.get(), SM_None, 0.0f, 1.0f},        {disc.get(), SM_OutToIn, 0.5f, 1.0f},
        {disc.get(), SM_LeftToRight, 0.0f, 0.5f},
    };
    for (const auto& c : cases)
    {
        // The centre is set off from the spiral's origin, so distances have to be measured from
        // the centre passed in and cannot be right by accident.
        const Math::Vector3f centre{0.5f, 0.0f, -0.25f};
        EntityGroupTemp group;
        ForEachEntityInArea(centre, *c.area, north, group, AcceptAll(), c.mode, c.from, c.to);
        std::vector<const Entity*> found(group.begin(), group.end());
        // Built by asking the single-entity test about each unit in the order of spawning, which
        // is also id order. Comparing the two vectors therefore checks membership and order at
        // once.
        std::vector<const Entity*> expected;
        for (const Entity* entity : spawned)
        {
            if (IsEntityInAreaSweep(*c.area, c.mode, *entity, centre, north, c.from, c.to))
            {
                expected.push_back(entity);
            }
        }
        // Two empty lists would compare equal and prove nothing, so every case has to keep at
        // least one unit.
        EXPECT_FALSE(expected.empty());
        EXPECT_EQ(found, expected) << "mode " << c.mode << " window " << c.from << ".." << c.to
                                   << " inner " << c.area->innerRadius;
    }
}

TEST_F(AreaTest, PointGrids)
{
    const std::unique_ptr<AreaInfo> ring = CreateAreaInfo(AreaInfo::AK_Circle, 6, 2, 0, 0, 0);
    std::vector<Math::Vector3f> points;
    // Both the radius and the number of points run from the inner row to the outer one. Three rows
    // between 2 and 6 lie at 2, 4 and 6 and hold 1, 4 and 8 points, the middle count being 4.5 cut
    // down. Together that is 13.
    GenerateAreaPoints(*ring, origin, north, 1, 8, 3, points);
    ASSERT_EQ(points.size(), 13u);
    EXPECT_NEAR(points[0].x, 0.0f, 1e-5f);  // one point at the inner radius, straight ahead
    EXPECT_NEAR(points[0].z, 2.0f, 1e-5f);
    // The middle ring's four at -180, -90, 0 and 90 degrees (turning from +z towards +x).
    const float middle[4][2] = {{0.0f, -4.0f}, {-4.0f, 0.0f}, {0.0f, 4.0f}, {4.0f, 0.0f}};
    for (size_t j = 0; j < 4; ++j)
    {
        EXPECT_NEAR(points[1 + j].x, middle[j][0], 1e-5f) << j;
        EXPECT_NEAR(points[1 + j].z, middle[j][1], 1e-5f) << j;
    }
    for (size_t j = 5; j < 13; ++j)
    {
        EXPECT_NEAR(Math::Length(points[j]), 6.0f, 1e-5f) << j;
    }

    struct Case
    {
        // A single row takes the inner count, so 3, 3, 1 gives 3 points. A negative count adds
        // none, so -2, 2 over two rows leaves the outer 2. The limit also looks at the counts
        // themselves: 1, 65537, 1 is refused although its single row would need one point. The
        // last case would overflow a 32-bit product and has to end in an empty grid as well.
        int32_t innerPoints, outerPoints, rows;
        size_t expected;
    };
    // A grid of more than 65,536 points (counts from data or an expression) makes none.
    const Case cases[] = {{0, 0, 3, 0},
                          {1, 8, 0, 0},
                          {3, 3, 1, 3},
                          {-2, 2, 2, 2},
                          {1, 65537, 1, 0},
                          {300, 300, 300, 0},
                          {1, 2147483647, 2147483647, 0}};
    for (const Case& c : cases)
    {
        points.clear();
        GenerateAreaPoints(*ring, origin, north, c.innerPoints, c.outerPoints, c.rows, points);
        EXPECT_EQ(points.size(), c.expected)
            << c.innerPoints << " " << c.outerPoints << " " << c.rows;
    }

    // Near the world's edge (z < 16) the outer ring keeps only what lies inside.
    points.clear();
    // Four points per ring stand at -180, -90, 0 and 90 degrees. Around z = 12 the outer ring's
    // point straight ahead falls at z = 18, beyond the edge, and is dropped. The inner ring
    // reaches just 14 and keeps all four, so 4 + 3 = 7 remain.
    GenerateAreaPoints(*ring, {0.0f, 0.0f, 12.0f}, north, 4, 4, 2, points);
    EXPECT_EQ(points.size(), 7u);

    // A line grid: rows outwards along the direction, points across it over the line length.
    const std::unique_ptr<AreaInfo> line = CreateAreaInfo(AreaInfo::AK_Line, 6, 2, 0, 0, 4);
    points.clear();
    // For a line the outer count applies to every row: the first row has three points although the
    // inner count is 1. The rows stand at the two radii, 2 and 6, and the length of 4 spreads the
    // points from -2 to 2 across the direction.
    GenerateAreaPoints(*line, origin, north, 1, 3, 2, points);
    const std::vector<Math::Vector3f> expected = {{-2, 0, 2}, {0, 0, 2}, {2, 0, 2},
                                                  {-2, 0, 6}, {0, 0, 6}, {2, 0, 6}};
    EXPECT_EQ(points, expected);
    points.clear();
    GenerateAreaPoints(*line, origin, {0.0f, 1.0f, 0.0f}, 1, 3, 2, points);
    EXPECT_TRUE(points.empty()) << "no horizontal direction";
}

TEST_F(AreaTest, TheTargetedActionsFunctor)
{
    ContentCapture content;
    AttributeTree tree;
    AttrReadError error;
    // The expression joins two conditions with "and", so the mask can be checked with and without
    // an owner to resolve the first of them.
    ASSERT_TRUE(AttrText::Parse(
        "attrib 1\nv = <types\\targets\\binary_expr> { operation = \"and\", targets = {\n"
        "<types\\targets\\own> {}, <types\\targets\\is_building> {} } }\n",
        tree, error))
        << error.message;
    AttributesInterface attributes(tree, "tests\\functor");
    attributes.EnterTable("v");
    const std::unique_ptr<TargetValidation> ownBuildings = LoadTargetValidation(attributes);
    ASSERT_NE(ownBuildings, nullptr);
    Entity* mine = At(0.0f, 0.0f);
    const TargetActionAreaFunctor owned(ConstOwnerPointer(mine), *ownBuildings);
    EXPECT_EQ(owned.GetQueryMask(), GetPlayerBit(simtest::kPlayerA));
    EXPECT_EQ(owned.GetQueryMask(), 1u << 24);
    // Without an owner there is no player whose bit could narrow the search, so the same
    // expression yields a mask that has no player bits in it.
    const TargetActionAreaFunctor ownerless(ConstOwnerPointer(), *ownBuildings);
    EXPECT_EQ(ownerless.GetQueryMask(), 16u);

    TargetValidation all(TV_All);
    TargetValidation health(TV_HasHealthExt);
    TargetValidation allied(TV_Allied);
    EXPECT_EQ(TargetActionAreaFunctor(ConstOwnerPointer(), all).GetQueryMask(), 0x7FFFFFu);
    EXPECT_EQ(TargetActionAreaFunctor(ConstOwnerPointer(), health).GetQueryMask(), 0x2000u);
    // The allied mask is the top eight bits, starting at the 1 << 24 of the first player. It is
    // not narrowed to one player when there is no owner to compare with.
    EXPECT_EQ(TargetActionAreaFunctor(ConstOwnerPointer(), allied).GetQueryMask(), 0xFF000000u);

    // The validation accepts everything, so the refusals below come from the functor's own checks.
    const TargetActionAreaFunctor everything(ConstOwnerPointer(mine), all);
    EXPECT_TRUE(everything.Accept(mine));
    EXPECT_FALSE(everything.Accept(nullptr));
    Entity* dead = At(1.0f, 0.0f);
    // Clearing the flag leaves the entity spawned and in place, which makes this a test of the
    // alive check alone.
    dead->ClearEntityFlag(Entity::EF_Alive);
    EXPECT_FALSE(everything.Accept(dead));
    Entity* away = At(2.0f, 0.0f);
    // The caller still holds the pointer after the despawn, so the functor has to notice that the
    // entity has left the world.
    sim.world.DespawnEntity(*away);
    EXPECT_FALSE(everything.Accept(away));
}
}  // namespace
