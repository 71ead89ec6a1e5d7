// The blueprint index by race behind the "ModEBP" manager: which race takes a blueprint, the
// world objects, and the start-up failing without a race, an entity or a squad blueprint.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/filesystem/filepath.h"
#include "game/gamemod/mod/modebp.h"
#include "game/gamemod/mod/modmanagers.h"
#include "game/gamemod/mod/modme.h"
#include "game/gamemod/mod/modterraindeformation.h"
#include "support/tempfolder.h"
#include "support/tracelines.h"

namespace
{
using testsupport::TraceLines;

// The entity files written by these tests share this text, so a blueprint's path alone can decide
// which race takes it.
constexpr const char* kEntity = "attrib 1\nentity_blueprint_ext = { art_name = \"x\" }\n";
constexpr const char* kSquad =
    "attrib 1\nsquad_loadout_ext = {}\nsquad_ui_ext = {}\nsquad_formation_ext = {}\n";

// The ID and the path name are set apart from each other; the folders a race searches are built
// from the path name, in lower case.
std::string Race(int id, const char* pathName)
{
    return "attrib 1\nrace_bag = { race_id = " + std::to_string(id) +
           ", race_path = { path_name = \"" + pathName + "\" } }\n";
}

class ModEBPTest : public ::testing::Test
{
protected:
    // Fills a temporary attribute tree with the sample's base files, then points the "Attrib"
    // alias at it. The tests add their races and blueprints before calling StartUp, which reads
    // the tree.
    ModEBPTest()
    {
        const char* source = std::getenv("AFL2_SOURCE_DIR");
        // Building a std::string from a null pointer is undefined, so a missing variable becomes
        // empty text.
        const std::string sample = std::string(source != nullptr ? source : "") +
                                   "/data/GameAssets/Data/Simulation/Attrib/";
        for (const char* file : {"attributes.attr", "Tuning/tuning.attr"})
        {
            Write(file, testsupport::ReadFile(sample + file));
        }
        // The entity files are the test's own: a tuning without a wargear drop entity.
        std::string tuning = testsupport::ReadFile(sample + "Tuning/tuning.attr");
        // Cuts the whole line, from its tab up to and including the newline: with the tab at 10
        // and the newline at 40, 31 characters go.
        const size_t line = tuning.find("\twargear_drop_entity = ");
        if (line != std::string::npos)
        {
            tuning.erase(line, tuning.find('\n', line) + 1 - line);
        }
        // Takes the place of the unchanged copy the loop wrote, so it has to come after it.
        Write("Tuning/tuning.attr", tuning);
        fs::FilePath::AddAlias("Attrib", "folder", m_folder.Path(), 0);
    }
    // Runs even when an ASSERT ended the test early. The managers go first, while the alias still
    // stands, and m_folder is destroyed after this body, so the files outlast both.
    ~ModEBPTest() override
    {
        ModManagers::ShutDown();
        fs::FilePath::RemoveAlias("Attrib");
    }
    void Write(const std::string& path, const std::string& text)
    {
        m_folder.Write("Simulation/Attrib/" + path, text);
    }
    // Blueprint names come back in lower case, with backslashes and no extension:
    // "EBPs/Pvp/Ordovars/HQ.attr" is "ebps\pvp\ordovars\hq".
    static std::vector<std::string> Names(const ModEBP::BlueprintList& list)
    {
        std::vector<std::string> names;
        for (const PropertyBagGroup* group : list)
        {
            names.push_back(group->GetFilename());
        }
        return names;
    }

    testsupport::TempFolder m_folder;
};

TEST_F(ModEBPTest, TheFirstRaceWithAMatchingFolderTakesABlueprintWhateverTheCase)
{
    // Races in name order: "a" (path "Ord"), "b" ("ordovars"), "c" ("vend").
    Write("RaceBPs/a.attr", Race(0, "Ord"));
    // This path name fits the "ordovars" folders exactly, yet the race gets nothing: "pvp\ord" of
    // race "a" is already a prefix of "pvp\ordovars\hq", and "a" is tried first.
    Write("RaceBPs/b.attr", Race(1, "ordovars"));
    Write("RaceBPs/c.attr", Race(2, "vend"));
    Write("EBPs/Pvp/Ordovars/HQ.attr", kEntity);              // "pvp\ord" of "a" comes first
    Write("EBPs/xp2/campaign/ordovars/tower.attr", kEntity);  // "a" again
    Write("EBPs/campaign/playable/vend/scout.attr", kEntity);
    Write("EBPs/campaign/vend/stray.attr", kEntity);  // no race folder
    Write("EBPs/world_objects/rock.attr", kEntity);
    Write("SBPs/pvp/vend/watch.attr", kSquad);
    Write("SBPs/campaign/npc/ordovars/band.attr", kSquad);

    ASSERT_TRUE(ModManagers::StartUp());
    ModEBP* index = ModEBP::Instance();
    ASSERT_NE(index, nullptr);
    ASSERT_EQ(index->GetRaceCount(), 3u);
    // One path name gives four folders, in this order.
    EXPECT_EQ(index->GetRaceFolders(0),
              (std::vector<std::string>{"campaign\\npc\\ord", "campaign\\playable\\ord",
                                        "xp2\\campaign\\ord", "pvp\\ord"}));
    EXPECT_EQ(Names(index->GetRaceEntityBlueprints(0)),
              (std::vector<std::string>{"ebps\\pvp\\ordovars\\hq",
                                        "ebps\\xp2\\campaign\\ordovars\\tower"}));
    EXPECT_EQ(Names(index->GetRaceSquadBlueprints(0)),
              (std::vector<std::string>{"sbps\\campaign\\npc\\ordovars\\band"}));
    // Race "a" took both ordovars entities, and a blueprint goes to one race, so nothing is left
    // for "b".
    EXPECT_TRUE(index->GetRaceEntityBlueprints(1).empty());
    EXPECT_EQ(Names(index->GetRaceEntityBlueprints(2)),
              (std::vector<std::string>{"ebps\\campaign\\playable\\vend\\scout"}));
    EXPECT_EQ(Names(index->GetRaceSquadBlueprints(2)),
              (std::vector<std::string>{"sbps\\pvp\\vend\\watch"}));
    // Three races have the indices 0 to 2; an index past the last gives an empty list.
    EXPECT_TRUE(index->GetRaceEntityBlueprints(3).empty());
    EXPECT_EQ(Names(index->GetWorldObjects()),
              (std::vector<std::string>{"ebps\\world_objects\\rock"}));

    // Deletes the manager, so index must not be used after this line.
    ModManagers::ShutDown();
    EXPECT_EQ(ModEBP::Instance(), nullptr);
}

// The mission editor, once attached, has the world objects listed and makes splats without a
// lifetime that are not persistent; play keeps them persistent.
TEST_F(ModEBPTest, AttachingTheMissionEditorListsWorldObjectsAndEndsPersistentSplats)
{
    // Keeps just the persistent flag of each splat, in order of creation; the other calls are
    // ignored.
    class Splats : public ModTerrainDeformation::SplatLayer
    {
    public:
        void CreateSplat(ModTerrainDeformation::SplatHandle, const std::string&,
                         const Splat& splat) override
        {
            persistent.push_back(splat.persistent);
        }
        void DeleteSplat(ModTerrainDeformation::SplatHandle) override {}
        void PrecacheSplat(const std::string&) override {}
        void ClearArea(const Math::Vector3f&, float) override {}
        std::vector<bool> persistent;
    };
    Write("RaceBPs/a.attr", Race(0, "a"));
    Write("EBPs/world_objects/rock.attr", kEntity);
    Write("SBPs/pvp/a/band.attr", kSquad);
    ASSERT_TRUE(ModManagers::StartUp());
    ModEBP* index = ModEBP::Instance();
    ModTerrainDeformation* deformation = ModTerrainDeformation::Instance();
    ASSERT_NE(index, nullptr);
    ASSERT_NE(deformation, nullptr);
    Splats splats;
    deformation->SetSplatLayer(&splats);

    // The fourth argument is the lifetime. The three calls are play with 0, editor with 0 and
    // editor with 5, which gives true, false, false: without the editor, no lifetime means
    // persistent.
    deformation->CreateSplat("scorch", {}, 2.0f, 0, 0.0f);
    // Start-up leaves the world objects unlisted; attaching the editor is what builds the list
    // here.
    EXPECT_FALSE(index->IsWorldObjectListBuilt());
    ASSERT_TRUE(AttachModME());
    EXPECT_TRUE(index->IsWorldObjectListBuilt());
    deformation->CreateSplat("scorch", {}, 2.0f, 0, 0.0f);
    deformation->CreateSplat("scorch", {}, 2.0f, 5, 0.0f);
    EXPECT_EQ(splats.persistent, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(Names(index->GetWorldObjects()),
              (std::vector<std::string>{"ebps\\world_objects\\rock"}));

    DetachModME();
    // The layer is a local, while the manager lives on until the fixture's destructor, so it must
    // be unhooked before the test returns.
    deformation->SetSplatLayer(nullptr);
}

TEST_F(ModEBPTest, WithoutARaceAnEntityOrASquadBlueprintTheStartUpFails)
{
    struct Case
    {
        bool race;
        bool entity;
        bool squad;
        const char* trace;
    };
    // Each case leaves out one kind of file and keeps the other two, so the trace names the one
    // that is missing.
    const Case cases[] = {
        {false, true, true,
         "Unable to load attributes - you need at least 1 race configured to play!"},
        {true, false, true, "Unable to load attributes - no ebps found!"},
        {true, true, false, "Unable to load attributes - no sbps found!"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.trace);
        for (const char* file : {"RaceBPs/a.attr", "EBPs/a.attr", "SBPs/a.attr"})
        {
            // The cases share one folder, so what the last one wrote is removed first. Removing a
            // file that isn't there just returns false, as in the first pass.
            std::filesystem::remove(m_folder.File(std::string("Simulation/Attrib/") + file));
        }
        if (c.race)
        {
            Write("RaceBPs/a.attr", Race(0, "a"));
        }
        if (c.entity)
        {
            // This file lies in no race's folder, and the case without a squad still gets past the
            // entity check: one blueprint anywhere is enough.
            Write("EBPs/a.attr", kEntity);
        }
        if (c.squad)
        {
            Write("SBPs/a.attr", kSquad);
        }
        // Has to exist before StartUp to catch the line it traces.
        TraceLines trace(c.trace);
        EXPECT_FALSE(ModManagers::StartUp());
        EXPECT_EQ(trace.Count(), 1u);
        // A failed start-up leaves no index behind, and the next case can start again without a
        // ShutDown in between.
        EXPECT_EQ(ModEBP::Instance(), nullptr);
    }
}
}  // namespace

namespace
{
TEST(ModEBPSampleTest, TheSampleModsVendrakeBlueprintsAreTheVendrakeRacesInRaceIdOrder)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // Reads the real sample data, so a missing variable ends the test here, before a path is built
    // from it.
    ASSERT_NE(source, nullptr);
    fs::FilePath::AddAlias("Attrib", "folder", std::string(source) + "/data/GameAssets/Data", 0);
    ASSERT_TRUE(ModManagers::StartUp());
    const ModEBP* index = ModEBP::Instance();
    ASSERT_NE(index, nullptr);
    // Races are numbered in name order, which makes "vendrake" index 1 in the checks below.
    ASSERT_EQ(index->GetRaceCount(), 2u);  // "ordovar", then "vendrake", by name
    EXPECT_EQ(index->GetRaceFolders(1).back(), "pvp\\vendrakes");
    ASSERT_EQ(index->GetRaceEntityBlueprints(1).size(), 1u);
    EXPECT_EQ(index->GetRaceEntityBlueprints(1)[0]->GetFilename(),
              "ebps\\pvp\\vendrakes\\ember_sentry");
    ASSERT_EQ(index->GetRaceSquadBlueprints(1).size(), 1u);
    EXPECT_EQ(index->GetRaceSquadBlueprints(1)[0]->GetFilename(),
              "sbps\\pvp\\vendrakes\\ember_watch");
    EXPECT_TRUE(index->GetRaceEntityBlueprints(0).empty());
    // There is no fixture here, so the test cleans up itself, in the same order as the fixture:
    // managers first, then the alias.
    ModManagers::ShutDown();
    fs::FilePath::RemoveAlias("Attrib");
}
}  // namespace
