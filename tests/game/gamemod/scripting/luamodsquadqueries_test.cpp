// The squad library's name, loadout, ability, revival, reinforcement, capture and infiltration
// queries, and its unconscious and slot-item errors, on the sample blueprints.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/target/ownerpointer.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/scripting/scriptentity.h"
#include "game/gamemod/simulation/abilities/abilityqueries.h"
#include "game/gamemod/simulation/extensions/camouflageext.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/squadloadoutextinfo.h"
#include "squadlibrarytest.h"

namespace
{
// Adds the modentity library to the squad set-up, because the scripts here also call Entity_
// functions. The tests share one pattern: a script creates squads and keeps them in globals such
// as s, and later scripts in the same test go on using those globals. So the first script of a
// test has to succeed before anything after it means much, and cases run in order because some of
// them change the squad.
class SquadQueriesTest : public SquadOrdersTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, since the next line already works through m_world. A failed
        // assertion in SetUp makes the test framework skip the test body.
        SquadOrdersTest::SetUp();
        ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary("modentity"));
    }
    // Takes the group's path with single backslashes, written as two in C++. Callers check the
    // result for null before they use it.
    static const PropertyBagGroup* Group(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
};

// Names, the reinforcing unit, the loadout limit and ability uses; the errors of their ids.
TEST_F(SquadQueriesTest, NameLoadoutAndAbilities)
{
    // Paths inside a script are escaped twice: four backslashes here become two in the script
    // text, which the script reads as one. The env entity has the same blueprint as the squad's
    // first member but belongs to no squad, so it isolates the "without a squad" error from any
    // difference in blueprint.
    ASSERT_EQ(
        Run("s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) e = Squad_EntityAt(s, 0) "
            "env = Entity_CreateENV(Entity_GetBlueprintID(e), World_Pos(20, 0, 20), "
            "World_Pos(0, 0, 0)) "
            "smoke = World_GetPropertyBagGroupID('ability\\\\vendrake\\\\smoke_veil')"),
        "");
    const PropertyBagGroup* smoke = Group("ability\\vendrake\\smoke_veil");
    ASSERT_NE(smoke, nullptr);
    // Only one squad has been made here, so the last in id order is the one the script holds as s.
    const Squad* squad = m_world->GetSquadsInIdOrder().back();
    // The expected number is read from the simulation's own query, so the case below checks that
    // the script call agrees with it and does not depend on a number in the sample data.
    const int uses = GetAbilityAvailableUses(ConstOwnerPointer(squad), *smoke);
    const PropertyBagGroup* reinforcing =
        QuerySquadLoadoutExt(squad->GetBlueprint())->GetReinforceEBP();
    ASSERT_NE(reinforcing, nullptr);
    std::string unitName;
    // Doubles each backslash so the path survives being pasted into a quoted script string. Left
    // single, the \v of a folder such as \vendrake would be read as an escape for a vertical tab
    // and the comparison would fail.
    for (char c : reinforcing->GetFilename())
    {
        unitName += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    // Each case pairs a script with the error it must raise, or an empty string when it must run
    // through. For Squad_IsDoingAbility two bad ids give two errors: 4294967295, the largest
    // unsigned 32-bit value, is refused as an id, while 99999 is accepted as an id but finds no
    // group.
    RunCases({
        // The sample squads carry no squad_name: the name is empty, and the same for a member.
        {"assert(Squad_GetName(s) == '' and Entity_GetSquadName(e) == Squad_GetName(s))", ""},
        {"Entity_GetSquadName(env)", "Squad_GetName called on an entity without a squad."},
        {"assert(Squad_GetBaseUnitName(s) == '" + unitName + "')", ""},
        {"assert(Squad_GetMax(s) == 5)", ""},
        {"assert(Squad_GetAbilityAvailableUses(s, smoke) == " + std::to_string(uses) + ")", ""},
        {"Squad_GetAbilityAvailableUses(s, 99999)",
         "Squad_GetAbilityAvailableUses: invalid abilityID (99999)"},
        {"assert(not Squad_IsDoingAbility(s, smoke))", ""},
        {"Squad_IsDoingAbility(s, 4294967295)", "Invalid ability PBG ID specified."},
        {"Squad_IsDoingAbility(s, 99999)", "Given ability PBG does not exist."},
        {"Squad_ReplenishSlotItem(s, 99999)", "Squad_ReplenishSlotItem: invalid itemID (99999)"},
        // The sample data has no move types.
        {"Squad_SetMoveType(s, 'march')", "Squad_SetMoveType: no move type 'march'"},
        // No production queue on the sample squads: no instant reinforcement to give.
        {"assert(not Squad_CanInstantReinforceNow(s))", ""},
        {"assert(not Squad_IsPopCapPreventingInstantReinforce(s))", ""},
    });
}

// A concealed camouflage infiltrates; the all and partly forms ask every spawned member, and a
// squad with nobody spawned answers them true. A squad without camouflage is never infiltrated.
TEST_F(SquadQueriesTest, Infiltration)
{
    // The squad s is created with a count of 2 because the states below are set on members 0 and
    // 1, and the "all" forms are only meaningful if those are the whole squad.
    ASSERT_EQ(Run("s = Squad_CreateAndSpawn(sbp, p, 2, World_Pos(0, 0, 0)) "
                  "line = Squad_CreateAndSpawn(World_GetPropertyBagGroupID("
                  "'sbps\\\\vendrake\\\\ember_line'), p, 0, World_Pos(20, 0, 0))"),
              "");
    // s was created before line, so it comes first in id order.
    const Squad* squad = m_world->GetSquadsInIdOrder()[0];
    // Writes the state straight into the camouflage of both members, so each combination can be
    // tested without playing out a reveal. It dereferences the extension unchecked, which is why
    // the assertion below comes before the first call.
    const auto setStates = [&](int32_t first, int32_t second)
    {
        CamouflageExt::Of(*m_world->GetEntityFromID(squad->GetMemberIDs()[0]))->SetState(first);
        CamouflageExt::Of(*m_world->GetEntityFromID(squad->GetMemberIDs()[1]))->SetState(second);
    };
    ASSERT_NE(CamouflageExt::Of(*m_world->GetEntityFromID(squad->GetMemberIDs()[0])), nullptr);
    setStates(CamouflageExt::CS_Concealed, CamouflageExt::CS_Concealed);
    EXPECT_EQ(Run("assert(Squad_IsInfiltrated(s) and Squad_IsAllInfiltrated(s)) "
                  "assert(Squad_IsFullyInfiltrated(s) and not Squad_IsPartiallyInfiltrated(s))"),
              "");
    // With one member in each state only the "any" form holds: the fully form fails on the second
    // member and the partly form fails on the first.
    setStates(CamouflageExt::CS_Concealed, CamouflageExt::CS_PartiallyRevealed);
    EXPECT_EQ(
        Run("assert(Squad_IsInfiltrated(s) and not Squad_IsAllInfiltrated(s)) "
            "assert(not Squad_IsFullyInfiltrated(s) and not Squad_IsPartiallyInfiltrated(s))"),
        "");
    // A partly revealed member does not count as infiltrated, so Squad_IsInfiltrated turns false
    // even though the partly form now holds.
    setStates(CamouflageExt::CS_PartiallyRevealed, CamouflageExt::CS_PartiallyRevealed);
    // The de-spawn case stays last because it empties s for whatever follows. With no spawned
    // member Squad_IsInfiltrated finds nobody and is false, while the other three have nobody to
    // fail them and are true.
    RunCases({
        {"assert(not Squad_IsInfiltrated(s) and Squad_IsPartiallyInfiltrated(s))", ""},
        {"assert(not Squad_IsInfiltrated(line) and not Squad_IsAllInfiltrated(line))", ""},
        {"assert(not Squad_IsPartiallyInfiltrated(line))", ""},
        {"Squad_DeSpawn(s) assert(not Squad_IsInfiltrated(s) and Squad_IsAllInfiltrated(s)) "
         "assert(Squad_IsPartiallyInfiltrated(s) and Squad_IsFullyInfiltrated(s))",
         ""},
    });
}

// Capture: the squad's capture bag takes an uncaptured point, not one its team holds already.
TEST_F(SquadQueriesTest, CaptureAndUnconsciousSwitch)
{
    // The order matters: the point must be tested while nobody owns it, before the instant capture
    // hands it to p. The squad's own member stands in for an entity that is no strategic point.
    // The last case looks at index 4, the fifth member of a squad whose maximum is 5, so the
    // switch is shown to reach the end of the squad.
    RunCases({
        {"s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0)) "
         "pt = Entity_CreateENV(World_GetPropertyBagGroupID('ebps\\\\neutral\\\\"
         "strategic_point'), World_Pos(20, 0, 20), World_Pos(20, 0, 30)) Entity_Spawn(pt)",
         ""},
        {"assert(Squad_CanCaptureStrategicPoint(s, pt))", ""},
        {"assert(not Squad_CanCaptureStrategicPoint(s, Squad_EntityAt(s, 0)))", ""},
        {"Entity_InstantCaptureStrategicPoint(pt, p) "
         "assert(not Squad_CanCaptureStrategicPoint(s, pt))",
         ""},
        {"Squad_SetUnconsciousEnabled(s, true) "
         "assert(Entity_GetUnconsciousEnabled(Squad_EntityAt(s, 4)))",
         ""},
    });
}

// Team colours: each spawned member (or the entity) gets its own scheme in the team-colour
// manager, which the presentation shows; the arguments are checked.
TEST_F(SquadQueriesTest, TeamColours)
{
    // The alias has to exist before the manager loads its configuration from the sample data.
    fs::FilePath::AddAlias("data", "team colours", AFL2_SAMPLE_DATA, 0);
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    colours.LoadConfiguration(TeamColourManager::kPaintsPath, TeamColourManager::kChaptersPath,
                              [](std::string_view race) -> uint8_t {
                                  return race == "vendrake" ? 0 : race == "ordovar" ? 1 : 255;
                              });
    const auto badges = colours.GetDefaultBadges();
    // These minimums cover the indices used below: badges up to 2 and paints up to 4.
    ASSERT_GE(badges.size(), 3u);
    ASSERT_GE(colours.GetPaintCount(), 5u);
    std::string badge;
    // The same backslash doubling as for the unit name, since the badge path is pasted into
    // scripts too.
    for (char c : badges[2].path)
    {
        badge += c == '\\' ? std::string("\\\\") : std::string(1, c);
    }
    // Paint slots run from 0 to 3, so 4 is the first one refused, and 0/0 yields a NaN. The '1x'
    // case passes a real badge, which leaves the pattern as its only bad argument.
    RunCases({
        {"s = Squad_CreateAndSpawn(sbp, p, 2, World_Pos(0, 0, 0)) e = Squad_EntityAt(s, 0) "
         "mate = Squad_EntityAt(s, 1) Squad_SetTeamColour(s, 0, 1, 0, 0.5)",
         ""},
        {"Squad_SetTeamColour(s, 4, 1, 0, 0.5)", "Squad_SetTeamColour: paint slot 4 out of range"},
        {"Squad_SetTeamColour(s, 0, 0/0, 0, 0)", "is not a finite number"},
        {"Squad_SetTeamColourByIndex(s, 0, 1, 2, 3, 99, 0)", "no default badge at index 99"},
        {"Squad_SetTeamColourByName(s, 'soot', 'moss', 'brass', 'ember_red', '..\\\\x', '1')",
         "is not a known badge"},
        {"Squad_SetTeamColourByName(s, 'soot', 'moss', 'brass', 'ember_red', '" + badge +
             "', '1x')",
         "the pattern '1x' is not a whole number"},
    });
    const Squad* squad = m_world->GetSquadsInIdOrder().back();
    const uint32_t first = squad->GetMemberIDs()[0];
    const uint32_t second = squad->GetMemberIDs()[1];
    Chapter chapter;
    // Read after five refused calls, so this also shows that none of them replaced the colour set
    // by the first case.
    ASSERT_TRUE(colours.FindEntityChapter(first, chapter));
    // The chapter holds paint indices, not colours, so the colour given by the script has to be
    // looked up through the manager. A component of 0.5 gives 127.5 out of 255, which is kept as
    // 127 and not rounded up.
    const TeamColourInfo paint = colours.GetPaint(chapter.paintIndex[0]);
    EXPECT_EQ(paint.ColourNumber(), 0xFF7F0000u) << "red 255, green 127, blue 0";

    // The arguments are four paints, then the badge, then the pattern. Checking the second member
    // shows that the call reaches beyond the first.
    ASSERT_EQ(Run("Squad_SetTeamColourByIndex(s, 1, 2, 3, 0, 1, 2)"), "");
    ASSERT_TRUE(colours.FindEntityChapter(second, chapter));
    EXPECT_EQ(chapter.paintIndex, (std::array<int32_t, 4>{1, 2, 3, 0}));
    EXPECT_EQ(chapter.pattern, 2);
    EXPECT_EQ(chapter.badgePath, badges[1].path);

    // Here the pattern travels as text, '3', and must arrive as the number 3.
    ASSERT_EQ(Run("Squad_SetTeamColourByName(s, 'soot', 'moss', 'brass', 'ember_red', '" + badge +
                  "', '3')"),
              "");
    ASSERT_TRUE(colours.FindEntityChapter(first, chapter));
    EXPECT_EQ(chapter.paintIndex[0], colours.GetDefaultPaintIndex("soot"));
    EXPECT_EQ(chapter.paintIndex[1], colours.GetDefaultPaintIndex("moss"));
    EXPECT_EQ(chapter.pattern, 3);
    EXPECT_EQ(chapter.badgePath, badges[2].path);

    // The squad call must come first, as it would otherwise overwrite the scheme given to mate.
    // The first member keeping 'vendrake_tide' shows that the entity form changes a single entity.
    ASSERT_EQ(Run("Squad_SetTeamColourByChapter(s, 'vendrake_tide') "
                  "Entity_SetTeamColourByChapter(mate, 'ordovar_iron_guard')"),
              "");
    ASSERT_TRUE(colours.FindEntityChapter(first, chapter));
    EXPECT_EQ(chapter, colours.FindChapter("vendrake_tide"));
    ASSERT_TRUE(colours.FindEntityChapter(second, chapter));
    EXPECT_EQ(chapter, colours.FindChapter("ordovar_iron_guard"));
    ASSERT_EQ(Run("Entity_SetTeamColourByIndex(e, 4, 3, 2, 1, 0, 5)"), "");
    ASSERT_TRUE(colours.FindEntityChapter(first, chapter));
    EXPECT_EQ(chapter.paintIndex, (std::array<int32_t, 4>{4, 3, 2, 1}));
    EXPECT_EQ(chapter.badgePath, badges[0].path);
    // Destroyed before the last script on purpose, to run the calls with no manager. The colours
    // reference is dead from here on.
    TeamColourManager::Destroy();
    fs::FilePath::RemoveAlias("data", "team colours");
    // Without a manager nothing is kept, and the calls still run.
    EXPECT_EQ(Run("Squad_SetTeamColourByChapter(s, 'vendrake_tide') "
                  "Entity_SetTeamColourByIndex(e, 0, 0, 0, 0, 0, 0)"),
              "");
}

// Members whose camouflage is activated are left out of the player proximity forms unless
// asked for; the ticker option reads the tuning's list at the set-up's index.
TEST_F(SquadQueriesTest, CamouflagedMembersAndTickerOption)
{
    ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary("modproximity"));
    const PropertyBagGroup* raider = Group("ebps\\vendrake\\cinder_raider");
    ASSERT_NE(raider, nullptr);
    // Writes into the loaded blueprint itself, before the squad is created, so that its members
    // start out with the camouflage activated.
    auto* camouflage = const_cast<CamouflageExtInfo*>(QueryCamouflageExtInfo(*raider));
    ASSERT_NE(camouflage, nullptr);
    camouflage->permanentlyActivated = true;
    // The fourth argument chooses "all" over "any" and the fifth asks for camouflaged members to
    // count. The squad stands at the origin, about 85 away from (60, 0, 60) and so far outside the
    // radius of 5. Excluding its members makes "all" true there with nobody left to fail it;
    // including them makes it false.
    RunCases({
        {"s = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0))", ""},
        // Every member is camouflaged: none counts, so "all" holds and "any" does not.
        {"assert(_Prox_ArePlayerMembersNearPosition(p, World_Pos(60, 0, 60), 5, true, false))", ""},
        {"assert(not _Prox_ArePlayerMembersNearPosition(p, World_Pos(60, 0, 60), 5, true, true))",
         ""},
        {"assert(not _Prox_ArePlayerMembersNearPosition(p, World_Pos(0, 0, 0), 9, false, false))",
         ""},
        {"assert(_Prox_ArePlayerMembersNearPosition(p, World_Pos(0, 0, 0), 9, false, true))", ""},
        // The sample tuning gives no values: the one default.
        {"assert(Setup_GetVictoryPointTickerOption() == 500)", ""},
    });
    auto* tuning = const_cast<ModTuning::VictoryPoint*>(GetVictoryPointTuningBag());
    ASSERT_NE(tuning, nullptr);
    // Set only after the default of 500 has been checked, since the list replaces that default.
    tuning->tickerOptionValues = {100.0f, 250.0f};
    const uint32_t ticker = ModSetup::GetOptionID(Option_victoryPointTicker);
    // With two values, index 1 picks the second, 250. Index 3 is past the end and falls back to
    // the first value, 100, not to the default of 500.
    for (const auto& [index, value] : {std::pair{1, "250"}, {3, "100"}, {0, "100"}})
    {
        m_setup.SetOption(ticker, index);
        EXPECT_EQ(Run(std::string("assert(Setup_GetVictoryPointTickerOption() == ") + value + ")"),
                  "")
            << index;
    }
}

// The unit types ("hero") come with the family tables.
class SquadFamiliesTest : public SquadQueriesTest
{
protected:
    // Runs once before the suite's first SetUp, so the flag is already set when the world is
    // built. The matching tear-down clears it so that later suites do not inherit it.
    static void SetUpTestSuite() { s_withFamilies = true; }
    static void TearDownTestSuite() { s_withFamilies = false; }
};

// The revive cost sums the unconscious members of a revivable kind (a hero: the unit types come
// with the family tables) only, by resource index.
TEST_F(SquadFamiliesTest, ResurrectionCost)
{
    // The cost is checked as 0 while the warden is still conscious, then the kill leaves it
    // unconscious, which the assertion below confirms. It stays in the squad's member list, so it
    // can still be found there.
    ASSERT_EQ(Run("w = Squad_CreateAndSpawn("
                  "World_GetPropertyBagGroupID('sbps\\\\vendrake\\\\ford_warden'), p, 0, "
                  "World_Pos(0, 0, 0)) "
                  "assert(Squad_GetResurrectionCost(w, 0) == 0) "
                  "Entity_Kill(Squad_EntityAt(w, 0))"),
              "");
    const Squad* warden = m_world->GetSquadsInIdOrder().back();
    const Entity* fainted = m_world->GetEntityFromID(warden->GetMemberIDs().front());
    const HealthExt* health = ScriptEntity::HealthOf(*fainted);
    ASSERT_TRUE(health != nullptr && health->IsUnconscious());
    const ResourceAmount cost = health->GetResurrectCost();
    // Without a cost above zero, the comparisons below would also pass for a query that always
    // answered 0.
    ASSERT_GT(cost.Sum(), 0.0f) << "the sample warden has a revive cost";
    // Valid indices are 0 to 3, with 4 and -1 just outside on either side. std::to_string writes
    // six decimals, so the equality needs costs that are exact at that precision.
    RunCases({
        {"assert(Squad_GetResurrectionCost(w, 0) == " + std::to_string(cost[0]) + ")", ""},
        {"assert(Squad_GetResurrectionCost(w, 3) == " + std::to_string(cost[3]) + ")", ""},
        {"Squad_GetResurrectionCost(w, 4)", "Squad_GetResurrectionCost: index 4 out of range"},
        {"Squad_GetResurrectionCost(w, -1)", "Squad_GetResurrectionCost: index -1 out of range"},
    });
}

// The player's hero group holds the squads of its hero entities, refilled on every call.
TEST_F(SquadFamiliesTest, PlayerHeroGroup)
{
    ASSERT_TRUE(m_world->GetVesk()->GetState().RegisterLibrary("modplayer"));
    // The first squad is an ordinary one and must not be counted. The group then goes from 0 to 1
    // when the warden appears and back to 0 when it is destroyed, while another player's group
    // stays empty throughout. Positions in a squad group start at 1, unlike those of
    // Squad_EntityAt, and warden is global because the last case needs it.
    RunCases({
        {"hero = World_GetPropertyBagGroupID('sbps\\\\vendrake\\\\ford_warden') "
         "line = Squad_CreateAndSpawn(sbp, p, 0, World_Pos(0, 0, 0))",
         ""},
        {"assert(SGroup_Count(Player_GetHero(p)) == 0)", ""},
        {"warden = Squad_CreateAndSpawn(hero, p, 0, World_Pos(10, 0, 0)) "
         "local g = Player_GetHero(p) "
         "assert(SGroup_Count(g) == 1 and SGroup_GetSpawnedSquadAt(g, 1).id == warden.id)",
         ""},
        {"assert(SGroup_Count(Player_GetHero(World_GetPlayerAt(2))) == 0)", ""},
        {"Squad_Destroy(warden) assert(SGroup_Count(Player_GetHero(p)) == 0)", ""},
    });
}
}  // namespace
