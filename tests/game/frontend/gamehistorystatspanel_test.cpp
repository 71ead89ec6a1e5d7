// The front end's race lists outside the army painter: the statistics panel's race filter,
// which never offers the excluded race, the leaderboards' race icons and the panel callbacks.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/game/src/frontend/scaleformfrontend/panelcallbacks.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "kits/gfx/recordingmovieview.h"
#include "support/tracecapture.h"

namespace
{
constexpr uint8_t kExcluded = 50;

// Seven races, the excluded one at index 5.
class SevenRaces final : public FrontEndRaceSource
{
public:
    std::vector<FrontEndRace> GetRaces() const override
    {
        std::vector<FrontEndRace> races;
        for (uint8_t i = 0; i < 7; ++i)
        {
            FrontEndRace race;
            race.raceId = i == 5 ? kExcluded : i;
            race.nameKey = "race" + std::to_string(i);
            race.leaderboardIcon = "board/" + race.nameKey;
            races.push_back(race);
        }
        return races;
    }
};

class RaceListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FrontEndRaceSource::SetInstance(&m_races);
        FactionRaceIds::Set("ironmark", kExcluded);
    }
    void TearDown() override
    {
        FrontEndRaceSource::SetInstance(nullptr);
        FactionRaceIds::Reset();
    }

    SevenRaces m_races;
};

// Selections 0 to 4 name blueprints 0 to 4, selection 5 blueprint 6; one beyond the list
// changes nothing.
TEST_F(RaceListTest, TheRaceFilterSkipsTheExcludedRace)
{
    ASSERT_EQ(GameHistoryStatsPanel::GetExcludedRaceId(), kExcluded);
    GameHistoryStatsPanel panel(nullptr);
    const std::pair<const char*, const char*> cases[] = {
        {"0;0", "race0"}, {"0;4", "race4"},  {"0;5", "race6"}, {"0;6", "race6"},
        {"1;2", "race6"}, {"0;-1", "race6"}, {"x", "race6"},
    };
    for (const auto& [text, filter] : cases)
    {
        panel.OnSelectDropDownItem(text);
        EXPECT_EQ(panel.GetRaceFilter(), filter) << text;
    }
}

// A race id without a blueprint has no icon.
TEST_F(RaceListTest, LeaderboardIcons)
{
    std::string url = "stale";
    EXPECT_EQ(GetLeaderboardRaceIconUrl(url, 3), "img://DATA:UI\\Textures\\board/race3");
    EXPECT_EQ(GetLeaderboardRaceIconUrl(url, kExcluded), "img://DATA:UI\\Textures\\board/race5");
    EXPECT_EQ(GetLeaderboardRaceIconUrl(url, 200), "");
    EXPECT_EQ(url, "");
}

// Without the War Room's movie the refresh reports 0 with a trace.
TEST(PanelCallbacks, NoWarRoomNoRefresh)
{
    int32_t refreshed = 0;
    FEHelpers::SetWarRoomRefresh([&](SFMovie&) { return ++refreshed; });
    testsupport::TraceCapture traces("RefreshWarRoomPanel: no War Room");
    EXPECT_EQ(FEHelpers::RefreshWarRoomPanel(), 0);
    EXPECT_EQ(refreshed, 0);
    EXPECT_EQ(traces.Count(), 1u);
    FEHelpers::HideTooltipOnRollOut(nullptr);  // no tooltip panel: nothing

    // With the War Room's movie in its slot the refresh runs on it and its value comes back.
    SFMovieManager::Create();
    GFxPtr<RecordingMovieDef> definition(GFxNew<RecordingMovieDef>("war_room.uid", 64.0f, 64.0f));
    GFxPtr<GFxMovieView> view(definition->CreateInstance(true));
    auto* warRoom = new SFMovie(view.Get(), "war_room");
    SFMovieManager::Instance()->AddMovie(warRoom, 2);
    SFMovieManager::Instance()->Update(0.0f);
    SetPanelMovieID(FEHelpers::kWarRoomPanelSlot, warRoom->GetMovieId());
    SFMovie* refreshedMovie = nullptr;
    FEHelpers::SetWarRoomRefresh(
        [&](SFMovie& movie)
        {
            refreshedMovie = &movie;
            return 7;
        });
    EXPECT_EQ(FEHelpers::RefreshWarRoomPanel(), 7);
    EXPECT_EQ(refreshedMovie, warRoom);
    FEHelpers::SetWarRoomRefresh({});
    ClearPanelMovieID(FEHelpers::kWarRoomPanelSlot);
    SFMovieManager::Destroy();
}
}  // namespace
