// The game history screens' movies keep the contract of their forms: every call a form makes
// is answered and every event it binds is raised by something of its movie.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/scaleform/uicontract.h"
#include "gamehistorytestsupport.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Runs one table row per screen: the row's description is loaded into movie data, its two name
// lists become a contract, and the check must hand back an empty list. A new screen needs only a
// new row.
TEST(GameHistoryMovies, EachMovieKeepsItsFormsContract)
{
    const struct
    {
        const char* screen;
        // May be empty: the leaderboard_frame row lists no calls, so its contract holds just the
        // one event.
        std::vector<std::string> calls;
        std::vector<std::string> events;
    } cases[] = {
        {"gamehistory_tabs",
         {"Receive_ShowTab", "Receive_ShowPlayerStats", "Receive_HidePlayerStats"},
         {"OnSelectTab", "OnClickBack"}},
        {"leaderboard_frame", {}, {"OnClickLeaderboardBack"}},
        {"gamehistory_replays",
         {"Receive_PopulateReplayList", "Receive_MapInfo", "Receive_FreeForAllSetup",
          "Receive_PopulateSlot"},
         {"OnEntryClick", "OnEntryDoubleClick", "OnClickLoadReplay", "OnClickDeleteReplay",
          "OnClickPlayerName"}},
        {"gamehistory_leaderboard",
         {"Receive_PopulateDropDownList", "Receive_SetDropDownSelection",
          "Receive_SetMainSearching", "Receive_UpdateLeaderboards",
          "Receive_UpdateBastionLeaderboards", "Receive_SetPagingEnabled",
          "Receive_ShowPlayerStats", "Receive_HidePlayerStats"},
         {"OnSelectDropDownItem", "OnClickWinsHeader", "OnClickTrueSkillHeader",
          "OnClickStreakHeader", "OnClickLeaderboardEntry", "OnClickBastionLeaderboardEntry",
          "OnClickNext", "OnClickPrev"}},
        {"gamehistory_stats",
         {"Receive_SetPlayerName", "Receive_PopulateDropDownList",
          "Receive_PopulateDropDownListWithImage", "Receive_SetDropDownVisible",
          "Receive_SetRaceTitleVisible", "Receive_SetHeroTitleVisible",
          "Receive_ToggleTrueSkillVisible", "Receive_PopulateHeader", "Receive_PopulateStats",
          "Receive_PopulateBastionHeader", "Receive_PopulateBastionStats"},
         {"OnClickPlayerName", "OnSelectDropDownItem"}},
    };
    for (const auto& c : cases)
    {
        // Made anew for each row, so nothing loaded for one screen can satisfy the next screen's
        // contract.
        GFxMovieData movie;
        std::string error;
        // A failed load ends the whole test here, leaving later rows unchecked, because the
        // contract check would have no loaded movie to work on.
        ASSERT_TRUE(LoadUIDescriptionFile(historytest::ScreenPath(c.screen), movie, error))
            << error;
        UIContract contract;
        contract.calls = c.calls;
        contract.events = c.events;
        // Comparing with an empty vector, rather than testing for emptiness, makes a failure print
        // the returned strings; the loop then goes on to the remaining screens.
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{})
            << c.screen;
    }
}
}  // namespace
