// The destination pattern of group moves: reading the Lua file defensively, the breadth-first
// order of its spots, and laying them out around a destination for a group of squads.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/formation/destinationformation.h"
#include "game/gamemod/simulation/formation/destinationformationmanager.h"
#include "game/gamemod/simulation/formation/layoutdestinationformation.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Feeds Lua text to DestinationFormation::Parse, directly or through files, then hands the
// resulting pattern to LayoutDestinationFormation together with a group of squads and a heading.
// Parsing is checked without a world; the layout tests share a fixture that spawns squads in a
// simulated world and parses the three-node pattern below. Node offsets are relative to their
// parent and in pattern units, and the layout multiplies them by the scale, so this pattern puts
// its two children 5 units to either side of the destination. GroupMoveDirection is checked on its
// own for the heading a group move would take.
constexpr const char* kThreeNodes =
    "formation = { scale = 5, x = 0, y = 0, Children = { { x = -1, y = 0 }, { x = 1, y = 0 } } }";

// Nested children `depth` levels deep below the root.
std::string DeepFile(size_t depth)
{
    // The root is a node too, so a depth of 2 yields three nested nodes. Each level opens two
    // braces, one for the Children list and one for the node in it, and the second loop has to
    // close both.
    std::string text = "formation = { x = 0, y = 0";
    for (size_t i = 0; i < depth; ++i)
    {
        text += ", Children = { { x = 1, y = 0";
    }
    for (size_t i = 0; i < depth; ++i)
    {
        text += " } }";
    }
    return text + " }";
}

TEST(DestinationFormationTest, ThePatternIsReadBreadthFirstWithAbsoluteOffsets)
{
    DestinationFormation pattern;
    std::string error;
    ASSERT_TRUE(
        pattern.Parse("formation = { scale = 6, x = 1, y = 2, Children = {"
                      "  { x = -1, y = 0, Children = { { x = -1, y = 0 } } },"
                      "  7, nil_here = { x = 50 },"
                      "  { y = 1, Children = { { x = 0, y = 1 }, { x = 3 } } } } }",
                      "test", error))
        << error;
    EXPECT_EQ(pattern.GetScale(), 6.0f);
    // The number 7 and the named entry are not nodes; a missing x or y is 0.
    const std::vector<Math::Vector2f> offsets = pattern.GetOffsetsBreadthFirst();
    // Each offset is its own x and y added to the parent's sum, still unscaled although the scale
    // is 6. The node { x = 3 } sits under { y = 1 }, which sits under the root at (1, 2): (1, 2) +
    // (0, 1) + (3, 0) = (4, 3). Both children of the root come before any grandchild.
    const std::vector<std::pair<float, float>> expected = {
        {1.0f, 2.0f}, {0.0f, 2.0f}, {1.0f, 3.0f}, {-1.0f, 2.0f}, {1.0f, 4.0f}, {4.0f, 3.0f}};
    ASSERT_EQ(offsets.size(), expected.size());
    for (size_t i = 0; i < offsets.size(); ++i)
    {
        EXPECT_EQ(offsets[i].x, expected[i].first) << i;
        EXPECT_EQ(offsets[i].y, expected[i].second) << i;
    }
}

TEST(DestinationFormationTest, ABadFileLeavesNoPatternAndSaysWhy)
{
    std::string tooMany = "formation = { Children = {";
    // With the root this makes kMaxNodes + 1 nodes, one over the limit. Lua accepts the trailing
    // comma, so the text is valid syntax.
    for (size_t i = 0; i < DestinationFormation::kMaxNodes; ++i)
    {
        tooMany += "{x=1},";
    }
    tooMany += "} }";
    const std::string tooLong = "-- " + std::string(DestinationFormation::kMaxFileBytes, 'x');
    struct Case
    {
        const char* what;
        std::string text;
    } cases[] = {
        {"syntax", "formation = {"},
        {"no table", "formation = 3"},
        {"nothing", ""},
        {"not finite", "formation = { x = 0/0 }"},
        {"infinite", "formation = { scale = 1/0 }"},
        {"string x", "formation = { x = 'a' }"},
        {"runs forever", "while true do end"},
        {"grows forever", "local t = {} while true do t[#t + 1] = t end"},
        {"reads a file", "formation = { x = io.open('x') }"},
        {"too deep", DeepFile(DestinationFormation::kMaxDepth)},
        {"too many nodes", tooMany},
        {"too long", tooLong},
    };
    // The two endless scripts come back as errors only if Parse bounds the running time and the
    // memory of a script; without such bounds this loop would hang.
    for (const Case& c : cases)
    {
        DestinationFormation pattern;
        std::string error;
        EXPECT_FALSE(pattern.Parse(c.text, "test", error)) << c.what;
        EXPECT_TRUE(pattern.IsEmpty()) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
    // One level less than the rejected file is the deepest that passes: kMaxDepth - 1 levels below
    // the root give kMaxDepth nodes, so the root counts towards the depth.
    DestinationFormation pattern;
    std::string error;
    EXPECT_TRUE(pattern.Parse(DeepFile(DestinationFormation::kMaxDepth - 1), "test", error))
        << error;
    EXPECT_EQ(pattern.GetNodes().size(), DestinationFormation::kMaxDepth);
}

TEST(DestinationFormationTest, TheManagerKeepsAPatternOnlyFromAGoodFile)
{
    const std::string path = testing::TempDir() + "destination_formation_test.lua";
    {
        // The stream is a temporary, destroyed at the end of the statement, so the text is flushed
        // and the file closed before Load opens it.
        std::ofstream(path) << kThreeNodes;
    }
    ASSERT_TRUE(DestinationFormationManager::Load(path.c_str()));
    ASSERT_NE(DestinationFormationManager::GetPattern(), nullptr);
    EXPECT_EQ(DestinationFormationManager::GetPattern()->GetNodes().size(), 3u);
    {
        std::ofstream(path) << "formation = {";
    }
    // A failed load also drops the pattern of the earlier good one, so callers of GetPattern must
    // expect null after any reload.
    EXPECT_FALSE(DestinationFormationManager::Load(path.c_str()));
    EXPECT_EQ(DestinationFormationManager::GetPattern(), nullptr);
    std::remove(path.c_str());
    EXPECT_FALSE(DestinationFormationManager::Load(path.c_str()));  // missing
    EXPECT_EQ(DestinationFormationManager::GetPattern(), nullptr);
    DestinationFormationManager::Unload();
}

TEST(DestinationFormationTest, TheSampleFileHasSevenNodes)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // Has to be fatal: building a std::string from a null pointer below would be undefined
    // behaviour.
    ASSERT_NE(source, nullptr);
    DestinationFormation pattern;
    std::string error;
    ASSERT_TRUE(pattern.LoadFile(
        (std::string(source) + "/data/GameAssets/Data/config/destination_formation.lua").c_str(),
        error))
        << error;
    EXPECT_EQ(pattern.GetNodes().size(), 7u);
    EXPECT_EQ(pattern.GetScale(), 6.0f);
}

class FormationLayoutTest : public ::testing::Test
{
protected:
    FormationLayoutTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        infantry = sim.blueprints.Make("ebps/infantry", {"moving_ext"});
        sim.blueprints.SetValue(infantry, "moving_ext", "speed_max", 5.0f);
        // Four squads, one more than the pattern has nodes, so that tests can ask for groups
        // smaller than, equal to and larger than the pattern. They stand in a column at x = -50
        // with z = 0, 10, 20 and 30.
        for (int i = 0; i < 4; ++i)
        {
            squads.push_back(sim.SpawnSquad(sim.SquadBlueprint("sbps/infantry"), infantry,
                                            simtest::kPlayerA, 2, -50.0f,
                                            10.0f * static_cast<float>(i)));
        }
        std::string error;
        // Non-fatal because GoogleTest's ASSERT macros cannot be used in a constructor.
        EXPECT_TRUE(pattern.Parse(kThreeNodes, "test", error)) << error;
    }
    // Takes the first n squads in spawn order; n must not exceed the four that exist, or the end
    // iterator runs past the vector.
    std::vector<const Squad*> Group(size_t n) const
    {
        return std::vector<const Squad*>(squads.begin(), squads.begin() + static_cast<long>(n));
    }

    simtest::SimWorld sim;
    const PropertyBagGroup* infantry = nullptr;
    std::vector<const Squad*> squads;
    DestinationFormation pattern;
};

TEST_F(FormationLayoutTest, ThreeSquadsOrderedEastGoToTheDestinationAndFiveUnitsEitherSide)
{
    std::vector<Math::Vector3f> spots;
    LayoutDestinationFormation(Group(3), &pattern, {1.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, spots);
    ASSERT_EQ(spots.size(), 3u);
    // Right of east is south (-z): the node at x = -1 lies north.
    const float expected[3][2] = {{20.0f, 0.0f}, {20.0f, 5.0f}, {20.0f, -5.0f}};
    // The order matters as well as the places: spots follow the breadth-first order of the nodes.
    // The tolerance of about half a unit lets a spot shift slightly from its exact offset.
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_NEAR(spots[i].x, expected[i][0], 0.51f) << i;
        EXPECT_NEAR(spots[i].z, expected[i][1], 0.51f) << i;
    }
    // More squads than nodes: one spot per node.
    LayoutDestinationFormation(Group(4), &pattern, {1.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, spots);
    EXPECT_EQ(spots.size(), 3u);
    // Fewer squads than nodes: one spot per squad; no pattern or no squads: none.
    LayoutDestinationFormation(Group(1), &pattern, {0.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, spots);
    EXPECT_EQ(spots.size(), 1u);
    // The vector still holds the spot of the call before, so an empty result shows that the layout
    // clears its output even when it has nothing to place.
    LayoutDestinationFormation(Group(3), nullptr, {1.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, spots);
    EXPECT_TRUE(spots.empty());
    LayoutDestinationFormation({}, &pattern, {1.0f, 0.0f, 0.0f}, {20.0f, 0.0f, 0.0f}, spots);
    EXPECT_TRUE(spots.empty());
}

TEST_F(FormationLayoutTest, SpotsOutsideTheWorldAreDroppedAndNoneIsLeftOutside)
{
    std::vector<Math::Vector3f> spots;
    // Near the eastern edge, facing north: the spot 5 units east lies outside; the search for
    // a place to stand brings it back inside.
    LayoutDestinationFormation(Group(3), &pattern, {0.0f, 0.0f, 1.0f}, {125.0f, 0.0f, 0.0f}, spots);
    // Only an upper bound, since a spot with no place to stand nearby may be dropped instead of
    // moved.
    EXPECT_LE(spots.size(), 3u);
    for (const Math::Vector3f& spot : spots)
    {
        EXPECT_TRUE(GroundDynamicsUtils::IsPointInsideWorld2D({spot.x, spot.z}))
            << spot.x << ", " << spot.z;
    }
    // Far outside: no spot is found to stand on and the destination itself is outside.
    LayoutDestinationFormation(Group(3), &pattern, {0.0f, 0.0f, 1.0f}, {400.0f, 0.0f, 0.0f}, spots);
    EXPECT_TRUE(spots.empty());
}

TEST_F(FormationLayoutTest, TheGroupMoveFacesTheFacingTargetOrAwayFromTheSquadsCentre)
{
    const Math::Vector3f facing{20.0f, 0.0f, 10.0f};
    // The facing target less the destination is (0, 0, 10), which normalises to a z of 1; where
    // the squads stand plays no part.
    const Math::Vector3f toFacing = GroupMoveDirection(Group(2), {20.0f, 0.0f, 0.0f}, &facing);
    EXPECT_FLOAT_EQ(toFacing.z, 1.0f);
    // The squads stand around (-49.5, 5): the move runs east and a little south.
    const Math::Vector3f away = GroupMoveDirection(Group(2), {20.0f, 0.0f, 5.0f}, nullptr);
    EXPECT_NEAR(away.x, 1.0f, 1e-4f);
    // Without squads there is no centre to move away from, so the direction falls back to north,
    // +z, rather than to a zero vector.
    const Math::Vector3f none = GroupMoveDirection({}, {20.0f, 0.0f, 0.0f}, nullptr);
    EXPECT_EQ(none.z, 1.0f);
}
}  // namespace
