// The sample data the program ships with: its maps list and load with their players and start
// positions and are what the scenario builder makes of their layouts, its races read.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/world.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/resource/warehouse.h"
#include "game/gameengine/engineworld.h"
#include "game/gameengine/waypointmanager.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
// The Data alias points at the sample folder whose path the build passes in, and the tests reach
// maps and blueprints through it. Teardown removes all aliases, including those added on the way.
class SampleData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::FilePath::AddAlias("Data", "sample", AFL2_SAMPLE_DATA, 0));
    }
    void TearDown() override { fs::FilePath::RemoveAllAliases(); }
};

TEST_F(SampleData, TheSampleMapIsListedAndItsFileLoads)
{
    WorldManager world;
    const ScenarioInfo map = world.FindScenarioByFileName("ember_crossing", true);
    // A failed search is told by a result equal to a default ScenarioInfo, so being different from
    // one means the map was found.
    ASSERT_TRUE(map.IsDifferentScenario(ScenarioInfo()));
    EXPECT_EQ(map.GetMaxPlayers(), 2);
    EXPECT_EQ(map.GetName(), u"Ember Crossing");
    EXPECT_EQ(map.GetFolderKind(), ScenarioInfo::kFolderPvP);
    EXPECT_EQ(world.GetScenarios(WorldManager::ScenarioList::TestAndMultiplayer).size(), 1u);
    // Preloading succeeds without blueprints, but LoadWorld returns null until they are loaded,
    // because the map's entities refer to them by name.
    ASSERT_TRUE(world.PreloadScenario(map));
    // The map's entities name the sample blueprints.
    EXPECT_EQ(world.LoadWorld(map), nullptr);
    // This object stays alive to the end of the test, so the worlds loaded in the loop are
    // destroyed before it.
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    for (const char* name : {"ember_crossing", "ash_fields"})
    {
        const ScenarioInfo scenario = world.FindScenarioByFileName(name, true);
        ASSERT_TRUE(world.PreloadScenario(scenario)) << name;
        const std::unique_ptr<EngineWorld> loaded = world.LoadWorld(scenario);
        ASSERT_NE(loaded, nullptr) << name;
        // One map player per start position, each owning its marker; Ash Fields also has the
        // first player's field bunker, the low wall on its way north and the strategic point.
        const size_t players = name[0] == 'e' ? 2u : 6u;
        // The first letter tells the maps apart: Ember Crossing has 2 players and 2 entities, Ash
        // Fields 6 players and 6 + 3 = 9 entities.
        EXPECT_EQ(loaded->GetWorld()->GetPlayerCount(), players) << name;
        EXPECT_EQ(loaded->GetWorld()->GetEntityCount(), players + (name[0] == 'a' ? 3u : 0u))
            << name;
        // Entity ids start at 1 and the markers come first, so player 0 owns entity 1 and player 5
        // owns entity 6. The three extra entities of Ash Fields are not among these.
        for (size_t i = 0; i < players; ++i)
        {
            const Entity* marker =
                loaded->GetWorld()->GetEntityFromID(static_cast<uint32_t>(i + 1));
            ASSERT_NE(marker, nullptr);
            EXPECT_EQ(marker->GetOwnerID(), loaded->GetWorld()->GetPlayerAt(i)->GetID());
            EXPECT_EQ(marker->GetBlueprint()->GetFilename(), "ebps\\markers\\starting_position");
        }
        // Ash Fields has its patrol's waypoint path of five points.
        const WaypointManager* waypoints = loaded->GetWaypoints();
        ASSERT_NE(waypoints, nullptr) << name;
        // A missing path is reported as kInvalidPath, so the result is checked before it is passed
        // to GetPath.
        const uint32_t patrol = waypoints->FindPath("ash_patrol");
        if (name[0] == 'a')
        {
            ASSERT_NE(patrol, WaypointInterface::kInvalidPath);
            EXPECT_EQ(waypoints->GetPath(patrol)->size(), 5u);
            EXPECT_EQ(waypoints->GetPath(patrol)->front(),
                      (WaypointInterface::Waypoint{-10.0f, -20.0f}));
        }
        else
        {
            EXPECT_EQ(patrol, WaypointInterface::kInvalidPath);
        }
    }
}

// A visual layer that makes animator visuals from the data folder's blueprints, for as long as
// it lives.
class AnimatorVisualLayer
{
public:
    AnimatorVisualLayer()
    {
        // The blueprint source is created first, and if that fails the visual manager is not
        // started. A constructor has no result, so the outcome is kept for IsRunning.
        m_running = AnimatorBlueprintSource::Create() && Viz::Manager::Initialize();
        if (m_running)
        {
            // The manager takes over the factory, so it is not deleted here.
            Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                      AnimatorVisualFactory::kPrefix);
        }
    }
    ~AnimatorVisualLayer()
    {
        // The visuals end first, then the cached resources are flushed, and the blueprint source,
        // which was created first, goes last.
        Viz::Manager::Shutdown();
        Inv::Warehouse::Instance().Flush();
        AnimatorBlueprintSource::Destroy();
    }
    // A copy would shut the same global managers down a second time when destroyed.
    AnimatorVisualLayer(const AnimatorVisualLayer&) = delete;
    AnimatorVisualLayer& operator=(const AnimatorVisualLayer&) = delete;
    bool IsRunning() const { return m_running; }

private:
    bool m_running = false;
};

// Ash Fields' loose crates stand in its world's presentation folder: loaded with a visual
// layer, the world brings one crate visual per prop of its layout, at its place and turned to
// its heading, with no entity behind it.
TEST_F(SampleData, AshFieldsBringsItsCratesAtTheirPlaces)
{
    struct Crate
    {
        Math::Vector3f at;
        float headingX;
        float headingZ;
    };
    // Headings are unit vectors. The direction (1, 1) becomes (0.7071, 0.7071), and (-1, 2)
    // divided by the root of 5 becomes (-0.4472, 0.8944), whose squares 0.2 and 0.8 add up to 1.
    const float half = std::sqrt(0.5f);
    const float fifth = std::sqrt(0.2f);
    const Crate expected[] = {
        {{25.0f, 0.0f, 30.0f}, 0.0f, 1.0f},
        {{26.5f, 0.0f, 28.0f}, half, half},
        {{24.0f, 0.0f, 27.5f}, -fifth, 2.0f * fifth},
        {{27.5f, 0.0f, 30.5f}, 1.0f, 0.0f},
    };
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    // Declared before the world and after the blueprints, so that on leaving the test the world
    // goes first, then the visual layer, then the blueprints.
    const AnimatorVisualLayer layer;
    ASSERT_TRUE(layer.IsRunning());
    WorldManager world;
    const ScenarioInfo scenario = world.FindScenarioByFileName("ash_fields", true);
    ASSERT_TRUE(world.PreloadScenario(scenario));
    const std::unique_ptr<EngineWorld> loaded = world.LoadWorld(scenario);
    ASSERT_NE(loaded, nullptr);
    const std::vector<int32_t> ids = loaded->TakeLoadedVisuals();
    // The sizes must match before the loop, which uses the same index for the ids and the expected
    // crates. The order of the crates therefore matters too.
    ASSERT_EQ(ids.size(), std::size(expected));
    for (size_t i = 0; i < ids.size(); ++i)
    {
        SCOPED_TRACE(i);
        // The cast gives null for a missing object as well as for a visual of another type, so one
        // check covers both.
        const auto* crate =
            dynamic_cast<const AnimatorVisual*>(Viz::Manager::Instance()->GetObject(ids[i]));
        ASSERT_NE(crate, nullptr);
        EXPECT_STREQ(crate->GetName(), "art\\props\\crate");
        // A handle of 0 means that no entity stands behind the visual.
        EXPECT_EQ(crate->GetHandleID(), 0u);
        const Math::Matrix43f transform = crate->GetTransform();
        // Row 3 is the position, taken over unchanged and so compared exactly. Row 2 is the
        // heading, which has been calculated and needs a tolerance. Row 1 stays straight up, since
        // a crate is turned about the vertical axis alone.
        EXPECT_EQ(transform.Row(3), expected[i].at);
        EXPECT_NEAR(transform.Row(2).x, expected[i].headingX, 1e-6f);
        EXPECT_NEAR(transform.Row(2).z, expected[i].headingZ, 1e-6f);
        EXPECT_EQ(transform.Row(1), (Math::Vector3f{0.0f, 1.0f, 0.0f}));
    }
}

// A file that cannot be opened gives an empty result, not an error, so callers have to check for
// that themselves. Binary mode keeps the bytes as they are on every platform.
std::vector<char> ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(SampleMaps, AreWhatTheBuilderMakesOfTheirLayouts)
{
    const testsupport::TempFolder out;
    for (const std::string map :
         {"Maps/PvP/ember_crossing", "Maps/FreeForAll/ash_fields", "Maps/Bastion/survive01"})
    {
        // The builder gets the data folder, the map's path without extension and the output
        // folder. Its output is discarded, so a failure shows as a nonzero status along with the
        // command.
        const std::string command = std::string(AFL2_SCENARIOMAKE) + " " + AFL2_SAMPLE_DATA + " " +
                                    map + " " + out.Path() + " > /dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        // The built files lie directly in the output folder, so "Maps/PvP/ember_crossing" is
        // looked for there as "ember_crossing".
        const std::string name = map.substr(map.rfind('/') + 1);
        for (const char* extension : {".scenario", ".scenariomarker"})
        {
            const std::vector<char> built = ReadFile(out.Path() + "/" + name + extension);
            // Two unreadable files would compare equal, both being empty, so the built one is
            // first required to have contents.
            EXPECT_FALSE(built.empty()) << name << extension;
            EXPECT_EQ(built, ReadFile(std::string(AFL2_SAMPLE_DATA) + "/" + map + extension))
                << name << extension << " differs from what scenariomake writes";
        }
    }
}

TEST_F(SampleData, TheSampleRacesRead)
{
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    ASSERT_TRUE(blueprints.IsLoaded());
    ModSetup setup;
    // The count alone would not show which races were read, so both are also looked up by name in
    // the setup that LoadRaces filled.
    EXPECT_EQ(RaceBlueprintLoader::LoadRaces(setup, *PropertyBagGroupManager::Instance()), 2u);
    EXPECT_NE(setup.GetRaceIDByName("vendrake"), ModSetup::kUnknownRace);
    EXPECT_NE(setup.GetRaceIDByName("ordovar"), ModSetup::kUnknownRace);
}
// This test does without the fixture, because its Data alias has to lead to a temporary folder
// with the damaged map instead of the sample folder.
TEST(SampleMaps, ADamagedMapFailsWholeAndTheNextLoadsNormally)
{
    const testsupport::TempFolder data;
    const std::vector<char> good =
        ReadFile(std::string(AFL2_SAMPLE_DATA) + "/Maps/PvP/ember_crossing.scenario");
    const std::vector<char> info =
        ReadFile(std::string(AFL2_SAMPLE_DATA) + "/Maps/PvP/ember_crossing.info");
    // The first entity's blueprint index, just after its id in ENTI, points past the table.
    std::string damaged(good.begin(), good.end());
    // The search for the id starts at the ENTI tag, since the same four bytes may well occur
    // earlier in the file.
    const size_t enti = damaged.find("ENTI");
    ASSERT_NE(enti, std::string::npos);
    // The pattern is the id 1 as a little-endian 32-bit number. Its length is given because the
    // zero bytes would otherwise end the string after one character, and adding 4 steps over the
    // id to the index.
    const size_t index = damaged.find(std::string("\x01\0\0\0", 4), enti) + 4;
    damaged[index] = 5;
    // The info file is copied unchanged, so the map is still listed and the load is the first step
    // to fail.
    data.Write("Maps/PvP/ember_crossing.info", std::string(info.begin(), info.end()));
    data.Write("Maps/PvP/ember_crossing.scenario", damaged);
    ASSERT_TRUE(fs::FilePath::AddAlias("Data", "damaged", data.Path(), 0));
    const testsupport::SampleBlueprints blueprints(AFL2_SAMPLE_DATA);
    // Collecting begins before the load, so its message can be counted.
    testsupport::TraceLines trace;
    {
        WorldManager world;
        const ScenarioInfo map = world.FindScenarioByFileName("ember_crossing", true);
        // Preloading does not notice the bad index; it comes to light when the entities are made.
        ASSERT_TRUE(world.PreloadScenario(map));
        EXPECT_EQ(world.LoadWorld(map), nullptr);
        EXPECT_EQ(trace.Count("GAME -- Unable to load scenario 'data:maps\\pvp\\ember_crossing': "
                              "'Invalid entity blueprint index'"),
                  1u);
        // The failed load must not leave a partly built world behind as the current one.
        EXPECT_EQ(g_World, nullptr);
    }
    // The intact file goes to the same path once the first WorldManager is gone, and a new one
    // then finds and loads it in the same process.
    data.Write("Maps/PvP/ember_crossing.scenario", std::string(good.begin(), good.end()));
    {
        WorldManager world;
        const ScenarioInfo map = world.FindScenarioByFileName("ember_crossing", true);
        ASSERT_TRUE(world.PreloadScenario(map));
        const std::unique_ptr<EngineWorld> loaded = world.LoadWorld(map);
        ASSERT_NE(loaded, nullptr);
        // The two entities are the start markers of the two players, the same number the undamaged
        // sample map gives above.
        EXPECT_EQ(loaded->GetWorld()->GetEntityCount(), 2u);
    }
    // With no fixture to clean up, the test removes its own alias, naming both the alias and the
    // entry it added.
    fs::FilePath::RemoveAlias("Data", "damaged");
}
}  // namespace
