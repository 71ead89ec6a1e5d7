// The chat ban list kept in leaderboards: passes over the boards "Chat_1", "Chat_2", ..., the
// local user's ban and unban requests, the restricted state, over a stand-in board store that
// answers every call at once and, as the online service does, takes entries from moderators only.

#include "shared/network/steam/steamchatleaderboardasync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kits/steam/steamremotestorage.h"
#include "kits/steam/steamuserstats.h"
#include "shared/network/core/chatevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/steam/steamfakes.h"
#include "support/tracecapture.h"

namespace
{
using Net::BanRecord;
using Net::SteamChatLeaderboardAsync;
using steamtest::User;

// Account ids, the part of a Steam id that ban records store; User() builds the full 64-bit id
// from one.
constexpr uint32_t kModerator = 100;  // the local user of most tests
constexpr uint32_t kOtherModerator = 101;
constexpr uint32_t kPlainUser = 102;  // not a moderator

// Server time stands still until a test moves it, so expected expiries can be computed exactly as
// Now() plus a duration.
class ServerClockUtils : public steamtest::FakeUtils
{
public:
    uint32_t GetServerRealTime() override { return serverTime; }
    int GetConnectedUniverse() override { return 1; }

    uint32_t serverTime = 1'700'000'000;
};

// Boards by name; every call completes at once. Uploads of users outside `moderators` answer
// success false and store nothing.
class FakeBanBoards : public SteamKit::OfflineUserStats
{
public:
    struct Board
    {
        // Zero means not assigned yet; Make() gives a board its handle on first use.
        SteamLeaderboard_t handle = 0;
        // Each owner has one entry, a flat list of account and expiry pairs. The map keeps owners
        // sorted, so downloads list the rows in a stable order.
        std::map<uint64_t, std::vector<int32_t>> entries;  // by owner
    };
    // One upload as it was asked for. Rejected uploads are logged too, so tests check the stored
    // result separately through RecordsOf().
    struct Upload
    {
        std::string board;
        uint64_t owner;
        std::vector<int32_t> details;
        ELeaderboardUploadScoreMethod method;
        int32_t score;
    };

    FakeBanBoards(SteamKit::CallResults& results, steamtest::FakeUser& user)
        : m_results(results), m_user(user)
    {
    }

    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        // Finds and creates are logged separately, so a test can tell a pass that only looks for a
        // board from one that adds it.
        finds.push_back(name);
        return AnswerFind(name, false);
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, ELeaderboardSortMethod sort,
                                           ELeaderboardDisplayType display) override
    {
        // Both enums are logged as their numbers, which gives lines such as "Chat_1 2 1".
        creates.push_back(std::string(name) + " " + std::to_string(sort) + " " +
                          std::to_string(display));
        return AnswerFind(name, true);
    }
    int GetLeaderboardEntryCount(SteamLeaderboard_t handle) override
    {
        const Board* board = ByHandle(handle);
        return board != nullptr ? static_cast<int>(board->entries.size()) : 0;
    }
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t handle, ELeaderboardDataRequest,
                                              int first, int last) override
    {
        // The call is begun and completed before this method returns, so the result is already
        // waiting when the job first asks for it.
        const SteamAPICall_t call = m_results.Begin(LeaderboardScoresDownloaded_t::k_iCallback);
        const Board* board = ByHandle(handle);
        // There is one row buffer for all downloads, so a new download replaces the rows of the
        // one before. The entries must be read before the next download starts.
        m_rows.clear();
        if (board != nullptr)
        {
            for (const auto& [owner, details] : board->entries)
            {
                m_rows.push_back({owner, details});
            }
        }
        // Ranks start at 1 and the range includes both ends. With 3 rows and the range 1 to 100
        // this gives min(100, 3) - 1 + 1 = 3, and an empty board gives 0 - 1 + 1 = 0. The outer
        // max keeps a range past the end from turning into a huge size in the cast below.
        const int wanted = std::max(0, std::min(last, static_cast<int>(m_rows.size())) - first + 1);
        m_rows.resize(static_cast<size_t>(wanted));
        LeaderboardScoresDownloaded_t result;
        result.m_hSteamLeaderboard = handle;
        result.m_hSteamLeaderboardEntries = ++m_downloads;
        result.m_cEntryCount = wanted;
        m_results.Complete(call, &result, sizeof(result));
        return call;
    }
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t, int index,
                                       LeaderboardEntry_t* entry, int32_t* details,
                                       int detailsMax) override
    {
        // The entries handle is ignored because only the latest rows exist. An index outside them
        // makes at() throw, which fails the test.
        const auto& [owner, values] = m_rows.at(static_cast<size_t>(index));
        entry->m_steamIDUser = CSteamID(owner);
        entry->m_nScore = 0;
        entry->m_nGlobalRank = index + 1;
        entry->m_cDetails = static_cast<int32_t>(values.size());
        // The copy stops at the caller's capacity so that a long entry cannot overrun its buffer.
        std::copy_n(values.begin(), std::min(static_cast<int>(values.size()), detailsMax), details);
        return true;
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t handle,
                                          ELeaderboardUploadScoreMethod method, int32_t score,
                                          const int32_t* details, int count) override
    {
        const SteamAPICall_t call = m_results.Begin(LeaderboardScoreUploaded_t::k_iCallback);
        // The entry belongs to whoever is the local user at this moment, which is why RunPass()
        // switches user.id before it steps the job.
        const uint64_t owner = m_user.id.ToUint64();
        std::string name;
        for (auto& [boardName, board] : boards)
        {
            // Handles are unique among the boards, so at most one name matches; an unknown handle
            // leaves the name empty.
            name = board.handle == handle ? boardName : name;
        }
        // A count of 0 gives an empty list, which is how an entry loses its last record.
        uploads.push_back(
            {name, owner, std::vector<int32_t>(details, details + count), method, score});
        LeaderboardScoreUploaded_t result;
        result.m_hSteamLeaderboard = handle;
        Board* board = ByHandle(handle);
        // A rejected upload still completes as a call. The refusal shows only in m_bSuccess, so
        // the job has to check that flag as well as the call's outcome.
        if (board != nullptr && moderators.count(m_user.id.GetAccountID()) != 0)
        {
            // An upload replaces the owner's whole entry, so the job must send the records it
            // wants to keep along with the new ones.
            board->entries[owner] = uploads.back().details;
            result.m_bSuccess = 1;
        }
        m_results.Complete(call, &result, sizeof(result));
        return call;
    }

    // An entry of `owner` holding `records`.
    void Put(const std::string& name, uint32_t owner, const std::vector<BanRecord>& records)
    {
        Board& board = Make(name);
        // A second Put for the same owner replaces his records and leaves other owners' entries
        // alone. An empty list still creates the board and an entry without records.
        std::vector<int32_t>& details = board.entries[User(owner).ToUint64()];
        details.clear();
        for (const BanRecord& record : records)
        {
            details.push_back(static_cast<int32_t>(record.first));
            // Details are signed, so an expiry above the int32 range is stored as a negative
            // number: 0xFFFFFFFF becomes -1 and reads back unchanged.
            details.push_back(static_cast<int32_t>(record.second));
        }
    }
    // The records of `owner`'s entry; none when it has none.
    std::vector<BanRecord> RecordsOf(const std::string& name, uint32_t owner) const
    {
        const auto board = boards.find(name);
        if (board == boards.end())
        {
            return {};
        }
        const auto entry = board->second.entries.find(User(owner).ToUint64());
        return entry == board->second.entries.end()
                   ? std::vector<BanRecord>{}
                   : Net::ReadBanRecords(entry->second.data(),
                                         static_cast<int32_t>(entry->second.size()));
    }

    std::map<std::string, Board> boards;
    std::set<uint32_t> moderators{kModerator, kOtherModerator};
    std::vector<std::string> finds;
    std::vector<std::string> creates;
    std::vector<Upload> uploads;
    // Makes find and create calls fail as calls, which differs from a completed call that reports
    // no such board. Downloads and uploads do not look at it.
    bool failCalls = false;

private:
    Board& Make(const std::string& name)
    {
        Board& board = boards[name];
        if (board.handle == 0)
        {
            // The new board is already in the map here, so the first one gets 0x1001 and the next
            // 0x1002. The handle stays nonzero and is kept on later calls.
            board.handle = 0x1000 + boards.size();
        }
        return board;
    }
    Board* ByHandle(SteamLeaderboard_t handle)
    {
        for (auto& [name, board] : boards)
        {
            if (board.handle == handle)
            {
                return &board;
            }
        }
        return nullptr;
    }
    SteamAPICall_t AnswerFind(const std::string& name, bool create)
    {
        const SteamAPICall_t call = m_results.Begin(LeaderboardFindResult_t::k_iCallback);
        if (failCalls)
        {
            // The caller still gets a call handle; the failure reaches it through the call's
            // result.
            m_results.Fail(call, k_ESteamAPICallFailureNetworkFailure);
            return call;
        }
        LeaderboardFindResult_t result;
        // Creation comes before the lookup, so a create request finds its own new board. A plain
        // find of a missing board leaves the handle and the found flag at their defaults.
        if (create)
        {
            Make(name);
        }
        const auto board = boards.find(name);
        if (board != boards.end())
        {
            result.m_hSteamLeaderboard = board->second.handle;
            result.m_bLeaderboardFound = 1;
        }
        m_results.Complete(call, &result, sizeof(result));
        return call;
    }

    SteamKit::CallResults& m_results;
    steamtest::FakeUser& m_user;
    std::vector<std::pair<uint64_t, std::vector<int32_t>>> m_rows;
    SteamLeaderboardEntries_t m_downloads = 0;
};

// Records what the job asks of its owner: the refreshes that tell others which accounts were
// banned or unbanned, and the channel cache lookups.
class FakeOwner : public Net::ChatBanListOwner
{
public:
    struct Refresh
    {
        std::vector<uint32_t> banned;
        std::vector<uint32_t> unbanned;
    };
    void SendBanRefresh(const std::vector<uint32_t>& banned,
                        const std::vector<uint32_t>& unbanned) override
    {
        refreshes.push_back({banned, unbanned});
    }
    void LookUpChannelCacheEntry() override { ++lookUps; }

    std::vector<Refresh> refreshes;
    int lookUps = 0;
};

// Collects each change of the restricted state in order. A repeated value in the list would mean
// an event was raised without a change.
class BanStates : public Net::ChatListener
{
public:
    void OnChatEvent(const Net::ChatEvent& event) override
    {
        if (const auto* changed = Net::EventAs<Net::BanStateChangedEvent>(event))
        {
            heard.push_back(changed->restricted);
        }
    }
    std::vector<bool> heard;
};

class SteamChatBanListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Results left by an earlier test must not reach this test's job. The fixture's members,
        // the job among them, are built before SetUp runs, so the fakes are in place from the
        // job's first step but not in its constructor.
        SteamKit::ClearQueuedCallbacks();
        SteamKit::SetUserForTesting(&user);
        SteamKit::SetFriendsForTesting(&friends);
        SteamKit::SetUtilsForTesting(&utils);
        SteamKit::SetUserStatsForTesting(&boards);
        SteamKit::SetRemoteStorageForTesting(&storage);
        user.loggedOn = true;
        user.id = User(kModerator);
    }
    void TearDown() override
    {
        // The fakes are members of the fixture and die with it, so the global pointers are cleared
        // first.
        SteamKit::SetUserForTesting(nullptr);
        SteamKit::SetFriendsForTesting(nullptr);
        SteamKit::SetUtilsForTesting(nullptr);
        SteamKit::SetUserStatsForTesting(nullptr);
        SteamKit::SetRemoteStorageForTesting(nullptr);
        SteamKit::ClearQueuedCallbacks();
    }

    // Steps `job` as `account` until it rests (a pass takes a few dozen steps at most).
    void RunPass(SteamChatLeaderboardAsync& job, uint32_t account = kModerator)
    {
        user.id = User(account);
        for (int step = 0; step < 200; ++step)
        {
            // The job waits even when it rests; it does not finish after a pass. A failed ASSERT
            // leaves only this helper, and the calling test goes on.
            ASSERT_EQ(job.Process(), Net::kJobWaiting);
            if (job.GetState() == SteamChatLeaderboardAsync::kStateIdle)
            {
                // Back to the moderator, so that a pass run as another account does not change who
                // acts in the rest of the test.
                user.id = User(kModerator);
                return;
            }
        }
        FAIL() << "the pass did not end";
    }
    // The job's next pass, after the rest.
    void RunNextPass(SteamChatLeaderboardAsync& job, uint32_t account = kModerator)
    {
        // Two clocks move together: the first one ends the job's rest, the server time ages the
        // expiries. Moving just one would either start no pass or let no ban run out.
        clock.seconds += Net::kChatBanRefreshSeconds;
        utils.serverTime += static_cast<uint32_t>(Net::kChatBanRefreshSeconds);
        user.id = User(account);
        // This step takes the job out of its rest; RunPass() then steps it until it rests again.
        job.Process();
        RunPass(job, account);
    }
    uint32_t Now() const { return utils.serverTime; }
    // Consecutive accounts with one shared expiry: Records(1000, 32) covers 1000 to 1031. The
    // default expiry of 0 marks a permanent ban.
    static std::vector<BanRecord> Records(uint32_t first, uint32_t count, uint32_t expiry = 0)
    {
        std::vector<BanRecord> records;
        for (uint32_t i = 0; i < count; ++i)
        {
            records.emplace_back(first + i, expiry);
        }
        return records;
    }

    steamtest::FakeUser user;
    steamtest::FakeFriends friends;
    ServerClockUtils utils;
    SteamKit::OfflineRemoteStorage storage;
    steamtest::CalendarClock clock;
    // Declaration order matters: the boards hold references to utils.results and user, and the job
    // to owner, so those members come first and are destroyed last.
    FakeBanBoards boards{utils.results, user};
    FakeOwner owner;
    BanStates states;
    SteamChatLeaderboardAsync job{owner};
};

TEST_F(SteamChatBanListTest, TheFirstBanCreatesBoardOneWithOneRecord)
{
    EXPECT_EQ(job.GetRestricted(), -1);
    RunPass(job);
    // Boards are looked for in order and the search ends at the first missing one, so Chat_2 is
    // not asked for. Looking alone creates nothing.
    EXPECT_EQ(boards.finds, (std::vector<std::string>{"Chat_1"}));
    EXPECT_TRUE(boards.uploads.empty());
    EXPECT_EQ(job.GetRestricted(), 0);
    // Going from unknown to not restricted counts as a change and raises one event.
    EXPECT_EQ(states.heard, (std::vector<bool>{false}));
    EXPECT_EQ(owner.lookUps, 1);

    job.BanUser(User(500).ToUint64(), 3600);  // idle: the pass starts at once
    RunPass(job);
    EXPECT_EQ(boards.creates, (std::vector<std::string>{"Chat_1 2 1"}));
    ASSERT_EQ(boards.uploads.size(), 1u);
    EXPECT_EQ(boards.uploads[0].board, "Chat_1");
    EXPECT_EQ(boards.uploads[0].method, k_ELeaderboardUploadScoreMethodForceUpdate);
    EXPECT_EQ(boards.uploads[0].score, 0);
    // The duration is stored as an absolute server time: 1'700'000'000 + 3600 = 1'700'003'600.
    EXPECT_EQ(boards.uploads[0].details,
              (std::vector<int32_t>{500, static_cast<int32_t>(Now() + 3600)}));
    ASSERT_EQ(owner.refreshes.size(), 1u);
    EXPECT_EQ(owner.refreshes[0].banned, (std::vector<uint32_t>{500}));
    EXPECT_TRUE(owner.refreshes[0].unbanned.empty());

    std::vector<Net::ChatBanListEntry> list;
    job.GetBanList(list);
    // A list entry names the banned user, the owner of the board entry that holds the ban, and the
    // expiry. The record holds just the account id, so the job rebuilds the full id.
    EXPECT_EQ(list, (std::vector<Net::ChatBanListEntry>{
                        {User(500).ToUint64(), User(kModerator).ToUint64(), Now() + 3600}}));
    EXPECT_TRUE(job.IsBannedAnywhere(500, Now()));

    // The next pass reads it back and changes nothing.
    RunNextPass(job);
    // An upload and a refresh happen only when the local user's records change, so an idle
    // moderator causes no traffic beyond reading.
    EXPECT_EQ(boards.uploads.size(), 1u);
    EXPECT_EQ(owner.refreshes.size(), 1u);
    job.GetBanList(list);
    EXPECT_EQ(list.size(), 1u);
}

// One owner's entry holds 32 records, that is 64 details. The next ban goes to the following
// board, which is created if it does not exist.
TEST_F(SteamChatBanListTest, TheThirtyThirdBanGoesToBoardTwo)
{
    struct Case
    {
        const char* name;
        bool boardTwoExists;
        std::vector<std::string> creates;
    };
    const Case cases[] = {
        {"board 2 is created as the next board", false, {"Chat_2 2 1"}},
        {"board 2 of another moderator gets a new entry", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fixture is shared by all cases, so the boards and logs are emptied, and each case
        // uses a new job that remembers nothing of the one before.
        boards.boards.clear();
        boards.creates.clear();
        boards.uploads.clear();
        boards.Put("Chat_1", kModerator, Records(1000, 32));
        if (c.boardTwoExists)
        {
            // Limits apply per owner and board: another moderator's entry does not stop the local
            // user from getting his own beside it.
            boards.Put("Chat_2", kOtherModerator, Records(2000, 1));
        }
        SteamChatLeaderboardAsync banner(owner);
        banner.BanUser(3000, 0);  // a bare account id
        RunPass(banner);
        EXPECT_EQ(boards.creates, c.creates);
        ASSERT_EQ(boards.uploads.size(), 1u);
        EXPECT_EQ(boards.uploads[0].board, "Chat_2");
        EXPECT_EQ(boards.RecordsOf("Chat_2", kModerator), (std::vector<BanRecord>{{3000, 0}}));
        // The full entry on board 1 stays as it was; the single upload above went to board 2.
        EXPECT_EQ(boards.RecordsOf("Chat_1", kModerator), Records(1000, 32));
        EXPECT_TRUE(banner.IsBannedAnywhere(3000, Now()));
    }
}

// Between bans the later expiry wins, and permanent beats any timed one. Between a ban and an
// unban the last request wins. The same rule for bans applies when a request meets a record
// already stored.
TEST_F(SteamChatBanListTest, RequestsForOneAccountMerge)
{
    const uint32_t hour = 3600;
    struct Case
    {
        const char* name;
        std::vector<BanRecord> existing;  // the local user's record of account 500, if any
        std::vector<std::pair<bool, uint32_t>> requests;  // (ban, duration)
        std::vector<BanRecord> stored;                    // with expiries relative to now
    };
    const Case cases[] = {
        {"a longer duration wins", {}, {{true, hour}, {true, 5 * hour}}, {{500, 5 * hour}}},
        {"a shorter one changes nothing", {}, {{true, 5 * hour}, {true, hour}}, {{500, 5 * hour}}},
        {"a permanent one after a timed one", {}, {{true, hour}, {true, 0}}, {{500, 0}}},
        {"a timed one after a permanent one", {}, {{true, 0}, {true, hour}}, {{500, 0}}},
        {"an unban replaces a ban", {}, {{true, hour}, {false, 0}}, {}},
        {"a ban replaces an unban", {}, {{false, 0}, {true, hour}}, {{500, hour}}},
        {"a stored record is prolonged", {{500, hour}}, {{true, 2 * hour}}, {{500, 2 * hour}}},
        {"a stored record is made permanent", {{500, hour}}, {{true, 0}}, {{500, 0}}},
        {"a permanent stored record stays", {{500, 0}}, {{true, hour}}, {{500, 0}}},
        {"a stored record is not shortened", {{500, 5 * hour}}, {{true, hour}}, {{500, 5 * hour}}},
        {"an unban removes the stored record", {{500, 0}}, {{false, 0}}, {}},
    };
    // Turns the table's relative expiries into server times. Zero has to stay zero, since adding
    // the current time would turn a permanent ban into one that has just run out.
    const auto absolute = [this](std::vector<BanRecord> records)
    {
        for (BanRecord& record : records)
        {
            record.second = record.second == 0 ? 0 : Now() + record.second;
        }
        return records;
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        boards.boards.clear();
        // Even without existing records this creates Chat_1, so no case here depends on creating a
        // board.
        boards.Put("Chat_1", kModerator, absolute(c.existing));
        SteamChatLeaderboardAsync banner(owner);
        // Not idle before its first pass: the requests wait and merge.
        for (const auto& [ban, duration] : c.requests)
        {
            if (ban)
            {
                banner.BanUser(User(500).ToUint64(), duration);
            }
            else
            {
                banner.UnbanUser(User(500).ToUint64());
            }
        }
        EXPECT_EQ(banner.GetRequests().size(), 1u);
        RunPass(banner);
        EXPECT_EQ(boards.RecordsOf("Chat_1", kModerator), absolute(c.stored));
        EXPECT_TRUE(banner.GetRequests().empty());
    }
}

TEST_F(SteamChatBanListTest, OnlyIndividualUsersAreBanned)
{
    // An empty id, a lobby and a clan are refused at the call itself, so no request is queued for
    // them.
    job.BanUser(0, 0);
    job.BanUser(steamtest::Lobby(7).ToUint64(), 0);
    job.UnbanUser(CSteamID(7, 0, CSteamID::kAccountTypeClan, 1).ToUint64());
    EXPECT_TRUE(job.GetRequests().empty());
    job.BanUser(42, 60);
    job.UnbanUser(User(43).ToUint64());
    // A bare account id and a full user id are both accepted and kept as account ids. Different
    // accounts do not merge and stay in the order they were asked for.
    ASSERT_EQ(job.GetRequests().size(), 2u);
    EXPECT_EQ(job.GetRequests()[0].accountID, 42u);
    EXPECT_EQ(job.GetRequests()[1].accountID, 43u);
}

TEST_F(SteamChatBanListTest, AnExpiredRecordIsInactiveAndGoesAtTheNextPass)
{
    boards.Put("Chat_1", kModerator, {{500, Now() + 10}, {501, 0}});
    boards.Put("Chat_1", kOtherModerator, {{502, Now() + 10}});
    RunPass(job);
    EXPECT_TRUE(boards.uploads.empty());
    EXPECT_TRUE(job.IsBannedAnywhere(500, Now()));
    // The expiry is exclusive: at exactly Now() + 10 the ban is already inactive, without any pass
    // having run.
    EXPECT_FALSE(job.IsBannedAnywhere(500, Now() + 10));
    EXPECT_FALSE(job.IsBannedAnywhere(502, Now() + 10));

    RunNextPass(job);  // 120 s later
    // Only the local user's entry is written again, now without 500. The record of 502 was set to
    // end 10 s after the start, and 120 s have passed, hence Now() - 110 below.
    ASSERT_EQ(boards.uploads.size(), 1u);
    EXPECT_EQ(boards.RecordsOf("Chat_1", kModerator), (std::vector<BanRecord>{{501, 0}}));
    // Another user's entry is his to tidy.
    EXPECT_EQ(boards.RecordsOf("Chat_1", kOtherModerator),
              (std::vector<BanRecord>{{502, Now() - 110}}));
    std::vector<Net::ChatBanListEntry> list;
    job.GetBanList(list);
    // The list holds 501 and also the expired 502: it shows what the boards store, while
    // IsBannedAnywhere() judges by time.
    EXPECT_EQ(list.size(), 2u);
}

TEST_F(SteamChatBanListTest, AnUnbanOfAnotherUsersBanRemovesNothing)
{
    boards.Put("Chat_1", kOtherModerator, {{500, 0}});
    boards.Put("Chat_1", kModerator, {{600, 0}});
    RunPass(job);
    // The job is idle, so this request starts a pass at once; the second one joins the same pass,
    // as the single upload shows.
    job.UnbanUser(User(500).ToUint64());
    job.UnbanUser(User(600).ToUint64());
    RunPass(job);
    EXPECT_EQ(boards.RecordsOf("Chat_1", kOtherModerator), (std::vector<BanRecord>{{500, 0}}));
    EXPECT_TRUE(job.IsBannedAnywhere(500, Now()));
    EXPECT_TRUE(boards.RecordsOf("Chat_1", kModerator).empty());
    EXPECT_FALSE(job.IsBannedAnywhere(600, Now()));
    ASSERT_EQ(boards.uploads.size(), 1u);
    // Removing the last record uploads an empty entry; the entry itself is not deleted.
    EXPECT_TRUE(boards.uploads[0].details.empty());
    ASSERT_EQ(owner.refreshes.size(), 1u);
    EXPECT_TRUE(owner.refreshes[0].banned.empty());
    // The refresh names just the accounts whose records really changed. The request for 500
    // matched nothing of the local user's, so it is dropped without being announced.
    EXPECT_EQ(owner.refreshes[0].unbanned, (std::vector<uint32_t>{600}));
    EXPECT_TRUE(job.GetRequests().empty());
}

TEST_F(SteamChatBanListTest, ANonModeratorsBanFailsItsUploadAndIsGoneAtTheNextPass)
{
    boards.Put("Chat_1", kModerator, {{700, 0}});
    testsupport::TraceCapture traces;
    SteamChatLeaderboardAsync plain(owner);
    plain.BanUser(User(kModerator).ToUint64(), 0);
    RunPass(plain, kPlainUser);
    // The job does not know who is a moderator. It tries the upload and learns of the refusal from
    // the result, which it traces.
    ASSERT_EQ(boards.uploads.size(), 1u);
    EXPECT_EQ(boards.uploads[0].owner, User(kPlainUser).ToUint64());
    EXPECT_EQ(traces.Count(
                  "SteamChatLeaderboardAsync::Process: failed to upload entry for leaderboard 1"),
              1u);
    EXPECT_TRUE(boards.RecordsOf("Chat_1", kPlainUser).empty());

    RunNextPass(plain, kPlainUser);
    // Each pass reads the boards anew, and they hold nothing from the plain user, so his ban is
    // gone from the job's own view too.
    EXPECT_FALSE(plain.IsBannedAnywhere(kModerator, Now()));
    std::vector<Net::ChatBanListEntry> list;
    plain.GetBanList(list);
    EXPECT_EQ(list, (std::vector<Net::ChatBanListEntry>{
                        {User(700).ToUint64(), User(kModerator).ToUint64(), 0}}));

    // The moderator the plain user tried to ban is not restricted.
    RunPass(job);
    EXPECT_EQ(job.GetRestricted(), 0);
}

TEST_F(SteamChatBanListTest, TheRestrictedStateIsUnknownUntilAPassCompletes)
{
    EXPECT_EQ(job.GetRestricted(), -1);
    boards.failCalls = true;
    // While the find call keeps failing, the job does not come to rest and the state stays unknown
    // instead of turning into not restricted.
    for (int step = 0; step < 10; ++step)
    {
        job.Process();
    }
    EXPECT_EQ(job.GetRestricted(), -1);
    EXPECT_NE(job.GetState(), SteamChatLeaderboardAsync::kStateIdle);
    EXPECT_TRUE(states.heard.empty());

    boards.failCalls = false;
    // The ban has 200 s left. After one rest of 120 s there are 80 s to go, after the second it
    // ended 40 s ago.
    boards.Put("Chat_1", kOtherModerator, {{kModerator, Now() + 200}});
    RunPass(job);
    EXPECT_EQ(job.GetRestricted(), 1);
    RunNextPass(job);  // 120 s later
    EXPECT_EQ(job.GetRestricted(), 1);
    RunNextPass(job);  // 240 s later: the ban has run out
    EXPECT_EQ(job.GetRestricted(), 0);
    // The middle pass found the same state and raised no event.
    EXPECT_EQ(states.heard, (std::vector<bool>{true, false}));

    // Not logged on, a pass does not start.
    clock.seconds += Net::kChatBanRefreshSeconds;
    user.loggedOn = false;
    job.Process();
    job.Process();
    // The first step ends the rest and the second stays at the start for lack of a login. The
    // earlier answer is given up and the state is unknown again.
    EXPECT_EQ(job.GetState(), SteamChatLeaderboardAsync::kStateStart);
    EXPECT_EQ(job.GetRestricted(), -1);
}

TEST_F(SteamChatBanListTest, ARefreshNamingTheLocalUserRestrictsAtOnce)
{
    RunPass(job);
    ASSERT_EQ(job.GetRestricted(), 0);
    // Remembered to show that an ignored refresh starts no pass either.
    const size_t finds = boards.finds.size();

    job.OnBanRefresh(User(kModerator).ToUint64(), {kModerator}, true);  // its own: ignored
    EXPECT_EQ(job.GetRestricted(), 0);
    EXPECT_EQ(boards.finds.size(), finds);

    // A refresh from another user that names the local user is believed at once, before any board
    // is read. It also starts a pass, which has the final word.
    job.OnBanRefresh(User(kOtherModerator).ToUint64(), {kModerator}, true);
    EXPECT_EQ(job.GetRestricted(), 1);
    EXPECT_EQ(states.heard, (std::vector<bool>{false, true}));
    EXPECT_EQ(job.GetState(), SteamChatLeaderboardAsync::kStateFinding);
    // The pass finds no such ban and lifts it again.
    RunPass(job);
    EXPECT_EQ(job.GetRestricted(), 0);

    // A refresh about someone else does not touch the local state, but it still starts a pass
    // because the boards may have changed.
    job.OnBanRefresh(User(kOtherModerator).ToUint64(), {kPlainUser}, false);
    EXPECT_EQ(job.GetState(), SteamChatLeaderboardAsync::kStateFinding);
}

TEST_F(SteamChatBanListTest, BansBeyondBoardNineAreDropped)
{
    // Fills the local user's entry on each board the job may use, 9 * 32 = 288 records. The
    // accounts do not overlap: board 1 holds 1000 to 1031, board 9 holds 9000 to 9031.
    for (uint32_t board = 1; board <= Net::kMaxChatBanBoards; ++board)
    {
        boards.Put("Chat_" + std::to_string(board), kModerator, Records(1000 * board, 32));
    }
    testsupport::TraceCapture traces;
    job.BanUser(User(99).ToUint64(), 0);
    RunPass(job);
    EXPECT_EQ(
        traces.Count(
            "SteamChatLeaderboardAsync::HandleDownloadComplete: unable to create new leaderboard"),
        1u);
    // With no room left the request is discarded instead of being tried again at each pass, and
    // nothing is uploaded or shown as banned.
    EXPECT_TRUE(job.GetRequests().empty());
    EXPECT_TRUE(boards.uploads.empty());
    EXPECT_FALSE(job.IsBannedAnywhere(99, Now()));
}

TEST_F(SteamChatBanListTest, ATimedBanPastTheClocksEndEndsThereAndStaysActive)
{
    // Plain 32-bit addition would wrap: 1'700'000'000 + 0xFFFFFFFF gives 1'699'999'999, a ban that
    // is already over. The expiry stops at the largest value instead, and does not become 0, which
    // would mean permanent.
    job.BanUser(User(500).ToUint64(), 0xFFFFFFFFu);
    RunPass(job);
    EXPECT_EQ(boards.RecordsOf("Chat_1", kModerator), (std::vector<BanRecord>{{500, 0xFFFFFFFFu}}));
    EXPECT_TRUE(job.IsBannedAnywhere(500, Now() + 86400));
}

TEST(ChatBanRecordsTest, DetailsReadAsPairs)
{
    // Five values make two pairs; the trailing 7 has no expiry and is ignored. A count of 1 or a
    // negative count therefore yields no records.
    const int32_t details[] = {5, -1, 6, 0, 7};
    EXPECT_EQ(Net::ReadBanRecords(details, 5), (std::vector<BanRecord>{{5, 0xFFFFFFFFu}, {6, 0}}));
    EXPECT_TRUE(Net::ReadBanRecords(details, 1).empty());
    EXPECT_TRUE(Net::ReadBanRecords(details, -4).empty());
    std::array<int32_t, Net::kMaxBanEntryDetails> out{};
    // The result counts details, not records: two records take four values.
    EXPECT_EQ(Net::WriteBanRecords({{5, 0xFFFFFFFFu}, {6, 0}}, out), 4);
    EXPECT_EQ(out[1], -1);
}
}  // namespace
