// The match's statistics and results of an online match: what it hands to the platform's match
// service, what it refuses (traced) and that the statistics record never outlives the call.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/accountinternal.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/match/matchinternal.h"
#include "support/tracecapture.h"

namespace
{
// The high half is 0x01100001 and the low half is 5. The report test passes these halves to
// CreateSessionStats as two arguments and expects this joined value at the service.
constexpr uint64_t kUser = 0x0110000100000005ull;

// Adds one to a shared counter when built and takes one off when destroyed, so a count of 0 after
// a call shows that the record is gone. Its rating of 1500 and reliability of 0.5 differ from the
// service's 1523 and 0.6, so a test can tell what went in from what came back.
class CountedStats final : public Net::SessionStats
{
public:
    explicit CountedStats(int& alive) : m_alive(alive) { ++m_alive; }
    ~CountedStats() override { --m_alive; }
    uint64_t GetUserID() const override { return kUser; }
    int32_t GetTeamID() const override { return 1; }
    float GetResultValue() const override { return 1.0f; }
    uint32_t GetRating() const override { return 1500; }
    float GetReliability() const override { return 0.5f; }

private:
    // A reference, so the counter must outlive the record. Here the counter belongs to the
    // fixture's platform service.
    int& m_alive;
};

// Would finish the first time it is processed, but the tests of this fixture never step the
// driver, so a queued job can still be found by its name.
class DoneJob final : public Net::AsyncJob
{
public:
    explicit DoneJob(const char* name) : AsyncJob(name) {}
    Net::JobState Process() override { return Net::kJobFinished; }
};

// Records what the match asks; rates every report 1523 and 0.6.
class RecordingMatchService final : public Net::MatchService
{
public:
    // The arguments are logged but do not shape the record: a resultValue of 2 is stored in the
    // log, while the returned record still reports 1.0 from GetResultValue.
    Net::OwnedSessionStats CreateSessionStats(uint64_t userID, int32_t teamID,
                                              int32_t resultValue) override
    {
        created.push_back({userID, teamID, resultValue});
        return std::make_unique<CountedStats>(alive);
    }
    // Fills both outputs during the call instead of when the job runs, so the caller can read the
    // new rating without stepping the driver.
    Net::OwnedJob Create_ReportStatsAsync(const Net::PlayerRatingRecord& player,
                                          uint32_t& newRating, float& newReliability) override
    {
        reported.push_back(player);
        newRating = 1523;
        newReliability = 0.6f;
        return std::make_unique<DoneJob>("SteamReportStats");
    }
    Net::OwnedJob Create_ReportResultsAsync(uint64_t matchID, uint64_t userID,
                                            int32_t value) override
    {
        results.push_back({matchID, userID, value});
        return std::make_unique<DoneJob>("SteamReportResults");
    }
    // Logs the team asked about, so queries that the match refuses by itself can be recognised by
    // their missing entries.
    bool GetRatingChageForLosing(int32_t teamID, float& change) override
    {
        losingTeams.push_back(teamID);
        change = -20.0f;
        return true;
    }
    bool GetWinProbability(int32_t teamID, float& probability) override
    {
        // The two teams get different values, so a query about the wrong team shows: slot 0 is on
        // team 0 and must give 0.75.
        probability = teamID == 1 ? 0.25f : 0.75f;
        return true;
    }

    struct Created
    {
        uint64_t user;
        int32_t team;
        int32_t result;
    };
    struct Results
    {
        uint64_t match;
        uint64_t user;
        int32_t value;
    };
    std::vector<Created> created;
    std::vector<Net::PlayerRatingRecord> reported;
    std::vector<Results> results;
    std::vector<int32_t> losingTeams;
    // Number of CountedStats records now alive, whether made by CreateSessionStats or directly by
    // a test.
    int alive = 0;
};

class MatchResultsTest : public ::testing::Test
{
protected:
    // The match gets pointers to the fixture's own members, so it is built in the body, once all
    // of them exist.
    MatchResultsTest()
    {
        Net::MatchServices services;
        services.sessions = &sessions;
        services.jobs = &jobs;
        services.account = &account;
        services.platformMatch = &platform;
        services.sink = [](const Net::Event&) {};
        match = std::make_unique<Net::MatchInternal>(services);
    }
    // Destroys the match while the services it points to are still alive.
    ~MatchResultsTest() override { match.reset(); }

    // A description of the service type with two slots on teams 0 and 1.
    void Describe(uint32_t serviceType)
    {
        Net::MatchInfo* info = match->CreateMatchInfo();
        info->serviceType = serviceType;
        info->matchID = 0x0186000000000042ull;
        // Two slots make index 2 the first one out of range, which the rating query test relies
        // on.
        info->slots.resize(2);
        info->slots[0].teamID = 0;
        info->slots[1].teamID = 1;
    }
    bool JobQueued(const char* name) const { return jobs.IsJobRunning(name, nullptr); }

    Net::SessionManager sessions{"none"};
    Net::AsyncJobDriver jobs;
    // The tests count on this account having a local user at index 0 and none at 2 or 3.
    Net::AccountInternal account{nullptr, nullptr};
    RecordingMatchService platform;
    std::unique_ptr<Net::MatchInternal> match;
};

TEST_F(MatchResultsTest, SubmitSessionStatsRefusalsDestroyTheRecord)
{
    // Each row spoils one condition and keeps the others good, so the expected trace names the
    // check that refused. The last row shows that service type 0 passes the service check, since
    // it gets as far as the user lookup.
    struct Case
    {
        const char* name;
        bool withStats;
        int32_t serviceType;  // -1: no description
        int32_t index;
        const char* trace;
    };
    const Case cases[] = {
        {"no record", false, 0, 0, "MatchInternal::SubmitSessionStats bad auto_ptr bye!"},
        {"no match", true, -1, 0,
         "MatchInternal::SubmitSessionStats bad match or service type, bye!"},
        {"a local-network match", true, 1, 0,
         "MatchInternal::SubmitSessionStats bad match or service type, bye!"},
        {"no local user of the index", true, 0, 3,
         "MatchInternal::SubmitSessionStats: Call to accountInterface.GetLocalUser returned "
         "false. Check value of index given"},
    };
    for (const Case& c : cases)
    {
        // The rows share one match. Without this, the "no match" row would still find the
        // description left by the row before it.
        match->DestroyMatchInfo();
        if (c.serviceType >= 0)
        {
            Describe(static_cast<uint32_t>(c.serviceType));
        }
        testsupport::TraceCapture trace("MatchInternal::SubmitSessionStats");
        // Stays null in the "no record" row, which is the input that row tests.
        Net::OwnedSessionStats stats;
        if (c.withStats)
        {
            stats = std::make_unique<CountedStats>(platform.alive);
        }
        EXPECT_FALSE(match->SubmitSessionStats(c.index, std::move(stats), 0)) << c.name;
        EXPECT_EQ(platform.alive, 0) << c.name;
        // Comparing the whole list also rules out a second trace after the first refusal.
        EXPECT_EQ(trace.Lines(), std::vector<std::string>{c.trace}) << c.name;
        EXPECT_TRUE(platform.reported.empty()) << c.name;
        EXPECT_FALSE(JobQueued("SteamReportStats")) << c.name;
    }
}

TEST_F(MatchResultsTest, SubmitSessionStatsQueuesTheReportWithTheRecordsRating)
{
    Describe(Net::AdvertisementInfo::kServiceLobby);
    Net::OwnedSessionStats stats = match->CreateSessionStats(0x01100001u, 0x00000005u, 1, 2);
    ASSERT_NE(stats, nullptr);
    ASSERT_EQ(platform.created.size(), 1u);
    EXPECT_EQ(platform.created[0].user, kUser);
    EXPECT_EQ(platform.created[0].team, 1);
    EXPECT_EQ(platform.created[0].result, 2);

    Net::RatingRecord rated;
    EXPECT_TRUE(match->SubmitSessionStats(0, std::move(stats), 0, &rated));
    // The record is already destroyed when the call returns, so the checks below read the copy of
    // its values that the service received.
    EXPECT_EQ(platform.alive, 0);
    ASSERT_EQ(platform.reported.size(), 1u);
    EXPECT_EQ(platform.reported[0].userID, kUser);
    EXPECT_EQ(platform.reported[0].teamID, 1);
    EXPECT_EQ(platform.reported[0].rating, 1500u);
    EXPECT_FLOAT_EQ(platform.reported[0].reliability, 0.5f);
    // The caller gets the service's new rating, not the 1500 that the record carried in.
    EXPECT_EQ(rated.rating, 1523u);
    EXPECT_FLOAT_EQ(rated.reliability, 0.6f);
    EXPECT_TRUE(JobQueued("SteamReportStats"));
}

TEST_F(MatchResultsTest, ReportMatchResults)
{
    {
        // Without a match: false and no trace.
        testsupport::TraceCapture trace("MatchInternal::");
        EXPECT_FALSE(match->ReportMatchResults(0, 1));
        EXPECT_EQ(trace.Count(), 0u);
    }
    Describe(Net::AdvertisementInfo::kServiceLobby);
    {
        testsupport::TraceCapture trace("MatchInternal::ReportMatchResults");
        EXPECT_FALSE(match->ReportMatchResults(2, 1));
        EXPECT_EQ(trace.Count("Call to accountInterface.GetLocalUser returned false. Check value "
                              "of index given"),
                  1u);
    }
    EXPECT_TRUE(match->ReportMatchResults(0, 7));
    // A size of 1 also proves that the refused call for index 2 never reached the service.
    ASSERT_EQ(platform.results.size(), 1u);
    EXPECT_EQ(platform.results[0].match, 0x0186000000000042ull);
    EXPECT_EQ(platform.results[0].value, 7);
    EXPECT_TRUE(JobQueued("SteamReportResults"));
}

TEST_F(MatchResultsTest, RatingQueriesGoByTheSlotsTeam)
{
    float change = 0.0f;
    EXPECT_FALSE(match->GetRatingChageForLosing(1, change));  // no match
    Describe(Net::AdvertisementInfo::kServiceLobby);
    EXPECT_FALSE(match->GetRatingChageForLosing(2, change));  // no such slot
    ASSERT_TRUE(match->GetRatingChageForLosing(1, change));
    // One entry after three queries: the one without a match and the one for slot 2 were refused
    // before the service was asked.
    EXPECT_EQ(platform.losingTeams, std::vector<int32_t>{1});
    EXPECT_FLOAT_EQ(change, -20.0f);
    float probability = 0.0f;
    ASSERT_TRUE(match->GetWinProbability(0, probability));
    EXPECT_FLOAT_EQ(probability, 0.75f);
}
}  // namespace
