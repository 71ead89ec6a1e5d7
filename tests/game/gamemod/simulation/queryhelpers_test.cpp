/*
 * Checks the answers of the entity and squad query helpers, the property bag queries and the
 * blueprint list reader, above all at their edges: null, empty, despawned or missing data. The
 * world tests make a blueprint, spawn entities or squads from it and pass them to the queries.
 * Where a state such as a past attack is needed, a fake record is installed on the controller and
 * its fields are written directly, so no fight has to be simulated. The last two tests need no
 * world: one builds its groups by hand, the other loads them from a written folder.
 */
#include "game/gamemod/simulation/queries/queryhelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/debug/fatalhandler.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/fakerecords.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/queries/healthrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
class QueryHelpersTest : public ::testing::Test
{
protected:
    // Adds movement and health to whatever bags the caller names; the vector is taken by value so
    // it can be extended here. The health tests count on the 100 hitpoints for their sums.
    const PropertyBagGroup* Unit(const char* name, std::vector<std::string> bags = {})
    {
        bags.push_back("moving_ext");
        bags.push_back("health_ext");
        const PropertyBagGroup* blueprint = sim.blueprints.Make(name, bags);
        sim.blueprints.SetValue(blueprint, "moving_ext", "speed_max", 2.0f);
        sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
        return blueprint;
    }
    simtest::SimWorld sim;
};

TEST_F(QueryHelpersTest, ADespawnedSquadIsAliveButNotSpawned)
{
    const PropertyBagGroup* unit = Unit("trooper");
    // Set on the blueprint, not on the members, and needed by the hunkering query near the end of
    // this test.
    sim.blueprints.SetValue(unit, "health_ext", "cause_squad_to_hunker", 1.0f);
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("troop"), unit, simtest::kPlayerA, 2, 0, 0);
    for (Entity* member : GetSquadMembers(squad, false))
    {
        // Install returns the new record, so the flag can be set in the same statement.
        simtest::Install<simtest::FakeHealth>(*member->GetController()).unconscious = true;
    }
    EXPECT_TRUE(IsAnySquadMemberAliveAndSpawned(squad));
    EXPECT_TRUE(IsAnySquadMemberUnconscious(squad));
    for (Entity* member : GetSquadMembers(squad, false))
    {
        // Despawned members still belong to the squad, which is why the queries below can disagree
        // about the same squad.
        sim.world.DespawnEntity(*member);
    }
    EXPECT_FALSE(IsAnySquadMemberAliveAndSpawned(squad));
    EXPECT_TRUE(IsAnySquadMemberAlive(squad));
    EXPECT_TRUE(IsSquadMobile(squad));  // no spawned member fails
    EXPECT_FALSE(IsAnySquadMemberUnconscious(squad));
    // Unlike the unconscious query just above, this one still counts members that are not spawned.
    EXPECT_TRUE(SquadHasHunkeringUnconsciousMember(squad));
    EXPECT_FALSE(IsSquadMoving(squad));
}

TEST_F(QueryHelpersTest, EmptyContainersAndNullObjects)
{
    // An "any" question over nothing is false and an "all" question over nothing is true. A null
    // entry is not skipped, though: a list holding only null counts as conscious.
    EXPECT_FALSE(IsAnyEntityConscious({}));
    EXPECT_TRUE(IsAnyEntityConscious({nullptr}));
    EXPECT_TRUE(AreAllEntitySquadsRetreating({}));
    EXPECT_EQ(FindHQEntity({}), nullptr);
    // Null counts as invincible, the same answer an entity gets once its health extension is
    // removed.
    EXPECT_TRUE(IsEntityInvincible(nullptr));
    EXPECT_TRUE(IsEntityInvincibleToTeamWeapons(nullptr));
    EXPECT_FALSE(IsEntityAliveAndSpawned(nullptr));
    EXPECT_FALSE(IsAnySquadMemberAlive(nullptr));
    EXPECT_TRUE(IsBlueprintWithoutPostureOrStructure(nullptr));
    EXPECT_EQ(GetEntityHealthFraction(nullptr), 0.0f);
    EXPECT_EQ(GetSquadLoadoutFill(nullptr), 0.0f);
    EXPECT_EQ(GetEntityMeleeExt(nullptr), nullptr);
    EXPECT_EQ(GetSquadLevelingExt(nullptr), nullptr);
    EXPECT_EQ(QueryEntityMeleeExtInfo(nullptr), nullptr);
    EXPECT_EQ(GetSquadCombatBehaviourExtInfo(nullptr), nullptr);
    // Starting at 1 shows that both totals are overwritten with 0 even when the call returns
    // false.
    float current = 1.0f;
    float bonus = 1.0f;
    EXPECT_FALSE(GetEntitiesHealthTotals({}, current, bonus));
    EXPECT_EQ(current + bonus, 0.0f);
    EXPECT_FALSE(IsEntityRevivableKind(nullptr));
}

TEST_F(QueryHelpersTest, AttackWindows)
{
    // Moves the clock on first, so that ticks as far back as now - 16 do not drop below zero when
    // they are cast to unsigned.
    for (int i = 0; i < 30; ++i)
    {
        sim.world.Simulate();
    }
    const auto now = static_cast<int32_t>(sim.world.GetTick());
    struct Case
    {
        int32_t tick;
        int32_t window;
        bool within;
    };
    // The window includes its last tick: an attack 3 ticks ago is within 3, one 4 ticks ago is
    // not. A negative window fails even for the current tick. Tick -1 stands for no attack, so
    // even a window of 1000 does not reach it.
    const Case cases[] = {
        {now, 0, true},      {now - 1, 0, false}, {now, -1, false},  {now - 3, 3, true},
        {now - 4, 3, false}, {-1, 0, false},      {-1, 1000, false},
    };
    Entity* entity = sim.Spawn(Unit("lone"), simtest::kPlayerA, 0, 0);
    auto& health = simtest::Install<simtest::FakeHealth>(*entity->GetController());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "tick " << c.tick << " window " << c.window);
        health.beAttackedTick = c.tick;
        EXPECT_EQ(WasEntityAttackedWithin(entity, c.window), c.within);
        EXPECT_EQ(IsEntityInCombatWithin(c.window, entity), c.within);  // no squad: its own
        // Only the tick of being attacked is set, and it must not count as attacking.
        EXPECT_FALSE(DidEntityAttackWithin(entity, c.window));
    }
    Squad* squad =
        sim.SpawnSquad(sim.SquadBlueprint("fighters"), Unit("fighter"), simtest::kPlayerA, 1, 5, 5);
    auto& combat = simtest::Install<simtest::FakeSquadCombat>(*squad->GetController());
    // Only the squad's own record is touched. An attack 2 ticks ago lies within a window of 2 but
    // not of 1, and it does not make the squad attacked.
    combat.values.doAttackTick = now - 2;
    Entity* member = GetSquadMembers(squad, true).front();
    EXPECT_TRUE(DidSquadAttackWithin(squad, 2));
    EXPECT_FALSE(WasSquadAttackedWithin(squad, 2));
    EXPECT_TRUE(IsEntityInCombatWithin(2, member));  // through its squad
    EXPECT_FALSE(IsEntityInCombatWithin(1, member));

    // Fighting nearby: less than 16 ticks since the last fight.
    EXPECT_FALSE(IsSquadInCombatNearby(squad));
    combat.values.fought = true;
    combat.values.lastTick = static_cast<uint32_t>(now - 15);
    EXPECT_TRUE(IsSquadInCombatNearby(squad));
    combat.values.lastTick = static_cast<uint32_t>(now - 16);
    EXPECT_FALSE(IsSquadInCombatNearby(squad));
}

TEST_F(QueryHelpersTest, HealthTotalsNeedALoadout)
{
    const PropertyBagGroup* unit = Unit("guard");
    const PropertyBagGroup* guards = sim.SquadBlueprint("guards");
    sim.blueprints.SetSquadLoadout(guards, {{4, 2, unit}});
    Squad* bare = sim.SpawnSquad(guards, unit, simtest::kPlayerA, 1, 0, 0);
    // The living member alone is not enough: without the loadout the totals are written as 0 and
    // the fraction is 0 instead of a division by zero.
    bare->GetController()->RemoveExtension(SEXTID_Loadout);
    float current = 1.0f;
    float maximum = 1.0f;
    EXPECT_FALSE(GetSquadHealthTotals(bare, current, maximum));
    EXPECT_EQ(current, 0.0f);
    EXPECT_EQ(maximum, 0.0f);
    EXPECT_EQ(GetSquadHealthFraction(bare), 0.0f);

    Squad* squad = sim.SpawnSquad(guards, unit, simtest::kPlayerA, 2, 3, 3);
    // Has the loadout count its members before the totals are asked for.
    squad->GetController()->SendEvent(SimEvent(SimEvent::SE_LoadoutRecount));
    std::vector<Entity*> members = GetSquadMembers(squad, true);
    // One member at 50 and one at 100 give 150 of 200, so 0.75 for the squad, while the wounded
    // member alone is at 0.5.
    static_cast<HealthExt*>(members[0]->GetController()->QI(EXTID_Health))->SetHealth(50.0f);
    ASSERT_TRUE(GetSquadHealthTotals(squad, current, maximum));
    // Two counted slots of 100 from the loadout; a member adds its maximum beyond its base.
    EXPECT_FLOAT_EQ(maximum, 200.0f);
    EXPECT_FLOAT_EQ(current, 150.0f);
    EXPECT_FLOAT_EQ(GetSquadHealthFraction(squad), 0.75f);
    EXPECT_FLOAT_EQ(GetEntityHealthFraction(members[0]), 0.5f);
    EXPECT_FLOAT_EQ(GetSquadLoadoutFill(squad), 1.0f);
}

TEST_F(QueryHelpersTest, MobilityPostureAndInvincibility)
{
    const PropertyBagGroup* unit = Unit("walker", {"posture_ext"});
    // The tower has neither movement nor posture, so it can spoil a squad of walkers.
    const PropertyBagGroup* tower =
        sim.blueprints.Make("tower", {"structure_ext", "health_ext", "impass_ext"});
    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("mixed"), unit, simtest::kPlayerA, 1, 0, 0);
    EXPECT_TRUE(IsSquadMobile(squad));
    EXPECT_TRUE(SquadHasPostureMover(squad));
    EXPECT_FALSE(SquadHasMemberWithoutPostureOrStructure(squad));
    Entity* building = sim.Spawn(tower, simtest::kPlayerA, 9, 9);
    // One member that cannot move makes the whole squad immobile.
    squad->AddEntity(*building);
    EXPECT_FALSE(IsSquadMobile(squad));
    EXPECT_FALSE(IsEntityMobile(building));
    EXPECT_TRUE(IsEntityStructure(building));
    EXPECT_FALSE(IsEntityPostureMover(building));

    Entity* member = GetSquadMembers(squad, true).front();
    EXPECT_FALSE(IsEntityInvincible(member));
    auto& health = simtest::Install<simtest::FakeHealth>(*member->GetController());
    health.invulnerability = 1.0f;
    EXPECT_TRUE(IsEntityInvincible(member));
    // Cleared again so that the next checks depend on the blueprint flag alone.
    health.invulnerability = 0.0f;
    // The flag is changed after the entity was spawned and still takes effect. It protects against
    // team weapons only, not in general.
    sim.blueprints.SetValue(unit, "health_ext", "is_invincible_team_weapon", 1.0f);
    EXPECT_FALSE(IsEntityInvincible(member));
    EXPECT_TRUE(IsEntityInvincibleToTeamWeapons(member));
    member->GetController()->RemoveExtension(EXTID_Health);
    EXPECT_TRUE(IsEntityInvincible(member));  // without health nothing hurts it
}
TEST(BagQueryFamily, StopsOnTheWrongTypeAnUnloadedGroupOrAMissingRequiredBag)
{
    // Turns a fatal stop into an exception while it is in scope; the loop below depends on that to
    // read the message and go on to the next case.
    dbFatal::ScopedThrowingHandler throwing;
    // The third argument is the group type that the queries compare: 1 for the squad and 0 for the
    // entity group, as in the expected message.
    PropertyBagGroup tuning("tuning\\tuning", "tuning", 7, 1);
    PropertyBagGroup squad("sbps\\line", "line", 1, 2);
    PropertyBagGroup passability("passability\\land", "land", 13, 3);
    PropertyBagGroup loading("ebps\\loading", "loading", 0, 4);
    // The loading group is left out on purpose, since its case needs a group that is not complete.
    tuning.SetLoadComplete();
    squad.SetLoadComplete();
    passability.SetLoadComplete();
    struct Case
    {
        const char* name;
        std::function<void()> query;
        const char* stop;  // null: no stop
    };
    // The Require form stops when the bag is missing, while the Query form returns null for it.
    // Both need a loaded group, and asking a squad group for an entity bag stops too.
    const Case cases[] = {
        {"player bag missing", [&] { RequirePlayerBag(tuning); },
         "SIM -- Required PropertyBag is missing from group: 'tuning\\tuning'"},
        {"passability bag missing", [&] { RequirePassabilityBag(passability); },
         "SIM -- Required PropertyBag is missing from group: 'passability\\land'"},
        {"entity query on a squad", [&] { QueryPopulationExtInfo(squad); },
         "SIM -- Attempting to query bag not associated with this group type.\nGroup is of type "
         "1.  Query is for type 0.  Group name: 'sbps\\line'"},
        {"group still loading", [&] { QuerySightExtInfo(loading); },
         "SIM -- Attempting to query a bag on a group that hasn't been loaded yet."},
        {"query form without the bag", [&] { EXPECT_EQ(QuerySquadJumpExtInfo(squad), nullptr); },
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Keeps this text when the query returns normally, so a stop that was expected but did not
        // come fails with a readable message.
        std::string stop = "no stop";
        try
        {
            c.query();
        }
        catch (const dbFatal::FatalException& fatal)
        {
            stop = fatal.what();
        }
        if (c.stop == nullptr)
        {
            EXPECT_EQ(stop, "no stop");
        }
        else
        {
            // Looks for the text inside the message, so anything around it does not matter.
            EXPECT_NE(stop.find(c.stop), std::string::npos) << stop;
        }
    }
}
TEST(BlueprintGroupLists, KeepTheNamedGroupsInOrder)
{
    // The files have to be written before Load, and the group manager is used only after it.
    testsupport::BlueprintFolder folder;
    folder.Write("SBPs/line.attr",
                 "squad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}");
    folder.Write("EBPs/yard.attr", "entity_blueprint_ext = { art_name = \"x\" }");
    ASSERT_TRUE(folder.Load());
    AttributeTree tree;
    AttrReadError error;
    ASSERT_TRUE(AttrText::Parse(
        "attrib 1\nlist = { \"ebps\\yard\", \"\", \"ebps\\nothing\", \"sbps\\line\" }\n", tree,
        error));
    AttributesInterface attributes(tree, "achievements");
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    // The list starts with one entry to show that reading appends. Of the four names, the two with
    // loaded groups are added in file order, and the second sbps\line stays although it is already
    // there, which makes three.
    std::vector<const PropertyBagGroup*> list{groups.GetGroup("sbps\\line")};
    EXPECT_TRUE(ReadBlueprintGroupList("list", attributes, list));
    EXPECT_EQ(list, (std::vector<const PropertyBagGroup*>{groups.GetGroup("sbps\\line"),
                                                          groups.GetGroup("ebps\\yard"),
                                                          groups.GetGroup("sbps\\line")}));
    // A missing key returns false and leaves the list as it was.
    EXPECT_FALSE(ReadBlueprintGroupList("absent", attributes, list));
    EXPECT_EQ(list.size(), 3u);
    // The reader must leave each table it enters, so that the caller can go on reading from the
    // same place.
    EXPECT_EQ(attributes.GetDepth(), 0u);
}
}  // namespace
