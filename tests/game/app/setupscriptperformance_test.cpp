// The set-up script's SetupPerformanceTest: the match of the tuning's performance test on the
// sample data (the map Proving Grounds), and the description left as it was when the tuning
// names no map or the map is not among the performance-test scenarios.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "apptestfolder.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/gameengine/worldmanager.h"
#include "game/gamemod/mod/modsetup.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"

namespace
{
class SetupScriptPerformanceTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        m_mod.AddRace({3, "ordovar", "", {}});
        m_mod.AddRace({5, "vendrake", "", {}});
        ModSetup::SetInstance(&m_mod);
        m_setup.Register(m_state);
    }
    void TearDown() override
    {
        WorldManager::Destroy();
        fs::FilePath::RemoveAlias("Data", "perftest");
        ModSetup::SetInstance(nullptr);
        AppTestFolder::TearDown();
    }

    GameInfo m_info;
    Velloc m_state{"setup test", false};
    SetupScript m_setup{m_info, nullptr};
    ModSetup m_mod;
};

TEST_F(SetupScriptPerformanceTest, TheTuningsMapOrTheDescriptionUnchanged)
{
    testsupport::TempFolder empty;
    // The sample tuning without its map (its references to other blueprints go unresolved;
    // its "ui" bag still reads).
    testsupport::TempFolder noMapTuning;
    const std::string sample = std::string(AFL2_SAMPLE_DATA) + "/Simulation/Attrib/";
    std::string tuning = testsupport::ReadFile(sample + "Tuning/tuning.attr");
    const size_t line = tuning.find("\tperformance_test_map = ");
    ASSERT_NE(line, std::string::npos);
    tuning.erase(line, tuning.find('\n', line) + 1 - line);
    noMapTuning.Write("Simulation/Attrib/Tuning/tuning.attr", tuning);
    noMapTuning.Write("Simulation/Attrib/attributes.attr",
                      testsupport::ReadFile(sample + "attributes.attr"));
    struct Case
    {
        const char* what;
        std::string blueprints;  // the blueprints' data folder
        std::string maps;        // the data folder the scenario lists are scanned from
        bool built;
    };
    const Case cases[] = {
        {"the sample data", AFL2_SAMPLE_DATA, AFL2_SAMPLE_DATA, true},
        {"the map not among the scenarios", AFL2_SAMPLE_DATA, empty.Path(), false},
        {"no map in the tuning", noMapTuning.Path(), AFL2_SAMPLE_DATA, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::SampleBlueprints blueprints(c.blueprints);
        ASSERT_TRUE(blueprints.IsLoaded() || !c.built);
        ASSERT_TRUE(fs::FilePath::AddAlias("Data", "perftest", c.maps + "/", 0));
        WorldManager::Create();
        // What the script set up before: kept whole when the test has no scenario.
        m_info.Reset();
        m_info.SetRandomSeed(77);
        m_info.SetPlayerCount(2);
        m_info.GetPlayer(0).name = u"Kept";
        const int tracedBefore = CountTraced("Couldn't find scenario for performance test!");
        m_setup.SetPhase(SetupScript::kPhaseNone);  // no phase check
        ASSERT_TRUE(m_state.RunString("SetupPerformanceTest()", false)) << m_state.GetLastError();
        EXPECT_EQ(CountTraced("Couldn't find scenario for performance test!") - tracedBefore,
                  c.built ? 0 : 1);
        if (c.built)
        {
            EXPECT_EQ(m_info.GetScenarioInfo().GetFileName(), "proving_grounds");
            EXPECT_EQ(m_info.GetGameType(), GT_SINGLEPLAYER_SKIRMISH);
            EXPECT_TRUE(m_info.GetPerfTestMode());
            ASSERT_EQ(m_info.GetPlayerCount(), 4u);
            // The tuning's races 0, 1, 0, 1 by the mod's list; teams split in halves.
            const uint8_t races[] = {3, 5, 3, 5};
            const uint32_t teams[] = {0, 0, 1, 1};
            for (size_t i = 0; i < 4; ++i)
            {
                EXPECT_EQ(m_info.GetPlayer(i).raceId, races[i]) << i;
                EXPECT_EQ(m_info.GetPlayer(i).team, teams[i]) << i;
            }
            EXPECT_EQ(m_info.GetPlayer(0).kind, GameInfo::LocalHuman);
        }
        else
        {
            EXPECT_EQ(m_info.GetRandomSeed(), 77u);
            EXPECT_EQ(m_info.GetGameType(), 0u);
            EXPECT_FALSE(m_info.GetPerfTestMode());
            ASSERT_EQ(m_info.GetPlayerCount(), 2u);
            EXPECT_EQ(m_info.GetPlayer(0).name, u"Kept");
        }
        WorldManager::Destroy();
        fs::FilePath::RemoveAlias("Data", "perftest");
    }
}
}  // namespace
