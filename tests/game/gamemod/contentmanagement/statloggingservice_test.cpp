/*
 * Runs the player statistics service against a real offline store in a temporary folder, a fake
 * signed-in account and a job driver that the tests step by hand. The fixture installs these as
 * the process-wide network, so a StatLogging built in a test finds them and asks for the user's
 * statistics at once. Answers wait as jobs until Deliver steps them, which lets a test look at the
 * state between a request and its answer. Most tests seed stored values, build a StatLogging,
 * deliver, and then read the store, its folder or the captured traces. Further tests cover the
 * legacy progress files and the store's own record format, limits and refusals.
 */
#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/base/bytewriter.h"
#include "engine/base/crc.h"
#include "game/gamemod/contentmanagement/contentmanager.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// Both 32-bit halves are non-zero and differ, so a legacy file reader that dropped or swapped a
// half would not match this id.
constexpr uint64_t kUser = 0x0110000100ABCDEFull;
// Ordovars must keep the smaller id: the favourite race test expects ties to go to it.
constexpr uint8_t kOrdovars = 1;
constexpr uint8_t kQeshari = 2;
constexpr int32_t kDay = 86400;

// A signed-in, connected account with user files in a folder and a settable clock.
class TestAccount : public Net::LocalAccount
{
public:
    explicit TestAccount(const std::string& folder) : Net::LocalAccount(folder) {}
    bool IsConnected() const override { return connected; }
    // Only index 0 has a user, and only while signedIn is set; otherwise out is left untouched.
    bool GetUserInfo(int32_t userIndex, Net::UserInfo& out) const override
    {
        if (userIndex != 0 || !signedIn)
        {
            return false;
        }
        out = Net::UserInfo{kUser, u"Tester", false};
        return true;
    }
    uint32_t GetServerTime() const override { return serverTime; }

    // The overrides read these fields on each call, so a test can sign out, disconnect or move the
    // clock between two steps. A serverTime of 0 stands for having no clock.
    bool connected = true;
    bool signedIn = true;
    uint32_t serverTime = 0;
};

// Keeps references only, so the account and the leaderboard must outlive it. There is no match
// interface and no user service: code under test gets null for both.
class TestNetwork : public Net::NetworkManager
{
public:
    TestNetwork(Net::AccountInterface& account, Net::LeaderboardInterface& leaderboard)
        : m_account(account), m_leaderboard(leaderboard)
    {
    }
    Net::MatchInterface* GetMatchInterface() override { return nullptr; }
    Net::UserService* GetUserService() override { return nullptr; }
    Net::AccountInterface* GetAccountInterface() override { return &m_account; }
    Net::LeaderboardInterface* GetLeaderboardInterface() override { return &m_leaderboard; }

private:
    Net::AccountInterface& m_account;
    Net::LeaderboardInterface& m_leaderboard;
};

// Member order matters: the folder comes first because the account and the store build their paths
// from it, and the board and the network follow the objects they point to. Destruction runs the
// other way round, so nothing outlives what it refers to.
class StatLoggingServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fixes the C library's time zone so that the start date checked below cannot depend on
        // the machine; tzset makes the changed variable take effect.
        setenv("TZ", "UTC", 1);
        tzset();
        // Only these two races exist in the data. Other tests rely on that: race 77 is unknown,
        // and legacy files yield experience for just these two.
        m_setup.AddRace({kOrdovars, "ordovars", "", {}});
        m_setup.AddRace({kQeshari, "qeshari", "", {}});
        ModSetup::SetInstance(&m_setup);
        FactionRaceIds::Set("ordovars", kOrdovars);
        FactionRaceIds::Set("qeshari", kQeshari);
        // Has to happen before a test builds a StatLogging, because its constructor already looks
        // at the account and may send the request.
        Net::NetworkManager::InstallForTests(&m_network);
        // Target version 4 and the rest bonus start date reach only those StatLogging objects that
        // are given m_content.
        ASSERT_TRUE(m_content.ReadControlText(
            "Stats = { PVPStatTargetVersion = 4, PVPRestBonusStartDate = \"2009-03-01 12:00:00 0\" "
            "}\n"));
        m_start = m_content.GetPVPRestBonusStartDate();
        // 2009-03-01 12:00:00 UTC in seconds since 1970.
        ASSERT_EQ(m_start, 1235908800u);
    }
    void TearDown() override
    {
        // The three globals refer to members of the fixture or to data set up with it, so they are
        // cleared before those members are destroyed.
        Net::NetworkManager::InstallForTests(nullptr);
        ModSetup::SetInstance(nullptr);
        FactionRaceIds::Reset();
    }

    // Commits statistics of the local user as an earlier run would have.
    void Seed(const std::vector<std::pair<std::string, int32_t>>& ints,
              const std::vector<std::pair<std::string, float>>& floats = {})
    {
        // The store refuses writes until the user's statistics have been read, so the request
        // comes first.
        m_board.RequestUserStats(kUser);
        for (const auto& [name, value] : ints)
        {
            // A failed ASSERT leaves only Seed, not the calling test, which then goes on with
            // partly seeded values.
            ASSERT_TRUE(m_store.SetUserStatsExt(name, value)) << name;
        }
        for (const auto& [name, value] : floats)
        {
            ASSERT_TRUE(m_store.SetUserStatsExt(name, value)) << name;
        }
        // Storing is needed, not just setting: a StatLogging built later requests the statistics
        // again, and a new read drops unstored writes.
        m_board.StoreUserStats();
        // Clears the answers of the seeding itself, so that a test's later job counts start from
        // zero.
        Deliver();
    }
    // Reads the store's current record, which includes writes that are set but not yet stored. The
    // odd start value makes a failed read easy to spot.
    int32_t Int(const std::string& name)
    {
        int32_t value = -12345;
        EXPECT_TRUE(m_store.GetUserStatsExt(kUser, name, value)) << name;
        return value;
    }

    testsupport::TempFolder m_folder;
    TestAccount m_account{m_folder.File("account")};
    Net::OfflineLeaderboard m_store{m_folder.File("stats")};
    Net::AsyncJobDriver m_jobs;
    Net::LeaderboardInternal m_board{&m_store, &m_jobs};
    // Steps the statistics jobs once: the answers asked for so far are delivered.
    size_t Deliver()
    {
        // The jobs are listed before the step, so the result counts those that were waiting. A
        // request started by one of their answers is counted by the next call.
        Net::AsyncJobDriver::JobList running;
        m_jobs.CollectJobs(running, nullptr);
        m_jobs.Step(false);
        return running.size();
    }
    TestNetwork m_network{m_account, m_board};
    ModSetup m_setup;
    ContentManager m_content;
    uint32_t m_start = 0;
};

// Reads up to the first zero character, so a zeroed name gives an empty string.
std::string Text(const StatLogging::StatName& name)
{
    return name.data();
}

TEST_F(StatLoggingServiceTest, NameBuildersFollowTheTablesAndRefuseWhatDoesNotFit)
{
    struct Case
    {
        int32_t size;
        int32_t stat;
        uint8_t race;
        const char* name;  // null: no name
    };
    // Game sizes run from 0 to 4. Ratings are named by rating id, not by size: size 3 gives
    // Streak_5 and size 4 gives Elo_Reliability_6. Race statistics end in the race name, with
    // temp00 for the reserved id and Unknown_Race for an id without data. Experience has no size
    // in its name, yet size 5 is refused for it too.
    const Case cases[] = {
        {0, StatLogging::kPvpGamesPlayed, kOrdovars, "1v1_Games_Played"},
        {0, StatLogging::kPvpEloRating, kOrdovars, "Elo_Rating_1"},
        {3, StatLogging::kPvpStreak, kOrdovars, "Streak_5"},
        {4, StatLogging::kPvpEloReliability, kOrdovars, "Elo_Reliability_6"},
        {2, StatLogging::kPvpHeroB, kQeshari, "3v3_Hero_B_qeshari"},
        {1, StatLogging::kPvpRaceWins, StatLogging::kNoRaceId, "2v2_Wins_temp00"},
        {0, StatLogging::kPvpExperience, 77, "PvP_Exp_Unknown_Race"},
        {4, StatLogging::kPvpRestPoints, kOrdovars, "FFA_Team_Rest_Points"},
        {5, StatLogging::kPvpGamesPlayed, kOrdovars, nullptr},
        {5, StatLogging::kPvpExperience, kOrdovars, nullptr},
        {-1, StatLogging::kPvpWins, kOrdovars, nullptr},
        {0, StatLogging::kPvpStatCount, kOrdovars, nullptr},
    };
    for (const Case& c : cases)
    {
        StatLogging::StatName name{};
        // A refused name must both return false and leave the buffer empty.
        EXPECT_EQ(StatLogging::BuildPvpStatName(c.size, c.stat, c.race, name), c.name != nullptr)
            << c.size << "/" << c.stat;
        EXPECT_EQ(Text(name), c.name != nullptr ? c.name : "");
    }
    // Rating id 4 is the survival mode's: no game size has it.
    for (int32_t size = 0; size < StatLogging::kGameSizeCount; ++size)
    {
        EXPECT_NE(StatLogging::GetRatingId(size), 4);
    }
    EXPECT_EQ(StatLogging::GetRatingId(5), StatLogging::kNoRatingId);

    StatLogging::StatName hero{};
    EXPECT_TRUE(StatLogging::BuildBastionHeroStatName(0, StatLogging::kHeroGamesPlayed, hero));
    EXPECT_EQ(Text(hero), "Bastion_Quillan_Games_Played");
    // Index 6 is the last hero that has a name; index 7 and a statistic equal to the count are
    // refused.
    EXPECT_TRUE(StatLogging::BuildBastionHeroStatName(6, StatLogging::kHeroAvgWave, hero));
    EXPECT_EQ(Text(hero), "Bastion_Temp00_Avg_Wave");
    EXPECT_FALSE(StatLogging::BuildBastionHeroStatName(7, StatLogging::kHeroExp, hero));
    EXPECT_FALSE(StatLogging::BuildBastionHeroStatName(0, StatLogging::kHeroStatCount, hero));

    // A race name from the data that would not fit: the read fails with its trace, no name is
    // cut and nothing is read.
    m_setup.AddRace({9, std::string(120, 'x'), "", {}});
    // Seeds no values but still loads the user's statistics, so the failure below comes from the
    // long race name and not from missing statistics.
    Seed({});
    StatLogging logging;
    testsupport::TraceCapture trace("StatLogging::GetPVPRaceStats - failed to get stat[]");
    PvpStatsRecord record;
    // The 7 is a marker: a failed read must leave the caller's record as it was.
    record.pvpExperience = 7;
    EXPECT_FALSE(logging.GetPVPRaceStats(kUser, 0, 9, record));
    EXPECT_EQ(trace.Count(), 1u);
    EXPECT_EQ(record.pvpExperience, 7);
    StatLogging::StatName fits{};
    // 127 characters is the longest name that fits; 128 is refused rather than cut.
    EXPECT_TRUE(StatLogging::CopyStatName(std::string(127, 'y'), fits));
    EXPECT_FALSE(StatLogging::CopyStatName(std::string(128, 'y'), fits));
}

TEST_F(StatLoggingServiceTest, ReservedRaceIdReadsAndWritesTemp00)
{
    Seed({{"PvP_Exp_temp00", 40}, {"1v1_Wins_temp00", 3}});
    StatLogging logging;
    PvpStatsRecord record;
    ASSERT_TRUE(logging.GetPVPRaceStats(kUser, 0, StatLogging::kNoRaceId, record));
    EXPECT_EQ(record.pvpExperience, 40);
    EXPECT_EQ(record.raceWins, 3);
    // The last field is the new experience total, not a gain: the stored 40 becomes 65, not 105.
    StatLogging::CustomGamePlayer player{kUser, u"Tester", StatLogging::kNoRaceId, 65};
    EXPECT_TRUE(logging.ReportCustomGameResult(player));
    EXPECT_EQ(Int("PvP_Exp_temp00"), 65);
    // The local experience of the reserved and random ids is 0 whatever is stored.
    EXPECT_EQ(logging.GetLocalPvpExperience(StatLogging::kNoRaceId), 0);
    EXPECT_EQ(logging.GetLocalPvpExperience(StatLogging::kRandomRaceId), 0);
}

TEST_F(StatLoggingServiceTest, RestPointsGrowTwelveADayUpTo2000)
{
    struct Case
    {
        const char* what;
        int32_t points;
        int64_t time;  // relative to the start date
        int64_t now;
        int32_t expectPoints;
        int64_t expectTime;
        bool updated;
    };
    // Worked through: 13 days give 13 * 12 = 156 points, and 1990 + 156 is capped at 2000. 0.9
    // days is 77760 seconds, less than one day, so neither points nor time move and the fraction
    // is not lost. A time before the start date counts from the start date: two days give 24
    // points, and the stored time advances by two whole days, which leaves the 50 seconds for the
    // next update.
    const Case cases[] = {
        {"13 days at 1990", 1990, 0, 13 * kDay, 2000, 13 * kDay, true},
        {"0.9 days", 100, 1000, 1000 + kDay * 9 / 10, 100, 1000, false},
        {"time before the start date", 0, -5 * kDay, 2 * kDay + 50, 24, 2 * kDay, true},
        {"clock before the last update", 7, 10 * kDay, 5 * kDay, 7, 10 * kDay, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<std::string, int32_t>> seed;
        // UpdateRestPoints takes no game size and returns a single flag, so all five sizes get the
        // same values; 3v3 is then read as the sample.
        for (const char* size : {"1v1_", "2v2_", "3v3_", "FFA_Solo_", "FFA_Team_"})
        {
            seed.emplace_back(std::string(size) + "Rest_Points", c.points);
            seed.emplace_back(std::string(size) + "Rest_Points_Update_Time",
                              static_cast<int32_t>(m_start + c.time));
        }
        Seed(seed);
        StatLogging logging;
        logging.SetContentManager(&m_content);
        m_account.serverTime = static_cast<uint32_t>(m_start + c.now);
        EXPECT_EQ(logging.UpdateRestPoints(kUser), c.updated);
        EXPECT_EQ(Int("3v3_Rest_Points"), c.expectPoints);
        EXPECT_EQ(Int("3v3_Rest_Points_Update_Time"), static_cast<int32_t>(m_start + c.expectTime));
    }
    // Without a clock or a start date nothing is granted.
    StatLogging logging;
    // This object was given no content manager, so it has no start date. The second call has a
    // valid clock thirty days on and still grants nothing.
    m_account.serverTime = 0;
    EXPECT_FALSE(logging.UpdateRestPoints(kUser));
    m_account.serverTime = m_start + 30 * kDay;
    EXPECT_FALSE(logging.UpdateRestPoints(kUser));
}

TEST_F(StatLoggingServiceTest, SignInResetsAnOldVersionAndALaterRunReadsItBack)
{
    // Version 2 is below the target of 4, which triggers the reset. The other values are one of
    // each sort, to show which are cleared and which survive.
    Seed({{"PVP_Stat_Version", 2},
          {"PvP_Exp_ordovars", 500},
          {"1v1_Wins", 7},
          {"1v1_Wins_ordovars", 3},
          {"PVP_Overall_Favorite_Race", kQeshari}},
         {{"Elo_Reliability_1", 0.5f}});
    m_account.serverTime = m_start + 1000;
    StatLogging logging;  // signed in: asks at once
    // Must come before Deliver: the target version is compared when the statistics arrive.
    logging.SetContentManager(&m_content);
    EXPECT_TRUE(logging.IsStatsRequested());
    EXPECT_TRUE(logging.HasPendingRequests());
    std::string board;
    EXPECT_FALSE(logging.GetPVPLeaderboardName(0, 0, board));  // version unread

    EXPECT_EQ(Deliver(), 1u);  // statistics received: reset and store
    // The old version stays in force until the store is confirmed, so board names still end in _2
    // at this point.
    EXPECT_EQ(logging.GetPVPStatVersion(), 2);
    ASSERT_TRUE(logging.GetPVPLeaderboardName(0, 0, board));
    EXPECT_EQ(board, "1v1_TrueSkill_2");
    EXPECT_TRUE(logging.HasPendingRequests());
    EXPECT_EQ(Deliver(), 1u);  // stored: the new version holds
    EXPECT_FALSE(logging.HasPendingRequests());
    EXPECT_EQ(logging.GetPVPStatVersion(), 4);
    // A board name is the size, the board and the version: size 1 and board 1 at version 4 give
    // 2v2_Winning_Streak_4.
    ASSERT_TRUE(logging.GetPVPLeaderboardName(1, 1, board));
    EXPECT_EQ(board, "2v2_Winning_Streak_4");

    // A later run reads the committed record from the folder.
    Net::OfflineLeaderboard later(m_folder.File("stats"));
    // The record is already read when this call returns, so the values can be fetched without
    // stepping a job.
    later.Create_RequestUserStatsExtAsync(kUser, 0);
    const auto read = [&](const char* name)
    {
        int32_t value = -1;
        EXPECT_TRUE(later.GetUserStatsExt(kUser, name, value)) << name;
        return value;
    };
    EXPECT_EQ(read("PVP_Stat_Version"), 4);
    // Experience and the overall favourite race survive the reset, while wins, race wins and
    // ratings go back to 0.
    EXPECT_EQ(read("PvP_Exp_ordovars"), 500);
    EXPECT_EQ(read("PVP_Overall_Favorite_Race"), kQeshari);
    EXPECT_EQ(read("1v1_Wins"), 0);
    EXPECT_EQ(read("1v1_Wins_ordovars"), 0);
    EXPECT_EQ(read("Last_Updated_Time"), static_cast<int32_t>(m_start + 1000));
    float reliability = -1.0f;
    EXPECT_TRUE(later.GetUserStatsExt(kUser, "Elo_Reliability_1", reliability));
    EXPECT_EQ(reliability, 0.0f);
    // A float statistic is not converted: reading it as an integer fails.
    int32_t wrongType = 0;
    EXPECT_FALSE(later.GetUserStatsExt(kUser, "Elo_Reliability_1", wrongType));

    // At the target version a second sign-in writes nothing.
    StatLogging again;
    again.SetContentManager(&m_content);
    // One step is enough, since no store follows when the version already matches.
    Deliver();
    EXPECT_FALSE(again.HasPendingRequests());
    EXPECT_EQ(again.GetPVPStatVersion(), 4);
}

TEST_F(StatLoggingServiceTest, SignInFailureAndOfflineUsersAskNothing)
{
    // Set before the object is built, because the constructor is what would ask.
    m_account.connected = false;
    StatLogging logging;
    EXPECT_FALSE(logging.IsStatsRequested());
    m_account.connected = true;
    // The second argument is the result of the sign-in: 0 for failed, 1 for succeeded.
    const Net::AccountEvent failed(Net::kAccountEventConnect, 0);
    logging.OnAccountEvent(failed);
    EXPECT_FALSE(logging.IsStatsRequested());
    const Net::AccountEvent connected(Net::kAccountEventConnect, 1);
    logging.OnAccountEvent(connected);
    EXPECT_TRUE(logging.IsStatsRequested());
    logging.OnAccountEvent(failed);  // a failed sign-in forgets the request
    EXPECT_FALSE(logging.IsStatsRequested());
    EXPECT_FALSE(logging.HasPendingRequests());
    Deliver();  // the forgotten answer is not this object's any more
    EXPECT_EQ(logging.GetPVPStatVersion(), StatLogging::kVersionUnread);

    // The offline LocalAccount of every machine is never asked for.
    Net::LocalAccount offline{m_folder.File("offline")};
    TestNetwork network(offline, m_board);
    // Replaces the fixture's network before the next StatLogging is built, so that its constructor
    // sees the offline account.
    Net::NetworkManager::InstallForTests(&network);
    StatLogging local;
    EXPECT_FALSE(local.IsStatsRequested());
}

// Builds a legacy file: format, high and low half of the user id, the experience words, then a CRC
// of everything before it. Words without a value are 0. Six words make 4 * (3 + 6 + 1) = 40 bytes
// and five make 36, so the two file kinds differ in size. With breakCrc the lowest CRC bit is
// flipped and all else stays valid.
std::string LegacyFile(size_t words, uint32_t format, uint64_t user,
                       const std::vector<uint32_t>& values, bool breakCrc = false)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter out(bytes);
    out.WriteU32(format);
    out.WriteU32(static_cast<uint32_t>(user >> 32));
    out.WriteU32(static_cast<uint32_t>(user));
    for (size_t i = 0; i < words; ++i)
    {
        out.WriteU32(i < values.size() ? values[i] : 0);
    }
    // The CRC is computed before WriteU32 appends it, so it does not cover itself.
    out.WriteU32(CRC32Update(0, bytes.data(), bytes.size()) ^ (breakCrc ? 1u : 0u));
    return std::string(bytes.begin(), bytes.end());
}

// Only a view: the text must outlive the returned span.
std::span<const uint8_t> Bytes(const std::string& text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

TEST_F(StatLoggingServiceTest, LegacyFilesNeedTheirSizeCrcFormatAndTheUsersId)
{
    // Words in file order: Qeshari, Ordovars, Nethrax, Vyrmid, Gruknar (, Ironmark).
    const std::vector<uint32_t> values = {11, 22, 33, 44, 55, 66};
    struct Case
    {
        const char* what;
        bool current;  // "steamdata03.dat"
        std::string bytes;
        bool accepted;
    };
    // Each refused case departs from a whole file in one respect, so a failure points to the check
    // that is missing.
    const Case cases[] = {
        {"03 whole", true, LegacyFile(6, 1, kUser, values), true},
        {"03 another user", true, LegacyFile(6, 1, kUser + 1, values), false},
        {"03 damaged CRC", true, LegacyFile(6, 1, kUser, values, true), false},
        {"03 format 2", true, LegacyFile(6, 2, kUser, values), false},
        {"03 one byte more", true, LegacyFile(6, 1, kUser, values) + '\0', false},
        {"03 short", true, LegacyFile(5, 1, kUser, values), false},
        {"00 whole", false, LegacyFile(5, 1, kUser, values), true},
        {"00 read as 03", true, LegacyFile(5, 1, kUser, values), false},
        {"00 another user", false, LegacyFile(5, 1, 7, values), false},
    };
    StatLogging logging;
    for (const Case& c : cases)
    {
        LegacyProgress progress;
        // A marker entry: an accepted file must replace it, not add to it, and a refused file must
        // leave it in place.
        progress.experience = {{99, 99}};
        const bool accepted = c.current
                                  ? StatLogging::ReadLegacyFile03(Bytes(c.bytes), kUser, progress)
                                  : logging.ReadLegacyFile00(Bytes(c.bytes), kUser, progress);
        EXPECT_EQ(accepted, c.accepted) << c.what;
        if (accepted)
        {
            // Only the factions the data has races for: Qeshari and Ordovars.
            const std::vector<std::pair<uint8_t, uint32_t>> expected = {{kQeshari, 11},
                                                                        {kOrdovars, 22}};
            EXPECT_EQ(progress.experience, expected) << c.what;
        }
        else
        {
            EXPECT_EQ(progress.experience.size(), 1u) << c.what;  // left as it was
        }
    }
}

TEST_F(StatLoggingServiceTest, LegacyProgressImportsOnlyLargerExperience)
{
    // The old scale: level 1 to 100, level 2 to 300; the new: 1000 and 3000.
    StatLogging logging;
    logging.SetLegacyExperienceTables({100, 300}, {1000, 3000});
    // 200 lies halfway between 100 and 300, so it becomes the value halfway between 1000 and 3000.
    // Below the first level the scale starts at 0, so 50 of 100 becomes 500 of 1000. Past the last
    // level the result stays at 3000.
    EXPECT_EQ(StatLogging::ConvertLegacyExperience(200, std::vector<uint32_t>{100, 300},
                                                   std::vector<uint32_t>{1000, 3000}),
              2000u);
    EXPECT_EQ(StatLogging::ConvertLegacyExperience(50, std::vector<uint32_t>{100, 300},
                                                   std::vector<uint32_t>{1000, 3000}),
              500u);
    EXPECT_EQ(StatLogging::ConvertLegacyExperience(900, std::vector<uint32_t>{100, 300},
                                                   std::vector<uint32_t>{1000, 3000}),
              3000u);
    // One value above and one below the converted 2000, so that only Ordovars should change.
    Seed({{"PvP_Exp_qeshari", 5000}, {"PvP_Exp_ordovars", 10}});
    bool written = false;
    const std::string old = LegacyFile(5, 1, kUser, {200, 200});  // 2000 each
    m_account.WriteUserFile(u"steamdata00.dat", old.data(), static_cast<uint32_t>(old.size()),
                            written);
    ASSERT_TRUE(written);
    // The newer file belongs to another user and must be passed over for the older one. Had it
    // been used, 9000 would convert to 3000 and Ordovars would not end at 2000.
    const std::string other = LegacyFile(6, 1, kUser + 1, {9000, 9000});
    m_account.WriteUserFile(u"steamdata03.dat", other.data(), static_cast<uint32_t>(other.size()),
                            written);
    ASSERT_TRUE(written);
    EXPECT_TRUE(logging.HasLegacyProgress());
    EXPECT_TRUE(logging.ImportLegacyProgress());
    EXPECT_EQ(Int("PvP_Exp_qeshari"), 5000);  // larger already
    EXPECT_EQ(Int("PvP_Exp_ordovars"), 2000);
    // After the import no progress is left to offer, but deleting the file is a separate step that
    // succeeds once.
    EXPECT_FALSE(logging.HasLegacyProgress());
    EXPECT_FALSE(logging.ImportLegacyProgress());
    EXPECT_TRUE(logging.DeleteLegacyProgressFile());
    EXPECT_FALSE(logging.DeleteLegacyProgressFile());
}

TEST_F(StatLoggingServiceTest, FavouritesCountGamesAndTheCurrentRace)
{
    // In 1v1 both races have 2 games, wins and losses counted alike. Over all sizes Qeshari has 2
    // + 1 = 3 against 2 for Ordovars.
    Seed({{"1v1_Wins_ordovars", 2},
          {"1v1_Losses_qeshari", 2},
          {"2v2_Wins_qeshari", 1},
          {"1v1_Hero_B_ordovars", 3},
          {"2v2_Hero_C_ordovars", 3}});
    StatLogging logging;
    EXPECT_EQ(logging.GetFavoriteRace(kUser, 0, StatLogging::kNoRaceId), kOrdovars);  // tie
    // The current race counts as one more game, so Qeshari leads here by 3 to 2.
    EXPECT_EQ(logging.GetFavoriteRace(kUser, 0, kQeshari), kQeshari);
    EXPECT_EQ(logging.GetOverallFavoriteRace(kUser, StatLogging::kNoRaceId), kQeshari);
    EXPECT_EQ(logging.GetOverallFavoriteRace(kUser, kOrdovars), kOrdovars);  // 3 to 3: smaller id
    // User 7 has no statistics loaded, so no race is found.
    EXPECT_EQ(logging.GetOverallFavoriteRace(7, StatLogging::kNoRaceId), StatLogging::kNoRaceId);
    EXPECT_EQ(logging.GetFavoriteHeroSlot(kUser, kOrdovars), 2);  // B and C tie
    // Qeshari has no hero games at all, and the answer is the same as for the tie above.
    EXPECT_EQ(logging.GetFavoriteHeroSlot(kUser, kQeshari), 2);
}

TEST(OfflineLeaderboardTest, RecordsReadBackWholeAndRefuseDamage)
{
    Net::OfflineLeaderboard::Record record;
    record.userId = 42;
    record.stats["a_int"].intValue = -5;
    auto& f = record.stats["b_float"];
    f.kind = Net::OfflineLeaderboard::StatKind::Float;
    f.floatValue = 1.5f;
    record.leaderboards["board"] = {12, {1, 2, 3}};
    const std::vector<uint8_t> bytes = Net::OfflineLeaderboard::EncodeRecord(record);
    Net::OfflineLeaderboard::Record read;
    ASSERT_TRUE(Net::OfflineLeaderboard::DecodeRecord(bytes, 42, read));
    // Encoding the decoded record again compares every stored field at once, without a comparison
    // of the record type.
    EXPECT_EQ(Net::OfflineLeaderboard::EncodeRecord(read), bytes);
    EXPECT_FALSE(Net::OfflineLeaderboard::DecodeRecord(bytes, 43, read));  // another user's
    // The cuts take off one byte, four bytes, and all but the first byte.
    for (size_t cut : {size_t{1}, size_t{4}, bytes.size() - 1})
    {
        EXPECT_FALSE(Net::OfflineLeaderboard::DecodeRecord(
            std::span<const uint8_t>(bytes).first(bytes.size() - cut), 42, read));
    }
    std::vector<uint8_t> damaged = bytes;
    damaged[20] ^= 0x10;
    EXPECT_FALSE(Net::OfflineLeaderboard::DecodeRecord(damaged, 42, read));
}
}  // namespace

namespace
{
TEST_F(StatLoggingServiceTest, FailedAnswersAreTracedAndADamagedRecordIsKept)
{
    struct Case
    {
        const char* what;
        bool damageRecord;
        const char* trace;
    };
    const Case cases[] = {
        {"record damaged", true,
         "StatLogging::OnLeaderboardEvent - failed to request user stats for loading stats."},
        {"store refused", false, "StatLogging::OnLeaderboardEvent - failed to store user stats."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The version already equals the target, so signing in writes nothing by itself and the
        // only failure traced is the one the case causes.
        Seed({{"PVP_Stat_Version", 4}});
        const std::string file =
            m_folder.File("stats/" + Net::OfflineLeaderboard::RecordFileName(kUser));
        // Keeps what the file should still hold at the end; in the damaged case that is the
        // damaged content.
        std::string bytes = testsupport::ReadFile(file);
        if (c.damageRecord)
        {
            bytes[bytes.size() / 2] ^= 0x20;
            m_folder.Write("stats/" + Net::OfflineLeaderboard::RecordFileName(kUser), bytes);
        }
        testsupport::TraceCapture trace(c.trace);
        StatLogging logging;
        logging.SetContentManager(&m_content);
        Deliver();
        if (!c.damageRecord)
        {
            // The folder becomes a file: the store cannot write.
            m_store.SetFolder(m_folder.Write("blocked", "x") + "/stats");
            // Reporting succeeds although the store cannot write: the failure arrives only as an
            // answer, in the Deliver that follows.
            EXPECT_TRUE(logging.ReportCustomGameResult({kUser, u"Tester", kOrdovars, 10}));
            Deliver();
            m_store.SetFolder(m_folder.File("stats"));
        }
        EXPECT_EQ(trace.Count(), 1u);
        EXPECT_FALSE(logging.HasPendingRequests());
        EXPECT_EQ(testsupport::ReadFile(file), bytes);  // nothing written over it
        m_store.SetFolder(m_folder.File("stats"));
        // Without this the next Seed would read the damaged record, be refused, and fail to set
        // its values.
        std::filesystem::remove(file);
    }
}
}  // namespace

namespace
{
// Collects the leaderboard answers it hears.
class AnswerLog : public Net::LeaderboardListener
{
public:
    // The tests only declare an AnswerLog to hear answers, with no call to register it, so it has
    // to be declared before the requests they check.
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override
    {
        answers.emplace_back(event.kindType, event.succeeded != 0);
    }
    std::vector<std::pair<int32_t, bool>> answers;
};

// A store without a folder keeps what it stored for the run: a second read of the user does
// not empty the record.
TEST_F(StatLoggingServiceTest, OfflineStoreWithoutAFolderKeepsItsRecordForTheRun)
{
    Net::OfflineLeaderboard memory;
    // A default-built store can take a folder from the process. The test is about having none, so
    // it is skipped in that case.
    if (!memory.GetFolder().empty())
    {
        GTEST_SKIP() << "the process has an offline statistics folder";
    }
    memory.Create_RequestUserStatsExtAsync(kUser, 0);
    ASSERT_TRUE(memory.SetUserStatsExt("kept", 7));
    memory.Create_StoreUserStatsExtAsync(0);
    memory.Create_RequestUserStatsExtAsync(kUser, 0);
    int32_t value = 0;
    EXPECT_TRUE(memory.GetUserStatsExt(kUser, "kept", value));
    EXPECT_EQ(value, 7);
    // Unstored writes are dropped by the new read, as with a folder.
    ASSERT_TRUE(memory.SetUserStatsExt("kept", 9));
    memory.Create_RequestUserStatsExtAsync(kUser, 0);
    EXPECT_TRUE(memory.GetUserStatsExt(kUser, "kept", value));
    EXPECT_EQ(value, 7);
}

TEST_F(StatLoggingServiceTest, OfflineStoreAnswersInOrderAndKeepsTheBestScore)
{
    AnswerLog log;
    EXPECT_FALSE(m_store.SetUserStatsExt("early", 1));  // the user's statistics are not there
    const Net::QueryId first = m_board.RequestUserStats(kUser);
    EXPECT_NE(first, Net::kNoQuery);
    // The rate is the sum of the counts over the sum of the times: (10 + 20) / (5 + 5) = 3. Both
    // writes work before the answer is delivered, because the request has already read the record.
    EXPECT_TRUE(m_store.UpdateAvgRateStatExt("rate", 10.0f, 5.0));
    EXPECT_TRUE(m_store.UpdateAvgRateStatExt("rate", 20.0f, 5.0));
    // An average rate can be read as a float but is a type of its own, so a plain float write to
    // it is refused.
    EXPECT_FALSE(m_store.SetUserStatsExt("rate", 1.0f));  // of another type
    EXPECT_FALSE(m_store.SetUserStatsExt(std::string(128, 'n'), 1));
    float rate = 0.0f;
    EXPECT_TRUE(m_store.GetUserStatsExt(kUser, "rate", rate));
    EXPECT_EQ(rate, 3.0f);
    const int32_t details[] = {1, 2};
    m_board.UploadLeaderboardScore("board", Net::LeaderboardInterface::kKeepBest, 50, details);
    // 40 is lower than the kept 50 and changes nothing, whereas the forced 30 further down
    // replaces it although it is lower.
    m_board.UploadLeaderboardScore("board", Net::LeaderboardInterface::kKeepBest, 40, {});
    ASSERT_NE(m_store.FindEntry(kUser, "board"), nullptr);
    EXPECT_EQ(m_store.FindEntry(kUser, "board")->score, 50);
    m_board.UploadLeaderboardScore("board", Net::LeaderboardInterface::kForceUpdate, 30, {});
    EXPECT_EQ(m_store.FindEntry(kUser, "board")->score, 30);
    m_board.StoreUserStats();
    // Signed out, the second store still gets an answer, but a failed one: the last entry expected
    // below.
    m_account.signedIn = false;
    m_board.StoreUserStats();
    EXPECT_TRUE(log.answers.empty());  // nothing before the dispatch
    // One request, three uploads and two stores.
    EXPECT_EQ(Deliver(), 6u);
    const std::vector<std::pair<int32_t, bool>> expected = {
        {Net::kLeaderboardReceivedUserStatsExt, true},
        {Net::kLeaderboardUploadSteamLeaderboard, true},
        {Net::kLeaderboardUploadSteamLeaderboard, true},
        {Net::kLeaderboardUploadSteamLeaderboard, true},
        {Net::kLeaderboardStoredUserStatsExt, true},
        {Net::kLeaderboardStoredUserStatsExt, false}};
    EXPECT_EQ(log.answers, expected);

    // A record never grows past what a later run reads back.
    m_account.signedIn = true;
    // Together with the rate these names fill the record to exactly kMaxEntries. A new name is
    // then refused while an existing one can still be changed. The board entry does not count
    // towards this limit, or the last write of the loop would fail.
    for (uint32_t i = 1; i < Net::OfflineLeaderboard::kMaxEntries; ++i)
    {
        ASSERT_TRUE(m_store.SetUserStatsExt("s" + std::to_string(i), 1));
    }
    EXPECT_FALSE(m_store.SetUserStatsExt("one_more", 1));
    EXPECT_TRUE(m_store.SetUserStatsExt("s1", 2));

    // A later run: the rate and the board came back.
    Net::OfflineLeaderboard later(m_folder.File("stats"));
    later.Create_RequestUserStatsExtAsync(kUser, 0);
    EXPECT_TRUE(later.GetUserStatsExt(kUser, "rate", rate));
    EXPECT_EQ(rate, 3.0f);
    ASSERT_NE(later.FindEntry(kUser, "board"), nullptr);
    EXPECT_EQ(later.FindEntry(kUser, "board")->score, 30);
}

// A record refused on a later read takes the user's statistics away: the writes not stored
// before it are dropped and no store writes over the damaged file.
TEST_F(StatLoggingServiceTest, ARefusedRereadDropsUnstoredWritesAndStoresNothing)
{
    Seed({{"kept", 1}});
    ASSERT_TRUE(m_store.SetUserStatsExt("unstored", 2));
    const std::string file =
        m_folder.File("stats/" + Net::OfflineLeaderboard::RecordFileName(kUser));
    std::string bytes = testsupport::ReadFile(file);
    bytes[bytes.size() / 2] ^= 0x20;
    m_folder.Write("stats/" + Net::OfflineLeaderboard::RecordFileName(kUser), bytes);
    AnswerLog log;
    // The read happens within this call, so the statistics are gone before any answer is
    // delivered.
    m_board.RequestUserStats(kUser);
    int32_t value = 0;
    EXPECT_FALSE(m_store.GetUserStatsExt(kUser, "kept", value));
    EXPECT_FALSE(m_store.SetUserStatsExt("unstored", 3));
    // Store and upload are still answered, in the order asked, but as failures, and the damaged
    // file keeps its bytes.
    m_board.StoreUserStats();
    m_board.UploadLeaderboardScore("board", Net::LeaderboardInterface::kForceUpdate, 1, {});
    Deliver();
    const std::vector<std::pair<int32_t, bool>> expected = {
        {Net::kLeaderboardReceivedUserStatsExt, false},
        {Net::kLeaderboardStoredUserStatsExt, false},
        {Net::kLeaderboardUploadSteamLeaderboard, false}};
    EXPECT_EQ(log.answers, expected);
    EXPECT_EQ(testsupport::ReadFile(file), bytes);
}
}  // namespace

namespace
{
TEST_F(StatLoggingServiceTest, SignInAppliesAPendingResultOnceAndPostsTheBoards)
{
    // The version matches the target, so no reset hides the effect of the two pending 1v1 results.
    Seed({{"PVP_Stat_Version", 4},
          {"1v1_Games_Played", 3},
          {"Streak_1", 5},
          {"1v1_Pending_Results_ordovars", 2}});
    // Each call plays one run with a StatLogging of its own. It steps until no job is left,
    // because an answer can start further requests.
    const auto signIn = [&]
    {
        StatLogging logging;
        logging.SetContentManager(&m_content);
        while (Deliver() != 0)
        {
        }
        EXPECT_FALSE(logging.HasPendingRequests());
    };
    signIn();
    signIn();  // nothing is left pending: counted once
    // Two pending results count as two games played, lost and disconnected: 3 + 2 = 5 games. The
    // winning streak of 5 is not reduced to 3 but ends, and a losing streak of -2 takes its place.
    EXPECT_EQ(Int("1v1_Games_Played"), 5);
    EXPECT_EQ(Int("1v1_Losses"), 2);
    EXPECT_EQ(Int("1v1_Disconnects"), 2);
    EXPECT_EQ(Int("Streak_1"), -2);
    EXPECT_EQ(Int("1v1_Losses_ordovars"), 2);
    EXPECT_EQ(Int("1v1_Pending_Results_ordovars"), 0);
    EXPECT_EQ(Int("2v2_Games_Played"), 0);
    ASSERT_NE(m_store.FindEntry(kUser, "1v1_Wins_4"), nullptr);
    // The boards are posted even without a win, and the losing streak of -2 appears on its board
    // as 0.
    EXPECT_EQ(m_store.FindEntry(kUser, "1v1_Wins_4")->score, 0);
    ASSERT_NE(m_store.FindEntry(kUser, "1v1_Winning_Streak_4"), nullptr);
    EXPECT_EQ(m_store.FindEntry(kUser, "1v1_Winning_Streak_4")->score, 0);
    EXPECT_EQ(m_store.FindEntry(kUser, "2v2_Wins_4"), nullptr);  // nothing pending there
}
}  // namespace
