// The requirement kinds checked against live owners of a small match, and their records.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/localizer/localizer.h"
#include "engine/localizer/stringtablesource.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/controllers/modprerequisiteownerqueries.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/constructionext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/squadcombatstanceext.h"
#include "game/gamemod/simulation/extensions/squadenergyext.h"
#include "game/gamemod/simulation/modifiers/modifiernames.h"
#include "game/gamemod/simulation/prerequisites/achievementprerequisite.h"
#include "game/gamemod/simulation/prerequisites/binaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/converttargetprerequisite.h"
#include "game/gamemod/simulation/prerequisites/createprerequisite.h"
#include "game/gamemod/simulation/prerequisites/executertypeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/instateprerequisite.h"
#include "game/gamemod/simulation/prerequisites/localentityprerequisite.h"
#include "game/gamemod/simulation/prerequisites/modifierenabledprerequisite.h"
#include "game/gamemod/simulation/prerequisites/numberofsquadmemberprerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisite.h"
#include "game/gamemod/simulation/prerequisites/prerequisitecheckcounts.h"
#include "game/gamemod/simulation/prerequisites/prerequisitekind.h"
#include "game/gamemod/simulation/prerequisites/randomprerequisite.h"
#include "game/gamemod/simulation/prerequisites/ratioprerequisite.h"
#include "game/gamemod/simulation/prerequisites/requirementstextpredicate.h"
#include "game/gamemod/simulation/prerequisites/simvarprerequisite.h"
#include "game/gamemod/simulation/prerequisites/squadtypeprerequisite.h"
#include "game/gamemod/simulation/prerequisites/unaryexprprerequisite.h"
#include "game/gamemod/simulation/prerequisites/wargeartagprerequisite.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "game/gamemod/simulation/propertybags/squadenergyextinfo.h"
#include "game/gamemod/simulation/propertybags/squadinfo.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/simworld.h"
#include "shared/network/core/achievementevents.h"
#include "shared/network/core/achievementinterface.h"
#include "shared/network/core/achievementinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"
#include "support/contentcapture.h"

namespace
{
using testsupport::ContentCapture;

// The requirement list "requirements" of a blueprint written as text.
PrerequisiteList LoadList(const std::string& entries)
{
    // The entries are wrapped into a complete attribute text, with one bag holding the one list. A
    // parse error is recorded as a failure but does not stop the helper, because it has to return
    // a list.
    AttributeTree tree;
    AttrReadError error;
    EXPECT_TRUE(AttrText::Parse("attrib 1\nbag = {\nrequirements = {\n" + entries + "\n}\n}\n",
                                tree, error))
        << error.message;
    // This name stands for the blueprint in content warnings. Tests that look for "sbps\\test" in
    // a message rely on it.
    AttributesInterface attributes(tree, "sbps\\test");
    // The list is looked up inside the table entered here, and the matching leave returns the
    // reader to where it started.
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
    // With more than one entry the check fails but the first is still returned. With none the
    // result is null, so a test that dereferences it at once relies on the entry having loaded.
    EXPECT_EQ(list.size(), 1u) << entry;
    return list.empty() ? nullptr : list.front();
}

// A live check without a subject blueprint and for the usage reason. The caller defaults to the
// simulation, so a random requirement checked this way may draw from the world.
bool Live(const Prerequisite& requirement, const ConstOwnerPointer& owner,
          PrerequisiteCaller caller = PrerequisiteCaller::kSimulation)
{
    return requirement.IsSatisfiedByOwner(owner, nullptr, Prerequisite::kReasonUsage, caller);
}

// Checks against a record with nothing filled in, so the answer shows what the requirement says
// when it has no data to look at.
bool Record(const Prerequisite& requirement, int32_t reasonFilter = Prerequisite::kReasonAll)
{
    return requirement.IsSatisfiedByRecord(PrerequisiteRecord{}, reasonFilter, nullptr);
}

// Installs the simulation's owner queries for the length of a test. The world is a member, so it
// exists before the constructor body installs them and outlives the destructor body that takes
// them out. A test that installs a local object of its own has to put another one in before that
// object goes out of scope.
class PrerequisiteKindsTest : public ::testing::Test
{
protected:
    PrerequisiteKindsTest()
    {
        PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
    }
    ~PrerequisiteKindsTest() override { PrerequisiteOwnerQueries::Install(nullptr); }
    // The entity must carry the health extension. The check only records a failure, and the
    // reference is formed regardless.
    HealthExt& Health(const Entity* entity)
    {
        auto* health = dynamic_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health));
        EXPECT_NE(health, nullptr);
        return *health;
    }
    // The maximum of 100 hit points makes a health value and its percentage the same number, which
    // the health tests use for their limits.
    const PropertyBagGroup* Unit(const char* name)
    {
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, {"health_ext"});
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        return blueprint;
    }
    // Members stand one unit apart along x, starting at the given place. The distance tests depend
    // on that spacing.
    Squad* Troop(int members, uint32_t owner = simtest::kPlayerA, float x = 0.0f)
    {
        return sim.SpawnSquad(sim.SquadBlueprint("troop"), Unit("trooper"), owner, members, x,
                              0.0f);
    }
    // An index past the squad's size throws from at() instead of reading beyond the list.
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
    // Three ways to write the chance: certain, left out, which means 0, and 7.0, which is held at
    // 1.
    const auto sure = LoadOne(R"(<requirements\required_random> { chance = 1.0 })");
    const auto never = LoadOne(R"(<requirements\required_random> {})");
    const auto clamped = LoadOne(R"(<requirements\required_random> { chance = 7.0 })");
    ASSERT_NE(sure, nullptr);
    EXPECT_EQ(sure->GetKindBit(), PK_Random);
    EXPECT_FLOAT_EQ(dynamic_cast<const RandomPrerequisite&>(*clamped).GetChance(), 1.0f);
    const Squad* squad = Troop(1);
    const ConstOwnerPointer owner(squad);

    // Taken after the squad was spawned, so that only draws made by the checks themselves are
    // measured.
    const uint32_t before = sim.world.GetRandomDrawCount();
    for (int i = 0; i < 1000; ++i)
    {
        EXPECT_TRUE(Live(*sure, owner, PrerequisiteCaller::kPresentation));
        EXPECT_TRUE(Live(*never, owner, PrerequisiteCaller::kPresentation));
    }
    // After 2000 presentation checks both counters must stand where they were. A draw made for
    // display would move the simulation's random sequence on one machine and not on another.
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before);
    EXPECT_EQ(sim.world.GetLockedDrawCount(), 0u);

    // The certain requirement still uses one draw, although its result cannot change. The one with
    // chance 0 is refused without touching the generator, so the count stays at one more than
    // before.
    EXPECT_TRUE(Live(*sure, owner));
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    EXPECT_FALSE(Live(*never, owner));
    EXPECT_EQ(sim.world.GetRandomDrawCount(), before + 1);
    // In a record check even chance 0 holds, because a record has no random outcome to wait for.
    EXPECT_TRUE(Record(*never));

    // A list check passes the caller through.
    const PrerequisiteList list{never};
    // The requirement with chance 0 tells the two callers apart: it holds for presentation and
    // fails for the simulation. If the list check dropped its last argument, both calls would
    // fail.
    EXPECT_TRUE(
        CheckPrerequisiteListForOwner(list, nullptr, owner, -1, PrerequisiteCaller::kPresentation));
    EXPECT_FALSE(CheckPrerequisiteListForOwner(list, nullptr, owner, -1));
}

// Squad size comparisons: "less_than_or_equal_to" 3 holds for 1 to 3 members, an entity owner
// counts its squad, an owner without squad fails, an unknown comparison never holds.
TEST_F(PrerequisiteKindsTest, NumberOfSquadMembers)
{
    // The capture has to exist before the entries are loaded, because the warnings it counts are
    // given during loading.
    ContentCapture capture;
    const auto atMostThree = LoadOne(R"(<requirements\required_number_of_squad_members> {
        number_of_members = 3, comparison = "LESS_THAN_OR_EQUAL_TO" })");
    // Left empty, the requirement is met by 8 members and not by 1, 3 or 4, as the table below
    // checks.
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
        // Each squad is placed at ten times its size along x, which gives 10, 30, 40 and 80 and
        // keeps the groups apart.
        const Squad* squad =
            Troop(c.members, simtest::kPlayerA, 10.0f * static_cast<float>(c.members));
        EXPECT_EQ(Live(*atMostThree, ConstOwnerPointer(squad)), c.atMostThree) << c.members;
        EXPECT_EQ(Live(*atMostThree, ConstOwnerPointer(Member(squad))), c.atMostThree) << c.members;
        EXPECT_EQ(Live(*eight, ConstOwnerPointer(squad)), c.eight) << c.members;
        EXPECT_FALSE(Live(*bad, ConstOwnerPointer(squad))) << c.members;
    }
    const Entity* alone = sim.Spawn(Unit("loner"), simtest::kPlayerA, 50.0f, 50.0f);
    EXPECT_FALSE(Live(*atMostThree, ConstOwnerPointer(alone)));
    EXPECT_FALSE(Live(*atMostThree, ConstOwnerPointer()));
    // An unknown comparison refuses each live squad above but holds for a record, so its entry
    // does not show up as unmet where only a record is known.
    EXPECT_TRUE(Record(*bad));
}

// Executer type: "squad" holds in every record check and only for squad owners live; an unknown
// type is reported, named by the blueprint, and holds only for an empty owner.
TEST_F(PrerequisiteKindsTest, ExecuterType)
{
    ContentCapture capture;
    // The display reason is set on purpose. It does not keep the live usage checks below from
    // giving their real answer.
    const auto squadOnly = LoadOne(R"(<requirements\required_executer_type> {
        type_owner = "squad", reason = "display" })");
    const auto entityOnly = LoadOne(R"(<requirements\required_executer_type> {
        type_owner = "Entity" })");
    const auto odd = LoadOne(R"(<requirements\required_executer_type> { type_owner = "tank" })");
    EXPECT_EQ(capture.Count("WARNING: Unable to find OwnerType in ExecuterTypePrerequisite "
                            "'sbps\\test'"),
              1u);
    const Squad* squad = Troop(2);
    // The order is entity, squad, player and empty, and the three tables of expected answers
    // follow the same indexes.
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
    // The reason filter changes nothing here. With each mask the squad form holds and the entity
    // form fails, even though the squad form was written for display only.
    for (int32_t mask : {-1, 1, 2, 4})
    {
        EXPECT_TRUE(Record(*squadOnly, mask)) << mask;
        EXPECT_FALSE(Record(*entityOnly, mask)) << mask;
    }
}
// Health: by default at most 10 % of the maximum; "min" turns it round, a measure other than
// percent counts hit points; a squad is measured by its first member; a player, an entity
// without health and a gone owner fail.
TEST_F(PrerequisiteKindsTest, HealthLevels)
{
    const auto low = LoadOne(R"(<requirements\required_health> {})");
    const auto atLeast = LoadOne(R"(<requirements\required_health> {
        level = 40, cap = "MIN", measure = "hitpoints" })");
    ASSERT_EQ(low->GetKindBit(), PK_Health);
    const Squad* squad = Troop(2);
    const Entity* first = Member(squad, 0);
    // With a maximum of 100, 10 points are exactly 10 % and pass, while 11 are over the limit.
    // Zero health still counts as low. For the second form 40 points are exactly enough.
    const struct
    {
        float health;
        bool low;
        bool atLeast;
    } cases[] = {{10.0f, true, false},
                 {11.0f, false, false},
                 {0.0f, true, false},
                 {40.0f, false, true},
                 {100.0f, false, true}};
    for (const auto& c : cases)
    {
        Health(first).SetHealth(c.health);
        // The other member gets the opposite amount. With 10 and 90 points an average would be 50
        // and refuse the low form, so the squad's answer can only come from its first member.
        Health(Member(squad, 1)).SetHealth(100.0f - c.health);  // never measured
        EXPECT_EQ(Live(*low, ConstOwnerPointer(first)), c.low) << c.health;
        EXPECT_EQ(Live(*low, ConstOwnerPointer(squad)), c.low) << c.health;
        EXPECT_EQ(Live(*atLeast, ConstOwnerPointer(first)), c.atLeast) << c.health;
    }
    // Built without extensions, so there is no health to measure and the check fails although the
    // entity exists.
    const Entity* rock = sim.Spawn(sim.blueprints.Make("rock", {}), simtest::kPlayerA, 9, 9);
    EXPECT_FALSE(Live(*low, ConstOwnerPointer(rock)));
    EXPECT_FALSE(Live(*low, ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kPlayerA))));
    EXPECT_FALSE(Live(*low, ConstOwnerPointer()));
    EXPECT_TRUE(Record(*low));
}

// Energy: by default at least 1 point (1.0 holds, 0.99 fails); a squad without energy and a
// percent measure while the maximum is unknown fail; records fail.
TEST_F(PrerequisiteKindsTest, EnergyLevels)
{
    const auto one = LoadOne(R"(<requirements\required_energy> {})");
    // A level of 0 percent would be met by 25 points against any known positive maximum. Its
    // refusal in the loop below therefore comes from the maximum being unknown.
    const auto percent = LoadOne(R"(<requirements\required_energy> { measure = "percent",
        level = 0 })");
    Squad* squad = Troop(1);
    EXPECT_FALSE(Live(*one, ConstOwnerPointer(squad)));
    // The extension is added after the first check, so one squad is seen both without and with
    // energy. Ownership moves to the controller, and the raw pointer kept here stays usable while
    // the controller holds the extension.
    auto energy = std::make_unique<SquadEnergyExt>(*squad->GetController());
    SquadEnergyExt* held = energy.get();
    squad->GetController()->AddExtension(std::move(energy));
    const struct
    {
        float energy;
        bool one;
    } cases[] = {{1.0f, true}, {0.99f, false}, {25.0f, true}, {-3.0f, false}};
    for (const auto& c : cases)
    {
        held->SetEnergy(c.energy);
        EXPECT_EQ(Live(*one, ConstOwnerPointer(squad)), c.one) << c.energy;
        // An entity owner is answered from the energy of its squad, so both owners must agree at
        // every level.
        EXPECT_EQ(Live(*one, ConstOwnerPointer(Member(squad))), c.one) << c.energy;
        EXPECT_FALSE(Live(*percent, ConstOwnerPointer(squad))) << c.energy;
    }
    EXPECT_FALSE(Record(*one));
}

// Healed and injured: entities, squads (empty ones are healed), players, empty owners; the two
// faulty forms warn and keep their mode.
TEST_F(PrerequisiteKindsTest, InStateHealedAndInjured)
{
    ContentCapture capture;
    const auto healed = LoadOne(R"(<requirements\required_in_state> { healed = true })");
    const auto injured = LoadOne(R"(<requirements\required_in_state> { injured = true })");
    const auto both = LoadOne(R"(<requirements\required_in_state> { healed = true,
        injured = true })");
    // A string is not taken as true, so this entry ends up with neither state set and gives the
    // second of the two warnings counted below.
    const auto neither = LoadOne(R"(<requirements\required_in_state> { healed = "yes" })");
    EXPECT_EQ(capture.Count("InStatePrerequesite: can't define more than one state at a time"), 1u);
    EXPECT_EQ(capture.Count("InStatePrerequesite: no states defined to check against"), 1u);
    // When both states are given, injured wins. The check on the hurt member further down shows
    // that the entry then behaves like a plain injured one.
    EXPECT_EQ(dynamic_cast<const InStatePrerequisite&>(*both).GetMode(),
              InStatePrerequisite::kInjured);
    EXPECT_EQ(dynamic_cast<const InStatePrerequisite&>(*neither).GetMode(),
              InStatePrerequisite::kAny);

    const Squad* squad = Troop(2);
    const Squad* empty = sim.world.CreateSquad(sim.SquadBlueprint("empty"), simtest::kPlayerA);
    const Entity* rock = sim.Spawn(sim.blueprints.Make("rock", {}), simtest::kPlayerA, 9, 9);
    const ConstOwnerPointer player(sim.world.GetPlayerFromID(simtest::kPlayerA));
    EXPECT_TRUE(Live(*healed, ConstOwnerPointer(squad)));
    EXPECT_FALSE(Live(*injured, ConstOwnerPointer(squad)));
    // One member at 60 of 100 is enough to turn the whole squad from healed to injured, while the
    // first member on its own is still healed.
    Health(Member(squad, 1)).SetHealth(60.0f);
    EXPECT_FALSE(Live(*healed, ConstOwnerPointer(squad)));
    EXPECT_TRUE(Live(*injured, ConstOwnerPointer(squad)));
    EXPECT_TRUE(Live(*healed, ConstOwnerPointer(Member(squad, 0))));
    EXPECT_TRUE(Live(*both, ConstOwnerPointer(Member(squad, 1))));
    // An empty squad has no hurt member, so healed holds and injured fails. Code that asks for
    // either state must not assume that a squad has somebody in it.
    EXPECT_TRUE(Live(*healed, ConstOwnerPointer(empty)));
    EXPECT_FALSE(Live(*injured, ConstOwnerPointer(empty)));
    // Without health the rock is neither healed nor injured. It does pass the entry without a
    // state below, which a player fails even so.
    EXPECT_FALSE(Live(*healed, ConstOwnerPointer(rock)));
    EXPECT_FALSE(Live(*injured, ConstOwnerPointer(rock)));
    EXPECT_TRUE(Live(*neither, ConstOwnerPointer(rock)));
    EXPECT_FALSE(Live(*healed, player));
    EXPECT_FALSE(Live(*neither, player));
    // An empty owner counts as healed, unlike a player, which fails the same requirement.
    EXPECT_TRUE(Live(*healed, ConstOwnerPointer()));
}

// Unit nearby: allies and enemies within the distance count, the owner's own squad does not,
// neither flag never holds; a player owner fails with one content error for the blueprint.
TEST_F(PrerequisiteKindsTest, UnitNearbyAndTheOwnerThatIsNoUnit)
{
    ContentCapture capture;
    const auto allied = LoadOne(R"(<requirements\required_unit_nearby> { allied = true,
        distance = 10 })");
    const auto enemy = LoadOne(R"(<requirements\required_unit_nearby> { enemy = true,
        distance = 10 })");
    const auto neither = LoadOne(R"(<requirements\required_unit_nearby> { distance = 1000 })");
    const Squad* squad = Troop(3);  // members at x 0, 1, 2
    const ConstOwnerPointer owner(squad);
    // The three members are 1 and 2 apart and well within 10, so a check that forgot to leave out
    // the owner's own squad would hold here.
    EXPECT_FALSE(Live(*allied, owner));
    EXPECT_FALSE(Live(*allied, ConstOwnerPointer(Member(squad))));
    // At x 30 this ally is 28 away from the nearest member at x 2, too far for the limit of 10.
    // The next one at x 8 is 6 away from that member and 8 from the first, so both owner forms
    // accept it.
    const Squad* far = Troop(1, simtest::kAllyOfA, 30.0f);
    EXPECT_FALSE(Live(*allied, owner));
    const Squad* friends = Troop(1, simtest::kAllyOfA, 8.0f);
    EXPECT_TRUE(Live(*allied, owner));
    EXPECT_TRUE(Live(*allied, ConstOwnerPointer(Member(squad))));
    EXPECT_FALSE(Live(*enemy, owner));
    // Seven units on the other side of the member at x 0, which is within the limit. Until now the
    // enemy form was refused although allies were near.
    Troop(1, simtest::kEnemy, -7.0f);
    EXPECT_TRUE(Live(*enemy, owner));
    // The distance of 1000 covers everything that was spawned, so only the two missing flags can
    // be the cause of the refusal.
    EXPECT_FALSE(Live(*neither, owner));
    EXPECT_FALSE(Live(*allied, ConstOwnerPointer(far)));     // 22 from the nearest
    EXPECT_FALSE(Live(*enemy, ConstOwnerPointer(friends)));  // the enemy is 15 away

    const ConstOwnerPointer player(sim.world.GetPlayerFromID(simtest::kPlayerA));
    // Six failing checks, three for the player and three for the empty owner, must leave a single
    // error line. The same check can run many times in a match and would otherwise flood the log.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(Live(*allied, player));
        EXPECT_FALSE(Live(*allied, ConstOwnerPointer()));
    }
    const auto errors = capture.Matching("Invalid owner pointer type!");
    // The size is asserted first because the next line reads the first element.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("sbps\\test"), std::string::npos) << errors[0];
    EXPECT_TRUE(Record(*neither));
}
// Levelling answers on top of the simulation's.
class LevelledQueries final : public ModPrerequisiteOwnerQueries
{
public:
    std::optional<LevelingPoints> GetLevelingPoints(const ConstOwnerPointer& owner) const override
    {
        // Only a squad gets a level. The test below also expects real levels for an entity and a
        // player, so the requirement must have found the squad before it asks here.
        if (owner.GetKind() != OwnerPointer::OP_Squad)
        {
            return std::nullopt;
        }
        LevelingPoints points;
        points.level = level;
        return points;
    }
    // Read again at every query, so a test can change it between checks without installing the
    // object again.
    uint32_t level = 0;
};

// Hero level: without keys only level 0 holds ("maximum_level" defaults to 0); the player's
// first entity decides; a player without entities fails; records fail and name the text.
TEST_F(PrerequisiteKindsTest, PlayerHeroLevel)
{
    // Only the levelling answer is replaced and everything else comes from the simulation. The
    // object is local, so the normal queries are put back at the end of the test before it is
    // destroyed.
    LevelledQueries queries;
    PrerequisiteOwnerQueries::Install(&queries);
    const auto none = LoadOne(R"(<requirements\required_player_hero_level> {})");
    const auto band = LoadOne(R"(<requirements\required_player_hero_level> {
        minimum_level = 2, maximum_level = 4 })");
    const Squad* hero = Troop(1);
    // The same hero seen as a squad, as an entity and through its player. All three must give the
    // same answer at every level.
    const ConstOwnerPointer owners[] = {
        ConstOwnerPointer(hero), ConstOwnerPointer(Member(hero)),
        ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kPlayerA))};
    // Both limits of the band belong to it: 2 and 4 hold, 1 and 5 fail.
    const struct
    {
        uint32_t level;
        bool none;
        bool band;
    } cases[] = {
        {0, true, false}, {1, false, false}, {2, false, true}, {4, false, true}, {5, false, false}};
    for (const auto& c : cases)
    {
        queries.level = c.level;
        for (const ConstOwnerPointer& owner : owners)
        {
            EXPECT_EQ(Live(*none, owner), c.none) << c.level;
            EXPECT_EQ(Live(*band, owner), c.band) << c.level;
        }
    }
    queries.level = 0;
    // The enemy player has no entities here. Level 0 would satisfy the requirement, so the refusal
    // comes from having nobody to measure.
    EXPECT_FALSE(Live(*none, ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kEnemy))));
    std::vector<LocString> texts;
    EXPECT_FALSE(none->IsSatisfiedByRecord(PrerequisiteRecord{}, -1, &texts));
    EXPECT_EQ(texts.size(), 1u);
    PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
}

// Convert target: the list is checked for the owner's squad, player or entity; an entity
// without squad promoted to its squad is checked as the empty owner.
TEST_F(PrerequisiteKindsTest, ConvertTargetPromotesTheOwner)
{
    // The inner executer type works as a probe. It holds only for one kind of owner and so shows
    // what the outer requirement handed down.
    const auto toSquad = LoadOne(R"(<requirements\required_convert_target> {
        target_promotion = "squad", sub_requirements = {
            <requirements\required_executer_type> { type_owner = "squad" } } })");
    // The type "invalid" matches the empty owner. It makes a promotion that found no squad visible
    // as a success instead of one more refusal. The capital letter also shows that the promotion's
    // name ignores case.
    const auto toEmpty = LoadOne(R"(<requirements\required_convert_target> {
        target_promotion = "Squad", sub_requirements = {
            <requirements\required_executer_type> { type_owner = "invalid" } } })");
    const auto toPlayer = LoadOne(R"(<requirements\required_convert_target> {
        target_promotion = "player", sub_requirements = {
            <requirements\required_executer_type> { type_owner = "player" } } })");
    // Without a promotion the owner is passed on as it is, so an entity probe accepts the loner
    // and refuses the squad.
    const auto kept = LoadOne(R"(<requirements\required_convert_target> {
        sub_requirements = { <requirements\required_executer_type> { type_owner = "entity" } } })");
    EXPECT_EQ(dynamic_cast<const ConvertTargetPrerequisite&>(*kept).GetPromotion(),
              ConvertTargetPrerequisite::kNone);
    const Squad* squad = Troop(2);
    const Entity* member = Member(squad);
    const Entity* loner = sim.Spawn(Unit("loner"), simtest::kPlayerA, 40, 40);
    // The member becomes its squad and passes. The loner has no squad, becomes the empty owner and
    // fails here, while the probe for an empty owner accepts it.
    EXPECT_TRUE(Live(*toSquad, ConstOwnerPointer(member)));
    EXPECT_FALSE(Live(*toSquad, ConstOwnerPointer(loner)));
    EXPECT_TRUE(Live(*toEmpty, ConstOwnerPointer(loner)));
    EXPECT_FALSE(Live(*toEmpty, ConstOwnerPointer(member)));
    EXPECT_TRUE(Live(*toPlayer, ConstOwnerPointer(member)));
    EXPECT_TRUE(Live(*toPlayer, ConstOwnerPointer(squad)));
    EXPECT_TRUE(Live(*kept, ConstOwnerPointer(loner)));
    EXPECT_FALSE(Live(*kept, ConstOwnerPointer(squad)));
    // A record has no owner to promote, so the inner list is answered as any record check would
    // answer it: the squad type holds and the entity type fails.
    EXPECT_TRUE(Record(*toSquad));  // executer type squad holds in records
    EXPECT_FALSE(Record(*kept));
}

// "not" of an empty list fails, "and" and "or" of empty lists hold, an unknown or too long
// operation fails; the operations ignore case.
TEST_F(PrerequisiteKindsTest, ExpressionsOverEmptyListsAndBadOperations)
{
    ContentCapture capture;
    // The order of these six entries is also the order of the expected answers below. The two very
    // long operation words must be refused like any other unknown one.
    const PrerequisiteList list = LoadList(R"(
        <requirements\required_unary_expr> { operation = "not", requirements = {} },
        <requirements\required_binary_expr> { operation = "AND", requirements_lhs = {},
                                               requirements_rhs = {} },
        <requirements\required_binary_expr> { operation = "or", requirements_lhs = {},
                                               requirements_rhs = {} },
        <requirements\required_binary_expr> { operation = "xor", requirements_lhs = {},
                                               requirements_rhs = {} },
        <requirements\required_binary_expr> { operation = "andandandandandandandandandandand",
                                               requirements_lhs = {}, requirements_rhs = {} },
        <requirements\required_unary_expr> { operation = "notnotnotnotnotnotnotnotnotnotnot",
                                              requirements = {} },
    )");
    ASSERT_EQ(list.size(), 6u);
    // An empty list holds, so "not" turns it into a failure while "and" and "or" find both sides
    // holding. The last three have no usable operation and fail, live and in records alike.
    const bool expected[] = {false, true, true, false, false, false};
    const Squad* squad = Troop(1);
    for (size_t i = 0; i < list.size(); ++i)
    {
        EXPECT_EQ(Live(*list[i], ConstOwnerPointer(squad)), expected[i]) << i;
        EXPECT_EQ(Record(*list[i]), expected[i]) << i;
    }
    EXPECT_EQ(dynamic_cast<const BinaryExprPrerequisite&>(*list[1]).GetOperation(),
              BinaryExprPrerequisite::kAnd);
    // The two binary faults are "xor" and the long word. The long "not" is the one unary fault, as
    // the first entry loaded properly.
    EXPECT_EQ(capture.Count("Loading error in binary target validation, bad type name"), 2u);
    EXPECT_EQ(capture.Count("Loading error in unary target validation, bad type name"), 1u);
}

// `levels` requirements nested inside one another: squad-type-and-upgrade entries hold the next
// one as their "squad_type" table (one table per level, so the tree allows deep chains), the
// last an executer type.
std::string Chain(int levels)
{
    // For 3 levels this writes two openings, the executer type, and two closing brackets. For 1
    // level it is the executer type alone.
    std::string text;
    for (int i = 1; i < levels; ++i)
    {
        text += R"(<requirements\required_squad_type_and_upgrade> { squad_type = )";
    }
    text += R"(<requirements\required_executer_type> { type_owner = "squad" })";
    for (int i = 1; i < levels; ++i)
    {
        text += " }";
    }
    return text;
}

// Nesting: 32 levels load whole; a 33rd level is left out with one warning naming the blueprint
// and its place, and the entries after the deep one still load.
TEST_F(PrerequisiteKindsTest, NestingIsBoundedAt32Levels)
{
    // The pair 32 and 33 marks the exact limit. At 60 levels there is still one warning and not
    // one for each surplus level, because loading stops going deeper at the first level that is
    // refused.
    const struct
    {
        int levels;
        size_t warnings;
    } cases[] = {{32, 0}, {33, 1}, {60, 1}};
    for (const auto& c : cases)
    {
        // A new capture for each case lets the count start at zero.
        ContentCapture capture;
        const PrerequisiteList list =
            LoadList(Chain(c.levels) +
                     R"(, <requirements\required_executer_type> { type_owner = "squad" })");
        // The outermost entry survives even when its inside was cut off, and the entry behind it
        // is not lost, so the list has two members in all three cases.
        ASSERT_EQ(list.size(), 2u) << c.levels;
        const auto warnings = capture.Matching("Requirements nested deeper than 32 levels");
        ASSERT_EQ(warnings.size(), c.warnings) << c.levels;
        if (c.warnings != 0)
        {
            EXPECT_NE(warnings[0].find("sbps\\test"), std::string::npos) << warnings[0];
            EXPECT_NE(warnings[0].find(".squad_type"), std::string::npos) << warnings[0];
        }
        EXPECT_EQ(list[0]->GetKindBit(), PK_SquadTypeAndUpgrade);
        EXPECT_EQ(list[1]->GetKindBit(), PK_ExecuterType) << c.levels;
    }
}

// A squad-type-and-upgrade entry without its upgrade part fails every check and leaves the
// reader where it was: the entries after it load from their own tables.
TEST_F(PrerequisiteKindsTest, AMissingPartKeepsTheFollowingEntries)
{
    ContentCapture capture;
    // The first entry names a squad type but no upgrade. If its failed load left the reader inside
    // one of its tables, the next two entries would be read from the wrong place.
    const PrerequisiteList list = LoadList(R"(
        <requirements\required_squad_type_and_upgrade> { squad_type = <requirements\required_squad_type> {} },
        <requirements\required_executer_type> { type_owner = "squad" },
        <requirements\required_number_of_squad_members> { number_of_members = 2 })");
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1]->GetKindBit(), PK_ExecuterType);
    // The value 2 was written in the third entry. Reading it back shows that this entry took its
    // own number instead of keeping a default.
    EXPECT_EQ(dynamic_cast<const NumberOfSquadMemberPrerequisite&>(*list[2]).GetNumber(), 2);
    EXPECT_EQ(capture.Count("Either the required squad or required upgrade couldn't be loaded"),
              1u);
    // The squad has the 2 members that the third entry asks for, but the incomplete first entry is
    // refused in any case.
    EXPECT_FALSE(Live(*list[0], ConstOwnerPointer(Troop(2))));
}

// Ratio: with one complete HQ a barracks may be made while the player has 0 or 1 (refused at
// 2); an HQ under construction does not count; another player's HQ does not count.
TEST_F(PrerequisiteKindsTest, RatioOfBarracksPerHeadquarters)
{
    const PropertyBagGroup* hq = sim.blueprints.Make("ebps\\hq", {"health_ext"});
    const PropertyBagGroup* barracks = sim.blueprints.Make("ebps\\barracks", {"health_ext"});
    ContentCapture capture;
    // The text loads as a ratio requirement, which the kind bit confirms. The two counts are given
    // under different keys and are read back below as 2 for this structure and 1 for the required
    // one.
    const auto loaded = LoadOne(R"(<requirements\required_upgrade_typo> {
        required_structure_name = "ebps\hq", required_structure_count = 1,
        this_structure_count = 2 })");
    ASSERT_EQ(loaded->GetKindBit(), PK_Ratio);
    // The blueprints of this match are made in code, so the name resolves to nothing here.
    EXPECT_EQ(capture.Count("Warning: required_structure_name is referencing something that "
                            "doesn't exist or load (ebps\\hq)"),
              1u);
    // The loaded requirement is constant and has no blueprint, since its name could not be found.
    // A copy is made so that the headquarters blueprint can be set on it.
    auto ratio =
        std::make_shared<RatioPrerequisite>(dynamic_cast<const RatioPrerequisite&>(*loaded));
    ratio->SetBlueprint(hq);
    EXPECT_EQ(ratio->GetMode(), RatioPrerequisite::kRatio);
    EXPECT_EQ(ratio->GetCountA(), 2);
    EXPECT_EQ(ratio->GetCountB(), 1);
    const ConstOwnerPointer player(sim.world.GetPlayerFromID(simtest::kPlayerA));
    // The barracks is passed as the subject, meaning the thing about to be made. Everything is
    // captured by reference, so each call sees the world as it stands at that moment.
    auto allowed = [&]
    { return ratio->IsSatisfiedByOwner(player, barracks, 1, PrerequisiteCaller::kSimulation); };
    EXPECT_FALSE(allowed());  // no HQ
    Entity* building = sim.Spawn(hq, simtest::kPlayerA, 0, 0);
    // The enemy's headquarters has no construction extension and would satisfy the ratio if it
    // were counted. The next check is still refused, so only the player's own building matters.
    sim.Spawn(hq, simtest::kEnemy, 50, 50);
    // The raw pointer is taken before ownership moves to the controller, because the test changes
    // the remaining construction time twice afterwards.
    auto construction = std::make_unique<ConstructionExt>(*building->GetController());
    ConstructionExt* site = construction.get();
    building->GetController()->AddExtension(std::move(construction));
    site->SetConstructionLeft(5.0f);
    EXPECT_FALSE(allowed());  // under construction
    site->SetConstructionLeft(0.0f);
    EXPECT_TRUE(allowed());  // 0 barracks
    sim.Spawn(barracks, simtest::kPlayerA, 10, 0);
    EXPECT_TRUE(allowed());  // 1 barracks
    sim.Spawn(barracks, simtest::kPlayerA, 20, 0);
    EXPECT_FALSE(allowed());  // 2 barracks
    // Without a subject there is nothing to limit and the ratio holds, although two barracks have
    // just been refused. Without an owner it fails, as nobody's buildings can be counted.
    EXPECT_TRUE(ratio->IsSatisfiedByOwner(player, nullptr, 1, PrerequisiteCaller::kSimulation));
    EXPECT_FALSE(ratio->IsSatisfiedByOwner(ConstOwnerPointer(), barracks, 1,
                                           PrerequisiteCaller::kSimulation));
    EXPECT_TRUE(Record(*ratio));
}

// "entity_type" alone counts the player's entities of that unit type, complete or not; with a
// blueprint the blueprint counts; an unknown type is reported. The texts: mode 0 the blueprint's
// screen name, mode 2 the cap and the squad's screen name.
TEST_F(PrerequisiteKindsTest, RatioByEntityTypeAndItsTexts)
{
    // The files are written first, the family manager is created next and the blueprints are
    // loaded last. The other tests built on a folder keep this order and destroy the manager at
    // their end, so that the next test can create its own.
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "type_unit_class = { \"line\", \"hq\" }\n");
    folder.Write("EBPs/keep.attr",
                 "type_ext = { unit_type_list = { \"hq\" } }\n"
                 "ui_ext = { screen_name = \"Keep\" }\n");
    folder.Write("SBPs/guard.attr",
                 "squad_formation_ext = {}\n"
                 "squad_ui_ext = { screen_name = \"Guard\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    std::vector<uint8_t> bytes;
    std::string error;
    // The text for the cap is compiled into a string table in memory and loaded under the name
    // "ratio", which is also the name used to unload it at the end.
    ASSERT_TRUE(loc::StringTableSource::Compile("9109975\tAt most %1% of %2%\n", bytes, &error));
    ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "ratio", &error)) << error;
    const PropertyBagGroup* keep = PropertyBagGroupManager::Instance()->GetGroup("ebps\\keep");
    ASSERT_NE(keep, nullptr);
    ContentCapture capture;
    // The same template gives a health requirement when it is empty. With keys for a blueprint, a
    // type or a cap it loads as a ratio requirement, and the reference casts below would throw if
    // it did not.
    const auto byType = LoadOne(R"(<requirements\required_health> {
        entity_blueprint_name = "", entity_type = "HQ" })");
    const auto byName = LoadOne(R"(<requirements\required_health> {
        entity_blueprint_name = "ebps\keep", entity_type = "hq" })");
    const auto unknown = LoadOne(R"(<requirements\required_health> {
        entity_blueprint_name = "", entity_type = "castle" })");
    const auto cap = LoadOne(R"(<requirements\required_health> {
        squad_name = "sbps\guard", max_squad_cap = 1200 })");
    EXPECT_EQ(capture.Count("Warning: squad_name is referencing something that doesn't exist "
                            "or load (castle)"),
              1u);
    // The type list is "line", "hq", so "HQ" becomes index 1 regardless of case. A name that is
    // not in the list becomes -1.
    EXPECT_EQ(dynamic_cast<const RatioPrerequisite&>(*byType).GetEntityType(), 1);
    EXPECT_EQ(dynamic_cast<const RatioPrerequisite&>(*unknown).GetEntityType(), -1);
    const ConstOwnerPointer player(sim.world.GetPlayerFromID(simtest::kPlayerA));
    // A type without any entity of the player is refused, so this form asks for at least one to
    // exist.
    EXPECT_FALSE(Live(*byType, player));
    EXPECT_TRUE(Live(*unknown, player));  // neither a blueprint nor a type
    Entity* building = sim.Spawn(keep, simtest::kPlayerA, 0, 0);
    auto construction = std::make_unique<ConstructionExt>(*building->GetController());
    // The time is set before the pointer is moved away, since the local one is null afterwards.
    // The building stays unfinished for the two checks that follow.
    construction->SetConstructionLeft(5.0f);
    building->GetController()->AddExtension(std::move(construction));
    EXPECT_TRUE(Live(*byType, player));   // the type counts unfinished buildings
    EXPECT_FALSE(Live(*byName, player));  // the blueprint counts complete ones only

    LocString text;
    // The text comes from the screen name of the blueprint. The form that only has a type has no
    // blueprint to name, and its text is empty.
    byName->GetFailureText(text, player);
    EXPECT_EQ(Localizer::LocString2String(text), "Keep");
    byType->GetFailureText(text, player);
    EXPECT_TRUE(text.IsEmpty());
    cap->GetFailureText(text, player);
    // The number is written with a thousands separator and the name is the squad's screen name,
    // put into the two places of the loaded string.
    EXPECT_EQ(Localizer::LocString2String(text), "At most 1,200 of Guard");
    // The string table and the family manager are shared by the whole process. Left behind, they
    // would change what later tests find.
    Localizer::ResUnload("ratio");
    FamilyManager::Destroy();
}

// Upgrade counts on top of the simulation's answers.
class UpgradeQueries final : public ModPrerequisiteOwnerQueries
{
public:
    int32_t CountUpgrades(int32_t, const PropertyBagGroup&, const ConstOwnerPointer&,
                          bool withInProgress) const override
    {
        // Queued upgrades are added only when the caller asks for those in progress. The case with
        // one queued upgrade below can therefore be refused only if the requirement does ask for
        // them.
        return applied + (withInProgress ? queued : 0);
    }
    int32_t applied = 0;
    int32_t queued = 0;
};

// Caps: "max_squad_cap" 3 allows 0 to 2 squads; "max_cap" 1 with an upgrade subject allows it
// while the upgrade is neither applied nor queued; a bad blueprint name is reported.
TEST_F(PrerequisiteKindsTest, SquadAndUpgradeCaps)
{
    ContentCapture capture;
    UpgradeQueries queries;
    PrerequisiteOwnerQueries::Install(&queries);
    const PropertyBagGroup* troop = sim.SquadBlueprint("sbps\\troop");
    // Built on the stack for this test alone. It has to outlive the checks that pass its address
    // as the subject.
    PropertyBagGroup armour("upgrade\\armour", "upgrade\\armour", 5, 0);
    armour.SetLoadComplete();
    const PropertyBagGroup* upgrade = &armour;
    const auto loaded = LoadOne(R"(<requirements\required_health> {
        squad_name = "sbps\troop", max_squad_cap = 3 })");
    // The loaded name finds nothing in this match, so a copy is given the troop blueprint by hand
    // before it can count squads.
    auto squadCap =
        std::make_shared<RatioPrerequisite>(dynamic_cast<const RatioPrerequisite&>(*loaded));
    squadCap->SetBlueprint(troop);
    EXPECT_EQ(squadCap->GetMode(), RatioPrerequisite::kSquadCap);
    // No upgrade is named, so the one passed as the subject is counted.
    const auto upgradeCap = LoadOne(R"(<requirements\required_squad_upgrade> { max_cap = 1 })");
    const auto missing =
        LoadOne(R"(<requirements\required_health> { structure_name = "ebps\gone" })");
    EXPECT_EQ(
        capture.Count("Warning: structure_name is referencing something that doesn't exist or "
                      "load (ebps\\gone)"),
        1u);
    const ConstOwnerPointer player(sim.world.GetPlayerFromID(simtest::kPlayerA));
    // A single entity serves as the owner, which shows that the caps are counted for the player
    // behind it.
    const Entity* unit = sim.Spawn(Unit("trooper"), simtest::kPlayerA, 90, 90);
    // The check comes before a squad is created, so the loop variable is the number of squads that
    // exist. With a cap of 3, the counts 0, 1 and 2 leave room for one more and 3 does not.
    for (int squads = 0; squads < 4; ++squads)
    {
        EXPECT_EQ(squadCap->IsSatisfiedByOwner(ConstOwnerPointer(unit), troop, 1,
                                               PrerequisiteCaller::kSimulation),
                  squads < 3)
            << squads;
        sim.world.CreateSquad(troop, simtest::kPlayerA);
    }
    const struct
    {
        int32_t applied;
        int32_t queued;
        bool allowed;
    } cases[] = {{0, 0, true}, {1, 0, false}, {0, 1, false}};
    // One upgrade, applied or queued, is already as many as the cap of 1 allows, so only the first
    // case leaves room.
    for (const auto& c : cases)
    {
        queries.applied = c.applied;
        queries.queued = c.queued;
        EXPECT_EQ(upgradeCap->IsSatisfiedByOwner(ConstOwnerPointer(unit), upgrade, 1,
                                                 PrerequisiteCaller::kSimulation),
                  c.allowed)
            << c.applied << c.queued;
    }
    // The last case left one queued upgrade behind, which would be refused with a subject. Without
    // a subject the cap has nothing to count and holds.
    EXPECT_TRUE(
        upgradeCap->IsSatisfiedByOwner(player, nullptr, 1, PrerequisiteCaller::kSimulation));
    EXPECT_TRUE(Live(*missing, player));  // mode 0 without a blueprint
    // The local query object is about to go out of scope, so the permanent one is installed again
    // first.
    PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
}

// "check_teammates": the squad cap counts the squads of every player in the game on the owner's
// game team; other teams and players out of the game do not count, the neutral team counts none.
TEST_F(PrerequisiteKindsTest, SquadCapOverTeammates)
{
    const PropertyBagGroup* troop = sim.SquadBlueprint("sbps\\troop");
    const auto loaded = LoadOne(R"(<requirements\required_health> {
        squad_name = "sbps\troop", max_squad_cap = 3, check_teammates = true })");
    auto team =
        std::make_shared<RatioPrerequisite>(dynamic_cast<const RatioPrerequisite&>(*loaded));
    team->SetBlueprint(troop);
    const ConstOwnerPointer owner(sim.world.GetPlayerFromID(simtest::kPlayerA));
    const auto allows = [&] { return Live(*team, owner); };
    // The owner and the ally share game team 1 and the enemy is alone on team 2. The table is read
    // anew at each check, so replacing it later takes effect at once.
    sim.rules.teams = {{simtest::kPlayerA, 1}, {simtest::kAllyOfA, 1}, {simtest::kEnemy, 2}};
    sim.world.CreateSquad(troop, simtest::kPlayerA);
    sim.world.CreateSquad(troop, simtest::kAllyOfA);
    // Three enemy squads would fill the cap by themselves. The next check still holds, so they
    // cannot have been counted.
    for (int i = 0; i < 3; ++i)
    {
        sim.world.CreateSquad(troop, simtest::kEnemy);
    }
    EXPECT_TRUE(allows());  // 2 of 3
    // The owner has one squad and the ally now has two, which makes 3 and leaves no room. The
    // owner's squads alone would never reach the cap in this test.
    sim.world.CreateSquad(troop, simtest::kAllyOfA);
    EXPECT_FALSE(allows());  // 3 of 3
    Player* ally = sim.world.GetPlayerFromID(simtest::kAllyOfA);
    // Taking the ally out of the game removes two squads from the sum, which leaves 1 of 3. The
    // ally is put back afterwards so that the team changes below are tested on their own.
    ally->SetOutOfGame(true);
    EXPECT_TRUE(allows());
    ally->SetOutOfGame(false);
    sim.rules.teams = {{simtest::kPlayerA, 10000}, {simtest::kAllyOfA, 10000}};
    EXPECT_TRUE(allows());    // the neutral team counts nothing
    sim.rules.teams.clear();  // every player a team of its own
    EXPECT_TRUE(allows());
}

// Entity modifier 5 is enabled for the entities listed.
class EnabledModifiers final : public BlueprintCostModifiers
{
public:
    bool IsEntityModifierEnabled(const Entity* entity, uint32_t index, bool) const override
    {
        // Any index other than 5 is refused, so a requirement that resolved its name to the wrong
        // modifier would fail. Null is tested before the ID is read.
        return index == 5 && entity != nullptr && enabled.count(entity->GetID()) != 0;
    }
    std::set<uint32_t> enabled;
};

// Modifier enabled: by name or path; every member of a squad (an empty squad holds); an unknown
// name never holds.
TEST_F(PrerequisiteKindsTest, ModifierEnabledForEveryMember)
{
    EnabledModifiers modifiers;
    BlueprintCostModifiers::Install(&modifiers);
    // The name is taken from the index instead of being spelled out, so the test and the fake
    // answer above always speak of the same modifier.
    const std::string name(GetEntityModifierName(5));
    const auto byPath =
        LoadOne(R"(<requirements\required_modifier> { modifier = ")" + name + R"(" })");
    // Keeps what follows the last backslash. If there is none, rfind gives npos, adding 1 wraps it
    // to 0 and the whole name is used.
    const auto byName = LoadOne(R"(<requirements\required_modifier> { modifier = ")" +
                                name.substr(name.rfind('\\') + 1) + R"(" })");
    const auto unknown = LoadOne(R"(<requirements\required_modifier> { modifier = "wings" })");
    EXPECT_EQ(dynamic_cast<const ModifierEnabledPrerequisite&>(*byName).GetModifier(), 5u);
    const Squad* squad = Troop(2);
    const Squad* empty = sim.world.CreateSquad(sim.SquadBlueprint("empty"), simtest::kPlayerA);
    // With only the first member enabled, that entity passes and its squad fails. Once the second
    // is added the squad passes too, so one enabled member is not enough.
    modifiers.enabled.insert(Member(squad, 0)->GetID());
    EXPECT_TRUE(Live(*byPath, ConstOwnerPointer(Member(squad, 0))));
    EXPECT_FALSE(Live(*byPath, ConstOwnerPointer(squad)));
    modifiers.enabled.insert(Member(squad, 1)->GetID());
    EXPECT_TRUE(Live(*byName, ConstOwnerPointer(squad)));
    // With no members there is none that lacks the modifier, so the empty squad holds.
    EXPECT_TRUE(Live(*byName, ConstOwnerPointer(empty)));
    EXPECT_FALSE(Live(*unknown, ConstOwnerPointer(squad)));
    EXPECT_FALSE(Live(*byName, ConstOwnerPointer(sim.world.GetPlayerFromID(simtest::kPlayerA))));
    EXPECT_FALSE(Record(*byName));
    // The modifiers object is local and must not stay installed after the test.
    BlueprintCostModifiers::Install(nullptr);
}

// Local entity: squad members of the blueprint for entity and squad owners, all the player's
// entities for a player owner, within the bounds; an entity without squad fails.
TEST_F(PrerequisiteKindsTest, LocalEntityCounts)
{
    const PropertyBagGroup* trooper = Unit("trooper");
    const PropertyBagGroup* sergeant = Unit("sergeant");
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("troop"), trooper, simtest::kPlayerA, 2, 0, 0);
    // The pointer cast gives null for any other kind, which the next line turns into a readable
    // failure.
    const auto bounded = std::dynamic_pointer_cast<const LocalEntityPrerequisite>(LoadOne(
        R"(<requirements\required_local_entity> { minimum_allowed = 1, maximum_allowed = 2 })"));
    ASSERT_NE(bounded, nullptr);
    // Two copies share the bounds 1 and 2 and differ only in the blueprint they count. The entry
    // itself names none.
    auto sergeants = std::make_shared<LocalEntityPrerequisite>(*bounded);
    sergeants->SetEntity(sergeant);
    auto troopers = std::make_shared<LocalEntityPrerequisite>(*bounded);
    troopers->SetEntity(trooper);
    const ConstOwnerPointer player(sim.world.GetPlayerFromID(simtest::kPlayerA));
    // The squad holds no sergeant, which is below the minimum of 1. Its two troopers are exactly
    // the maximum and still pass.
    EXPECT_FALSE(Live(*sergeants, ConstOwnerPointer(squad)));
    EXPECT_TRUE(Live(*troopers, ConstOwnerPointer(Member(squad))));
    EXPECT_TRUE(Live(*troopers, player));
    // The added sergeant makes the count 1 and meets the minimum. The squad then has three
    // members, but the trooper count stays at 2 because members of another blueprint are left out.
    squad->AddEntity(*sim.Spawn(sergeant, simtest::kPlayerA, 3, 0));
    EXPECT_TRUE(Live(*sergeants, ConstOwnerPointer(squad)));
    // The squad's own count stays at 2 and passes, while the player now has 3 and is over the
    // maximum. This is what separates a squad owner from a player owner.
    sim.Spawn(trooper, simtest::kPlayerA, 30, 0);  // a third trooper outside the squad
    EXPECT_TRUE(Live(*troopers, ConstOwnerPointer(squad)));
    EXPECT_FALSE(Live(*troopers, player));
    // A lone trooper belongs to no squad whose members could be counted, so it fails although it
    // has the right blueprint itself.
    EXPECT_FALSE(Live(*troopers, ConstOwnerPointer(sim.Spawn(trooper, simtest::kPlayerA, 40, 0))));
    EXPECT_FALSE(Record(*troopers));  // a record without squad blueprint counts 0
}

// Bad values: one content warning naming the blueprint and the key, the default kept, and the
// rest of the list still loads.
TEST_F(PrerequisiteKindsTest, BadValuesKeepTheirDefaults)
{
    // Each entry gives one key a value of the wrong type, and the second column is the key that
    // the warning has to name.
    const struct
    {
        const char* entry;
        const char* key;
    } cases[] = {
        {R"(<requirements\required_random> { chance = "often" })", "chance"},
        {R"(<requirements\required_number_of_squad_members> { number_of_members = true })",
         "number_of_members"},
        {R"(<requirements\required_health> { level = "low" })", "level"},
        {R"(<requirements\required_unit_nearby> { allied = 1 })", "allied"},
        {R"(<requirements\required_player_hero_level> { maximum_level = "high" })",
         "maximum_level"},
    };
    const Squad* squad = Troop(8);
    for (const auto& c : cases)
    {
        // Opened anew for each entry, so that exactly one line is expected, whatever the entries
        // before it reported.
        ContentCapture capture;
        const PrerequisiteList list =
            LoadList(std::string(c.entry) +
                     R"(, <requirements\required_executer_type> { type_owner = "squad" })");
        // The faulty entry must stay in the list together with the good one behind it. A bad value
        // costs only that value and not the requirement.
        ASSERT_EQ(list.size(), 2u) << c.entry;
        const auto lines = capture.Lines();
        ASSERT_EQ(lines.size(), 1u) << c.entry;
        EXPECT_NE(lines[0].find("sbps\\test"), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.key), std::string::npos) << lines[0];
        EXPECT_TRUE(Live(*list[1], ConstOwnerPointer(squad))) << c.entry;
    }
    // The defaults answer as written: chance 0 never holds, 8 members hold, 10 % health.
    const PrerequisiteList defaults = LoadList(std::string(cases[0].entry) + "," + cases[1].entry);
    // Both faulty values fall back to what an entry without the key would have. The squad was
    // given 8 members because that is the size the default accepts.
    EXPECT_FALSE(Live(*defaults[0], ConstOwnerPointer(squad)));
    EXPECT_TRUE(Live(*defaults[1], ConstOwnerPointer(squad)));
}

// Record checks skip excluded kinds: 0x100000 leaves out the weapon set-up requirement (which no
// record meets) and nothing else.
TEST_F(PrerequisiteKindsTest, RecordChecksSkipExcludedKinds)
{
    const PrerequisiteList list = LoadList(R"(
        <requirements\required_is_weapon_setup> {},
        <requirements\required_executer_type> { type_owner = "squad", reason = "display" })");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->GetKindBit(), PK_IsWeaponSetup);
    const PrerequisiteRecord record;
    // The weapon entry fails for this empty record, so the list can hold only when that kind is
    // left out. Excluding nothing, or only the executer type, makes the list fail.
    EXPECT_TRUE(CheckPrerequisiteListForRecord(list, record, PK_IsWeaponSetup, -1));
    EXPECT_FALSE(CheckPrerequisiteListForRecord(list, record, 0, -1));
    EXPECT_FALSE(CheckPrerequisiteListForRecord(list, record, PK_ExecuterType, -1));
    // This is the only call of the group with reason mask 1. Leaving the weapon kind out lets the
    // list hold, and the call after it shows that 0x800 alone does not.
    EXPECT_TRUE(CheckPrerequisiteListForRecord(list, record, PK_IsWeaponSetup | 0x800, 1));
    EXPECT_FALSE(CheckPrerequisiteListForRecord(list, record, 0x800, 1));
    // The display entry counts for masks 2 and -1, not for 1.
    const PrerequisiteList display{list[1]};
    // An entity owner fails the executer type whenever it is really looked at. A true answer below
    // therefore means that the mask skipped the entry, and a false one that it was checked.
    const ConstOwnerPointer entity(Member(Troop(1)));
    EXPECT_TRUE(CheckPrerequisiteListForOwner(display, nullptr, entity, 1));
    EXPECT_FALSE(CheckPrerequisiteListForOwner(display, nullptr, entity, 2));
    EXPECT_FALSE(CheckPrerequisiteListForOwner(display, nullptr, entity, -1));
}

// Sim vars: the comparison codes, an unknown comparison never holds, an unknown variable never
// holds; a usage-only requirement holds in a display record check, a record without table
// fails; the five templates give the five scopes; live owners without tables fail.
TEST_F(PrerequisiteKindsTest, SimVarComparisons)
{
    // The five entries follow the order of the scope table below, and the loop compares them by
    // index.
    const PrerequisiteList list = LoadList(R"(
        <requirements\required_sim_var> { sim_variable = "morale", comparison = "LESS", value = 3 },
        <requirements\required_entity_sim_var> { comparison = "about" },
        <requirements\required_squad_sim_var> { reason = "usage" },
        <requirements\required_player_sim_var> {},
        <requirements\required_entity_sim_var_is_player_id> {})");
    ASSERT_EQ(list.size(), 5u);
    const SimVarPrerequisite::Scope scopes[] = {
        SimVarPrerequisite::kOwn, SimVarPrerequisite::kEntity, SimVarPrerequisite::kSquad,
        SimVarPrerequisite::kPlayer, SimVarPrerequisite::kEntityIsPlayerID};
    for (size_t i = 0; i < list.size(); ++i)
    {
        const auto& simVar = dynamic_cast<const SimVarPrerequisite&>(*list[i]);
        EXPECT_EQ(simVar.GetScope(), scopes[i]) << i;
        EXPECT_EQ(simVar.GetVariable(), -1) << i;  // no name table in this match
        // No family manager exists here, so not even the name "morale" can be resolved. With
        // variable -1 every live check fails, whatever the comparison.
        EXPECT_FALSE(Live(simVar, ConstOwnerPointer(Troop(1)))) << i;
    }
    EXPECT_EQ(dynamic_cast<const SimVarPrerequisite&>(*list[0]).GetComparison(),
              SimVarPrerequisite::kLess);
    EXPECT_EQ(dynamic_cast<const SimVarPrerequisite&>(*list[1]).GetComparison(),
              SimVarPrerequisite::kUnknown);
    SimVarCont table;
    // Variable 0 holds 2, which is less than 3. If an unresolved name were taken as index 0, the
    // first requirement would hold by mistake.
    table.values.push_back({0u, 2.0f});
    PrerequisiteRecord record;
    record.simVars = &table;
    for (const auto& requirement : list)
    {
        EXPECT_FALSE(requirement->IsSatisfiedByRecord(record, -1, nullptr));
    }
    // The third entry has the usage reason only, so a display check passes over it and holds even
    // with an empty record. With every reason asked for it is checked and fails, because the
    // record has no table.
    EXPECT_TRUE(
        list[2]->IsSatisfiedByRecord(PrerequisiteRecord{}, Prerequisite::kReasonDisplay, nullptr));
    EXPECT_FALSE(list[2]->IsSatisfiedByRecord(PrerequisiteRecord{}, -1, nullptr));
}

// Live checks read the tables entities and squads keep in their modifier extensions: the
// owner's own, its entity's and its squad's; an owner without the extension fails.
TEST_F(PrerequisiteKindsTest, SimVarLiveChecksReadTheOwnersTables)
{
    // Defines "morale" as variable 0 and "charge" as variable 1. The tables further down are
    // filled by these indexes.
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "sim_variable = { \"morale\", \"charge\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    const auto own = LoadOne(R"(<requirements\required_sim_var> {
        sim_variable = "charge", comparison = "greater_or_equal", value = 2 })");
    const auto entity = LoadOne(R"(<requirements\required_entity_sim_var> {
        sim_variable = "charge", comparison = "equal", value = 3 })");
    const auto squad = LoadOne(R"(<requirements\required_squad_sim_var> {
        sim_variable = "charge", comparison = "equal", value = 2 })");
    // Both the member and its squad get a modifier extension and so a table each. That lets the
    // test store different values in the two.
    const PropertyBagGroup* unit = sim.blueprints.Make("zealot", {"modifier_ext"});
    Squad* zealots = sim.SpawnSquad(sim.SquadBlueprint("zealots", {"squad_modifier_ext"}), unit,
                                    simtest::kPlayerA, 1, 0.0f, 0.0f);
    Entity* member = Member(zealots);
    // The queries hand out the table as read-only. The cast gives the test a way to write into the
    // very table that the live checks read.
    const auto table = [](const ConstOwnerPointer& owner)
    { return const_cast<SimVarCont*>(PrerequisiteOwnerQueries::Instance().GetSimVars(owner)); };
    ASSERT_NE(table(ConstOwnerPointer(member)), nullptr);
    ASSERT_NE(table(ConstOwnerPointer(zealots)), nullptr);
    // Nothing has been stored for the variable yet, so it reads as 0 and is below the 2 that is
    // asked for.
    EXPECT_FALSE(Live(*own, ConstOwnerPointer(zealots)));  // unset: 0
    // The squad gets 2 and the member 3. Asking the member for exactly 3 in its entity's table and
    // exactly 2 in its squad's can both hold only if each scope reads its own table.
    table(ConstOwnerPointer(zealots))->GetOrInsert(1) = 2.0f;
    table(ConstOwnerPointer(member))->GetOrInsert(1) = 3.0f;
    EXPECT_TRUE(Live(*own, ConstOwnerPointer(zealots)));
    EXPECT_TRUE(Live(*own, ConstOwnerPointer(member)));
    EXPECT_TRUE(Live(*entity, ConstOwnerPointer(member)));
    EXPECT_TRUE(Live(*squad, ConstOwnerPointer(member)));
    EXPECT_FALSE(Live(*entity, ConstOwnerPointer(zealots)));  // a squad owner has no entity
    // An ordinary squad is made without the extension. The query gives null for it, and the
    // requirement answers with a refusal instead of reading a value of 0.
    Squad* plain = Troop(1);
    EXPECT_EQ(table(ConstOwnerPointer(plain)), nullptr);
    EXPECT_FALSE(Live(*own, ConstOwnerPointer(plain)));
    EXPECT_EQ(table(ConstOwnerPointer()), nullptr);
    FamilyManager::Destroy();
}

// With the "sim_variable" names: the current value (0 when unset, the last entry when one is
// listed twice) against the blueprint's value, and the stored target's validity.
TEST(SimVarPrerequisite, ComparesTheRecordsTable)
{
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "sim_variable = { \"morale\", \"charge\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    SimVarCont table;
    // Variable 1 is listed twice, as 1 and then as 5. The first case asks for exactly 5 and so
    // shows which of the two is used.
    table.values.push_back({1u, 1.0f});
    table.values.push_back({1u, 5.0f});  // the later entry counts
    // A target that was just constructed is not valid. It stays so for the whole table of cases
    // and gets a position only afterwards.
    table.targets.push_back({1u, Target()});
    PrerequisiteRecord record;
    record.simVars = &table;
    // Several cases separate look-alikes. "morale" has no entry and equals 0, while "courage" is
    // no known variable and fails the same comparison. "less_than" is not a known word, so it
    // fails although 5 is below 9. A variable without a stored target counts as having an invalid
    // one.
    const struct
    {
        const char* comparison;
        const char* variable;
        float value;
        bool holds;
    } cases[] = {
        {"equal", "charge", 5, true},
        {"less", "charge", 5, false},
        {"less_or_equal", "CHARGE", 5, true},
        {"greater", "charge", 4, true},
        {"greater_or_equal", "charge", 6, false},
        {"not_equal", "charge", 5, false},
        {"equal", "morale", 0, true},
        {"equal", "courage", 0, false},
        {"target_value_is_valid", "charge", 0, false},
        {"target_value_is_invalid", "charge", 0, true},
        {"target_value_is_invalid", "morale", 0, true},
        {"less_than", "charge", 9, false},
    };
    for (const auto& c : cases)
    {
        // The entry is put together from the case's parts. std::to_string writes the number with
        // six decimals, so 5 becomes 5.000000 in the text.
        const auto requirement =
            LoadOne(std::string(R"(<requirements\required_sim_var> { comparison = ")") +
                    c.comparison + R"(", sim_variable = ")" + c.variable + R"(", value = )" +
                    std::to_string(c.value) + " }");
        EXPECT_EQ(requirement->IsSatisfiedByRecord(record, -1, nullptr), c.holds)
            << c.comparison << " " << c.variable;
    }
    // The record points at this table and does not copy it, so giving the stored target a position
    // is seen by the next check.
    table.targets.back().second.SetPosition({1.0f, 0.0f, 1.0f});
    const auto valid = LoadOne(R"(<requirements\required_sim_var> {
        comparison = "target_value_is_valid", sim_variable = "charge" })");
    EXPECT_TRUE(valid->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(Record(*valid));  // no table
    FamilyManager::Destroy();
}

// Squad types: the base squad blueprint's loadout type against the list; an unknown name is
// reported and stands for type 0; a failed record check names the requirement.
TEST(SquadTypePrerequisite, ListedTypesOfTheSquadBlueprint)
{
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "squad_type = { \"line\", \"elite\", \"hero\" }\n");
    // The listed types give "line" index 0, "elite" 1 and "hero" 2. This blueprint is of type 1
    // and the next one of type 0.
    folder.Write("SBPs/guard.attr",
                 "squad_formation_ext = {}\n"
                 "squad_loadout_ext = { squad_type = \"elite\" }\n");
    folder.Write("SBPs/militia.attr",
                 "squad_formation_ext = {}\n"
                 "squad_loadout_ext = { squad_type = \"line\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    const PropertyBagGroup* guard = PropertyBagGroupManager::Instance()->GetGroup("sbps\\guard");
    const PropertyBagGroup* militia =
        PropertyBagGroupManager::Instance()->GetGroup("sbps\\militia");
    ASSERT_NE(guard, nullptr);
    ASSERT_NE(militia, nullptr);
    ContentCapture capture;
    // The guard's type is the second name in this list and is written in capitals, so both the
    // search through the list and the case rule are used.
    const auto elite = LoadOne(R"(<requirements\required_squad_type> {
        type_list = { "hero", "ELITE" } })");
    const auto unknown = LoadOne(R"(<requirements\required_squad_type> {
        type_list = { "dragons" } })");
    EXPECT_EQ(capture.Count("Invalid squad_type, default to 0."), 1u);
    // With type 0 in its list the faulty requirement behaves as if "line" had been written. It
    // refuses the guard and accepts the militia further down.
    EXPECT_EQ(dynamic_cast<const SquadTypePrerequisite&>(*unknown).GetTypes(),
              std::vector<int32_t>{0});
    PrerequisiteRecord record;
    record.baseSquad = guard;
    std::vector<LocString> texts;
    EXPECT_TRUE(elite->IsSatisfiedByRecord(record, -1, &texts));
    EXPECT_FALSE(unknown->IsSatisfiedByRecord(record, -1, &texts));
    // Both checks were given the same list, but only the refused one added to it. A requirement
    // that holds leaves the texts alone.
    EXPECT_EQ(texts.size(), 1u);
    record.baseSquad = militia;
    EXPECT_FALSE(elite->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_TRUE(unknown->IsSatisfiedByRecord(record, -1, nullptr));
    // Without a base squad there is no type to compare, so the check fails.
    EXPECT_FALSE(Record(*elite));  // no blueprint
    FamilyManager::Destroy();
}

// The failure text names the listed types by the squad tuning's names, in list order, with the
// separator (string 38071 and a blank) between two names; the restricted form writes only the
// types of the given set.
TEST(SquadTypePrerequisite, TheTextNamesTheListedTypes)
{
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "squad_type = { \"line\", \"elite\", \"hero\" }\n");
    folder.Write("Tuning/tuning.attr", "squad = {}\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    // The squad tuning's names by type index (set here: the fixture's string table is empty).
    const PropertyBagGroup* tuning = GetTuningGroup();
    ASSERT_NE(tuning, nullptr);
    auto* names = const_cast<ModTuning::SquadInfo*>(Query<ModTuning::SquadInfo>(*tuning));
    ASSERT_NE(names, nullptr);
    // The position in this list is the type index: 12001 names "line", 12002 "elite" and 12003
    // "hero".
    names->squadTypeNames = {Localizer::GetString(12001), Localizer::GetString(12002),
                             Localizer::GetString(12003)};
    const auto loaded = LoadOne(R"(<requirements\required_squad_type> {
        type_list = { "hero", "line", "elite" } })");
    const auto& listed = dynamic_cast<const SquadTypePrerequisite&>(*loaded);
    const std::u16string separator = Localizer::GetString(38071).GetText() + u" ";
    const auto name = [](uint32_t id) { return Localizer::GetString(id).GetText(); };
    LocString text;
    listed.GetFailureText(text, ConstOwnerPointer());
    // The requirement lists hero, line and elite, that is the types 2, 0 and 1, so the names must
    // come out as 12003, 12001 and 12002.
    EXPECT_EQ(text.GetText(), name(12003) + separator + name(12001) + separator + name(12002));
    // The set {1, 0} is given with elite first, yet line comes first in the text, because the
    // order is the requirement's and not the set's. A single name gets no separator, and an empty
    // set gives an empty text.
    const struct
    {
        std::vector<int32_t> shown;
        std::u16string text;
    } cases[] = {
        {{1, 0}, name(12001) + separator + name(12002)},
        {{2}, name(12003)},
        {{}, u""},
    };
    for (const auto& c : cases)
    {
        listed.GetRestrictedTypeText(text, c.shown);
        EXPECT_EQ(text.GetText(), c.text) << c.shown.size();
    }
    FamilyManager::Destroy();
}

// The campaign screens' predicate names only the squad types the campaign's squads have, in
// a squad-type requirement and inside a squad-type-and-upgrade one; it takes the front end's
// kinds and always gives its own texts.
TEST(SquadTypePrerequisite, TheCampaignPredicateNamesOnlyTheCampaignsTypes)
{
    ContentCapture capture;
    testsupport::BlueprintFolder folder;
    folder.Write("attributes.attr", "squad_type = { \"line\", \"elite\", \"hero\" }\n");
    folder.Write("Tuning/tuning.attr", "squad = {}\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    folder.Load();
    const PropertyBagGroup* tuning = GetTuningGroup();
    ASSERT_NE(tuning, nullptr);
    // Constness is cast away because the loaded tuning is handed out read-only while the test has
    // to put names in.
    auto* names = const_cast<ModTuning::SquadInfo*>(Query<ModTuning::SquadInfo>(*tuning));
    ASSERT_NE(names, nullptr);
    names->squadTypeNames = {Localizer::GetString(12001), Localizer::GetString(12002),
                             Localizer::GetString(12003)};
    const auto listed = LoadOne(R"(<requirements\required_squad_type> {
        type_list = { "hero", "line", "elite" } })");
    // Its type list leaves out the hero and puts elite before line. The two requirements therefore
    // give different texts for the same campaign squads.
    const auto combined = LoadOne(R"(<requirements\required_squad_type_and_upgrade> {
        squad_type = <requirements\required_squad_type> { type_list = { "elite", "line" } },
        squad_upgrade = <requirements\required_player_upgrade> { is_present = false } })");
    const auto chance = LoadOne(R"(<requirements\required_random> { chance = 1.0 })");
    ASSERT_TRUE(listed != nullptr && combined != nullptr && chance != nullptr);
    const std::u16string separator = Localizer::GetString(38071).GetText() + u" ";
    const auto name = [](uint32_t id) { return Localizer::GetString(id).GetText(); };
    // With the squads {2, 1} the first requirement names hero and elite, the second only elite, as
    // it does not list heroes. With {1, 0, 0} each keeps its own order, and the repeated 0 is
    // named once.
    const struct
    {
        std::vector<int32_t> squads;
        std::u16string listedText;
        std::u16string combinedText;
    } cases[] = {
        {{0}, name(12001), name(12001)},
        {{2, 1}, name(12003) + separator + name(12002), name(12002)},
        {{1, 0, 0}, name(12001) + separator + name(12002), name(12002) + separator + name(12001)},
        {{}, u"", u""},
    };
    for (const auto& c : cases)
    {
        const CampaignFrontendRequirementsTextPredicate predicate(c.squads);
        EXPECT_EQ(predicate.GetText(*listed, ConstOwnerPointer()).GetText(), c.listedText)
            << c.squads.size();
        EXPECT_EQ(predicate.GetText(*combined, ConstOwnerPointer()).GetText(), c.combinedText)
            << c.squads.size();
        EXPECT_TRUE(predicate.HasOwnText());
        EXPECT_TRUE(predicate.Accepts(*listed));
        EXPECT_TRUE(predicate.Accepts(*combined));
        // The random requirement is not one of the kinds this predicate takes, whatever squads the
        // campaign has.
        EXPECT_FALSE(predicate.Accepts(*chance));
    }
    EXPECT_FALSE(GetFrontendRequirementsTextPredicate().HasOwnText());
    FamilyManager::Destroy();
}

// An achievement service that knows some achievements once its statistics arrived.
class FakeAchievements final : public Net::AchievementInterface
{
public:
    // What the service would report for one achievement. An entry can be prepared before the
    // service is ready, and until then it cannot be seen from outside.
    struct Known
    {
        std::u16string displayName;
        std::u16string description;
        bool unlocked = false;
        bool hasProgress = false;
        int32_t current = 0;
        int32_t maximum = 0;
    };

    void BeginLoad() override {}
    void EndLoad() override {}
    void Load(const char*, const char*, int32_t, int32_t) override {}
    void LoadAchievement(const char*) override {}
    // Decides when the answers begin: each lookup below goes through Find, which gives nothing
    // until this flag is set.
    bool AreStatsReady() override { return ready.load(); }
    void RequestStats() override { ++requests; }
    void Grant(const char*) override {}
    void Clear(const char*) override {}
    void SetProgressOrGrant(const char*, int32_t) override {}
    void SetProgress(const char*, int32_t) override {}
    // The output is written only when the achievement is known, so a caller must look at the
    // return value before using it. The other lookups follow the same rule.
    bool GetAchievementInfo(const char* id, bool& hasProgress) override
    {
        const Known* found = Find(id);
        if (found != nullptr)
        {
            hasProgress = found->hasProgress;
        }
        return found != nullptr;
    }
    bool IsAchieved(const char* id, bool& achieved) override
    {
        const Known* found = Find(id);
        if (found != nullptr)
        {
            achieved = found->unlocked;
        }
        return found != nullptr;
    }
    // Refuses in every case, so a requirement that wants progress has to use the range query
    // below.
    bool GetProgress(const char*, int32_t&) override { return false; }
    bool GetProgressRange(const char* id, int32_t& minimum, int32_t& maximum,
                          int32_t& current) override
    {
        const Known* found = Find(id);
        if (found == nullptr)
        {
            return false;
        }
        // Progress starts at 0 here, and the current value is handed out as stored, even when it
        // is above the maximum.
        minimum = 0;
        maximum = found->maximum;
        current = found->current;
        return true;
    }
    bool GetName(const char* id, char16_t* buffer, int32_t length) override
    {
        const Known* found = Find(id);
        return found != nullptr && Copy(found->displayName, buffer, length);
    }
    bool GetDescription(const char* id, char16_t* buffer, int32_t length) override
    {
        const Known* found = Find(id);
        return found != nullptr && Copy(found->description, buffer, length);
    }
    void FetchIcon(const char*) override {}

    // Atomic because one thread sets it while another reads it. The map is not protected, so it
    // has to be filled before the flag is set and left alone while the other thread runs.
    std::atomic<bool> ready{false};
    std::atomic<int> requests{0};
    std::map<std::string, Known> known;

private:
    const Known* Find(const char* id) const
    {
        if (!ready.load())
        {
            return nullptr;
        }
        // The returned pointer leads into the map and stays good while the entry exists, since a
        // std::map does not move its elements when others are added.
        const auto found = known.find(id);
        return found != known.end() ? &found->second : nullptr;
    }
    static bool Copy(const std::u16string& text, char16_t* buffer, int32_t length)
    {
        // The terminator needs one more place. The eight characters of "Ten Wins" fit a buffer of
        // 9 and are refused for one of 8, and in that case nothing is written.
        if (static_cast<int32_t>(text.size()) >= length)
        {
            return false;
        }
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = u'\0';
        return true;
    }
};

// Installs the fake service for as long as the object lives. The member is built before the
// constructor body runs and destroyed after the destructor body, so the installed pointer does not
// outlive the service. Tests declare it ahead of their requirements, which are then destroyed
// first.
class InstalledAchievements
{
public:
    InstalledAchievements() { Net::AchievementInterface::Install(&service); }
    ~InstalledAchievements() { Net::AchievementInterface::Install(nullptr); }
    FakeAchievements service;
};

// The statistics' answer; `otherType`: an achievement event of another type (an icon).
Net::AchievementEvent AchievementEvent(bool success, bool otherType = false)
{
    return Net::AchievementEvent(
        otherType ? Net::AchievementEvent::AET_Icon : Net::AchievementEvent::AET_Loaded,
        success ? 1 : 0);
}

// Offline, an achievement never blocks a live check and blocks every record check; its text
// names the achievement it could not find.
TEST(AchievementPrerequisite, OfflineItNeverBlocksPlay)
{
    // No service is installed in this test. The interface can still be asked and reports that its
    // statistics are not ready.
    const auto requirement = LoadOne(R"(<requirements\required_achievement> {
        achievement_name = "win_ten" })");
    ASSERT_NE(requirement, nullptr);
    const auto& achievement = dynamic_cast<const AchievementPrerequisite&>(*requirement);
    EXPECT_EQ(achievement.GetState(), AchievementPrerequisite::kNotAsked);
    EXPECT_FALSE(Net::AchievementInterface::Get().AreStatsReady());  // never, offline
    // Not even an owner is needed, since the live check does not depend on one. The record check
    // below gives the opposite answer for the same state.
    EXPECT_TRUE(requirement->IsSatisfiedByOwner(ConstOwnerPointer(), nullptr, -1,
                                                PrerequisiteCaller::kSimulation));
    EXPECT_FALSE(Record(*requirement));
    LocString text;
    requirement->GetFailureText(text, ConstOwnerPointer());
    EXPECT_EQ(Localizer::LocString2String(text), "REQUIRES INVALID ACHIEVEMENT ID <win_ten>");
    EXPECT_EQ(achievement.GetProgressFraction(), 0.0f);
    EXPECT_TRUE(achievement.GetProgressText().IsEmpty());
    // Loading the requirement registered it as a listener. The count of exactly 1 also shows that
    // requirements from earlier tests have removed themselves.
    EXPECT_EQ(Net::ListenerRegistry::Instance().GetListenerCount(Net::kListenerAchievement), 1u);
}

// The answer arrives on the network's thread while the checks read: the state goes 0 -> 2 and
// never back, the texts arrive whole; an event of another type and later failures change
// nothing.
TEST(AchievementPrerequisite, DeliveredFromAnotherThread)
{
    InstalledAchievements installed;
    FakeAchievements::Known known;
    known.displayName = u"Ten Wins";
    known.description = u"Win ten matches";
    known.unlocked = true;
    known.hasProgress = true;
    // The current value is above the maximum on purpose. 12 of 10 would be 1.2, and the fraction
    // read further down has to stop at 1.
    known.current = 12;
    known.maximum = 10;
    installed.service.known["win_ten"] = known;
    const PrerequisiteList list = LoadList(R"(
        <requirements\required_achievement> { achievement_name = "win_ten" },
        <requirements\required_achievement> { achievement_name = "lose_one" })");
    ASSERT_EQ(list.size(), 2u);
    // The statistics are not there yet, so each of the two requirements asked for them once while
    // it was loading.
    EXPECT_EQ(installed.service.requests.load(), 2);
    const auto& win = dynamic_cast<const AchievementPrerequisite&>(*list[0]);
    const auto& lose = dynamic_cast<const AchievementPrerequisite&>(*list[1]);

    std::thread network(
        [&installed]
        {
            Net::ListenerRegistry::Dispatch(AchievementEvent(true, true));  // ignored
            // The flag is set before the loaded event goes out, because the requirement asks the
            // service for its details in answer to that event. The other way round it would find
            // nothing.
            installed.service.ready = true;
            Net::ListenerRegistry::Dispatch(AchievementEvent(true));
            Net::ListenerRegistry::Dispatch(AchievementEvent(false));
        });
    int32_t seen = AchievementPrerequisite::kNotAsked;
    // Runs until the answer has arrived and reads everything while the other thread may be
    // delivering it. The state is compared with the last one seen to catch a step back, and the
    // name must be either missing or complete.
    while (seen != AchievementPrerequisite::kKnown)
    {
        const int32_t state = win.GetState();
        EXPECT_GE(state, seen);
        seen = state;
        const std::string name = Localizer::LocString2String(win.GetDisplayName());
        EXPECT_TRUE(name.empty() || name == "Ten Wins") << name;
        // The live check has to hold at every moment, before the answer as well as after it.
        EXPECT_TRUE(list[0]->IsSatisfiedByOwner(ConstOwnerPointer(), nullptr, -1,
                                                PrerequisiteCaller::kPresentation));
    }
    // From here on only this thread is left, so the remaining values can be compared exactly.
    network.join();
    EXPECT_EQ(Localizer::LocString2String(win.GetDescription()), "Win ten matches");
    EXPECT_TRUE(Record(*list[0]));
    EXPECT_FLOAT_EQ(win.GetProgressFraction(), 1.0f);
    // The service has no entry for this one, so even a successful answer leaves it waiting, and
    // the record check below still refuses it.
    EXPECT_EQ(lose.GetState(), AchievementPrerequisite::kAsked);  // unknown to the service
    EXPECT_FALSE(Record(*list[1]));
    // A failure that comes late must not undo what is already known.
    Net::ListenerRegistry::Dispatch(AchievementEvent(false));
    EXPECT_EQ(win.GetState(), AchievementPrerequisite::kKnown);
}

// Made when the statistics are there already: a locked achievement blocks records and names
// itself until its grant arrives.
TEST(AchievementPrerequisite, AGrantUnlocksAKnownAchievement)
{
    InstalledAchievements installed;
    // Set before the requirement is loaded, so it can take its details at once. That is why the
    // number of requests is still 0 below.
    installed.service.ready = true;
    FakeAchievements::Known known;
    known.displayName = u"Ten Wins";
    installed.service.known["win_ten"] = known;
    const auto requirement = LoadOne(R"(<requirements\required_achievement> {
        achievement_name = "win_ten" })");
    ASSERT_NE(requirement, nullptr);
    EXPECT_EQ(installed.service.requests.load(), 0);
    std::vector<LocString> texts;
    EXPECT_FALSE(requirement->IsSatisfiedByRecord(PrerequisiteRecord{}, -1, &texts));
    EXPECT_EQ(texts.size(), 1u);

    // Changing the service alone is not noticed. The two events after it must not unlock the
    // requirement either, as one names another achievement and the other reports a failed grant.
    installed.service.known["win_ten"].unlocked = true;
    Net::ListenerRegistry::Dispatch(Net::AchievementGrantedEvent("lose_one", true));
    Net::ListenerRegistry::Dispatch(Net::AchievementGrantedEvent("win_ten", false));
    EXPECT_FALSE(Record(*requirement));
    // The right name together with success is what finally changes the answer.
    Net::ListenerRegistry::Dispatch(Net::AchievementGrantedEvent("win_ten", true));
    EXPECT_TRUE(Record(*requirement));
}
// Through the network manager's object, made on the main thread: a requirement loaded on a
// loader thread asks nothing of the service there; its first read on the main thread takes the
// achievement from the service.
TEST(AchievementPrerequisite, MadeOnALoaderThreadItResolvesOnTheMainThread)
{
    class ReadyService final : public Net::AchievementService
    {
    public:
        bool AreStatsReady() override { return true; }
        void RequestStats() override { ++requests; }
        // Only "win_ten" is known here, and the return value says so. The flag is set to 0 in
        // either case.
        bool HasProgress(const char* id, int32_t& flag) override
        {
            flag = 0;
            return std::string(id) == "win_ten";
        }
        bool IsGranted(const char*, bool& granted) override
        {
            granted = true;
            return true;
        }
        // A plain integer is enough because the request is meant to be sent from the main thread
        // only, where it is also read.
        int requests = 0;
    };
    ReadyService service;
    // Made on this thread, which it then treats as the main one. Calls from the loader thread are
    // held back by it and do not go straight to the service.
    Net::AchievementInternal achievements(&service);
    Net::AchievementInterface::Install(&achievements);
    std::shared_ptr<const Prerequisite> requirement;
    std::thread loader(
        [&requirement]
        {
            requirement = LoadOne(R"(<requirements\required_achievement> {
                achievement_name = "win_ten" })");
        });
    // The requirement is written by the other thread and may be read only after this join.
    loader.join();
    ASSERT_NE(requirement, nullptr);
    const auto& achievement = dynamic_cast<const AchievementPrerequisite&>(*requirement);
    // Although the service is ready, nothing was taken from it on the loader thread. The request
    // is waiting in the queue instead.
    EXPECT_EQ(achievement.GetState(), AchievementPrerequisite::kNotAsked);
    EXPECT_EQ(achievements.GetDeferredCount(), 1u);  // the request for the statistics
    // This first read is what makes the requirement look up its achievement. It holds because the
    // service reports it as granted, and the state has moved to known by the next line.
    EXPECT_TRUE(Record(*requirement));
    EXPECT_EQ(achievement.GetState(), AchievementPrerequisite::kKnown);
    EXPECT_EQ(service.requests, 1);
    // Taken out before the local object and its service are destroyed.
    Net::AchievementInterface::Install(nullptr);
}

// Extension answers a test sets: every entity and squad answers alike.
class ExtensionAnswers final : public PrerequisiteOwnerQueries
{
public:
    // Each answer returns a field that the test fills in and ignores which entity or squad it was
    // asked about. A value left empty stands for an extension that is missing.
    std::optional<int32_t> GetEntityElement(const Entity&) const override { return element; }
    int32_t GetEntityCoverType(const Entity&) const override { return cover; }
    std::optional<int32_t> GetEntityCamouflageState(const Entity&) const override
    {
        return camouflage;
    }
    bool IsEntityInKnockback(const Entity&) const override { return knockedBack; }
    void GetEntityWeapons(const Entity&, std::vector<const WeaponBag*>& out) const override
    {
        // The weapons are added behind whatever the caller's list already holds, and the wargear
        // below is handled in the same way.
        out.insert(out.end(), weapons.begin(), weapons.end());
    }
    bool EntityHasSetupWeapon(const Entity&) const override { return hasSetupWeapon; }
    bool IsEntitySetupWeaponSetUp(const Entity&) const override { return setUp; }
    void GetEntityWargear(const Entity&, std::vector<const PropertyBagGroup*>& out) const override
    {
        out.insert(out.end(), wargear.begin(), wargear.end());
    }
    std::optional<int32_t> GetSquadCeaseFire(const Squad&) const override { return ceaseFire; }
    SquadActivity GetSquadActivity(const Squad&) const override { return activity; }
    bool IsSquadInBuilding(const Squad&) const override { return inBuilding; }
    const PropertyBagGroup* GetPlayerRace(const Player&) const override { return race; }
    std::optional<int32_t> GetHeldSlotItemCount(const ConstOwnerPointer&,
                                                const PropertyBagGroup&) const override
    {
        return slotItems;
    }

    // Untouched, these describe a unit without any of the extensions: no element, no cover, no
    // weapons, no wargear and an unknown cease-fire. A test case therefore has to set only what it
    // is about.
    std::optional<int32_t> element;
    int32_t cover = -1;
    std::optional<int32_t> camouflage;
    bool knockedBack = false;
    std::vector<const WeaponBag*> weapons;
    bool hasSetupWeapon = false;
    bool setUp = false;
    std::vector<const PropertyBagGroup*> wargear;
    std::optional<int32_t> ceaseFire;
    SquadActivity activity;
    bool inBuilding = false;
    const PropertyBagGroup* race = nullptr;
    std::optional<int32_t> slotItems;
};

// The blueprints the extension kinds name, in a database of their own.
class ExtensionKindsTest : public PrerequisiteKindsTest
{
protected:
    ExtensionKindsTest()
    {
        // The positions in these lists become the numbers used later: open ground is 0, light
        // cover 1 and heavy cover 2, while boots are tag 0 and the banner is tag 1.
        folder.Write("attributes.attr",
                     "type_cover = { \"tp_open\", \"tp_light\", \"tp_heavy\" }\n"
                     "wargear_tag = { \"boots\", \"banner\" }\n");
        folder.Write("RaceBPs/elves.attr", "race_bag = { race_id = 0 }\n");
        folder.Write("RaceBPs/orcs.attr", "race_bag = { race_id = 1 }\n");
        folder.Write("Slot_Item/flare.attr", "slot_item_bag = { item_uses = 3 }\n");
        folder.Write("weapons/Weapon_Family/artillery.attr", "weapon_family_bag = {}\n");
        // The three weapons are made to differ in what the requirements ask for. The cannon is in
        // the artillery family and responds instantly, the rifle does neither, and the mortar has
        // a set-up time.
        folder.Write(
            "weapons/Weapon/cannon.attr",
            "weapon_bag = { damage_hp = 40, behaviour = { is_instant_response_weapon = true },\n"
            "  weapon_family = \"weapons\\weapon_family\\artillery\" }\n");
        folder.Write("weapons/Weapon/rifle.attr", "weapon_bag = { damage_hp = 5 }\n");
        folder.Write("weapons/Weapon/mortar.attr",
                     "weapon_bag = { damage_hp = 60, setup = { duration = 2 } }\n");
        folder.Write("wargear/wargear/standard.attr", "wargear = { wargear_tag = \"banner\" }\n");
        folder.Write("wargear/wargear/sandals.attr", "wargear = { wargear_tag = \"boots\" }\n");
        EXPECT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        folder.Load();
    }
    // Runs before the base class takes out the queries and the world is destroyed.
    ~ExtensionKindsTest() override { FamilyManager::Destroy(); }
    // The names are given in lower case with backslashes, although the files were written with
    // capitals and slashes.
    static const PropertyBagGroup* Group(const char* name)
    {
        const PropertyBagGroup* group = PropertyBagGroupManager::Instance()->GetGroup(name);
        EXPECT_NE(group, nullptr) << name;
        return group;
    }
    // The blueprint must exist, because the result of the lookup is dereferenced at once.
    static const WeaponBag* Weapon(const char* name) { return Query<WeaponBag>(*Group(name)); }

    testsupport::BlueprintFolder folder;
};

// The kinds that read an extension: each is met, not met, and checked where the extension is
// missing (the simulation's own answers for a plain squad), and answers its records.
TEST_F(ExtensionKindsTest, EveryExtensionKindMetRefusedAndWithoutItsExtension)
{
    using Answers = ExtensionAnswers;
    // One row for each kind. The two functions fill a fresh set of answers so that the requirement
    // is met or refused, and the last two columns give the result from the simulation's own
    // queries and from an empty record. The refusing answer is often a near miss: 4 slot items
    // where 3 is the limit, or melee where the forced target belongs to combat in general.
    const struct
    {
        const char* entry;
        uint32_t kind;
        bool entityOwner;  // checked on the squad's first member, else on the squad
        void (*meet)(Answers&);
        void (*refuse)(Answers&);
        bool withoutExtension;
        bool record;
    } cases[] = {
        {R"(<requirements\required_element> { element = "support" })", PK_Element, true,
         [](Answers& a) { a.element = 1; }, [](Answers& a) { a.element = 0; }, false, false},
        {R"(<requirements\required_slot_item> { slot_item = "slot_item\flare", min_owned = 2,
            max_owned = 3 })",
         PK_SlotItem, false, [](Answers& a) { a.slotItems = 2; },
         [](Answers& a) { a.slotItems = 4; }, false, true},
        {R"(<requirements\required_in_cover> { cover_type_table = {
            cover_type_01 = "tp_heavy", cover_type_02 = "tp_light", cover_type_04 = "tp_open" } })",
         PK_InCover, false, [](Answers& a) { a.cover = 1; }, [](Answers& a) { a.cover = 0; }, false,
         true},
        {R"(<requirements\required_race> { race = "racebps\elves" })", PK_Race, false,
         [](Answers& a) { a.race = Group("racebps\\elves"); },
         [](Answers& a) { a.race = Group("racebps\\orcs"); }, false, false},
        {R"(<requirements\required_not_in_ceasefire> {})", PK_NotInCeaseFire, false,
         [](Answers& a) { a.ceaseFire = 0; }, [](Answers& a) { a.ceaseFire = 2; }, true, true},
        {R"(<requirements\required_not_in_building> {})", PK_NotInBuilding, false,
         [](Answers& a) { a.inBuilding = false; }, [](Answers& a) { a.inBuilding = true; }, true,
         true},
        {R"(<requirements\required_not_in_knockback> {})", PK_NotInKnockback, false,
         [](Answers& a) { a.knockedBack = false; }, [](Answers& a) { a.knockedBack = true; }, true,
         true},
        {R"(<requirements\required_weapon> { weapon = "weapons\weapon_family\artillery" })",
         PK_Weapon, false,
         [](Answers& a) {
             // The requirement names a weapon family and the fitting weapon comes second, so a
             // check that looked only at the first weapon would fail.
             a.weapons = {Weapon("weapons\\weapon\\rifle"), Weapon("weapons\\weapon\\cannon")};
         },
         [](Answers& a) { a.weapons = {Weapon("weapons\\weapon\\rifle")}; }, false, false},
        {R"(<requirements\required_heavy_weapon> {})", PK_HeavyWeapon, true,
         [](Answers& a) { a.hasSetupWeapon = true; }, [](Answers& a) { a.hasSetupWeapon = false; },
         false, false},
        {R"(<requirements\required_is_weapon_setup> { check_all_in_squad = true })",
         PK_IsWeaponSetup, true, [](Answers& a) { a.setUp = true; },
         [](Answers& a) { a.hasSetupWeapon = true; }, false, false},
        {R"(<requirements\required_combat> { stance = "melee", required_force_target = true })",
         PK_InCombat, false, [](Answers& a) { a.activity.melee = a.activity.meleeForced = true; },
         [](Answers& a) { a.activity.melee = a.activity.combat = a.activity.combatForced = true; },
         false, true},
        {R"(<requirements\required_is_infiltrated> {})", PK_IsInfiltrated, false,
         [](Answers& a) { a.camouflage = 3; }, [](Answers& a) { a.camouflage = 2; }, false, true},
        {R"(<requirements\required_wargear_tag> { wargear_tag = "banner" })", PK_WargearTag, false,
         [](Answers& a) {
             // The sandals come first and have the wrong tag, so the search has to go on to the
             // second piece.
             a.wargear = {Group("wargear\\wargear\\sandals"), Group("wargear\\wargear\\standard")};
         },
         [](Answers& a) { a.wargear = {Group("wargear\\wargear\\sandals")}; }, false, false},
    };
    const Squad* squad = Troop(2);
    for (const auto& c : cases)
    {
        const auto requirement = LoadOne(c.entry);
        ASSERT_NE(requirement, nullptr) << c.entry;
        EXPECT_EQ(requirement->GetKindBit(), c.kind) << c.entry;
        // Some kinds read the entity itself, so the row decides whether the first member or the
        // whole squad is asked.
        const ConstOwnerPointer owner =
            c.entityOwner ? ConstOwnerPointer(Member(squad)) : ConstOwnerPointer(squad);
        // Each iteration makes its own answers, so nothing set for one kind leaks into the next.
        // They are local, and the permanent queries are back in place before the iteration ends.
        Answers met;
        c.meet(met);
        PrerequisiteOwnerQueries::Install(&met);
        EXPECT_TRUE(Live(*requirement, owner)) << c.entry;
        Answers refused;
        c.refuse(refused);
        PrerequisiteOwnerQueries::Install(&refused);
        EXPECT_FALSE(Live(*requirement, owner)) << c.entry;
        PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
        // A plain squad without the extension in question. The kinds that begin with "not" hold in
        // that case, as nothing forbids them, while the others fail.
        EXPECT_EQ(Live(*requirement, owner), c.withoutExtension) << c.entry;
        EXPECT_EQ(Record(*requirement), c.record) << c.entry;
    }
    // A squad whose combat-stance extension is missing cannot tell its cease-fire: it fails.
    const auto ceaseFire = LoadOne(R"(<requirements\required_not_in_ceasefire> {})");
    ASSERT_NE(ceaseFire, nullptr);
    // The cease-fire is left empty here, which means unknown and not zero. The row in the table
    // above held because an ordinary squad does have a combat stance.
    Answers noStance;
    PrerequisiteOwnerQueries::Install(&noStance);
    EXPECT_FALSE(Live(*ceaseFire, ConstOwnerPointer(squad)));
    PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
}
// The kinds that read a record's weapons or wargear: a null entry is skipped, the rest decide.
TEST_F(ExtensionKindsTest, RecordsReadTheirWeaponsAndWargear)
{
    const auto family = LoadOne(R"(<requirements\required_weapon> {
        weapon = "weapons\weapon_family\artillery" })");
    const auto rifle =
        LoadOne(R"(<requirements\required_weapon> { weapon = "weapons\weapon\rifle" })");
    const auto instant = LoadOne(R"(<requirements\required_weapon> {
        require_instant_response_weapon = true })");
    const auto heavy = LoadOne(R"(<requirements\required_heavy_weapon> {})");
    const auto banner =
        LoadOne(R"(<requirements\required_wargear_tag> { wargear_tag = "banner" })");
    const auto race = LoadOne(R"(<requirements\required_race> { race = "racebps\elves" })");
    PrerequisiteRecord record;
    // A null entry in front of the real one shows that it is passed over and does not end the
    // search.
    record.weapons = {nullptr, Group("weapons\\weapon\\rifle")};
    // Wargear is kept in several lists. This one is at index 2 and the fitting piece is added at
    // index 0 later, so more than one list has to be read.
    record.wargear[2] = {nullptr, Group("wargear\\wargear\\sandals")};
    std::vector<LocString> texts;
    // The record has a plain rifle and sandals only. Only the requirement that names the rifle
    // itself can hold.
    EXPECT_FALSE(family->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_TRUE(rifle->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(instant->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(heavy->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_FALSE(banner->IsSatisfiedByRecord(record, -1, &texts));
    EXPECT_FALSE(race->IsSatisfiedByRecord(record, -1, &texts));
    // Only the last two checks were given the list, so the weapon refusals before them are not
    // counted.
    EXPECT_EQ(texts.size(), 2u);  // the tag's name and the race text
    // The cannon settles the family and the instant response, and the mortar the heavy weapon
    // through its set-up time. The rifle and the sandals stay in, so one fitting entry among
    // others is enough.
    record.weapons.push_back(Group("weapons\\weapon\\cannon"));
    record.weapons.push_back(Group("weapons\\weapon\\mortar"));
    record.wargear[0] = {Group("wargear\\wargear\\standard")};
    EXPECT_TRUE(family->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_TRUE(instant->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_TRUE(heavy->IsSatisfiedByRecord(record, -1, nullptr));
    EXPECT_TRUE(banner->IsSatisfiedByRecord(record, -1, nullptr));

    // Load-time faults: an unknown tag is reported, a weapon requirement naming nothing always
    // holds and says so.
    ContentCapture capture;
    const auto unknownTag =
        LoadOne(R"(<requirements\required_wargear_tag> { wargear_tag = "hat" })");
    const auto empty = LoadOne(R"(<requirements\required_weapon> {})");
    EXPECT_EQ(capture.Count("Invalid wargear_tag, default to 0."), 1u);
    EXPECT_EQ(capture.Count("Weapon attribute should not be empty."), 1u);
    // An unknown tag becomes 0, which is the tag of the boots in this folder.
    EXPECT_EQ(dynamic_cast<const WargearTagPrerequisite&>(*unknownTag).GetTag(), 0);
    // There is no weapon in this record and no owner in the next line, and the requirement holds
    // both times.
    EXPECT_TRUE(empty->IsSatisfiedByRecord(PrerequisiteRecord{}, -1, nullptr));
    EXPECT_TRUE(Live(*empty, ConstOwnerPointer()));
}

// Strategic-point health measures the structure that secures the point.
class SecuredPointQueries final : public ModPrerequisiteOwnerQueries
{
public:
    const Entity* GetStrategicPointEntity(const Entity& point) const override
    {
        // The parameter hides the member of the same name, hence the explicit this. Any other
        // entity gets null and is measured by its own health.
        return &point == this->point ? structure : nullptr;
    }
    const Entity* point = nullptr;
    const Entity* structure = nullptr;
};

// The simulation's own answers: cease-fire from the squad's combat stance, energy in percent of
// the squad's maximum, the health of a secured strategic point.
TEST_F(PrerequisiteKindsTest, SimulationAnswersCeaseFireEnergyAndPointHealth)
{
    const auto notInCeaseFire = LoadOne(R"(<requirements\required_not_in_ceasefire> {})");
    Squad* squad = Troop(2);
    // Every squad has a combat stance.
    SquadCombatStanceExt* held = GetSquadCombatStance(squad);
    ASSERT_NE(held, nullptr);
    EXPECT_TRUE(Live(*notInCeaseFire, ConstOwnerPointer(squad)));
    // From here on the squad is under a cease-fire, until the matching removal below. Its members
    // are refused along with it, so an entity owner is answered from its squad.
    held->AddCeaseFire();
    EXPECT_FALSE(Live(*notInCeaseFire, ConstOwnerPointer(squad)));
    EXPECT_FALSE(Live(*notInCeaseFire, ConstOwnerPointer(Member(squad))));
    held->RemoveCeaseFire();
    EXPECT_TRUE(Live(*notInCeaseFire, ConstOwnerPointer(Member(squad))));

    // The blueprint is handed out read-only, but the energy values have to be added to it. This
    // must happen before the squad is spawned, as the squad gets its energy from them.
    auto* mystic = const_cast<PropertyBagGroup*>(sim.blueprints.Make(
        "sbps\\mystic",
        {"squad_loadout_ext", "squad_ui_ext", "squad_formation_ext", "squad_energy_ext"}, 1));
    auto info = std::make_unique<SquadEnergyExtInfo>();
    info->startingEnergy = 50.0f;
    // Without regeneration the energy stays at exactly the value the loop sets.
    info->regenRate = 0.0f;
    mystic->AddBag(SquadEnergyExtInfo::kKey, std::move(info));
    Squad* casters = sim.SpawnSquad(mystic, Unit("caster"), simtest::kPlayerA, 1, 20.0f, 0.0f);
    SquadEnergyExt* pool = FindSquadEnergyExt(casters);
    ASSERT_NE(pool, nullptr);
    const auto half = LoadOne(R"(<requirements\required_energy> { measure = "percent",
        level = 0.5 })");
    const auto atMostHalf = LoadOne(R"(<requirements\required_energy> { measure = "percent",
        level = 0.5, cap = "max" })");
    // The maximum is 50, so 25 points are exactly half, and both the lower and the upper limit
    // accept them. 24 points pass only the upper limit, and 50 only the lower one.
    for (const auto& [points, atLeast] : {std::pair{25.0f, true}, {24.0f, false}, {50.0f, true}})
    {
        pool->SetEnergy(points);
        EXPECT_EQ(Live(*half, ConstOwnerPointer(casters)), atLeast) << points;
        EXPECT_EQ(Live(*atMostHalf, ConstOwnerPointer(casters)), points <= 25.0f) << points;
    }

    SecuredPointQueries queries;
    PrerequisiteOwnerQueries::Install(&queries);
    const auto low = LoadOne(R"(<requirements\required_health> { level = 0.5 })");
    Entity* point = sim.Spawn(Unit("point"), simtest::kPlayerA, 30.0f, 0.0f);
    Entity* bunker = sim.Spawn(Unit("bunker"), simtest::kPlayerA, 31.0f, 0.0f);
    // 20 of 100 points are 0.2 and below the level of 0.5, while the point itself keeps its full
    // 100.
    Health(bunker).SetHealth(20.0f);
    EXPECT_FALSE(Live(*low, ConstOwnerPointer(point)));  // the point itself is unhurt
    // Only now does the query name a structure for this point. The point's own health has not
    // changed, so the new answer comes from the bunker.
    queries.point = point;
    queries.structure = bunker;
    EXPECT_TRUE(Live(*low, ConstOwnerPointer(point)));
    PrerequisiteOwnerQueries::Install(&ModPrerequisiteOwnerQueries::Get());
}
// The simulation's list checks are tallied by kind, met and refused; presentation checks are
// not; the kinds that share a bit are named together.
TEST_F(PrerequisiteKindsTest, ListChecksAreTalliedByKind)
{
    // The order matters for the counts: a list stops at its first refusal, so a kind is tallied
    // only when all those before it were met.
    const PrerequisiteList list = LoadList(R"(
        <requirements\required_not_in_knockback> {},
        <requirements\required_executer_type> { type_owner = "squad" },
        <requirements\required_random> { chance = 1.0 })");
    ASSERT_EQ(list.size(), 3u);
    // The random requirement draws when the simulation checks it, so draws have to be allowed
    // first.
    sim.world.UnLockRandom();
    const Squad* squad = Troop(1);
    // The counts are kept for the whole process and already contain the checks of earlier tests.
    PrerequisiteCheckCounts::Reset();
    EXPECT_EQ(PrerequisiteCheckCounts::Describe(), "none");
    // The squad owner meets all three kinds. The entity owner below adds one met and one refused,
    // which makes the 5 checks in the description.
    EXPECT_TRUE(CheckPrerequisiteListForOwner(list, nullptr, ConstOwnerPointer(squad), -1));
    // An entity owner is refused by the executer type, so the random kind is not reached.
    EXPECT_FALSE(
        CheckPrerequisiteListForOwner(list, nullptr, ConstOwnerPointer(Member(squad)), -1));
    // The same refusal for presentation leaves the counts as they are. If it were tallied, the
    // executer type would show 2 refusals.
    EXPECT_FALSE(CheckPrerequisiteListForOwner(list, nullptr, ConstOwnerPointer(Member(squad)), -1,
                                               PrerequisiteCaller::kPresentation));
    const auto tallies = PrerequisiteCheckCounts::GetTallies();
    // The tallies come in an order of their own and not in that of the list, where the random
    // requirement was the last entry.
    ASSERT_EQ(tallies.size(), 3u);
    EXPECT_EQ(tallies[0].kind, PK_Random);
    EXPECT_EQ(tallies[0].met, 1u);
    EXPECT_EQ(tallies[1].kind, PK_NotInKnockback);
    EXPECT_EQ(tallies[1].met, 2u);
    EXPECT_EQ(tallies[2].kind, PK_ExecuterType);
    EXPECT_EQ(tallies[2].refused, 1u);
    EXPECT_EQ(PrerequisiteCheckCounts::Describe(),
              "5 checks; Random met 1; NotInBuilding/NotInKnockback met 2; ExecuterType met 1, "
              "refused 1");
    // Leaves no counts behind for the tests that follow.
    PrerequisiteCheckCounts::Reset();
    EXPECT_TRUE(PrerequisiteCheckCounts::GetTallies().empty());
}
}  // namespace
