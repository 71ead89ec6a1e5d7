// The application's match results through the network match: the ranked players' statistics go
// to the match before any is submitted, each submitted player takes the rating the match service
// answers, a player the service knows no rating of is left as it was, and the results report
// and the team weight are the match's answers.
#include "game/game/src/app/stats/matchresultservice.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/sessionstats.h"
#include "shared/network/internal/interfaces/nomatch.h"

namespace
{
class Stats final : public Net::SessionStats
{
public:
    Stats(uint64_t user, int32_t team, uint32_t rating)
        : m_user(user), m_team(team), m_rating(rating)
    {
    }
    uint64_t GetUserID() const override { return m_user; }
    int32_t GetTeamID() const override { return m_team; }
    float GetResultValue() const override { return 0.0f; }
    uint32_t GetRating() const override { return m_rating; }
    float GetReliability() const override { return 0.5f; }

private:
    uint64_t m_user;
    int32_t m_team;
    uint32_t m_rating;
};

// A match that rates by the team table it was given: each submitted player gains its rank
// times 20.
class RatingMatch final : public Net::NoMatch
{
public:
    Net::OwnedSessionStats CreateSessionStats(uint32_t high, uint32_t low, int32_t team,
                                              int32_t result) override
    {
        const uint64_t user = (static_cast<uint64_t>(high) << 32) | low;
        calls.push_back("create " + std::to_string(user) + " team " + std::to_string(team) +
                        " result " + std::to_string(result));
        const auto known = ratings.find(user);
        return std::make_unique<Stats>(user, team, known != ratings.end() ? known->second : 0);
    }
    bool SubmitSessionStats(int32_t index, Net::OwnedSessionStats stats, int32_t value,
                            Net::RatingRecord* rated) override
    {
        calls.push_back("submit " + std::to_string(stats->GetUserID()) + " index " +
                        std::to_string(index));
        if (rated != nullptr)
        {
            rated->rating = stats->GetRating() + static_cast<uint32_t>(20 * value);
        }
        return true;
    }
    bool ReportMatchResults(int32_t index, int32_t) override
    {
        calls.push_back("results " + std::to_string(index));
        return queueResults;
    }
    bool GetWinProbability(int32_t team, float& probability) const override
    {
        probability = 0.25f;
        return team == 1;
    }

    std::map<uint64_t, uint32_t> ratings;
    std::vector<std::string> calls;
    bool queueResults = true;
};

TEST(NetworkMatchResults, RatesThroughTheMatchWithEveryResultKnownFirst)
{
    RatingMatch match;
    match.ratings = {{100, 1500}, {200, 1480}};
    NetworkMatchResults results([&match] { return &match; });
    std::vector<MatchResultService::RatingEntry> entries = {
        {100, 1, 0, 1499.0f, 0.0f}, {200, 0, 1, 1480.0f, 0.0f}, {300, 0, 1, 1300.0f, 0.0f}};
    results.UpdateRatings(entries);
    EXPECT_EQ(match.calls,
              (std::vector<std::string>{"create 100 team 0 result 1", "create 200 team 1 result 0",
                                        "create 300 team 1 result 0", "submit 100 index 0",
                                        "submit 200 index 0"}));
    EXPECT_FLOAT_EQ(entries[0].newRating, 1520.0f);  // the service's rating, not the game's
    EXPECT_FLOAT_EQ(entries[1].newRating, 1480.0f);
    EXPECT_FLOAT_EQ(entries[2].newRating, 1300.0f);  // unknown to the service: as it was

    EXPECT_FLOAT_EQ(results.GetTeamWeight(1, 0.5f), 0.25f);
    EXPECT_FLOAT_EQ(results.GetTeamWeight(0, 0.5f), 0.5f);
}

TEST(NetworkMatchResults, EveryMemberOfATeamReportsTheTeamsOneResult)
{
    RatingMatch match;
    match.ratings = {{100, 1500}, {200, 1500}, {300, 1500}};
    NetworkMatchResults results([&match] { return &match; });
    // The members of team 0 placed apart; the team places as its better member.
    std::vector<MatchResultService::RatingEntry> entries = {
        {100, 0, 0, 1500.0f, 0.0f}, {200, 2, 0, 1500.0f, 0.0f}, {300, 1, 1, 1500.0f, 0.0f}};
    results.UpdateRatings(entries);
    EXPECT_EQ(match.calls,
              (std::vector<std::string>{"create 100 team 0 result 2", "create 200 team 0 result 2",
                                        "create 300 team 1 result 1", "submit 100 index 0",
                                        "submit 200 index 0", "submit 300 index 0"}));
    EXPECT_FLOAT_EQ(entries[0].newRating, 1540.0f);
    EXPECT_FLOAT_EQ(entries[1].newRating, 1540.0f);
    EXPECT_FLOAT_EQ(entries[2].newRating, 1520.0f);
}

TEST(NetworkMatchResults, ResultsReportIsTheMatchsAndNothingWithoutAMatch)
{
    RatingMatch match;
    NetworkMatchResults results([&match] { return &match; });
    EXPECT_TRUE(results.ReportResult({77, 300, {}}));
    match.queueResults = false;
    EXPECT_FALSE(results.ReportResult({77, 300, {}}));

    NetworkMatchResults none([] { return static_cast<Net::MatchInterface*>(nullptr); });
    std::vector<MatchResultService::RatingEntry> entries = {{100, 1, 0, 1499.0f, 0.0f}};
    none.UpdateRatings(entries);
    EXPECT_FLOAT_EQ(entries[0].newRating, 1499.0f);
    EXPECT_FALSE(none.ReportResult({77, 300, {}}));
    MatchResultService::MatchRecord record;
    EXPECT_FALSE(none.GetMatchRecord(record));
    none.SetMatchRecord({5, MatchResultService::kNetworkOnline, 1, false});
    ASSERT_TRUE(none.GetMatchRecord(record));
    EXPECT_EQ(record.reportType, 1);
}
}  // namespace
