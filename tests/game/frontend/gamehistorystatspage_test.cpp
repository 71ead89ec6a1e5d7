// The statistics panel's ranked page: the statistics loaded for the mode's game size (the
// most-played race, the player's record of it, its favourite hero, every race's record), the
// header's rank progress of the race filter and the statistics page; a read that fails, or an
// answer for another user, shows the failure box instead.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/game/src/frontend/scaleformfrontend/fehelper/rankmanager.h"
#include "game/game/src/frontend/scaleformfrontend/forms/panels/gamehistorystatspanel.h"
#include "game/game/src/frontend/scaleformfrontend/frontendraces.h"
#include "game/game/src/frontend/scaleformfrontend/herodisplay.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "gamehistorytestsupport.h"
#include "shared/network/core/listener.h"

namespace
{
using Panel = GameHistoryStatsPanel;
constexpr uint64_t kUser = 0x1100000000000042ull;

// Qeshari (0), Nethrax (4, the filter's first race) and Iron (5), each with three heroes
// "<race> A" to "<race> C" whose pictures are "<race>_a" to "<race>_c".
const std::pair<uint8_t, const char*> kRaces[] = {{0, "qeshari"}, {4, "nethrax"}, {5, "iron"}};

class Races final : public FrontEndRaceSource, public FEHelpers::HeroListSource
{
public:
    std::vector<FrontEndRace> GetRaces() const override
    {
        std::vector<FrontEndRace> races;
        for (const auto& [id, key] : kRaces)
        {
            FrontEndRace race;
            race.raceId = id;
            race.nameKey = key;
            race.displayName =
                u"The " + std::u16string(key, key + std::char_traits<char>::length(key));
            races.push_back(race);
        }
        return races;
    }
    void GetRaceHeroList(uint8_t race, FEHelpers::HeroDisplayList& out) const override
    {
        out.clear();
        for (const auto& [id, key] : kRaces)
        {
            for (const char letter : {'a', 'b', 'c'})
            {
                if (id == race)
                {
                    FEHelpers::HeroDisplay hero;
                    hero.name = std::u16string(u"hero ") + static_cast<char16_t>(letter);
                    hero.image = std::string(key) + "_" + letter;
                    out.push_back(hero);
                }
            }
        }
    }
    void GetSurvivalHeroList(FEHelpers::HeroDisplayList& out) const override
    {
        out.assign(2, FEHelpers::HeroDisplay());
    }
};

class StatsPageTest : public historytest::HistoryScreens
{
protected:
    void SetUp() override
    {
        HistoryScreens::SetUp();
        for (const auto& [id, key] : kRaces)
        {
            m_setup.AddRace({id, key, "", {}});
        }
        ModSetup::SetInstance(&m_setup);
        FrontEndRaceSource::SetInstance(&m_races);
        FEHelpers::HeroListSource::SetInstance(&m_races);
        FactionRaceIds::Set("nethrax_ordovars", 4);
        FactionRaceIds::Set("ironmark", 5);
        leaderboard.names[kUser] = u"Rook";
        // Thresholds 100, 200, ... 5900: rank r ends at 100 r, rank 60 lies above 5900.
        std::vector<uint32_t> thresholds;
        for (uint32_t rank = 1; rank < RankManager::kTopRank; ++rank)
        {
            thresholds.push_back(100 * rank);
        }
        RankManager::Create()->SetThresholds({}, thresholds);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(loc::StringTableSource::Compile(
            "9155389\tRank %1%\n9109787\t%1% to go\n9160171\tUpdated %1%\n9059841\tNone\n", bytes,
            &error))
            << error;
        ASSERT_TRUE(Localizer::ResLoadFromMemory(bytes, "statspage", &error)) << error;
    }
    void TearDown() override
    {
        Localizer::ResUnload("statspage");
        RankManager::Destroy();
        FactionRaceIds::Reset();
        FEHelpers::HeroListSource::SetInstance(nullptr);
        FrontEndRaceSource::SetInstance(nullptr);
        ModSetup::SetInstance(nullptr);
        HistoryScreens::TearDown();
    }

    // A panel of the user on the mode, its statistics answered for `answered`.
    std::unique_ptr<Panel> Show(int32_t mode, uint64_t answered = kUser)
    {
        BaseForm::ChildRequest request;
        request.initData = std::make_shared<Panel::InitData>(kUser, false);
        auto panel = std::make_unique<Panel>(nullptr);
        panel->Initialize(request);
        panel->SelectMode(mode);
        Net::ListenerRegistry::Dispatch(
            Net::ReceivedUserStatsExtEvent(true, panel->GetPendingRequest(), answered));
        return panel;
    }
    std::vector<GFxStoredValue> Last(const char* function) const
    {
        const auto calls = Calls("gamehistory_stats", function);
        return calls.empty() ? std::vector<GFxStoredValue>() : calls.back().args;
    }
    void Seed(const std::vector<std::pair<std::string, int32_t>>& ints)
    {
        for (const auto& [name, value] : ints)
        {
            leaderboard.ints[{kUser, name}] = value;
        }
    }

    ModSetup m_setup;
    Races m_races;
};

// The page's values, in order: 1, the update text, the rating never below the current one, the
// rating, rest points, games, wins, losses, the streak (0 when negative), the most-played race
// and its favourite hero, MVP awards, disconnects, then per race its name, wins, losses and
// pair, then the rest (mates revived is the no-value text in 1v1).
TEST_F(StatsPageTest, ThePageShowsTheRecordOfTheMostPlayedRace)
{
    struct Case
    {
        const char* label;
        int32_t mode;
        std::vector<std::pair<std::string, int32_t>> stats;
        double shownRating;
        double streak;
        const char16_t* race;
        const char16_t* hero;
        uint8_t mostPlayed;
    };
    const Case cases[] = {
        // No games at all: the first race blueprint, its picks equal: hero C.
        {"no games", 0, {}, 0, 0, u"The qeshari", u"hero c", 0},
        {"most played, hero A, negative streak, highest below current",
         0,
         {{"1v1_Wins_iron", 2},
          {"1v1_Losses_nethrax", 1},
          {"1v1_Hero_A_iron", 3},
          {"1v1_Hero_B_iron", 2},
          {"Streak_1", -3},
          {"Elo_Display_Rating_1", 1500},
          {"Elo_Highest_Display_Rating_1", 1200}},
         1500,
         0,
         u"The iron",
         u"hero a",
         5},
        {"hero B over C in 2v2",
         1,
         {{"2v2_Wins_nethrax", 1},
          {"2v2_Hero_B_nethrax", 2},
          {"2v2_Hero_C_nethrax", 1},
          {"Streak_2", 4},
          {"Elo_Display_Rating_2", 1100},
          {"Elo_Highest_Display_Rating_2", 1300}},
         1300,
         4,
         u"The nethrax",
         u"hero b",
         4},
        {"free-for-all solo reads size 3",
         4,
         {{"FFA_Solo_Losses_iron", 1}},
         0,
         0,
         u"The iron",
         u"hero c",
         5},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        leaderboard.ints.clear();
        Seed(c.stats);
        Seed({{"1v1_Games_Played", 12},
              {"1v1_Wins", 7},
              {"1v1_Losses", 5},
              {"2v2_Wins", 1},
              {"1v1_Rest_Points", 40},
              {"1v1_MVP_Awards", 2},
              {"1v1_Disconnects", 1},
              {"1v1_Wargear_Purchased", 9},
              {"2v2_Mates_Revived", 6},
              {"1v1_Wins_qeshari", 0}});
        const auto panel = Show(c.mode);
        EXPECT_FALSE(boxes.HasMessageBoxes());
        EXPECT_EQ(panel->GetMostPlayedRace(), c.mostPlayed);
        const std::vector<GFxStoredValue> page = Last("Receive_PopulateStats");
        ASSERT_EQ(page.size(), 13u + 4u * 3u + 9u);
        EXPECT_EQ(page[0].GetNumber(), 1.0);
        EXPECT_EQ(page[1].GetStringW().rfind(u"Updated ", 0), 0u);
        EXPECT_EQ(page[2].GetNumber(), c.shownRating);
        EXPECT_EQ(page[8].GetNumber(), c.streak);
        EXPECT_EQ(page[9].GetStringW(), c.race);
        EXPECT_EQ(page[10].GetStringW(), c.hero);
        const bool oneVsOne = c.mode == 0;
        EXPECT_EQ(page[5].GetNumber(), oneVsOne ? 12.0 : 0.0);
        EXPECT_EQ(page[6].GetNumber(), oneVsOne ? 7.0 : c.mode == 1 ? 1.0 : 0.0);
        EXPECT_EQ(page[4].GetNumber(), oneVsOne ? 40.0 : 0.0);
        // The races in blueprint order: name, wins, losses and their pair.
        EXPECT_EQ(page[13].GetString(), std::string("qeshari"));
        EXPECT_EQ(page[17].GetString(), std::string("nethrax"));
        EXPECT_EQ(page[21].GetString(), std::string("iron"));
        if (c.mode == 0)
        {
            EXPECT_EQ(page[22].GetNumber(), c.mostPlayed == 5 ? 2.0 : 0.0);
            EXPECT_EQ(page[24].GetStringW(), c.mostPlayed == 5 ? u"2 / 0" : u"0 / 0");
            EXPECT_EQ(page[29].GetStringW(), u"None");  // no mates in 1v1
            EXPECT_EQ(page[33].GetNumber(), 9.0);
        }
        else
        {
            EXPECT_EQ(page[29].GetNumber(), c.mode == 1 ? 6.0 : 0.0);
        }
    }
}

// The header: 1, the name, the rank and the next rank (none at rank 60), the experience into
// the rank and its span, what is left to go (0 at the top, never a wrapped difference) and the
// portrait of the filter race's favourite hero over all sizes.
TEST_F(StatsPageTest, TheHeaderShowsTheRankProgressOfTheFilterRace)
{
    const struct
    {
        int32_t experience;
        const char16_t* rank;
        const char16_t* next;
        double into;
        double span;
        const char16_t* toGo;
    } cases[] = {
        {0, u"Rank 1", u"Rank 2", 0, 100, u"100 to go"},
        {150, u"Rank 2", u"Rank 3", 50, 100, u"50 to go"},
        {5850, u"Rank 59", u"Rank 60", 50, 100, u"50 to go"},
        {5950, u"Rank 60", u"", 50, 0, u"0 to go"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.experience);
        leaderboard.ints.clear();
        Seed({{"PvP_Exp_nethrax", c.experience}, {"3v3_Hero_B_nethrax", 2}});
        const auto panel = Show(0);
        const std::vector<GFxStoredValue> header = Last("Receive_PopulateHeader");
        ASSERT_EQ(header.size(), 8u);
        EXPECT_EQ(header[0].GetNumber(), 1.0);
        EXPECT_EQ(header[1].GetStringW(), u"Rook");
        EXPECT_EQ(header[2].GetStringW(), c.rank);
        EXPECT_EQ(header[3].GetStringW(), c.next);
        EXPECT_EQ(header[4].GetNumber(), c.into);
        EXPECT_EQ(header[5].GetNumber(), c.span);
        EXPECT_EQ(header[6].GetStringW(), c.toGo);
        EXPECT_EQ(header[7].GetString(), std::string("img://DATA:UI\\Textures\\nethrax_b"));
    }
}

// Nothing is shown and the failure box opens for an answer of another user, statistics that
// cannot be read; without race blueprints for the statistics
// the most-played race is none and the page says so.
TEST_F(StatsPageTest, AFailedLoadShowsTheBoxAndNoRaceShowsTheNoValueText)
{
    const struct
    {
        const char* label;
        uint64_t answered;
        bool arrived;
    } failures[] = {
        {"another user", kUser + 1, true},
        {"not readable", kUser, false},
    };
    for (const auto& c : failures)
    {
        SCOPED_TRACE(c.label);
        leaderboard.statsArrived = c.arrived;
        const size_t pages = CallCount("gamehistory_stats", "Receive_PopulateStats");
        const auto panel = Show(0, c.answered);
        EXPECT_EQ(CallCount("gamehistory_stats", "Receive_PopulateStats"), pages);
        EXPECT_FALSE(panel->HasReceived());
        EXPECT_EQ(boxes.GetBoxCount(), 1u);
        boxes.DeleteAllMessageBoxes();
    }
    leaderboard.statsArrived = true;
    {
        Panel panel(nullptr);
        panel.SetUserId(kUser);
        panel.ResetStatistics();
        EXPECT_EQ(panel.GetRaceStats().size(), 3u);
        EXPECT_EQ(panel.GetMostPlayedRace(), StatLogging::kNoRaceId);
        EXPECT_FALSE(panel.LoadRankedStatistics(Net::ReceivedUserStatsExtEvent(false, 1, kUser)));
    }

    ModSetup noRaces;
    ModSetup::SetInstance(&noRaces);
    const auto panel = Show(1);
    EXPECT_EQ(panel->GetMostPlayedRace(), StatLogging::kNoRaceId);
    const std::vector<GFxStoredValue> page = Last("Receive_PopulateStats");
    ASSERT_FALSE(page.empty());
    EXPECT_EQ(page[9].GetStringW(), u"None");
    EXPECT_EQ(page[10].GetStringW(), u"None");
    ModSetup::SetInstance(&m_setup);
}

// A survival hero outside the list changes nothing.
TEST_F(StatsPageTest, TheSurvivalHeroIsKeptOnlyInsideTheList)
{
    const auto panel = Show(Panel::kModeSurvival);
    for (const auto& [hero, kept] : {std::pair{1, 1}, std::pair{2, 1}, std::pair{-1, 1}})
    {
        panel->SetSurvivalHero(hero);
        EXPECT_EQ(panel->GetHero(), kept) << hero;
    }
    boxes.DeleteAllMessageBoxes();
}
}  // namespace
