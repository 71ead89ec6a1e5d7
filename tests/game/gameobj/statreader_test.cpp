// The statistics reader of a network match: which players it asks for, how answers finish or
// fail it, and the session waiting in LOAD_Stats until it is done.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/gameobj/gameobj.h"
#include "game/game/src/gameobj/network/statreader.h"
#include "game/game/src/gameobj/sync/echosynchronization.h"
#include "game/gameobj/gameobjtestsupport.h"

namespace
{
// Answers from its public fields, which a test sets before starting the reader. A user listed in
// `unreadable` fails all three Read calls, while `asked` and `sizes` log the requests made.
class FakeStatistics : public StatReader::Service
{
public:
    bool GetMatchRecord(int32_t& type, bool& isOnline) const override
    {
        // Both outputs are filled even when the call reports that there is no record.
        type = matchType;
        isOnline = online;
        return hasRecord;
    }
    uint64_t RequestUserStats(uint64_t userId) override
    {
        asked.push_back(userId);
        // The request id is derived from the user, 1002 for user 2, so that Received can build the
        // matching answer without looking it up.
        return 1000 + userId;
    }
    bool ReadRaceRating(uint64_t userId, uint8_t, float& rating) override
    {
        rating = 1200.0f + static_cast<float>(userId);
        return unreadable.count(userId) == 0;
    }
    bool ReadRankedStats(uint64_t userId, int32_t sizeIndex, uint8_t,
                         StatReader::RankedStats& out) override
    {
        sizes.push_back(sizeIndex);
        // User 1 gets 10 rank points, which lets a test tell whose record was read. The values are
        // written even when the read then fails.
        out = {static_cast<int32_t>(userId) * 10, 1500.0f};
        return unreadable.count(userId) == 0;
    }
    bool ReadSurvivalStats(uint64_t userId) override { return unreadable.count(userId) == 0; }
    uint64_t StoreLocalPendingResult(uint64_t, int32_t) override { return store; }

    int32_t matchType = StatReader::kOneAgainstOne;
    bool online = true;
    bool hasRecord = true;
    // By default storing yields no request to wait for. Any other value makes the reader await one
    // more answer.
    uint64_t store = StatReader::kNoRequest;
    std::set<uint64_t> unreadable;
    std::vector<uint64_t> asked;
    std::vector<int32_t> sizes;
};

// Builds four players with user ids 1 to 4: the local human, a remote human, a remote computer and
// an observer. All four carry an id, so a test that expects only 1 and 2 to be asked for shows
// that the kind decides.
GameInfo Match(uint32_t type)
{
    GameInfo info;
    info.SetGameType(type);
    info.SetPlayerCount(4);
    const GameInfo::PlayerKind kinds[] = {GameInfo::LocalHuman, GameInfo::RemoteHuman,
                                          GameInfo::RemoteComputer, GameInfo::RemoteObserver};
    for (size_t i = 0; i < 4; ++i)
    {
        info.GetPlayer(i).kind = kinds[i];
        info.GetPlayer(i).userId = i + 1;
        info.GetPlayer(i).name = u"P";
    }
    return info;
}

// The answer to the request made for `user`. Its id must follow the same 1000 + user rule as
// RequestUserStats, or the reader will not find it pending.
StatReader::Event Received(uint64_t user, bool success = true)
{
    return {StatReader::kUserStatsReceived, 1000 + user, user, success};
}
}  // namespace

TEST(StatReaderTest, WhoIsAskedForAndWhenTheReaderIsDoneAtOnce)
{
    struct Case
    {
        const char* what;
        uint32_t type;
        int32_t matchType;
        bool online;
        bool hasRecord;
        StatReader::State state;
        std::vector<uint64_t> asked;
    };
    // The first two rows are online with a record, so the game type alone settles them. The next
    // two each switch off one condition of the ranked row. The survival row asks for the local
    // player only.
    const Case cases[] = {
        {"a single-player match", GT_SINGLEPLAYER_SKIRMISH, 1, true, true, StatReader::kDone, {}},
        {"a campaign", GT_MULTIPLAYER_CAMPAIGN, 1, true, true, StatReader::kDone, {}},
        {"a local-network match", GT_MULTIPLAYER_SKIRMISH, 1, false, true, StatReader::kDone, {}},
        {"no match record", GT_MULTIPLAYER_SKIRMISH, 1, true, false, StatReader::kFailed, {}},
        {"a ranked match", GT_MULTIPLAYER_SKIRMISH, 1, true, true, StatReader::kReading, {1, 2}},
        {"a survival match", GT_MULTIPLAYER_BASTION, 4, true, true, StatReader::kReading, {1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameInfo info = Match(c.type);
        FakeStatistics service;
        service.matchType = c.matchType;
        service.online = c.online;
        service.hasRecord = c.hasRecord;
        StatReader reader;
        reader.Start(info, &service);
        // Checked with no event delivered, so the state is the one Start itself left.
        EXPECT_EQ(reader.GetState(), c.state);
        EXPECT_EQ(service.asked, c.asked);
    }
}

TEST(StatReaderTest, AnswersFinishTheReaderAndOnlyTheLocalPlayersFailuresFailIt)
{
    GameInfo info = Match(GT_MULTIPLAYER_FFA_TEAM);
    FakeStatistics service;
    service.matchType = StatReader::kFreeForAllTeams;
    // A real request id, so storing the local result adds a third answer to wait for after those
    // of users 1 and 2.
    service.store = 77;
    StatReader reader;
    reader.Start(info, &service);
    reader.OnLeaderboardEvent(Received(9));  // a request that is not pending changes nothing
    EXPECT_EQ(reader.GetPendingCount(), 2u);
    reader.OnLeaderboardEvent(Received(2, false));  // a remote failure: not a failure
    EXPECT_EQ(reader.GetState(), StatReader::kReading);
    reader.OnLeaderboardEvent(Received(1));
    // The local player's pending result is stored, and its answer awaited.
    EXPECT_EQ(service.sizes, std::vector<int32_t>{4});
    ASSERT_NE(reader.FindStanding(1), nullptr);
    EXPECT_EQ(reader.FindStanding(1)->rankPoints, 10);
    EXPECT_EQ(reader.FindStanding(2), nullptr);
    // Both user requests are answered by now, so only store request 77 keeps the reader from being
    // done.
    EXPECT_EQ(reader.GetState(), StatReader::kReading);
    reader.OnLeaderboardEvent({StatReader::kUserStatsStored, 77, 1, false});  // traced only
    EXPECT_EQ(reader.GetState(), StatReader::kDone);

    // A local failure fails it, an unreadable local record too; a remote unreadable one not.
    struct Case
    {
        const char* what;
        StatReader::Event event;
        std::set<uint64_t> unreadable;
        int32_t matchType;
        StatReader::State state;
    };
    // Each row sends one event to a fresh reader. In the unreadable rows the answer itself
    // succeeds and the read after it fails. The remote row stays in kReading because user 1's
    // answer is still outstanding.
    const Case cases[] = {
        {"local answer failed",
         Received(1, false),
         {},
         StatReader::kCustomGame,
         StatReader::kFailed},
        {"local record unreadable", Received(1), {1}, StatReader::kCustomGame, StatReader::kFailed},
        {"remote record unreadable",
         Received(2),
         {2},
         StatReader::kCustomGame,
         StatReader::kReading},
        {"unknown match type", Received(2), {}, 9, StatReader::kFailed},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameInfo match = Match(GT_MULTIPLAYER_SKIRMISH);
        FakeStatistics statistics;
        statistics.matchType = c.matchType;
        statistics.unreadable = c.unreadable;
        StatReader custom;
        custom.Start(match, &statistics);
        custom.OnLeaderboardEvent(c.event);
        EXPECT_EQ(custom.GetState(), c.state);
    }
}

TEST(StatReaderTest, TheSessionWaitsInLoadStatsUntilTheReaderIsDone)
{
    gameobjtest::TestHost host;
    host.info = Match(GT_MULTIPLAYER_SKIRMISH);
    FakeStatistics service;
    host.statReaderService = &service;
    GameObj session(&host);
    ASSERT_TRUE(session.StartGameObj(std::make_unique<EchoSynchronization>(), nullptr, nullptr,
                                     nullptr, nullptr));
    // No statistics event arrives during these updates, so loading gets as far as LOAD_Stats and
    // must stay there.
    for (int i = 0; i < 5; ++i)
    {
        session.Update(true, false, 0.1f);
    }
    EXPECT_EQ(session.GetLoadState(), GameObj::LOAD_Stats);
    session.OnStatisticsEvent(Received(1));
    // The service keeps its default store value, so these two answers are all the reader waits
    // for.
    session.OnStatisticsEvent(Received(2));
    EXPECT_EQ(session.GetStatReader().GetState(), StatReader::kDone);
    // The reader is already done, but the load state is advanced by an update, so one more is
    // needed before checking it.
    session.Update(true, false, 0.1f);
    EXPECT_NE(session.GetLoadState(), GameObj::LOAD_Stats);
    session.ShutdownGameObj();
}
