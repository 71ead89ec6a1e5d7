/*
 * Checks how a path plan turns a start point and a target into map cells, takes a substitute goal
 * and adds itself to a sync checksum, then how the melee reach rules decide whether two parties
 * are close enough. The plan tests change one plan step by step, so later checks rest on what
 * earlier calls left. Most distances for melee reach sit just inside or just outside a limit. The
 * last two tests use entities spawned in the simulated world instead of hand-built parties.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathplan.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "engine/corvane/collision/collisionsystem.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/valuecrcentry.h"
#include "game/gamemod/simulation/simbase/pathfinding/meleereach.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// Flattens a checksum block into entry names in list order, so a test can compare its layout as
// plain strings. An entry that is not keyed has no name to read and is listed as "pop", which ends
// a nested block in the expected lists.
std::vector<std::string> EntryNames(const CRCBlock& block)
{
    std::vector<std::string> names;
    for (const CRCEntry* entry = block.GetEntryList().GetFirst(); entry != nullptr;
         entry = entry->GetNext())
    {
        if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry))
        {
            names.emplace_back(keyed->GetName());
        }
        else
        {
            names.emplace_back("pop");
        }
    }
    return names;
}

class PathPlanTest : public ::testing::Test
{
protected:
    PathPlanTest() { sim.world.GetCollisionSystem().SetPlayArea(512.0f, 512.0f); }
    simtest::SimWorld sim;
};

TEST_F(PathPlanTest, CellsTargetsAndTheSubstituteGoal)
{
    PathPlan plan;
    Target position;
    position.SetPosition({10.2f, 0.0f, -3.5f});
    // The 512-wide play area is centred on the origin, so a cell is the coordinate plus 256,
    // rounded down, with world z as the cell's y. The start gives 0.5 and 256, the goal 266.2 and
    // 252.5; height plays no part.
    plan.Set({-255.5f, 4.0f, 0.0f}, &position, 2.5f);
    EXPECT_EQ(PathCell({plan.startCellX, plan.startCellY}), (PathCell{0, 256}));
    EXPECT_EQ(PathCell({plan.goalCellX, plan.goalCellY}), (PathCell{266, 252}));
    EXPECT_EQ(plan.origTarget, &position);
    EXPECT_EQ(plan.adjTarget, &position);
    EXPECT_EQ(plan.adjAP, 2.5f);
    EXPECT_EQ(plan.GetGoalCell(), (PathCell{266, 252}));

    plan.SetSubstituteGoal({10, 20}, 3);
    // The substitute is aimed at its cell's centre: 10 + 0.5 - 256 = -245.5 and 20 + 0.5 - 256 =
    // -235.5. It lives in the plan's own goalTarget, so adjTarget moves there while origTarget
    // still points at the caller's target.
    EXPECT_EQ(plan.goalTarget.GetPosition(), (Math::Vector3f{-245.5f, 0.0f, -235.5f}));
    EXPECT_EQ(plan.adjTarget, &plan.goalTarget);
    EXPECT_EQ(plan.origTarget, &position);
    EXPECT_EQ(plan.endAct, 3u);
    EXPECT_EQ(plan.GetGoalCell(), (PathCell{10, 20}));

    Target direction;
    direction.SetDirection({0.0f, 0.0f, 1.0f});
    // A mere direction has no position to turn into a cell. All four cell fields then hold the
    // largest int32_t, the start included although its position is known, and the end action of 3
    // set above goes back to 0.
    plan.Set({0.0f, 0.0f, 0.0f}, &direction, 1.0f);
    for (int32_t cell : {plan.startCellX, plan.startCellY, plan.goalCellX, plan.goalCellY})
    {
        EXPECT_EQ(cell, 2147483647);
    }
    EXPECT_EQ(plan.endAct, 0u);
}

// A read plan is kept only with approach distances that are numbers and a known end action.
TEST(PathPlanSaved, RefusesApproachesThatAreNoNumberAndUnknownEndActions)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        float origAP;
        float adjAP;
        uint32_t endAct;
        bool valid;
    } cases[] = {
        {0.0f, 5.0f, PathPlan::kEndActNone, true},
        {2.0f, 2.0f, PathPlan::kEndActBlocked, true},
        {nan, 1.0f, PathPlan::kEndActAsPlanned, false},
        {1.0f, nan, PathPlan::kEndActAsPlanned, false},
        {1.0f, 1.0f, PathPlan::kEndActBlocked + 1, false},
    };
    // Each row starts from a fresh plan and sets just the three checked fields. The two distances
    // need not agree, as 0 with 5 shows, and the last row is one past kEndActBlocked.
    for (const auto& c : cases)
    {
        PathPlan plan;
        plan.origAP = c.origAP;
        plan.adjAP = c.adjAP;
        plan.endAct = c.endAct;
        EXPECT_EQ(plan.HoldsValidSavedValues(), c.valid)
            << c.origAP << " " << c.adjAP << " " << c.endAct;
    }
}

TEST_F(PathPlanTest, SyncToken)
{
    PathPlan plan;
    CRCBlock empty;
    plan.GetSyncToken(empty);
    const std::vector<std::string> target = {"Target", "Kind", "Mark", "ObjectID",
                                             "X",      "Y",    "Z",    "pop"};
    std::vector<std::string> expected = {"PathPlan",  "startCellX",   "startCellY",  "goalCellX",
                                         "goalCellY", "noOrigTarget", "noAdjTarget", "origAP",
                                         "adjAP",     "endAct"};
    expected.insert(expected.end(), target.begin(), target.end());
    expected.push_back("pop");
    EXPECT_EQ(EntryNames(empty), expected);

    Target position;
    position.SetPosition({1.0f, 0.0f, 2.0f});
    plan.Set({0.0f, 0.0f, 0.0f}, &position, 1.0f);
    CRCBlock set;
    plan.GetSyncToken(set);
    const std::vector<std::string> names = EntryNames(set);
    // Each of the two placeholders for a missing target gives way to a whole Target block of 8
    // entries: 19 - 2 + 16 = 33. The first such block therefore starts at index 5, where
    // noOrigTarget stood.
    ASSERT_EQ(names.size(), expected.size() - 2 + 2 * target.size());
    EXPECT_EQ(names[5], "Target");
    EXPECT_NE(set.GetCRCValue(), empty.GetCRCValue());
    // The same plan gives the same checksum; another approach distance another.
    CRCBlock again;
    plan.GetSyncToken(again);
    EXPECT_EQ(again.GetCRCValue(), set.GetCRCValue());
    plan.adjAP = 1.5f;
    CRCBlock changed;
    plan.GetSyncToken(changed);
    EXPECT_NE(changed.GetCRCValue(), set.GetCRCValue());
}

// Builds a party whose footprint box is centred on its position. A melee radius of 0 means no
// melee data, and the reach rules then measure to the party's box instead of its point.
MeleeReachParty Party(float x, float y, float meleeRadius, float half = 0.5f)
{
    MeleeReachParty party;
    party.position = {x, y};
    party.footprint.centre = {x, y};
    party.footprint.extents[0] = half;
    party.footprint.extents[1] = half;
    party.hasMelee = meleeRadius > 0.0f;
    party.meleeRadius = meleeRadius;
    return party;
}

TEST(MeleeReach, ReachWithRadiusSums)
{
    const MeleeReachTuning tuning;
    const MeleeReachParty smallA = Party(0, 0, 1.35f);
    const MeleeReachParty smallB = Party(10, 0, 1.35f);
    // s = 2.7, k = 1.1 x 1.35 = 1.485: reach 4.185 from a's point.
    EXPECT_TRUE(IsInMeleeReach(&smallA, &smallB, {4.0f, 0.0f}, false, tuning));
    EXPECT_FALSE(IsInMeleeReach(&smallA, &smallB, {4.2f, 0.0f}, false, tuning));
    EXPECT_FALSE(IsInMeleeReach(nullptr, &smallB, {0.0f, 0.0f}, false, tuning));
    EXPECT_FALSE(IsInMeleeReach(&smallA, nullptr, {0.0f, 0.0f}, false, tuning));

    const struct
    {
        const char* name;
        MeleeReachParty a;
        MeleeReachParty b;
        bool movesFreely;
        bool inReach;
    } cases[] = {
        // Neither has melee data: box to box, s 0, k 1.1 x 1.35 = 1.485.
        {"overlapping boxes", Party(0, 0, 0, 2), Party(1, 0, 0, 2), false, true},
        {"boxes 1.4 apart", Party(0, 0, 0), Party(2.4f, 0, 0), false, true},
        {"boxes 1.6 apart", Party(0, 0, 0), Party(2.6f, 0, 0), false, false},
        // Only b: b's position to a's box, s = b's radius 3.03, k = 1.1 x 3.03.
        {"large b", Party(0, 0, 0), Party(6.8f, 0, 3.03f), false, true},
        {"large b too far", Party(0, 0, 0), Party(7.0f, 0, 3.03f), false, false},
        // Only a: a's position to b's box, s = 1.65, k = 1.485 (b counts as small).
        {"medium a", Party(0, 0, 1.65f), Party(3.6f, 0, 0), false, true},
        {"medium a too far", Party(0, 0, 1.65f), Party(3.7f, 0, 0), false, false},
        // A melee-less attacker moving freely against lower right of way: k tripled.
        {"tripled", Party(0, 0, 0), Party(4.0f, 0, 0), true, false},
    };
    // With half extents of 0.5, "large b" has 6.8 - 0.5 = 6.3 against 3.03 + 3.333 = 6.363, while
    // 7.0 gives 6.5 and is too far. "medium a" has 3.1 against 1.65 + 1.485 = 3.135, then 3.2. In
    // "tripled" both parties hold the same priority, so k stays 1.485 and the gap of 3.0 is too
    // wide.
    for (auto c : cases)
    {
        EXPECT_EQ(IsInMeleeReach(&c.a, &c.b, c.a.position, c.movesFreely, tuning), c.inReach)
            << c.name;
    }
    MeleeReachParty fast = Party(0, 0, 0);
    MeleeReachParty slow = Party(4.0f, 0, 0);
    fast.priority = 2;
    slow.priority = 1;
    // The gap is 4.0 - 0.5 - 0.5 = 3.0, which a tripled k of 4.455 covers. Tripling needs both
    // free movement and the higher priority on the attacker's side, so losing either one gives
    // false.
    EXPECT_TRUE(IsInMeleeReach(&fast, &slow, fast.position, true, tuning));
    EXPECT_FALSE(IsInMeleeReach(&fast, &slow, fast.position, false, tuning));
    EXPECT_FALSE(IsInMeleeReach(&slow, &fast, slow.position, true, tuning));

    // The two sides are not treated alike: b's 5.0 alone comes back as 6.35, which is 1.35 more,
    // while a's 1.65 alone comes back unchanged.
    EXPECT_EQ(CombinedMeleeRadius(Party(0, 0, 0), Party(0, 0, 5.0f)),
              (std::pair<float, bool>{6.35f, true}));
    EXPECT_EQ(CombinedMeleeRadius(Party(0, 0, 1.65f), Party(0, 0, 0)),
              (std::pair<float, bool>{1.65f, false}));
}

TEST(MeleeReach, TheRing)
{
    const MeleeReachTuning tuning;
    // Radius 0 and no melee data: the disc within 0.1 of the point (measured to the box, so
    // a box of no extent).
    const MeleeReachParty point = Party(0, 0, 0, 0);
    for (const auto& [x, on] : std::vector<std::pair<float, bool>>{
             {0.0f, true}, {0.05f, true}, {0.099f, true}, {0.11f, false}, {1.0f, false}})
    {
        EXPECT_EQ(IsOnReachRing(point, {x, 0.0f}, 0.0f, tuning), on) << x;
    }
    // With melee data: the ring at radius + melee radius, +- 0.1.
    const MeleeReachParty melee = Party(0, 0, 1.35f);
    for (const auto& [x, on] : std::vector<std::pair<float, bool>>{
             {3.35f, true}, {3.26f, true}, {3.44f, true}, {3.2f, false}, {3.5f, false}})
    {
        EXPECT_EQ(IsOnReachRing(melee, {x, 0.0f}, 2.0f, tuning), on) << x;
    }
}

TEST_F(PathPlanTest, ADestroyedTargetIsNeverInReach)
{
    const PropertyBagGroup* blueprint = sim.blueprints.Make("grunt", {});
    Entity* a = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
    Entity* b = sim.Spawn(blueprint, simtest::kEnemy, 1.0f, 0.0f);
    Target target;
    target.SetEntity(*b);
    EXPECT_TRUE(IsInMeleeReach(a, target, a->GetPosition2D()));
    // The target still refers to the entity once it is deleted, so the reach check has to notice
    // that it is gone. The pointer b must not be used after this call.
    sim.world.DeleteEntity(b->GetID());
    EXPECT_FALSE(IsInMeleeReach(a, target, a->GetPosition2D()));
    EXPECT_FALSE(IsInMeleeReach(nullptr, target, {0.0f, 0.0f}));
    EXPECT_FALSE(IsOnReachRing(nullptr, {0.0f, 0.0f}, 1.0f));
}

TEST_F(PathPlanTest, TheFootprintBoxOfAMover)
{
    const PropertyBagGroup* mover = sim.blueprints.Make("mover", {"moving_ext"});
    Entity* entity = sim.Spawn(mover, simtest::kPlayerA, 3.0f, 4.0f);
    entity->SetSize({0.5f, 1.0f, 2.0f});
    entity->SetHeading({1.0f, 0.0f, 0.0f});
    // The second axis follows the heading and the first lies across it. Along the heading the half
    // extent is 2.0 + 0.5 = 2.5; an entity made without moving_ext keeps its plain footprint
    // extent instead.
    const Math::OBB2f box = GetEntityFootprintBox(*entity);
    EXPECT_EQ(box.centre, (Math::Vector2f{3.0f, 4.0f}));
    EXPECT_EQ(box.axes[0], (Math::Vector2f{0.0f, -1.0f}));
    EXPECT_EQ(box.axes[1], (Math::Vector2f{1.0f, 0.0f}));
    EXPECT_EQ(box.extents[0], 1.42f);  // 0.5 + 0.5 is below the least half extent
    EXPECT_EQ(box.extents[1], 2.5f);
    const PropertyBagGroup* rock = sim.blueprints.Make("rock", {});
    Entity* still = sim.Spawn(rock, simtest::kPlayerA, 3.0f, 4.0f);
    EXPECT_EQ(GetEntityFootprintBox(*still).extents[0], still->GetFootprint().extents[0]);
}
}  // namespace
