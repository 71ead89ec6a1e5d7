// The leaderboard object: request ids, what reaches the platform's leaderboard service, the
// queued statistic writes, the query objects and the statistics read from the caches.
#include "shared/network/core/leaderboardinternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkclock.h"

namespace
{
// Both readings come from `seconds`, so one assignment moves them together. The milliseconds keep
// only the low 32 bits: 1'700'000'000 s is 1'700'000'000'000 ms, which reads as 3'487'918'080, and
// the value wraps to zero as it grows. Differences taken in unsigned arithmetic still come out
// right across the wrap.
class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    // Network time goes back to the platform clock here; otherwise the static hook would keep
    // pointing at a destroyed object.
    ~CalendarClock() override { Install(nullptr); }
    // A copy would uninstall the clock when it was destroyed, while the original was still meant
    // to be in use.
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return static_cast<uint32_t>(seconds * 1000); }
    int64_t GetCalendarSeconds() override { return seconds; }
    int64_t seconds = 1'700'000'000;
};

// Finishes on its first step, so the recording service can hand out real jobs that do no work.
class DoneJob : public Net::AsyncJob
{
public:
    DoneJob() : AsyncJob("DoneJob") {}
    Net::JobState Process() override { return Net::kJobFinished; }
};

// Records what it is asked for: each call as a line, each request id.
class RecordingService : public Net::LeaderboardService
{
public:
    using LeaderboardService::GetUserStatsExt;
    using LeaderboardService::SetUserStatsExt;
    Net::OwnedJob Create_GetLeaderboardAsync(uint64_t id, const std::string& name, int32_t details,
                                             int32_t first, int32_t last, int32_t type) override
    {
        return Job(id, "download " + name + " " + std::to_string(details) + " " +
                           std::to_string(first) + ".." + std::to_string(last) + " type " +
                           std::to_string(type));
    }
    Net::OwnedJob Create_UploadEntryAsync(uint64_t id, const Net::LeaderboardDescription& board,
                                          int32_t uploadType, int32_t score,
                                          const std::vector<int32_t>& details) override
    {
        return Job(id, "create " + board.name + " sort " + std::to_string(board.sortMethod) +
                           " display " + std::to_string(board.displayType) + " upload " +
                           std::to_string(uploadType) + " score " + std::to_string(score) +
                           " details " + std::to_string(details.size()));
    }
    // Takes the board by name only, where the overload above takes a whole description. The
    // leading word, "upload" here and "create" there, shows which of the two the object chose.
    Net::OwnedJob Create_UploadEntryAsync(uint64_t id, const std::string& name, int32_t uploadType,
                                          int32_t score,
                                          const std::vector<int32_t>& details) override
    {
        return Job(id, "upload " + name + " " + std::to_string(uploadType) + " score " +
                           std::to_string(score) + " details " + std::to_string(details.size()));
    }
    Net::OwnedJob Create_RequestUserStatsExtAsync(uint64_t steamId, uint64_t id) override
    {
        return Job(id, "request " + std::to_string(steamId));
    }
    Net::OwnedJob Create_StoreUserStatsExtAsync(uint64_t id) override { return Job(id, "store"); }
    // The key goes to `ids` and not into the line, so a test compares keys and contents
    // separately.
    Net::OwnedJob WriteStatValues(uint64_t key, uint64_t a, uint64_t b, int32_t c) override
    {
        return Job(
            key, "values " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c));
    }
    // Logs the text's length and the last of the five values, enough to show that nothing was
    // dropped: u"abc" with 1 to 5 becomes "text 3 5".
    Net::OwnedJob WriteStatText(uint64_t key, const std::u16string& text,
                                const std::array<int32_t, 5>& values) override
    {
        return Job(key, "text " + std::to_string(text.size()) + " " + std::to_string(values[4]));
    }
    // Shortened in the same way: two texts with 7, 8 and 9 become "list 2 9".
    Net::OwnedJob WriteStatList(uint64_t key, const std::vector<std::u16string>& texts,
                                const std::array<int32_t, 3>& values) override
    {
        return Job(key, "list " + std::to_string(texts.size()) + " " + std::to_string(values[2]));
    }
    // Only the float read and the integer write are overridden. The integer read and the float
    // write stay with the base service, and the tests count on its false.
    bool GetUserStatsExt(uint64_t steamId, const std::string& name, float& out) override
    {
        out = 1.5f;
        calls.push_back("get float " + std::to_string(steamId) + " " + name);
        return true;
    }
    bool SetUserStatsExt(const std::string& name, int32_t value) override
    {
        calls.push_back("set int " + name + " " + std::to_string(value));
        return true;
    }

    std::vector<std::string> calls;
    std::vector<uint64_t> ids;

private:
    // Shared by the calls that make a job, so `ids` and `calls` grow together here. The direct
    // read and write add a line without an id, so the two lists match by index only until the
    // first of those.
    Net::OwnedJob Job(uint64_t id, std::string call)
    {
        ids.push_back(id);
        calls.push_back(std::move(call));
        return Net::OwnedJob(new DoneJob());
    }
};

// Members are built from top to bottom and destroyed in reverse. The board holds pointers to the
// service and the driver, so it must stay last to be gone before them.
class LeaderboardInternalTest : public ::testing::Test
{
protected:
    // The id counter is shared by the whole process, so each test starts it at 0; without this the
    // expected ids would depend on which tests ran before.
    void SetUp() override { Net::ResetRequestIdsForTesting(0); }
    void TearDown() override { Net::ResetRequestIdsForTesting(0); }

    CalendarClock clock;
    RecordingService service;
    Net::AsyncJobDriver jobs;
    Net::LeaderboardInternal board{&service, &jobs};
};

// One counter serves requests, queries and write keys. The query takes 1 and the write key takes 5
// without a call to the service, which is why those two are absent from the ids it saw.
TEST_F(LeaderboardInternalTest, RequestsTakeIdsFromZeroSharedWithQueriesAndWriteKeys)
{
    const int32_t details[] = {4, 5};
    EXPECT_EQ(board.RequestUserStats(77), 0u);
    EXPECT_EQ(board.CreateQuery(1, 9)->GetID(), 1u);
    EXPECT_EQ(board.RequestLeaderboard("wins", 2, 1, 50, 0), 2u);
    // Sort method and display type are passed, so this reaches the service as a full description;
    // the score upload below passes the name alone.
    EXPECT_EQ(board.UploadLeaderboardDetails("wins", 2, 1, 0, 300, details), 3u);
    EXPECT_EQ(board.UploadLeaderboardScore("wins", 1, 200, {}), 4u);
    EXPECT_EQ(board.NewStatWriteKey(), 5u);
    EXPECT_EQ(board.StoreUserStats(), 6u);
    EXPECT_EQ(service.ids, (std::vector<uint64_t>{0, 2, 3, 4, 6}));
    EXPECT_EQ(service.calls, (std::vector<std::string>{
                                 "request 77",
                                 "download wins 2 1..50 type 0",
                                 "create wins sort 2 display 1 upload 0 score 300 details 2",
                                 "upload wins 1 score 200 details 0",
                                 "store",
                             }));
    // Seven ids were taken but only five calls made a job, so five is what the driver must hold.
    Net::AsyncJobDriver::JobList running;
    jobs.CollectJobs(running, nullptr);
    EXPECT_EQ(running.size(), 5u);  // each job handed to the driver

    // Reads and writes are the service's answers; the base service answers false.
    float value = 0.0f;
    EXPECT_TRUE(board.GetUserStatFloat(77, "rating", value));
    EXPECT_EQ(value, 1.5f);
    EXPECT_TRUE(board.SetStatInt("wins", 3));
    int32_t count = 0;
    EXPECT_FALSE(board.GetUserStatInt(77, "wins", count));
    EXPECT_FALSE(board.SetStatFloat("rating", 1.0f));
    EXPECT_FALSE(board.UpdateAverageRateStat("rate", 1.0f, 2.0));

    // Without a service nothing is asked, but the ids go on.
    Net::LeaderboardInternal none;
    // The board used 0 to 6, so this second object goes on at 7: the counter belongs to neither of
    // them.
    EXPECT_EQ(none.RequestUserStats(1), 7u);
    EXPECT_FALSE(none.GetUserStatFloat(1, "rating", value));
}

// A key's write is sent at the next step and only once; a later write is kept but not sent.
TEST_F(LeaderboardInternalTest, EachKeySendsItsWriteOnce)
{
    // The caller may choose keys of its own, as with 900 and 901, or take one from the shared
    // counter, as the text write does.
    board.QueueStatWrite(900, 1, 2, 3);
    board.QueueStatWrite(900, 4, 5, 6);  // replaces the unsent one
    const uint64_t text = board.NewStatWriteKey();
    board.QueueStatWriteText(text, u"abc", 1, 2, 3, 4, 5);
    board.QueueStatWriteList(901, {u"a", u"b"}, 7, 8, 9);
    // Process answers waiting even though all three writes went out: the object is a long-lived
    // job that is stepped again for whatever is queued later.
    EXPECT_EQ(board.Process(), Net::kJobWaiting);
    EXPECT_EQ(service.calls, (std::vector<std::string>{"values 4 5 6", "text 3 5", "list 2 9"}));
    EXPECT_EQ(service.ids, (std::vector<uint64_t>{900, text, 901}));

    // This key is already sent, so the new values are held as `pending` on its entry. No fourth
    // entry appears, and the list stays at three.
    board.QueueStatWrite(900, 7, 8, 9);
    // A minute passes before the next step, to show that time alone does not release the held
    // write.
    clock.seconds += 60;
    board.Process();
    EXPECT_EQ(service.calls.size(), 3u);  // never sent
    ASSERT_EQ(board.GetWrites().size(), 3u);
    EXPECT_TRUE(board.GetWrites()[0].sent);
    EXPECT_NE(board.GetWrites()[0].pending, nullptr);

    // Sending again takes a new key.
    EXPECT_TRUE(board.RemoveStatWrites(900));
    // The answer tells whether there was anything to remove; the call above already took the
    // entry.
    EXPECT_FALSE(board.RemoveStatWrites(900));
    const uint64_t again = board.NewStatWriteKey();
    board.QueueStatWrite(again, 7, 8, 9);
    board.Process();
    EXPECT_EQ(service.calls.back(), "values 7 8 9");
}

// A query is made for one type and accepts only that type's setter. A setter of another type
// answers false and leaves the stored values as they were.
TEST_F(LeaderboardInternalTest, QueriesTakeOnlyTheValuesOfTheirType)
{
    const std::unique_ptr<Net::LeaderboardQuery> made = board.CreateQuery(0, 12);
    // CreateQuery returns the interface, while the getters checked here belong to the internal
    // class. `made` keeps ownership, so the reference is valid until the test ends.
    auto& query = static_cast<Net::LeaderboardQueryInternal&>(*made);
    EXPECT_EQ(query.GetType(), 0);
    EXPECT_EQ(query.GetArgument(), 12);
    // Columns are grouped by the first argument, and a repeated pair is accepted but stored once.
    // The pairs (3,1), (3,1), (3,2) and (4,1) make two groups, the first holding 1 and 2.
    EXPECT_TRUE(query.AddColumn(3, 1));
    EXPECT_TRUE(query.AddColumn(3, 1));
    EXPECT_TRUE(query.AddColumn(3, 2));
    EXPECT_TRUE(query.AddColumn(4, 1));
    ASSERT_EQ(query.GetColumns().size(), 2u);
    EXPECT_EQ(query.GetColumns()[0].columns, (std::vector<uint16_t>{1, 2}));

    EXPECT_FALSE(query.SetType2Values(5, 6));
    EXPECT_EQ(query.GetType2Values(), (std::array<int32_t, 2>{0, 0}));
    EXPECT_FALSE(query.SetType1Values(5, 6));
    EXPECT_FALSE(query.SetType3Users({1}));
    EXPECT_TRUE(query.GetType3Users().empty());
    EXPECT_TRUE(query.SetType0Value(8));
    EXPECT_EQ(query.GetType0Value(), 8);
    // Type 0 is covered above. Here each of the other types must accept exactly one setter, so the
    // comparison with `type` gives the expected answer for all three.
    for (int32_t type = 1; type <= 3; ++type)
    {
        SCOPED_TRACE(type);
        const std::unique_ptr<Net::LeaderboardQuery> other = board.CreateQuery(type, 0);
        EXPECT_EQ(other->SetType1Values(1, 2), type == 1);
        EXPECT_EQ(other->SetType2Values(1, 2), type == 2);
        EXPECT_EQ(other->SetType3Users({1}), type == 3);
        EXPECT_FALSE(other->SetType0Value(1));
    }
}

// The two kinds of read report a miss differently. The user read still answers true and hands back
// a reset record, so a caller has to look at its state; the party reads answer false.
TEST_F(LeaderboardInternalTest, StatisticsComeFromTheCaches)
{
    Net::UserStatsRecord record;
    // Given an id beforehand, so that the reset on a miss can be seen.
    record.userID = 7;
    EXPECT_TRUE(board.GetUserStats(7, 0, record));
    EXPECT_EQ(record.userID, 0u);  // reset: not cached yet
    EXPECT_EQ(record.state, Net::kStatsNone);
    Net::UserStatsRecord user;
    user.userID = 7;
    user.name = u"Vela";
    user.state = Net::kStatsFull;
    board.GetUserStatsCache().StoreStats(user);
    EXPECT_TRUE(board.GetUserStats(7, 1, record));
    EXPECT_EQ(record.name, u"Vela");

    Net::PartyStatsRecord party;
    EXPECT_FALSE(board.GetPartyStats(40, party));
    // A missed party has all bits of its id set. The failed read is not without effect: it also
    // makes the cache track party 40.
    EXPECT_EQ(party.partyID, ~uint64_t{0});
    EXPECT_TRUE(board.GetPartyStatsCache().IsTracked(40));  // asked for in full
    Net::PartyStatsRecord stored;
    stored.partyID = 40;
    stored.kind = Net::kStatsFull;
    stored.members = {{7, u"Vela"}};
    board.GetPartyStatsCache().StoreStats(stored);
    ASSERT_TRUE(board.GetPartyStats(40, party));
    EXPECT_EQ(party.partyID, 40u);
    EXPECT_EQ(party.members.size(), 1u);

    // Starts with three records to show that a failed read empties the list instead of leaving old
    // parties in it.
    std::vector<Net::PartyStatsRecord> parties(3);
    EXPECT_FALSE(board.GetPartyStatsOfUser(7, parties));
    EXPECT_TRUE(parties.empty());
    // The cast gives the entry type that OnPartiesFetched takes; the parties are then stored as if
    // a fetch for user 7 had just come back.
    auto* entry =
        static_cast<Net::PartyByUserIDCache::Entry*>(board.GetPartyByUserIDCache().Find(7));
    // A second party with its own id, so the user's list must hold two distinct parties.
    Net::PartyStatsRecord other = stored;
    other.partyID = 41;
    board.GetPartyByUserIDCache().OnPartiesFetched(*entry, {stored, other});
    ASSERT_TRUE(board.GetPartyStatsOfUser(7, parties));
    EXPECT_EQ(parties.size(), 2u);
}
}  // namespace
