// Formations and elements: the formation and distribution bags as read, the spread of a squad's
// members over the elements with the leaders it elects, the element offsets squad movement
// takes from the formation, the members' formation drift, the formation angle and spot speed
// multipliers of a squad that keeps its spots, flipped elements and lost flanks, both
// placements and the enemy direction.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/entity/ientityobserver.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/corvane/world.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/controllers/spawnhelpers.h"
#include "game/gamemod/simulation/cover/coverqueries.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/dynamics/grounddynamicsutils.h"
#include "game/gamemod/simulation/events/modevents.h"
#include "game/gamemod/simulation/extensions/elementext.h"
#include "game/gamemod/simulation/extensions/squadcombatbehaviourext.h"
#include "game/gamemod/simulation/extensions/squadformationext.h"
#include "game/gamemod/simulation/formation/formationplacement.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/formationbag.h"
#include "game/gamemod/simulation/propertybags/leaderextinfo.h"
#include "game/gamemod/simulation/propertybags/squadformationextinfo.h"
#include "game/gamemod/simulation/propertybags/squadjumpextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/cellmarkgrid.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/squadmove/squadmovement.h"
#include "game/gamemod/simulation/states/squadstatejump.h"
#include "game/gamemod/simulation/states/squadstatemove.h"
#include "game/gamemod/simulation/states/stateids.h"

namespace
{
using simtest::kPlayerA;

// Parses `text` as an attribute file and loads the bag from it. A failed assertion leaves this
// helper but not the calling test, which then goes on with the bag's initial values; the failure
// is still recorded.
template <class Bag>
void Read(Bag& bag, const std::string& text)
{
    AttributeTree tree;
    AttrReadError error;
    // The parser is given the header line here, so the tests can pass the plain settings.
    ASSERT_TRUE(AttrText::Parse(("attrib 1\n" + text).c_str(), tree, error));
    AttributesInterface attributes(tree, "test");
    const PropertyBagGroup group("test\\bag", "test\\bag", Bag::kGroupType, 1);
    bag.Load(attributes, group);
}

TEST(FormationBagTest, SpotsAreScaledAndGroupedIntoAnchoredRows)
{
    FormationBag bag;
    Read(bag,
         "formation_bag = {}\nscale = 2\nsymmetry_angle = 90\nturn_rate = 10\n"
         "spot_offsets = {\n"
         "  { x = 1, y = 1, element = \"core\" },\n"
         "  { x = -1, y = 0, element = \"left_flank\" },\n"
         "  { x = 2, y = 1, element = \"core\" },\n"
         "  { x = -2, y = -1, element = \"left_flank\" },\n"
         "  { x = 0, y = -3, element = \"nonsense\" },\n"
         "}\n");
    // All five spots are kept, also the one with the unknown element name.
    ASSERT_EQ(bag.spots.size(), 5u);
    EXPECT_EQ(bag.spots[4].element, 0);  // an unknown name is element 0
    // Each row: the anchor, then offsets relative to it.
    ASSERT_EQ(bag.GetElementRow(0).size(), 3u);
    // The anchor is the first spot times the scale, (1, 1) to (2, 2). The next core spot (2, 1)
    // becomes (4, 2), less the anchor (2, 0). The unnamed one (0, -3) becomes (0, -6), less the
    // anchor (-2, -8).
    EXPECT_EQ(bag.GetElementRow(0)[0].x, 2.0f);
    EXPECT_EQ(bag.GetElementRow(0)[1].x, 2.0f);
    EXPECT_EQ(bag.GetElementRow(0)[1].y, 0.0f);
    EXPECT_EQ(bag.GetElementRow(0)[2].x, -2.0f);
    EXPECT_EQ(bag.GetElementRow(0)[2].y, -8.0f);
    ASSERT_EQ(bag.GetElementRow(2).size(), 2u);
    EXPECT_EQ(bag.GetElementRow(2)[1].x, -2.0f);
    EXPECT_EQ(bag.GetElementRow(2)[1].y, -2.0f);
    // An element without spots and an element number out of range both give an empty row, so a
    // caller can test for emptiness alone.
    EXPECT_TRUE(bag.GetElementRow(1).empty());
    EXPECT_TRUE(bag.GetElementRow(7).empty());
    // Spot k in formation space; beyond the row, the anchor.
    EXPECT_EQ(bag.GetSpotOffset(2, 1).x, -4.0f);
    EXPECT_EQ(bag.GetSpotOffset(2, 1).y, -2.0f);
    EXPECT_EQ(bag.GetSpotOffset(2, 5).x, -2.0f);
    // The mean of all scaled spots over the elements: the y values 2, 0, 2, -2 and -6 add up to
    // -4, divided by 5.
    EXPECT_FLOAT_EQ(bag.spotCentre.x, 0.0f);
    EXPECT_FLOAT_EQ(bag.spotCentre.y, -0.8f);
    EXPECT_FLOAT_EQ(bag.symmetryAngle, 1.5707964f);
    // The file gives degrees per second. With ten ticks in a second, 10 becomes one degree a tick.
    EXPECT_FLOAT_EQ(bag.turnRate, 10.0f * 0.017453292f / 10.0f);  // radians per tick
}

TEST(FormationBagTest, DefaultsAndAnEmptyListGiveOneSpotAtTheOrigin)
{
    FormationBag bag;
    Read(bag, "");
    // An empty list is filled with one spot, so code that lays out a squad finds an anchor for
    // element 0.
    ASSERT_EQ(bag.spots.size(), 1u);
    ASSERT_EQ(bag.GetElementRow(0).size(), 1u);
    EXPECT_EQ(bag.GetElementRow(0)[0].x, 0.0f);
    EXPECT_EQ(bag.lookAheadTime, 2.5f);
    EXPECT_EQ(bag.followerMoveSlop, 2.0f);
    EXPECT_EQ(bag.followerDriftCap, 1.0f);
    // A full turn, 360 degrees: with this default there is no smaller symmetric position to step
    // to.
    EXPECT_FLOAT_EQ(bag.symmetryAngle, 6.2831855f);
    // Without a scale every spot collapses onto the origin.
    FormationBag unscaled;
    Read(unscaled, "spot_offsets = { { x = 3, y = 4, element = \"support\" } }\n");
    ASSERT_EQ(unscaled.GetElementRow(1).size(), 1u);
    // The missing scale counts as zero here, so (3, 4) becomes (0, 0). The spot still belongs to
    // its element, and its row has one entry.
    EXPECT_EQ(unscaled.GetElementRow(1)[0].x, 0.0f);
    EXPECT_EQ(unscaled.GetElementRow(0).size(), 1u);  // element 0 always has its anchor
}

TEST(FormationBagTest, DistributionRowsByMemberCountAndElementNames)
{
    EXPECT_STREQ(GetElementName(3), "right_flank");
    EXPECT_EQ(GetElementName(4), nullptr);
    EXPECT_EQ(GetElementFromName("support"), 1);
    // The lookup itself reports an unknown name with -1. Putting such a spot into element 0 is a
    // decision of the formation bag.
    EXPECT_EQ(GetElementFromName(""), -1);
    SquadDistributionBag bag;
    Read(bag,
         "entities_per_element = {\n  { core = 1 },\n  { core = 2, support = 1 },\n"
         "  { core = 3, support = 1, left_flank = 1, right_flank = 1 },\n}\n");
    ASSERT_EQ(bag.rows.size(), 3u);
    // The index counts from zero: 1 reads the second row of the list, where support has one
    // member.
    EXPECT_EQ(bag.GetRow(1)[1], 1);
    EXPECT_EQ(bag.GetRow(2)[3], 1);
    EXPECT_EQ(bag.GetRow(40)[0], 3);  // larger squads take the last row
    SquadDistributionBag empty;
    Read(empty, "");
    // A bag without rows gives zeros for each element and not an access beyond the list.
    EXPECT_EQ(empty.GetRow(3)[0], 0);
}

class ElementFormationTest : public ::testing::Test
{
protected:
    // Prepares a world with a play area, random draws allowed and two member blueprints, of which
    // "leader" also has the extension that makes it a forced leader.
    ElementFormationTest()
    {
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        sim.world.UnLockRandom();
        walker = sim.blueprints.Make("walker", {"moving_ext"});
        leader = sim.blueprints.Make("leader", {"moving_ext", "leader_ext"});
        // The blueprints hand out constant groups. The cast lets the test add the bag before a
        // squad uses the group, and the same is done for the formation bags below.
        const_cast<PropertyBagGroup*>(leader)->AddBag(LeaderExtInfo::kKey,
                                                      std::make_unique<LeaderExtInfo>());
    }

    // A squad blueprint whose formation is `formationText` and whose distribution row for any
    // size is `row`.
    const PropertyBagGroup* SquadWith(const std::string& formationText,
                                      SquadDistributionBag::Row row, float driftCap = 1.0f)
    {
        // The number keeps the names apart, so a test may build several squad blueprints in one
        // world.
        const std::string n = std::to_string(++squads);
        const PropertyBagGroup* formationGroup =
            sim.blueprints.Make("formation\\f" + n, {"formation_bag"}, 2);
        const PropertyBagGroup* distributionGroup =
            sim.blueprints.Make("squad_distribution\\d" + n, {}, 24);
        auto formation = std::make_unique<FormationBag>();
        Read(*formation, formationText);
        // Set after the text is read, so the argument wins over a drift cap in the text.
        formation->followerDriftCap = driftCap;
        const_cast<PropertyBagGroup*>(formationGroup)
            ->AddBag(FormationBag::kKey, std::move(formation));
        auto distribution = std::make_unique<SquadDistributionBag>();
        // With a single row, a squad of any size ends up at it, because sizes beyond the list take
        // the last row.
        distribution->rows.push_back(row);
        const_cast<PropertyBagGroup*>(distributionGroup)
            ->AddBag(SquadDistributionBag::kKey, std::move(distribution));
        auto info = std::make_unique<SquadFormationExtInfo>();
        // One entry, for cover type 0. A test that needs a formation for another cover type
        // appends to this table.
        info->coverFormationTable.assign(1, formationGroup);
        info->squadDistribution = distributionGroup;
        const PropertyBagGroup* squad = sim.blueprints.Make(
            "squad" + n, {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext"}, 1);
        const_cast<PropertyBagGroup*>(squad)->AddBag(SquadFormationExtInfo::kKey, std::move(info));
        return squad;
    }

    // The element of each member in member order, so a result can be compared with a list in one
    // step. The members have to be alive and carry the element extension.
    std::vector<int32_t> ElementsOf(const Squad& squad) const
    {
        std::vector<int32_t> elements;
        for (uint32_t id : squad.GetMemberIDs())
        {
            elements.push_back(ElementExt::Of(*sim.world.GetEntityFromID(id))->GetElementID());
        }
        return elements;
    }
    // `k` is a position in the member list, not an ID, and has to be below the member count. When
    // a member leaves, the positions after it shift.
    ElementExt& Element(const Squad& squad, size_t k)
    {
        return *ElementExt::Of(*sim.world.GetEntityFromID(squad.GetMemberIDs()[k]));
    }

    // Owns the blueprints and entities that the pointers in this fixture and in the tests refer
    // to.
    simtest::SimWorld sim;
    const PropertyBagGroup* walker = nullptr;
    const PropertyBagGroup* leader = nullptr;
    int squads = 0;
};

TEST_F(ElementFormationTest, MembersSpreadOverTheElementsByTheDistributionRow)
{
    struct Case
    {
        const char* name;
        SquadDistributionBag::Row row;
        std::vector<int32_t> before;  // the members' elements before the spread
        std::vector<int32_t> after;
    };
    // In the first case members 0 to 2 stay and the pool holds 5, 4, 3. The left flank takes 5,
    // the right flank 4 and the support gets 3. In the second, member 0 fills the support and
    // member 1 goes to the core, which ends with three although its target is two. In the third,
    // -1 and 7 both count as having no element.
    const Case cases[] = {
        // Trimmed members enter the pool from the back; picks take the first matching one.
        {"3-1-1-1", {3, 1, 1, 1}, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 3, 2}},
        // No flank pairs without both flank targets: the flank balance moves element 2 out,
        // into element 1 while it is short, then element 0.
        {"flanks 2-0", {2, 1, 2, 0}, {2, 2, 0, 0}, {1, 0, 0, 0}},
        {"unassigned", {1, 1, 1, 1}, {-1, 7, -1, 0}, {2, 1, 3, 0}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Squad* squad = sim.world.CreateSquad(SquadWith("", c.row), kPlayerA);
        for (size_t k = 0; k < c.before.size(); ++k)
        {
            squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f * static_cast<float>(k), 0.0f));
        }
        for (size_t k = 0; k < c.before.size(); ++k)
        {
            // A second loop is needed: adding a member already spreads the squad, so an element
            // set while the squad still grows would be overwritten by the next addition.
            ElementExt::SetElementID(*sim.world.GetEntityFromID(squad->GetMemberIDs()[k]),
                                     c.before[k]);
        }
        SquadFormationExt::OfSquad(squad)->DistributeElements();
        EXPECT_EQ(ElementsOf(*squad), c.after);
    }
}

TEST_F(ElementFormationTest, LeadersAreElectedPerElementAndTheForcedLeaderLeadsTheSquad)
{
    Squad* squad = sim.world.CreateSquad(SquadWith("", {2, 2, 0, 0}), kPlayerA);
    for (int k = 0; k < 4; ++k)
    {
        // The leader joins last and has the highest position, so neither order of arrival nor
        // position can explain its getting the lead.
        squad->AddEntity(*sim.Spawn(k == 3 ? leader : walker, kPlayerA, 2.0f * k, 0.0f));
    }
    // The forced leader (its blueprint has "leader_ext") goes to element 0 and leads the squad;
    // equal scores elsewhere go to the lower id.
    EXPECT_TRUE(Element(*squad, 3).IsForcedLeader());
    EXPECT_EQ(Element(*squad, 3).GetElementID(), 0);
    EXPECT_TRUE(Element(*squad, 3).IsSquadLeader());
    EXPECT_TRUE(Element(*squad, 3).IsElementLeader());
    int32_t squadLeaders = 0;
    int32_t elementLeaders = 0;
    for (size_t k = 0; k < 4; ++k)
    {
        squadLeaders += Element(*squad, k).IsSquadLeader() ? 1 : 0;
        elementLeaders += Element(*squad, k).IsElementLeader() ? 1 : 0;
    }
    // One squad leader in all, and one leader for each of the two elements in use. The squad
    // leader is counted in both sums, as it also leads element 0.
    EXPECT_EQ(squadLeaders, 1);
    EXPECT_EQ(elementLeaders, 2);
    // Element 1 took the two members trimmed from element 0. The third member has led it since
    // the squad had three members, and a sitting leader keeps the lead over an equal member of
    // lower id.
    EXPECT_EQ(ElementsOf(*squad), (std::vector<int32_t>{0, 1, 1, 0}));
    EXPECT_TRUE(Element(*squad, 2).IsElementLeader());
    EXPECT_FALSE(Element(*squad, 1).IsElementLeader());
    // A member that leaves: the spread runs again.
    const uint32_t forcedID = squad->GetMemberIDs()[3];
    squad->RemoveEntity(*sim.world.GetEntityFromID(forcedID));
    EXPECT_EQ(ElementsOf(*squad).size(), 3u);
    // The lead does not stay empty when the forced leader goes: the member left in the core takes
    // it.
    EXPECT_TRUE(Element(*squad, 0).IsSquadLeader());
}

TEST_F(ElementFormationTest, SquadMovementTakesEachElementsRowOfTheFormation)
{
    Squad* squad = sim.world.CreateSquad(
        SquadWith("scale = 1\nspot_offsets = {\n { x = 0, y = 0, element = \"core\" },\n"
                  " { x = 1, y = -2, element = \"core\" },\n"
                  " { x = -5, y = 0, element = \"left_flank\" },\n}\n",
                  {2, 0, 0, 0}),
        kPlayerA);
    // One member is enough. The offsets come from the formation row and the count asked for, not
    // from how many members stand in the element.
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 0.0f, 0.0f));
    // Copies the span into a vector, so results of several calls can be kept and compared.
    const auto offsets = [&](int32_t element, size_t count)
    {
        const std::span<const Math::Vector2f> spots = GetElementOffsets(*squad, element, count);
        return std::vector<Math::Vector2f>(spots.begin(), spots.end());
    };
    const std::vector<Math::Vector2f> core = offsets(0, 5);
    ASSERT_EQ(core.size(), 2u);  // at most the row's spots; surplus members gather on the leader
    EXPECT_EQ(core[1].x, 1.0f);
    EXPECT_EQ(core[1].y, -2.0f);
    const std::vector<Math::Vector2f> flank = offsets(2, 3);
    ASSERT_EQ(flank.size(), 1u);
    // The first entry of a row is the anchor in formation space, therefore -5 and not 0.
    EXPECT_EQ(flank[0].x, -5.0f);
    // An element without spots gives no offsets at all, not even an anchor.
    EXPECT_TRUE(offsets(1, 3).empty());
}

// The virtual leaders look ahead by the squad formation's "look_ahead_time" and the formation
// orders carry its "follower_move_slop"; a squad without a formation bag takes the bag's
// defaults (2.5 seconds, 2 units).
TEST_F(ElementFormationTest, SquadMovementTakesLookAheadAndSlopFromTheFormation)
{
    struct Case
    {
        const char* formation;
        float lookAhead;
        float slop;
    };
    const Case cases[] = {
        {"look_ahead_time = 4\nfollower_move_slop = 3.5\n", 4.0f, 3.5f},
        {"", 2.5f, 2.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.formation);
        Squad* squad = sim.world.CreateSquad(SquadWith(c.formation, {3, 0, 0, 0}), kPlayerA);
        for (int k = 0; k < 3; ++k)
        {
            squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f * static_cast<float>(k), 0.0f));
        }
        // The order of calls matters: the goal and the members have to be set before Start, and
        // the orders exist after the first Update.
        SquadMovement movement(*squad);
        Target goal;
        goal.SetPosition({40.0f, 0.0f, 0.0f});
        movement.SetGoalTarget(goal);
        for (uint32_t id : squad->GetMemberIDs())
        {
            movement.AddEntity(id);
        }
        movement.Start();
        ASSERT_TRUE(movement.Update());
        // The look-ahead has to reach both kinds of virtual leader, the one of the squad and the
        // one of the element.
        EXPECT_EQ(movement.GetSquadLeader().GetLookAheadTime(), c.lookAhead);
        EXPECT_EQ(movement.GetElementLeader(0).GetLookAheadTime(), c.lookAhead);
        size_t followers = 0;
        for (uint32_t id : squad->GetMemberIDs())
        {
            const SquadMovement::EntityOrder* order = movement.FindOrder(id);
            ASSERT_NE(order, nullptr);
            // The member that carries the goal order is left out, as the slop belongs to those who
            // follow it.
            if (!order->goalOrder)
            {
                EXPECT_EQ(order->moveSlop, c.slop);
                ++followers;
            }
        }
        // Three members less the one with the goal order. Without this count the loop would also
        // pass when it compared nothing.
        EXPECT_EQ(followers, 2u);
    }
}

TEST_F(ElementFormationTest, FollowersDriftWithinTheCapAndTheSquadLeaderNever)
{
    struct Case
    {
        float cap;
        uint32_t drawsPerStep;  // two per drifting follower
    };
    // With a cap of 0 there is no drift and nothing is drawn. With a cap of 1 the two followers
    // draw twice each, four in a step, and the squad leader draws nothing.
    for (const Case& c : {Case{0.0f, 0u}, Case{1.0f, 4u}})
    {
        SCOPED_TRACE(c.cap);
        Squad* squad = sim.world.CreateSquad(SquadWith("", {3, 0, 0, 0}, c.cap), kPlayerA);
        for (int k = 0; k < 3; ++k)
        {
            squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f * k, 0.0f));
        }
        float longest = 0.0f;
        for (int step = 0; step < 200; ++step)
        {
            const uint32_t before = sim.world.GetRandomDrawCount();
            for (size_t k = 0; k < 3; ++k)
            {
                Element(*squad, k).OnEvent(SimEvent(SimEvent::SE_Execute));
            }
            // The draws are counted because the world's random sequence is shared: an additional
            // draw here would shift the values that later users get.
            ASSERT_EQ(sim.world.GetRandomDrawCount() - before, c.drawsPerStep);
            for (size_t k = 0; k < 3; ++k)
            {
                const Math::Vector2f drift = Element(*squad, k).GetFormationDrift();
                const float length = std::sqrt(drift.x * drift.x + drift.y * drift.y);
                longest = std::max(longest, length);
                if (Element(*squad, k).IsSquadLeader())
                {
                    EXPECT_EQ(length, 0.0f);
                }
            }
        }
        // The factor allows for rounding in the square root. With a cap of 0 the bound stays
        // exactly 0.
        EXPECT_LE(longest, c.cap * 1.0001f);
        if (c.cap > 0.0f)
        {
            // Shows that the followers really wander over the 200 steps; a drift stuck near zero
            // would satisfy the upper bound too.
            EXPECT_GT(longest, 0.5f);
        }
        // The role follows leadership once: "Sergeant" for the squad leader.
        EXPECT_EQ(Element(*squad, 0).GetRoleAnimState(), 1u);
        EXPECT_EQ(Element(*squad, 1).GetRoleAnimState(), 2u);
    }
}
TEST_F(ElementFormationTest, ElementLeadersTakeTheAnchorsTurnedToTheDirectionAndFollowersTheirSpots)
{
    const std::string text =
        "scale = 1\nspot_offsets = {\n { x = 0, y = 0, element = \"core\" },\n"
        " { x = 0, y = -3, element = \"core\" },\n"
        " { x = -6, y = 0, element = \"left_flank\" },\n"
        " { x = -6, y = -3, element = \"left_flank\" },\n}\n";
    // Five members: two in the core, three on the left flank, whose row has two spots.
    Squad* squad = sim.world.CreateSquad(SquadWith(text, {5, 0, 0, 0}), kPlayerA);
    for (int k = 0; k < 5; ++k)
    {
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f * k, -20.0f));
    }
    const int32_t elements[] = {0, 0, 2, 2, 2};
    // Adding the members put them all in the core, as the row {5, 0, 0, 0} asks. The test now sets
    // elements and leaders by hand, so the layout does not depend on the election.
    for (size_t k = 0; k < 5; ++k)
    {
        ElementExt& element = Element(*squad, k);
        ElementExt::SetElementID(*sim.world.GetEntityFromID(squad->GetMemberIDs()[k]), elements[k]);
        element.SetSquadLeader(k == 0);
        element.SetElementLeader(k == 0 || k == 2);
    }
    std::vector<const Entity*> members;
    for (uint32_t id : squad->GetMemberIDs())
    {
        members.push_back(sim.world.GetEntityFromID(id));
    }
    // Finds the leaders by the flags set above, so they have to be in place before this call.
    const ElementLeaders leaders = FindElementLeaders(members);
    ASSERT_EQ(leaders.squad, members[0]);
    ASSERT_EQ(leaders.element[2], members[2]);
    const FormationBag& formation = *SquadFormationExt::OfSquad(squad)->GetFormation();

    struct Case
    {
        Math::Vector2f direction;
        Math::Vector2f flankAnchor;  // relative to the squad leader's spot
        Math::Vector2f coreSpot1;
    };
    // Facing +z the frame is unturned; facing +x it turns a quarter: (x, y) -> (y, -x).
    const Case cases[] = {{{0.0f, 1.0f}, {-6.0f, 0.0f}, {0.0f, -3.0f}},
                          {{1.0f, 0.0f}, {0.0f, 6.0f}, {-3.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        FormationPlacement placement;
        const uint32_t before = sim.world.GetRandomDrawCount();
        // A new marking for each placement, so that places taken in the former case do not push
        // members aside in this one.
        CellMarkGrid marking;
        PlaceFormationByElements({10.5f, 10.5f}, members, formation, c.direction, false, 0.0f,
                                 false, placement, marking);
        EXPECT_EQ(sim.world.GetRandomDrawCount(), before);  // no jitter, no draws
        ASSERT_EQ(placement.size(), 5u);
        // The order by ID is what lets the lines below use positions 0 to 4 as the members in the
        // order they were spawned.
        for (size_t k = 1; k < placement.size(); ++k)
        {
            EXPECT_LT(placement[k - 1].first, placement[k].first);  // sorted by id
        }
        const Math::Vector2f leader = placement[0].second;
        EXPECT_NEAR(leader.x, 10.5f, 1e-4f);
        EXPECT_NEAR(leader.y, 10.5f, 1e-4f);
        const Math::Vector2f core1 = placement[1].second;
        // Compared relative to the leader's spot, so the numbers are pure formation offsets and do
        // not depend on the goal.
        EXPECT_NEAR(core1.x - leader.x, c.coreSpot1.x, 1e-4f);
        EXPECT_NEAR(core1.y - leader.y, c.coreSpot1.y, 1e-4f);
        const Math::Vector2f flank = placement[2].second;
        EXPECT_NEAR(flank.x - leader.x, c.flankAnchor.x, 1e-4f);
        EXPECT_NEAR(flank.y - leader.y, c.flankAnchor.y, 1e-4f);
        // The second flank member takes spot 1 of its row relative to its leader's spot; the
        // third, beyond the row, gathers on its leader's spot (on open land nothing is in its
        // way; over the maps it keeps off the footprints placed before it, see
        // tests/game/gamemod/ground/formationplacement_test.cpp).
        const Math::Vector2f flank1 =
            TurnFormationOffset({0.0f, -3.0f}, FormationFrameAngle(c.direction));
        EXPECT_NEAR(placement[3].second.x - flank.x, flank1.x, 1e-4f);
        EXPECT_NEAR(placement[3].second.y - flank.y, flank1.y, 1e-4f);
        EXPECT_NEAR(placement[4].second.x, flank.x, 1e-4f);
        EXPECT_NEAR(placement[4].second.y, flank.y, 1e-4f);
    }
    // With jitter every member moves by at most a quarter each way, two draws each.
    FormationPlacement jittered;
    const uint32_t before = sim.world.GetRandomDrawCount();
    CellMarkGrid marking;
    PlaceFormationByElements({10.5f, 10.5f}, members, formation, {0.0f, 1.0f}, false, 0.0f, true,
                             jittered, marking);
    // Five members with two draws each. The flag alone decides this: the same call without it drew
    // nothing.
    EXPECT_EQ(sim.world.GetRandomDrawCount() - before, 10u);
    EXPECT_LE(std::fabs(jittered[0].second.x - 10.5f), 0.25f);
    EXPECT_LE(std::fabs(jittered[0].second.y - 10.5f), 0.25f);
}

// The bytes an element writes, as a copy: the stream's buffer ends with the stream on return.
std::vector<uint8_t> SaveElement(const ElementExt& element)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Open(0));
    fs::Chunky out(stream);
    element.SaveExt(out);
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// Reads an element from `bytes`, which are taken by value because the stream wants writable memory
// that lasts as long as it does. The version passed is the current one.
bool LoadElement(ElementExt& element, std::vector<uint8_t> bytes)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky in(stream);
    try
    {
        return element.LoadExt(in, element.GetSaveVersion());
    }
    catch (const fs::Chunky::Exception&)
    {
        // A chunk that cannot be read and a value the element refuses both come out as false, so a
        // test treats the two alike.
        return false;
    }
}

TEST_F(ElementFormationTest, AnElementSavesItsPlaceAndDriftAndRefusesBadBytes)
{
    Squad* squad = sim.world.CreateSquad(SquadWith("", {1, 1, 0, 0}), kPlayerA);
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 0.0f, 0.0f));
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f, 0.0f));
    ElementExt& follower = Element(*squad, 1);
    // A few steps first, so the follower has a drift of its own to save.
    for (int step = 0; step < 5; ++step)
    {
        follower.OnEvent(SimEvent(SimEvent::SE_Execute));
    }
    follower.SetPreferredSpot(2);
    follower.SetSpotSpeedMultiplier(1.25f);
    const std::vector<uint8_t> bytes = SaveElement(follower);
    ElementExt& other = Element(*squad, 0);
    // Loaded into the other member, the squad's leader, which has another element and no drift.
    // Matching values can then come from the bytes alone.
    ASSERT_TRUE(LoadElement(other, bytes));
    EXPECT_EQ(other.GetElementID(), follower.GetElementID());
    EXPECT_EQ(other.GetFormationDrift().x, follower.GetFormationDrift().x);
    EXPECT_EQ(other.GetPreferredSpot(), 2);
    // Comparing the bytes covers the fields that are not read one by one above.
    EXPECT_EQ(SaveElement(other), bytes) << "save -> load -> save";
    // A truncated chunk and a preferred spot below -1 change nothing.
    Element(*squad, 0).SetPreferredSpot(-1);
    // Three bytes less cuts into the last field, the four-byte multiplier, so the failure comes
    // after the other fields were read.
    EXPECT_FALSE(LoadElement(other, {bytes.begin(), bytes.end() - 3}));
    std::vector<uint8_t> bad = bytes;
    const size_t spotAt = bad.size() - 8;  // the preferred spot, then the multiplier
    // Together with the next three bytes, low byte first, this is 0xFFFFFFF0, which is -16 as a
    // signed number. The least value allowed is -1, which means no spot.
    bad[spotAt] = 0xF0;
    bad[spotAt + 1] = 0xFF;
    bad[spotAt + 2] = 0xFF;
    bad[spotAt + 3] = 0xFF;
    EXPECT_FALSE(LoadElement(other, bad));
    // The loader must not have stored anything from either failed attempt: the spot is still the
    // -1 set before them.
    EXPECT_EQ(other.GetPreferredSpot(), -1);
}

constexpr float kDegree = 0.017453292f;

// Entities of the squad in member order.
std::vector<const Entity*> MembersOf(const simtest::SimWorld& sim, const Squad& squad)
{
    std::vector<const Entity*> members;
    for (uint32_t id : squad.GetMemberIDs())
    {
        members.push_back(sim.world.GetEntityFromID(id));
    }
    return members;
}

TEST_F(ElementFormationTest, TheFormationAngleStepsBySymmetryThenTurnsAtItsRate)
{
    struct Case
    {
        const char* name;
        const char* formation;
        float headingDegrees;
        std::vector<float> anglesDegrees;  // after each step
        bool spotsReset;                   // on the first step
    };
    const Case cases[] = {
        // 90 is nearer 80 than 0 is: one symmetry step (the spots are renumbered), then the
        // turn back towards 80 by 2 degrees a step.
        {"symmetry 90",
         "symmetry_angle = 90\nturn_rate = 20\n",
         80.0f,
         {88.0f, 86.0f, 84.0f},
         true},
        // Without a turn rate the angle is the heading's at once.
        {"no turn limit", "", 80.0f, {80.0f, 80.0f}, false},
        // A heading of 260 degrees is -100: the angle turns the short way, to the left.
        {"turning left", "turn_rate = 50\n", 260.0f, {-5.0f, -10.0f}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Squad* squad = sim.world.CreateSquad(SquadWith(c.formation, {2, 0, 0, 0}), kPlayerA);
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, 0.0f, 0.0f));
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f, 0.0f));
        SquadFormationExt& formation = *SquadFormationExt::OfSquad(squad);
        // Forcing the formation the squad already has changes no spots but makes it keep them,
        // which is what the angle and the numbering depend on.
        formation.SetForcedFormation(formation.GetCurrentFormationGroup());
        ASSERT_TRUE(formation.GetPreserveFormationSpots()) << "a forced formation keeps spots";
        EXPECT_EQ(formation.GetFormationAngle(), 0.0f) << "the heading's angle when forced";
        // One spot and the assigned flag are set beforehand, so that the first step can be seen to
        // clear them or to leave them.
        Element(*squad, 1).SetPreferredSpot(1);
        formation.SetAssignedFormationSpots(true);
        const float heading = c.headingDegrees * kDegree;
        // Angles count from +z towards +x, so the sine is the x part and the cosine the z part.
        formation.SetHeading({std::sin(heading), std::cos(heading)});
        for (size_t step = 0; step < c.anglesDegrees.size(); ++step)
        {
            // One call is one tick: a turn rate of 20 degrees a second moves the angle by 2, a
            // rate of 50 by 5.
            formation.UpdateFormationAngle();
            EXPECT_NEAR(formation.GetFormationAngle() / kDegree, c.anglesDegrees[step], 1e-3f)
                << "step " << step;
            if (step == 0)
            {
                // After a symmetry step another member is nearest to each spot, so the old numbers
                // no longer fit and are dropped. A plain turn keeps them.
                EXPECT_EQ(Element(*squad, 1).GetPreferredSpot() == -1, c.spotsReset);
                EXPECT_EQ(formation.GetAssignedFormationSpots(), !c.spotsReset);
            }
        }
    }
}

TEST_F(ElementFormationTest, MembersFarFromTheirSpotsCatchUpAndTheFrontLeaderSlows)
{
    // Core spots (0, 0), (0, -2), (0, -4): centred on the squad, at +2, 0 and -2 along z.
    const std::string text =
        "scale = 1\nspot_offsets = {\n { x = 0, y = 0, element = \"core\" },\n"
        " { x = 0, y = -2, element = \"core\" },\n { x = 0, y = -4, element = \"core\" },\n}\n";
    Squad* squad = sim.world.CreateSquad(SquadWith(text, {4, 0, 0, 0}), kPlayerA);
    // The positions add up to (0, 0), so the squad's centre is the origin. Member 1 is 3 to the
    // left of spot 1 and member 2 is 3 to the right of spot 2.
    const float positions[4][2] = {{0.0f, 2.0f}, {-3.0f, 0.0f}, {3.0f, -2.0f}, {0.0f, 0.0f}};
    for (const auto& p : positions)
    {
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, p[0], p[1]));
    }
    SquadFormationExt& formation = *SquadFormationExt::OfSquad(squad);
    SpotDistances distances;
    EXPECT_EQ(SumSpotDistances(*squad, distances), 0.0f) << "not while the spots are free";
    EXPECT_TRUE(distances.empty());
    // From here on the formation keeps its spots, and the distances have something to measure
    // against.
    formation.SetForcedFormation(formation.GetCurrentFormationGroup());
    ASSERT_TRUE(Element(*squad, 0).IsElementLeader());
    // The leader on spot 0, two members 3 units off spots 1 and 2, one without a spot.
    for (size_t k = 0; k < 3; ++k)
    {
        Element(*squad, k).SetPreferredSpot(static_cast<int32_t>(k));
    }
    // The distances are squared: 0 + 9 + 9. Member 3 has no spot and so no entry in the list.
    EXPECT_FLOAT_EQ(SumSpotDistances(*squad, distances), 18.0f);
    ASSERT_EQ(distances.size(), 3u);
    EXPECT_FLOAT_EQ(distances[1].second, 9.0f);
    // The mean is over all four members: 4.5.
    formation.UpdateSpotSpeedMultipliers();
    // The leader is 4.5 below the mean and slows by 0.01 for each unit of that. Member 1 is 4.5
    // above it and speeds up by 0.05 for each unit, which gives 1.225.
    EXPECT_FLOAT_EQ(Element(*squad, 0).GetSpotSpeedMultiplier(), 1.0f - 0.045f);
    EXPECT_FLOAT_EQ(Element(*squad, 1).GetSpotSpeedMultiplier(), 1.0f + 0.225f);
    // A member without a spot keeps its normal pace, though it counts in the mean.
    EXPECT_FLOAT_EQ(Element(*squad, 3).GetSpotSpeedMultiplier(), 1.0f);
    // The moving extension's factor follows while the formation keeps its spots.
    const Entity& second = *sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    EXPECT_FLOAT_EQ(GetFormationSpeedFactor(second), 1.225f);
    // Members within 1 of the mean keep their pace: distances 0, 1 and 1 (mean 0.5).
    const_cast<Entity&>(second).SetPosition({-1.0f, 0.0f, 0.0f});
    sim.world.GetEntityFromID(squad->GetMemberIDs()[2])->SetPosition({1.0f, 0.0f, -2.0f});
    formation.UpdateSpotSpeedMultipliers();
    EXPECT_FLOAT_EQ(Element(*squad, 0).GetSpotSpeedMultiplier(), 1.0f);
    EXPECT_FLOAT_EQ(Element(*squad, 1).GetSpotSpeedMultiplier(), 1.0f);
    formation.ClearForcedFormation();
    // Releasing the formation takes back the multipliers too; otherwise a member would keep its
    // catch-up speed for good.
    EXPECT_FLOAT_EQ(GetFormationSpeedFactor(second), 1.0f) << "released: spots reset";
    EXPECT_EQ(Element(*squad, 2).GetPreferredSpot(), -1);
}

// Counts the element changes an entity reports.
class ElementChanges : public IEntityObserver
{
public:
    void EntityElementChange(Entity& entity, int32_t oldElement) override
    {
        // Keeps the element from before the change; the new one can be read from the entity.
        changes.emplace_back(entity.GetID(), oldElement);
    }
    std::vector<std::pair<uint32_t, int32_t>> changes;
};

TEST_F(ElementFormationTest, FlippingExchangesFlanksOnTheWrongSidesAndTellsTheObservers)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> elements;
        std::vector<float> x, z;  // positions, facing +z from the origin
        bool preserve;
        std::vector<int32_t> after;
    };
    // Facing +z, the left flank belongs at negative x. In the first case both flanks stand on the
    // wrong side, and all four elements change places: 0 with 1 and 2 with 3. One flank on its
    // right side is enough to prevent it. Without flanks, a support that stands ahead of the core
    // decides.
    const Case cases[] = {
        {"flanks wrong", {0, 1, 2, 3}, {0, 0, 3, -3}, {0, -3, 0, 0}, false, {1, 0, 3, 2}},
        {"one flank right", {0, 1, 2, 3}, {0, 0, 3, 3}, {0, -3, 0, 0}, false, {0, 1, 2, 3}},
        {"kept spots", {0, 1, 2, 3}, {0, 0, 3, -3}, {0, -3, 0, 0}, true, {0, 1, 2, 3}},
        {"support ahead", {0, 1}, {0, 0}, {-3, 3}, false, {1, 0}},
        {"core ahead", {0, 1}, {0, 0}, {3, -3}, false, {0, 1}},
        {"empty squad", {}, {}, {}, false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Squad* squad = sim.world.CreateSquad(SquadWith("", {1, 1, 1, 1}), kPlayerA);
        for (size_t k = 0; k < c.elements.size(); ++k)
        {
            squad->AddEntity(*sim.Spawn(walker, kPlayerA, c.x[k], c.z[k]));
        }
        ElementChanges observer;
        for (size_t k = 0; k < c.elements.size(); ++k)
        {
            // The element is set before the observer is attached, so the list holds the changes of
            // the flip and none of the set-up.
            ElementExt::SetElementID(*sim.world.GetEntityFromID(squad->GetMemberIDs()[k]),
                                     c.elements[k]);
            Element(*squad, k).AttachObserver(&observer);
        }
        SquadFormationExt& formation = *SquadFormationExt::OfSquad(squad);
        formation.SetPreserveFormationSpots(c.preserve);
        formation.FlipElements({0.0f, 0.0f}, {0.0f, 1.0f});
        EXPECT_EQ(ElementsOf(*squad), c.after);
        const bool flipped = c.after != c.elements;
        // A flip has to ask for a new layout, and a call that changes nothing must not.
        EXPECT_EQ(formation.GetNeedsRecalc(), flipped);
        // Every changed member told its old element, once.
        EXPECT_EQ(observer.changes.size(), flipped ? c.elements.size() : 0u);
        for (const auto& [id, old] : observer.changes)
        {
            // The order of the reports is not fixed, so the member is looked up by ID to find the
            // element it had.
            const auto at =
                std::find(squad->GetMemberIDs().begin(), squad->GetMemberIDs().end(), id);
            EXPECT_EQ(old, c.elements[static_cast<size_t>(at - squad->GetMemberIDs().begin())]);
        }
        for (size_t k = 0; k < c.elements.size(); ++k)
        {
            // The squad lives on in the world after this round but the observer does not, so it
            // has to be detached.
            Element(*squad, k).DetachObserver(&observer);
        }
    }
}

// The lost flanks (game event 49) the world's events carry.
class LostFlanks : public GameEventSys::Listener
{
public:
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        // The listener gets the other events of the world as well. The cast picks out the lost
        // elements and skips the rest.
        if (const auto* lost = dynamic_cast<const ElementLostGameEvent*>(&event))
        {
            elements.push_back(lost->elementID);
            EXPECT_EQ(lost->code, 49);
        }
    }
    std::vector<int32_t> elements;
};

TEST_F(ElementFormationTest, TheLastMemberOfAFlankKilledAnnouncesTheLostFlank)
{
    LostFlanks lost;
    sim.eventSys.AddListener(&lost);
    Squad* squad = sim.world.CreateSquad(SquadWith("", {1, 0, 1, 2}), kPlayerA);
    const int32_t elements[] = {0, 2, 3, 3};
    for (int32_t element : elements)
    {
        Entity* entity = sim.Spawn(walker, kPlayerA, 2.0f * static_cast<float>(element), 0.0f);
        squad->AddEntity(*entity);
        // Set right after each member joins. The squad's row {1, 0, 1, 2} asks for the same
        // numbers, so a new spread has no reason to move anyone.
        ElementExt::SetElementID(*entity, element);
    }
    // Taken before the first kill, because the positions in the squad's own list shift as members
    // go.
    const std::vector<const Entity*> members = MembersOf(sim, *squad);
    sim.world.KillEntity(const_cast<Entity&>(*members[2]), 0, true);
    EXPECT_TRUE(lost.elements.empty()) << "another member holds the right flank";
    sim.world.KillEntity(const_cast<Entity&>(*members[0]), 0, true);
    EXPECT_TRUE(lost.elements.empty()) << "the core is no flank";
    sim.world.KillEntity(const_cast<Entity&>(*members[1]), 0, true);
    // Member 1 was the only one in element 2, so exactly one event is expected. The right flank
    // still has a member and is not reported.
    EXPECT_EQ(lost.elements, (std::vector<int32_t>{2}));
    // The listener is a local of this test, so it has to be taken out before the test ends.
    sim.eventSys.RemoveListener(&lost);
}

TEST_F(ElementFormationTest, AMemberJoiningAStandingSquadThatKeepsItsSpotsFormsItUp)
{
    for (const bool preserve : {false, true})
    {
        SCOPED_TRACE(preserve);
        Squad* squad = sim.world.CreateSquad(SquadWith("", {3, 0, 0, 0}), kPlayerA);
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, 0.0f, 0.0f));
        SquadFormationExt& formation = *SquadFormationExt::OfSquad(squad);
        if (preserve)
        {
            // Done after the first member and before the second, so that the joining of the second
            // is the event under test.
            formation.SetForcedFormation(formation.GetCurrentFormationGroup());
        }
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f, 0.0f));
        const BaseState* state = squad->GetController()->GetStateProcessor().GetCurrentState();
        // No state at all counts as not moving. A squad with free spots stays as it is, while one
        // that keeps its spots starts a move without any command.
        EXPECT_EQ(state != nullptr && state->GetStateID() == SSID_Move, preserve);
    }
}

// Cover type 1 east of x = 50, none elsewhere.
class EastCover final : public CoverQueries
{
public:
    int32_t GetEntityCoverType(const Entity&) const override { return kNoCover; }
    int32_t GetCoverTypeAt(const Math::Vector2f& position) const override
    {
        return position.x > 50.0f ? 1 : kNoCover;
    }
};

TEST_F(ElementFormationTest, AMoveLaysTheSquadOutInItsFormationForTheAreaAtTheDestination)
{
    EastCover cover;
    // The installed object is process-wide and a local of this test, so the last line of the test
    // takes it out again.
    CoverQueries::Install(&cover);
    const PropertyBagGroup* blueprint = SquadWith("", {2, 0, 0, 0});
    const PropertyBagGroup* open =
        QueryOfGroupType<SquadFormationExtInfo>(blueprint)->coverFormationTable[0];
    const PropertyBagGroup* covered =
        sim.blueprints.Make("formation\\covered", {"formation_bag"}, 2);
    const_cast<PropertyBagGroup*>(covered)->AddBag(FormationBag::kKey,
                                                   std::make_unique<FormationBag>());
    // Appended as entry 1, which makes it the formation for cover type 1. Entry 0 stays the
    // formation for open ground.
    const_cast<SquadFormationExtInfo*>(QueryOfGroupType<SquadFormationExtInfo>(blueprint))
        ->coverFormationTable.push_back(covered);
    Squad* squad = sim.world.CreateSquad(blueprint, kPlayerA);
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 0.0f, 0.0f));
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f, 0.0f));
    struct Case
    {
        float x;
        const PropertyBagGroup* formation;
    };
    // At x = 60 the cover type is 1, which picks the covered formation. At x = -40 there is no
    // cover and entry 0 is taken. The squad is on its way in both cases, so it is the destination
    // that decides, not the place where it stands.
    for (const Case& c : {Case{60.0f, covered}, Case{-40.0f, open}})
    {
        WorldCommand move(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
        move.AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
        MoveTargetDistanceData data;
        data.target.SetPosition({c.x, 0.0f, 0.0f});
        data.approachDistance = 0.5f;  // below 1: in formation at the end
        // The data has to be packed into the command before it is sent, as the move reads its
        // target and distance from there.
        ASSERT_TRUE(PackCustomData(move, data));
        sim.world.DoCommand(move);
        const auto* state = static_cast<const SquadStateMove*>(
            squad->GetController()->GetStateProcessor().GetCurrentState());
        ASSERT_NE(state, nullptr);
        // The cast above is unchecked. The state's number is compared first, and the members of
        // the move state are read after that.
        ASSERT_EQ(state->GetStateID(), SSID_Move);
        EXPECT_EQ(state->GetDestinationFormation().GetFormationGroup(), c.formation) << c.x;
    }
    CoverQueries::Install(nullptr);
}

TEST_F(ElementFormationTest, ProximityPlacementLetsTheNearestChooseFirstAndKeepsPreferredSpots)
{
    // Two core spots 10 apart along z, laid over the members where they stand: both members
    // are equally near spot 0.
    const std::string text =
        "scale = 1\nspot_offsets = {\n { x = 0, y = 0, element = \"core\" },\n"
        " { x = 0, y = -10, element = \"core\" },\n}\n";
    Squad* squad = sim.world.CreateSquad(SquadWith(text, {2, 0, 0, 0}), kPlayerA);
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, -1.0f, 0.0f));
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 1.0f, 0.0f));
    const std::vector<const Entity*> members = MembersOf(sim, *squad);
    SquadFormationExt& formation = *SquadFormationExt::OfSquad(squad);
    const FormationBag& bag = *formation.GetFormation();
    const Math::Vector2f origin = FormationOrigin(ComputeCentroid2D(members), bag, 0.0f);
    // The squad's centre is (0, 0) and the centre of the spots (0, -5), so the frame begins at z =
    // 5 and the spots lie at 5 and -5.
    EXPECT_FLOAT_EQ(origin.y, 5.0f);
    const NearestSpot nearest = FindNearestFormationSpot(bag, 0, origin, 0.0f, {1.0f, 0.0f});
    EXPECT_EQ(nearest.index, 0);
    // From (1, 0) both spots are equally far, 1 + 25. The tie goes to the lower number, which is
    // why 0 is returned.
    EXPECT_FLOAT_EQ(nearest.distanceSqr, 26.0f);
    // The formation has no support spots, which is reported as -1 and not as a spot of another
    // element.
    EXPECT_EQ(FindNearestFormationSpot(bag, 1, origin, 0.0f, {0.0f, 0.0f}).index, -1);

    struct Case
    {
        const char* name;
        std::vector<size_t> order;  // the members as passed
        int32_t preferredOfSecond;  // with the spot assignment active
        size_t onSpot0;             // the member that takes spot 0
    };
    // In the first two cases the member passed first gets spot 0, as both are equally near. In the
    // third the wishes are crossed, so member 1 gets spot 0 although it comes second.
    const Case cases[] = {
        {"member order", {0, 1}, -1, 0},
        {"other order", {1, 0}, -1, 1},
        {"preferred spot", {0, 1}, 0, 1},
    };
    const Math::Vector2f goal{20.5f, 20.5f};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes away the forced formation and the spots of the case before, so that each case
        // begins with free spots.
        formation.ClearForcedFormation();
        if (c.preferredOfSecond >= 0)
        {
            formation.SetForcedFormation(formation.GetCurrentFormationGroup());
            Element(*squad, 0).SetPreferredSpot(1);
            Element(*squad, 1).SetPreferredSpot(c.preferredOfSecond);
            // The preferred spots count while this flag is set, so it follows them.
            formation.SetAssignedFormationSpots(true);
        }
        std::vector<const Entity*> group;
        for (size_t k : c.order)
        {
            group.push_back(members[k]);
        }
        FormationPlacement placement;
        const uint32_t before = sim.world.GetRandomDrawCount();
        CellMarkGrid marking;
        PlaceFormationByProximity({0.0f, 1.0f}, goal, group, bag, 0.0f, placement, marking);
        EXPECT_EQ(sim.world.GetRandomDrawCount() - before, 4u) << "two jitter draws each";
        ASSERT_EQ(placement.size(), 2u);
        // The result can be read by member position whatever order was passed in: the second case
        // passes the members reversed and still finds member 1 at index 1.
        const Math::Vector2f spot0 = placement[c.onSpot0].second;
        const Math::Vector2f spot1 = placement[1 - c.onSpot0].second;
        EXPECT_LE(std::fabs(spot0.y - goal.y), 0.25f);
        EXPECT_LE(std::fabs(spot1.y - (goal.y - 10.0f)), 0.25f);
        EXPECT_LE(std::fabs(spot0.x - goal.x), 0.25f);
    }
    formation.ClearForcedFormation();
    // Every spot taken: a third member stands on the frame's origin offset, the destination.
    squad->AddEntity(*sim.Spawn(walker, kPlayerA, 0.0f, -30.0f));
    FormationPlacement placement;
    CellMarkGrid marking;
    PlaceFormationByProximity({0.0f, 1.0f}, goal, MembersOf(sim, *squad), bag, 0.0f, placement,
                              marking);
    ASSERT_EQ(placement.size(), 3u);
    // This bound is wider than the quarter allowed for jitter above, because spot 0 at the same
    // place already has a member.
    EXPECT_LE(std::fabs(placement[2].second.y - goal.y), 1.5f);
    FormationPlacement none;
    // An empty group is allowed and adds nothing to the placement.
    PlaceFormationByProximity({0.0f, 1.0f}, goal, {}, bag, 0.0f, none, marking);
    EXPECT_TRUE(none.empty());
}

TEST_F(ElementFormationTest, OrderingAnElementBySpotsPutsTheNearestOnEachSpot)
{
    // Core spots at z 0, -2 and -4, centred on the squad's position (0, -2 + ...).
    const std::string text =
        "scale = 1\nspot_offsets = {\n { x = 0, y = 0, element = \"core\" },\n"
        " { x = 0, y = -2, element = \"core\" },\n { x = 0, y = -4, element = \"core\" },\n}\n";
    Squad* squad = sim.world.CreateSquad(SquadWith(text, {4, 0, 0, 0}), kPlayerA);
    // The squad stands centred on (0, 0): spots at z 2, 0, -2 facing +z.
    const float z[] = {2.0f, -2.0f, 0.5f, -0.5f};
    for (float each : z)
    {
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, 0.0f, each));
    }
    std::vector<const Entity*> group = MembersOf(sim, *squad);
    // The call below reorders `group` in place, so the original order is kept for the comparison.
    const std::vector<const Entity*> members = group;
    const FormationBag& bag = *SquadFormationExt::OfSquad(squad)->GetFormation();
    OrderElementBySpots(group, bag, 0, *squad, {0.0f, 1.0f});
    // The leader stays first; spot 1 (z 0) takes the lower id of the two half a unit off it,
    // spot 2 (z -2) the member standing on it; the rest follow.
    EXPECT_EQ(group, (std::vector<const Entity*>{members[0], members[2], members[1], members[3]}));
    // A single member has nobody to change places with and stays as it is.
    std::vector<const Entity*> one{members[1]};
    OrderElementBySpots(one, bag, 0, *squad, {0.0f, 1.0f});
    EXPECT_EQ(one.front(), members[1]);
}

TEST_F(ElementFormationTest, SizeClassesAndTheDirectionToTheEnemies)
{
    Squad* squad = sim.world.CreateSquad(SquadWith("", {5, 0, 0, 0}), kPlayerA);
    // The class after each new member, for sizes 1 to 5: 1, 3, 5, 5, 7. Sizes 3 and 4 share a
    // class.
    const int32_t classes[] = {1, 3, 5, 5, 7};
    for (int32_t expected : classes)
    {
        Entity* entity = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
        squad->AddEntity(*entity);
        // Asked through the newest member, so it has to be in the squad already and be counted.
        EXPECT_EQ(GetSquadSizeClass(*entity), expected);
    }
    Math::Vector2f direction{0.0f, 0.0f};
    EXPECT_FALSE(GetDirectionToEnemies(40, *squad, direction, {0.0f, 0.0f})) << "no enemies";

    // A squad attacked by two enemies: their centroid (10, 5) while the attack is recent.
    const PropertyBagGroup* fighters = sim.blueprints.Make(
        "fighters",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_combat_behaviour_ext"},
        1);
    Squad* attacked = sim.SpawnSquad(fighters, walker, kPlayerA, 1, 0.0f, 0.0f);
    SquadCombatBehaviourExt* behaviour = GetSquadCombatBehaviourExt(attacked);
    ASSERT_NE(behaviour, nullptr);
    // Marks the present tick as the time of the attack. The window passed to GetDirectionToEnemies
    // is measured from here.
    behaviour->StampBeAttacked();
    behaviour->OnAttackedBy(sim.Spawn(walker, simtest::kEnemy, 10.0f, 0.0f));
    behaviour->OnAttackedBy(sim.Spawn(walker, simtest::kEnemy, 10.0f, 10.0f));
    ASSERT_TRUE(GetDirectionToEnemies(40, *attacked, direction, {0.0f, 0.0f}));
    // (10, 5) has the length 11.18, and divided by it gives (0.894, 0.447): the result is a unit
    // vector.
    EXPECT_NEAR(direction.x, 0.8944272f, 1e-5f);
    EXPECT_NEAR(direction.y, 0.4472136f, 1e-5f);
    Math::Vector3f centroid;
    ASSERT_TRUE(GetEnemyCentroid3D(centroid, *attacked));
    EXPECT_FLOAT_EQ(centroid.z, 5.0f);
    // From the centroid itself the direction would have no length, so the call reports that there
    // is none.
    EXPECT_FALSE(GetDirectionToEnemies(40, *attacked, direction, {10.0f, 5.0f}))
        << "the enemies' centroid is the point";
    // The attack is now 41 ticks old. A window of 40 leaves it out and one of 41 takes it in, so
    // the limit itself still counts.
    sim.world.SetTick(sim.world.GetTick() + 41);
    EXPECT_FALSE(GetDirectionToEnemies(40, *attacked, direction, {0.0f, 0.0f}))
        << "the attack is past the window and no enemy is close";
    EXPECT_TRUE(GetDirectionToEnemies(41, *attacked, direction, {0.0f, 0.0f}));
}

TEST_F(ElementFormationTest, AMembersWeaponChangeAsksForANewSpread)
{
    Squad* squad = sim.world.CreateSquad(SquadWith("", {2, 0, 0, 0}), kPlayerA);
    Entity* member = sim.Spawn(walker, kPlayerA, 0.0f, 0.0f);
    squad->AddEntity(*member);
    SquadFormationExt& formation = *SquadFormationExt::OfSquad(squad);
    // The spread that came with joining is already done. The flag below can therefore come from
    // the weapon change alone.
    ASSERT_FALSE(formation.GetNeedsRecalc());
    // The event sets the flag and does no more. The spread waits for the next step, so several
    // changes in one tick cost one spread.
    member->GetController()->SendModEvent(EntityWeaponChangeEvent(member));
    EXPECT_TRUE(formation.GetNeedsRecalc());
    formation.OnEvent(SimEvent(SimEvent::SE_Execute));
    EXPECT_FALSE(formation.GetNeedsRecalc()) << "spread at the next step";
    // Releasing a formation asks for a new spread even when none was forced.
    formation.ClearForcedFormation();
    EXPECT_TRUE(formation.GetNeedsRecalc());
    EXPECT_EQ(formation.GetFormTimer(), SquadFormationExt::kFormTimerIdle);
    EXPECT_FALSE(formation.IsOverridden());
    // With no forced formation, the one for cover type 0 is the squad's current one.
    EXPECT_EQ(formation.GetFormationForCoverType(0), formation.GetFormation());
}

TEST_F(ElementFormationTest, AMovingSquadThatKeepsItsSpotsNumbersThemOnePerMember)
{
    // This test really walks the squad. 40 units at a speed of 5 take about 8 seconds, some 80
    // ticks, which fits well into the 400 below.
    sim.blueprints.SetValue(walker, "moving_ext", "speed_max", 5.0f);
    const std::string text =
        "scale = 1\nspot_offsets = {\n { x = 0, y = 0, element = \"core\" },\n"
        " { x = -2, y = -2, element = \"core\" },\n { x = 2, y = -2, element = \"core\" },\n}\n";
    Squad* squad = sim.world.CreateSquad(SquadWith(text, {3, 0, 0, 0}), kPlayerA);
    for (int k = 0; k < 3; ++k)
    {
        squad->AddEntity(*sim.Spawn(walker, kPlayerA, 2.0f * static_cast<float>(k), -20.0f));
    }
    SquadFormationExt& formation = *SquadFormationExt::OfSquad(squad);
    // Forced before the move is sent, so the squad keeps its spots for the whole way.
    formation.SetForcedFormation(formation.GetCurrentFormationGroup());
    auto command = std::make_unique<WorldCommand>(SCMD_Move, WorldCommand::PT_Immediate, kPlayerA);
    command->AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    Target goal;
    goal.SetPosition({0.0f, 0.0f, 20.0f});
    ASSERT_TRUE(SetCommandSingleTargetData(*command, goal));
    sim.world.DoCommand(*command);
    int assignedTicks = 0;
    for (int tick = 0; tick < 400; ++tick)
    {
        sim.world.Simulate();
        // The spots are numbered some time after the command, so ticks before that are passed
        // over.
        if (!formation.GetAssignedFormationSpots())
        {
            continue;
        }
        ++assignedTicks;
        // The element's members hold the spots 0, 1, 2, one each.
        std::vector<int32_t> spots;
        for (size_t k = 0; k < 3; ++k)
        {
            spots.push_back(Element(*squad, k).GetPreferredSpot());
        }
        // Who holds which spot may change on the way. Sorting leaves the rule that matters: no
        // spot twice and none empty.
        std::sort(spots.begin(), spots.end());
        ASSERT_EQ(spots, (std::vector<int32_t>{0, 1, 2})) << "tick " << tick;
    }
    // Without this the test would pass if the spots were never assigned, as the loop would have
    // compared nothing.
    EXPECT_GT(assignedTicks, 10);
    EXPECT_TRUE(formation.IsSpotAssignmentActive()) << "kept at the goal";
    // Released, the spots are free again.
    formation.ClearForcedFormation();
    EXPECT_FALSE(formation.GetAssignedFormationSpots());
    EXPECT_EQ(Element(*squad, 1).GetPreferredSpot(), -1);
    EXPECT_EQ(Element(*squad, 1).GetSpotSpeedMultiplier(), 1.0f);
}

// The members' positions (or landing spots) by element: the squad leader (element 0), its
// follower and the leaders of the two flanks.
struct LaidOut
{
    Math::Vector2f leader;
    Math::Vector2f coreFollower;
    Math::Vector2f leftFlank;
    Math::Vector2f rightFlank;
};

TEST_F(ElementFormationTest, ASquadSpawnsAndLandsFromAJumpOnItsFormationsSpots)
{
    // Core (0, 0) and (0, -3), the flanks' anchors (-6, 0) and (6, 0); two in the core, one on
    // each flank. Facing +x the frame turns a quarter: (x, y) -> (y, -x).
    const std::string text =
        "scale = 1\nspot_offsets = {\n { x = 0, y = 0, element = \"core\" },\n"
        " { x = 0, y = -3, element = \"core\" },\n"
        " { x = -6, y = 0, element = \"left_flank\" },\n"
        " { x = 6, y = 0, element = \"right_flank\" },\n}\n";
    const PropertyBagGroup* blueprint = SquadWith(text, {2, 0, 1, 1});
    const SquadLoadout loadout{{4, 4, walker}};
    sim.blueprints.SetSquadLoadout(blueprint, loadout);
    auto jumpBag = std::make_unique<SquadJumpExtInfo>();
    // The jump below goes from x = 10.5 to 30.5, which is exactly this distance.
    jumpBag->jumpInfo.jumpDistanceMax = 20.0f;
    const_cast<PropertyBagGroup*>(blueprint)->AddBag(SquadJumpExtInfo::kKey, std::move(jumpBag));
    // Sorts the members' points by their place in the formation. The point comes from a function,
    // so the same code serves the positions after the spawn and the landing spots of the jump.
    const auto layOut = [&](const Squad& squad, const auto& pointOf)
    {
        // Zeroed, so a place that no member fills stays at (0, 0) and fails the comparison.
        LaidOut laid{};
        for (uint32_t id : squad.GetMemberIDs())
        {
            const Entity& member = *sim.world.GetEntityFromID(id);
            const ElementExt& element = *ElementExt::Of(member);
            const Math::Vector2f point = pointOf(member);
            // Asked before the element number, because the squad leader is in element 0 as well
            // and would otherwise be taken for the follower.
            if (element.IsSquadLeader())
            {
                laid.leader = point;
            }
            else if (element.GetElementID() == 0)
            {
                laid.coreFollower = point;
            }
            else if (element.GetElementID() == 2)
            {
                laid.leftFlank = point;
            }
            else if (element.GetElementID() == 3)
            {
                laid.rightFlank = point;
            }
        }
        return laid;
    };
    const auto expectSpots = [](const LaidOut& laid, const Math::Vector2f& leader, float tolerance)
    {
        EXPECT_NEAR(laid.leader.x, leader.x, tolerance);
        EXPECT_NEAR(laid.leader.y, leader.y, tolerance);
        // Offsets of (0, -3), (-6, 0) and (6, 0) turned to face +x. The tolerance is doubled
        // because both the member and the leader may be off by the full amount.
        EXPECT_NEAR(laid.coreFollower.x - laid.leader.x, -3.0f, 2.0f * tolerance);
        EXPECT_NEAR(laid.coreFollower.y - laid.leader.y, 0.0f, 2.0f * tolerance);
        EXPECT_NEAR(laid.leftFlank.x - laid.leader.x, 0.0f, 2.0f * tolerance);
        EXPECT_NEAR(laid.leftFlank.y - laid.leader.y, 6.0f, 2.0f * tolerance);
        EXPECT_NEAR(laid.rightFlank.x - laid.leader.x, 0.0f, 2.0f * tolerance);
        EXPECT_NEAR(laid.rightFlank.y - laid.leader.y, -6.0f, 2.0f * tolerance);
    };

    // The spawn lays the squad out facing the point without drawing anything.
    const uint32_t beforeSpawn = sim.world.GetRandomDrawCount();
    // The second point lies straight east of the first, so the squad faces +x. The jump goes the
    // same way and can be held to the same offsets.
    Squad* squad = SpawnSquadAt(blueprint, kPlayerA, 0, {10.5f, 0.0f, 10.5f}, {30.5f, 0.0f, 10.5f},
                                nullptr, loadout, false);
    ASSERT_NE(squad, nullptr);
    EXPECT_EQ(sim.world.GetRandomDrawCount(), beforeSpawn);
    const LaidOut spawned =
        layOut(*squad, [](const Entity& member) { return member.GetPosition2D(); });
    expectSpots(spawned, {10.5f, 10.5f}, 1e-4f);

    // A jump east lands the members on the same spots around the target, each jittered by up
    // to a quarter each way (two draws each).
    auto* jump = dynamic_cast<SquadStateJump*>(squad->GetController()->QIState(SSID_Jump));
    // The state is fetched from the controller without being entered, so the test can enter it by
    // itself and count the draws of that step alone.
    ASSERT_NE(jump, nullptr);
    std::unique_ptr<WorldCommand> command =
        WorldDoCommandSquad(SCMD_Jump, false, sim.world.GetPlayerFromID(kPlayerA), *squad);
    Target target;
    target.SetPosition({30.5f, 0.0f, 10.5f});
    ASSERT_TRUE(SetCommandSingleTargetData(*command, target));
    const uint32_t beforeJump = sim.world.GetRandomDrawCount();
    jump->Enter(command.get());
    // Four members with two draws each.
    EXPECT_EQ(sim.world.GetRandomDrawCount() - beforeJump, 8u);
    // A reference into the running jump, so the landing spots are read before Exit.
    const auto& spots = jump->GetJump().GetSpots();
    ASSERT_EQ(spots.size(), 4u);
    const LaidOut landing = layOut(*squad,
                                   [&spots](const Entity& member)
                                   {
                                       for (const JumpState::Spot& spot : spots)
                                       {
                                           if (spot.entityID == member.GetID())
                                           {
                                               return spot.position;
                                           }
                                       }
                                       // A member without a landing spot gets a point far away,
                                       // which fails the comparison below.
                                       return Math::Vector2f{-1000.0f, -1000.0f};
                                   });
    expectSpots(landing, {30.5f, 10.5f}, 0.25f);
    jump->Exit();
}

TEST(FormationFrameTest, AnglesOfDirections)
{
    EXPECT_EQ(FormationFrameAngle({0.0f, 1.0f}), 0.0f);
    EXPECT_EQ(FormationFrameAngle({0.0f, 0.0f}), 0.0f);  // too short: straight ahead
    EXPECT_NEAR(FormationFrameAngle({1.0f, 0.0f}), 1.5707964f, 1e-6f);
    // Facing -x gives 270 degrees and not -90: the result lies between 0 and a full turn. Code
    // that compares two angles has to allow for the jump at 0.
    EXPECT_NEAR(FormationFrameAngle({-1.0f, 0.0f}), 4.712389f, 1e-5f);
    // The length of the direction does not matter, as long as it is not too short to have one.
    EXPECT_NEAR(FormationFrameAngle({0.0f, -2.0f}), 3.1415927f, 1e-6f);
}
}  // namespace
