// The mod's race blueprints: read from the blueprint database into the match set-up, and
// found by the set-up script's race setter.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/lua/setupscript.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/raceblueprintloader.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/gamemod/simulation/propertybags/registergamebagkinds.h"
#include "raceblueprintfolder.h"

namespace
{
// Writes race blueprint files into a test folder, loads them through the blueprint database into a
// ModSetup, and checks the races, names, heroes and economies that come out. Each test adds its
// files with AddRace before it calls LoadRaces, which reads what is on disk at that moment. The
// faction ids are shared state outside any ModSetup: a load fills them and unregistering the bag
// kinds empties them. The last test installs m_mod as the global instance, because that is where
// the set-up script's race setter looks races up.
class RaceBlueprintsTest : public RaceBlueprintFolder
{
protected:
    // Loads the blueprints written so far and the races from them; the number added.
    size_t LoadRaces(ModSetup& setup)
    {
        // The blueprints are loaded anew on each call, so a second call in one test sees files
        // removed since the first.
        return RaceBlueprintLoader::LoadRaces(setup, LoadBlueprints());
    }

    ModSetup m_mod;
};

TEST_F(RaceBlueprintsTest, ReadsRacesInNameOrderAndLeavesOutBadOnes)
{
    // The file is "vendrake" and its path name "vendrakes"; the race is reported under the file's
    // name but can be looked up by the path name too, in any letter case.
    AddRace("vendrake", R"(race_bag = { race_id = 4, race_path = { path_name = "vendrakes" },
                           hero_list = { { name = "Warden" }, { name = "Ashcaller" } } })");
    // A starting amount is kept as written (400), while the income cap is converted to a tick's
    // share: 20 here is read back as 2.0.
    AddRace("ordovar",
            "race_bag = { race_id = 1, mp_resource_info = { starting_resources = { "
            "requisition = 400 } }, campaign_resource_info = { income_cap = { power = "
            "20 } } }");
    // Forty heroes exceed the limit of 32. The list is cut and the race still counts.
    std::string manyHeroes = "race_bag = { race_id = 7, hero_list = {";
    for (int i = 0; i < 40; ++i)
    {
        manyHeroes += " { name = \"h" + std::to_string(i) + "\" },";
    }
    AddRace("many", manyHeroes + " } }");
    // 255 fits the field's range 0..255 but is no usable id, so it gets the same message as a
    // missing one; 256 and -1 already fail the range. "zrepeat" sorts after "vendrake", which
    // makes it the one that loses id 4.
    const char* bad[][2] = {
        {"noid", "race_bag = { }"},
        {"unknownid", "race_bag = { race_id = 255 }"},
        {"toolarge", "race_bag = { race_id = 256 }"},
        {"negative", "race_bag = { race_id = -1 }"},
        {"zrepeat", "race_bag = { race_id = 4 }"},
    };
    for (const auto& file : bad)
    {
        AddRace(file[0], file[1]);
    }
    // A usable race under another extension: if text files were read, the count below would be 4.
    WriteFile("Simulation/Attrib/RaceBPs/notes.txt", "race_bag = { race_id = 9 }");

    EXPECT_EQ(LoadRaces(m_mod), 3u);
    ASSERT_EQ(m_mod.GetRaceCount(), 3u);
    // The index follows the file names ("many", "ordovar", "vendrake"), not the ids, which come
    // out as 7, 1, 4.
    EXPECT_EQ(m_mod.GetRaceIDAt(0), 7);  // "many" sorts first
    EXPECT_EQ(m_mod.GetRaceIDAt(1), 1);
    EXPECT_EQ(m_mod.GetRaceIDAt(2), 4);
    EXPECT_EQ(m_mod.GetRaceName(4), "vendrake");
    EXPECT_EQ(m_mod.GetRaceIDByName("VENDRAKES"), 4);  // the second name field
    ASSERT_NE(m_mod.GetRaceBlueprint(4), nullptr);
    EXPECT_EQ(m_mod.GetRaceBlueprint(4)->heroes, (std::vector<std::string>{"Warden", "Ashcaller"}));
    EXPECT_EQ(m_mod.GetRaceBlueprint(7)->heroes.size(), RaceBlueprintLoader::kMaxHeroes);
    const RaceResourceInfo* economy = m_mod.GetRaceResourceInfo(1);
    ASSERT_NE(economy, nullptr);
    EXPECT_EQ(economy->mp.startingResources.requisition, 400.0f);
    EXPECT_EQ(economy->campaign.incomeCap.power, 2.0f);  // per tick
    EXPECT_EQ(m_mod.GetRaceResourceInfo(255), nullptr);
    for (const char* line :
         {"racebps\\noid: race_bag.race_id: the race has no id from 0 to 254",
          "racebps\\unknownid: race_bag.race_id: the race has no id from 0 to 254",
          "racebps\\toolarge: race_bag.race_id 256 is outside 0..255",
          "racebps\\negative: race_bag.race_id -1 is outside 0..255",
          "racebps\\zrepeat: race_bag.race_id: race id 4 is taken by an earlier race",
          "racebps\\many: race_bag.hero_list: only the first 32 heroes are kept",
          "MOD -- Race 'vendrake' id 4, heroes: Warden, Ashcaller",
          "MOD -- 3 race blueprints loaded"})
    {
        EXPECT_TRUE(Traced(line)) << line;
    }
}

TEST_F(RaceBlueprintsTest, FactionIdsFollowTheLoadedRacesAndResetOnUnload)
{
    // These races have no path name, so the file name alone ties them to a faction, and it must
    // match whole: "qeshari2" leaves kQeshari without a race.
    AddRace("ordovars", "race_bag = { race_id = 3 }");
    AddRace("sollun", "race_bag = { race_id = 5 }");
    AddRace("qeshari2", "race_bag = { race_id = 6 }");  // not quite a faction name
    ASSERT_EQ(LoadRaces(m_mod), 3u);
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kOrdovars), 3);
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kSollun), 5);
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kQeshari), FactionRaceIds::kNoRace);

    // A reload without "sollun" keeps no stale id of it.
    std::filesystem::remove("Simulation/Attrib/RaceBPs/sollun.attr");
    // m_mod still holds the three races. The faction ids belong to neither set-up, so loading into
    // the second one replaces them for both.
    ModSetup reloaded;
    ASSERT_EQ(LoadRaces(reloaded), 2u);
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kSollun), FactionRaceIds::kNoRace);
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kOrdovars), 3);
    GameBlueprints::UnregisterGameBagKinds();
    EXPECT_EQ(FactionRaceIds::Get(FactionRaceIds::kOrdovars), FactionRaceIds::kNoRace);
    // The registration outlives this test, so it is put back for whatever runs next.
    ASSERT_TRUE(GameBlueprints::RegisterGameBagKinds());
}

TEST_F(RaceBlueprintsTest, SetupScriptFindsTheLoadedRaces)
{
    // Id 0 is a valid race and must not be taken for "no race".
    AddRace("vendrake", "race_bag = { race_id = 0, race_path = { path_name = \"vendrakes\" } }");
    AddRace("ordovar", "race_bag = { race_id = 1, race_path = { path_name = \"ordovars\" } }");
    ASSERT_EQ(LoadRaces(m_mod), 2u);
    // SetupScript is given only the description, so the races reach it through this instance.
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
    // The first name matches the file's name in another letter case, the second the path name. The
    // slot stores the blueprint's own name, "vendrake", not the script's spelling.
    ASSERT_TRUE(
        state.RunString("SetPlayerRace(0, 'Vendrake'); SetPlayerRace(1, 'ordovars')", false))
        << state.GetLastError();
    EXPECT_EQ(info.GetPlayer(0).raceId, 0);
    EXPECT_EQ(info.GetPlayer(0).raceName, "vendrake");
    EXPECT_EQ(info.GetPlayer(1).raceId, 1);
    // m_mod ends with the fixture, so the global pointer must not outlast it.
    ModSetup::SetInstance(nullptr);
}
}  // namespace
