// The world library's searches around points and markers (owner filters, squads once, entities
// outside squads, groups not cleared), its strategic points, races and fog between players.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/velloc/globallua.h"
#include "game/gamemod/mod/markermanager.h"
#include "game/gamemod/mod/modebp.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "support/sampleblueprints.h"

namespace
{
// The scripts write these ids as 1000, 1001 and 1002. The first two share team 0 and the third is
// on team 1.
constexpr uint32_t kMine = Player::Base_PlayerID;
constexpr uint32_t kAlly = Player::Base_PlayerID + 1;
constexpr uint32_t kEnemy = Player::Base_PlayerID + 2;

// Builds one small layout around the origin that the searches count. The expected numbers come
// from these positions and owners, so another spawn in SetUp changes the results of several cases.
class WorldSearchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ModSetup::SetInstance(&m_setup);
        CreateModGameInterface();
        ScriptingLibraries::Register();
        m_world = std::make_unique<ModWorld>();
        m_world->GetCollisionSystem().SetPlayArea(256.0f, 256.0f);
        for (uint32_t id : {kMine, kAlly, kEnemy})
        {
            ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(id)));
        }
        m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerFromID(kMine), 0);
        m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerFromID(kAlly), 0);
        m_world->GetAlliance().SetPlayerTeam(m_world->GetPlayerFromID(kEnemy), 1);
        // Mine: a squad of two at x 0 and 2, one entity at x 4; the ally's at x 6, the
        // enemy's at x 8 and far away at x 50, an unowned one at z 6; the enemy's squad of one
        // at z -8.
        Squad* squad = m_world->CreateSquad(nullptr, kMine);
        // Both members lie within every squad search around the origin, so counting members
        // instead of squads would give 2 where 1 is expected.
        Spawn(kMine, 0.0f, 0.0f, squad);
        Spawn(kMine, 2.0f, 0.0f, squad);
        Spawn(kMine, 4.0f, 0.0f);
        Spawn(kAlly, 6.0f, 0.0f);
        Spawn(kEnemy, 8.0f, 0.0f);
        Spawn(kEnemy, 50.0f, 0.0f);
        Spawn(Player::InvalidID, 0.0f, 6.0f);
        Spawn(kEnemy, 0.0f, -8.0f, m_world->CreateSquad(nullptr, kEnemy));
        AddMarker(1, "centre", MarkerObj::kProximityCircle, 0.0f, 10.0f);
        AddMarker(2, "nothing", MarkerObj::kProximityCircle, 0.0f, 0.0f);
        // A thin rectangle high above x 4 (height does not count), turned a quarter: its first
        // axis runs along z.
        MarkerObj& strip = AddMarker(3, "strip", MarkerObj::kProximityRectangle, 4.0f, 0.0f);
        // AddMarker returns the manager's own marker, so these changes reach the one that the
        // scripts look up.
        strip.position.y = 100.0f;
        // With the turned axes the 30 runs along z and the 0.5 along x, so of the entities on the
        // x axis only the one at x 4 is inside. Unturned, the strip would also catch the squad at
        // 0 and 2 and the ally at 6.
        strip.width = 30.0f;
        strip.length = 0.5f;
        strip.axisX = {0.0f, 0.0f, 1.0f};
        strip.axisZ = {-1.0f, 0.0f, 0.0f};
        Velloc& state = m_world->GetVesk()->GetState();
        for (const char* name : {"modworld", "modplayer", "simgroup", "simmarker"})
        {
            ASSERT_TRUE(state.RegisterLibrary(name)) << name;
        }
    }
    // Same order as in the other fixtures' teardown logic: the world first, then the libraries and
    // the interface, and last the pointer to the setup, which is a member here. A test may already
    // have reset the world.
    void TearDown() override
    {
        m_world.reset();
        ScriptingLibraries::Unregister();
        DestroyModGameInterface();
        ModSetup::SetInstance(nullptr);
    }
    // Entities are made without a blueprint, which later cases rely on. Any squad is joined before
    // the spawn. A failed ASSERT leaves only this helper, not SetUp, but it keeps a null entity
    // from being used.
    void Spawn(uint32_t owner, float x, float z, Squad* squad = nullptr)
    {
        Entity* entity = m_world->CreateEntity(nullptr, owner, Math::Vector3f{x, 0.0f, z});
        ASSERT_NE(entity, nullptr);
        if (squad != nullptr)
        {
            squad->AddEntity(*entity);
        }
        ASSERT_TRUE(m_world->SpawnEntity(*entity, Math::Vector3f{x, 0.0f, z}));
    }
    // Fills in a marker on the ground at z 0 and hands it to the manager. The local one dies on
    // return, so the stored marker is looked up by id; the cast removes the const of that lookup
    // so that SetUp can adjust it.
    MarkerObj& AddMarker(uint32_t id, const char* name, int32_t type, float x, float radius)
    {
        MarkerObj marker;
        marker.id = id;
        marker.name = name;
        marker.type = "area";
        marker.position = {x, 0.0f, 0.0f};
        marker.proximityType = type;
        marker.proximityRadius = radius;
        m_world->GetMarkerManager().AddMarker(marker);
        return const_cast<MarkerObj&>(*m_world->GetMarkerManager().FindMarker(id));
    }
    // The script's error, "" when it ran.
    std::string Error(const std::string& text)
    {
        Velloc& state = m_world->GetVesk()->GetState();
        return state.RunString(text.c_str(), false) ? std::string() : state.GetLastError();
    }
    // Stores the expression in the Lua global "result" and reads that back. If the script fails,
    // the assignment does not happen and an older result may be read, so it is the check of the
    // error text that tells what went wrong.
    double Number(const std::string& expression)
    {
        EXPECT_EQ(Error("result = " + expression), "") << expression;
        double value = -1.0;
        m_world->GetVesk()->GetState().GetNumber("result", value);
        return value;
    }

    // Built before the other members and destroyed after them, so the tests run as simulation
    // code; the refusals in the last test depend on it.
    GameEventSys::SimulationScope m_simulation;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
};

// After the table, one group is filled by several searches: 2 for the allies and 2 for the enemies
// make 4, and filter 7 adds none. The same squad search run twice leaves one squad in its group,
// so a member is held once.
TEST_F(WorldSearchTest, SearchesByOwnerFilterAndArea)
{
    // The names set here are Lua globals and stay in the world's state for all the later scripts
    // of this test.
    ASSERT_EQ(Error(R"(
        mine, ally, enemy = Player_FromId(1000), Player_FromId(1001), Player_FromId(1002)
        origin = {x = 0, y = 0, z = 0}
        centre, strip, nothing = Marker_FromName('centre', ''), Marker_FromName('strip', ''),
            Marker_FromName('nothing', '')
        function E() return EGroup_Create('e') end
        function S() return SGroup_Create('s') end
    )"),
              "");
    // The number is what the search returns, not the size of the group it fills.
    struct Case
    {
        const char* search;
        double found;
    };
    // For player 1000 within 10, OT_Player finds only the entity at x 4, as those at 0 and 2
    // belong to a squad. OT_Ally counts the player itself, so x 4 and x 6 make 2. OT_Enemy finds x
    // 8, the one at z -8 being in a squad; at radius 100, x 50 makes it 2. The unowned entity at z
    // 6 is missed with radius 5 and found with 6, so the edge belongs to the area.
    const Case cases[] = {
        // Entities outside squads; squads each once though both members are hit.
        {"World_GetEntitiesNearPoint(mine, E(), origin, 10, OT_Player)", 1},
        {"World_GetSquadsNearPoint(mine, S(), origin, 10, OT_Player)", 1},
        {"World_GetEntitiesNearPoint(mine, E(), origin, 10, OT_Ally)", 2},
        {"World_GetEntitiesNearPoint(mine, E(), origin, 10, OT_Enemy)", 1},
        {"World_GetSquadsNearPoint(mine, S(), origin, 10, OT_Enemy)", 1},
        {"World_GetEntitiesNearPoint(ally, E(), origin, 100, OT_Enemy)", 2},
        {"World_GetEntitiesNearPoint(mine, E(), origin, 10, OT_Neutral)", 1},
        {"World_GetNeutralEntitiesNearPoint(E(), origin, 5)", 0},
        {"World_GetNeutralEntitiesNearPoint(E(), origin, 6)", 1},
        // A filter outside 0..3 finds nothing.
        {"World_GetEntitiesNearPoint(mine, E(), origin, 10, 4)", 0},
        {"World_GetEntitiesNearPoint(mine, E(), origin, 10, -1)", 0},
        // Markers: the circle, a circle of radius 0, a rectangle that ignores height.
        {"World_GetEntitiesNearMarker(enemy, E(), centre, OT_Enemy)", 2},
        {"World_GetSquadsNearMarker(enemy, S(), centre, OT_Ally)", 1},
        {"World_GetNeutralEntitiesNearMarker(E(), centre)", 1},
        {"World_GetEntitiesNearMarker(mine, E(), nothing, OT_Player)", 0},
        {"World_GetEntitiesNearMarker(mine, E(), strip, OT_Player)", 1},
        {"World_GetEntitiesNearMarker(mine, E(), strip, OT_Ally)", 1},
        {"World_GetSquadsNearMarker(mine, S(), strip, OT_Player)", 0},
        // Every player's entities without a blueprint (id 0 is none here): nothing counts.
        {"World_GetNumEntitiesNearPoint(0, origin, 100)", 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Number(c.search), c.found) << c.search;
    }
    // The group gets what was found and keeps what it held.
    EXPECT_EQ(Error(R"(
        local g = EGroup_Create('kept')
        assert(World_GetEntitiesNearPoint(mine, g, origin, 10, OT_Ally) == 2)
        assert(World_GetEntitiesNearPoint(mine, g, origin, 100, OT_Enemy) == 2)
        assert(World_GetEntitiesNearPoint(mine, g, origin, 10, 7) == 0)
        assert(EGroup_Count(g) == 4)
        local s = SGroup_Create('squads')
        World_GetSquadsNearPoint(mine, s, origin, 10, OT_Player)
        World_GetSquadsNearPoint(mine, s, origin, 10, OT_Player)
        assert(SGroup_Count(s) == 1)
    )"),
              "");
    // An integer radius: a fraction is the binder's argument error.
    EXPECT_NE(Error("World_GetNumEntitiesNearPoint(0, origin, 2.5)").find("Invalid parameter 3"),
              std::string::npos);
}

// One player sees another when its vision mask shares a bit with the other's field mask. The test
// reads the masks of both through references, so each check sees what the script has just changed.
TEST_F(WorldSearchTest, FogBetweenTwoPlayers)
{
    PlayerFOW& mine = static_cast<ModPlayer*>(m_world->GetPlayerFromID(kMine))->GetFOW();
    PlayerFOW& enemy = static_cast<ModPlayer*>(m_world->GetPlayerFromID(kEnemy))->GetFOW();
    // Players of different teams start without shared sight; otherwise the change below would
    // prove nothing.
    ASSERT_EQ(mine.GetVisionMask() & enemy.GetFieldMask(), 0u);
    ASSERT_EQ(Error("World_EnablePlayerToPlayerFOW(Player_FromId(1000), Player_FromId(1002), "
                    "false)"),
              "");
    // One call with false opens the sight in both directions, and the call with true closes both
    // again.
    EXPECT_NE(mine.GetVisionMask() & enemy.GetFieldMask(), 0u);
    EXPECT_NE(enemy.GetVisionMask() & mine.GetFieldMask(), 0u);
    ASSERT_EQ(Error("World_EnablePlayerToPlayerFOW(Player_FromId(1000), Player_FromId(1002), "
                    "true)"),
              "");
    EXPECT_EQ(mine.GetVisionMask() & enemy.GetFieldMask(), 0u);
    EXPECT_EQ(enemy.GetVisionMask() & mine.GetFieldMask(), 0u);
    // A player keeps its own sight whatever a script asks.
    const uint32_t own = mine.GetVisionMask();
    // Naming the same player twice would take away its own bit if the call were carried out as
    // between two players; the mask must stay as it was.
    ASSERT_EQ(Error("World_EnablePlayerToPlayerFOW(Player_FromId(1000), Player_FromId(1000), "
                    "true)"),
              "");
    EXPECT_EQ(mine.GetVisionMask(), own);
    EXPECT_NE(own & mine.GetFieldMask(), 0u);
}

TEST_F(WorldSearchTest, RacesStrategicPointsAndTheBlueprintIndex)
{
    // The blueprint index is built from the loaded property bag groups, so the samples come first.
    // They stay loaded until this local object leaves scope, after the index has been shut down.
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    ASSERT_TRUE(ModEBP::Initialise(*PropertyBagGroupManager::Instance()));
    const PropertyBagGroup* point =
        PropertyBagGroupManager::Instance()->GetGroup("ebps\\neutral\\strategic_point");
    ASSERT_NE(point, nullptr);
    // The two points are created but not spawned, and are counted as strategic points all the
    // same. Being the newest entities, they are last in the world's list, which the spawn position
    // check below uses.
    for (float x : {10.0f, 20.0f})
    {
        m_world->CreateEntity(point, Player::InvalidID, Math::Vector3f{x, 0.0f, 0.0f});
    }
    const ModEBP& index = *ModEBP::Instance();
    // The cases use race indices 0 and 1, so fewer than two races would make the lookups below
    // invalid.
    ASSERT_GT(index.GetRaceCount(), 1u);
    struct Case
    {
        std::string expression;
        double value;
    };
    // Building and squad counts are taken from the index itself, so they follow the sample data.
    // Race names match without regard to case, and "vendrake" and "vendrakes" give the same index.
    // Collecting the points twice into one group still gives 2.
    const Case cases[] = {
        {"World_GetRaceIndex('ORDOVAR')", 0},
        {"World_GetRaceIndex('vendrake')", 1},
        {"World_GetRaceIndex('vendrakes')", 1},
        {"World_GetNumStrategicPoints()", 2},
        {"World_GetNumVictoryPoints()", 0},
        {"World_GetPossibleBuildingsCount(1)",
         static_cast<double>(index.GetRaceEntityBlueprints(1).size())},
        {"World_GetPossibleSquadsCount(0)",
         static_cast<double>(index.GetRaceSquadBlueprints(0).size())},
        {"(function() local g = EGroup_Create('points') World_GetStrategicAndVictoryPoints(g) "
         "World_GetStrategicAndVictoryPoints(g) return EGroup_Count(g) end)()",
         2},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Number(c.expression), c.value) << c.expression;
    }
    // The first squad is read by index, which needs a list that is not empty.
    if (!index.GetRaceSquadBlueprints(0).empty())
    {
        const std::string name = index.GetRaceSquadBlueprints(0)[0]->GetFilename();
        // Lua's long brackets take the text literally, so the backslashes in the file name need no
        // escaping.
        EXPECT_EQ(Error("assert(World_GetPossibleSquadsName(0, 0) == [[" + name + "]])"), "");
    }
    struct ErrorCase
    {
        const char* text;
        const char* error;
    };
    // A negative index is refused like one that is too large. For the building and squad errors
    // the race index is a valid 0, so it is the second argument that fails. Some entries give only
    // a part of the message, which is enough for the search.
    const ErrorCase errors[] = {
        {"World_GetRaceIndex('nobody')",
         "Invalid racename nobody in World_GetRaceIndex. Try \"ordovar\" \"vendrake\" "},
        {"World_GetPossibleBuildingsCount(2)",
         "Invalid race_index passed in to World_GetPossibleBuildingsCount.  Race Index = 2, "
         "Valid range = 0-1."},
        {"World_GetPossibleSquadsName(-1, 0)", "World_GetPossibleSquadsName.  Race Index = -1"},
        {"World_GetPossibleBuildingsPBGID(0, 100000)",
         "Invalid building_index passed in to World_GetPossibleBuildingsPBGID.  Building Index "
         "= 100000"},
        {"World_GetPossibleSquadsName(0, -1)",
         "Invalid squad_index passed in to World_GetPossibleSquadsName.  Squad Index = -1"},
    };
    for (const ErrorCase& c : errors)
    {
        // The script runs a second time only when the check has failed, to print its error.
        EXPECT_NE(Error(c.text).find(c.error), std::string::npos)
            << c.text << ": " << Error(c.text);
    }
    // The world objects of the blueprint index, 0-based.
    const std::string objects = std::to_string(ModEBP::Instance()->GetWorldObjects().size());
    // Valid indices end at the count minus one, so the count itself, used as an index, is the
    // first one refused.
    EXPECT_EQ(Number("World_GetEnviroCount()"), std::stod(objects));
    EXPECT_NE(Error("World_GetEnviroName(" + objects + ")")
                  .find("Invalid index passed in to World_GetEnviroName.  Index = " + objects),
              std::string::npos);
    // Without a precise map the point's own position comes back, with a warning.
    const size_t logged = m_world->GetVesk()->GetLog().size();
    // The last entity is the second strategic point, which has a blueprint for the warning to
    // name. All three coordinates must come back, the height of 2 included.
    EXPECT_EQ(Error("local e = World_GetEntity(World_GetNumEntities() - 1) "
                    "local p = World_GetSpawnablePosition({x = 21, y = 2, z = 3}, e) "
                    "assert(p.x == 21 and p.y == 2 and p.z == 3)"),
              "");
    // Exactly one line was added, so the last line of the log is known to be the warning.
    ASSERT_EQ(m_world->GetVesk()->GetLog().size(), logged + 1);
    EXPECT_NE(m_world->GetVesk()->GetLog().back().find(
                  "Could not find any good position for entity with blueprint "
                  "ebps\\neutral\\strategic_point"),
              std::string::npos)
        << m_world->GetVesk()->GetLog().back();
    // Entity 0 comes from SetUp and has no blueprint, so here the call is an error and not a
    // warning.
    EXPECT_NE(Error("World_GetSpawnablePosition({x = 0, y = 0, z = 0}, World_GetEntity(0))")
                  .find("Blueprint not found"),
              std::string::npos);
    // Points without the resource and strategic point extensions stay.
    const size_t entities = m_world->GetEntityCount();
    EXPECT_EQ(Error("World_RemoveAllResourcePoints()"), "");
    EXPECT_EQ(m_world->GetEntityCount(), entities);
    // Entities of this world were created from the sample blueprints, so the world goes before the
    // index and the samples. TearDown copes with the empty pointer.
    m_world.reset();
    ModEBP::Shutdown();
}

// The global state differs between machines: in a step it may read, never change.
TEST_F(WorldSearchTest, TheGlobalStateOnlyReadsInAStep)
{
    ASSERT_TRUE(GlobalLua::Initialize());
    Velloc& global = *GlobalLua::GetState();
    // The global state shares nothing with the world's own registrations, so each library used
    // below is registered here too.
    for (const char* name : {"modworld", "modplayer", "simgroup", "simmarker", "modmisc"})
    {
        ASSERT_TRUE(global.RegisterLibrary(name)) << name;
    }
    m_world->UnLockRandom();
    // Compared after the refused calls: a random marker position must be refused before it draws a
    // number, or the simulation would already have changed.
    const uint32_t draws = m_world->GetRandomDrawCount();
    // Made in the world's own state because the global one may not create groups. It must exist,
    // as arguments are evaluated first and a missing group could give another error than the one
    // expected.
    ASSERT_EQ(Error("EGroup_Create('scenario')"), "");
    // Lookups and plain reads succeed in a step. The handles p, q and m remain as globals of this
    // state for the calls below.
    ASSERT_TRUE(
        global.RunString("p, q = Player_FromId(1000), Player_FromId(1002) "
                         "m = Marker_FromName('centre', '') "
                         "assert(Player_GetResource(p, 0) == 0)",
                         false))
        << global.GetLastError();
    // The list spans all five libraries. Player_GetSquads is among the refused calls despite its
    // name, and so is a search that would fill an existing group.
    const char* changes[] = {
        "Marker_GetRandomPositionInternal(m, 5)",
        "Player_SetResource(p, 0, 50)",
        "Player_SetAllCommandAvailability(p, 1)",
        "Player_AddAnyAbilityLockoutZone(p, m)",
        "Player_GetSquads(p)",
        "World_EnablePlayerToPlayerFOW(p, q, false)",
        "World_GetEntitiesNearMarker(p, EGroup_FromName('scenario'), m, OT_Player)",
        "EGroup_Create('global')",
        "ModMisc_ApplyDeformation('crater', 0, 0, 1, 1, 1)",
    };
    // The message is checked as well as the failure, so a call that fails merely through a wrong
    // argument does not pass.
    for (const char* text : changes)
    {
        EXPECT_FALSE(global.RunString(text, false)) << text;
        const std::string& error = global.GetLastError();
        EXPECT_NE(error.find("cannot change the simulation from the global state"),
                  std::string::npos)
            << text << ": " << error;
    }
    // The refusals must come before any effect: no number drawn, resource 0 still at 0 and not 50,
    // the first command's availability at its default and no lockout zone added.
    const ModPlayer& player = *static_cast<ModPlayer*>(m_world->GetPlayerFromID(kMine));
    EXPECT_EQ(m_world->GetRandomDrawCount(), draws);
    EXPECT_EQ(player.GetResources()[0], 0.0f);
    EXPECT_EQ(player.GetCommandAvailability(0), ModPlayer::kAvailabilityDefault);
    EXPECT_EQ(player.GetLockoutZoneCount(), 0u);
    // Taken off one by one and the state shut down while the libraries are still registered, which
    // ends with TearDown.
    for (const char* name : {"modworld", "modplayer", "simgroup", "simmarker", "modmisc"})
    {
        global.DeRegisterLibrary(name);
    }
    GlobalLua::Shutdown();
}
}  // namespace
