// Statistics, achievements and leaderboards of the service, through raw frames.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/base/bytewriter.h"
#include "services/afl2online/inprocessservice.h"
#include "services/afl2online/rawclient.h"

namespace
{
using namespace onlinetest;

// The users of the test seed, and twenty more for the pages; a small catalog.
std::string StatsSeed()
{
    // The extra users have to come before the friends line below, since a relationship may only
    // name users declared earlier in the text.
    std::string seed = kTestSeed;
    for (int i = 1; i <= 20; ++i)
    {
        seed += "user u" + std::to_string(i) + " \"U" + std::to_string(i) + "\"\n";
    }
    seed +=
        "friends alice u5\n"
        "stat Wins int\n"
        "stat Rating float default=1500\n"
        "stat PlayRate avgrate\n"
        "achievement FirstWin \"First Win\" \"Win a match.\"\n"
        "achievement Veteran \"Veteran\" \"Play ten matches.\"\n";
    return seed;
}

// Makes an entry of the integer type. The type travels with the value and is checked against the
// catalog, so the tests for refused stores use this helper on a float statistic on purpose.
StatEntry IntStat(const std::string& name, int32_t value)
{
    StatEntry stat;
    stat.name = name;
    stat.type = StatType::Int;
    stat.intValue = value;
    return stat;
}

StatEntry FloatStat(const std::string& name, float value)
{
    StatEntry stat;
    stat.name = name;
    stat.type = StatType::Float;
    stat.floatValue = value;
    return stat;
}

// Returns a pointer into the answer, or null if the name isn't listed. The answer has to outlive
// the pointer; calling this on a temporary works only while the result is used within the same
// full expression.
const StatEntry* FindStat(const UserStatsAnswer& answer, const std::string& name)
{
    for (const StatEntry& stat : answer.stats)
    {
        if (stat.name == name)
        {
            return &stat;
        }
    }
    return nullptr;
}

// Follows the same rule as FindStat: the pointer belongs to the answer and is null for a name not
// listed.
const AchievementEntry* FindAchievement(const UserStatsAnswer& answer, const std::string& name)
{
    for (const AchievementEntry& entry : answer.achievements)
    {
        if (entry.name == name)
        {
            return &entry;
        }
    }
    return nullptr;
}

// GoogleTest builds a new fixture for each test, so each one begins with its own service, the
// catalog from StatsSeed, and alice and bob logged in. The static helpers send one request and
// turn a missing answer into a plain value, which keeps the tests free of checks on empty
// optionals.
class OnlineUserStatsTest : public ::testing::Test
{
protected:
    OnlineUserStatsTest() : m_service(StatsSeed()) {}

    void SetUp() override
    {
        // The start and the logins stand here and not in the constructor because ASSERT macros
        // return from the function, which a constructor doesn't allow.
        std::string error;
        ASSERT_TRUE(m_service.Start(error)) << error;
        ASSERT_TRUE(LogIn(m_alice, "alice"));
        ASSERT_TRUE(LogIn(m_bob, "bob"));
    }
    // Reports success as a bool so that callers can stop with ASSERT_TRUE. Only a login answered
    // with OK records the id in m_ids, which Rows needs later to turn ids back into names.
    bool LogIn(RawClient& client, const std::string& name)
    {
        // Login is tried only after a successful Connect; otherwise the empty optional leads to
        // the false return below.
        const auto hello = client.Connect(m_service.Port()) ? client.Login(name) : std::nullopt;
        if (hello && hello->result == CallResult::OK)
        {
            m_ids[name] = hello->steamId;
            return true;
        }
        return false;
    }
    // No answer at all is reported as AccessDenied with empty lists, so a check for OK fails on a
    // lost connection.
    static UserStatsAnswer Current(RawClient& client)
    {
        return client
            .Call<UserStatsAnswer>(FrameKind::RequestCurrentStats, RequestCurrentStatsRequest{})
            .value_or(UserStatsAnswer{CallResult::AccessDenied, 0, {}, {}});
    }
    // AccessDenied again stands for a missing answer. It differs from the InvalidParam that the
    // tests of refused stores expect, so a dropped connection can't pass for a refusal.
    static CallResult Store(RawClient& client, const StoreStatsRequest& request)
    {
        const auto answer = client.Call<ResultAnswer>(FrameKind::StoreStats, request);
        return answer ? answer->result : CallResult::AccessDenied;
    }
    // Sort method 2 puts the highest score first and 1 the lowest. With create false both the sort
    // and the last field are sent as 0, as the request is then a pure lookup.
    static FindLeaderboardAnswer Find(RawClient& client, const std::string& name, bool create,
                                      uint32_t sort = 2)
    {
        return client
            .Call<FindLeaderboardAnswer>(
                FrameKind::FindLeaderboard,
                FindLeaderboardRequest{name, create, create ? sort : 0, create ? 1u : 0u})
            .value_or(FindLeaderboardAnswer{});
    }
    static UploadScoreAnswer Upload(RawClient& client, uint64_t board, UploadMethod method,
                                    int32_t score, std::vector<int32_t> details = {})
    {
        return client
            .Call<UploadScoreAnswer>(FrameKind::UploadLeaderboardScore,
                                     UploadScoreRequest{board, method, score, std::move(details)})
            .value_or(UploadScoreAnswer{});
    }
    // For Global the range is in ranks counted from 1, and for AroundUser in steps from the
    // caller's own rank, where negative numbers lie above it. Both ends are included.
    static DownloadEntriesAnswer Download(RawClient& client, uint64_t board,
                                          LeaderboardRequest request, int32_t first, int32_t last)
    {
        return client
            .Call<DownloadEntriesAnswer>(FrameKind::DownloadLeaderboardEntries,
                                         DownloadEntriesRequest{board, request, first, last})
            .value_or(DownloadEntriesAnswer{CallResult::AccessDenied, 0, {}});
    }
    // "name:rank:score" of each row.
    std::vector<std::string> Rows(const DownloadEntriesAnswer& answer)
    {
        std::vector<std::string> rows;
        for (const LeaderboardEntry& entry : answer.entries)
        {
            std::string name = "?";
            // m_ids maps names to ids, so the name is found by scanning the values. A user who
            // never logged in through LogIn shows as "?" in the row.
            for (const auto& [user, id] : m_ids)
            {
                name = id == entry.userId ? user : name;
            }
            rows.push_back(name + ":" + std::to_string(entry.rank) + ":" +
                           std::to_string(entry.score));
        }
        return rows;
    }

    // Members are destroyed in reverse order, so with the service declared first the clients are
    // gone before it.
    InProcessService m_service;
    RawClient m_alice;
    RawClient m_bob;
    std::map<std::string, uint64_t> m_ids;
};

// Stores values, restarts the service on the same data and reads them back. On the way it checks
// that a user who has stored nothing still gets the full catalog with its defaults.
TEST_F(OnlineUserStatsTest, StatisticsAndAchievementsLastAcrossARestart)
{
    UserStatsAnswer fresh = Current(m_alice);
    ASSERT_EQ(fresh.result, CallResult::OK);
    EXPECT_EQ(fresh.userId, m_ids["alice"]);
    ASSERT_EQ(fresh.stats.size(), 3u);
    EXPECT_EQ(FindStat(fresh, "Rating")->floatValue, 1500.0f);  // the catalog's default
    EXPECT_EQ(FindStat(fresh, "Wins")->intValue, 0);
    ASSERT_NE(FindAchievement(fresh, "FirstWin"), nullptr);
    EXPECT_FALSE(FindAchievement(fresh, "FirstWin")->achieved);
    EXPECT_EQ(FindAchievement(fresh, "FirstWin")->displayName, "First Win");
    EXPECT_EQ(FindAchievement(fresh, "FirstWin")->description, "Win a match.");

    StatEntry rate;
    rate.name = "PlayRate";
    rate.type = StatType::AverageRate;
    // The two parts of an average rate are stored as they are, and both must come back. Keeping
    // only the quotient, 4 per 3600, would lose what is needed to add later sessions.
    rate.count = 4.0;
    rate.length = 3600.0;
    // Read before the store, from the clock the service itself uses. That clock moves on only
    // through Advance in these tests, so the unlock time can be compared exactly.
    const uint32_t storedAt = static_cast<uint32_t>(m_service.Clock().NowSeconds());
    ASSERT_EQ(Store(m_alice, {{IntStat("Wins", 3), FloatStat("Rating", 1612.5f), rate},
                              {{"FirstWin", true}}}),
              CallResult::OK);
    // Achieved again later: the first time stays.
    m_service.Clock().Advance(2000);
    // The empty statistics list leaves the stored statistics alone: Wins is still 3 after the
    // restart. Setting an achievement that is already set succeeds but must not renew its time.
    ASSERT_EQ(Store(m_alice, {{}, {{"FirstWin", true}}}), CallResult::OK);

    // A new service over the same data folder.
    m_alice.Close();
    m_bob.Close();
    m_service.Stop();
    std::string error;
    ASSERT_TRUE(m_service.Start(error)) << error;
    ASSERT_TRUE(LogIn(m_alice, "alice"));
    const UserStatsAnswer back = Current(m_alice);
    ASSERT_EQ(back.result, CallResult::OK);
    EXPECT_EQ(FindStat(back, "Wins")->intValue, 3);
    EXPECT_EQ(FindStat(back, "Rating")->floatValue, 1612.5f);
    EXPECT_EQ(FindStat(back, "PlayRate")->count, 4.0);
    EXPECT_EQ(FindStat(back, "PlayRate")->length, 3600.0);
    EXPECT_TRUE(FindAchievement(back, "FirstWin")->achieved);
    // Had the second store written its own time, this would be later than storedAt, because the
    // clock was advanced in between.
    EXPECT_EQ(FindAchievement(back, "FirstWin")->unlockTime, storedAt);
    EXPECT_FALSE(FindAchievement(back, "Veteran")->achieved);

    // Cleared: no time.
    ASSERT_EQ(Store(m_alice, {{}, {{"FirstWin", false}}}), CallResult::OK);
    const UserStatsAnswer cleared = Current(m_alice);
    EXPECT_FALSE(FindAchievement(cleared, "FirstWin")->achieved);
    EXPECT_EQ(FindAchievement(cleared, "FirstWin")->unlockTime, 0u);
}

TEST_F(OnlineUserStatsTest, StoresOutsideTheCatalogAreRefusedWhole)
{
    struct Case
    {
        const char* name;
        StoreStatsRequest request;
    };
    // Most rows begin with a valid entry for Wins, and the last one also sets a real achievement
    // before the unknown one. A service that wrote entries as it checked them would leave those
    // behind.
    const Case cases[] = {
        {"an unknown statistic", {{IntStat("Wins", 1), IntStat("Losses", 1)}, {}}},
        {"an int written as a float", {{IntStat("Wins", 1), FloatStat("Wins", 2.0f)}, {}}},
        {"a float written as an int", {{IntStat("Rating", 1)}, {}}},
        {"an unknown achievement", {{IntStat("Wins", 1)}, {{"FirstWin", true}, {"Nope", true}}}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Store(m_alice, c.request), CallResult::InvalidParam) << c.name;
    }
    // Read once after all the rows: Wins still at 0 and FirstWin still locked mean that no part of
    // a refused request was stored.
    const UserStatsAnswer after = Current(m_alice);
    EXPECT_EQ(FindStat(after, "Wins")->intValue, 0);
    EXPECT_FALSE(FindAchievement(after, "FirstWin")->achieved);

    // What no reader takes: a 129-byte name, a float that is not finite.
    const std::string longName(kMaxStatNameBytes + 1, 'w');
    std::vector<uint8_t> body;
    // The writer applies the same limits as the reader and refuses to build such a body. To test
    // the service's own check, the bytes below are put together by hand.
    EXPECT_FALSE(WriteBody(body, StoreStatsRequest{{IntStat(longName, 1)}, {}}));
    EXPECT_FALSE(WriteBody(
        body,
        StoreStatsRequest{{FloatStat("Rating", std::numeric_limits<float>::infinity())}, {}}));
    base::ByteWriter raw(body);
    // The body lists one statistic, as its name length, name, type and value, and then no
    // achievements. Only the 129-byte name breaks a rule.
    raw.WriteU32(1);
    raw.WriteU32(static_cast<uint32_t>(longName.size()));
    raw.WriteBytes({reinterpret_cast<const uint8_t*>(longName.data()), longName.size()});
    raw.WriteU32(0);
    raw.WriteI32(1);
    raw.WriteU32(0);
    // A body that can't be read costs only this one request. The same connection is used again
    // below and still gets answers.
    EXPECT_EQ(m_alice.ErrorOf(m_alice.SendCall(FrameKind::StoreStats, body)), FrameError::BadBody);
    // The writer keeps referring to this vector, so clearing it is enough to start the next body
    // with the same writer.
    body.clear();
    raw.WriteU32(1);
    raw.WriteU32(6);
    raw.WriteBytes({reinterpret_cast<const uint8_t*>("Rating"), 6});
    raw.WriteU32(1);
    raw.WriteU32(0x7FC00000);  // a NaN
    raw.WriteU32(0);
    EXPECT_EQ(m_alice.ErrorOf(m_alice.SendCall(FrameKind::StoreStats, body)), FrameError::BadBody);
    // A name of exactly 128 bytes is read (and refused as unknown).
    EXPECT_EQ(Store(m_alice, {{IntStat(std::string(kMaxStatNameBytes, 'w'), 1)}, {}}),
              CallResult::InvalidParam);
}

TEST_F(OnlineUserStatsTest, EachConnectionWritesOnlyItsOwnUser)
{
    // A store request has no field for a user; the service takes the user from the login of the
    // connection. Alice's values must stay untouched by what bob sends.
    ASSERT_EQ(Store(m_bob, {{IntStat("Wins", 9)}, {{"Veteran", true}}}), CallResult::OK);
    EXPECT_EQ(FindStat(Current(m_alice), "Wins")->intValue, 0);
    EXPECT_FALSE(FindAchievement(Current(m_alice), "Veteran")->achieved);

    // Reading is different from writing: this request names a user, and any values it returns are
    // that user's.
    const auto bobs = m_alice.Call<UserStatsAnswer>(FrameKind::RequestUserStats,
                                                    RequestUserStatsRequest{m_ids["bob"]});
    ASSERT_TRUE(bobs);
    EXPECT_EQ(bobs->result, CallResult::OK);
    EXPECT_EQ(bobs->userId, m_ids["bob"]);
    EXPECT_EQ(FindStat(*bobs, "Wins")->intValue, 9);
    EXPECT_TRUE(FindAchievement(*bobs, "Veteran")->achieved);

    // A user who stored nothing, and an id that is no user: Fail, nothing listed.
    for (const uint64_t other : {m_ids["bob"] + 1, uint64_t{12345}})
    {
        // Asking for one's own statistics returns the defaults when nothing is stored, as alice's
        // reads above show. Asking by id for a user without stored values gives Fail instead, the
        // same as for an unknown id.
        const auto none = m_alice.Call<UserStatsAnswer>(FrameKind::RequestUserStats,
                                                        RequestUserStatsRequest{other});
        ASSERT_TRUE(none);
        EXPECT_EQ(none->result, CallResult::Fail);
        EXPECT_TRUE(none->stats.empty());
    }
}

TEST_F(OnlineUserStatsTest, BoardsAreFoundOrMadeOnceByName)
{
    // A lookup without create must not leave a board behind, so the first real creation is the
    // next call.
    EXPECT_FALSE(Find(m_alice, "Wins_1v1", false).found);
    const FindLeaderboardAnswer made = Find(m_alice, "Wins_1v1", true);
    ASSERT_TRUE(made.found);
    EXPECT_NE(made.board, 0u);
    EXPECT_EQ(made.sortMethod, 2u);
    // Found again under its first sort method, by anyone.
    const FindLeaderboardAnswer again = Find(m_bob, "Wins_1v1", true, 1);
    EXPECT_EQ(again.board, made.board);
    EXPECT_EQ(again.sortMethod, 2u);
    EXPECT_EQ(Find(m_bob, "Wins_1v1", false).board, made.board);

    // Names of 128 bytes are taken, 129 are refused by both sides.
    EXPECT_TRUE(Find(m_alice, std::string(kMaxLeaderboardNameBytes, 'n'), true).found);
    const std::string longName(kMaxLeaderboardNameBytes + 1, 'n');
    std::vector<uint8_t> body;
    EXPECT_FALSE(WriteBody(body, FindLeaderboardRequest{longName, true, 2, 1}));
    base::ByteWriter raw(body);
    // The fields follow the order of FindLeaderboardRequest: the name with its length, the create
    // flag as one byte, then two numbers. The length is the only thing wrong with it.
    raw.WriteU32(static_cast<uint32_t>(longName.size()));
    raw.WriteBytes({reinterpret_cast<const uint8_t*>(longName.data()), longName.size()});
    raw.WriteU8(1);
    raw.WriteU32(2);
    raw.WriteU32(1);
    EXPECT_EQ(m_alice.ErrorOf(m_alice.SendCall(FrameKind::FindLeaderboard, body)),
              FrameError::BadBody);

    // A board that does not exist: downloads and uploads fail.
    EXPECT_EQ(Download(m_alice, 999, LeaderboardRequest::Global, 1, 10).result, CallResult::Fail);
    EXPECT_FALSE(Upload(m_alice, 999, UploadMethod::ForceUpdate, 5).success);
}

TEST_F(OnlineUserStatsTest, RanksKeepBestForceAndTies)
{
    // Made with the default sort method, so the highest score ranks first.
    const uint64_t board = Find(m_alice, "Score", true).board;
    const UploadScoreAnswer first = Upload(m_alice, board, UploadMethod::KeepBest, 100);
    EXPECT_TRUE(first.success);
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(first.rankNew, 1);
    // A previous rank of 0 means the user had no entry on the board before.
    EXPECT_EQ(first.rankPrevious, 0);
    const UploadScoreAnswer bobs = Upload(m_bob, board, UploadMethod::KeepBest, 200);
    // Bob's 200 passes alice's 100, so she falls to rank 2 without uploading anything.
    EXPECT_EQ(bobs.rankNew, 1);
    EXPECT_EQ(Rows(Download(m_alice, board, LeaderboardRequest::Global, 1, 10)),
              (std::vector<std::string>{"bob:1:200", "alice:2:100"}));
    EXPECT_EQ(Rows(Download(m_bob, board, LeaderboardRequest::Global, 1, 10)),
              (std::vector<std::string>{"bob:1:200", "alice:2:100"}));

    struct Case
    {
        const char* name;
        UploadMethod method;
        int32_t score;
        // The score the answer must carry, which is the one kept on the board and not always the
        // one sent.
        int32_t stored;
        bool changed;
        int32_t rankNew;
        int32_t rankPrevious;
    };
    // The rows run in order on one board and build on each other. Alice's score goes from 100 to
    // 100, 100, 50 and 300 while bob stays at 200, so only the last row lifts her from rank 2 to
    // 1. A score that KeepBest turns down still counts as a success, with changed set to false.
    // Moving or removing a row alters what the later ones start from.
    const Case cases[] = {
        {"a worse score kept out", UploadMethod::KeepBest, 50, 100, false, 2, 2},
        {"an equal score kept out", UploadMethod::KeepBest, 100, 100, false, 2, 2},
        {"a worse score forced in", UploadMethod::ForceUpdate, 50, 50, true, 2, 2},
        {"a better score kept", UploadMethod::KeepBest, 300, 300, true, 1, 2},
    };
    for (const Case& c : cases)
    {
        const UploadScoreAnswer answer = Upload(m_alice, board, c.method, c.score);
        EXPECT_TRUE(answer.success) << c.name;
        EXPECT_EQ(answer.board, board) << c.name;
        EXPECT_EQ(answer.score, c.stored) << c.name;
        EXPECT_EQ(answer.changed, c.changed) << c.name;
        EXPECT_EQ(answer.rankNew, c.rankNew) << c.name;
        EXPECT_EQ(answer.rankPrevious, c.rankPrevious) << c.name;
    }

    // Ties: the score set first ranks first; set in the same second, the lower user id first.
    // An ascending board puts the lowest score first.
    const uint64_t times = Find(m_alice, "Time", true, 1).board;
    RawClient carol;
    RawClient dave;
    ASSERT_TRUE(LogIn(carol, "carol"));
    ASSERT_TRUE(LogIn(dave, "dave"));
    // Carol uploads before bob, but the clock stands still between the two, so both scores have
    // the same time and bob's lower id puts him ahead.
    Upload(carol, times, UploadMethod::KeepBest, 70);
    Upload(m_bob, times, UploadMethod::KeepBest, 70);
    // Gives alice's 70 a later time than the other two. Her id is lower than theirs, so her place
    // behind them shows that time is compared before id.
    m_service.Clock().Advance(1500);
    Upload(m_alice, times, UploadMethod::KeepBest, 70);
    Upload(dave, times, UploadMethod::KeepBest, 65);
    EXPECT_EQ(Rows(Download(m_alice, times, LeaderboardRequest::Global, 1, 10)),
              (std::vector<std::string>{"dave:1:65", "bob:2:70", "carol:3:70", "alice:4:70"}));
    // A page cut from the middle keeps the ranks of the whole board; they don't start again at 1.
    EXPECT_EQ(Rows(Download(m_alice, times, LeaderboardRequest::Global, 2, 3)),
              (std::vector<std::string>{"bob:2:70", "carol:3:70"}));
}

TEST_F(OnlineUserStatsTest, PagesAroundTheUserAndOfFriends)
{
    const uint64_t board = Find(m_alice, "Kills", true).board;
    // u1 to u20 score 10 to 200: u20 ranks first.
    std::vector<RawClient> others(20);
    for (int i = 0; i < 20; ++i)
    {
        const std::string name = "u" + std::to_string(i + 1);
        ASSERT_TRUE(LogIn(others[static_cast<size_t>(i)], name));
        // User number i scores i times 10, so the steps of 10 leave room to place alice and bob
        // between two of them.
        Upload(others[static_cast<size_t>(i)], board, UploadMethod::KeepBest, (i + 1) * 10);
    }
    // Eleven scores end up above 105: u11 to u20 with 110 to 200, and bob's 195. The rank of 12
    // holds once bob has uploaded too.
    Upload(m_alice, board, UploadMethod::KeepBest, 105);  // rank 12
    Upload(m_bob, board, UploadMethod::KeepBest, 195);    // rank 2

    struct Case
    {
        const char* name;
        LeaderboardRequest request;
        int32_t first;
        int32_t last;
        std::vector<std::string> rows;
    };
    // Alice is at rank 12 of 22 entries. Steps -2 to 2 therefore give ranks 10 to 14, and 9 to 20
    // would give 21 to 32, of which only 21 and 22 exist. The friends page isn't limited by its
    // range of 0 to 0, and its rows carry their ranks on the whole board, so u5 is at 18 and not
    // at 3. Rank 23 lies just past the last entry, which gives an empty page and no error.
    const Case cases[] = {
        {"two either side",
         LeaderboardRequest::AroundUser,
         -2,
         2,
         {"u12:10:120", "u11:11:110", "alice:12:105", "u10:13:100", "u9:14:90"}},
        {"only above", LeaderboardRequest::AroundUser, -2, -1, {"u12:10:120", "u11:11:110"}},
        {"only below, skipping one",
         LeaderboardRequest::AroundUser,
         2,
         3,
         {"u9:14:90", "u8:15:80"}},
        {"the user alone", LeaderboardRequest::AroundUser, 0, 0, {"alice:12:105"}},
        {"cut at the bottom", LeaderboardRequest::AroundUser, 9, 20, {"u2:21:20", "u1:22:10"}},
        {"the user and friends (bob, u5; carol only asked)",
         LeaderboardRequest::Friends,
         0,
         0,
         {"bob:2:195", "alice:12:105", "u5:18:50"}},
        {"past the end", LeaderboardRequest::Global, 23, 30, {}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Rows(Download(m_alice, board, c.request, c.first, c.last)), c.rows) << c.name;
    }
    // Near the top the page is cut; a user without an entry gets none.
    EXPECT_EQ(Rows(Download(m_bob, board, LeaderboardRequest::AroundUser, -3, 1)),
              (std::vector<std::string>{"u20:1:200", "bob:2:195", "u19:3:190"}));
    RawClient carol;
    ASSERT_TRUE(LogIn(carol, "carol"));
    EXPECT_TRUE(Download(carol, board, LeaderboardRequest::AroundUser, -2, 2).entries.empty());
    EXPECT_TRUE(Download(carol, board, LeaderboardRequest::Friends, 0, 0).entries.empty());

    // Ranges the reader refuses: a global one from 0, one reversed, one over 500 ranks.
    for (const DownloadEntriesRequest& bad :
         {DownloadEntriesRequest{board, LeaderboardRequest::Global, 0, 10},
          DownloadEntriesRequest{board, LeaderboardRequest::AroundUser, 2, -2},
          DownloadEntriesRequest{board, LeaderboardRequest::Global, 1, 501}})
    {
        std::vector<uint8_t> body;
        // Both ends count, so 1 to 501 spans 501 ranks, one more than allowed. These ranges are
        // stopped while the body is written and are not sent.
        EXPECT_FALSE(WriteBody(body, bad));
    }
}

TEST_F(OnlineUserStatsTest, SixtyFourDetailsTravelAndSixtyFiveDoNot)
{
    const uint64_t board = Find(m_alice, "Detailed", true).board;
    std::vector<int32_t> details(kMaxLeaderboardDetails);
    for (size_t i = 0; i < details.size(); ++i)
    {
        // Gives each detail its own value, so a lost, swapped or shortened one would be noticed.
        // The largest in size, 63 times 1000003, is about 63 million and fits well within 32 bits.
        details[i] = static_cast<int32_t>(i) * -1000003;
    }
    ASSERT_TRUE(Upload(m_alice, board, UploadMethod::ForceUpdate, 7, details).success);
    const DownloadEntriesAnswer down = Download(m_alice, board, LeaderboardRequest::Global, 1, 1);
    ASSERT_EQ(down.entries.size(), 1u);
    EXPECT_EQ(down.entries[0].details, details);

    details.push_back(65);
    std::vector<uint8_t> body;
    EXPECT_FALSE(WriteBody(body, UploadScoreRequest{board, UploadMethod::ForceUpdate, 8, details}));
    base::ByteWriter raw(body);
    // Follows the order of UploadScoreRequest: board, method, score, the number of details and the
    // details. The count matches what follows, so 65 being over the limit is the only reason to
    // refuse it.
    raw.WriteU64(board);
    raw.WriteU32(2);
    raw.WriteI32(8);
    raw.WriteU32(static_cast<uint32_t>(details.size()));
    for (const int32_t value : details)
    {
        raw.WriteI32(value);
    }
    EXPECT_EQ(m_alice.ErrorOf(m_alice.SendCall(FrameKind::UploadLeaderboardScore, body)),
              FrameError::BadBody);
    // The refused upload carried a score of 8 with a method that overwrites. Finding 7 shows that
    // nothing of it reached the board.
    EXPECT_EQ(Download(m_alice, board, LeaderboardRequest::Global, 1, 1).entries[0].score, 7);
}

// The players online are the users logged in: each counts once, and one who goes is gone.
TEST_F(OnlineUserStatsTest, NumberOfCurrentPlayersCountsLoggedInUsers)
{
    const auto count = [](RawClient& client)
    {
        const auto answer = client.Call<NumberOfCurrentPlayersAnswer>(
            FrameKind::GetNumberOfCurrentPlayers, NumberOfCurrentPlayersRequest{});
        // The count is widened so that -1 can stand for a missing answer without being mistaken
        // for a real number of players.
        return answer ? static_cast<int64_t>(answer->players) : -1;
    };
    // Alice and bob, both logged in by SetUp.
    EXPECT_EQ(count(m_alice), 2);

    // A connection not logged in counts for nothing, and cannot ask.
    RawClient stranger;
    ASSERT_TRUE(stranger.Connect(m_service.Port()));
    // Sent on a connection that never logged in, so the expected answer is an error frame and not
    // a count.
    EXPECT_EQ(stranger.ErrorOf(stranger.Send(FrameKind::GetNumberOfCurrentPlayers,
                                             NumberOfCurrentPlayersRequest{})),
              FrameError::NotLoggedIn);
    RawClient carol;
    ASSERT_TRUE(LogIn(carol, "carol"));
    EXPECT_EQ(count(m_alice), 3);

    // Bob logging in a second time replaces his first connection.
    RawClient bobAgain;
    ASSERT_TRUE(LogIn(bobAgain, "bob"));
    // Still alice, bob and carol: the number follows users and not connections.
    EXPECT_EQ(count(bobAgain), 3);

    // Bob going away reaches alice, his friend, as offline; then he is not counted. The notices
    // of his second login come first: take every notice queued so far, then wait for the one
    // that says he went offline.
    ASSERT_TRUE(m_alice.Sync());
    m_alice.DropNotices();
    bobAgain.Close();
    std::optional<PersonaChangedNotice> gone;
    // Other notices may arrive before the one wanted, so each is tested for the offline flag. The
    // loop also ends when no further notice comes, and the assertion after it then fails instead
    // of the test waiting for ever.
    do
    {
        gone = m_alice.NextNotice<PersonaChangedNotice>();
    } while (gone && (gone->changeFlags & kPersonaChangeGoneOffline) == 0);
    ASSERT_TRUE(gone.has_value());
    // Alice and carol remain. The count is reliable only after the notice, as the service learns
    // of the closed connection some time after Close returns.
    EXPECT_EQ(count(m_alice), 2);
}

TEST_F(OnlineUserStatsTest, OnlyModeratorsPostToTheChatBanBoards)
{
    RawClient carol;
    ASSERT_TRUE(LogIn(carol, "carol"));
    struct Case
    {
        // Points to clients owned by the fixture or the test, since each row has to act through a
        // connection that is already logged in.
        RawClient* client;
        const char* who;
        const char* board;
        bool stored;
    };
    // Carol is the moderator among these three. The guarded boards are those like Chat_1 and
    // Chat_12; Chatter lacks the underscore and chat_1 differs in case, so alice may post to both.
    const Case cases[] = {
        {&m_alice, "alice", "Chat_1", false}, {&carol, "carol", "Chat_1", true},
        {&m_bob, "bob", "Chat_12", false},    {&m_alice, "alice", "Chatter", true},
        {&m_alice, "alice", "chat_1", true},
    };
    for (const Case& c : cases)
    {
        // Anyone may create or find a guarded board. Only the upload is checked, which is why the
        // lookup must succeed even for a user whose post is then refused.
        const FindLeaderboardAnswer board = Find(*c.client, c.board, true);
        ASSERT_TRUE(board.found) << c.who << " " << c.board;
        const UploadScoreAnswer answer =
            Upload(*c.client, board.board, UploadMethod::ForceUpdate, 0, {42, 0});
        EXPECT_EQ(answer.success, c.stored) << c.who << " " << c.board;
        // The answer alone isn't trusted: the board is read back, and the user's entry must be
        // present exactly when the upload reported success.
        const DownloadEntriesAnswer rows =
            Download(*c.client, board.board, LeaderboardRequest::Global, 1, 10);
        bool found = false;
        for (const LeaderboardEntry& entry : rows.entries)
        {
            found = found || entry.userId == m_ids[c.who];
        }
        EXPECT_EQ(found, c.stored) << c.who << " " << c.board;
    }
}
}  // namespace
