// The game world's chunks in a map and a saved game: round trips, the reuse and rebuild of the
// pathfinding maps, the "SAVE" folder's versions, the building checksum and its log, the sync
// token's levels, and the readers' refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "commandline.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "engine/util/crc/crcblock.h"
#include "engine/util/crc/crcentry.h"
#include "engine/util/crc/synccheck.h"
#include "engine/util/logfile.h"
#include "game/dirt/flatterrain.h"
#include "game/dirt/terrain.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/canbuildmap.h"
#include "game/gamemod/mod/canshootmap.h"
#include "game/gamemod/mod/mecommandimp.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/worldfow.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/delayaction.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/combat/shotlinemap.h"
#include "game/gamemod/simulation/controllers/entityfactoryimp.h"
#include "game/gamemod/simulation/dynamics/buildingdynamics.h"
#include "game/gamemod/simulation/propertybags/blueprintaccessimpl.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
using testsupport::CommandLine;
using testsupport::TraceLines;
using worldchunktest::Bytes;

// These fragments are compared with the trace text of the world's loader, so they must follow its
// wording. After a rewording, MapsMissingFromTheFileAreBuilt fails because it expects one line,
// while the checks for zero lines would still pass and no longer prove anything.
constexpr const char* kPassTypesChanged = "because pass_types have changed";
constexpr const char* kMapsGenerated = "because Impass or Cover map was generated";
constexpr const char* kEmptyCover = "Generating an empty Terrain Cover Map.";

// Shared ground for the world tests. GoogleTest builds a new fixture object for each test, so
// every test has its own ModSetup and terrain. Both are members and therefore outlive the worlds,
// which are locals of the test bodies and hold plain pointers into the fixture.
class ModWorldSaveTest : public ::testing::Test
{
protected:
    // The instance pointer is process-wide, so it is set to this fixture's setup before any world
    // is made, and the setup is reset first.
    void SetUp() override
    {
        m_setup.Reset();
        ModSetup::SetInstance(&m_setup);
    }
    // Clears the pointer while m_setup still exists; otherwise it would dangle once the fixture is
    // destroyed.
    void TearDown() override { ModSetup::SetInstance(nullptr); }

    // Gives a world with terrain but without Initialise, which is enough for saving and loading.
    // All worlds of one test share the same terrain, so their maps have the same sides and the
    // bytes saved by one fit another.
    std::unique_ptr<ModWorld> NewWorld()
    {
        auto world = std::make_unique<ModWorld>();
        world->SetTerrain(m_terrain.get());
        return world;
    }
    // Runs OnSave into a byte buffer. With isSaveGame false the result is a map; with true it also
    // holds the "SAVE" folder. The tests compare these buffers whole, so saving an unchanged world
    // twice must give equal bytes.
    static Bytes Save(const ModWorld& world, bool isSaveGame)
    {
        return worldchunktest::Write([&](fs::Chunky& c) { world.OnSave(c, isSaveGame); });
    }
    // Exceptions from OnLoad are not caught here. The refusal tests depend on that, since they
    // wrap this call in EXPECT_THROW.
    static void Load(ModWorld& world, const Bytes& bytes)
    {
        worldchunktest::Read(bytes, [&](fs::Chunky& c) { world.OnLoad(c); });
    }
    // Collects the section names of the world's sync token by walking the block's linked list. The
    // cast lets through just the keyed entries and skips plain values. The names stay in list
    // order, which the order checks of SyncTokenSectionsGrowWithTheLevel rely on.
    static std::vector<std::string> Sections(const ModWorld& world)
    {
        CRCBlock block;
        world.GetSyncToken(block);
        std::vector<std::string> names;
        for (const CRCEntry* e = block.GetEntryList().GetFirst(); e != nullptr; e = e->GetNext())
        {
            if (const auto* keyed = dynamic_cast<const keyedCRCEntry*>(e))
            {
                names.emplace_back(keyed->GetName());
            }
        }
        return names;
    }
    static bool Has(const std::vector<std::string>& names, const char* name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }

    ModSetup m_setup;
    // The two sides differ, so the width and height of the maps built over this terrain are not
    // interchangeable by accident.
    const std::unique_ptr<Dirt::Terrain> m_terrain = Dirt::BuildFlatTerrain(32, 24);
};

// The baseline for the tests below: the same terrain, the same blueprints and no entities, so
// nothing gives the loader a reason to rebuild a map.
TEST_F(ModWorldSaveTest, AMapRoundTripReusesItsSavedMaps)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    const Bytes map = Save(*world, false);

    std::unique_ptr<ModWorld> loaded = NewWorld();
    // The listeners are created before Load because the lines of interest are written while it
    // runs.
    TraceLines warnings("WARNING");
    TraceLines cover(kEmptyCover);
    Load(*loaded, map);
    EXPECT_EQ(warnings.Count(), 0u);
    EXPECT_EQ(cover.Count(), 0u);
    EXPECT_TRUE(loaded->GetImpassMap().IsLoaded());
    EXPECT_TRUE(loaded->GetCanBuildMap().IsLoaded());
    EXPECT_TRUE(loaded->GetPathfinder()->IsLoaded());
    EXPECT_TRUE(loaded->AreSavedMapsValid());
    EXPECT_EQ(loaded->GetSavedBuildingCRC(), 0u);
    EXPECT_FALSE(loaded->HasDeferredLoad());  // a map has no "SAVE" folder
    // Saving again and comparing the bytes covers whatever the single checks above do not look at.
    EXPECT_EQ(Save(*loaded, false), map);

    // The start keeps the loaded maps while the buildings are as saved, then forgets them.
    loaded->CheckPathfindingMaps();
    EXPECT_TRUE(loaded->GetImpassMap().IsLoaded());
    EXPECT_FALSE(loaded->AreSavedMapsValid());
}

// The commands placed on an entity come back with the world: all of them from a map, only the
// animator ones from a saved game. (The hand-made worlds below still hold the empty "MECM"
// chunk of the worlds written before the commands were kept.)
TEST_F(ModWorldSaveTest, TheWorldKeepsItsEntityCommands)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    // No blueprint and no owner are needed here, because the commands are kept under the entity's
    // id alone.
    Entity* entity = world->CreateEntity(nullptr, Player::InvalidID, {1.0f, 0.0f, 1.0f});
    const uint32_t id = entity->GetID();
    auto command = [](uint32_t code)
    {
        MECommand::Command placed;
        placed.id = code;
        placed.target = "door";
        placed.parameters.push_back({"State", MECommand::PT_StringList, std::string("open")});
        return placed;
    };
    world->UnLockRandom();
    // The order matters for the check at the end of the loop: kDCAState is placed last, so back()
    // finds it both in a map with two commands and in a saved game, where it is the single one
    // left.
    world->GetMECommands().SetEntityCommands(
        id, {command(MECommand::kSetHealth), command(MECommand::kDCAState)});
    world->LockRandom();
    for (const bool saveGame : {false, true})
    {
        const Bytes saved = Save(*world, saveGame);
        std::unique_ptr<ModWorld> loaded = NewWorld();
        // The test creates no entity in the loaded world; the commands are looked up there with
        // the id taken from the first one.
        Load(*loaded, saved);
        const std::vector<MECommand::Command>* commands =
            loaded->GetMECommands().GetEntityCommands(id);
        ASSERT_NE(commands, nullptr) << saveGame;
        ASSERT_EQ(commands->size(), saveGame ? 1u : 2u);
        EXPECT_EQ(commands->back().id, MECommand::kDCAState);
    }
}

// Fills several systems of one world with a value each, saves it as a game and checks what comes
// back at once and what waits. Fog, teams and the shot grid are there right after OnLoad; the
// objectives appear after LoadDeferred.
TEST_F(ModWorldSaveTest, ASavedGameBringsBackTheFogAndTheTeamsAndDefersTheObjectives)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    ASSERT_NE(world->GetFogGrid(), nullptr);
    // GetFogGrid hands out a const grid, so the cast is what lets the test plant a value directly
    // without running the fog's own update.
    const_cast<WorldFOW*>(world->GetFogGrid())->SetCell(3, 2, 0x13u);
    world->GetTeamResources().GetOrAddTeam(ResourceAmount{}, 7);
    // A blocker taken out for a line-of-fire test is saved back in.
    ShotBlocker blocker;
    blocker.id = 42;
    blocker.box.centre = {0.5f, 0.5f};
    blocker.box.extents[0] = blocker.box.extents[1] = 1.0f;
    world->GetCanShootMap().AddBlocker(blocker);
    // With its one blocker excluded, the cell is open in the world being saved. After the load the
    // exclusion list is empty and the same cell is blocked, so the save must have written the grid
    // with the blocker counted.
    world->GetCanShootMap().SetExclusions({blocker});
    // The world origin lies at half the width and half the height of the grid, so the blocker's
    // centre (0.5, 0.5) falls into exactly this cell.
    const int32_t shotX = world->GetImpassWidth() / 2;
    const int32_t shotY = world->GetImpassHeight() / 2;
    ASSERT_TRUE(world->GetCanShootMap().CanShoot(shotX, shotY));
    // The first objective of a new world takes id 1, hence Exists(1) and a next id of 2 further
    // down.
    world->GetObjectives().Create(ObjectiveData::OT_Secondary);
    const Bytes save = Save(*world, true);

    std::unique_ptr<ModWorld> loaded = NewWorld();
    Load(*loaded, save);
    EXPECT_EQ(loaded->GetFogGrid()->GetCell(3, 2), 0x13u);
    EXPECT_NE(loaded->GetTeamResources().FindTeam(7), nullptr);
    EXPECT_TRUE(loaded->GetCanShootMap().GetExclusions().empty());
    EXPECT_FALSE(loaded->GetCanShootMap().CanShoot(shotX, shotY));
    EXPECT_TRUE(loaded->HasDeferredLoad());
    // This save is made while the objectives are still pending and don't exist in the loaded
    // world. Equal bytes mean that the waiting data is written out again, so saving between OnLoad
    // and LoadDeferred loses nothing.
    EXPECT_EQ(Save(*loaded, true), save);
    EXPECT_FALSE(loaded->GetObjectives().Exists(1));
    loaded->LoadDeferred();
    EXPECT_FALSE(loaded->HasDeferredLoad());
    EXPECT_TRUE(loaded->GetObjectives().Exists(1));
    EXPECT_EQ(loaded->GetObjectives().PeekNextID(), 2);
    loaded->LoadDeferred();  // once only
}

// The world's running actions and its next group handle come back with a saved game: a delay
// still waiting comes back in its group with its elapsed ticks, and the loaded world saves the
// same bytes; an "ACTW" of another version or a cut save is refused, nothing restored.
TEST_F(ModWorldSaveTest, ASavedGameKeepsTheWorldsRunningActions)
{
    // The delay's template is created below by its path through the global registry, so the
    // creators have to be registered before that.
    GameActions::RegisterEffectActionCreators();
    auto* delay = dynamic_cast<DelayActionInfo*>(
        ActionInfoRegistry::Global().CreateActionInfo(DelayActionInfo::kTemplatePath, nullptr));
    ASSERT_NE(delay, nullptr);
    // Six ticks against the two updates below leave the action unfinished at the save, with 2
    // ticks elapsed and 4 to go. With a delay of two or less there might be no running action left
    // to save.
    delay->delayTicks = 6;
    Target at;
    at.SetPosition({4.0f, 0.0f, 4.0f});
    std::unique_ptr<ModWorld> world = NewWorld();
    // AddActionToWorld is given no world, so this world's actions must be the current ones before
    // it is called.
    world->GetActions().MakeCurrent();
    // One handle is taken and dropped so that the group does not get the very first one. A loaded
    // world that merely started its counter afresh would then fail the checks on the handle and on
    // the next one.
    world->GetActions().GetHandleCounter().Take();
    const int32_t handle = AddActionToWorld(delay->ExecuteOnTarget(at));
    world->GetActions().GetUpdater().Update();
    world->GetActions().GetUpdater().Update();
    const Bytes save = Save(*world, true);

    std::unique_ptr<ModWorld> loaded = NewWorld();
    Load(*loaded, save);
    const ActionUpdater& updater = loaded->GetActions().GetUpdater();
    ASSERT_EQ(updater.GetGroupCount(), 1u);
    EXPECT_EQ(updater.GetGroups()[0].handle, handle);
    // The cast also checks the kind: the restored action must be a real DelayAction, as only that
    // exposes the elapsed ticks.
    const auto* restored =
        dynamic_cast<const DelayAction*>(updater.GetGroups()[0].actions[0].get());
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->GetElapsed(), 2);
    EXPECT_EQ(loaded->GetActions().GetHandleCounter().Peek(), handle + 1);
    EXPECT_EQ(Save(*loaded, true), save);

    // "ACTW" is the last chunk of the "SAVE" folder: its version is the word after the id.
    const std::string id = "ACTW";
    const auto found = std::search(save.begin(), save.end(), id.begin(), id.end());
    ASSERT_NE(found, save.end());
    Bytes newer = save;
    // The id fills four bytes, so the version word starts at offset 4 from it. Nothing else in the
    // save is changed, which leaves the version as the sole reason for a refusal.
    worldchunktest::PutUInt32(newer, static_cast<size_t>(found - save.begin()) + 4, 2);
    std::unique_ptr<ModWorld> refused = NewWorld();
    EXPECT_THROW(Load(*refused, newer), fs::Chunky::Exception);
    EXPECT_EQ(refused->GetActions().GetUpdater().GetGroupCount(), 0u);
    Bytes cut = save;
    // Three bytes less end the stream inside its last chunk. The reader runs out of data, so the
    // exception expected here is the byte stream's and not the chunk reader's.
    cut.resize(cut.size() - 3);
    EXPECT_THROW(Load(*NewWorld(), cut), fs::ByteStream::Exception);
}

// The match's cheat switch comes back with a saved game ("MCHT"); a save of the folder's older
// version has it off, and unknown switches are refused.
TEST_F(ModWorldSaveTest, ASavedGameKeepsTheMatchsCheatSwitch)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    world->SetAllWeaponsAttackGround(true);
    const Bytes save = Save(*world, true);
    std::unique_ptr<ModWorld> loaded = NewWorld();
    Load(*loaded, save);
    EXPECT_TRUE(loaded->DoAllWeaponsAttackGround());
    EXPECT_EQ(Save(*loaded, true), save);
    // The loaded world still has the switch on from the load before. Reading a save with the
    // switch off must therefore write the value and not just leave it as it is.
    world->SetAllWeaponsAttackGround(false);
    Load(*loaded, Save(*world, true));
    EXPECT_FALSE(loaded->DoAllWeaponsAttackGround());

    // The flags word follows the chunk's header: its id, version, reader version, size and an
    // empty name.
    const std::string id = "MCHT";
    // The search takes the first place where the four letters occur, so it relies on them not
    // turning up earlier in the save as ordinary data.
    const auto found = std::search(save.begin(), save.end(), id.begin(), id.end());
    ASSERT_NE(found, save.end());
    Bytes unknown = save;
    // Five words of four bytes come before the payload: id, version, reader version, size and the
    // length of the empty name, so the flags are at 5 x 4 = 20.
    worldchunktest::PutUInt32(unknown, static_cast<size_t>(found - save.begin()) + 20, 0x3u);
    std::unique_ptr<ModWorld> refused = NewWorld();
    EXPECT_THROW(Load(*refused, unknown), fs::Chunky::Exception);

    // A "SAVE" folder of version 5 is read without its last chunk: every switch off.
    const std::string folder = "SAVE";
    const auto saveFolder = std::search(save.begin(), save.end(), folder.begin(), folder.end());
    ASSERT_NE(saveFolder, save.end());
    Bytes v5 = save;
    // Just the version word is changed; the newer chunks stay in the bytes. The reader must go by
    // the folder's version when it decides which chunks to look for.
    worldchunktest::PutUInt32(v5, static_cast<size_t>(saveFolder - save.begin()) + 4, 5);
    std::unique_ptr<ModWorld> older = NewWorld();
    // Switched on before the load, so that the check below proves the old save turns it off. In a
    // new world the switch could simply have been off from the start.
    older->SetAllWeaponsAttackGround(true);
    Load(*older, v5);
    EXPECT_FALSE(older->DoAllWeaponsAttackGround());
}

// The ids of the terrain actions the simulation starts are saved in the world's running
// actions: the counter comes back with a saved game ("MTAI"), so an action started after the
// load takes the id it took in the match that never saved. A folder of version 6 starts the
// ids afresh; an id below the simulation's range is refused.
TEST_F(ModWorldSaveTest, ASavedGameKeepsTheNextTerrainActionID)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    // A fresh world starts at 0x80000000, as the last check of this test shows. Taking three ids
    // moves the counter away from there, so a load that lost it would hand out a different id than
    // the world that was saved.
    for (int i = 0; i < 3; ++i)
    {
        world->TakeTerrainActionID();
    }
    const Bytes save = Save(*world, true);
    std::unique_ptr<ModWorld> loaded = NewWorld();
    Load(*loaded, save);
    EXPECT_EQ(Save(*loaded, true), save);
    // Each side takes one id from its own world, so the two calls do not influence each other and
    // must give the same number.
    EXPECT_EQ(loaded->TakeTerrainActionID(), world->TakeTerrainActionID());

    const std::string id = "MTAI";
    const auto found = std::search(save.begin(), save.end(), id.begin(), id.end());
    ASSERT_NE(found, save.end());
    Bytes low = save;
    // Offset 20 is again the first word after a chunk header with an empty name. The value 5 lies
    // below 0x80000000, where the simulation's ids begin.
    worldchunktest::PutUInt32(low, static_cast<size_t>(found - save.begin()) + 20, 5u);
    EXPECT_THROW(Load(*NewWorld(), low), fs::Chunky::Exception);

    const std::string folder = "SAVE";
    const auto saveFolder = std::search(save.begin(), save.end(), folder.begin(), folder.end());
    ASSERT_NE(saveFolder, save.end());
    Bytes v6 = save;
    worldchunktest::PutUInt32(v6, static_cast<size_t>(saveFolder - save.begin()) + 4, 6);
    std::unique_ptr<ModWorld> older = NewWorld();
    Load(*older, v6);
    EXPECT_EQ(older->TakeTerrainActionID(), 0x80000000u);
}

// Builds an old save by hand: the chunks of a map, then a "SAVE" folder of version 1 with the fog
// grid and an empty objectives folder inside "DLAY". It must load although the team, action and
// cheat chunks of the newer versions are absent.
TEST_F(ModWorldSaveTest, SaveFolderOfVersionOneHasNoRuleSystems)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    const_cast<WorldFOW*>(world->GetFogGrid())->SetCell(1, 1, 0x2u);
    const Bytes v1 = worldchunktest::Write(
        [&](fs::Chunky& c)
        {
            world->OnSave(c, false);
            c.WriteFolderChunk("SAVE", 1);
            world->GetFogGrid()->Save(c);
            c.WriteFolderChunk("DLAY", 1);
            c.WriteFolderChunk("MOBJ", 1);
            // Folders close from the inside out: first "MOBJ", then "DLAY", then "SAVE".
            c.PopChunk();
            c.PopChunk();
            c.PopChunk();
        });
    std::unique_ptr<ModWorld> loaded = NewWorld();
    Load(*loaded, v1);
    EXPECT_EQ(loaded->GetFogGrid()->GetCell(1, 1), 0x2u);
    ASSERT_TRUE(loaded->HasDeferredLoad());
    loaded->LoadDeferred();

    // A version the reader does not know is refused.
    const Bytes v3 = worldchunktest::Write(
        [&](fs::Chunky& c)
        {
            world->OnSave(c, false);
            // Versions are not accepted as a range: the tests read 1, 5 and 6, while 3, which lies
            // between them, must be refused.
            c.WriteFolderChunk("SAVE", 3);
            c.PopChunk();
        });
    EXPECT_THROW(Load(*NewWorld(), v3), fs::Chunky::Exception);
}

// The map is saved once and then loaded under different conditions. It records a checksum of the
// passability blueprints; if that differs from the current one, or a rebuild is forced, the saved
// pathfinder maps are skipped and generated again.
TEST_F(ModWorldSaveTest, ChangedPassabilityOrForcedRegenerationRebuildsThePathfindingMaps)
{
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("passability/tank.attr",
                     "passability_bag = { land = true, heavy_crushing = true }\n");
    ASSERT_TRUE(blueprints.Load());
    // The blueprints must be loaded before this save, as the passability checksum is taken from
    // them and goes into the map.
    const Bytes map = Save(*NewWorld(), false);

    struct Case
    {
        // A null warning marks the case in which the saved maps are reused. For the others it is
        // the text that the one warning must contain.
        const char* name;
        const char* tankFlags;
        std::vector<const char*> switches;
        const char* warning;
    };
    const Case cases[] = {
        {"same", "land = true, heavy_crushing = true", {}, nullptr},
        {"flag changed", "land = true, medium_crushing = true", {}, kPassTypesChanged},
        {"force_path_regen",
         "land = true, heavy_crushing = true",
         {"-force_path_regen"},
         kMapsGenerated},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The file is written anew for each case, so the third one has the original flags again
        // and its rebuild comes from the switch alone, not from a changed checksum.
        blueprints.Write("passability/tank.attr",
                         std::string("passability_bag = { ") + c.tankFlags + " }\n");
        ASSERT_TRUE(blueprints.Load());
        // Lives for one pass of the loop, so the switches of one case do not reach the next.
        CommandLine line(c.switches);
        std::unique_ptr<ModWorld> loaded = NewWorld();
        TraceLines warnings("WARNING");
        TraceLines generated("Finished GeneratePathfinding...");
        Load(*loaded, map);
        if (c.warning == nullptr)
        {
            EXPECT_EQ(warnings.Count(), 0u);
            EXPECT_TRUE(loaded->GetPathfinder()->IsLoaded());
            EXPECT_TRUE(loaded->AreSavedMapsValid());
            continue;
        }
        // A hard assertion, because the next line reads the first warning and needs it to exist.
        ASSERT_EQ(warnings.Count(), 1u);
        EXPECT_NE(warnings.Lines()[0].find(c.warning), std::string::npos);
        EXPECT_EQ(generated.Count(), 1u);
        EXPECT_FALSE(loaded->GetPathfinder()->IsLoaded());
        EXPECT_FALSE(loaded->AreSavedMapsValid());
        // The rest of the map was read past the skipped pathfinder maps.
        EXPECT_EQ(Save(*loaded, false).size(), map.size());
    }
}

// A map may come without its impass, cover, build and shot grids. The loader then builds them from
// the terrain, and it also generates the pathfinder's maps anew, since the saved ones belong to an
// impass map that was not in the file.
TEST_F(ModWorldSaveTest, MapsMissingFromTheFileAreBuilt)
{
    // Only the required chunks: the checksums, the pathfinder's maps and the command chunk.
    std::unique_ptr<ModWorld> world = NewWorld();
    const Bytes bare = worldchunktest::Write(
        [&](fs::Chunky& c)
        {
            // A building checksum of 0 is what a world without blocking entities computes, so it
            // fits the empty world that loads this.
            c.WriteDataChunk("MSBC", 2008);
            c.GetAdapter().WriteUInt32(0);
            c.PopChunk();
            c.WriteDataChunk("MSCR", 2008);
            // The current checksum is written on purpose: the passability then matches, and the
            // missing maps remain the one reason for the rebuild and its warning.
            c.GetAdapter().WriteUInt32(ModWorld::ComputePassabilityCRC());
            c.PopChunk();
            world->GetPathfinder()->Save(c);
            c.WriteDataChunk("MECM", 1);
            c.PopChunk();
        });
    std::unique_ptr<ModWorld> loaded = NewWorld();
    TraceLines cover(kEmptyCover);
    TraceLines warnings(kMapsGenerated);
    Load(*loaded, bare);
    EXPECT_EQ(cover.Count(), 1u);
    EXPECT_EQ(warnings.Count(), 1u);
    // IsBuilt says that a map is ready for use, IsLoaded that its content came from the file. A
    // map made by the loader is therefore built but not loaded.
    EXPECT_TRUE(loaded->GetImpassMap().IsBuilt());
    EXPECT_FALSE(loaded->GetImpassMap().IsLoaded());
    EXPECT_TRUE(loaded->GetCanBuildMap().IsBuilt());
    EXPECT_FALSE(loaded->GetCanBuildMap().IsLoaded());
    EXPECT_TRUE(loaded->GetCanShootMap().IsBuilt());
    EXPECT_EQ(loaded->GetTerrainCoverMap().GetGrid().GetWidth(),
              static_cast<uint32_t>(loaded->GetImpassWidth()));
}

// Separates two kinds of bad build map. One that is consistent in itself but has other sides than
// the impass map is replaced quietly; one whose sides do not agree with its own data makes the
// whole load fail.
TEST_F(ModWorldSaveTest, CanBuildMapMustFitTheImpassMap)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    // Writes a full map in which only the "CANB" chunk varies. The cell count is given apart from
    // the sides, so a chunk can claim more cells than it holds.
    const auto withCanBuild = [&](uint32_t width, uint32_t height, size_t cells)
    {
        return worldchunktest::Write(
            [&](fs::Chunky& c)
            {
                c.WriteDataChunk("MSBC", 2008);
                c.GetAdapter().WriteUInt32(0);
                c.PopChunk();
                world->GetImpassMap().Save(c);
                world->GetTerrainCoverMap().Save(c);
                c.WriteDataChunk("CANB", 2032, fs::Chunky::kAnyReader, "CanBuildMap");
                c.GetAdapter().WriteUInt32(width);
                c.GetAdapter().WriteUInt32(height);
                const std::vector<uint8_t> bytes(cells, 1);
                c.GetAdapter().WriteBytes(bytes.data(), bytes.size());
                c.PopChunk();
                world->GetCanShootMap().Save(c);
                c.WriteDataChunk("MSCR", 2008);
                c.GetAdapter().WriteUInt32(ModWorld::ComputePassabilityCRC());
                c.PopChunk();
                world->GetPathfinder()->Save(c);
                c.WriteDataChunk("MECM", 1);
                c.PopChunk();
            });
    };
    const auto w = static_cast<uint32_t>(world->GetImpassWidth());
    const auto h = static_cast<uint32_t>(world->GetImpassHeight());

    std::unique_ptr<ModWorld> fits = NewWorld();
    Load(*fits, withCanBuild(w, h, size_t{w} * h));
    EXPECT_TRUE(fits->GetCanBuildMap().IsLoaded());

    std::unique_ptr<ModWorld> other = NewWorld();
    // One column less, with exactly the cells to match: the chunk itself is valid and the width is
    // the single difference from the impass map.
    Load(*other, withCanBuild(w - 1, h, size_t{w - 1} * h));
    EXPECT_TRUE(other->GetCanBuildMap().IsBuilt());
    EXPECT_FALSE(other->GetCanBuildMap().IsLoaded());  // rebuilt from the impass map
    EXPECT_EQ(other->GetCanBuildMap().GetGrid().GetWidth(), w);

    // Sides whose product passes the chunk, or overflows, are refused before any allocation.
    EXPECT_THROW(Load(*NewWorld(), withCanBuild(w, h, 10)), fs::Chunky::Exception);
    // In 32 bits 65536 x 65536 wraps to 0, which would pass a check against the 10 bytes present.
    // The product has to be formed in a wider type or checked by division.
    EXPECT_THROW(Load(*NewWorld(), withCanBuild(65536, 65536, 10)), fs::Chunky::Exception);
    // Here the wrapped product is 0xFFFFFFFE, so this case and the one above cover an overflow
    // that ends small and one that ends large.
    EXPECT_THROW(Load(*NewWorld(), withCanBuild(0xFFFFFFFFu, 2, 10)), fs::Chunky::Exception);
}

// Every cut and every damaged byte loads into a world built anew (some 20 ms under the
// sanitizers, 10,000 times over): the cuts are spread over shares that run side by side.
constexpr size_t kCutShares = 8;

// Adds a share number as parameter to the fixture above, so the cut test can use NewWorld, Save
// and Load unchanged.
class ModWorldSaveCutTest : public ModWorldSaveTest, public ::testing::WithParamInterface<size_t>
{
};

TEST_P(ModWorldSaveCutTest, DamagedSavesAreRefusedByTheChunkReader)
{
    // GetParam is the number of this share. An offset is tried just by the share for which Has
    // returns true; the others pass over it.
    const worldchunktest::CutShare share{GetParam(), kCutShares};
    std::unique_ptr<ModWorld> world = NewWorld();
    const Bytes map = Save(*world, false);
    const Bytes save = Save(*world, true);
    // Makes a new world for every attempt, so whatever a refused load leaves behind cannot affect
    // the next one.
    const auto load = [&](fs::Chunky& c) { NewWorld()->OnLoad(c); };
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(map, load, share));
    // A saved game cut inside its "SAVE" folder (a cut before it is a whole map).
    for (size_t size = map.size() + 1; size < save.size(); ++size)
    {
        if (!share.Has(size))
        {
            continue;
        }
        // The saved game starts with the same chunks as the map, so a prefix of exactly map.size()
        // bytes would load as a whole map. That is why the loop starts one byte later and ends
        // before the full save.
        const Bytes prefix(save.begin(), save.begin() + static_cast<std::ptrdiff_t>(size));
        EXPECT_THROW(Load(*NewWorld(), prefix), fs::ByteStream::Exception) << size;
    }

    // Garbage in place of every byte after the header: refused or read, never a crash.
    for (size_t at = 16; at < save.size(); at += 7)
    {
        // The offsets go up in sevens: 16, 23, 30, 37. Since 7 is odd, they fall in turn on all
        // four byte positions of a 32-bit word, so low and high bytes of sizes and counts both get
        // damaged.
        if (!share.Has(at))
        {
            continue;
        }
        Bytes bad = save;
        // XOR with a value other than zero changes the byte whatever it held, so no attempt loads
        // an undamaged save.
        bad[at] ^= 0xA5;
        // Some damaged bytes are plain data and load without complaint, so both outcomes are
        // accepted. An exception of another type is not caught here and fails the test.
        try
        {
            Load(*NewWorld(), bad);
        }
        catch (const fs::ByteStream::Exception&)
        {
        }
    }
}

// Range leaves out its end, giving the shares 0 to 7. It uses the same constant as the share
// itself; with different counts some cuts would never be tried.
INSTANTIATE_TEST_SUITE_P(Shares, ModWorldSaveCutTest, ::testing::Range<size_t>(0, kCutShares));

TEST_F(ModWorldSaveTest, AFogGridOfAnotherSizeThanTheMapsIsRefused)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    const Bytes wrongFog = worldchunktest::Write(
        [&](fs::Chunky& c)
        {
            world->OnSave(c, false);
            c.WriteFolderChunk("SAVE", 2);
            c.WriteDataChunk("WFOW", 1000);
            // Just the width is off, by one; the height is right, so a single differing side must
            // be enough for a refusal.
            c.GetAdapter().WriteUInt32(world->GetFogGrid()->GetWidth() + 1);
            c.GetAdapter().WriteUInt32(world->GetFogGrid()->GetHeight());
            c.PopChunk();
            c.PopChunk();
        });
    std::unique_ptr<ModWorld> loaded = NewWorld();
    EXPECT_THROW(Load(*loaded, wrongFog), fs::Chunky::Exception);
    // The refused chunk must not have resized the grid, which has to keep fitting the world's
    // other maps.
    EXPECT_EQ(loaded->GetFogGrid()->GetWidth(), world->GetFogGrid()->GetWidth());  // unchanged
}

// Follows the building checksum from the blueprints through its log to the decision at the start
// of a match. Three blueprints cover the choices: the bunker blocks through impass_ext, the bridge
// counts through its walkable surface, and the soldier has neither.
TEST_F(ModWorldSaveTest, BuildingChecksumCoversOnlyBlockingEntities)
{
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("EBPs/bunker.attr",
                     "entity_blueprint_ext = { art_name = \"x\" }\nimpass_ext = { land = true }\n");
    blueprints.Write("EBPs/soldier.attr", "entity_blueprint_ext = { art_name = \"x\" }\n");
    blueprints.Write(
        "EBPs/bridge.attr",
        "entity_blueprint_ext = { art_name = \"x\" }\n"
        "walkable_surface_ext = { impassable_edges = true, cover_type = \"tp_heavy\" }\n");
    // The order gives the cover types their numbers, counted from 0: "tp_heavy" is third, which is
    // the "Cov: 2" expected in the bridge's log line.
    blueprints.Write("attributes.attr",
                     "type_cover = { \"tp_open\", \"tp_light\", \"tp_heavy\" }\n");
    // The family manager is needed just while the blueprints load. It is destroyed before the
    // result is asserted, so that a failed load does not leave it behind for later tests.
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    const bool read = blueprints.Load();
    FamilyManager::Destroy();
    ASSERT_TRUE(read);
    const PropertyBagGroupManager& database = *PropertyBagGroupManager::Instance();
    // Groups are found by their lower-case path with a backslash and without extension, although
    // the file was written as "EBPs/bunker.attr".
    const PropertyBagGroup* bunker = database.GetGroup("ebps\\bunker");
    const PropertyBagGroup* soldier = database.GetGroup("ebps\\soldier");
    ASSERT_NE(bunker, nullptr);
    ASSERT_NE(soldier, nullptr);

    testsupport::TempFolder logs;
    LogFile::SetLogFolder(logs.Path());
    // The log takes its name from the scenario: the folders and the extension are dropped, leaving
    // "ember crossing", and the space becomes an underscore. That gives
    // "BuildingCRC.ember_crossing.txt" below.
    m_setup.SetScenarioNames("data:maps\\..\\mp/ember crossing.scenario", u"Ember");
    CommandLine line({"-LogBuildingCRC"});
    const std::string logPath = logs.Path() + "/BuildingCRC.ember_crossing.txt";
    const auto readLog = [&]
    {
        std::ifstream in(logPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };

    std::unique_ptr<ModWorld> world = NewWorld();
    EXPECT_EQ(world->ComputeBuildingCRC(), 0u);  // no entities
    world->CreateEntity(soldier, Player::InvalidID, {1.0f, 0.0f, 2.0f});
    EXPECT_EQ(world->ComputeBuildingCRC(), 0u);  // none that blocks
    const std::string empty = readLog();
    // rfind with position 0 can match at the very start and nowhere else, so this checks that the
    // log begins with the heading.
    EXPECT_EQ(empty.rfind("Building CRC Log\n", 0), 0u);
    EXPECT_NE(empty.find("skipped"), std::string::npos);
    EXPECT_NE(empty.find("\nCRC: 0 #: 0\n"), std::string::npos);

    Entity* building = world->CreateEntity(bunker, Player::InvalidID, {4.0f, 0.0f, 4.0f});
    ASSERT_NE(building, nullptr);
    const uint32_t crc = world->ComputeBuildingCRC();
    EXPECT_NE(crc, 0u);
    // A second run over the same entities gives the same value, so the computation keeps nothing
    // from one call to the next.
    EXPECT_EQ(world->ComputeBuildingCRC(), crc);
    EXPECT_NE(readLog().find("Imp: be Pos: 4.000000,4.000000"), std::string::npos);

    // A walkable surface counts with its edges and cover.
    std::unique_ptr<ModWorld> bridged = NewWorld();
    bridged->CreateEntity(database.GetGroup("ebps\\bridge"), Player::InvalidID, {0.0f, 0.0f, 0.0f});
    EXPECT_NE(bridged->ComputeBuildingCRC(), 0u);
    EXPECT_NE(readLog().find("    ImpEdge: 1 Cov: 2\n"), std::string::npos);

    // Saved, then the building moves: the start drops the loaded impass map and rebuilds it.
    const Bytes map = Save(*world, false);
    // The map above was saved with the building at x = 4. The position is part of the checksum, so
    // moving it to x = 5 gives another value.
    building->SetPosition({5.0f, 0.0f, 4.0f});
    EXPECT_NE(world->ComputeBuildingCRC(), crc);
    std::unique_ptr<ModWorld> loaded = NewWorld();
    // This world has its bunker at x = 5 while the map's checksum is for x = 4. OnLoad doesn't act
    // on the difference and still calls the maps valid; CheckPathfindingMaps compares and
    // rebuilds.
    loaded->CreateEntity(bunker, Player::InvalidID, {5.0f, 0.0f, 4.0f});
    Load(*loaded, map);
    EXPECT_EQ(loaded->GetSavedBuildingCRC(), crc);
    EXPECT_TRUE(loaded->AreSavedMapsValid());
    TraceLines generated("Finished GeneratePathfinding...");
    loaded->CheckPathfindingMaps();
    EXPECT_FALSE(loaded->GetImpassMap().IsLoaded());
    EXPECT_EQ(generated.Count(), 1u);
    // The log folder is a process-wide setting and the temporary folder goes away with this test,
    // so the setting is cleared.
    LogFile::SetLogFolder("");
}

// A building can enter the shot grid twice: through the saved counts and through the entity
// itself. The test places one bunker, loads over it with and without a rebuild, and checks that
// the count is 1 and falls to 0 on removal.
TEST_F(ModWorldSaveTest, AShotBlockingBuildingStopsShotsAndIsCountedOnceAcrossALoad)
{
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("EBPs/bunker.attr",
                     "entity_blueprint_ext = { art_name = \"x\", sim_box = { x = 1.5, z = 1.5 } }\n"
                     "impass_ext = { land = true }\nstructure_ext = { }\n"
                     "line_of_sight_ext = { is_shot_blocking = true }\n");
    blueprints.Write("attributes.attr", "type_cover = { \"tp_open\" }\n");
    ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
    const bool read = blueprints.Load();
    FamilyManager::Destroy();
    ASSERT_TRUE(read);
    const PropertyBagGroup* bunker = PropertyBagGroupManager::Instance()->GetGroup("ebps\\bunker");
    ASSERT_NE(bunker, nullptr);

    BlueprintAccessImpl access;
    // The instance points at a local object, so it is cleared again at the end of the test.
    BlueprintAccess::SetInstance(&access);
    EntityFactoryImp factory;
    // A bunker 3 units square about (4.5, 4.5), with the footprint of building dynamics.
    const auto place = [&](ModWorld& into)
    {
        Entity* entity = into.CreateEntity(bunker, Player::InvalidID, {4.5f, 0.0f, 4.5f});
        // The entity is taken out before its controller and footprint change and put back
        // afterwards. In the other order the cells cleared on removal could differ from those
        // counted on adding.
        into.RemoveFromPathfinding(*entity);
        entity->SetController(std::make_unique<EntityController>(
            *entity, std::make_unique<BuildingDynamics>(*entity, false, false)));
        entity->UpdatePathfindingFootprint();
        into.AddToPathfinding(*entity);
        return entity;
    };
    std::unique_ptr<ModWorld> world = NewWorld();
    world->SetEntityFactory(&factory);
    world->Initialise();
    Entity* building = place(*world);
    world->Simulate();  // the first step carves the batched building into the sectors
    ASSERT_TRUE(world->IsInPathfinding(*building));
    // The origin is at half the width, and 4.5 lies in the cell from 4 to 5, hence the offset of
    // 4. The cell is the middle of the bunker, which reaches from 3 to 6 on both axes.
    const int32_t x = world->GetImpassWidth() / 2 + 4;
    const int32_t y = world->GetImpassHeight() / 2 + 4;
    // Reads how many blockers cover the cell, not merely whether it is blocked. A building counted
    // twice would show 2 here, where a yes-or-no query could not tell the difference.
    const auto count = [&](const ModWorld& w) {
        return w.GetCanShootMap().GetGrid().Get(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
    };
    ASSERT_EQ(count(*world), 1u);

    // The world's line-of-fire grid: the building stops a shot unless the shot ignores it.
    const ShotLineMap* lines = ShotLineMap::Instance();
    ASSERT_NE(lines, nullptr);
    uint32_t blocker = 0;
    EXPECT_TRUE(lines->IsCellBlocked(x, y, {}, blocker));
    EXPECT_EQ(blocker, building->GetID());
    const uint32_t ignoredBuilding[] = {building->GetID()};
    EXPECT_FALSE(lines->IsCellBlocked(x, y, ignoredBuilding, blocker));
    // Eight cells to the left is about x = -3.5, well outside the bunker. The next line asks for a
    // column off the grid, which counts as open.
    EXPECT_FALSE(lines->IsCellBlocked(x - 8, y, {}, blocker));
    EXPECT_FALSE(lines->IsCellBlocked(-1, y, {}, blocker));
    const Bytes map = Save(*world, false);
    // The first world ends here, and its building with it; from now on the test uses just the
    // saved bytes.
    world.reset();

    // Loaded over the saved maps, or with the maps regenerated: the building counts once and
    // takes its counts with it when it goes.
    for (const bool regenerate : {false, true})
    {
        SCOPED_TRACE(regenerate ? "regenerated" : "saved maps");
        CommandLine line(regenerate ? std::vector<const char*>{"-force_path_regen"}
                                    : std::vector<const char*>{});
        std::unique_ptr<ModWorld> loaded = NewWorld();
        loaded->SetEntityFactory(&factory);
        loaded->Initialise();
        // The bunker is placed before the load, which makes double counting possible: the saved
        // grid already holds its 1, and the entity would add another.
        Entity* again = place(*loaded);
        Load(*loaded, map);
        EXPECT_EQ(loaded->GetPathfinder()->IsLoaded(), !regenerate);
        EXPECT_TRUE(loaded->IsInPathfinding(*again));
        EXPECT_EQ(count(*loaded), 1u);
        EXPECT_FALSE(loaded->GetCanBuildMap().IsBuildable(x, y));
        loaded->Simulate();
        // If the load had counted the building twice, one removal would leave 1, and the ground
        // would stay blocked with nothing standing on it.
        loaded->RemoveFromPathfinding(*again);
        EXPECT_EQ(count(*loaded), 0u);
        EXPECT_TRUE(loaded->GetCanBuildMap().IsBuildable(x, y));
    }
    BlueprintAccess::SetInstance(nullptr);
}

// The name becomes part of a file name, so it must hold no folders and no special characters,
// whatever the scenario is called.
TEST(ModWorldBuildingLog, NameIsThePlainBaseNameOfTheScenario)
{
    struct Case
    {
        const char* scenario;
        const char* name;
    };
    // For "maps/a b;c.d.scenario" the folder and the last extension go, leaving "a b;c.d"; the
    // space, the semicolon and the inner dot each become an underscore. The hyphen in "x-1" stays.
    // In ".hidden" the leading dot does not start an extension and is replaced, and an empty name
    // stays empty.
    const Case cases[] = {
        {"data:maps\\mp\\ember_crossing.scenario", "ember_crossing"},
        {"../../../etc/passwd", "passwd"},
        {"maps/a b;c.d.scenario", "a_b_c_d"},
        {"C:\\evil\\..\\x-1.wb-scenario", "x-1"},
        {".hidden", "_hidden"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ModWorld::MakeBuildingCRCLogName(c.scenario), c.name) << c.scenario;
    }
}

// One world is asked for its sync token at three levels, and the sections found are compared with
// those each level should have. The order of the sections is checked too, as the token is built in
// sequence.
TEST_F(ModWorldSaveTest, SyncTokenSectionsGrowWithTheLevel)
{
    std::unique_ptr<ModWorld> world = NewWorld();
    ASSERT_TRUE(world->AddPlayer(std::make_unique<Player>(Player::Base_PlayerID)));
    world->GetExplosions().StartAnimatedExplosion(10);
    // Scripts of the in-game UI write objectives on one machine only: no level checks them.
    world->GetObjectives().Create(1);
    // The survival mode's part, as the survival manager gives it while the mode runs.
    ModWorld::SetSurvivalSyncToken(
        [](CRCBlock& block)
        {
            // A section that is pushed must be popped in the same call, or whatever the world adds
            // afterwards would end up inside it.
            PushCRCSection(block, keyedCRCEntry::s_dictionary.GetKey("BastionState"));
            PopCRCSection(block);
        });
    struct Case
    {
        int32_t level;
        bool full;
        bool high;
    };
    // Normal adds the full set to the minimal one, and high adds the costlier rest. Minimal comes
    // last, so the same world must also drop sections again when its level goes down.
    const Case cases[] = {{SimManager::SCL_Normal, true, false},
                          {SimManager::SCL_High, true, true},
                          {SimManager::SCL_Minimal, false, false}};
    for (const Case& c : cases)
    {
        world->SetSyncCheckingLevel(c.level);
        const std::vector<std::string> names = Sections(*world);
        EXPECT_TRUE(Has(names, "World")) << c.level;
        EXPECT_TRUE(Has(names, "Num Sectors")) << c.level;
        for (const char* section :
             {"TerrainCoverMap", "NrAreaEffects", "ModAlliance", "ModTeamResources"})
        {
            EXPECT_EQ(Has(names, section), c.full) << c.level << " " << section;
        }
        for (const char* section : {"AnimatedExplosion", "BastionState", "ModSetup"})
        {
            EXPECT_EQ(Has(names, section), c.high) << c.level << " " << section;
        }
        EXPECT_FALSE(Has(names, "ObjectiveManager")) << c.level;
    }
    // The callback is static and serves every world in the process, so it must be removed before
    // the test ends. The check at the high level then shows that the section came from the
    // callback alone.
    ModWorld::SetSurvivalSyncToken(nullptr);
    world->SetSyncCheckingLevel(SimManager::SCL_High);
    EXPECT_FALSE(Has(Sections(*world), "BastionState"));
    const std::vector<std::string> names = Sections(*world);
    // Gives an iterator into the one list above, so that two places can be compared with
    // less-than. A name that is missing gives end(), which is why the presence of the sections is
    // checked in the loop before.
    const auto at = [&](const char* n) { return std::find(names.begin(), names.end(), n); };
    EXPECT_LT(at("Num Sectors"), at("TerrainCoverMap"));
    EXPECT_LT(at("TerrainCoverMap"), at("NrAreaEffects"));
    EXPECT_LT(at("NrAreaEffects"), at("ModAlliance"));
    EXPECT_LT(at("ModAlliance"), at("ModTeamResources"));
    EXPECT_LT(at("ModTeamResources"), at("ModSetup"));
}
}  // namespace
