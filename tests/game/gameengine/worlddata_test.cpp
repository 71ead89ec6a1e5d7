// The world data of a scenario or saved game: GEWD with its world folder SMEG. Mode-0 and
// mode-2 round trips through the game's factories, the repairs the reader makes (positions,
// rotations, ownerless squads) and the records it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "../gamemod/mod/blueprintfolder.h"
#include "engine/corvane/collision/cameraheightmesh.h"
#include "engine/corvane/collision/terraindeformmanager.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/corvane/randomdrawtally.h"
#include "engine/corvane/simmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"
#include "engine/corvane/terrainfixture.h"
#include "engine/debug/content.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/fourletterid.h"
#include "game/dirt/craterkind.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/scenariocamera.h"
#include "game/gameengine/siminterfaceimp.h"
#include "game/gameengine/wallsplinemanager.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gameengine/worlddata.h"
#include "game/gameengine/worldsave.h"
#include "game/gamemod/mod/modifieractionstate.h"
#include "game/gamemod/mod/modifierapplier.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/pathfinder.h"
#include "game/gamemod/mod/vesk.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "game/gamemod/simulation/dynamics/grounddynamics.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/abilityext.h"
#include "game/gamemod/simulation/extensions/extensionregistry.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/extensions/postureext.h"
#include "game/gamemod/simulation/extensions/squadabilityext.h"
#include "game/gamemod/simulation/extensions/squadupgradeext.h"
#include "game/gamemod/simulation/extensions/upgradeext.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/queries/movementqueries.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/states/statecreators.h"
#include "game/gamemod/simulation/states/statejump.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"
#include "game/gamemod/simulation/weapon/weaponcoverlookups.h"
#include "game/gamemodui/modui.h"
#include "shared/renderanim/atmospherestate.h"
#include "support/tracelines.h"
#include "worldchunktest.h"

namespace
{
using worldchunktest::Bytes;

// Shared by the blueprints b, A and c, which therefore differ in name only.
constexpr const char* kUnit =
    "entity_blueprint_ext = { art_name = \"unit\" }\nmoving_ext = { speed_max = 4 }\n";
// The four backslashes become two in the file and one in the name that is read, ebps\b. The
// loadout's two units of that blueprint match the two that Populate puts into its squad.
constexpr const char* kSquad =
    "squad_loadout_ext = { unit_list = { { type = \"ebps\\\\b\", max = 4, num = 2 } } }\n"
    "squad_ui_ext = { icon_name = \"s\" }\n"
    "squad_formation_ext = { idle_cover_search_radius = 10 }\n";
// A unit and a squad that take modifiers.
constexpr const char* kModifiedUnit =
    "entity_blueprint_ext = { art_name = \"unit\" }\nmodifier_ext = {}\n";
// Its loadout names ebps\m, so a test that uses it also has to write that unit's blueprint from
// kModifiedUnit.
constexpr const char* kModifiedSquad =
    "squad_loadout_ext = { unit_list = { { type = \"ebps\\\\m\", max = 4, num = 2 } } }\n"
    "squad_ui_ext = { icon_name = \"s\" }\n"
    "squad_formation_ext = { idle_cover_search_radius = 10 }\nsquad_modifier_ext = {}\n";

// Holds the blueprints and one engine world at a time. The usual course of a test is to fill a
// world, Write it to bytes, call NewWorld, Read the bytes back and compare by id, by checksum or
// by writing again. The entity and squad factories belong to the global sim interface, not to the
// world, so they are made once per test and outlast the worlds in it.
class WorldDataTest : public ::testing::Test
{
protected:
    WorldDataTest()
    {
        m_blueprints.Write("EBPs/b.attr", kUnit);
        // The file name has a capital, yet Populate looks the blueprint up as ebps\a and the saved
        // table is searched for that spelling, so lookups must not depend on the case of the file
        // name.
        m_blueprints.Write("EBPs/A.attr", kUnit);
        m_blueprints.Write("EBPs/c.attr", kUnit);
        m_blueprints.Write("SBPs/line.attr", kSquad);
        EXPECT_TRUE(m_blueprints.Load());
        BlueprintAccess::SetInstance(&m_access);
        GetSimInterfaceImp().CreateEntityFactory();
        GetSimInterfaceImp().CreateSquadFactory();
    }
    // The world goes before the factories that made its entities and squads. The pending control
    // groups are global and would otherwise reach the next test, and the global blueprint access
    // is cleared because it points at a member of this fixture.
    ~WorldDataTest() override
    {
        m_engine.reset();
        GetSimInterfaceImp().DestroySquadFactory();
        GetSimInterfaceImp().DestroyEntityFactory();
        WorldSave::GetPendingControlGroups().clear();
        BlueprintAccess::SetInstance(nullptr);
    }

    // A fresh engine world over the game's factories; the previous one goes first.
    EngineWorld& NewWorld()
    {
        // Assigning the new world directly would build it while the old one still stands. After
        // this line every entity, squad, player or World reference taken from the old world
        // dangles, so tests that go on keep ids and look the objects up again.
        m_engine.reset();
        m_engine = std::make_unique<EngineWorld>(CreateModWorld(&GetSimInterfaceImp()));
        return *m_engine;
    }
    World& GetWorld() { return *m_engine->GetWorld(); }

    static const PropertyBagGroup* Blueprint(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }

    // Two players, three entities of two blueprints (with `unsaved` a fourth, not serialisable,
    // that a scenario leaves out), a squad of two, walls, waypoints and a start camera.
    void Populate(bool unsaved = true)
    {
        World& world = GetWorld();
        m_engine->InstallTerrain(Dirt::BuildFlatTerrain(64, 64));
        // The digit in a player's name is the last one of its id. The scenario test expects
        // "player 1" from the second player, so the first is "player 0".
        for (uint32_t id : {Player::Base_PlayerID, Player::Base_PlayerID + 1})
        {
            std::unique_ptr<ModPlayer> player = m_engine->GetModWorld()->CreateModPlayer(id);
            player->SetName(LocString(u"player " + std::u16string(1, char16_t(u'0' + id % 10))));
            // A failed ASSERT leaves only this function, not the test that called it; it also
            // needs the function to return void.
            ASSERT_TRUE(world.AddPlayer(std::move(player)));
        }
        const uint32_t p1 = Player::Base_PlayerID;
        // In a fresh world the creation order fixes the ids: a, b and c are 1, 2 and 3, and the
        // unsaved entity below takes 4. Tests use these numbers directly, and those that call
        // Populate(false) count on 4 being the next free id, so a new entity belongs after these.
        Entity* a = world.CreateEntity(Blueprint("ebps\\b"), p1, {10.0f, 0.0f, 12.0f});
        Entity* b = world.CreateEntity(Blueprint("ebps\\b"), p1, {11.0f, 0.0f, 12.0f});
        Entity* c = world.CreateEntity(Blueprint("ebps\\a"), p1 + 1, {30.0f, 0.0f, 5.0f});
        ASSERT_TRUE(a && b && c);
        if (unsaved)
        {
            Entity* hidden = world.CreateEntity(Blueprint("ebps\\c"), p1, {1.0f, 0.0f, 1.0f});
            ASSERT_NE(hidden, nullptr);
            // This entity is not spawned either, so it tests both conditions: a scenario leaves it
            // out, and a control group does not count it among its live members.
            hidden->SetSerializable(false);
        }
        // A unit vector, as 0.36 + 0.64 = 1. Its x of 0.6 is what later checks look for to see
        // that a rotation survived.
        c->SetHeading({0.6f, 0.0f, 0.8f});
        world.SpawnEntity(*a, a->GetPosition());
        world.SpawnEntity(*b, b->GetPosition());
        world.SpawnEntity(*c, c->GetPosition());
        Squad* squad = world.CreateSquad(Blueprint("sbps\\line"), p1);
        ASSERT_NE(squad, nullptr);
        squad->AddEntity(*a);
        squad->AddEntity(*b);
        // The variable lives on the actor, not on the entity, so its return shows that the actor's
        // own state is saved as well.
        dynamic_cast<ModActor*>(a->GetActor())->SetVariable("stance", 2.0f);
        m_engine->SetWallSplines(std::make_unique<WallSplineManager>());
        auto waypoints = std::make_unique<WaypointManager>();
        // As the only path it has id 1 both before and after a load, whatever renumbering by name
        // does.
        waypoints->AddPath("road");
        m_engine->SetWaypoints(std::move(waypoints));
        m_engine->GetStartCamera()->apply = true;
    }

    // Writes the current world as it stands. Tests go on simulating the same world afterwards and
    // compare checksums with a loaded copy, so writing must not disturb the simulation.
    Bytes Write(int32_t mode)
    {
        return worldchunktest::Write([&](fs::Chunky& chunky)
                                     { WorldData::WriteWorldData(chunky, *m_engine, mode); });
    }
    // Reads into the current world, so NewWorld comes first; otherwise the records would meet the
    // ids already in use. Errors of the reader reach the caller as exceptions.
    void Read(const Bytes& bytes, int32_t mode)
    {
        worldchunktest::Read(bytes, [&](fs::Chunky& chunky)
                             { WorldData::ReadWorldData(*m_engine, chunky, mode, false); });
    }

    // Folds the world's state into one 32-bit number. Equal tokens stand for equal simulation
    // state, which is how two worlds are compared without listing their contents.
    uint32_t SyncToken()
    {
        CRCBlock block;
        GetWorld().GetSyncToken(block);
        return block.GetCRCValue();
    }
    // The random stream is unlocked for the simulation step alone and locked again before the
    // token is taken. One token is kept per frame, so when two runs part, the first differing
    // element tells the frame in which it happened.
    std::vector<uint32_t> RunFrames(int frames)
    {
        std::vector<uint32_t> stream;
        for (int i = 0; i < frames; ++i)
        {
            GetWorld().UnLockRandom();
            GetWorld().Simulate();
            GetWorld().LockRandom();
            stream.push_back(SyncToken());
        }
        return stream;
    }

    testsupport::BlueprintFolder m_blueprints;
    BlueprintAccessImpl m_access;
    std::unique_ptr<EngineWorld> m_engine;
};

// The game's extensions, as the mod's start-up registers them.
struct GameExtensions
{
    // Tied to a scope so that a test that ends early at an ASSERT still unregisters the creators.
    // Copying is ruled out, as a second copy would unregister them twice.
    GameExtensions() { RegisterExtensionCreators(); }
    ~GameExtensions() { UnregisterExtensionCreators(); }
    GameExtensions(const GameExtensions&) = delete;
    GameExtensions& operator=(const GameExtensions&) = delete;
};

// A plain search over the whole output, payloads included, not a walk over the chunks. The string
// is built from iterators, so zero bytes in the data do not end it early.
bool Contains(const Bytes& bytes, const char* id)
{
    const std::string text(bytes.begin(), bytes.end());
    return text.find(id) != std::string::npos;
}

TEST_F(WorldDataTest, AScenarioComesBackWholeAndWritesTheSameBytes)
{
    NewWorld();
    Populate();
    Vesk* vesk = m_engine->GetModWorld()->GetVesk();
    ASSERT_NE(vesk, nullptr);
    GMGroupBase* guards = vesk->GetEGroupManager().CreateGroup("guards");
    // Added as 3 and then 1, so that a group sorted on its way through the file would show: the
    // loaded group must list 3 before 1.
    guards->Add(3);
    guards->Add(1);
    vesk->GetSGroupManager().CreateGroup("line")->Add(GetWorld().GetSquadsInIdOrder()[0]->GetID());
    const Bytes first = Write(WorldSave::kModeScenario);
    // These chunks belong to saved games. The saved game test looks for the same list and expects
    // each of them to be there.
    for (const char* saveOnly : {"EEFL", "EPLS", "ECLS", "SCLS", "CGRP"})
    {
        EXPECT_FALSE(Contains(first, saveOnly)) << saveOnly;
    }
    // One table entry per blueprint, in descending name order.
    const std::string text(first.begin(), first.end());
    EXPECT_LT(text.find("ebps\\b"), text.find("ebps\\a"));
    // The precise pathfinding map closes the folder, after the start camera.
    EXPECT_LT(text.find("CMRS"), text.rfind("CMSH"));

    // From here on the first world is gone, and so are the pointers into it; vesk is fetched again
    // further down before it is used.
    NewWorld();
    Read(first, WorldSave::kModeScenario);
    World& world = GetWorld();
    ASSERT_EQ(world.GetEntityCount(), 3u);
    ASSERT_EQ(world.GetPlayerCount(), 2u);
    EXPECT_EQ(world.GetPlayerAt(1)->GetName().GetText(), u"player 1");
    const Entity* c = world.GetEntityFromID(3);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetOwnerID(), Player::Base_PlayerID + 1);
    EXPECT_NEAR(c->GetHeading().x, 0.6f, 1e-6f);
    EXPECT_TRUE(c->HasEntityFlag(Entity::EF_Spawned | Entity::EF_Alive));
    EXPECT_EQ(world.GetEntityFromID(4), nullptr);  // not serialisable
    // The unsaved entity had id 4 in the first world, but a scenario does not carry it. The next
    // id follows the highest one loaded, 3, and so 4 is free again.
    EXPECT_EQ(world.GetNextEntityID(), 4u);
    ASSERT_EQ(world.GetSquadCount(), 1u);
    const Squad* squad = world.GetSquadsInIdOrder()[0];
    EXPECT_EQ(squad->GetOwnerID(), Player::Base_PlayerID);
    EXPECT_EQ(squad->GetMemberIDs(), (std::vector<uint32_t>{1, 2}));
    const auto* actor = dynamic_cast<const ModActor*>(world.GetEntityFromID(1)->GetActor());
    ASSERT_NE(actor, nullptr);
    ASSERT_NE(actor->FindVariable("stance"), nullptr);
    EXPECT_EQ(*actor->FindVariable("stance"), 2.0f);
    EXPECT_EQ(m_engine->GetWaypoints()->FindPath("road"), 1);
    EXPECT_TRUE(m_engine->GetStartCamera()->apply);
    ASSERT_NE(m_engine->GetTerrain(), nullptr);
    // The reader hands the world over with its random stream locked, the state RunFrames expects
    // between frames.
    EXPECT_TRUE(GetWorld().IsRandomLocked());
    vesk = m_engine->GetModWorld()->GetVesk();
    ASSERT_NE(vesk->GetEGroupManager().FindGroup("guards"), nullptr);
    EXPECT_EQ(vesk->GetEGroupManager().FindGroup("guards")->GetMemberIDs(),
              (std::vector<uint32_t>{3, 1}));
    ASSERT_NE(vesk->GetSGroupManager().FindGroup("line"), nullptr);
    EXPECT_EQ(vesk->GetSGroupManager().FindGroup("line")->GetMemberIDs().size(), 1u);

    // Catches what the single checks above do not name: a value that is lost or altered in the
    // read and is part of the file changes these bytes.
    EXPECT_EQ(Write(WorldSave::kModeScenario), first);
}

// The saved maps come with the scenario: its sector map is read, none is generated first.
TEST_F(WorldDataTest, AScenarioReadsItsSavedSectorMapWithoutGeneratingOne)
{
    NewWorld();
    Populate();
    const Bytes scenario = Write(WorldSave::kModeScenario);
    NewWorld();
    // Starts listening after the new world is made, so the counts cover the read alone and not
    // what building or writing a world traces.
    testsupport::TraceLines trace;
    Read(scenario, WorldSave::kModeScenario);
    EXPECT_EQ(trace.Count("Generating PathSectorMap"), 0u);
    EXPECT_EQ(trace.Count("Path sector map loaded"), 1u);
    const Pathfinder* pathfinder = m_engine->GetModWorld()->GetPathfinder();
    ASSERT_NE(pathfinder, nullptr);
    EXPECT_TRUE(pathfinder->HasSectorMap());
    EXPECT_TRUE(pathfinder->IsLoaded());
}

TEST_F(WorldDataTest, ASavedGameContinuesWithTheSameChecksums)
{
    NewWorld();
    // With an entity not serialisable (as a dying one deleted when dead is): a scenario leaves
    // it out, a saved game keeps it, as it stays in the world until it is deleted.
    Populate();
    // An entity gone before the save: its id stays used in the continued match.
    Entity* gone = GetWorld().CreateEntity(Blueprint("ebps\\c"), Player::Base_PlayerID, {});
    ASSERT_NE(gone, nullptr);
    // Populate used the ids 1 to 4, so this one was 5. The loaded world has no such entity to
    // learn that from, and the number has to come from the file for both runs to go on alike.
    GetWorld().DeleteEntity(gone->GetID());
    // Set directly, as no UI exists in this test. The second group is empty to show that an empty
    // group keeps its place in the list.
    WorldSave::GetPendingControlGroups() = {{1, 2}, {}};
    // The loaded world must report this same tick, 30, before it runs a frame of its own.
    RunFrames(30);
    // The match's outcome so far: one player has won, the other is out.
    GetWorld().GetPlayerAt(0)->SetPlayerWon();
    // The second player gets a kill type that is neither zero nor the state of a living player, so
    // that the type itself, and not just the fact of the kill, is seen to return.
    GetWorld().GetPlayerAt(1)->KillPlayer(2);
    GetWorld().GetPlayerAt(1)->SetOutOfGame(true);
    // A victim held in a sync kill at the save stays held.
    Entity* held = GetWorld().GetEntityFromID(3);
    ASSERT_NE(held, nullptr);
    held->SetEntityFlag(Entity::EF_InSyncKill);
    // Taken last, after the outcome and the flag were set by hand, since the token has to describe
    // what is written on the next line.
    const uint32_t tokenAtSave = SyncToken();
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    for (const char* saveOnly : {"EEFL", "EPLS", "ECLS", "SCLS", "CGRP"})
    {
        EXPECT_TRUE(Contains(saved, saveOnly)) << saveOnly;
    }
    // The first world simply runs on after being written. Its 50 tokens are the measure for the
    // loaded world, which has to produce the same ones in the same order.
    const std::vector<uint32_t> uninterrupted = RunFrames(50);

    // The list is global and outlives the world. Without this the check below would find the old
    // groups even if the reader restored none.
    WorldSave::GetPendingControlGroups().clear();
    NewWorld();
    Read(saved, WorldSave::kModeSavedGame);
    // Compared before any frame runs, which separates a fault in the restored state from one that
    // shows only as the simulation goes on.
    EXPECT_EQ(SyncToken(), tokenAtSave);
    ASSERT_NE(GetWorld().GetEntityFromID(3), nullptr);
    EXPECT_TRUE(GetWorld().GetEntityFromID(3)->HasEntityFlag(Entity::EF_InSyncKill));
    EXPECT_EQ(GetWorld().GetTick(), 30u);
    EXPECT_TRUE(GetWorld().GetPlayerAt(0)->HasPlayerWon());
    // Having won and being killed are kept apart: the winner must not come back as killed, nor
    // lose its victory to the other player's defeat.
    EXPECT_FALSE(GetWorld().GetPlayerAt(0)->IsKilled());
    EXPECT_TRUE(GetWorld().GetPlayerAt(1)->IsKilled());
    EXPECT_EQ(GetWorld().GetPlayerAt(1)->GetKillType(), 2);
    EXPECT_TRUE(GetWorld().GetPlayerAt(1)->IsOutOfGame());
    EXPECT_EQ(WorldSave::GetPendingControlGroups(), (WorldSave::ControlGroups{{1, 2}, {}}));
    EXPECT_EQ(RunFrames(50), uninterrupted);

    // A scenario read as a saved game lacks the running state.
    const Bytes scenario = Write(WorldSave::kModeScenario);
    NewWorld();
    // Reading in the wrong mode has to end in an exception rather than in a world that quietly
    // starts without its running state.
    EXPECT_THROW(Read(scenario, WorldSave::kModeSavedGame), fs::ByteStream::Exception);
}

// Units out of the pathfinding maps at a save: one dying (its death took it out) and one taken
// out as a hold takes its units, which comes back into the maps after the save. The loaded game
// makes them and enters them into the maps as it does every unit; they leave them again, so the
// game is written again alike and goes on with the uninterrupted one's checksums and saves, the
// unit that comes back taking its cells again then.
TEST_F(WorldDataTest, UnitsSavedOutOfThePathfindingMapsComeBackOutOfThem)
{
    m_blueprints.Write("EBPs/mortal.attr",
                       "entity_blueprint_ext = { art_name = \"mortal\" }\n"
                       "moving_ext = { speed_max = 4 }\n"
                       "health_ext = { hitpoints = 10, delete_when_dead = false }\n");
    // The fixture loaded its folder before this file was written, so the blueprints are loaded a
    // second time to take it in.
    ASSERT_TRUE(m_blueprints.Load());
    const GameExtensions extensions;
    RegisterStateCreators();
    GameEventSys eventSys;
    GameEventSys::SetInstance(&eventSys);
    const GameEventSys::SimulationScope simulation;

    NewWorld();
    Populate(false);
    // Gives back the id and not the entity, because the same ids are used in the loaded world,
    // where the objects are new.
    const auto spawn = [this](float x)
    {
        Entity* entity = GetWorld().CreateEntity(Blueprint("ebps\\mortal"), Player::Base_PlayerID,
                                                 {x, 0.0f, 20.0f});
        GetWorld().SpawnEntity(*entity, entity->GetPosition());
        return entity->GetID();
    };
    const uint32_t dying = spawn(20.0f);
    const uint32_t held = spawn(24.0f);
    // Both lookups go through the current world on each call. That lets the checks and goOn below
    // run unchanged first on the saved world and then on the loaded one.
    const auto entity = [this](uint32_t id) { return GetWorld().GetEntityFromID(id); };
    const auto ground = [&](uint32_t id)
    { return GroundDynamics::Of(*entity(id)->GetController()); };
    RunFrames(3);
    // 500 damage against 10 hitpoints kills in one blow. The blueprint keeps its dead, so the body
    // can still be looked up by id in all that follows.
    static_cast<HealthExt*>(entity(dying)->GetController()->QI(EXTID_Health))
        ->ApplyDamage(500.0f, 0, nullptr, nullptr);
    TakeEntityOutOfPathfinding(*entity(held));
    RunFrames(2);
    // Makes sure of the starting point: the unit that died and the one taken out by hand are both
    // out of the maps when the game is saved.
    for (uint32_t id : {dying, held})
    {
        ASSERT_FALSE(entity(id)->HasEntityFlag(Entity::EF_PathfindingObstacle)) << id;
        ASSERT_FALSE(ground(id)->IsInPathfinding()) << id;
    }

    const uint32_t tokenAtSave = SyncToken();
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    // Saved a frame on, and again after the held unit came back and the others walked on.
    const auto goOn = [&]
    {
        // The order matters: the first save is made while both units are still out, the second
        // after the held one is back and 30 more frames have run. Each call gives 1 + 30 = 31
        // checksums and two saves, and leaves the world changed, so it runs once per world.
        std::vector<uint32_t> checksums = RunFrames(1);
        std::vector<Bytes> saves = {Write(WorldSave::kModeSavedGame)};
        PutEntityBackIntoPathfinding(*entity(held));
        EXPECT_TRUE(ground(held)->IsInPathfinding());
        EXPECT_TRUE(ground(held)->GetLayer(0).IsPlaced()) << "back on its cells";
        const std::vector<uint32_t> later = RunFrames(30);
        checksums.insert(checksums.end(), later.begin(), later.end());
        saves.push_back(Write(WorldSave::kModeSavedGame));
        // The held unit's return must not bring the dead one back with it.
        EXPECT_FALSE(ground(dying)->IsInPathfinding());
        return std::pair{checksums, saves};
    };
    const auto uninterrupted = goOn();

    NewWorld();
    Read(saved, WorldSave::kModeSavedGame);
    EXPECT_EQ(SyncToken(), tokenAtSave);
    for (uint32_t id : {dying, held})
    {
        // Both conditions are checked, as a unit could be off the maps by its flag and still
        // occupy cells in its layer.
        EXPECT_FALSE(ground(id)->IsInPathfinding()) << id;
        EXPECT_FALSE(ground(id)->GetLayer(0).IsPlaced()) << id;
    }
    // Has to come before goOn, which moves the world past the moment of the save.
    EXPECT_EQ(Write(WorldSave::kModeSavedGame), saved);
    const auto resumed = goOn();
    EXPECT_EQ(resumed.first, uninterrupted.first);
    ASSERT_EQ(resumed.second.size(), uninterrupted.second.size());
    // The saves are compared one by one so that a failure says whether the game differed before or
    // after the held unit came back.
    for (size_t i = 0; i < resumed.second.size(); ++i)
    {
        EXPECT_EQ(resumed.second[i], uninterrupted.second[i]) << "save " << i;
    }

    // The event system is a local of this test, while the fixture's destructor runs after the
    // locals are gone. The world is therefore taken down here, while the global pointer is still
    // valid, and only then is the pointer cleared.
    m_engine.reset();
    GameEventSys::SetInstance(nullptr);
    UnregisterStateCreators();
}

// The world builds its camera height mesh with the terrain; a saved game keeps the mesh as it
// stands (a script may have rebuilt it) and writes the same bytes again after a load.
TEST_F(WorldDataTest, TheCameraHeightMeshIsBuiltWithTheTerrainAndKeptInSavedGames)
{
    NewWorld();
    // Makes ground of one height throughout, so a single sampled point tells which terrain a mesh
    // was built over.
    const auto Level = [](float level)
    { return corvanetest::MakeTerrain(61, 61, [level](uint32_t, uint32_t) { return level; }); };
    const std::unique_ptr<Dirt::Terrain> ground = Level(2.0f);
    // The qualified name calls the base class's function even where the world's own class
    // overrides it. The terrain is passed as a bare pointer and stays owned by the test.
    GetWorld().World::SetTerrain(ground.get());
    const CameraHeightMesh& mesh = GetWorld().GetCameraHeightMesh();
    ASSERT_FALSE(mesh.IsEmpty());
    // Nothing here asked for a mesh: setting the terrain alone must have built it at the ground's
    // height of 2.
    EXPECT_FLOAT_EQ(mesh.GetHeight(0.0f, 0.0f), 2.0f);
    Populate(false);
    // A rebuild over other heights, as the camera library's script function makes one.
    GetWorld().GetCameraHeightMeshForRebuild().Build(*Level(7.0f), nullptr,
                                                     CameraHeightMesh::kDefaultRadius, 0.0f);
    const Bytes saved = Write(WorldSave::kModeSavedGame);

    NewWorld();
    GetWorld().World::SetTerrain(ground.get());
    Read(saved, WorldSave::kModeSavedGame);
    // The ground set before the read lies at 2, so a mesh built from it would answer 2. The 7 can
    // only be the rebuilt mesh from the file.
    EXPECT_FLOAT_EQ(GetWorld().GetCameraHeightMesh().GetHeight(0.0f, 0.0f), 7.0f);
    EXPECT_EQ(Write(WorldSave::kModeSavedGame), saved);
}

// Fills in a definition for an additive modifier; the target name matters for the entity type
// application, the one call that passes it. The manager has to exist before the call, and the
// caller does not own the returned modifier, so it is not to be used once the manager is
// destroyed.
const Modifier* MakeModifier(int32_t application, int32_t family, uint32_t index, float value,
                             const char* target = "")
{
    Modifier::Definition definition;
    definition.value = value;
    definition.kindIndex = index;
    definition.applicationType = application;
    definition.targetFamily = family;
    definition.usageType = Modifier::UT_Addition;
    definition.targetTypeName = target;
    return ModifierManager::Instance()->GetOrCreateModifier(definition, "");
}

TEST_F(WorldDataTest, AppliedModifiersAndDeformedGroundContinueAcrossASavedGame)
{
    m_blueprints.Write("EBPs/m.attr", kModifiedUnit);
    m_blueprints.Write("SBPs/mods.attr", kModifiedSquad);
    ASSERT_TRUE(m_blueprints.Load());
    const GameExtensions extensions;
    ASSERT_TRUE(ModifierManager::Create());
    ASSERT_TRUE(ModTerrainDeformation::Create());
    ASSERT_TRUE(TerrainDeformManager::Create());
    // The kind is registered by name before any deformation uses it; the deformations below refer
    // to it as "crater" only.
    TerrainDeformManager::i()->DefineKind("crater", terraintest::MakeBowlKind(1.5f));
    NewWorld();
    Populate(false);
    const uint32_t p1 = Player::Base_PlayerID;
    World& world = GetWorld();
    Entity* m1 = world.CreateEntity(Blueprint("ebps\\m"), p1, {20.0f, 0.0f, 20.0f});
    Entity* m2 = world.CreateEntity(Blueprint("ebps\\m"), p1, {21.0f, 0.0f, 20.0f});
    ASSERT_TRUE(m1 && m2);
    world.SpawnEntity(*m1, m1->GetPosition());
    world.SpawnEntity(*m2, m2->GetPosition());
    Squad* squad = world.CreateSquad(Blueprint("sbps\\mods"), p1);
    ASSERT_NE(squad, nullptr);
    squad->AddEntity(*m1);
    squad->AddEntity(*m2);
    // The ids are kept because the pointers end with this world, whereas Observe has to find the
    // same units and squad in the loaded one.
    const uint32_t squadID = squad->GetID();
    const uint32_t m1ID = m1->GetID();
    const uint32_t m2ID = m2->GetID();
    const uint32_t unitID = Blueprint("ebps\\m")->GetID();

    const auto Mod = [this] { return m_engine->GetModWorld(); };
    // The target is resolved by the game's code, which passes each finished record to the
    // callback. The callback hands its ownership to the list of the current mod world; a record
    // not added there would be destroyed at once.
    const auto Apply = [&](const Modifier* modifier, const Target& target, int32_t duration)
    {
        ASSERT_NE(modifier, nullptr);
        ApplyModifierToTarget(
            modifier, target,
            [&](std::unique_ptr<AppliedModifier> record, const Target&)
            { Mod()->GetAppliedModifiers().Add(std::move(record)); },
            duration);
    };
    // Only the position row is set; the rest keeps what a default matrix holds, which is the
    // identity.
    const auto At = [](float x, float z)
    {
        Math::Matrix43f transform;
        transform.SetRow(3, {x, 0.0f, z});
        return transform;
    };
    // What the modifiers and the ground give each frame, beside the world's checksum.
    const auto Observe = [&]
    {
        World& now = GetWorld();
        const Entity* entity = now.GetEntityFromID(m1ID);
        const Squad* squadNow = now.GetSquadFromID(squadID);
        const auto* player = dynamic_cast<const ModPlayer*>(now.GetPlayerFromID(p1));
        // The token is split in two because a float holds whole numbers exactly only up to 2^24:
        // 0x12345678 goes in as 0x5678 and 0x1234. Later checks use positions in this list, 7 and
        // 8 being the two ground heights, so a new value belongs at the end.
        return std::vector<float>{
            static_cast<float>(SyncToken() & 0xFFFFu),
            static_cast<float>(SyncToken() >> 16),
            ModifyEntityValue(1.0f, entity, 10),
            ModifyEntityValue(1.0f, now.GetEntityFromID(m2ID), 11),
            ModifySquadValue(1.0f, squadNow, 5),
            ModifyPlayerValue(player, 3, 1.0f),
            player->GetBlueprintModifier(ModPlayer::BM_Entity, unitID, 0).addition,
            now.GetTerrain()->GetHeight(-10.0f, 5.0f),
            now.GetTerrain()->GetHeight(8.0f, -6.0f),
            static_cast<float>(ModTerrainDeformation::Instance()->GetTimedSplatCount()),
            static_cast<float>(Mod()->GetAppliedModifiers().GetCount())};
    };
    // Steps the world as RunFrames does, but records the whole list of observed values after each
    // frame instead of the token alone.
    const auto Run = [&](int frames)
    {
        std::vector<std::vector<float>> stream;
        for (int i = 0; i < frames; ++i)
        {
            GetWorld().UnLockRandom();
            GetWorld().Simulate();
            GetWorld().LockRandom();
            stream.push_back(Observe());
        }
        return stream;
    };

    // The level belongs to the mod world and not to the test, so it is set again after the load;
    // tokens taken at different levels could not be compared.
    Mod()->SetSyncCheckingLevel(SimManager::SCL_High);
    Target entityTarget;
    entityTarget.SetEntity(*m1);
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    Run(10);
    Apply(MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 10, 2.0f), entityTarget, 0);
    // Shares its kind and target with the modifier before it but has a different duration, so the
    // value of kind 10 is a sum of which one part ends earlier.
    Apply(MakeModifier(Modifier::AT_Entity, Modifier::TF_Entity, 10, 3.0f), entityTarget, 40);
    Apply(MakeModifier(Modifier::AT_Squad, Modifier::TF_Squad, 5, 4.0f), squadTarget, 25);
    // Applied to the squad but aimed at its entities. Observe reads kind 11 from the second unit,
    // which was never a target itself, to see that the squad's members are reached.
    Apply(MakeModifier(Modifier::AT_Squad, Modifier::TF_Entity, 11, 6.0f), squadTarget, 0);
    // Here the target is an entity and the receiver its player, while the last one reaches all
    // units of a blueprint through the player. Counted in frames, the durations 40, 25, 45 and 30
    // end 20, 5, 25 and 10 frames after the save, thus within the 50 frames that follow it.
    Apply(MakeModifier(Modifier::AT_Player, Modifier::TF_Player, 3, 5.0f), entityTarget, 45);
    Apply(MakeModifier(Modifier::AT_EntityType, Modifier::TF_Entity, 0, 7.0f, "ebps\\m"),
          entityTarget, 30);
    // One record for each application, the squad's included: two members do not make two records.
    ASSERT_EQ(Mod()->GetAppliedModifiers().GetCount(), 6u);
    Run(10);
    ModTerrainDeformation::Instance()->ApplyDeformation(At(-10.0f, 5.0f), {"crater", 0.3f, false});
    // With a time of 35, made 10 frames before the save, the splat is still counted at the save
    // and its remaining time has to be carried over.
    ModTerrainDeformation::Instance()->CreateSplat("scorch", {1.0f, 0.0f, 1.0f}, 2.0f, 35, 0.0f);
    Run(10);
    // Queued at the save: it lands in the first step after it.
    ModTerrainDeformation::Instance()->ApplyDeformation(At(8.0f, -6.0f), {"crater", 1.0f, false});
    const std::vector<float> atSave = Observe();
    // Position 7 is the height at the first crater and 8 that at the second. Both must be as
    // stated, or the save would not hold one deformation already done and one still waiting.
    ASSERT_LT(atSave[7], 0.0f) << "the first crater landed";
    ASSERT_EQ(atSave[8], 0.0f) << "the second waits for the next step";
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    const auto uninterrupted = Run(50);
    EXPECT_NE(uninterrupted.front(), uninterrupted.back()) << "the modifiers run out meanwhile";

    NewWorld();
    Read(saved, WorldSave::kModeSavedGame);
    // Done before the first Observe, since the token is part of what is compared.
    Mod()->SetSyncCheckingLevel(SimManager::SCL_High);
    EXPECT_EQ(Observe(), atSave);
    EXPECT_EQ(Run(50), uninterrupted);

    // The world goes before the managers it works with, and these go in the reverse order of their
    // creation. The fixture's destructor would come too late for that.
    m_engine.reset();
    TerrainDeformManager::Destroy();
    ModTerrainDeformation::Destroy();
    ModifierManager::Destroy();
}

// A player's and an entity's completed upgrades come back with a saved game: the lists, the
// player's counts and the wargear ever owned (a squad's too, after it swapped one for another);
// their effects (the modifiers their actions applied) come back once, as saved, and the entity's
// defaults are not applied again when it is placed after the load. The loaded world has the
// checksum of the saved one, writes the same bytes and goes on with the uninterrupted run's
// checksums.
TEST_F(WorldDataTest, ASavedGameKeepsThePlayersAndAnEntitysCompletedUpgrades)
{
    // Builds the text of an actions table with a single action that adds one value. The upgrades
    // differ only in the modifier, in whom it applies to and in the amount.
    const auto raises = [](const char* modifier, const char* application, const char* value)
    {
        return std::string(
                   "actions = { <actions\\ability\\apply_modifiers_action> { modifiers = "
                   "{ <modifiers\\") +
               modifier + "> { application_type = \"" + application +
               "\", usage_type = \"addition\", value = " + value + " } } } }";
    };
    m_blueprints.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
    // The amounts are chosen apart so that a sum shows its parts: drill adds 20 and sights 3 to
    // the entity, and levy below adds 5 to the player.
    m_blueprints.Write(
        "Upgrade/drill.attr",
        "upgrade_bag = { owner_type = \"self\", " +
            raises("entity_modifiers\\health_maximum_modifier", "apply_to_entity", "20") + " }\n");
    m_blueprints.Write(
        "Upgrade/sights.attr",
        "upgrade_bag = { owner_type = \"self\", " +
            raises("entity_modifiers\\health_maximum_modifier", "apply_to_entity", "3") + " }\n");
    m_blueprints.Write(
        "Upgrade/levy.attr",
        "upgrade_bag = { owner_type = \"player\", " +
            raises("player_modifiers\\personnel_cap_player_modifier", "apply_to_player", "5") +
            " }\n");
    // Mail and plate, and the squad's cloak and coat, share this type. Applying the second of a
    // pair takes the place of the first among the completed upgrades, but the first stays on
    // record as owned.
    const std::string armour =
        "multiplayer_usage = <wargear> { wargear_type = \"armour\", button_index = 1 }";
    m_blueprints.Write("Upgrade/mail.attr",
                       "upgrade_bag = { owner_type = \"player\", " + armour + " }\n");
    m_blueprints.Write("Upgrade/plate.attr",
                       "upgrade_bag = { owner_type = \"player\", " + armour + " }\n");
    for (const char* name : {"cloak", "coat"})
    {
        m_blueprints.Write(
            std::string("Upgrade/") + name + ".attr",
            "upgrade_bag = { owner_type = \"self\", serializable = true, " + armour + " }\n");
    }
    m_blueprints.Write("SBPs/kitted.attr", std::string(kSquad) + "squad_upgrade_ext = {}\n");
    // Sights is both a standard and a default upgrade and arrives with the spawn; drill is only
    // allowed and is applied by the test. That makes the order of the completed list sights,
    // drill.
    m_blueprints.Write("EBPs/u.attr",
                       std::string(kModifiedUnit) +
                           "upgrade_ext = { number_of_standard_slots = 2, standard_upgrades = { "
                           "\"upgrade\\drill\", \"upgrade\\sights\" }, default_upgrades = { "
                           "\"upgrade\\sights\" } }\n");
    const GameExtensions extensions;
    GameActions::RegisterEffectActionCreators();
    InstallModifierActionRunner();
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    ASSERT_TRUE(ModifierManager::Create());
    // Unlike in the other tests, the load waits for the action creators and the managers, since
    // the upgrade files it reads name actions and modifiers.
    ASSERT_TRUE(m_blueprints.Load());
    const auto upgrade = [](const char* name)
    { return Blueprint((std::string("upgrade\\") + name).c_str()); };
    ASSERT_TRUE(upgrade("drill") && upgrade("levy") && upgrade("mail"));

    NewWorld();
    Populate(false);
    const uint32_t p1 = Player::Base_PlayerID;
    Entity* unit = GetWorld().CreateEntity(Blueprint("ebps\\u"), p1, {20.0f, 0.0f, 20.0f});
    ASSERT_NE(unit, nullptr);
    GetWorld().SpawnEntity(*unit, unit->GetPosition());  // the default: sights
    const uint32_t unitID = unit->GetID();
    UpgradeExt::Of(*unit)->GetUpgrades().ApplyUpgrade(upgrade("drill"));
    UpgradeContainer& playerUpgrades =
        dynamic_cast<ModPlayer*>(GetWorld().GetPlayerFromID(p1))->GetUpgrades();
    // The order matters: plate has to follow mail in order to replace it. The player ends with
    // levy and plate completed.
    for (const char* name : {"levy", "mail", "plate"})
    {
        playerUpgrades.ApplyUpgrade(upgrade(name));
    }
    // The squad wore a cloak, then swapped it for a coat: it still owns the cloak.
    Squad* squad = GetWorld().CreateSquad(Blueprint("sbps\\kitted"), p1);
    ASSERT_NE(squad, nullptr);
    ASSERT_NE(FindSquadUpgradeExt(squad), nullptr);
    const uint32_t squadID = squad->GetID();
    for (const char* name : {"cloak", "coat"})
    {
        FindSquadUpgradeExt(squad)->GetUpgrades().ApplyUpgrade(upgrade(name));
    }

    // What the upgrades leave, beside the world's checksum.
    const auto observe = [&]
    {
        World& now = GetWorld();
        auto* player = dynamic_cast<ModPlayer*>(now.GetPlayerFromID(p1));
        const Entity* entity = now.GetEntityFromID(unitID);
        const UpgradeContainer& own = UpgradeExt::Of(*entity)->GetUpgrades();
        const auto names = [](const UpgradeContainer& container)
        {
            std::string text;
            for (const PropertyBagGroup* group : container.GetCompleted())
            {
                text += group->GetFilename() + " ";
            }
            return text;
        };
        std::ostringstream text;
        // Drill is the entity's upgrade and still counts as 1 on its player. Mail counts 0 after
        // plate replaced it, while the ownership flag next to it stays 1.
        text << names(own) << "| " << names(player->GetUpgrades()) << "| "
             << player->GetUpgradeCount(upgrade("drill")->GetID(), true) << " "
             << player->GetUpgradeCount(upgrade("levy")->GetID(), true) << " "
             << player->GetUpgradeCount(upgrade("mail")->GetID(), true) << " "
             << player->GetUpgrades().IsWargearOwned(upgrade("mail")) << " | ";
        const UpgradeContainer& kit =
            FindSquadUpgradeExt(now.GetSquadFromID(squadID))->GetUpgrades();
        // Three values are printed without a space: 112 reads as cloak owned, cloak a re-equip,
        // two pieces of wargear owned. The sums are 100 + 3 + 20 = 123 for the entity and 10 + 5 =
        // 15 for the player.
        text << names(kit) << kit.IsWargearOwned(upgrade("cloak"))
             << kit.IsReequip(upgrade("cloak")) << kit.GetOwnedWargear().size() << " | "
             << ModifyEntityValue(100.0f, entity, 0) << " " << ModifyPlayerValue(player, 0, 10.0f)
             << " | " << SyncToken();
        return text.str();
    };
    const std::string atSave = observe();
    EXPECT_NE(atSave.find("upgrade\\sights upgrade\\drill | upgrade\\levy upgrade\\plate | 1 1 0 1 "
                          "| upgrade\\coat 112 | 123 15 |"),
              std::string::npos)
        << atSave;
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    const std::vector<uint32_t> uninterrupted = RunFrames(10);

    NewWorld();
    Read(saved, WorldSave::kModeSavedGame);
    // Effects applied twice would show in the sums: 146 if both of the entity's upgrades ran
    // again, 126 if only its default did.
    EXPECT_EQ(observe(), atSave);
    EXPECT_EQ(Write(WorldSave::kModeSavedGame), saved);
    EXPECT_EQ(RunFrames(10), uninterrupted);

    m_engine.reset();
    // The two hooks are static and would outlast the test, so they are cleared before the managers
    // go.
    ApplyModifiersAction::SetRunner(nullptr);
    ApplyModifiersAction::SetRestorer(nullptr);
    ModifierManager::Destroy();
    FamilyManager::Destroy();
}

TEST_F(WorldDataTest, AnEntityInMidJumpIsSavedWhereItsJumpBegan)
{
    NewWorld();
    Populate(false);
    // Entity 3 is Populate's third one, which stands at (30, 0, 5) with the heading (0.6, 0, 0.8).
    Entity* jumper = GetWorld().GetEntityFromID(3);
    ASSERT_NE(jumper, nullptr);
    auto* controller = dynamic_cast<EntityController*>(jumper->GetController());
    ASSERT_NE(controller, nullptr);
    auto jump = std::make_unique<StateJump>(*controller);
    StateJump* state = jump.get();
    // The controller takes the state over, so only the bare pointer remains for entering and
    // leaving it. Enter has to run while the unit is still at its starting place, before the
    // position is changed below.
    controller->AddState(jump.release(), true);
    state->Enter(nullptr);
    ASSERT_TRUE(state->IsActive());
    jumper->SetPosition({34.0f, 6.0f, 9.0f});  // in flight

    const Bytes scenario = Write(WorldSave::kModeScenario);
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    // Leaving the state moves nothing: the third file holds the unit where it was in flight, and
    // differs from the second in that no jump is under way.
    state->Exit();
    const Bytes landed = Write(WorldSave::kModeSavedGame);
    struct Case
    {
        const char* name;
        const Bytes* bytes;
        int32_t mode;
        Math::Vector3f position;
    };
    // The saved game in flight falls back to the jump's start (30, 0, 5). The scenario keeps x and
    // z of the current position and drops the height from 6 to 0. After the jump the saved game
    // holds the current position, height included.
    const Case cases[] = {
        {"saved game in flight", &saved, WorldSave::kModeSavedGame, {30.0f, 0.0f, 5.0f}},
        // A scenario places its ground units anew: they stand on the ground.
        {"scenario", &scenario, WorldSave::kModeScenario, {34.0f, 0.0f, 9.0f}},
        {"after the jump", &landed, WorldSave::kModeSavedGame, {34.0f, 6.0f, 9.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NewWorld();
        Read(*c.bytes, c.mode);
        const Entity* loaded = GetWorld().GetEntityFromID(3);
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetPosition().x, c.position.x);
        EXPECT_EQ(loaded->GetPosition().y, c.position.y);
        EXPECT_EQ(loaded->GetPosition().z, c.position.z);
        EXPECT_NEAR(loaded->GetHeading().x, 0.6f, 1e-6f);  // the rotation is kept
    }
}

// What a saved game holds is not made anew: the world is loading while the read runs, so a
// soldier's posture, which draws its alternate locomotion flag when it is made, draws nothing
// from the stream and takes its saved flag back. A scenario's soldiers are made anew and draw.
TEST_F(WorldDataTest, ReadingASavedGameDrawsNothingAndASoldierKeepsItsSavedFlag)
{
    m_blueprints.Write("EBPs/p.attr", std::string(kUnit) + "posture_ext = {}\n");
    const GameExtensions extensions;
    ASSERT_TRUE(m_blueprints.Load());
    NewWorld();
    Populate(false);
    constexpr int kSoldiers = 8;
    // Populate(false) leaves 4 as the next id, so the eight soldiers are 4 to 11. An absent
    // posture is entered as false, which keeps the list at eight entries for the comparison.
    const auto flags = [&]
    {
        std::vector<bool> alternate;
        for (int i = 0; i < kSoldiers; ++i)
        {
            const PostureExt* posture =
                GetEntityPostureExt(GetWorld().GetEntityFromID(4 + static_cast<uint32_t>(i)));
            EXPECT_NE(posture, nullptr);
            alternate.push_back(posture != nullptr && posture->IsAlternate());
        }
        return alternate;
    };
    // The soldiers are made outside a simulation step, where the stream is locked; making them
    // draws from it, so it is opened just for this loop.
    GetWorld().UnLockRandom();
    for (int i = 0; i < kSoldiers; ++i)
    {
        Entity* soldier = GetWorld().CreateEntity(Blueprint("ebps\\p"), Player::Base_PlayerID,
                                                  {5.0f + static_cast<float>(i), 0.0f, 20.0f});
        ASSERT_NE(soldier, nullptr);
        GetWorld().SpawnEntity(*soldier, soldier->GetPosition());
    }
    GetWorld().LockRandom();
    const std::vector<bool> made = flags();
    // Both values have to occur. Were all flags equal, a loader that just left a default in place
    // could pass.
    ASSERT_NE(std::count(made.begin(), made.end(), true), 0);
    ASSERT_NE(std::count(made.begin(), made.end(), false), 0);
    const uint32_t tokenAtSave = SyncToken();
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    const Bytes scenario = Write(WorldSave::kModeScenario);

    const auto read = [&](const Bytes& bytes, int32_t mode)
    {
        NewWorld();
        // The trace is attached after the new world is made, so it records the read alone, and
        // detached before the local list goes away. Only draws tagged PSTX are counted, one such
        // tag standing for one posture's draw.
        RandomDrawTrace draws;
        SetRandomDrawTrace(GetWorld(), &draws);
        Read(bytes, mode);
        SetRandomDrawTrace(GetWorld(), nullptr);
        EXPECT_FALSE(GetWorld().IsLoading());
        return std::count(draws.begin(), draws.end(), FourLetterID("PSTX").GetValue());
    };
    EXPECT_EQ(read(saved, WorldSave::kModeSavedGame), 0);
    EXPECT_EQ(flags(), made);
    EXPECT_EQ(SyncToken(), tokenAtSave);
    EXPECT_EQ(Write(WorldSave::kModeSavedGame), saved);
    // One draw per soldier, 8 in all. It also shows that the zero for the saved game is not due to
    // a trace that records nothing.
    EXPECT_EQ(read(scenario, WorldSave::kModeScenario), kSoldiers);
}

TEST_F(WorldDataTest, TheUITakesTheLoadedControlGroupsAndASaveWritesItsLiveMembers)
{
    NewWorld();
    Populate();  // entities 1 to 3 spawned, 4 never placed
    // The third group has a repeated id, the entity that was never placed and an id that no entity
    // has. Just 3 is expected to remain of it once the UI resolves the group.
    WorldSave::GetPendingControlGroups() = {{1, 2}, {}, {3, 3, 4, 99}};
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    WorldSave::GetPendingControlGroups().clear();
    NewWorld();
    Read(saved, WorldSave::kModeSavedGame);

    // Creating the UI takes the pending groups over, which is why the pending list must be empty
    // right afterwards.
    ModUI::Create(nullptr, nullptr, UICreationContext{});
    ControlGroups& groups = ModUI::Instance()->GetControlGroups();
    EXPECT_TRUE(WorldSave::GetPendingControlGroups().empty());
    ASSERT_EQ(groups.GetGroupCount(), 3u);
    // Starts with a stray 7 to tell two cases apart: asking for an empty group clears the list,
    // while asking for a group that does not exist leaves it as it was.
    std::vector<uint32_t> members{7};
    groups.GetMembers(GetWorld(), 1, members);
    EXPECT_TRUE(members.empty());
    groups.GetMembers(GetWorld(), 2, members);
    EXPECT_EQ(members, (std::vector<uint32_t>{3}));  // once, and only the live ones
    groups.GetMembers(GetWorld(), 3, members);       // no such group: untouched
    EXPECT_EQ(members, (std::vector<uint32_t>{3}));

    GetWorld().DeleteEntity(1);
    // The pending list is empty by now, so the groups in this file come from the UI. With entity 1
    // deleted, {1, 2} is written as {2}, and the third group as {3}.
    const Bytes again = Write(WorldSave::kModeSavedGame);
    // The UI goes before the next load, so that the groups read stay in the pending list, where
    // they can be compared.
    ModUI::Destroy();
    NewWorld();
    Read(again, WorldSave::kModeSavedGame);
    EXPECT_EQ(WorldSave::GetPendingControlGroups(), (WorldSave::ControlGroups{{2}, {}, {3}}));
}

TEST_F(WorldDataTest, ASaveLeavesTheAbilitiesAsTheyStandAndTheLoadedGameHasThemBack)
{
    m_blueprints.Write("Ability/smoke.attr", "ability_bag = { activation = \"timed\" }\n");
    m_blueprints.Write("Ability/flare.attr", "ability_bag = { activation = \"timed\" }\n");
    m_blueprints.Write(
        "EBPs/caster.attr",
        std::string(kUnit) + "ability_ext = { abilities = { \"ability\\smoke\" } }\n");
    m_blueprints.Write(
        "SBPs/team.attr",
        std::string(kSquad) + "squad_ability_ext = { abilities = { \"ability\\flare\" } }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const PropertyBagGroup* smoke = Blueprint("ability\\smoke");
    const PropertyBagGroup* flare = Blueprint("ability\\flare");
    ASSERT_TRUE(smoke && flare);
    const GameExtensions extensions;
    // The state the abilities stand in, busy with a squad ability or not: a save leaves it as
    // it is, and a saved game read into a new world brings it back (the granted blueprint too).
    for (const bool busy : {false, true})
    {
        SCOPED_TRACE(busy ? "busy" : "free");
        NewWorld();
        World& world = GetWorld();
        const uint32_t p1 = Player::Base_PlayerID;
        // This test fills its own small world with one player, one caster and one squad, as it
        // needs blueprints that Populate does not use.
        ASSERT_TRUE(world.AddPlayer(m_engine->GetModWorld()->CreateModPlayer(p1)));
        Entity* caster = world.CreateEntity(Blueprint("ebps\\caster"), p1, {});
        Squad* squad = world.CreateSquad(Blueprint("sbps\\team"), p1);
        ASSERT_TRUE(caster && squad);
        squad->AddEntity(*caster);
        // By id: the loaded world has objects of its own.
        const uint32_t casterID = caster->GetID();
        const uint32_t squadID = squad->GetID();
        // Looks up both extensions in the current world and gives null for whatever is not there,
        // so the callers can assert instead of crash.
        const auto find = [&]
        {
            Entity* entity = GetWorld().GetEntityFromID(casterID);
            Squad* team = GetWorld().GetSquadFromID(squadID);
            return std::pair{
                entity != nullptr
                    ? dynamic_cast<AbilityExt*>(entity->GetController()->QI(EXTID_Ability))
                    : nullptr,
                team != nullptr
                    ? dynamic_cast<SquadAbilityExt*>(team->GetController()->QI(SEXTID_Ability))
                    : nullptr};
        };
        auto [abilities, squadAbilities] = find();
        ASSERT_NE(abilities, nullptr);
        ASSERT_NE(squadAbilities, nullptr);
        EXPECT_TRUE(abilities->ListsAbility(smoke));
        EXPECT_TRUE(squadAbilities->ListsAbility(flare));
        // Flare is not in the caster's blueprint, so its list grows from one ability to two. After
        // a load the second can only come from the file, as the blueprint gives smoke alone.
        abilities->GrantAbility(flare);  // granted in play
        abilities->SetPending(true);
        squadAbilities->SetBusy(busy);
        // The two timers get different values, 40 and 10, so that a reader or writer that swapped
        // them would be caught.
        squadAbilities->SetStoredTimer(40);
        squadAbilities->SetCurrentTimer(10);
        squadAbilities->SetUseWaiting(true);
        squadAbilities->SetPending(true);
        squadAbilities->GetQueuedAbilities() = {flare};
        // Used once right after the save, on the same world, and once on the loaded world; the
        // text passed in tells which of the two failed. It fetches the extensions anew, since the
        // pointers above do not outlive the first world.
        const auto expectAsSet = [&](const char* when)
        {
            auto [own, team] = find();
            ASSERT_NE(own, nullptr) << when;
            ASSERT_NE(team, nullptr) << when;
            EXPECT_EQ(own->GetAbilityBlueprints().size(), 2u) << when;
            EXPECT_TRUE(own->ListsAbility(flare)) << when;
            EXPECT_TRUE(own->IsPending()) << when;
            EXPECT_TRUE(team->ListsAbility(flare)) << when;
            EXPECT_TRUE(team->IsPending()) << when;
            EXPECT_EQ(team->IsBusy(), busy) << when;
            EXPECT_EQ(team->GetStoredTimer(), 40) << when;
            EXPECT_EQ(team->GetCurrentTimer(), 10) << when;
            EXPECT_EQ(team->GetQueuedAbilities().size(), 1u) << when;
            EXPECT_FALSE(team->IsResetDeferred()) << when;
            EXPECT_TRUE(team->IsUseWaiting()) << when;
        };
        const Bytes saved = Write(WorldSave::kModeSavedGame);
        expectAsSet("after the save");
        NewWorld();
        Read(saved, WorldSave::kModeSavedGame);
        expectAsSet("loaded");
    }
}

TEST(WorldSaveTransform, PositionsOutsideTheWorldAndRotationsThatAreNoneAreRepaired)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        Math::Vector3f position;
        Math::Vector3f expected;
    };
    // The first two positions are replaced as a whole: one bad coordinate gives (0, 100, 0), and
    // the other two are not kept. The third shows that plus and minus 100000 themselves still
    // count as inside.
    const Case cases[] = {{{0.0f, 200000.0f, 5.0f}, {0.0f, 100.0f, 0.0f}},
                          {{nan, 1.0f, 2.0f}, {0.0f, 100.0f, 0.0f}},
                          {{-100000.0f, 3.0f, 100000.0f}, {-100000.0f, 3.0f, 100000.0f}}};
    for (const Case& c : cases)
    {
        Math::Matrix43f saved;
        saved.SetRow(3, c.position);
        const Math::Vector3f got = WorldSave::SanitiseTransform(saved).Row(3);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.z, c.expected.z);
    }
    // A mirror: unit rows, determinant -1. The up row is kept and the others rebuilt.
    Math::Matrix43f mirror;
    // A default matrix is the identity, so turning one row round makes the mirror. Rows 0 and 2
    // must come back as a proper rotation around the kept up row, here the identity again.
    mirror.SetRow(2, {0.0f, 0.0f, -1.0f});
    const Math::Matrix43f rebuilt = WorldSave::SanitiseTransform(mirror);
    EXPECT_EQ(rebuilt.Row(1).y, 1.0f);
    EXPECT_EQ(rebuilt.Row(2).z, 1.0f);
    EXPECT_EQ(rebuilt.Row(0).x, 1.0f);
    // Nothing usable at all: the identity.
    Math::Matrix43f garbage;
    // Only the up row is spoilt, but it is the one the others are rebuilt from. Without it the two
    // good rows do not help, and the result is the identity.
    garbage.SetRow(1, {nan, nan, nan});
    const Math::Matrix43f identity = WorldSave::SanitiseTransform(garbage);
    EXPECT_EQ(identity.Row(1).y, 1.0f);
    EXPECT_EQ(identity.Row(0).x, 1.0f);
}

// A SMEG folder written by hand: the entity blueprint table, the entities (id, index), one
// squad of the first blueprint with these members, players of this PLYR version.
struct CraftedSave
{
    // The cases below fill these fields by position, so their order matters and new ones belong at
    // the end. Fields left out keep the defaults: no squad and one player of version 2001.
    std::vector<std::string> entityBlueprints;
    std::vector<std::pair<uint32_t, int32_t>> entities;
    // Written only when withSquad is set; otherwise the list is ignored.
    std::vector<uint32_t> squadMembers;
    bool withSquad = false;
    uint32_t playerVersion = 2001;
    bool withPlayer = true;
};

// Goes through the chunk writer directly instead of the game's own save code, so it can put down
// records the game would not make, such as an index past the table or a repeated id.
Bytes WriteCrafted(const CraftedSave& save)
{
    return worldchunktest::Write(
        [&](fs::Chunky& chunky)
        {
            // Writes a count followed by that many ids, the form shared by the squad's members and
            // the player's groups.
            const auto ids = [&](fs::ChunkId id, const std::vector<uint32_t>& values)
            {
                chunky.WriteDataChunk(id, 2000);
                chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(values.size()));
                for (uint32_t v : values)
                {
                    chunky.GetAdapter().WriteUInt32(v);
                }
                chunky.PopChunk();
            };
            chunky.WriteFolderChunkName("SMEG", 2000, "World");
            // The table goes before the entities because their records name a blueprint by its
            // position in it. The index is signed, which lets a case write -1.
            chunky.WriteDataChunk("EBPT", 2000);
            chunky.GetAdapter().WriteUInt32(static_cast<uint32_t>(save.entityBlueprints.size()));
            for (const std::string& name : save.entityBlueprints)
            {
                chunky.GetAdapter().WriteString(name);
            }
            chunky.PopChunk();
            chunky.WriteFolderChunk("ENTL", 2000);
            for (const auto& [id, index] : save.entities)
            {
                chunky.WriteFolderChunk("ENTY", 2000);
                chunky.WriteDataChunk("ENTI", 2001);
                chunky.GetAdapter().WriteUInt32(id);
                chunky.GetAdapter().WriteInt32(index);
                // Twelve floats in rows: an unturned rotation and then the position (5, 0, 5), the
                // same for each entity.
                const float transform[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 5, 0, 5};
                chunky.GetAdapter().WriteArray(transform, 12);
                chunky.PopChunk();
                chunky.WriteDataChunk("EBAS", 2000);
                chunky.GetAdapter().WriteUInt32(Entity::EF_Alive);
                chunky.PopChunk();
                chunky.PopChunk();
            }
            chunky.PopChunk();
            chunky.WriteDataChunk("SBPT", 2000);
            chunky.GetAdapter().WriteUInt32(1);
            chunky.GetAdapter().WriteString("sbps\\line");
            chunky.PopChunk();
            chunky.WriteFolderChunk("SQDL", 2000);
            if (save.withSquad)
            {
                chunky.WriteFolderChunk("SQDD", 2000);
                chunky.WriteDataChunk("SQDI", 2000);
                // The squad has the fixed id 7, by which the ownerless squad test finds it, and
                // index 0, the only entry of the table above. No owner is written, so it belongs
                // to nobody until the reader decides.
                chunky.GetAdapter().WriteUInt32(7);
                chunky.GetAdapter().WriteInt32(0);
                chunky.PopChunk();
                ids("SQDE", save.squadMembers);
                chunky.PopChunk();
            }
            chunky.PopChunk();
            chunky.WriteFolderChunk("PLLS", 2000);
            if (save.withPlayer)
            {
                chunky.WriteFolderChunk("PLYR", save.playerVersion);
                chunky.WriteDataChunk("INFO", 2000);
                chunky.GetAdapter().WriteUInt32(Player::Base_PlayerID);
                chunky.GetAdapter().WriteString(std::u16string_view(u"one"));
                chunky.PopChunk();
                ids("EGRP", {});
                // Version 2000 has no such chunk, so writing it regardless would not make a proper
                // older record.
                if (save.playerVersion >= 2001)
                {
                    ids("SGRP", {});
                }
                chunky.PopChunk();
            }
            chunky.PopChunk();
            chunky.WriteFolderChunk("EALS", 2000);
            chunky.PopChunk();
            chunky.PopChunk();
        });
}

TEST_F(WorldDataTest, RecordsThatCannotBePutBackFailTheRead)
{
    struct Case
    {
        const char* what;
        CraftedSave save;
        const char* message;
    };
    // For the missing blueprint the index 0 is within the table, but the name there is not loaded;
    // it gives the same message as an index outside. In the last case the squad lists member 9
    // while the only entity is 1.
    const Case cases[] = {
        {"index past the table", {{"ebps\\b"}, {{1, 1}}, {}}, "Invalid entity blueprint index"},
        {"negative index", {{"ebps\\b"}, {{1, -1}}, {}}, "Invalid entity blueprint index"},
        {"missing blueprint", {{"ebps\\gone"}, {{1, 0}}, {}}, "Invalid entity blueprint index"},
        {"colliding ids", {{"ebps\\b"}, {{5, 0}, {5, 0}}, {}}, "Invalid entity id 5"},
        {"reserved id", {{"ebps\\b"}, {{0xFFFFFFFEu, 0}}, {}}, "Invalid entity id"},
        {"unknown member", {{"ebps\\b"}, {{1, 0}}, {9}, true}, "Invalid squad entity id"},
    };
    for (const Case& c : cases)
    {
        // Each case gets its own world, since a read that fails part of the way may leave some of
        // its records behind.
        NewWorld();
        const Bytes bytes = WriteCrafted(c.save);
        try
        {
            // Calls the reader of the inner folder directly, as the crafted bytes begin with that
            // folder and have no outer one around it.
            worldchunktest::Read(bytes, [&](fs::Chunky& chunky)
                                 { WorldSave::ReadWorldSave(chunky, false, GetWorld()); });
            // Reached only when the read did not throw. The failure is not fatal, so the remaining
            // cases still run.
            ADD_FAILURE() << c.what;
        }
        catch (const fs::Chunky::Exception& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos)
                << c.what << ": " << error.what();
        }
    }
    // A count larger than the bytes left is refused before anything is sized from it.
    CraftedSave save{{"ebps\\b"}, {{1, 0}}, {}};
    Bytes bytes = WriteCrafted(save);
    const std::string text(bytes.begin(), bytes.end());
    // The name is preceded by its own length and, before that, by the table's count, four bytes
    // each; hence 8 bytes back from the first name lies the count. The first match is the table's,
    // as it is written before anything else that could hold the name.
    worldchunktest::PutUInt32(bytes, text.find("ebps\\b") - 8, 0x7FFFFFFF);
    NewWorld();
    EXPECT_THROW(worldchunktest::Read(bytes, [&](fs::Chunky& chunky)
                                      { WorldSave::ReadWorldSave(chunky, false, GetWorld()); }),
                 fs::ByteStream::Exception);
}

// Every cut loads into a world built anew: the cuts are spread over shares that run side by
// side.
constexpr size_t kCutShares = 4;

// Joins the fixture with a parameter, the number of the share a case takes on. Each case builds
// and writes the same world and then tries only its own cut lengths.
class WorldDataCutTest : public WorldDataTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(WorldDataCutTest, EveryCutOfARealSaveIsRefused)
{
    NewWorld();
    Populate();
    const Bytes whole = Write(WorldSave::kModeSavedGame);
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(
        whole,
        [&](fs::Chunky& chunky)
        {
            // The reader gets a new world for each cut, since the previous cut failed somewhere in
            // the middle. The engine is looked up after this call, not captured before it.
            NewWorld();
            WorldData::ReadWorldData(*m_engine, chunky, WorldSave::kModeSavedGame, false);
        },
        {GetParam(), kCutShares}));
}

// The range has to give each number from 0 to kCutShares - 1 once, or some lengths would go
// untried. With four shares, the first cut of 17 bytes falls to share 1 as 17 % 4 = 1, and share 0
// begins at 20.
INSTANTIATE_TEST_SUITE_P(Shares, WorldDataCutTest, ::testing::Range<size_t>(0, kCutShares));

TEST_F(WorldDataTest, OwnerlessSquadsAreDeletedWhenEmptyAndGivenToTheFirstPlayerOtherwise)
{
    struct Case
    {
        std::vector<uint32_t> members;
        bool withPlayer;
        uint32_t playerVersion;
        size_t squadsLeft;
        const char* warning;
    };
    // A squad with a member is kept and goes to the first player, whichever version the player
    // record has. Without a player there is nobody to give it to, and the squad goes even though
    // the file lists a member for it.
    const Case cases[] = {
        {{}, true, 2001, 0, "Warning: The squad 'sbps\\line' has no owner and is empty"},
        {{1}, true, 2001, 1, "Warning: The squad 'sbps\\line' has no owner, it will be assigned"},
        {{1}, true, 2000, 1, "has no owner, it will be assigned to player 1."},
        {{1}, false, 2001, 0, "has no owner and is empty"},
    };
    for (const Case& c : cases)
    {
        // A new listener for each case, so that a warning from the one before cannot satisfy the
        // check.
        testsupport::TraceLines trace;
        NewWorld();
        CraftedSave save{{"ebps\\b"}, {{1, 0}}, c.members, true, c.playerVersion, c.withPlayer};
        worldchunktest::Read(WriteCrafted(save), [&](fs::Chunky& chunky)
                             { WorldSave::ReadWorldSave(chunky, false, GetWorld()); });
        EXPECT_EQ(GetWorld().GetSquadCount(), c.squadsLeft) << c.warning;
        EXPECT_TRUE(trace.Count(c.warning) > 0) << c.warning;
        // Where the squad was deleted there is nothing to look up, and following the result would
        // crash the test.
        if (c.squadsLeft == 1)
        {
            EXPECT_EQ(GetWorld().GetSquadFromID(7)->GetOwnerID(), Player::Base_PlayerID);
        }
    }
}

TEST_F(WorldDataTest, ASquadOfOnlyUnsavedMembersComesBackEmptyAndWithoutOwnerIsDeleted)
{
    NewWorld();
    World& world = GetWorld();
    Entity* member = world.CreateEntity(Blueprint("ebps\\b"), Player::InvalidID, {});
    ASSERT_NE(member, nullptr);
    // A scenario leaves the member out but still writes the squad, so the loaded squad has nobody
    // in it. With no owner either, it meets the condition for being deleted.
    member->SetSerializable(false);
    Squad* squad = world.CreateSquad(Blueprint("sbps\\line"), Player::InvalidID);
    ASSERT_NE(squad, nullptr);
    squad->AddEntity(*member);
    const Bytes bytes = Write(WorldSave::kModeScenario);

    testsupport::TraceLines trace;
    NewWorld();
    Read(bytes, WorldSave::kModeScenario);
    EXPECT_EQ(GetWorld().GetSquadCount(), 0u);
    EXPECT_EQ(GetWorld().GetEntityCount(), 0u);
    EXPECT_EQ(trace.Count("Warning: The squad 'sbps\\line' has no owner and is empty, it will be "
                          "deleted."),
              1u);
}
}  // namespace

namespace
{
// Hears the upkeep crossings and the deaths.
struct EconomyEvents : GameEventSys::Listener
{
    // Counts the two kinds of event the tests ask about and lets others pass. The counters run on
    // across worlds, as the listener belongs to the test, so later checks compare with an earlier
    // count.
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        upkeep += event.code == GameEventSys::GE_PlayerUpkeepChanged ? 1 : 0;
        deaths += event.code == GameEventSys::GE_EntityKilled ? 1 : 0;
    }
    int upkeep = 0;
    int deaths = 0;
};

// A player left without a seat (kill type 0): its units die as by order and the tuning's
// replacement object stands unowned on the ground at its starting marker; the match goes on.
TEST_F(WorldDataTest, AnEmptyPlayersUnitsDieAndItsReplacementObjectStandsAtItsStart)
{
    m_blueprints.Write("Tuning/tuning.attr",
                       "player = { empty_player_replacement_object = \"ebps\\ruin\" }\n");
    m_blueprints.Write("EBPs/ruin.attr", "entity_blueprint_ext = { art_name = \"ruin\" }\n");
    m_blueprints.Write("EBPs/start.attr",
                       "starting_marker_ext = { is_primary_start_point = true }\n");
    m_blueprints.Write("EBPs/rifle.attr",
                       "entity_blueprint_ext = { art_name = \"rifle\" }\n"
                       "moving_ext = { speed_max = 4 }\n"
                       "health_ext = { hitpoints = 10, delete_when_dead = false }\n");
    m_blueprints.Load();  // the tuning file lacks its other tables
    const PropertyBagGroup* ruin = Blueprint("ebps\\ruin");
    // The result of the load above is not checked, so this makes sure that the one blueprint
    // everything depends on did arrive.
    ASSERT_NE(ruin, nullptr);
    const GameExtensions extensions;
    RegisterStateCreators();
    ModSetup setup;
    setup.Reset();
    ModSetup::SetInstance(&setup);
    GameEventSys eventSys;
    GameEventSys::SetInstance(&eventSys);

    NewWorld();
    m_engine->InstallTerrain(Dirt::BuildFlatTerrain(64, 64));
    World& world = GetWorld();
    const uint32_t p1 = Player::Base_PlayerID;
    ASSERT_TRUE(world.AddPlayer(m_engine->GetModWorld()->CreateModPlayer(p1)));
    // The marker is created but not spawned. Its position, x 20 and z 30, is where the replacement
    // object has to appear, well away from the unit at (40, 40).
    world.CreateEntity(Blueprint("ebps\\start"), p1, {20.0f, 0.0f, 30.0f});
    Entity* rifle = world.CreateEntity(Blueprint("ebps\\rifle"), p1, {40.0f, 0.0f, 40.0f});
    world.SpawnEntity(*rifle, rifle->GetPosition());
    dynamic_cast<ModPlayer&>(*world.GetPlayerFromID(p1)).KillPlayer(0);
    // No frame has run since the kill, so the unit must be dead by the time KillPlayer returns.
    // The pointer still holds because the blueprint keeps its dead.
    EXPECT_FALSE(rifle->HasEntityFlag(Entity::EF_Alive));
    std::vector<Entity*> ruins;
    // Goes through all entities instead of stopping at the first match, so that a second
    // replacement object would be noticed.
    for (Entity* entity : world.GetEntitiesInIdOrder())
    {
        if (entity->GetBlueprint() == ruin)
        {
            ruins.push_back(entity);
        }
    }
    ASSERT_EQ(ruins.size(), 1u);
    EXPECT_EQ(ruins[0]->GetOwnerID(), Player::InvalidID);
    EXPECT_TRUE(ruins[0]->HasEntityFlag(Entity::EF_Spawned));
    EXPECT_EQ(ruins[0]->GetPosition().x, 20.0f);
    EXPECT_EQ(ruins[0]->GetPosition().z, 30.0f);
    EXPECT_FALSE(world.IsGameOver());

    // The world is taken down while the event system and the setup, both locals of this test,
    // still exist; then the global pointers to them are cleared.
    m_engine.reset();
    GameEventSys::SetInstance(nullptr);
    ModSetup::SetInstance(nullptr);
    UnregisterStateCreators();
}

// A dead unit's body keeps its owner id, but its sight leaves the owner's fog of war with the
// announced death; a unit passed to another player lights the new owner's fog only.
TEST_F(WorldDataTest, ABodysSightLeavesItsOwnersFogWithTheAnnouncedDeath)
{
    m_blueprints.Write("EBPs/scout.attr",
                       "entity_blueprint_ext = { art_name = \"scout\" }\n"
                       "moving_ext = { speed_max = 4 }\n"
                       "sight_ext = { sight_radius = 12 }\n"
                       "health_ext = { hitpoints = 10, delete_when_dead = false }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const GameExtensions extensions;
    RegisterStateCreators();
    ModSetup setup;
    setup.Reset();
    ModSetup::SetInstance(&setup);
    GameEventSys eventSys;
    EconomyEvents heard;
    eventSys.AddListener(&heard);
    GameEventSys::SetInstance(&eventSys);
    const GameEventSys::SimulationScope simulation;

    NewWorld();
    Populate(false);  // its units have no sight
    World& world = GetWorld();
    const uint32_t p1 = Player::Base_PlayerID;
    // Gives the number of cells a player sees now. Counts suffice for these checks, as a spot seen
    // from again must give the same number.
    const auto fog = [&](uint32_t id)
    { return dynamic_cast<ModPlayer&>(*world.GetPlayerFromID(id)).GetFOW().CountVisibleCells(); };
    const auto spawn = [&](float x)
    {
        Entity* entity = world.CreateEntity(Blueprint("ebps\\scout"), p1, {x, 0.0f, 40.0f});
        world.SpawnEntity(*entity, entity->GetPosition());
        return entity;
    };
    Entity* scout = spawn(40.0f);
    // Sight enters the fog in a simulation step, so a frame runs after each spawn and each change
    // of owner before cells are counted.
    RunFrames(1);
    const uint32_t seen = fog(p1);
    ASSERT_GT(seen, 0u) << "the scout sees";
    // The second player's own count is taken as a base, since the check at the end is for growth
    // and not for a fixed number.
    const uint32_t before = fog(p1 + 1);

    world.KillEntity(*scout, 0, false);
    // The kill and its announcement are apart in time; the frames in between let the death finish,
    // which the listener's count of one confirms.
    RunFrames(30);
    ASSERT_EQ(heard.deaths, 1);
    ASSERT_NE(world.GetEntityFromID(scout->GetID()), nullptr) << "the body stays";
    EXPECT_EQ(scout->GetOwnerID(), p1);
    EXPECT_EQ(fog(p1), 0u) << "a body sees nothing";

    // Stands exactly where the first scout stood, so the count must return to the same number as
    // before.
    Entity* passed = spawn(40.0f);
    RunFrames(1);
    EXPECT_EQ(fog(p1), seen);
    world.ChangeEntityOwner(*passed, p1 + 1);
    RunFrames(1);
    EXPECT_EQ(fog(p1), 0u);
    EXPECT_GT(fog(p1 + 1), before);

    m_engine.reset();
    GameEventSys::SetInstance(nullptr);
    ModSetup::SetInstance(nullptr);
    UnregisterStateCreators();
}

// A player's entity list follows what it owns, and its population and upkeep follow the list:
// units made for it, one passed to another player, an ownerless one taken over, and a death
// (whose body keeps its owner but leaves the list). A game saved in the middle comes back with
// the same list, population, upkeep and stockpile, and goes on alike; a scenario counts its
// owners' entities as it gives them back.
TEST_F(WorldDataTest, APlayersEntitiesCarryItsPopulationAndUpkeepAcrossASavedGame)
{
    m_blueprints.Write("EBPs/rifle.attr",
                       "entity_blueprint_ext = { art_name = \"rifle\" }\n"
                       "moving_ext = { speed_max = 4 }\n"
                       "population_ext = { personnel_pop = 2 }\n"
                       "cost_ext = { upkeep = { requisition = 0.5, power = 0.25 } }\n"
                       "health_ext = { hitpoints = 10, delete_when_dead = false }\n");
    ASSERT_TRUE(m_blueprints.Load());
    const GameExtensions extensions;
    RegisterStateCreators();
    ModSetup setup;
    setup.AddRace(RaceBlueprint{0, "ordovar", "", {}});
    RaceResourceInfo race;
    race.mp.startingResources = {100.0f, 20.0f, 0.0f, 0.0f};
    race.mp.basePopulationCap = {20, 5};
    race.mp.maxPopulationCap = {50, 10};
    // A rifle has 2 personnel, so one stays under the limit of 3 and two, at 4, go over it.
    race.mp.upkeepThreshold = {3, 100};  // over from 4 personnel
    setup.SetRaceResourceInfo(0, race);
    setup.Reset();
    ModSetup::SetInstance(&setup);
    GameEventSys eventSys;
    EconomyEvents heard;
    eventSys.AddListener(&heard);
    GameEventSys::SetInstance(&eventSys);
    const GameEventSys::SimulationScope simulation;

    NewWorld();
    Populate(false);  // its units carry no population
    World& world = GetWorld();
    const uint32_t p1 = Player::Base_PlayerID;
    const uint32_t p2 = p1 + 1;
    // Looks the player up on each use, which lets the same helper serve the saved world, the
    // loaded one and the scenario.
    const auto player = [&](uint32_t id) -> ModPlayer&
    { return *dynamic_cast<ModPlayer*>(GetWorld().GetPlayerFromID(id)); };
    // Only the first player gets the race, and with it the resources, caps and threshold set
    // above. The setup has to be installed before this call.
    player(p1).SetRace(0, false);
    const PropertyBagGroup* rifle = Blueprint("ebps\\rifle");
    const auto spawn = [&](uint32_t owner, float x)
    {
        Entity* entity = GetWorld().CreateEntity(rifle, owner, {x, 0.0f, 20.0f});
        GetWorld().SpawnEntity(*entity, entity->GetPosition());
        return entity;
    };
    const std::vector<uint32_t> populated = player(p1).GetEntities();
    ASSERT_EQ(populated.size(), 2u) << "the two units made for it";

    Entity* first = spawn(p1, 10.0f);
    EXPECT_EQ(player(p1).GetUsedPopulation(), (PopulationPair{2, 0}));
    EXPECT_EQ(player(p1).GetUpkeep(), ResourceAmount{}) << "under the threshold";
    Entity* second = spawn(p1, 12.0f);  // goes over: the upkeep counts from this unit on
    Entity* third = spawn(p1, 14.0f);
    EXPECT_EQ(heard.upkeep, 1);
    EXPECT_EQ(player(p1).GetUsedPopulation(), (PopulationPair{6, 0}));
    // The unit that stayed under the threshold costs nothing; the second and third do. That makes
    // 2 x 0.5 requisition and 2 x 0.25 power.
    EXPECT_EQ(player(p1).GetUpkeep(), (ResourceAmount{1.0f, 0.5f, 0.0f, 0.0f}));

    // Passed to the other player: off this list, onto that one.
    world.ChangeEntityOwner(*second, p2);
    EXPECT_FALSE(player(p1).OwnsEntity(second->GetID()));
    EXPECT_TRUE(player(p2).OwnsEntity(second->GetID()));
    // Two rifles remain, 4 personnel and still over 3, so upkeep goes on for the third alone: 0.5
    // and 0.25.
    EXPECT_EQ(player(p1).GetUsedPopulation(), (PopulationPair{4, 0}));
    EXPECT_EQ(player(p1).GetUpkeep(), (ResourceAmount{0.5f, 0.25f, 0.0f, 0.0f}));
    EXPECT_EQ(player(p2).GetUsedPopulation(), (PopulationPair{2, 0}));
    // An ownerless one taken over (a point's captured structure passes like this).
    Entity* taken = spawn(Player::InvalidID, 16.0f);
    world.ChangeEntityOwner(*taken, p1);
    EXPECT_EQ(player(p1).GetUsedPopulation(), (PopulationPair{6, 0}));
    EXPECT_EQ(player(p1).GetUpkeep(), (ResourceAmount{1.0f, 0.5f, 0.0f, 0.0f}));
    // In order of joining: Populate's two units, the first and third rifle, then the one taken
    // over. The unit passed on leaves no gap.
    const std::vector<uint32_t> listed = {populated[0], populated[1], first->GetID(),
                                          third->GetID(), taken->GetID()};
    EXPECT_EQ(player(p1).GetEntities(), listed);

    // The death: announced, the body stays with its owner id but off the list.
    world.KillEntity(*third, 0, false);
    // The list changes with the announced death and not with the kill, so frames have to pass
    // before the checks.
    RunFrames(30);
    ASSERT_EQ(heard.deaths, 1);
    ASSERT_NE(world.GetEntityFromID(third->GetID()), nullptr) << "the body stays";
    EXPECT_EQ(third->GetOwnerID(), p1);
    EXPECT_FALSE(player(p1).OwnsEntity(third->GetID()));
    EXPECT_EQ(player(p1).GetUsedPopulation(), (PopulationPair{4, 0}));
    EXPECT_EQ(player(p1).GetUpkeep(), (ResourceAmount{0.5f, 0.25f, 0.0f, 0.0f}));
    // Moves the stockpile off its starting values, so that a loaded player who was merely given
    // those again would not match.
    player(p1).AddResourcesRaw({7.5f, 0.0f, 0.0f, 0.0f});

    // The tuple holds copies, not references into the player, so it can still be compared after
    // its world is gone.
    const auto state = [&](uint32_t id)
    {
        const ModPlayer& p = player(id);
        return std::tuple{p.GetEntities(),  p.GetUsedPopulation(), p.GetUpkeep(),
                          p.GetResources(), p.GetMaxPopulation(),  p.IsOverUpkeepThreshold()};
    };
    const auto atSave = std::pair{state(p1), state(p2)};
    const Bytes saved = Write(WorldSave::kModeSavedGame);
    const Bytes scenario = Write(WorldSave::kModeScenario);
    const uint32_t firstID = first->GetID();
    const uint32_t takenID = taken->GetID();
    // Going on: another death and the last unit passed on.
    const auto goOn = [&]
    {
        World& now = GetWorld();
        now.KillEntity(*now.GetEntityFromID(firstID), 0, false);
        now.ChangeEntityOwner(*now.GetEntityFromID(takenID), p2);
        RunFrames(30);
        return std::pair{state(p1), state(p2)};
    };
    const int upkeepBefore = heard.upkeep;
    const auto uninterrupted = goOn();
    EXPECT_EQ(std::get<1>(uninterrupted.first), (PopulationPair{0, 0}));
    EXPECT_EQ(std::get<2>(uninterrupted.first), ResourceAmount{}) << "back under: reset";
    EXPECT_EQ(heard.upkeep, upkeepBefore + 1);

    NewWorld();
    Read(saved, WorldSave::kModeSavedGame);
    // Units rejoin the list while loading, but that must not announce the threshold as crossed
    // again: the count stands where the uninterrupted run left it.
    EXPECT_EQ(heard.upkeep, upkeepBefore + 1) << "nothing crossed while loading";
    EXPECT_EQ(std::pair(state(p1), state(p2)), atSave);
    // Written again alike (the body's finished health extension stays switched off).
    EXPECT_EQ(Write(WorldSave::kModeSavedGame), saved);
    EXPECT_EQ(goOn(), uninterrupted);

    // A scenario's entities join their owners' lists as they are given back; the body counts
    // again there (a scenario knows no deaths).
    NewWorld();
    // The five are Populate's two units, the first rifle, the one taken over and the body. Three
    // of them are rifles, thus 3 x 2 = 6 personnel; the second player has the one passed to it, 2.
    Read(scenario, WorldSave::kModeScenario);
    EXPECT_EQ(player(p1).GetEntities().size(), 5u);
    EXPECT_EQ(player(p1).GetUsedPopulation(), (PopulationPair{6, 0}));
    EXPECT_EQ(player(p2).GetUsedPopulation(), (PopulationPair{2, 0}));

    // The listener, the event system and the setup are locals, so the world that may still call on
    // them goes first.
    m_engine.reset();
    GameEventSys::SetInstance(nullptr);
    ModSetup::SetInstance(nullptr);
    UnregisterStateCreators();
}
}  // namespace

namespace
{
// The world's atmosphere is the folder's first chunk; it comes back with the world, and a world
// without one writes none and reads none.
TEST_F(WorldDataTest, TheWorldsAtmosphereComesFirstAndBackWithTheWorld)
{
    NewWorld();
    Populate();
    // Checked before an atmosphere is set, to show that the chunk is left out altogether and that
    // the text does not turn up by chance in this world's bytes.
    EXPECT_FALSE(Contains(Write(WorldSave::kModeScenario), "ATMO"));
    auto atmosphere = std::make_unique<ra::Atmosphere>();
    atmosphere->GetData().sun.heading = 30.0f;
    atmosphere->GetData().weather.weatherType = "rain1";
    m_engine->SetWorldAtmosphere(std::move(atmosphere));
    const Bytes first = Write(WorldSave::kModeScenario);
    const std::string text(first.begin(), first.end());
    // Has to come before the comparisons: a failed search gives the largest position, which would
    // make them meaningless.
    ASSERT_NE(text.find("ATMO"), std::string::npos);
    EXPECT_LT(text.find("ATMO"), text.find("TERR"));
    // Together with the check above this places the chunk inside the outer folder and ahead of the
    // terrain.
    EXPECT_LT(text.find("GEWD"), text.find("ATMO"));

    NewWorld();
    Read(first, WorldSave::kModeScenario);
    const ra::Atmosphere* read = m_engine->GetWorldAtmosphere();
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetData().sun.heading, 30.0f);
    EXPECT_EQ(read->GetData().weather.weatherType, "rain1");
    EXPECT_EQ(GetWorld().GetEntityCount(), 3u);
    EXPECT_EQ(Write(WorldSave::kModeScenario), first);
}

// An atmosphere that does not read (here 65 ambient coefficients, past the cap) is passed over:
// the world loads whole with no atmosphere of its own (the default one) and a content message.
TEST_F(WorldDataTest, AnAtmosphereThatDoesNotReadLeavesTheDefaultAndTheWorldLoads)
{
    NewWorld();
    Populate();
    auto atmosphere = std::make_unique<ra::Atmosphere>();
    // The writer puts all 65 down as they are; it is the reader that turns them away, which makes
    // this an easy way to a chunk that does not read.
    atmosphere->GetData().ambient.coefficients.assign(65, Math::Vector3f{0.5f, 0.5f, 0.5f});
    m_engine->SetWorldAtmosphere(std::move(atmosphere));
    const Bytes bad = Write(WorldSave::kModeScenario);

    NewWorld();
    // The counter is global and may already have counted earlier errors, so the test looks for an
    // increase of exactly one.
    const size_t errors = dbContent::GetErrorCount();
    Read(bad, WorldSave::kModeScenario);
    EXPECT_EQ(m_engine->GetWorldAtmosphere(), nullptr);
    EXPECT_EQ(dbContent::GetErrorCount(), errors + 1);
    // The reader has to resume at the chunk after the one it gave up on. Entities, squad, terrain
    // and waypoints all come later in the folder, so each would be lost or damaged if it resumed
    // at the wrong place.
    EXPECT_EQ(GetWorld().GetEntityCount(), 3u);
    EXPECT_EQ(GetWorld().GetSquadCount(), 1u);
    EXPECT_NE(m_engine->GetTerrain(), nullptr);
    EXPECT_EQ(m_engine->GetWaypoints()->FindPath("road"), 1);
}
}  // namespace
