// The Steam match service's rating model over neighbours the tests set: the rating table, win
// probabilities, the rating change and the new rating of a match, the local user's rating read
// from the statistics, the matchmaking rating with its streak, the team table, the rating
// report job and the match session's voice recipients.
#include "shared/network/steam/steammatchservice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "support/tracecapture.h"

namespace
{
using Net::SteamMatchService;
using Team = SteamMatchService::TeamRecord;

// The two ids share their upper half, 0x01100001, and differ in the lower. Since the upper half is
// not zero, the last test, which passes ids as two 32-bit halves, would notice a lost half.
constexpr uint64_t kLocal = 0x0110000100000001ull;
constexpr uint64_t kOther = 0x0110000100000002ull;

// Answers the match service from plain public fields. The service owns the object, while the tests
// keep a pointer to it and change the fields between calls to set up each situation.
class FakeNeighbours : public Net::SteamMatchNeighbours
{
public:
    bool GetMatchTypeTuning(uint32_t& matchTypeID, Net::AutomatchTuning& out,
                            int32_t& fixed) const override
    {
        matchTypeID = typeID;
        out = tuning;
        fixed = fixedRating;
        // The outputs are filled even when the answer is false, so a service that ignored the
        // result would go on with usable numbers and be caught.
        return hasTuning;
    }
    bool GetCurrentMatch(Net::MatchInfo& out) const override
    {
        out = match;
        return inMatch;
    }
    bool GetPlayerRating(uint64_t userID, uint32_t& rating, float& reliability) const override
    {
        const auto found = ratings.find(userID);
        // A user without an entry is unknown to the match, which is how the team table test gets a
        // slot that must be left out.
        if (found == ratings.end())
        {
            return false;
        }
        rating = found->second.first;
        reliability = found->second.second;
        return true;
    }
    uint64_t GetLocalUserID() const override { return kLocal; }
    bool AreLocalStatsReady() const override { return statsReady; }
    bool GetLocalStat(const std::string& name, int32_t& out) const override
    {
        const auto found = ints.find(name);
        if (found == ints.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
    bool GetLocalStat(const std::string& name, float& out) const override
    {
        const auto found = floats.find(name);
        if (found == floats.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
    bool SetLocalStat(const std::string& name, int32_t value) override
    {
        // A refused write leaves the map as it was, so a test can tell a refusal from a stored
        // value.
        if (refuseWrites)
        {
            return false;
        }
        ints[name] = value;
        return true;
    }
    bool SetLocalStat(const std::string& name, float value) override
    {
        if (refuseWrites)
        {
            return false;
        }
        floats[name] = value;
        return true;
    }
    Net::QueryId StoreLocalStats() override
    {
        ++stores;
        // A fixed request id. The report job waits for the stored event carrying 41 and has to
        // ignore events with any other id.
        return 41;
    }
    Net::SessionManager* GetSessionManager() const override { return sessions; }
    Net::Session* GetMatchSession() const override { return session; }
    void RepublishMatchAt(const std::string& address) override { republished.push_back(address); }
    bool TraceAutomatchScoring() const override { return traceScoring; }

    uint32_t typeID = 1;
    Net::AutomatchTuning tuning;
    // Any other value used here, such as 1000, fixes the rating of the match type and turns the
    // calculation off.
    int32_t fixedRating = -1;
    bool hasTuning = true;
    Net::MatchInfo match;
    bool inMatch = true;
    std::map<uint64_t, std::pair<uint32_t, float>> ratings;
    bool statsReady = true;
    std::map<std::string, int32_t> ints;
    std::map<std::string, float> floats;
    bool refuseWrites = false;
    int stores = 0;
    Net::SessionManager* sessions = nullptr;
    Net::Session* session = nullptr;
    std::vector<std::string> republished;
    bool traceScoring = false;
};

// Ten games to full reliability make each match add 0.1. The streak values give a change of at
// most 5^2 x 4 = 100 points, since longer streaks count as five.
Net::AutomatchTuning RankedTuning()
{
    Net::AutomatchTuning tuning;
    tuning.StartingRating = 1200;
    tuning.RatingReliabilityGames = 10;
    tuning.MinimumRating = 100;
    tuning.MaximumRating = 3000;
    tuning.MaximumStreak = 5;
    tuning.StreakRatingPower = 2.0;
    tuning.StreakRatingMultiple = 4.0;
    return tuning;
}

class SteamMatchServiceTest : public ::testing::Test
{
protected:
    SteamMatchServiceTest()
    {
        auto owned = std::make_unique<FakeNeighbours>();
        // The pointer is taken before ownership moves to the service and is valid for as long as
        // the service lives.
        neighbours = owned.get();
        neighbours->tuning = RankedTuning();
        neighbours->match.matchTypeID = 1;
        // The team table is rebuilt only before the match is under way, so tests start in the
        // setup state.
        neighbours->match.matchState = Net::AdvertisementInfo::kStateSetup;
        service = std::make_unique<SteamMatchService>(std::move(owned));
    }

    // One slot per player: (user, team, rating, reliability).
    struct Seat
    {
        uint64_t user;
        uint8_t team;
        uint32_t rating;
        float reliability;
    };
    // Replaces the slots, so players of an earlier call no longer count even though their ratings
    // stay in the map, and rebuilds the table. Results are recorded on the table's teams, so
    // session stats are created after this call.
    void Seat(const std::vector<Seat>& seats)
    {
        neighbours->match.slots.clear();
        for (const auto& seat : seats)
        {
            Net::MatchSlotInfo slot;
            slot.userID = seat.user;
            slot.teamID = seat.team;
            neighbours->match.slots.push_back(slot);
            // The slot carries only the user and the team; the service asks for the rating
            // separately, by user id.
            neighbours->ratings[seat.user] = {seat.rating, seat.reliability};
        }
        service->BuildTeamRatings();
    }

    FakeNeighbours* neighbours = nullptr;
    std::unique_ptr<SteamMatchService> service;
};

TEST(SteamMatchServiceTable, InterpolatesBetweenRowsAndHoldsAtTheEnds)
{
    struct Case
    {
        uint32_t rating;
        float factor;
        float spread;
    };
    // Ratings of 0 and 99 get the same values, as do 2700 and 90000, because the table holds at
    // both ends. In between it is linear: 1450 lies three quarters of the way from 1300 to 1500,
    // giving 55 - 0.75 x 8 = 49 and 140 - 0.75 x 10 = 132.5.
    const Case cases[] = {
        {0, 116, 200},   {99, 116, 200},     {150, 113, 197.5f}, {1300, 55, 140},
        {1500, 47, 130}, {1450, 49, 132.5f}, {2700, 10, 70},     {90000, 10, 70},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(SteamMatchService::RatingChangeFactor(c.rating), c.factor) << c.rating;
        EXPECT_FLOAT_EQ(SteamMatchService::ProbabilitySpread(c.rating), c.spread) << c.rating;
    }
}

TEST(SteamMatchServiceTable, WinProbabilityOfTheLowerAndTheHigherSide)
{
    struct Case
    {
        uint32_t a;
        uint32_t b;
        float draws;
        float expected;
    };
    // The result is the chance of the second rating. The spread is taken at the lower rating
    // whichever side it is on: 1 / (1 + exp(200 / 140)) = 0.193 for 1300, and the rest, 0.807, for
    // 1500. Half the draw share comes off each side, so 0.5 becomes 0.492 and 0.807 becomes about
    // 0.799.
    const Case cases[] = {
        {1500, 1500, 0.016f, 0.492f},  // either side of an even match
        {1500, 1300, 0.0f, 0.193f},    // the 1300 side (spread 140)
        {1300, 1500, 0.0f, 0.807f},    // the 1500 side
        {1300, 1500, 0.016f, 0.7985f},
    };
    for (const Case& c : cases)
    {
        EXPECT_NEAR(SteamMatchService::WinProbability(c.a, c.b, c.draws), c.expected, 0.0005f)
            << c.a << " against " << c.b;
    }
}

TEST_F(SteamMatchServiceTest, AWinAtEvenRatingsGains23Point876)
{
    Seat({{kLocal, 0, 1500, 0.5f}, {kOther, 1, 1500, 0.5f}});
    // The returned stats are dropped on purpose: the call is made for its side effect of recording
    // the result on the user's team, which the new rating is worked out from.
    service->CreateSessionStats(kLocal, 0, 1);
    service->CreateSessionStats(kOther, 1, 0);
    uint32_t rating = 0;
    float reliability = 0.0f;
    ASSERT_TRUE(service->GetPlayerNewRating({kLocal, 0, 1500, 0.5f}, rating, reliability));
    EXPECT_NEAR(service->GetTeams().at(0).winProbability, 0.492f, 0.0005f);
    EXPECT_EQ(rating, 1523u);  // 1500 + 47 x 0.508
    // One match adds 1 / 10 to the reliability, as the tuning asks for ten games.
    EXPECT_FLOAT_EQ(reliability, 0.6f);

    float loss = 0.0f;
    ASSERT_TRUE(service->GetRatingChageForLosing(0, loss));
    // Losing scores 0 against an expected 0.492, so the change is 47 x (0 - 0.492) = -23.124.
    // Unlike the new rating it is not cut to a whole number.
    EXPECT_NEAR(loss, -47.0f * 0.492f, 0.001f);
}

TEST_F(SteamMatchServiceTest, ResultsDecideTheScoreAndLimitsHoldTheRating)
{
    struct Case
    {
        const char* name;
        int32_t mine;
        int32_t theirs;
        uint32_t rating;
        uint32_t minimum;
        uint32_t maximum;
        uint32_t expected;
    };
    // The limits are applied to the finished rating: the win would reach 1523 and is held at 1510,
    // and the loss would fall to 1476 and is held at 1490.
    const Case cases[] = {
        {"a draw changes nothing at even ratings", 1, 1, 1500, 100, 3000, 1500},
        {"a loss", 0, 1, 1500, 100, 3000, 1476},  // 1500 - 23.124 cut toward zero
        {"a win held at the maximum", 1, 0, 1500, 100, 1510, 1510},
        {"a loss held at the minimum", 0, 1, 1500, 1490, 3000, 1490},
    };
    for (const Case& c : cases)
    {
        neighbours->tuning.MinimumRating = c.minimum;
        neighbours->tuning.MaximumRating = c.maximum;
        // Seating again in each pass rebuilds the table, so both teams start from this case's
        // rating before their results are recorded.
        Seat({{kLocal, 0, c.rating, 0.5f}, {kOther, 1, c.rating, 0.5f}});
        service->CreateSessionStats(kLocal, 0, c.mine);
        service->CreateSessionStats(kOther, 1, c.theirs);
        uint32_t rating = 0;
        float reliability = 0.0f;
        ASSERT_TRUE(service->GetPlayerNewRating({kLocal, 0, c.rating, 0.5f}, rating, reliability))
            << c.name;
        EXPECT_EQ(rating, c.expected) << c.name;
    }
}

TEST_F(SteamMatchServiceTest, FourTeamsDivideTheChangeByThree)
{
    Seat({{kLocal, 0, 1500, 0.5f}, {2, 1, 1500, 0.5f}, {3, 2, 1500, 0.5f}, {4, 3, 1500, 0.5f}});
    // Only the order of the results matters, not the distance: beating the team with 0 counts as
    // much as beating the team with 2.
    service->CreateSessionStats(kLocal, 0, 3);
    service->CreateSessionStats(2, 1, 2);
    service->CreateSessionStats(3, 2, 1);
    service->CreateSessionStats(4, 3, 0);
    uint32_t rating = 0;
    float reliability = 0.0f;
    ASSERT_TRUE(service->GetPlayerNewRating({kLocal, 0, 1500, 0.5f}, rating, reliability));
    // Three wins of 23.876 each, divided by the three other teams.
    EXPECT_EQ(rating, 1523u);
    // Losing to all three teams costs 3 x 23.124, divided by three, so the loss is the same as in
    // a match of two teams.
    float loss = 0.0f;
    ASSERT_TRUE(service->GetRatingChageForLosing(0, loss));
    EXPECT_NEAR(loss, -47.0f * 0.492f, 0.001f);
}

TEST_F(SteamMatchServiceTest, ATableOfOneTeamRatesNobody)
{
    testsupport::TraceCapture trace("SteamMatchService::");
    // Both players sit on team 0, so there is nobody to compare them with.
    Seat({{kLocal, 0, 1500, 0.5f}, {kOther, 0, 1400, 0.5f}});
    uint32_t rating = 7;
    float reliability = 0.25f;
    EXPECT_FALSE(service->GetPlayerNewRating({kLocal, 0, 1500, 0.5f}, rating, reliability));
    // A refused rating still overwrites both outputs with the player's own values, replacing the 7
    // and 0.25 set above. The change for losing behaves differently and leaves its output alone.
    EXPECT_EQ(rating, 1500u);
    EXPECT_FLOAT_EQ(reliability, 0.5f);
    float loss = 3.0f;
    EXPECT_FALSE(service->GetRatingChageForLosing(0, loss));
    EXPECT_FLOAT_EQ(loss, 3.0f);
    EXPECT_EQ(trace.Count("has no opposing team"), 2u);
    EXPECT_FLOAT_EQ(service->GetTeams().at(0).winProbability, 0.0f);
}

TEST_F(SteamMatchServiceTest, MissingInvalidOrFixedTuningRatesNobody)
{
    Seat({{kLocal, 0, 1500, 0.5f}, {kOther, 1, 1500, 0.5f}});
    struct Case
    {
        const char* name;
        bool hasTuning;
        int32_t fixed;
        bool invalid;
        const char* trace;  // null: none
    };
    // Each row refuses for one reason. A fixed rating is a normal setting and is refused silently,
    // while missing or invalid tuning leaves exactly one trace.
    const Case cases[] = {
        {"no tuning", false, -1, false, "GetPlayerNewRating: no automatch tuning info available"},
        {"a fixed rating", true, 1000, false, nullptr},
        {"no minimum", true, -1, true, "GetPlayerNewRating: automatch tuning info is invalid"},
    };
    for (const Case& c : cases)
    {
        // Created inside the loop, so each case counts its own traces only.
        testsupport::TraceCapture trace("SteamMatchService::");
        neighbours->hasTuning = c.hasTuning;
        neighbours->fixedRating = c.fixed;
        neighbours->tuning = RankedTuning();
        if (c.invalid)
        {
            // One unset value is enough to make the whole tuning invalid.
            neighbours->tuning.MinimumRating = Net::AutomatchTuning::kUnset;
        }
        uint32_t rating = 0;
        float reliability = 0.0f;
        EXPECT_FALSE(service->GetPlayerNewRating({kLocal, 0, 1500, 0.5f}, rating, reliability))
            << c.name;
        // Even when refused, the output is the rating the player came with, so a caller that shows
        // it sees no change.
        EXPECT_EQ(rating, 1500u) << c.name;
        EXPECT_EQ(trace.Count(), c.trace != nullptr ? 1u : 0u) << c.name;
        if (c.trace != nullptr)
        {
            EXPECT_EQ(trace.Count(c.trace), 1u) << c.name;
        }
    }
    // Puts valid tuning back, so the last refusal can only come from team 9, which is not in the
    // table.
    neighbours->hasTuning = true;
    neighbours->fixedRating = -1;
    neighbours->tuning = RankedTuning();
    uint32_t rating = 0;
    float reliability = 0.0f;
    EXPECT_FALSE(service->GetPlayerNewRating({kLocal, 9, 1500, 0.5f}, rating, reliability));
}

TEST_F(SteamMatchServiceTest, TeamTableAveragesKnownPlayersAndKeepsTheStartedMatch)
{
    // The player on team 255 belongs to no team: the table ends up with two teams, not three.
    Seat({{kLocal, 0, 1500, 0.5f}, {2, 0, 1301, 1.0f}, {3, 1, 1300, 0.25f}, {4, 255, 900, 1.0f}});
    // A user the match knows no rating of is left out.
    Net::MatchSlotInfo unknown;
    unknown.userID = 77;
    unknown.teamID = 1;
    // Added directly instead of through Seat, which would also have given the user a rating.
    neighbours->match.slots.push_back(unknown);
    service->BuildTeamRatings();
    ASSERT_EQ(service->GetTeams().size(), 2u);
    EXPECT_EQ(service->GetTeams().at(0).rating, 1400u);  // (1500 + 1301) / 2, cut
    EXPECT_FLOAT_EQ(service->GetTeams().at(0).reliability, 0.75f);
    EXPECT_EQ(service->GetTeams().at(1).players.size(), 1u);

    float probability = 0.0f;
    ASSERT_TRUE(service->GetWinProbability(1, probability));
    // The averaged teams stand at 1400 and 1300, with the spread of 140 taken at the lower one, so
    // team 1 has a chance of about 0.329. No draw share comes off here, unlike in the rating
    // calculation.
    EXPECT_NEAR(probability, 1.0f / (1.0f + std::exp(100.0f / 140.0f)), 0.0001f);

    // Once the match is under way the table stays as it started.
    neighbours->match.matchState = Net::AdvertisementInfo::kStateInGame;
    // With one slot left a rebuild would give a single team, so the two teams found below prove
    // that the table was kept.
    neighbours->match.slots.resize(1);
    service->BuildTeamRatings();
    EXPECT_EQ(service->GetTeams().size(), 2u);
}

TEST_F(SteamMatchServiceTest, WinProbabilityNeedsTwoRatedSides)
{
    Seat({{kLocal, 0, 1500, 0.5f}});
    testsupport::TraceCapture trace("SteamMatchService::GetWinProbability");
    float probability = 0.5f;
    // With no opposing team the call fails and leaves the output at 0.5. The trace shows the
    // missing side as a rating of 0.
    EXPECT_FALSE(service->GetWinProbability(0, probability));
    EXPECT_FLOAT_EQ(probability, 0.5f);
    EXPECT_EQ(trace.Count("myTeamRating[1500], enemyTeamRating[0], teamID[0]"), 1u);
}

TEST_F(SteamMatchServiceTest, SessionStatsCarryTheTeamTablesRating)
{
    Seat({{kLocal, 0, 1500, 0.5f}, {kOther, 1, 1300, 0.25f}});
    const Net::OwnedSessionStats known = service->CreateSessionStats(kOther, 1, 2);
    ASSERT_NE(known, nullptr);
    EXPECT_EQ(known->GetRating(), 1300u);
    EXPECT_FLOAT_EQ(known->GetReliability(), 0.25f);
    EXPECT_FLOAT_EQ(known->GetResultValue(), 2.0f);
    // The same result is kept twice: as a float in the stats and as an integer on the team, where
    // the rating calculation finds it.
    EXPECT_EQ(service->GetTeams().at(1).resultValue, 2);
    // A user not on that team changes no team.
    const Net::OwnedSessionStats stranger = service->CreateSessionStats(kOther, 0, 5);
    // Stats are still created for a user who is not on the given team, but with a rating of 0, and
    // the result of 5 is not recorded.
    EXPECT_EQ(stranger->GetRating(), 0u);
    EXPECT_EQ(service->GetTeams().at(0).resultValue, 0);
}

TEST_F(SteamMatchServiceTest, LocalUserRatingFromTheStatistics)
{
    // Four of the names end in the match type's number, while the rest points have a name of their
    // own for each type.
    neighbours->ints = {{"Elo_Rating_1", 1610},
                        {"Elo_Display_Rating_1", 1550},
                        {"Streak_1", -2},
                        {"1v1_Rest_Points", 40}};
    neighbours->floats = {{"Elo_Reliability_1", 0.7f}};
    Net::RatingRecord record;
    ASSERT_TRUE(service->GetLocalUserRating(record));
    EXPECT_EQ(record.rating, 1610u);
    EXPECT_FLOAT_EQ(record.reliability, 0.7f);
    EXPECT_EQ(record.displayRating, 1550u);
    EXPECT_EQ(record.streak, -2);
    EXPECT_EQ(record.restPoints, 40u);

    // A player who never played starts at the starting rating.
    neighbours->ints["Elo_Rating_1"] = 0;
    neighbours->floats["Elo_Reliability_1"] = 0.0f;
    ASSERT_TRUE(service->GetLocalUserRating(record));
    // A stored rating of 0 means that no match was ever rated, so the tuning's starting rating of
    // 1200 takes its place.
    EXPECT_EQ(record.rating, 1200u);

    // Type 4 has no rest points statistic to read.
    neighbours->typeID = 4;
    // Replacing the maps removes the names of type 1, so the read succeeds only if every name
    // follows the new type.
    neighbours->ints = {{"Elo_Rating_4", 900}, {"Elo_Display_Rating_4", 900}, {"Streak_4", 1}};
    neighbours->floats = {{"Elo_Reliability_4", 1.0f}};
    ASSERT_TRUE(service->GetLocalUserRating(record));
    EXPECT_EQ(record.rating, 900u);
    // The record still held 40 from the first read, so the 0 shows that the field is reset and not
    // just left alone.
    EXPECT_EQ(record.restPoints, 0u);
}

TEST_F(SteamMatchServiceTest, LocalUserRatingRefusals)
{
    testsupport::TraceCapture trace("SteamMatchService::GetLocalUserRating");
    Net::RatingRecord record;
    neighbours->statsReady = false;
    EXPECT_FALSE(service->GetLocalUserRating(record));
    EXPECT_EQ(trace.Count("local user stats are not ready."), 1u);
    neighbours->statsReady = true;
    // The maps are empty, so the read stops at the first statistic it asks for, the rating.
    EXPECT_FALSE(service->GetLocalUserRating(record));
    EXPECT_EQ(trace.Count("GetStat() failed. id[Elo_Rating_1]"), 1u);

    neighbours->fixedRating = 1000;
    // A fixed rating needs no statistics: it is returned with full reliability although the maps
    // are still empty.
    ASSERT_TRUE(service->GetLocalUserRating(record));
    EXPECT_EQ(record.rating, 1000u);
    EXPECT_FLOAT_EQ(record.reliability, 1.0f);
}

TEST_F(SteamMatchServiceTest, StreakMovesTheMatchmakingRating)
{
    neighbours->tuning.MinimumRating = 1000;
    neighbours->tuning.MaximumRating = 2000;
    struct Case
    {
        uint32_t rating;
        int32_t streak;
        int32_t expected;
    };
    // The change is the streak's length, at most five, squared and times four; it is added for
    // wins and taken off for losses. Three wins give 1500 + 9 x 4 = 1536, and 1990 + 16 = 2006 is
    // held at 2000.
    const Case cases[] = {
        {1500, -7, 1400},  // five counted: 5^2 x 4
        {1050, -7, 1000},  // lowered by 100, then held at the minimum
        {1500, 3, 1536},  {1990, 2, 2000}, {1500, 0, 1500},
    };
    neighbours->traceScoring = true;
    for (const Case& c : cases)
    {
        int32_t result = 0;
        ASSERT_TRUE(service->ConvertUserRatingForMatchmaking(c.rating, c.streak, result));
        EXPECT_EQ(result, c.expected) << c.rating << " " << c.streak;
    }
    // Started only after the loop, whose calls trace as well, so that the count covers the single
    // call below.
    testsupport::TraceCapture trace("ConvertUserRatingForMatchmaking");
    int32_t result = 0;
    ASSERT_TRUE(service->ConvertUserRatingForMatchmaking(1500, -7, result));
    EXPECT_EQ(trace.Count("1500 - 5 ** 2.000000 * 4.000000 = 1400"), 1u);

    neighbours->tuning.MaximumStreak = Net::AutomatchTuning::kUnset;
    // Without a maximum streak the call fails, but it still writes the plain rating, replacing the
    // 1400 of the call before.
    EXPECT_FALSE(service->ConvertUserRatingForMatchmaking(1500, -7, result));
    EXPECT_EQ(result, 1500);
}

// Records the event ids of the report job's store.
void PostStored(bool success, Net::QueryId id)
{
    // Sent through the listener registry, which is how a waiting report job hears that its store
    // was answered.
    Net::ListenerRegistry::Dispatch(Net::StoredUserStatsExtEvent(success, id));
}

TEST_F(SteamMatchServiceTest, ReportStoresTheLocalUsersNewRating)
{
    Seat({{kLocal, 0, 1500, 0.5f}, {kOther, 1, 1500, 0.5f}});
    service->CreateSessionStats(kLocal, 0, 1);
    service->CreateSessionStats(kOther, 1, 0);
    uint32_t rating = 0;
    float reliability = 0.0f;
    Net::OwnedJob job =
        service->Create_ReportStatsAsync({kLocal, 0, 1500, 0.5f}, rating, reliability);
    ASSERT_NE(job, nullptr);
    EXPECT_EQ(job->GetName(), "SteamReportStats");
    EXPECT_EQ(rating, 1523u);
    // Creating the job already writes and stores the statistics; these checks come before the
    // first Process. The job itself only waits for the answer.
    EXPECT_EQ(neighbours->ints.at("Elo_Rating_1"), 1523);
    EXPECT_FLOAT_EQ(neighbours->floats.at("Elo_Reliability_1"), 0.6f);
    EXPECT_EQ(neighbours->stores, 1);
    EXPECT_EQ(job->Process(), Net::kJobWaiting);
    PostStored(true, 40);  // another request
    EXPECT_EQ(job->Process(), Net::kJobWaiting);
    testsupport::TraceCapture trace("SteamReportStats");
    PostStored(false, 41);
    // A failed store ends the job just like a successful one, and only the trace tells them apart.
    EXPECT_EQ(job->Process(), Net::kJobFinished);
    EXPECT_EQ(trace.Count("SteamReportStats - failed to save player elo rating."), 1u);
}

TEST_F(SteamMatchServiceTest, ReportWritesNothingForOthersOrWithoutAMatch)
{
    Seat({{kLocal, 0, 1500, 0.5f}, {kOther, 1, 1500, 0.5f}});
    uint32_t rating = 0;
    float reliability = 0.0f;
    // Another player's report computes the rating but writes nothing.
    Net::OwnedJob other =
        service->Create_ReportStatsAsync({kOther, 1, 1500, 0.5f}, rating, reliability);
    // No results were recorded for either team, so the match counts as a draw and the rating stays
    // at 1500.
    EXPECT_EQ(rating, 1500u);
    EXPECT_EQ(other->Process(), Net::kJobFinished);
    EXPECT_TRUE(neighbours->ints.empty());

    testsupport::TraceCapture trace("SteamReportStats --");
    neighbours->refuseWrites = true;
    Net::OwnedJob refused =
        service->Create_ReportStatsAsync({kLocal, 0, 1500, 0.5f}, rating, reliability);
    EXPECT_EQ(refused->Process(), Net::kJobFinished);
    // The rating and the reliability are both tried and traced separately. After a refusal nothing
    // is stored, so the job has no answer to wait for and finishes at once.
    EXPECT_EQ(trace.Count("SetUserStatsExt() failed. ratingID[Elo_Rating_1], newRating[1500]"), 1u);
    EXPECT_EQ(trace.Count("reliabilityID[Elo_Reliability_1], newReliability[0.600000]"), 1u);
    EXPECT_EQ(neighbours->stores, 0);

    // Writes are allowed again, so the next failure can only come from the missing match.
    neighbours->refuseWrites = false;
    neighbours->inMatch = false;
    Net::OwnedJob alone =
        service->Create_ReportStatsAsync({kLocal, 0, 1500, 0.5f}, rating, reliability);
    EXPECT_EQ(alone->Process(), Net::kJobFinished);
    EXPECT_EQ(trace.Count("SteamReportStats -- failed. matchInfo is null."), 1u);

    Net::OwnedJob results = service->Create_ReportResultsAsync(1, kLocal, 0);
    EXPECT_EQ(results->GetName(), "SteamReportResults");
    EXPECT_EQ(results->Process(), Net::kJobFinished);
}

// Writes down the calls in place of changing any session. The two methods take the user and the
// session in opposite orders, and the recorder brings both into one layout.
class RecordingSessions : public Net::SessionManager
{
public:
    RecordingSessions() : SessionManager("") {}
    void AddVoiceRecipient(Net::Session* session, uint64_t userId, uint64_t peerId) override
    {
        calls.push_back({true, session, userId, peerId});
    }
    void RemoveVoiceRecipient(uint64_t userId, Net::Session* session, uint64_t peerId) override
    {
        calls.push_back({false, session, userId, peerId});
    }
    struct Call
    {
        bool add;
        Net::Session* session;
        uint64_t user;
        uint64_t peer;
    };
    std::vector<Call> calls;
};

TEST_F(SteamMatchServiceTest, VoiceRecipientsOfTheMatchSession)
{
    RecordingSessions sessions;
    // The session is only an address for comparing: the recorder stores the pointer and never
    // looks behind it.
    alignas(16) static char placeholder[16];
    Net::Session* session = reinterpret_cast<Net::Session*>(placeholder);
    neighbours->sessions = &sessions;
    neighbours->session = session;
    Net::VoiceTalkerRecord talkers;
    talkers.talkerIDs = {kOther, 9};
    talkers.peerID = 3;
    service->AddMatchVoiceRecipients(talkers);
    service->RemoveMatchVoiceRecipients(talkers);
    // Disabled talkers are not added, so the count stays at four: two users added and the same two
    // removed.
    talkers.disabled = true;
    service->AddMatchVoiceRecipients(talkers);
    ASSERT_EQ(sessions.calls.size(), 4u);
    EXPECT_TRUE(sessions.calls[0].add);
    EXPECT_EQ(sessions.calls[1].user, 9u);
    EXPECT_FALSE(sessions.calls[2].add);
    EXPECT_EQ(sessions.calls[3].peer, 3u);
    EXPECT_EQ(sessions.calls[3].session, session);

    // Without a session of its own the move only republishes the match at its new address.
    neighbours->session = nullptr;
    service->MigrateMatchHost(2, "steam://1234/77");
    EXPECT_EQ(neighbours->republished, std::vector<std::string>{"steam://1234/77"});
}

TEST(SteamMatchServiceRestPoints, NamesByMatchType)
{
    testsupport::TraceCapture trace("GetSteamRestPointStatID");
    std::string name;
    EXPECT_TRUE(SteamMatchService::GetRestPointStatName(5, name));
    EXPECT_EQ(name, "FFA_Solo_Rest_Points");
    // Types 4 and 7 both fail, but for different reasons: 4 is a known match type without rest
    // points, while 7 is no match type at all. The traces keep them apart.
    EXPECT_FALSE(SteamMatchService::GetRestPointStatName(4, name));
    EXPECT_FALSE(SteamMatchService::GetRestPointStatName(7, name));
    EXPECT_EQ(trace.Count("ignored. no rest points for matchTypeID [4]"), 1u);
    EXPECT_EQ(trace.Count("failed. Invalid matchTypeID [7]"), 1u);
}

// The match and its match service together: the match's description builds the team table, and
// the local player's submitted statistics store the new rating.
class MatchNeighbours final : public FakeNeighbours
{
public:
    // Takes a reference to the caller's pointer because the service, and so this object, has to
    // exist before the match that uses it. The caller sets the pointer later, and until then the
    // methods here answer false.
    explicit MatchNeighbours(const Net::MatchInternal*& match) : m_match(match) {}
    bool GetCurrentMatch(Net::MatchInfo& out) const override
    {
        return m_match != nullptr && m_match->CopyMatchInfo(out);
    }
    bool GetPlayerRating(uint64_t userID, uint32_t& rating, float& reliability) const override
    {
        // The ratings come from the players in the match's own description, not from the map in
        // the base class.
        Net::MatchPlayerInfo player;
        if (m_match == nullptr || !m_match->GetPlayer(userID, player))
        {
            return false;
        }
        rating = player.rating;
        reliability = player.reliability;
        return true;
    }

private:
    const Net::MatchInternal*& m_match;
};

TEST(SteamMatchServiceWithMatch, ARankedWinStoresTheLocalPlayersNewRating)
{
    const Net::MatchInternal* seen = nullptr;
    auto owned = std::make_unique<MatchNeighbours>(seen);
    MatchNeighbours& neighbours = *owned;
    neighbours.tuning = RankedTuning();
    SteamMatchService service(std::move(owned));

    Net::SessionManager sessions("none");
    Net::AsyncJobDriver jobs;
    Net::AccountInternal account(nullptr, nullptr);
    Net::MatchServices services;
    services.sessions = &sessions;
    services.jobs = &jobs;
    services.account = &account;
    services.platformMatch = &service;
    // Drops the match's events, which this test does not look at.
    services.sink = [](const Net::Event&) {};
    Net::MatchInternal match(services);
    seen = &match;

    // Refers to the match's own description, so the later change of state reaches the match
    // without another call.
    Net::MatchInfo& info = *match.CreateMatchInfo();
    info.serviceType = Net::AdvertisementInfo::kServiceLobby;
    info.matchState = Net::AdvertisementInfo::kStateSetup;
    info.matchTypeID = 1;
    info.isRanked = true;
    const uint64_t users[] = {kLocal, kOther};
    for (uint8_t team = 0; team < 2; ++team)
    {
        // A player appears twice in the description: the slot gives the team, and the station's
        // player entry gives the rating. The team table needs both.
        Net::MatchSlotInfo slot;
        slot.userID = users[team];
        slot.teamID = team;
        info.slots.push_back(slot);
        Net::StationInfo station;
        station.stationID = 10 + team;
        Net::MatchPlayerInfo player;
        player.userID = users[team];
        player.rating = 1500;
        player.reliability = 0.5f;
        station.players.push_back(player);
        info.stations.push_back(station);
    }
    // The distribution of the description rebuilds the table; the started match keeps it.
    match.Process();
    ASSERT_EQ(service.GetTeams().size(), 2u);
    info.matchState = Net::AdvertisementInfo::kStateInGame;

    // The id travels as two 32-bit halves: for the local user, 0x01100001 and 1.
    Net::OwnedSessionStats mine = match.CreateSessionStats(static_cast<uint32_t>(kLocal >> 32),
                                                           static_cast<uint32_t>(kLocal), 0, 1);
    Net::OwnedSessionStats theirs = match.CreateSessionStats(static_cast<uint32_t>(kOther >> 32),
                                                             static_cast<uint32_t>(kOther), 1, 0);
    Net::RatingRecord rated;
    // Both results were recorded before this first submission, because the winner's new rating
    // depends on the loser's result.
    ASSERT_TRUE(match.SubmitSessionStats(0, std::move(mine), 0, &rated));
    EXPECT_EQ(rated.rating, 1523u);
    EXPECT_EQ(neighbours.ints.at("Elo_Rating_1"), 1523);
    EXPECT_FLOAT_EQ(neighbours.floats.at("Elo_Reliability_1"), 0.6f);
    // Nothing in this test answers the store request, so the job is still waiting in the driver.
    EXPECT_TRUE(jobs.IsJobRunning("SteamReportStats", nullptr));
    // The other player's report rates it on this machine but stores nothing here.
    ASSERT_TRUE(match.SubmitSessionStats(0, std::move(theirs), 0, &rated));
    // The loser's rating is 1500 - 23.124 = 1476.876, cut to 1476. The store count stays at one,
    // from the local player's report.
    EXPECT_EQ(rated.rating, 1476u);
    EXPECT_EQ(neighbours.stores, 1);
    // The match is declared after the service and is destroyed first, so the neighbours must no
    // longer reach it while the service is being torn down.
    seen = nullptr;
}
}  // namespace
