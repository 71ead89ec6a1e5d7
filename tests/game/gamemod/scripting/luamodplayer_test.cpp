// The player library: counts and groups of the player's units, resources by difference,
// populations, availabilities by blueprint id, commands and menus, lock-out zones from markers,
// the first enemy, simulation variables and the argument checks.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/vesk/corvaneparmtraits.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/teamcolourmanager.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "support/sampleblueprints.h"

namespace
{
// The scripts below write these ids as the literals 1000, 1001 and 1002, and the expected group
// names contain 1000, so the cases hold only while Base_PlayerID is 1000.
constexpr uint32_t kFirst = Player::Base_PlayerID;
constexpr uint32_t kSecond = Player::Base_PlayerID + 1;
constexpr uint32_t kThird = Player::Base_PlayerID + 2;

// Fixture that gives each test a fresh world with three players and a script state in which p,
// ally and enemy are already globals. A test acts through script text and then reads the result
// either by script or directly from the ModPlayer, so both sides of a binding are compared.
class PlayerLibraryTest : public ::testing::Test
{
protected:
    // An ASSERT that fails here leaves SetUp early; googletest then skips the test body but still
    // runs TearDown, which therefore has to cope with a partly built fixture.
    void SetUp() override
    {
        // The set-up, the game interface and the library registration come before the world, and
        // TearDown undoes them in the opposite order.
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        for (uint32_t id : {kFirst, kSecond, kThird})
        {
            // The order of adding is the order of the world's player list, which the team colour
            // test matches with slots 0, 1 and 2.
            ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(id)));
        }
        // The second player is the first one's ally, the third their enemy.
        m_world->GetAlliance().SetPlayerTeam(&At(kFirst), 0);
        m_world->GetAlliance().SetPlayerTeam(&At(kSecond), 0);
        m_world->GetAlliance().SetPlayerTeam(&At(kThird), 1);
        // The first player: a squad of two and one entity of its own.
        Squad* squad = m_world->CreateSquad(nullptr, kFirst);
        // Three entities, of which only the first two join the squad. This gives the counts the
        // tests expect: 1 squad, 2 units in squads, 3 entities in all, and 1 entity outside any
        // squad.
        for (int i = 0; i < 3; ++i)
        {
            Entity* entity = m_world->CreateEntity(nullptr, kFirst, Math::Vector3f{});
            if (i < 2)
            {
                squad->AddEntity(*entity);
            }
        }
        // A circle of radius 4 around x = 10: the lock-out test probes x = 12 (2 away, inside) and
        // x = 15 (5 away, outside). The id 5 is what a saved zone is matched by when it is loaded.
        MarkerObj marker;
        marker.id = 5;
        marker.name = "zone";
        marker.position = {10.0f, 0.0f, 0.0f};
        marker.proximityRadius = 4.0f;
        ASSERT_TRUE(m_world->GetMarkerManager().AddMarker(marker));
        Velloc& state = m_world->GetVesk()->GetState();
        // Registration has to precede the first script, since the Player_FromId calls below
        // already need a library function.
        for (const char* name : {"modworld", "modplayer", "simgroup", "simmarker"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
        // Assigned without "local", so the three names stay in the state and every later chunk of
        // the test can use them.
        ASSERT_EQ(Error("p, ally, enemy = Player_FromId(1000), Player_FromId(1001), "
                        "Player_FromId(1002)"),
                  "");
    }
    // The world goes first, while the libraries, the interface and the set-up it was created under
    // still exist. A test may already have reset m_world itself; a second reset of an empty
    // pointer does nothing.
    void TearDown() override
    {
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    // The pointer is neither checked for null nor checked for its type: pass only one of the three
    // ids added in SetUp, all of which were made by CreateModPlayer. A killed player can still be
    // fetched this way.
    ModPlayer& At(uint32_t id) { return static_cast<ModPlayer&>(*m_world->GetPlayerFromID(id)); }
    // Runs a chunk and returns an empty string on success or the state's last error, so comparing
    // the result with "" is the test for "ran without error".
    std::string Error(const std::string& text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    // The value of the expression written by tostring.
    std::string Text(const std::string& expression)
    {
        // The inner parentheses cut the expression to exactly one value. A call that returns
        // nothing becomes nil and reads "nil"; without them tostring would get no argument and
        // raise an error of its own. This is why setters can stand in a case with the expected
        // text "nil".
        const std::string error = Error("result = tostring((" + expression + "))");
        // A failure is turned into text with a fixed prefix, so that Check can tell an expected
        // error from an expected value within one string.
        if (!error.empty())
        {
            return "error: " + error;
        }
        std::string value;
        m_world->GetVesk()->GetState().GetString("result", value);
        return value;
    }
    struct Case
    {
        std::string expression;
        std::string expected;  // a value, or the start of "error: " and a part of the message
    };
    // Runs the cases in order on the same state and world, so what one case changes is seen by the
    // next and reordering them can change results. A mismatch does not stop the remaining cases.
    void Check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases)
        {
            const std::string text = Text(c.expression);
            // rfind with position 0 can match only at the start, so this asks whether the expected
            // text begins with "error: ".
            if (c.expected.rfind("error: ", 0) == 0)
            {
                // The 7 characters of "error: " are dropped and the rest may stand anywhere in the
                // message. "error: Invalid resourceType" thus looks for "Invalid resourceType",
                // whatever the message has before or after it.
                EXPECT_NE(text.find(c.expected.substr(7)), std::string::npos)
                    << c.expression << ": " << text;
            }
            else
            {
                // Values, unlike errors, must match as a whole.
                EXPECT_EQ(text, c.expected) << c.expression;
            }
        }
    }

    // Declared before m_world, so the scope is entered before any world exists and is left only
    // after the world is gone.
    GameEventSys::SimulationScope m_simulation;
    // SetInstance is given this member's address, so TearDown must clear the instance before the
    // fixture is destroyed.
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};

TEST_F(PlayerLibraryTest, UnitsGroupsAndRelations)
{
    // Several counts are joined into one string: "123" is 1 squad, 2 units and 3 entities, and the
    // later "11" is 1 squad and 1 entity without a squad. Entity indices run from 0 to 2 here; -1
    // gives a placeholder name, while 3, one past the end, is an error. The enemy search from p
    // passes over 1001, which shares its team, and finds 1002.
    Check({
        {"Player_IsValid(p)", "true"},
        {"Player_GetSquadCount(p) .. Player_GetUnitCount(p) .. Player_GetEntityCount(p)", "123"},
        {"Player_GetSquadCount(ally) .. Player_GetUnitCount(ally)", "00"},
        {"Player_GetEntityName(p, -1)", "NULL Entity"},
        {"Player_GetEntityName(p, 2)", ""},
        {"Player_GetEntityName(p, 3)", "error: Invalid Entity index when trying to get name"},
        {"Player_GetID(Player_FindFirstEnemyPlayer(p))", "1002"},
        {"Player_GetID(Player_FindFirstEnemyPlayer(enemy))", "1000"},
        {"Player_GetRace(p)", "-1"},
        {"Player_GetRaceName(p)", "error: Player 1000 has no race"},
        {"Player_CanSeePosition(p, {x = 0, y = 0, z = 0})", "true"},
        // The groups are the player's own, refilled on every call.
        {"SGroup_GetName(Player_GetSquads(p)) .. EGroup_GetName(Player_GetEntities(p))",
         "__Player1000Squads__Player1000Entities"},
        {"SGroup_Count(Player_GetSquads(p)) .. EGroup_Count(Player_GetEntities(p))", "11"},
    });
    // The script keeps a handle to the group, not a copy of its contents. After the new entity
    // below, kept still counts 1; the next Player_GetEntities call refills the same group, and
    // then both read 2.
    ASSERT_EQ(Error("kept = Player_GetEntities(p)"), "");
    m_world->CreateEntity(nullptr, kFirst, Math::Vector3f{});
    Check({
        {"EGroup_Count(kept)", "1"},
        {"EGroup_Count(Player_GetEntities(p)) .. EGroup_Count(kept)", "22"},
    });
    // The squad group is the same on every call; a squad gone is gone from it.
    ASSERT_EQ(Error("squads = Player_GetSquads(p)"), "");
    // The count that follows is read before Player_GetSquads is called again, so its 0 comes from
    // the deletion and not from a refill.
    m_world->DeleteSquad(m_world->GetSquadsInIdOrder()[0]->GetID());
    Check({
        {"SGroup_Count(squads)", "0"},
        {"Player_GetSquads(p).id == squads.id", "true"},
        {"Player_GetSquadCount(p) .. Player_GetUnitCount(p)", "00"},
    });
    // Alone, nobody is an enemy.
    At(kThird).KillPlayer(0);
    // With the third player moved to team 0 all three share one team, so the search finds nobody
    // and raises an error that names the asking player.
    m_world->GetAlliance().SetPlayerTeam(&At(kThird), 0);
    Check({{"Player_FindFirstEnemyPlayer(p)", "error: Could not find any enemy player: 1000"}});
}

TEST_F(PlayerLibraryTest, ResourcesPopulationsAndVariables)
{
    ModPlayer& player = At(kFirst);
    // The starting point for the set cases: requisition goes from 100 down to 30, power from 50 up
    // to 75, and a second set to 75 leaves it there.
    player.AddResourcesRaw(ResourceAmount{100.0f, 50.0f, 0.0f, 0.0f});
    // Cases that need several statements wrap them in a function called on the spot, because Text
    // accepts only an expression. Resource types run from 0 to 3, so 4 and -1 are both refused,
    // and 0/0 is Lua's way to make a NaN.
    Check({
        {"Player_GetResource(p, RT_Requisition) .. ',' .. Player_GetResource(p, RT_Power)",
         "100,50"},
        // Down by spending, up by a plain gift, unchanged when equal.
        {"(function() Player_SetResource(p, RT_Requisition, 30) "
         "Player_SetResource(p, RT_Power, 75) Player_SetResource(p, RT_Power, 75) "
         "return Player_GetResource(p, 0) .. ',' .. Player_GetResource(p, 1) end)()",
         "30,75"},
        {"Player_GetResourceRate(p, RT_Grakka)", "0"},
        {"Player_GetResource(p, 4)", "error: Invalid resourceType"},
        {"Player_GetResource(p, -1)", "error: Invalid resourceType"},
        {"Player_SetResource(p, 4, 1)", "error: Invalid resourceType"},
        {"Player_SetResource(p, 0, 0/0)", "error: the amount is not finite"},
        {"(function() Player_SetPopCapOverride(p, 12, 3) "
         "return Player_GetMaxPopulation(p, CT_Personnel) .. ',' .. "
         "Player_GetMaxPopulation(p, CT_Vehicle) end)()",
         "12,3"},
        {"Player_GetCurrentPopulation(p, 2)", "error: Invalid capType 2"},
        {"(function() Player_SetSimVariable(p, 7, 2.5) "
         "return Player_GetSimVariable(p, 7) .. ',' .. Player_GetSimVariable(p, 8) end)()",
         "2.5,0"},
        // The AI bonus level takes 0..3 only.
        {"(function() Player_SetAIBonusLevel(p, 2) Player_SetAIBonusLevel(p, 4) "
         "Player_SetAIBonusLevel(p, -1) return Player_GetAIBonusLevel(p) end)()",
         "2"},
    });
    // Reads the override that the population case above left on the player; clearing it brings
    // back -1 for both caps, which stands for no override.
    EXPECT_EQ(player.GetForcedPopulationCap(), (PopulationPair{12, 3}));
    ASSERT_EQ(Error("Player_ClearPopCapOverride(p)"), "");
    EXPECT_EQ(player.GetForcedPopulationCap(), (PopulationPair{-1, -1}));
}

TEST_F(PlayerLibraryTest, CommandsLockoutZonesAndRallyPoint)
{
    ModPlayer& player = At(kFirst);
    // Command 99 is the last valid one. 100 raises an error, but -1 is let through without one.
    Check({
        {"Player_SetCommandAvailability(p, 100, 1)",
         "error: Player_SetCommandAvailability: Invalid command argument: 100"},
        {"Player_SetCommandAvailability(p, -1, 1)", "nil"},
        {"Player_SetCommandAvailability(p, 99, 0)", "nil"},
    });
    EXPECT_EQ(player.GetCommandAvailability(99), 0);
    // Command 0 was never named, so it still has the default after the single settings above.
    EXPECT_EQ(player.GetCommandAvailability(0), ModPlayer::kAvailabilityDefault);
    ASSERT_EQ(Error("Player_SetAllCommandAvailability(p, 1)"), "");
    EXPECT_EQ(player.GetCommandAvailability(0), 1);
    // Clearing also covers command 99, which was set to 0 on its own and then to 1 with all the
    // others.
    ASSERT_EQ(Error("Player_ClearAvailabilities(p)"), "");
    EXPECT_EQ(player.GetCommandAvailability(99), ModPlayer::kAvailabilityDefault);

    // A zone of any ability from the marker's circle, once however often it is added; an id
    // that names no ability is the same zone.
    ASSERT_EQ(Error("local m = Marker_FromName('zone', '') Player_AddAnyAbilityLockoutZone(p, m) "
                    "Player_AddAbilityLockoutZone(p, 123456, m)"),
              "");
    // Two add calls but one zone: 123456 names no ability, so it stands for "any ability" and
    // meets the zone already there.
    EXPECT_EQ(player.GetLockoutZoneCount(), 1u);
    EXPECT_TRUE(player.IsInLockoutZone(nullptr, Math::Vector3f{12.0f, 0.0f, 0.0f}));
    EXPECT_FALSE(player.IsInLockoutZone(nullptr, Math::Vector3f{15.0f, 0.0f, 0.0f}));
    // The id -5 names no ability either, so it removes the zone that was added for any ability.
    ASSERT_EQ(Error("Player_RemoveAbilityLockoutZone(p, -5, Marker_FromName('zone', ''))"), "");
    EXPECT_EQ(player.GetLockoutZoneCount(), 0u);

    // A saved zone comes back at the match start from the scenario's marker of its id.
    ASSERT_EQ(Error("Player_AddAnyAbilityLockoutZone(p, Marker_FromName('zone', ''))"), "");
    fs::RamStream stream;
    ASSERT_TRUE(stream.Open(1024));
    {
        // The inner block ends the writer's life before the stream's buffer is read back.
        fs::Chunky writer(stream);
        player.Save(writer);
    }
    // Loading goes into another player, which never had a zone, so the zone found at the end can
    // only come from the saved data.
    ModPlayer& copy = At(kSecond);
    {
        fs::RamStream in;
        ASSERT_TRUE(in.Attach(stream.GetBuffer(), stream.GetBufferLength()));
        fs::Chunky reader(in);
        copy.Load(reader);
    }
    // Load alone gives no usable zone yet; it appears once InitFromGameSetup has run, and the
    // order Load, then InitFromGameSetup, is what makes it come back.
    EXPECT_EQ(copy.GetLockoutZoneCount(), 0u);
    copy.InitFromGameSetup();
    EXPECT_EQ(copy.GetLockoutZoneCount(), 1u);
    EXPECT_TRUE(copy.IsInLockoutZone(nullptr, Math::Vector3f{12.0f, 0.0f, 0.0f}));

    // The rally point follows the squad.
    lua_State* L = m_world->GetVesk()->GetState().GetState();
    // Puts the squad straight into a script global from C++. lua_setglobal pops the pushed value,
    // so the Lua stack is left as it was.
    LuaBinding::ParmTraits<Squad*>::Push(m_world->GetSquadsInIdOrder()[0], L);
    lua_setglobal(L, "squad");
    ASSERT_EQ(Error("Player_SetCommonRallyPointToSquad(p, squad)"), "");
    EXPECT_EQ(player.GetRallyTarget().GetKind(), Target::TK_Squad);
}

// The player's slot items by slot number and its completed upgrades by name and id. The sample
// data has no slot items, so their ids are refused; a completed upgrade is found by both.
TEST_F(PlayerLibraryTest, SlotItemsAndCompletedUpgrades)
{
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    const PropertyBagGroup* plates =
        PropertyBagGroupManager::Instance()->GetGroup("upgrade\\vendrake\\tempered_plates");
    ASSERT_NE(plates, nullptr);
    // The id is read from the loaded database rather than written down, so the cases do not depend
    // on the load order.
    const std::string id = std::to_string(plates->GetID());
    ModPlayer& player = At(kFirst);
    // Escaped twice: the four backslashes here become two in the script text, which Lua reads as
    // one, giving the same name that GetGroup was asked for above.
    const std::string name = "'upgrade\\\\vendrake\\\\tempered_plates'";
    // An unknown upgrade name is an error, whereas an unknown id such as -1 simply answers false.
    Check({
        {"Player_GetSlotItemCount(p)", "0"},
        {"Player_GetSlotItemAt(p, 0)",
         "error: Player_GetSlotItemAt: Player '1000', index 0 out of range. There are 0 slots."},
        {"Player_GetSlotItemAt(p, 1)", "error: index 1 out of range"},
        {"Player_GiveSlotItem(p, 99999)", "error: Player_GiveSlotItem: invalid itemID (99999)"},
        {"Player_ReplenishSlotItem(p, 4294967295)",
         "error: Player_ReplenishSlotItem: invalid itemID"},
        {"Player_NumUpgradeComplete(p, " + name + ")", "0"},
        {"Player_NumUpgradeComplete(p, 'upgrade\\\\nothing')",
         "error: Upgrade with name upgrade\\nothing not found"},
        {"Player_HasUpgrade(p, " + id + ")", "false"},
        {"Player_HasUpgrade(p, -1)", "false"},
    });
    // Completed directly on the container, with no script call, between two rounds of the same
    // queries: the answers must turn from false to true and from 0 to 1, and only for this player.
    player.GetUpgrades().Complete(&player, plates, false);
    Check({
        {"Player_HasUpgrade(p, " + id + ")", "true"},
        {"Player_NumUpgradeComplete(p, " + name + ")", "1"},
        {"Player_HasUpgrade(World_GetPlayerAt(2), " + id + ")", "false"},
    });
}

TEST_F(PlayerLibraryTest, BlueprintsByIdAndMenusByName)
{
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    // The manager is created here only if none exists, and the flag makes sure that the test
    // destroys only one it created itself.
    const bool ownFamilies = FamilyManager::Instance() == nullptr;
    if (ownFamilies)
    {
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    }
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    // The cases use id 0 of both types, so each type needs at least one group.
    ASSERT_GT(database.GetGroupCount(BGT_Upgrade), 0u);
    ASSERT_GT(database.GetGroupCount(BGT_Ability), 0u);
    // Ids count from 0 within a type, so the number of groups is the first id that is out of
    // range.
    const std::string upgrades = std::to_string(database.GetGroupCount(BGT_Upgrade));
    ModPlayer& player = At(kFirst);
    Check({
        {"Player_SetUpgradeAvailability(p, 0, 1)", "nil"},
        {"Player_SetUpgradeAvailability(p, " + upgrades + ", 1)",
         "error: Player_SetUpgradeAvailability: Invalid property bag group id passed: " + upgrades},
        {"Player_SetEntityProductionAvailability(p, -1, 1)",
         "error: Player_SetEntityProductionAvailability: Invalid property bag group id passed: "
         "-1"},
        {"Player_GrantAbility(p, 0)", "nil"},
        {"Player_GrantAbility(p, 0)", "nil"},
        {"Player_GetUpgradeCost(p, 0, 4)", "error: Player_GetUpgradeCost: Invalid resourceType"},
        {"Player_GetUpgradeCost(p, " + upgrades + ", 0)",
         "error: Player_GetUpgradeCost: invalid upgradeID"},
        {"Player_GetUpgradeCost(p, 0, RT_Requisition) >= 0", "true"},
        {"Player_SetConstructionMenuAvailability(p, 'ADVANCED', 0)", "nil"},
        {"Player_SetConstructionMenuAvailability(p, 'basement', 0)",
         "error: Player_SetConstructionMenuAvailability: menu 'basement' not found"},
        {"Player_GetNumSlotItem(p, 0) .. Player_GetNumSlotItem(p, 100000)", "00"},
    });
    EXPECT_EQ(player.GetBlueprintAvailability(database.GetGroup(BGT_Upgrade, 0)), 1);
    // Still 1 after two grants: granting an ability again does not add up.
    EXPECT_EQ(player.GetAbilityState(database.GetGroup(BGT_Ability, 0)), 1);
    EXPECT_EQ(player.GetMenuAvailability(1), 0);
    // The world is released before the families are destroyed and before the blueprints leave
    // scope. The player reference is dangling from here on.
    m_world.reset();
    if (ownFamilies)
    {
        FamilyManager::Destroy();
    }
}
// The default squad mood mode and the sparse-grid planes: values outside their range are
// ignored, a mask replaces the one before and -1 is none.
TEST_F(PlayerLibraryTest, MoodModeAndSparseGridPlanes)
{
    ModPlayer& player = At(kFirst);
    EXPECT_EQ(player.GetDefaultSquadMoodMode(), 0);
    EXPECT_EQ(player.GetSparseGridPlanes(), -1);
    // The steps build on each other. Mood 2 has to survive the refused 3 and -1 before 0 is
    // accepted. For the planes, 8 after 5 shows replacement, since combining the masks would give
    // 13.
    const struct
    {
        const char* text;
        int32_t mood;
        int32_t planes;
    } steps[] = {
        {"Player_SetDefaultSquadMoodMode(p, 2)", 2, -1},
        {"Player_SetDefaultSquadMoodMode(p, 3)", 2, -1},
        {"Player_SetDefaultSquadMoodMode(p, -1)", 2, -1},
        {"Player_SetDefaultSquadMoodMode(p, 0)", 0, -1},
        {"Player_AddSparseGridPlane(p, SGP_Underground + SGP_Flying)", 0, 5},
        {"Player_AddSparseGridPlane(p, SGP_Campaign)", 0, 8},
        {"Player_AddSparseGridPlane(p, -1)", 0, -1},
    };
    // Both values are checked after every step, so a call that also touched the other setting
    // would show up.
    for (const auto& step : steps)
    {
        ASSERT_EQ(Error(step.text), "") << step.text;
        EXPECT_EQ(player.GetDefaultSquadMoodMode(), step.mood) << step.text;
        EXPECT_EQ(player.GetSparseGridPlanes(), step.planes) << step.text;
    }
    EXPECT_EQ(At(kSecond).GetDefaultSquadMoodMode(), 0) << "each player its own";
}

// Team colours: the set-up's record of the player's slot (its place in the world's player
// list) and the manager's scheme, by index, by name and by chapter.
TEST_F(PlayerLibraryTest, TeamColoursReachTheSetupAndTheManager)
{
    // Slots 0 to 2 are given to the players in the order SetUp added them, and each colour record
    // is looked up through this map.
    m_setup.SetSlotCount(3);
    m_setup.SetPlayerMap({ModPlayerMapEntry{0, kFirst, 0}, ModPlayerMapEntry{1, kSecond, 0},
                          ModPlayerMapEntry{2, kThird, 1}});
    TeamColourManager::Create();
    TeamColourManager& colours = *TeamColourManager::Instance();
    const std::string config = std::string(AFL2_SAMPLE_DATA) + "/config/";
    colours.LoadConfiguration(config + "armyPainterColours.lua",
                              config + "defaultChapterColours.lua",
                              [](std::string_view) { return uint8_t{0}; });
    // The call below picks badge 2, the last of these three.
    ASSERT_EQ(colours.GetDefaultBadges().size(), 3u);

    // After the player come four paints, then the badge (2), then the pattern (1).
    ASSERT_EQ(Error("Player_SetTeamColour(ally, 1, 2, 3, 4, 2, 1)"), "");
    ArmyColours record = m_setup.GetSlotLoadout(kSecond);
    // The fifth entry is the pattern, stored behind the four paints. The manager's scheme below
    // keeps the same number in a field of its own instead.
    EXPECT_EQ(record.paints, (std::array<uint8_t, 5>{1, 2, 3, 4, 1}));
    EXPECT_EQ(record.badgeName, "data:art\\badges\\units\\vendrake_claw");
    EXPECT_EQ(record.value, 2);
    EXPECT_EQ(m_setup.GetSlotLoadout(kFirst), ArmyColours{}) << "only the player's slot";
    Chapter scheme = colours.GetPlayerChapter(kSecond, 0);
    EXPECT_EQ(scheme.paintIndex, (std::array<int32_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(scheme.pattern, 1);
    EXPECT_EQ(scheme.badgePath, record.badgeName);
    Check({
        {"Player_GetTeamColour(ally).tintColourIndex", "3"},
        {"Player_GetTeamColour(ally).badgeColourIndex", "2"},
        {"Player_GetTeamColour(ally).patternColourIndex", "1"},
        {"Player_GetTeamColourName(ally).primaryColourName", "deep_blue"},
        {"Player_GetTeamColourName(ally).patternColourName", "1"},
    });

    // By name: an unknown paint is paint 0, an empty pattern 0; the badge path as given.
    ASSERT_EQ(Error("Player_SetTeamColourByName(enemy, 'brass', 'no_such_paint', 'soot', "
                    "'moss', 'data:art\\\\badges\\\\units\\\\ordovar_crest', '')"),
              "");
    record = m_setup.GetSlotLoadout(kThird);
    // 'brass', 'soot' and 'moss' resolve to 2, 3 and 4. The unknown second name falls back to 0,
    // which is why its colour name below reads ember_red.
    EXPECT_EQ(record.paints, (std::array<uint8_t, 5>{2, 0, 3, 4, 0}));
    // The badge was given as a path, and value stays 0 even though the script reads badge index 1
    // just below; the two are not interchangeable.
    EXPECT_EQ(record.value, 0);
    Check({{"Player_GetTeamColour(enemy).badgeColourIndex", "1"},
           {"Player_GetTeamColourName(enemy).secondaryColourName", "ember_red"}});

    // By chapter: only the set-up changes, to the chapter's colours and badge.
    ASSERT_EQ(Error("Player_SetTeamColourByChapter(p, 'ignored', 'VENDRAKE_TIDE')"), "");
    record = m_setup.GetSlotLoadout(kFirst);
    // The chapter was asked for in capitals but is recorded in lower case.
    EXPECT_EQ(record.chapterName, u"vendrake_tide");
    EXPECT_EQ(record.value, 2);
    // Unlike the two setters above, this one leaves the manager without a scheme for the player.
    EXPECT_FALSE(colours.HasPlayerChapter(kFirst));
    // Matches the Create above, so the colours reference must not be used past this point.
    TeamColourManager::Destroy();
}
}  // namespace
