// The requirement kinds checked against live owners of a small match, and their records.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/prerequisites/executertypeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/numberofsquadmemberprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/randomprerequisite.h"
#include "game/gamemod/simulation/simworld.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// The requirement list "requirements" of a blueprint written as text.
PrerequisiteList LoadList(const std::string& entries)
{
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {\nrequirements = {\n" + entries + "\n}\n}\n",
                                tree, error))
        << error.message;
    AttributesInterface attributes(tree, "sbps\\test");
    attributes.EnterTable("bag");
    PrerequisiteList list;
    LoadPrerequisites(attributes, "requirements", list);
    attributes.LeaveTable();
    return list;
}

// The one requirement of an entry written as text.
std::shared_ptr<const Prerequisite> LoadOne(const std::string& entry)
{
    PrerequisiteList list = LoadList(entry);
    EXPECT_EQ(list.size(), 1u) << entry;
    return list.empty() ? nullptr : list.front();
}

bool Live(const Prerequisite& requirement, const ConstOwnerPointer& owner,
          PrerequisiteCaller caller = PrerequisiteCaller::kSimulation)
{
    return requirement.IsSatisfiedByOwner(owner, nullptr, Prerequisite::kReasonUsage, caller);
}

bool Record(const Prerequisite& requirement, int32_t reasonFilter = Prerequisite::kReasonAll)
{
    return requirement.IsSatisfiedByRecord(PrerequisiteRecord{}, reasonFilter, nullptr);
}

class PrerequisiteKindsTest : public ::testing::Test
{
protected:
    const PropertyBagGroup* Unit(const char* name)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"health_ext"});
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        return blueprint;
    }
    Squad* Troop(int members, uint32_t owner = simtest::kPlayerA, float x = 0.0f)
    {
        return sim.SpawnSquad(sim.SquadBlueprint("troop"), Unit("trooper"), owner, members, x,
                              0.0f);
    }
    Entity* Member(const Squad* squad, size_t index = 0)
    {
        return sim.world.GetEntityFromID(squad->GetMemberIDs().at(index));
    }
    simtest::SimWorld sim;
};

// Random: simulation callers draw once per check ('RPRQ'); presentation callers never draw and
// are answered true; chance 0 never holds and does not draw.
TEST_F(PrerequisiteKindsTest, RandomDrawsOnlyForTheSimulation)
{
    sim.world.UnLockRandom();
    const auto sure = LoadOne(R"(<requirements\required_random> { chance = 1.0 })");
    const auto never = LoadOne(R"(<requirements\required_random> {})");
    const auto clamped = LoadOne(R"(<requirements\required_random> { chance = 7.0 })");
    ASSERT_NE(sure, nullptr);
    EXPECT_EQ(sure->GetKindBit(), PK_Random);
    EXPECT_FLOAT_EQ(dynamic_cast<const RandomPrerequisite&>(*clamped).GetChance(), 1.0f);
    const Squad* squad = Troop(1);
    const ConstOwnerPointer owner(squad);

    const uint32_t before = sim.world.GetRandomDrawCount();
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_TRUE(Live(*sure, owner, PrerequisiteCaller::kPresentation));
        EXPECT_TRUE(Live(*never, owner, PrerequisiteCaller::kPresentation));
    }
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before);
    EXPECT_EQ(sim.world.GetLockedDrawCount(), 0u);

    EXPECT_TRUE(Live(*sure, owner));
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    EXPECT_FALSE(Live(*never, owner));
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    EXPECT_TRUE(Record(*never));

    // A list check passes the caller through.
    const PrerequisiteList list{never};
    EXPECT_TRUE(
        CheckPrerequisiteListForOwner(list, nullptr, owner, -1, PrerequisiteCaller::kPresentation));
    EXPECT_FALSE(CheckPrerequisiteListForOwner(list, nullptr, owner, -1));
}

// Squad size comparisons: "less_than_or_equal_to" 3 holds for 1 to 3 members, an entity owner
// counts its squad, an owner without squad fails, an unknown comparison never holds.
TEST_F(PrerequisiteKindsTest, NumberOfSquadMembers)
{
    ContentCapture capture;
    const auto atMostThree = LoadOne(R"(<requirements\required_number_of_squad_members> {
        number_of_members = 3, comparison = "LESS_THAN_OR_EQUAL_TO" })");
    const auto eight = LoadOne(R"(<requirements\required_number_of_squad_members> {})");
    const auto bad = LoadOne(R"(<requirements\required_number_of_squad_members> {
        number_of_members = 1, comparison = "about" })");
    EXPECT_EQ(capture.Count("Loading error in Number Of Squad Member Prerequisite, bad type name "
                            "about"),
              1u);
    EXPECT_EQ(dynamic_cast<const NumberOfSquadMemberPrerequisite&>(*bad).GetComparison(),
              NumberOfSquadMemberPrerequisite::kUnknown);

    const struct
    {
        int members;
        bool atMostThree;
        bool eight;
    } cases[] = {{1, true, false}, {3, true, false}, {4, false, false}, {8, false, true}};
    for (const auto& c : cases)
    {
        const Squad* squad = Troop(c.members, simtest::kPlayerA, 10.0f * c.members);
        EXPECT_EQ(Live(*atMostThree, ConstOwnerPointer(squad)), c.atMostThree) << c.members;
        EXPECT_EQ(Live(*atMostThree, ConstOwnerPointer(Member(squad))), c.atMostThree) << c.members;
        EXPECT_EQ(Live(*eight, ConstOwnerPointer(squad)), c.eight) << c.members;
        EXPECT_FALSE(Live(*bad, ConstOwnerPointer(squad))) << c.members;
    }
    const Entity* alone = sim.Spawn(Unit("loner"), simtest::kPlayerA, 50.0f, 50.0f);
    EXPECT_FALSE(Live(*atMostThree, ConstOwnerPointer(alone)));
    EXPECT_FALSE(Live(*atMostThree, ConstOwnerPointer()));
    EXPECT_TRUE(Record(*bad));
}

// Executer type: "squad" holds in every record check and only for squad owners live; an unknown
// type is reported, named by the blueprint, and holds only for an empty owner.
TEST_F(PrerequisiteKindsTest, ExecuterType)
{
    ContentCapture capture;
    const auto squadOnly = LoadOne(R"(<requirements\required_executer_type> {
        type_owner = "squad", reason = "display" })");
    const auto entityOnly = LoadOne(R"(<requirements\required_executer_type> {
        type_owner = "Entity" })");
    const auto odd = LoadOne(R"(<requirements\required_executer_type> { type_owner = "tank" })");
    EXPECT_EQ(capture.Count("WARNING: Unable to find OwnerType in ExecuterTypePrerequisite "
                            "'sbps\\test'"),
              1u);
    const Squad* squad = Troop(2);
    const ConstOwnerPointer owners[] = {
        ConstOwnerPointer(Member(squad)), ConstOwnerPointer(squad),
        ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kPlayerA)), ConstOwnerPointer()};
    const bool squadExpected[] = {false, true, false, false};
    const bool entityExpected[] = {true, false, false, false};
    const bool oddExpected[] = {false, false, false, true};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Live(*squadOnly, owners[i]), squadExpected[i]) << i;
        EXPECT_EQ(Live(*entityOnly, owners[i]), entityExpected[i]) << i;
        EXPECT_EQ(Live(*odd, owners[i]), oddExpected[i]) << i;
    }
    for (int32_t mask : {-1, 1, 2, 4})
    {
        EXPECT_TRUE(Record(*squadOnly, mask)) << mask;
        EXPECT_FALSE(Record(*entityOnly, mask)) << mask;
    }
}
}  // namespace
