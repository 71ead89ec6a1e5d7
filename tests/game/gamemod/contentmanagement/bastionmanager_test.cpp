// The survival-mode manager over the sample survival tuning: loading from the save, the
// statistics and a recovery code, the merge and its sources, the save file around a match, the
// rating, wargear drops and the compact progress file.
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/contentmanagement/bastionsavefile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/bytewriter.h"
#include "engine/base/crc.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/filesystem/bytestreamadapter.h"
#include "engine/filesystem/ramstream.h"
#include "engine/platform/options.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "shared/assist/recoverycode.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/leaderboardinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "support/sampleblueprints.h"
#include "support/tempfolder.h"
#include "support/tracecapture.h"

namespace
{
// The id the connected account reports. The seeded statistics and the owner field of the compact
// progress file use it too, so all three belong to one player; the offline profile reports 0
// instead.
constexpr uint64_t kUser = 0x0110000100ABCDEFull;
constexpr const char16_t* kName = u"Tester";
constexpr const char* kReadFailed = "BastionManager -- ReadBinaryData Failed.";

std::string SampleData()
{
    // Without the environment variable the data path is relative to the working directory, so the
    // tests then have to run from the source root.
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data";
}

// A signed-in account with remote storage in a folder; connected, or the offline profile.
class TestAccount : public Net::LocalAccount
{
public:
    explicit TestAccount(const std::string& folder) : Net::LocalAccount(folder) {}
    bool IsConnected() const override { return connected; }
    // Only user index 0 can be signed in; any other index is refused whatever the flag says.
    bool IsSignedIn(int32_t userIndex) const override { return userIndex == 0 && signedIn; }
    bool GetUserInfo(int32_t userIndex, Net::UserInfo& out) const override
    {
        // On refusal the caller's structure stays untouched.
        if (!IsSignedIn(userIndex))
        {
            return false;
        }
        out = Net::UserInfo{offline ? 0 : kUser, kName, offline};
        return true;
    }

    // Public switches that a test flips between events. Each query reads them afresh, so a change
    // counts from the next call on.
    bool connected = true;
    bool signedIn = true;
    bool offline = false;
};

// Hands the manager the fixture's account and statistics board. It keeps references only, so both
// have to outlive it.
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
    Net::LeaderboardInterface* GetLeaderboardInterface() override
    {
        // A null here stands for a platform without statistics; the manager then ends its load
        // with the statistics marked as failed instead of waiting for them.
        return withStatistics ? &m_leaderboard : nullptr;
    }

    bool withStatistics = true;

private:
    Net::AccountInterface& m_account;
    Net::LeaderboardInterface& m_leaderboard;
};

// A hero's standing as the tests write it, prestige first: P{1, 1500} is prestige 1 with 1500
// experience. The default is a hero who has not played.
struct Progress
{
    int32_t prestige = 0;
    float experience = 0.0f;
};

// A recovery code for the name: 29 characters, the name check, the count and the entries.
std::string MakeRecoveryCode(std::u16string_view name, const std::vector<RecoveryHeroEntry>& heroes)
{
    // Digits are base 36. Character 0 stays '0', 1 to 7 hold the name check, 8 the entry count
    // plus 13, and each hero takes two characters from 9 on. With 25 characters that leaves room
    // for eight heroes; a ninth would write past the end.
    constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    uint32_t check = 0;
    EXPECT_TRUE(RecoveryNameCheck(name, check));
    std::string c(25, '0');
    // Filled from the right, lowest digit first. Seven digits are needed: six reach only
    // 2176782335, below the largest 32-bit check, while seven hold any such value.
    for (int i = 7; i >= 1; --i, check /= 36)
    {
        c[static_cast<size_t>(i)] = kDigits[check % 36];
    }
    c[8] = kDigits[heroes.size() + 13];
    for (size_t i = 0; i < heroes.size(); ++i)
    {
        // Prestige takes the lowest two bits, level the next five and the hero the rest. Level 3
        // with prestige 1 for hero 0 gives 12 + 1 = 13, written "0D". Two digits reach 1295, so
        // hero 9 is the last that fits with any level and prestige.
        const int v = (heroes[i].hero << 7) | (heroes[i].level << 2) | heroes[i].prestige;
        c[9 + 2 * i] = kDigits[v / 36];
        c[10 + 2 * i] = kDigits[v % 36];
    }
    std::string code;
    for (size_t i = 0; i < c.size(); ++i)
    {
        code += c[i];
        // A dash follows every fifth character except the last, which turns 25 characters into 29.
        if (i % 5 == 4 && i + 1 < c.size())
        {
            code += '-';
        }
    }
    return code;
}

RecoveryHeroEntry Code(int32_t hero, int32_t level, int32_t prestige)
{
    RecoveryHeroEntry entry;
    entry.hero = hero;
    entry.level = level;
    entry.prestige = prestige;
    return entry;
}

// The state's bytes without length or checksum. They are copied out because the stream and its
// buffer end with this function, and only the written length is taken, not the size the stream was
// opened with.
std::vector<uint8_t> Payload(const BastionState& state)
{
    fs::RamStream stream;
    stream.Open(4096);
    fs::ByteStreamAdapter out(stream);
    state.Serialize(out);
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// The wrapper's fields as given, for files that do not hold.
std::string Wrapper(uint32_t length, const std::vector<uint8_t>& payload, uint32_t checkLength,
                    const std::vector<uint8_t>& check)
{
    // Both length fields are written as passed and never taken from the vectors, so a test can
    // make them disagree with the bytes that follow.
    std::vector<uint8_t> bytes;
    base::ByteWriter out(bytes);
    out.WriteU32(length);
    out.WriteBytes(payload);
    out.WriteU32(checkLength);
    out.WriteBytes(check);
    return std::string(bytes.begin(), bytes.end());
}

// Runs the manager against a real account folder and statistics store in a temporary folder.
// Statistics jobs advance only when Pump or Deliver steps them, so a test can look at the manager
// halfway through a load by not pumping yet.
class BastionManagerTest : public ::testing::Test
{
protected:
    // The blueprints are loaded once and shared by the whole suite; tests must leave them as they
    // found them.
    static void SetUpTestSuite() { s_blueprints = new testsupport::SampleBlueprints(SampleData()); }
    static void TearDownTestSuite()
    {
        delete s_blueprints;
        s_blueprints = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes the framework skip the test body, so no test runs on
        // missing blueprints.
        ASSERT_TRUE(s_blueprints->IsLoaded());
        Net::NetworkManager::InstallForTests(&m_network);
        SetCommandLine({});
    }
    void TearDown() override
    {
        SetCommandLine({});
        // The installed network is a member of the fixture. TearDown runs before the members are
        // destroyed, so the global pointer is cleared while it still points at a live object.
        Net::NetworkManager::InstallForTests(nullptr);
    }

    static void SetCommandLine(std::vector<const char*> switches)
    {
        // The first argument takes the place of the program name, so the real switches start at
        // index 1.
        switches.insert(switches.begin(), "test");
        Plat::Options::SetCommandLine(static_cast<int>(switches.size()), switches.data());
    }

    // Delivers what the account and the statistics have finished, until nothing is left.
    void Pump()
    {
        // The sum evaluates both calls in every round, where a logical or could skip the second.
        // An answer may start new work on either side, so the loop ends only after a round in
        // which neither had anything.
        while (m_account.DispatchEvents(&Net::ListenerRegistry::Dispatch) + Deliver() > 0)
        {
        }
    }
    // The account event of a kind, delivered to the manager alone.
    void SendAccountEvent(BastionManager& manager, int32_t type)
    {
        // Pumping right away means the load this event starts has finished on return. Tests that
        // need the loading stage call OnAccountEvent themselves.
        manager.OnAccountEvent(Net::AccountEvent(type, 1));
        Pump();
    }

    // A save of a state whose first hero has the progress.
    void WriteSave(const Progress& hero, int32_t bestWave = 3, int64_t bestScore = 18250)
    {
        BastionState state;
        state.GetHeroRecord(0)->SetPrestigeLevel(hero.prestige);
        state.GetHeroRecord(0)->SetExperience(hero.experience);
        // A state with experience but best wave 0 does not validate, so the default wave of 3 is
        // what makes these saves loadable.
        state.RaiseBestWave(bestWave);
        state.RaiseBestScore(bestScore);
        WriteSaveFile(BastionSaveFile::Wrap(Payload(state)));
    }
    void WriteSaveFile(const std::vector<uint8_t>& bytes)
    {
        // The string is built from a range, so zero bytes in the save survive; building it from a
        // plain pointer would stop at the first one.
        m_folder.Write("account/Bastion.sav", std::string(bytes.begin(), bytes.end()));
    }
    std::string ReadSaveFile() const
    {
        return testsupport::ReadFile(m_folder / "account/Bastion.sav");
    }

    // Statistics an earlier run committed for hero 0.
    void SeedStats(const Progress& hero)
    {
        // The user's record is requested before values are set, and the set values are then stored
        // and pumped, so that a manager made afterwards finds them committed. Experience is kept
        // as a whole number, so a fraction would be cut off.
        m_board.RequestUserStats(kUser);
        ASSERT_TRUE(
            m_store.SetUserStatsExt(StatName(StatLogging::kHeroPrestigeLevel), hero.prestige));
        ASSERT_TRUE(m_store.SetUserStatsExt(StatName(StatLogging::kHeroExp),
                                            static_cast<int32_t>(hero.experience)));
        m_board.StoreUserStats();
        Pump();
    }
    // A record the store refuses, so that the statistics fail to load.
    void BreakStats()
    {
        // Has to happen before the manager starts its load. Tests use it to keep statistics out of
        // the merge, so that what they see can only come from the save or a code.
        m_folder.Write("stats/" + Net::OfflineLeaderboard::RecordFileName(kUser), "broken");
    }
    static std::string StatName(int32_t stat, int32_t hero = 0)
    {
        StatLogging::StatName name{};
        // A name that cannot be built is reported here, at its cause, and not later as a missing
        // value.
        EXPECT_TRUE(StatLogging::BuildBastionHeroStatName(hero, stat, name));
        return name.data();
    }
    int32_t StoredStat(int32_t stat)
    {
        // Stays -1 when the store has no such value, which no check expects, so a missing
        // statistic cannot pass as a stored 0.
        int32_t value = -1;
        m_store.GetUserStatsExt(kUser, StatName(stat), value);
        return value;
    }

    // Signs in, loads and activates; the callback's answer, or none when it was not called.
    std::optional<bool> LoadAndActivate(BastionManager& manager)
    {
        // The load is complete before activation is requested. The result has three outcomes: true
        // when progress was found, false when none was, and empty when the callback never ran.
        SendAccountEvent(manager, Net::kAccountEventSelectProfile);
        std::optional<bool> found;
        manager.RequestActivation([&found](bool progress) { found = progress; });
        Pump();
        return found;
    }

    static testsupport::SampleBlueprints* s_blueprints;
    // Declaration order matters, since members are built from top to bottom: the folder exists
    // before the account and the store take paths in it, and the store and the jobs before the
    // board that points at them. Destruction runs the other way, so the folder goes last.
    testsupport::TempFolder m_folder;
    TestAccount m_account{m_folder / "account"};
    Net::OfflineLeaderboard m_store{m_folder / "stats"};
    Net::AsyncJobDriver m_jobs;
    Net::LeaderboardInternal m_board{&m_store, &m_jobs};
    // Steps the statistics jobs once: the answers asked for so far are delivered.
    size_t Deliver()
    {
        // The jobs are counted before the step, so one that this step finishes still counts and
        // Pump makes another round for whatever it started.
        Net::AsyncJobDriver::JobList running;
        m_jobs.CollectJobs(running, nullptr);
        m_jobs.Step(false);
        return running.size();
    }
    TestNetwork m_network{m_account, m_board};
};

testsupport::SampleBlueprints* BastionManagerTest::s_blueprints = nullptr;

// ---- Sources and the merge -------------------------------------------------------------------

TEST_F(BastionManagerTest, TheSourcesMergeIntoTheState)
{
    // kFailed puts a refused record in place and kSeeded commits values. kEmpty does nothing: a
    // user without a record loads successfully, with every value at zero.
    enum Stats
    {
        kFailed,
        kEmpty,
        kSeeded,
    };
    struct Case
    {
        const char* name;
        std::optional<Progress> save;
        Stats stats;
        Progress seeded;
        // An empty list means that no recovery switch is given at all.
        std::vector<RecoveryHeroEntry> code;
        // As the cases show: 0 nothing, 1 the save, 2 the save raised by statistics, 3 statistics
        // alone, 4 the save raised by a code, 5 a code without a save. A source that was read but
        // raised nothing does not change the number.
        int32_t source;
        // True when the save or the statistics loaded, even if the statistics were empty. A code
        // alone leaves it false although it raises the hero, as "code at level 3" shows.
        bool found;
        Progress hero;  // hero 0 after the activation
    };
    // The sample survival levels start at 0, 500, 1500 and 3000 experience.
    using P = Progress;
    // Prestige is compared first and experience only decides a tie: statistics of (2, 700) beat a
    // save of (1, 1500), while (1, 600) does not. A code's level stands for its threshold, so
    // level 1 over statistics of (0, 100) gives 500.
    const Case cases[] = {
        {"first time", {}, kFailed, {}, {}, 0, false, P{0, 0}},
        {"first time, empty statistics", {}, kEmpty, {}, {}, 0, true, P{0, 0}},
        {"save", P{1, 1500}, kFailed, {}, {}, 1, true, P{1, 1500}},
        {"save, higher statistics", P{1, 1500}, kSeeded, P{2, 700}, {}, 2, true, P{2, 700}},
        {"save, lower statistics", P{1, 1500}, kSeeded, P{1, 600}, {}, 1, true, P{1, 1500}},
        {"statistics", {}, kSeeded, P{1, 800}, {}, 3, true, P{1, 800}},
        // Outside the state's ranges: the top prestige level and no experience below 0.
        {"statistics beyond the ranges", {}, kSeeded, P{7, -20}, {}, 3, true, P{3, 0}},
        {"save, higher code", P{0, 600}, kFailed, {}, {Code(0, 3, 1)}, 4, true, P{1, 3000}},
        // Equal prestige and lower experience changes nothing.
        {"save, lower code", P{1, 1500}, kFailed, {}, {Code(0, 1, 1)}, 1, true, P{1, 1500}},
        // Experience 0 at level 3 merges as that level's threshold.
        {"code at level 3", {}, kFailed, {}, {Code(0, 3, 0)}, 5, false, P{0, 3000}},
        {"code over statistics", {}, kSeeded, P{0, 100}, {Code(0, 1, 0)}, 5, true, P{0, 500}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing; otherwise the save or statistics record of the case
        // before would join the merge.
        std::filesystem::remove_all(m_folder.Path());
        if (c.save)
        {
            WriteSave(*c.save);
        }
        if (c.stats == kSeeded)
        {
            SeedStats(c.seeded);
        }
        else if (c.stats == kFailed)
        {
            BreakStats();
        }
        const std::string code = c.code.empty() ? "" : MakeRecoveryCode(kName, c.code);
        if (!code.empty())
        {
            // The command line receives a pointer into code, which lives until the end of the
            // iteration, after the switches have been cleared again.
            SetCommandLine({"-recover", code.c_str()});
        }
        BastionManager manager;
        const std::optional<bool> found = LoadAndActivate(manager);
        SetCommandLine({});
        // Stops here when the callback never ran, because the next check dereferences the answer.
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(*found, c.found);
        EXPECT_EQ(manager.GetLoadSource(), c.source);
        EXPECT_TRUE(manager.IsActive());
        ASSERT_NE(manager.GetState(), nullptr);
        EXPECT_EQ(BastionState::GetActive(), manager.GetState());
        const BastionHeroRecord& hero = *manager.GetState()->GetHeroRecord(0);
        EXPECT_EQ(hero.GetPrestigeLevel(), c.hero.prestige);
        EXPECT_EQ(hero.GetExperience(), c.hero.experience);
        // Progress from the save or a code is pushed into statistics that loaded.
        if (c.stats != kFailed && (c.save || !c.code.empty()))
        {
            // In "save, lower statistics" the stored experience has to rise from 600 to 1500,
            // which shows the push; where the statistics won, the stored values simply stay as
            // seeded.
            EXPECT_EQ(StoredStat(StatLogging::kHeroPrestigeLevel), c.hero.prestige);
            EXPECT_EQ(StoredStat(StatLogging::kHeroExp), static_cast<int32_t>(c.hero.experience));
        }
        // The best wave and score come with the save.
        EXPECT_EQ(manager.GetState()->GetBestWave(), c.save ? 3 : 0);
        // SeedStats sets neither a wave nor a score, so a case without a save expects 0 for both.
        EXPECT_EQ(manager.GetState()->GetBestScore(), c.save ? 18250 : 0);
    }
}

TEST_F(BastionManagerTest, AStatisticsWaveBeyondTheRangeStillSavesALoadableState)
{
    // The statistics name a best wave above the top one; the state keeps the top wave, so the
    // save it writes loads again.
    m_board.RequestUserStats(kUser);
    ASSERT_TRUE(m_store.SetUserStatsExt(StatName(StatLogging::kHeroExp), 800));
    ASSERT_TRUE(m_store.SetUserStatsExt(StatName(StatLogging::kHeroHighestWave), 25));
    ASSERT_TRUE(m_store.SetUserStatsExt(StatName(StatLogging::kHeroHighestScore), 4000));
    m_board.StoreUserStats();
    Pump();
    {
        // The inner scope ends this manager before the next one is made, like two separate runs
        // that share only the files.
        BastionManager manager;
        ASSERT_EQ(LoadAndActivate(manager), true);
        EXPECT_EQ(manager.GetState()->GetBestWave(), BastionState::kMaxWave);
        EXPECT_TRUE(manager.GetState()->Validate());
        // Writes the save even though no OnGameStart came before.
        manager.OnGameEnd();
        Pump();
    }
    // With the statistics broken, the 800 experience and the score of 4000 below can only have
    // come from the save file.
    BreakStats();
    BastionManager next;
    EXPECT_EQ(LoadAndActivate(next), true);
    EXPECT_EQ(next.GetLoadSource(), BastionManager::kSourceSave);
    EXPECT_EQ(next.GetState()->GetHeroRecord(0)->GetExperience(), 800.0f);
    EXPECT_EQ(next.GetState()->GetBestScore(), 4000);
}

TEST_F(BastionManagerTest, ARecoveryCodeOfAnotherNameIsIgnored)
{
    BreakStats();
    // The code is well formed and would give prestige 2 at level 3, but its check belongs to a
    // name other than the signed-in one. The prestige of 0 at the end shows that none of it was
    // merged.
    const std::string code = MakeRecoveryCode(u"Someone", {Code(0, 3, 2)});
    SetCommandLine({"-recover", code.c_str()});
    BastionManager manager;
    EXPECT_EQ(LoadAndActivate(manager), false);
    EXPECT_EQ(manager.GetLoadSource(), BastionManager::kSourceNothing);
    EXPECT_EQ(manager.GetState()->GetHeroRecord(0)->GetPrestigeLevel(), 0);
}

// ---- The save file ---------------------------------------------------------------------------

TEST_F(BastionManagerTest, ASaveThatDoesNotHoldGivesAFreshState)
{
    BastionState saved;
    saved.GetHeroRecord(0)->SetExperience(1500.0f);
    // Keeps the payload itself valid, so that each wrapper case is refused for its wrapper alone.
    saved.RaiseBestWave(3);
    const std::vector<uint8_t> payload = Payload(saved);
    const uint32_t length = static_cast<uint32_t>(payload.size());
    // The checksum covers the payload only, not the length field before it, and is stored lowest
    // byte first.
    const uint32_t crc = CRC32Update(0, payload.data(), payload.size());
    const std::vector<uint8_t> check = {static_cast<uint8_t>(crc), static_cast<uint8_t>(crc >> 8),
                                        static_cast<uint8_t>(crc >> 16),
                                        static_cast<uint8_t>(crc >> 24)};
    std::vector<uint8_t> newer = payload;
    newer[0] = 3;  // a payload version above ours
    BastionState invalid;
    invalid.GetHeroRecord(0)->SetExperience(1500.0f);  // best wave 0 does not validate

    struct Case
    {
        const char* name;
        std::string file;
        // Tells two kinds of failure apart. A bad wrapper fails the title data, leaves a trace and
        // makes activation answer false. A good wrapper around a refused payload counts as loaded
        // and answers true, yet the state is just as fresh and the source is still nothing.
        bool wrapperRefused;
    };
    // The length near 4 GiB is there for overflow: 0xFFFFFFF0 + 16 wraps to 0 in 32 bits, so a
    // bounds check that adds before comparing would accept it. The short file has three bytes, too
    // few even for the first length field.
    const Case cases[] = {
        {"short", std::string("\x05\x00\x00", 3), true},
        {"payload longer than the file", Wrapper(length + 100, payload, 4, check), true},
        {"payload length near 4 GiB", Wrapper(0xFFFFFFF0u, payload, 4, check), true},
        {"checksum length 3", Wrapper(length, payload, 3, {check[0], check[1], check[2]}), true},
        {"checksum longer than the file", Wrapper(length, payload, 64, check), true},
        {"checksum differs", Wrapper(length, payload, 4, {check[0], check[1], check[2], 0}), true},
        {"newer payload version",
         Wrapper(length, newer, 4,
                 [&]
                 {
                     // The checksum is taken again over the changed bytes. With the old one the
                     // wrapper would be refused and the version never looked at.
                     const uint32_t c = CRC32Update(0, newer.data(), newer.size());
                     return std::vector<uint8_t>{
                         static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8),
                         static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 24)};
                 }()),
         false},
        {"state that does not validate",
         [&]
         {
             // Wrapped the regular way, so only the state's own validation can refuse it.
             const std::vector<uint8_t> bytes = BastionSaveFile::Wrap(Payload(invalid));
             return std::string(bytes.begin(), bytes.end());
         }(),
         false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_folder.Path());
        BreakStats();
        m_folder.Write("account/Bastion.sav", c.file);
        // Capturing starts before the manager exists, so every trace of its load is counted.
        testsupport::TraceCapture traces("BastionManager -- ");
        BastionManager manager;
        EXPECT_EQ(LoadAndActivate(manager), !c.wrapperRefused);
        EXPECT_EQ(traces.Count(kReadFailed), c.wrapperRefused ? 1u : 0u);
        EXPECT_EQ(
            manager.GetLoadFlags() &
                (BastionManager::kTitleDataLoaded | BastionManager::kTitleDataFailed),
            c.wrapperRefused ? BastionManager::kTitleDataFailed : BastionManager::kTitleDataLoaded);
        EXPECT_EQ(manager.GetLoadSource(), BastionManager::kSourceNothing);
        const BastionState& state = *manager.GetState();
        EXPECT_EQ(state.GetHeroRecord(0)->GetExperience(), 0.0f);
        EXPECT_EQ(state.GetBestWave(), 0);
        EXPECT_EQ(ReadSaveFile(), c.file);  // nothing else changed
    }
}

TEST_F(BastionManagerTest, AMatchSavesOnlyProgressAndTheNextRunLoadsIt)
{
    BreakStats();
    {
        BastionManager manager;
        LoadAndActivate(manager);
        // Every hero at zero: nothing is written.
        manager.OnGameStart();
        Pump();
        // A state in which no hero has progress is not worth a file, so starting a match leaves
        // the folder without a save.
        EXPECT_FALSE(std::filesystem::exists(m_folder / "account/Bastion.sav"));

        BastionState& state = *manager.GetState();
        // Hero 1 is used, not the selected hero 0: progress of any one hero is enough for the save
        // to be written.
        state.GetHeroRecord(1)->SetExperience(1600.0f);
        state.RaiseBestWave(3);
        state.RaiseBestScore(18250);
        manager.OnGameEnd();
        Pump();
        ASSERT_TRUE(std::filesystem::exists(m_folder / "account/Bastion.sav"));
    }
    const std::string file = ReadSaveFile();
    std::vector<uint8_t> payload;
    ASSERT_TRUE(BastionSaveFile::Unwrap(
        std::span(reinterpret_cast<const uint8_t*>(file.data()), file.size()), payload));
    // The wrapper adds 12 bytes: four for the payload length, four for the checksum length and
    // four for the checksum.
    EXPECT_EQ(file.size(), payload.size() + 12);

    BastionManager next;
    EXPECT_EQ(LoadAndActivate(next), true);
    EXPECT_EQ(next.GetLoadSource(), BastionManager::kSourceSave);
    EXPECT_EQ(next.GetState()->GetHeroRecord(1)->GetExperience(), 1600.0f);
    EXPECT_EQ(next.GetState()->GetBestWave(), 3);
    EXPECT_EQ(next.GetState()->GetBestScore(), 18250);
}

TEST_F(BastionManagerTest, AFailedWriteKeepsTheOldSave)
{
    BreakStats();
    WriteSave({1, 1500.0f});
    const std::string old = ReadSaveFile();
    BastionManager manager;
    LoadAndActivate(manager);
    // Changes the state from what the file holds, so a write that did go through would show in the
    // comparison at the end.
    manager.GetState()->GetHeroRecord(0)->SetExperience(2000.0f);
    // The temporary file cannot be made: a folder stands in its place.
    std::filesystem::create_directory(m_folder / "account/Bastion.sav.part");
    // The content keeps the folder in place: a plain remove works only on an empty folder, so the
    // writer cannot clear the way for its temporary file.
    std::filesystem::create_directory(m_folder / "account/Bastion.sav.part/blocker");
    testsupport::TraceCapture traces("BastionManager -- ");
    manager.OnGameEnd();
    Pump();
    EXPECT_EQ(traces.Count("BastionManager -- failed to set user title data in [Bastion.sav]"), 1u);
    EXPECT_EQ(ReadSaveFile(), old);
}

// ---- Activation and the account ---------------------------------------------------------------

TEST_F(BastionManagerTest, ActivationWhileIdleNeverCallsBack)
{
    // No account event has arrived, so no load is running that could answer a request. The manager
    // drops it instead of keeping it for later.
    BastionManager manager;
    bool called = false;
    manager.RequestActivation([&called](bool) { called = true; });
    Pump();
    EXPECT_FALSE(called);
    EXPECT_FALSE(manager.IsBusy());
    EXPECT_EQ(manager.GetState(), nullptr);

    // The dropped request is not answered by a later load, nor is one after signing out.
    SendAccountEvent(manager, Net::kAccountEventSelectProfile);
    EXPECT_EQ(manager.GetLoadState(), BastionManager::kLoaded);
    EXPECT_FALSE(called);
    // The account's own answer changes before the event is sent, so the manager finds the two in
    // agreement.
    m_account.signedIn = false;
    SendAccountEvent(manager, Net::kAccountEventSignedOut);
    manager.RequestActivation([&called](bool) { called = true; });
    Pump();
    EXPECT_FALSE(called);
    EXPECT_EQ(manager.GetLoadState(), BastionManager::kIdle);
}

TEST_F(BastionManagerTest, AnAnswerAfterSignOutCompletesNoLoad)
{
    BastionManager manager;
    // Sent without pumping, so the load is still waiting for its answers when the sign-out
    // follows.
    manager.OnAccountEvent(Net::AccountEvent(Net::kAccountEventSelectProfile));
    ASSERT_EQ(manager.GetLoadState(), BastionManager::kLoading);
    manager.OnAccountEvent(Net::SystemUpdateEvent(false));
    Pump();  // the save's and the statistics' answers arrive
    EXPECT_EQ(manager.GetLoadState(), BastionManager::kIdle);
    // Late answers must not set their flags on an idle manager, or the next load would start with
    // one of its parts already marked as done.
    EXPECT_EQ(manager.GetLoadFlags(), 0u);
    bool called = false;
    manager.RequestActivation([&called](bool) { called = true; });
    EXPECT_FALSE(called);
}

TEST_F(BastionManagerTest, ARequestMadeWhileLoadingIsAnsweredWhenTheLoadEnds)
{
    BastionManager manager;
    // Connecting starts a load just as selecting a profile does.
    manager.OnAccountEvent(Net::AccountEvent(Net::kAccountEventConnect));
    EXPECT_EQ(manager.GetLoadState(), BastionManager::kLoading);
    std::optional<bool> found;
    manager.RequestActivation([&found](bool progress) { found = progress; });
    // Busy covers the waiting request as well as the load; both are over after the pump.
    EXPECT_TRUE(manager.IsBusy());
    EXPECT_FALSE(found.has_value());
    Pump();
    EXPECT_EQ(found, true);  // the (empty) statistics loaded
    EXPECT_FALSE(manager.IsBusy());
    EXPECT_EQ(manager.GetLoadState(), BastionManager::kLoaded);
}

TEST_F(BastionManagerTest, WhoseSignInLoads)
{
    struct Case
    {
        const char* name;
        bool connected;
        bool offline;
        bool signedIn;
        bool withStatistics;
        int32_t loadState;
        uint32_t flags;
    };
    // No save file exists here, so every load that runs ends with the title data failed. kLoaded
    // therefore means that both answers are in, not that either succeeded. The offline profile
    // loads without a connection, while a connection without a signed-in user does not.
    const Case cases[] = {
        {"connected", true, false, true, true, BastionManager::kLoaded,
         BastionManager::kTitleDataFailed | BastionManager::kStatsLoaded},
        {"the offline profile", false, true, true, true, BastionManager::kLoaded,
         BastionManager::kTitleDataFailed | BastionManager::kStatsLoaded},
        {"no statistics service", true, false, true, false, BastionManager::kLoaded,
         BastionManager::kTitleDataFailed | BastionManager::kStatsFailed},
        {"not connected", false, false, true, true, BastionManager::kIdle, 0},
        {"signed out", true, false, false, true, BastionManager::kIdle, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_account.connected = c.connected;
        m_account.offline = c.offline;
        m_account.signedIn = c.signedIn;
        m_network.withStatistics = c.withStatistics;
        testsupport::TraceCapture traces("BastionManager -- ");
        BastionManager manager;
        SendAccountEvent(manager, Net::kAccountEventSelectProfile);
        EXPECT_EQ(manager.GetLoadState(), c.loadState);
        EXPECT_EQ(manager.GetLoadFlags(), c.flags);
        // A refused sign-in leaves exactly one trace and a load that starts leaves none.
        EXPECT_EQ(traces.Count("BastionManager -- not connected / Deactivate."),
                  c.loadState == BastionManager::kIdle ? 1u : 0u);
    }
}

TEST_F(BastionManagerTest, SignOutKeepsTheSelectedHerosSnapshot)
{
    BreakStats();
    WriteSave({2, 1500.0f});
    BastionManager manager;
    LoadAndActivate(manager);
    ASSERT_EQ(manager.GetState()->GetSelectedHero(), manager.GetState()->GetHeroRecord(0));
    // Read now because the state is gone after the sign-out, when only the snapshot remains to
    // compare with.
    const int32_t level = manager.GetState()->GetHeroRecord(0)->GetLevel();

    // Use of the account elsewhere ends the session like a sign-out, even though the test account
    // still reports itself as signed in.
    SendAccountEvent(manager, Net::kAccountEventUsedRemotely);
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(manager.GetState(), nullptr);
    EXPECT_EQ(BastionState::GetActive(), nullptr);
    EXPECT_EQ(manager.GetLoadState(), BastionManager::kIdle);
    // Unknown means that no load stands behind the manager; kSourceNothing is the result of a load
    // that found nothing.
    EXPECT_EQ(manager.GetLoadSource(), BastionManager::kSourceUnknown);
    EXPECT_EQ(manager.GetLastHero().level, level);
    EXPECT_EQ(manager.GetLastHero().experience, 1500.0f);
    EXPECT_EQ(manager.GetLastHero().prestige, 2);

    // The next activation clears it.
    LoadAndActivate(manager);
    // The state has loaded prestige 2 again, so the zeros show that the snapshot is separate from
    // it and does not follow the active hero.
    EXPECT_EQ(manager.GetLastHero().prestige, 0);
    EXPECT_EQ(manager.GetLastHero().experience, 0.0f);
}

TEST_F(BastionManagerTest, DeactivateKeepsTheStateAndReloadDropsIt)
{
    BreakStats();
    WriteSave({1, 1500.0f});
    BastionManager manager;
    LoadAndActivate(manager);
    // Kept to compare identity: the same address after activation proves that no second state was
    // made. It must not be used once ReloadData has dropped the state.
    BastionState* state = manager.GetState();
    manager.Deactivate();
    EXPECT_FALSE(manager.IsActive());
    EXPECT_EQ(manager.GetState(), state);
    EXPECT_EQ(BastionState::GetActive(), nullptr);
    manager.RequestActivation([](bool) {});
    // No pump comes before this check, because a manager that is already loaded activates within
    // the request itself.
    EXPECT_TRUE(manager.IsActive());
    EXPECT_EQ(manager.GetState(), state);  // re-armed, not loaded again

    // Never saved, so the reload loses it; the last check expects the file's 1500, not 2500.
    state->GetHeroRecord(0)->SetExperience(2500.0f);
    manager.ReloadData();
    EXPECT_EQ(manager.GetState(), nullptr);
    EXPECT_EQ(manager.GetLoadState(), BastionManager::kLoading);
    testsupport::TraceCapture traces("BastionManager -- ");
    manager.ReloadData();
    EXPECT_EQ(traces.Count("Ignoring ReloadData() since it's already in Processing."), 1u);
    Pump();
    manager.RequestActivation([](bool) {});
    EXPECT_EQ(manager.GetState()->GetHeroRecord(0)->GetExperience(), 1500.0f);  // the save's
}

TEST_F(BastionManagerTest, TheStateOutlivesABlueprintUnloadInItsSaveForm)
{
    BreakStats();
    WriteSave({1, 1500.0f});
    BastionManager manager;
    LoadAndActivate(manager);
    manager.GetState()->GetHeroRecord(0)->SetExperience(2000.0f);  // not saved yet
    // The state refers to blueprints and cannot stay while they unload. The manager keeps its
    // serialized bytes and builds a new state from them on the next activation.
    manager.OnBlueprintsUnloading();
    EXPECT_EQ(manager.GetState(), nullptr);
    EXPECT_EQ(BastionState::GetActive(), nullptr);
    EXPECT_FALSE(manager.IsActive());

    std::optional<bool> found;
    manager.RequestActivation([&found](bool progress) { found = progress; });
    // Answered without a pump, so neither the save file nor the statistics are read again. The
    // 2000 experience, where the file holds 1500, shows the same.
    EXPECT_EQ(found, true);
    ASSERT_NE(manager.GetState(), nullptr);
    EXPECT_EQ(manager.GetState()->GetHeroRecord(0)->GetExperience(), 2000.0f);
    EXPECT_EQ(manager.GetState()->GetHeroRecord(0)->GetPrestigeLevel(), 1);
    EXPECT_EQ(manager.GetLoadSource(), BastionManager::kSourceSave);
}

// ---- The match ---------------------------------------------------------------------------------

TEST_F(BastionManagerTest, TheStateHearsTheMatchBetweenStartAndEnd)
{
    BreakStats();
    BastionManager manager;
    LoadAndActivate(manager);
    GameEventSys events;
    GameEventSys::SetInstance(&events);
    GameEventSys::SimulationScope scope;
    // Sent before the match starts, so it must go unheard. Had it counted, the best wave would be
    // 4, and the later wave 2 could not have lowered it.
    events.SendEvent(SurvivalWaveGameEvent(4));
    manager.OnGameStart();
    events.SendEvent(SurvivalWaveGameEvent(2));
    events.SendEvent(SurvivalScoreGameEvent(900));
    EXPECT_EQ(manager.GetState()->GetBestWave(), 2);
    EXPECT_EQ(manager.GetState()->GetBestScore(), 900);
    manager.OnGameEnd();
    EXPECT_FALSE(events.HasListener(&manager));
    // Higher than the best wave so far, so it would show if the manager were still listening.
    events.SendEvent(SurvivalWaveGameEvent(5));
    EXPECT_EQ(manager.GetState()->GetBestWave(), 2);
    // The event system is a local of this test, so the global pointer is cleared before it goes
    // out of scope.
    GameEventSys::SetInstance(nullptr);
}

TEST_F(BastionManagerTest, WargearDropsNameWargearAndFollowThePlayersMarks)
{
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    ASSERT_GE(groups.GetGroupCount(BGT_Wargear), 2u);
    const PropertyBagGroup* marked = groups.GetGroup(BGT_Wargear, 0);
    const PropertyBagGroup* other = groups.GetGroup(BGT_Wargear, 1);
    ModPlayer player(1000);
    // Mark 1 makes the item unavailable to this player. Mark 2 does not, and neither does having
    // no mark, as the checks on entity 7 and on the second player show.
    player.SetBlueprintAvailability(marked, 1);
    player.SetBlueprintAvailability(other, 2);

    BastionManager manager;
    // Valid indexes run from 0 to the count minus 1, so the count itself is the first one that
    // must be refused.
    const auto outside = static_cast<uint32_t>(groups.GetGroupCount(BGT_Wargear));
    testsupport::TraceCapture traces("BastionManager -- ");
    EXPECT_FALSE(manager.AddWargearDrop(7, outside));
    EXPECT_EQ(traces.Count("wargear drop of entity 7 ignored"), 1u);
    EXPECT_EQ(manager.GetWargearDropCount(), 0u);
    EXPECT_TRUE(manager.AddWargearDrop(7, 1));
    EXPECT_TRUE(manager.AddWargearDrop(8, 1));
    // Index 0 is the item with mark 1. Had the earlier entry for index 1 remained, the check for
    // entity 8 below would find it available.
    EXPECT_TRUE(manager.AddWargearDrop(8, 0));  // replaces the entity's entry
    EXPECT_EQ(manager.GetWargearDropCount(), 2u);

    EXPECT_TRUE(manager.IsWargearDropAvailable(9, player));   // no drop
    EXPECT_TRUE(manager.IsWargearDropAvailable(7, player));   // mark 2
    EXPECT_FALSE(manager.IsWargearDropAvailable(8, player));  // mark 1
    EXPECT_TRUE(manager.IsWargearDropAvailable(8, ModPlayer(1001)));

    manager.OnGameStart();
    EXPECT_EQ(manager.GetWargearDropCount(), 0u);
    manager.AddWargearDrop(8, 0);
    manager.OnGameEnd();
    // An entity without a drop counts as available, so this true means that the end of the match
    // cleared the list; a moment earlier the same entry would have been refused.
    EXPECT_TRUE(manager.IsWargearDropAvailable(8, player));
}

TEST_F(BastionManagerTest, TheRatingScalesTheBestScoreAndWaveIntoTheRange)
{
    struct Case
    {
        int64_t score;
        int32_t wave;
        uint32_t minimum;
        uint32_t maximum;
        uint32_t rating;
    };
    // Score and wave each fill half of the range, at 999999999999 and at wave 20. Wave 10 alone
    // gives a quarter: 100 + 100 / 4 = 125. Fractions are cut, so half of 0xFFFFFFFF is
    // 0x7FFFFFFF. With the bounds reversed the result is the given maximum, 100, whatever was
    // achieved.
    const Case cases[] = {
        {0, 0, 100, 200, 100},
        {999999999999, 20, 100, 200, 200},
        {0, 10, 100, 200, 125},
        {999999999999, 0, 0, 1000, 500},
        {0, 0, 300, 100, 100},
        {999999999999, 20, 300, 100, 100},
        {0, 20, 0, 0xFFFFFFFFu, 0x7FFFFFFFu},
    };
    BreakStats();
    BastionManager manager;
    // Without a state there is nothing to rate, so the minimum comes back.
    EXPECT_EQ(manager.GetRating(10, 20), 10u);  // no state
    LoadAndActivate(manager);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message()
                     << c.score << " " << c.wave << " " << c.minimum << " " << c.maximum);
        // The best values can only be raised, so each case needs a fresh state; otherwise the
        // second case's full score would carry over into the third.
        manager.ReloadData();
        Pump();
        manager.RequestActivation([](bool) {});
        manager.GetState()->RaiseBestScore(c.score);
        manager.GetState()->RaiseBestWave(c.wave);
        EXPECT_EQ(manager.GetRating(c.minimum, c.maximum), c.rating);
    }
}

// ---- The compact progress file ---------------------------------------------------------------

std::string LegacyFile(uint32_t version, uint64_t owner, uint32_t count,
                       const std::vector<std::pair<int32_t, int32_t>>& pairs)
{
    std::vector<uint8_t> bytes;
    base::ByteWriter out(bytes);
    out.WriteU32(version);
    out.WriteU64(owner);
    out.WriteU32(count);
    // The file has a fixed size: 20 bytes plus 8 for each of kPairCount pairs. Pairs that are not
    // given are written as zeros, and the count field is independent of how many are.
    for (size_t i = 0; i < BastionLegacyFile::kPairCount; ++i)
    {
        out.WriteI32(i < pairs.size() ? pairs[i].first : 0);
        out.WriteI32(i < pairs.size() ? pairs[i].second : 0);
    }
    // Covers everything written so far and is computed before it is appended, so it does not
    // include itself.
    out.WriteU32(CRC32Update(0, bytes.data(), bytes.size()));
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(BastionManagerTest, TheCompactProgressFileRaisesTheStatistics)
{
    SeedStats({1, 500.0f});
    BastionManager manager;
    EXPECT_FALSE(manager.HasLegacyProgressFile());
    EXPECT_FALSE(manager.ImportLegacyProgress());
    LoadAndActivate(manager);

    const std::string good = LegacyFile(1, kUser, 2, {{1, 400}, {2, 900}, {3, 50}});
    std::string badCrc = good;
    // Byte 20 follows version, owner, count and the first pair's prestige (4 + 8 + 4 + 4), so one
    // bit of that pair's experience changes while the stored checksum stays.
    badCrc[20] ^= 1;
    struct Case
    {
        const char* name;
        std::string file;
        bool valid;
    };
    // The pair (3, 1) lies above hero 0's statistics of (1, 500), so it would be imported if the
    // wrong version or owner were let through.
    const Case refused[] = {
        {"short", good.substr(0, 59), false},
        {"long", good + "x", false},
        {"checksum", badCrc, false},
        {"version", LegacyFile(2, kUser, 2, {{3, 1}}), false},
        {"owner", LegacyFile(1, kUser + 1, 2, {{3, 1}}), false},
    };
    for (const Case& c : refused)
    {
        SCOPED_TRACE(c.name);
        m_folder.Write("account/steamdata01.dat", c.file);
        // Only the file's presence is asked here, so it is true even for contents that the other
        // two calls refuse.
        EXPECT_TRUE(manager.HasLegacyProgressFile());
        EXPECT_FALSE(manager.HasNewerLegacyProgress());
        EXPECT_FALSE(manager.ImportLegacyProgress());
    }

    // Two pairs count: hero 0's (1, 400) is below the statistics' (1, 500), hero 1's (2, 900)
    // above its (0, 0); the third pair lies beyond the count.
    m_folder.Write("account/steamdata01.dat", good);
    EXPECT_TRUE(manager.HasNewerLegacyProgress());
    EXPECT_TRUE(manager.ImportLegacyProgress());
    // The import raises hero by hero: hero 0 keeps the statistics' 500 although the same file
    // lifts hero 1.
    EXPECT_EQ(StoredStat(StatLogging::kHeroExp), 500);
    int32_t prestige = -1;
    m_store.GetUserStatsExt(kUser, StatName(StatLogging::kHeroPrestigeLevel, 1), prestige);
    EXPECT_EQ(prestige, 2);
    // The file holds (3, 50) for this hero, but its count of 2 ends the reading before that pair.
    EXPECT_EQ(manager.GetHeroStats().at(2).prestige, 0);
    // The statistics now match or exceed every counted pair, so a second import finds nothing to
    // raise and answers false.
    EXPECT_FALSE(manager.HasNewerLegacyProgress());
    EXPECT_FALSE(manager.ImportLegacyProgress());
}
}  // namespace
