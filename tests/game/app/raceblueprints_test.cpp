// The mod's race blueprints: read from their data files into the match set-up, and found by
// the set-up script's race setter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "apptestfolder.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/raceblueprintloader.h"

using ::testing::HasSubstr;

namespace
{
class RaceBlueprintsTest : public AppTestFolder
{
protected:
    void SetUp() override
    {
        AppTestFolder::SetUp();
        ASSERT_TRUE(fs::FilePath::AddAlias("Data", "test", (m_root / "install").string(), 0));
    }
    void TearDown() override
    {
        fs::FilePath::RemoveAllAliases();
        AppTestFolder::TearDown();
    }

    void AddRace(const std::string& name, const std::string& text)
    {
        WriteFile("Simulation/Attrib/RaceBPs/" + name + ".lua", text);
    }

    ModSetup m_mod;
};

TEST_F(RaceBlueprintsTest, ReadsRacesInFileOrderAndLeavesOutBadOnes)
{
    AddRace("vendrake", R"(race_bag = { race_id = 4, race_path = { path_name = 'vendrakes' },
                           hero_list = { { name = 'Warden' }, { name = 'Ashcaller' } } })");
    AddRace("ordovar", "race_bag = { race_id = 1 }");
    const char* bad[][2] = {
        {"broken", "race_bag = {"},
        {"nobag", "other = { race_id = 2 }"},
        {"noid", "race_bag = { }"},
        {"unknownid", "race_bag = { race_id = 255 }"},
        {"negative", "race_bag = { race_id = -1 }"},
        {"fraction", "race_bag = { race_id = 2.5 }"},
        {"zrepeat", "race_bag = { race_id = 4 }"},
        {"escape", "os.remove('x'); race_bag = { race_id = 6 }"},
        {"endless", "while true do end"},
    };
    for (const auto& file : bad)
    {
        AddRace(file[0], file[1]);
    }
    WriteFile("Simulation/Attrib/RaceBPs/notes.txt", "race_bag = { race_id = 9 }");

    EXPECT_EQ(RaceBlueprintLoader::LoadRaces(m_mod), 2u);
    ASSERT_EQ(m_mod.GetRaceCount(), 2u);
    EXPECT_EQ(m_mod.GetRaceIDAt(0), 1);  // "ordovar" sorts first
    EXPECT_EQ(m_mod.GetRaceIDAt(1), 4);
    EXPECT_EQ(m_mod.GetRaceName(4), "vendrake");
    EXPECT_EQ(m_mod.GetRaceIDByName("VENDRAKES"), 4);  // the second name field
    ASSERT_NE(m_mod.GetRaceBlueprint(4), nullptr);
    EXPECT_EQ(m_mod.GetRaceBlueprint(4)->heroes, (std::vector<std::string>{"Warden", "Ashcaller"}));
    for (const char* line :
         {"broken.lua' has no race_bag", "nobag.lua' has no race_bag",
          "noid.lua' has no race_id from 0 to 254", "fraction.lua' has no race_id from 0 to 254",
          "zrepeat.lua' repeats race id 4; left out", "MOD -- 2 race blueprints loaded"})
    {
        EXPECT_TRUE(Traced(line)) << line;
    }
}

TEST_F(RaceBlueprintsTest, SetupScriptFindsTheLoadedRaces)
{
    AddRace("vendrake", "race_bag = { race_id = 0, race_path = { path_name = 'vendrakes' } }");
    AddRace("ordovar", "race_bag = { race_id = 1, race_path = { path_name = 'ordovars' } }");
    ASSERT_EQ(RaceBlueprintLoader::LoadRaces(m_mod), 2u);
    ModSetup::SetInstance(&m_mod);

    GameInfo info;
    Velloc state{"race test", false};
    SetupScript setup{info, nullptr};
    setup.Register(state);
    ScenarioInfo map;
    map.SetPath("Data:Maps/PvP/ember_crossing");
    map.SetMaxPlayers(2);
    map.SetName(u"Ember Crossing");
    setup.SetScenarioList(WorldManager::ScenarioList::TestAndMultiplayer, {map});
    setup.SetPhase(SetupScript::kPhaseBefore);
    ASSERT_TRUE(state.RunString("SetGameSkirmish('ember_crossing')", false))
        << state.GetLastError();
    setup.SetPhase(SetupScript::kPhaseConnect);
    ASSERT_TRUE(
        state.RunString("SetPlayerRace(0, 'Vendrake'); SetPlayerRace(1, 'ordovars')", false))
        << state.GetLastError();
    EXPECT_EQ(info.GetPlayer(0).raceId, 0);
    EXPECT_EQ(info.GetPlayer(0).raceName, "vendrake");
    EXPECT_EQ(info.GetPlayer(1).raceId, 1);
    ModSetup::SetInstance(nullptr);
}
}  // namespace
