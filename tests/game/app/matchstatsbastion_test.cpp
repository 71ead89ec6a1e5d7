// The survival match's end: every human's result for the match service, the local player's
// hero statistics and survival achievements, the traces of the players, and the survival row
// of the simulation report.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "game/game/src/app/gameinfo/gameinfo.h"
#include "game/game/src/app/stats/matchresultservice.h"
#include "game/game/src/app/stats/matchstatsgather.h"
#include "game/game/src/app/stats/matchstatsreport.h"
#include "game/gameengine/scenarioinfo.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/contentmanagement/bastionherorecord.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/modachievement.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/contentmanagement/statsnetworkfakes.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/factionraceids.h"
#include "game/gamemod/simulation/propertybags/squaduiextinfo.h"
#include "shared/network/core/leaderboardinterface.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tracecapture.h"

namespace
{
// The high half is 1 and the low half is 0x64, which is 100, so the trace test can see both halves
// printed, as "uid:1:100".
constexpr uint64_t kLocalUser = 0x0000000100000064ull;
constexpr uint64_t kRemoteUser = 200;
// Player ids start far above the slot indices, so a report that mixed up the two would fail: slot
// 2 has the id 1002.
constexpr uint32_t kFirstPlayer = 1000;
constexpr int32_t kHero = 1;  // "Bastion_Brask_"
constexpr uint8_t kOrdovar = 3;
constexpr uint8_t kNethrax = 4;
constexpr uint8_t kIronmark = 5;
constexpr uint8_t kGruknar = 6;
constexpr uint8_t kQeshari = 7;

// The match service's side: the result records it received.
class RecordingResults final : public MatchResultService
{
public:
    // Succeeds on each call and hands out a copy, so a test can change `record` before it reports.
    bool GetMatchRecord(MatchRecord& out) const override
    {
        out = record;
        return true;
    }
    bool ReportResult(const ResultRecord& result) override
    {
        // A refused record is not kept, so `reported` holds only what the service accepted, and a
        // test can tell a second attempt from the first.
        if (refuse)
        {
            return false;
        }
        reported.push_back(result);
        return true;
    }
    void UpdateRatings(std::vector<RatingEntry>&) override {}
    float GetTeamWeight(uint8_t, float weight) const override { return weight; }

    MatchRecord record{77, 0, RT_Survival, false};
    bool refuse = false;
    std::vector<ResultRecord> reported;
};

// Filled by position in the tests' brace lists, so the order of the fields matters. What is not
// named here, such as team, hero and name, SetUpMatch gives every slot alike.
struct SlotSpec
{
    GameInfo::PlayerKind kind;
    uint64_t user;
    uint8_t race;
};

// A signed-in local player whose statistics have arrived, on the map "survive01", with a
// multiplayer survival match of the given slots (player ids from kFirstPlayer in slot order,
// each with a statistics entry); the local hero comes back at level 12 with 4321.5 experience
// and prestige level 1.
class BastionMatchReportTest : public ::testing::Test
{
protected:
    // The process id and the test's name keep tests that run side by side out of each other's
    // folder. `m_folder` has to stay declared before `network`, which is constructed from it.
    BastionMatchReportTest()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("afl2-bastionreport-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name())),
          network(m_folder, kLocalUser, u"Survivor")
    {
        std::filesystem::remove_all(m_folder);
        // The order counts: the network is installed before the logging is created, the logging
        // exists when the events are dispatched, and the match starts only after that, with the
        // user's statistics already in.
        Net::NetworkManager::InstallForTests(&network);
        logging = std::make_unique<StatLogging>();
        network.DispatchEvents();
        logging->StartMatch();
        ModAchievement::Create(true);
        // Only the first element spells out std::pair; the braces after it convert to that same
        // pair of a C string and a uint8_t. The ids land in a process-wide table, which the
        // destructor resets.
        for (const auto& [name, race] : {std::pair{"ordovars", kOrdovar},
                                         {"nethrax_ordovars", kNethrax},
                                         {"ironmark", kIronmark},
                                         {"gruknars", kGruknar},
                                         {"qeshari", kQeshari}})
        {
            FactionRaceIds::Set(name, race);
        }
        context.service = &results;
        // The context borrows the logging; the fixture's unique_ptr owns it.
        context.logging = logging.get();
        // The pointer is to the instance created above. A test that recreates the achievements has
        // to set this again.
        context.achievements = ModAchievement::Instance();
        context.networkGame = true;
        context.localUser = kLocalUser;
        // Each lookup is noted, so a test can check which slot was asked for and how often. The
        // half point of experience is there to show how the statistic turns the value into a whole
        // number.
        context.findBastionHero = [this](size_t slotIndex)
        {
            asked.push_back(slotIndex);
            return MatchStatsReport::BastionHero{12, 4321.5f, 1};
        };
        // The default for the fixture; a test of the single-player path sets the type again before
        // it reports.
        info.SetGameType(GT_MULTIPLAYER_BASTION);
        SetScenario("data:maps/bastion/survive01");
    }
    ~BastionMatchReportTest() override
    {
        // Takes the globals down in the reverse order of their set-up. The logging is released
        // here and not with the members, so that it goes while the network is still installed.
        FactionRaceIds::Reset();
        ModAchievement::Destroy();
        logging.reset();
        Net::NetworkManager::InstallForTests(nullptr);
        std::filesystem::remove_all(m_folder);
    }

    void SetScenario(const char* path)
    {
        // Works on a copy of the scenario and puts it back, so all else the scenario holds is
        // kept.
        ScenarioInfo scenario = info.GetScenarioInfo();
        scenario.SetPath(path);
        info.SetScenario(scenario);
    }
    // The slots and their entries; the local human's entry is returned for the test to fill.
    PlayerStatsEntry& SetUpMatch(const std::vector<SlotSpec>& slots)
    {
        // Needs at least one slot, since an entry is returned by reference. That reference lasts
        // only until the next call, which rebuilds the entries.
        info.SetPlayerCount(slots.size());
        StatLoggingInternal& log = *logging->GetInternal();
        // Some tests set up a match several times in a loop; without this the entries of the
        // earlier rounds would stay in the list.
        log.players.clear();
        size_t local = 0;
        for (size_t i = 0; i < slots.size(); ++i)
        {
            GameInfo::PlayerInfo& slot = info.GetPlayer(i);
            slot.kind = slots[i].kind;
            slot.userId = slots[i].user;
            slot.raceId = slots[i].race;
            // Everybody is on one team, the computers and open slots included.
            slot.team = 0;
            slot.heroIndex = kHero;
            slot.name = u"Survivor";
            slot.playerId = static_cast<int32_t>(kFirstPlayer + i);
            // Each slot gets an entry, even an open one, so a test can show that the report goes
            // by the kind of slot and not by whether statistics exist. The kills and the wave set
            // here come back in later checks, as 30 achievement steps and an average wave of 10.
            PlayerStatsEntry entry;
            entry.playerId = kFirstPlayer + static_cast<uint32_t>(i);
            entry.bastionScore = 800000;
            entry.bastionWave = 10;
            entry.kills = 30;
            log.players.push_back(entry);
            // Keeps the last local human found; without one the result is the entry of slot 0.
            local = slots[i].kind == GameInfo::LocalHuman ? i : local;
        }
        return log.players[local];
    }
    int32_t Achievement(int32_t index) const
    {
        // Asks for the instance on every call, so it also works after a test has replaced it.
        return ModAchievement::Instance()->GetProgress(index);
    }
    int32_t Stat(const char* name)
    {
        // Starts at -1, so that a statistic that could not be read is not taken for a real 0 or 1.
        // The check is an EXPECT because an ASSERT cannot be used in a function that returns a
        // value.
        int32_t value = -1;
        EXPECT_TRUE(network.store.GetUserStatsExt(kLocalUser, name, value)) << name;
        return value;
    }

    std::filesystem::path m_folder;
    testsupport::StatsNetwork network;
    std::unique_ptr<StatLogging> logging;
    RecordingResults results;
    MatchStatsReport::Context context;
    GameInfo info;
    std::vector<size_t> asked;  // the slots whose hero the report looked up
};

TEST_F(BastionMatchReportTest, HumansWinTogetherAndOnlyTheLocalHeroIsReported)
{
    // The local human sits in slot 2 behind a remote human and a computer, so neither "the first
    // slot" nor "the first human" would pass for the local player.
    SetUpMatch({{GameInfo::RemoteHuman, kRemoteUser, kQeshari},
                {GameInfo::LocalComputer, 0, kGruknar},
                {GameInfo::LocalHuman, kLocalUser, kQeshari},
                {GameInfo::Open, 0, 255},
                {GameInfo::RemoteComputer, 0, kOrdovar}});
    testsupport::TraceCapture traces;
    ASSERT_TRUE(MatchStatsReport::ReportMatchStatsForBastion(info, context));

    // Stops the test here if there is no record, because the next line takes a reference to the
    // first one.
    ASSERT_EQ(results.reported.size(), 1u);
    const MatchResultService::ResultRecord& record = results.reported[0];
    ASSERT_EQ(record.entries.size(), 2u);  // the computers stay out
    // The entries follow the slot order, with the computer and the open slot between them left
    // out.
    EXPECT_EQ(record.entries[0].userId, kRemoteUser);
    EXPECT_EQ(record.entries[0].playerId, kFirstPlayer);
    EXPECT_EQ(record.entries[1].userId, kLocalUser);
    EXPECT_EQ(record.entries[1].race, kQeshari);
    for (const MatchResultService::ResultEntry& entry : record.entries)
    {
        // Both humans count as winners although no entry was marked as having completed the final
        // wave.
        EXPECT_EQ(entry.result, StatLogging::PS_WON);
    }
    // One line per human, the computers traced as ignored.
    EXPECT_EQ(traces.Count("PlayerInfo - "), 2u);
    // The local slot traced through: id 1000 + 2, race kQeshari = 7, team 0, and the user id split
    // into its halves 1 and 100.
    EXPECT_EQ(
        traces.Count("PlayerInfo - SimID:1002, raceID:7, teamID:0, uid:1:100, result:5:PS_WON"),
        1u);
    // The two computers. The open slot shows up neither here nor among the two "PlayerInfo" lines.
    EXPECT_EQ(traces.Count("AI player, ignoring"), 2u);
    // The local hero's statistics, with the hero it brought.
    EXPECT_EQ(asked, std::vector<size_t>{2});
    EXPECT_EQ(Stat("Bastion_Brask_Games_Played"), 1);
    // 4321.5 loses its fraction; rounding to the nearest whole number would have given 4322.
    EXPECT_EQ(Stat("Bastion_Brask_Exp"), 4321);
    EXPECT_EQ(Stat("Bastion_Brask_Prestige_Level"), 1);
    EXPECT_EQ(network.store.UploadedBoards(),
              (std::vector<std::string>{"Bastion_00_Highest_Score", "Bastion_00_Highest_Wave"}));
}

TEST_F(BastionMatchReportTest, ASinglePlayerGameSendsNoResultRecord)
{
    // The context still has a service that would accept a record, so the empty list below comes
    // from the game type alone.
    info.SetGameType(GT_SINGLEPLAYER_BASTION);
    SetUpMatch(
        {{GameInfo::LocalHuman, kLocalUser, kQeshari}, {GameInfo::LocalComputer, 0, kGruknar}});
    ASSERT_TRUE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
    EXPECT_TRUE(results.reported.empty());
    EXPECT_EQ(Stat("Bastion_Brask_Games_Played"), 1);
}

TEST_F(BastionMatchReportTest, AReportThatCannotBeMadeSendsNothing)
{
    // One reason for failure per row. All rows return the same false, so `trace` is what proves
    // that the report stopped for the intended reason.
    struct Case
    {
        const char* what;
        bool noLogging;
        uint32_t catalogCrc;
        std::optional<uint32_t> advertisedCrc;
        bool refuseWrites;
        const char* trace;
    };
    // In the rows with a checksum of 0 nothing is advertised either. The last row shows that this
    // pair does not stop a report: it gets as far as writing the first hero statistic.
    const Case cases[] = {
        {"no statistics service", true, 0, std::nullopt, false, "unable to report, no statLogging"},
        {"other survival data", false, 0xABCD, 0x1234, false, "Largest recieved is now 42"},
        {"survival data not advertised", false, 0xABCD, std::nullopt, false,
         "Largest recieved is now 42"},
        {"a refused hero statistic", false, 0, std::nullopt, true,
         "ReportBastionStats - failed to set stat[Bastion_Brask_Games_Played]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUpMatch({{GameInfo::LocalHuman, kLocalUser, kQeshari},
                    {GameInfo::RemoteHuman, kRemoteUser, kQeshari}});
        // The context remembers how the hero report went, so without the reset one row's outcome
        // would carry over into the next.
        context.bastionHeroOutcome.reset();  // a match of its own
        context.logging = c.noLogging ? nullptr : logging.get();
        context.bastionDataCrc = c.catalogCrc;
        context.advertisedContentCrc = c.advertisedCrc;
        network.store.refuseAll = c.refuseWrites;
        testsupport::TraceCapture traces;
        EXPECT_FALSE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
        // Exactly one match, so a failure that was traced twice would be noticed too.
        EXPECT_EQ(traces.Count(c.trace), 1u);
        EXPECT_TRUE(results.reported.empty());
    }
    // The same checksums on both sides report.
    context.bastionHeroOutcome.reset();
    context.logging = logging.get();
    context.bastionDataCrc = 0xABCD;
    context.advertisedContentCrc = 0xABCD;
    // The last row left the store refusing writes. With that lifted and the remembered outcome
    // cleared, the equal checksums are the only thing left to decide the result.
    network.store.refuseAll = false;
    EXPECT_TRUE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
}

// The match's end may report again after a failure: the hero's achievements and statistics
// count once, a refused hand-over is made again, a failed hero report stays failed.
TEST_F(BastionMatchReportTest, ARepeatedReportCountsTheHeroOnce)
{
    SetUpMatch({{GameInfo::LocalHuman, kLocalUser, kOrdovar},
                {GameInfo::RemoteHuman, kRemoteUser, kQeshari}});
    // Only the hand-over fails here. The hero's part has already gone through and its outcome
    // stays in the context for the second call.
    results.refuse = true;
    EXPECT_FALSE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
    results.refuse = false;
    EXPECT_TRUE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
    // The fake does not keep refused records, so this one is from the second call.
    EXPECT_EQ(results.reported.size(), 1u);
    EXPECT_EQ(asked.size(), 1u);
    // The entry has 30 kills; counting the hero in both calls would give 60.
    EXPECT_EQ(Achievement(58), 30);
    // One upload each for the score board and the wave board, not two rounds of them.
    EXPECT_EQ(network.store.uploads.size(), 2u);
    float average = 0.0f;
    ASSERT_TRUE(network.store.GetUserStatsExt(kLocalUser, "Bastion_Brask_Avg_Wave", average));
    EXPECT_FLOAT_EQ(average, 10.0f);

    // A hero report that failed is not made again, and the result is never handed over.
    context.bastionHeroOutcome.reset();
    results.reported.clear();
    // Now it is the hero statistics that fail, while the match service would accept a record.
    network.store.refuseAll = true;
    EXPECT_FALSE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
    network.store.refuseAll = false;
    // The store takes writes again, yet the remembered failure decides: the call returns false and
    // gives the service nothing.
    EXPECT_FALSE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
    EXPECT_TRUE(results.reported.empty());
    EXPECT_EQ(Achievement(58), 60);  // the second match's, once
}

TEST_F(BastionMatchReportTest, WithoutMatchStatisticsOnlyTheResultsAreReported)
{
    SetUpMatch({{GameInfo::LocalHuman, kLocalUser, kQeshari},
                {GameInfo::RemoteHuman, kRemoteUser, kQeshari}});
    // Drops the match's statistics after the slots were set up, so the slots still list both
    // humans but there are no figures for them.
    logging->Reset();
    testsupport::TraceCapture traces;
    ASSERT_TRUE(MatchStatsReport::ReportMatchStatsForBastion(info, context));
    EXPECT_EQ(traces.Count("nothing to report! as statLogging->GetStats returns NULL!"), 2u);
    // Missing statistics do not count as a failure: the report succeeds, and the record still
    // names both humans.
    ASSERT_EQ(results.reported.size(), 1u);
    EXPECT_EQ(results.reported[0].entries.size(), 2u);
    // Without statistics the hero is not even looked up, and no board is written.
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(network.store.uploads.empty());
}

TEST_F(BastionMatchReportTest, TheMatchReportRoutesASurvivalMatchToTheSurvivalReport)
{
    SetUpMatch({{GameInfo::LocalHuman, kLocalUser, kQeshari},
                {GameInfo::RemoteHuman, kRemoteUser, kQeshari}});
    // Goes in through the general entry point and expects the same record and hero statistic as a
    // direct call of the survival report.
    ASSERT_TRUE(MatchStatsReport::ReportMatchStats(info, context));
    ASSERT_EQ(results.reported.size(), 1u);
    EXPECT_EQ(results.reported[0].entries.size(), 2u);
    EXPECT_EQ(Stat("Bastion_Brask_Games_Played"), 1);
}

TEST_F(BastionMatchReportTest, SurvivalAchievementsGoOnlyToTheLocalUser)
{
    struct Case
    {
        const char* what;
        int64_t score;
        int32_t heroLevel;
        bool finalWave;
        const char* scenario;
        uint8_t race;
        int32_t wave;
        uint64_t player;
        std::map<int32_t, int32_t> progress;  // of the survival achievements 50 to 68
    };
    // Upper case here, lower case in the fixture: the map has to be recognised whatever the case
    // of its name.
    const char* first = "data:maps/bastion/SURVIVE01";
    const char* second = "data:maps/bastion/survive02";
    // Each row changes what it tests and keeps the rest just short of a reward: level 19 of the
    // needed 20, wave 16 of the needed 17, and kQeshari, whose 30 kills advance nothing in this
    // range. The score steps add up, so 2500000 earns 50, 51 and 52 together. The last row would
    // earn several achievements at once, but it belongs to another user.
    const Case cases[] = {
        {"just below the first score", 499999, 19, false, first, kQeshari, 16, kLocalUser, {}},
        {"the first score", 500000, 19, false, first, kQeshari, 16, kLocalUser, {{50, 1}}},
        {"three scores",
         2500000,
         19,
         false,
         first,
         kQeshari,
         16,
         kLocalUser,
         {{50, 1}, {51, 1}, {52, 1}}},
        {"every score",
         10000000,
         19,
         false,
         first,
         kQeshari,
         16,
         kLocalUser,
         {{50, 1}, {51, 1}, {52, 1}, {53, 1}, {54, 1}}},
        {"the top level", 0, 20, false, first, kQeshari, 16, kLocalUser, {{55, 1}}},
        {"the final wave of the first map", 0, 1, true, first, kQeshari, 16, kLocalUser, {{56, 1}}},
        {"the final wave of the second map",
         0,
         1,
         true,
         second,
         kQeshari,
         16,
         kLocalUser,
         {{57, 1}}},
        {"the final wave elsewhere",
         0,
         1,
         true,
         "data:maps/pvp/2p_ash_fields",
         kQeshari,
         16,
         kLocalUser,
         {}},
        {"a long survival of the placeholder race",
         0,
         1,
         false,
         first,
         kNethrax,
         17,
         kLocalUser,
         {{68, 1}}},
        {"not on the second map", 0, 1, false, second, kNethrax, 17, kLocalUser, {}},
        {"nor at wave 16", 0, 1, false, first, kNethrax, 16, kLocalUser, {}},
        {"the ordovar hero's kills",
         0,
         1,
         false,
         first,
         kOrdovar,
         1,
         kLocalUser,
         {{58, 30}, {59, 30}}},
        {"the ironmark hero's kills", 0, 1, false, first, kIronmark, 1, kLocalUser, {{62, 30}}},
        {"the gruknar hero's kills",
         0,
         1,
         false,
         first,
         kGruknar,
         1,
         kLocalUser,
         {{66, 30}, {67, 30}}},
        {"another user", 10000000, 20, true, first, kOrdovar, 17, kRemoteUser, {}},
    };
    SetUpMatch({{GameInfo::LocalHuman, kLocalUser, kQeshari}});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Recreating the achievements puts all progress back to zero, so each row is checked on
        // its own. The context needs the new pointer, as the old instance is gone.
        ModAchievement::Destroy();
        ModAchievement::Create(true);
        context.achievements = ModAchievement::Instance();
        SetScenario(c.scenario);
        // A copy: the slot in `info` keeps its own user and race, and the grant has to go by the
        // player handed to it.
        GameInfo::PlayerInfo player = info.GetPlayer(0);
        player.userId = c.player;
        player.raceId = c.race;
        PlayerStatsEntry entry;
        entry.bastionScore = c.score;
        entry.finalWaveCompleted = c.finalWave;
        entry.bastionWave = c.wave;
        entry.kills = 30;
        // Called directly, so the hero's level is the row's own value and the fixture's lookup
        // with its level 12 plays no part.
        MatchStatsReport::GrantBastionAchievements(info, context, player, entry, c.heroLevel);
        for (int32_t index = 50; index <= 68; ++index)
        {
            // An index the row does not list must still be at 0, so an achievement granted by
            // mistake fails the row as well.
            const auto expected = c.progress.find(index);
            EXPECT_EQ(Achievement(index), expected != c.progress.end() ? expected->second : 0)
                << index;
        }
    }
}

// A loaded squad blueprint whose name key is `nameKey`.
std::unique_ptr<PropertyBagGroup> HeroBlueprint(const char* name, uint32_t nameKey)
{
    // The caller owns the group. The hero records are given plain pointers to it, so it has to
    // outlive their use.
    auto group = std::make_unique<PropertyBagGroup>(name, name, BGT_Squad, 1);
    auto ui = std::make_unique<SquadUIExtInfo>();
    ui->ui.screenName = LocString(nameKey, u"Hero");
    group->AddBag(SquadUIExtInfo::kKey, std::move(ui));
    // Marked as loaded only once its bag is in place.
    group->SetLoadComplete();
    return group;
}

// The "Bastion" row over the heroes of the players' slots: a level-2 hero (slot 0), a computer
// without a hero (slot 1), an open slot whose record holds a hero (slot 2, not a player), and
// a level-0 hero (slot 3), levels starting at 0, 100, 300 and 600 experience; the match's best
// human score and its completed final wave.
TEST(MatchStatsGatherTest, TheSurvivalRowSummarisesThePlayersHeroesAndTheMatch)
{
    // The tuning is read from blueprints, so the folder has to be written and loaded before
    // FromBlueprints is called.
    testsupport::BlueprintFolder blueprints;
    blueprints.Write("Tuning/tuning.attr",
                     testsupport::EmptyTuningBags() +
                         "leveling = { bastion_tables = { level_xp_table = { "
                         "{ required_xp_points = 0 }, { required_xp_points = 100 }, "
                         "{ required_xp_points = 300 }, { required_xp_points = 600 } } } }\n");
    ASSERT_TRUE(blueprints.Load());
    const auto heroA = HeroBlueprint("sbps/bastion_hero_a", 5101);
    const auto heroB = HeroBlueprint("sbps/bastion_hero_b", 5102);
    const BastionTuning tuning = BastionTuning::FromBlueprints();
    BastionState state(tuning);
    // A level is the index of the highest threshold reached: 350 lies between 300 and 600 and
    // gives 2, while 50 gives 0. The 700 in the open slot would give 3 and would change both the
    // average and the spread if it were counted.
    const std::pair<int32_t, std::pair<const PropertyBagGroup*, float>> heroes[] = {
        {0, {heroA.get(), 350.0f}}, {2, {heroA.get(), 700.0f}}, {3, {heroB.get(), 50.0f}}};
    for (const auto& [slot, hero] : heroes)
    {
        state.GetPlayerHeroRecord(slot)->SetBlueprint(hero.first);
        state.GetPlayerHeroRecord(slot)->SetExperience(hero.second);
    }
    GameInfo info;
    info.SetPlayerCount(4);
    const GameInfo::PlayerKind kinds[] = {GameInfo::LocalHuman, GameInfo::LocalComputer,
                                          GameInfo::Open, GameInfo::RemoteHuman};
    StatLoggingInternal log;
    for (size_t i = 0; i < 4; ++i)
    {
        info.GetPlayer(i).kind = kinds[i];
        info.GetPlayer(i).playerId = static_cast<int32_t>(kFirstPlayer + i);
        PlayerStatsEntry entry;
        entry.playerId = kFirstPlayer + static_cast<uint32_t>(i);
        // The best human score does not fit in 32 bits, so a narrower type along the way would
        // show. The computer's is higher still, to prove that it is passed over.
        entry.bastionScore = i == 3 ? 5'000'000'000LL : (i == 1 ? 9'000'000'000LL : 1000);
        entry.finalWaveCompleted = i == 3;
        log.players.push_back(entry);
    }
    const SimStatsReport::BastionRow row = MatchStatsGather::GatherBastionRow(info, log, &state);
    EXPECT_TRUE(row.hasHero);
    // The name comes from the hero in slot 0, not from the one in slot 3, whose key is 5102.
    EXPECT_EQ(row.heroNameKey, 5101);
    // (2 + 0) / 2 = 1. The computer without a hero is not part of the divisor, which would
    // otherwise make it 2 / 3.
    EXPECT_FLOAT_EQ(row.averageHeroLevel, 1.0f);
    // The highest level less the lowest, 2 - 0.
    EXPECT_EQ(row.heroLevelSpread, 2);
    // A flag and not a wave number: it is 1 because the human in slot 3 completed the final wave.
    EXPECT_EQ(row.finalWave, 1);
    EXPECT_EQ(row.finalScore, 5'000'000'000LL);  // the computer's score does not count

    // No hero among the players: a row without values.
    BastionState empty(tuning);
    // A state without heroes and no state at all are treated alike.
    EXPECT_FALSE(MatchStatsGather::GatherBastionRow(info, log, &empty).hasHero);
    EXPECT_FALSE(MatchStatsGather::GatherBastionRow(info, log, nullptr).hasHero);

    // The hero a player brought: the state's player hero while the mode is active, else the
    // manager's snapshot of the last selected hero.
    const MatchStatsReport::BastionHero last{7, 1234.0f, 2};
    const MatchStatsReport::BastionHero brought =
        MatchStatsGather::FindBastionHero(true, &state, last, 0);
    // The record's 350 experience gives level 2; the snapshot's level 7 is not used while the mode
    // is active.
    EXPECT_EQ(brought.level, 2);
    EXPECT_FLOAT_EQ(brought.experience, 350.0f);
    EXPECT_EQ(MatchStatsGather::FindBastionHero(false, &state, last, 0).level, 7);
    // While the mode is active a slot without a hero yields level 0, and so does a missing state.
    // The snapshot does not step in for either.
    EXPECT_EQ(MatchStatsGather::FindBastionHero(true, &state, last, 8).level, 0);
    EXPECT_EQ(MatchStatsGather::FindBastionHero(true, nullptr, last, 0).level, 0);

    // The record keeps the hero as it came in; what the hero gained in the match is the local
    // progress's selected hero's, and counts when the slot brought that hero.
    BastionTuning withHeroes = tuning;
    // Extends a copy, so the states built from `tuning` above are not affected.
    withHeroes.AddHero({heroA.get(), {}, {}});
    withHeroes.SetLevelThresholds({0.0f, 100.0f, 300.0f, 600.0f, 1000.0f});
    BastionState local(withHeroes);
    ASSERT_NE(local.GetSelectedHero(), nullptr);
    // The selected hero and the record of slot 0 share a blueprint but differ in experience, 650
    // against 350, so the result shows which of the two was read.
    local.GetSelectedHero()->SetExperience(650.0f);
    local.GetSelectedHero()->SetPrestigeLevel(1);
    local.GetPlayerHeroRecord(0)->SetBlueprint(heroA.get());
    local.GetPlayerHeroRecord(0)->SetExperience(350.0f);
    local.GetPlayerHeroRecord(1)->SetBlueprint(heroB.get());
    local.GetPlayerHeroRecord(1)->SetExperience(50.0f);
    const MatchStatsReport::BastionHero after =
        MatchStatsGather::FindBastionHero(true, &local, last, 0);
    // 650 lies between 600 and 1000, so the level is 3; the record's 350 would have given 2.
    EXPECT_EQ(after.level, 3);
    EXPECT_FLOAT_EQ(after.experience, 650.0f);
    EXPECT_EQ(after.prestigeLevel, 1);
    // Another hero than the selected one: the record as it came in.
    EXPECT_FLOAT_EQ(MatchStatsGather::FindBastionHero(true, &local, last, 1).experience, 50.0f);
}

// Offline a single-player survival match has no online match: its own map stands in while it
// is reported, so the offline profile's hero statistics and the boards of that map are
// written; the match service in use is back afterwards.
TEST(BastionOfflineReportTest, ASinglePlayerMatchPostsTheBoardsOfItsOwnMap)
{
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"", 19, u"", nullptr, 0, nullptr), nullptr);
    Net::NetworkManagerInternal& network = *Net::NetworkManagerInternal::Get();
    // A match that has lost its connection reports no match either.
    testsupport::MatchOnMap lost;
    lost.map.reset();
    network.SetMatchInterface(&lost);
    Net::ProfileInfo profile;
    ASSERT_TRUE(Net::GetAccountInterface().GetLocalUser(0, profile));
    // The cast is to a reference, so it throws if the service in use is not the offline
    // leaderboard.
    auto& store =
        dynamic_cast<Net::OfflineLeaderboard&>(*network.GetServiceSet()->GetLeaderboardService());
    // The request is answered during Update, so both come before the logging is created and the
    // match starts.
    network.GetLeaderboardInterface()->RequestUserStats(profile.userID);
    network.Update();
    StatLogging logging;
    logging.StartMatch();
    // The time matters because the wave board's rating is worked out from the wave and the elapsed
    // seconds together.
    logging.GetInternal()->elapsedSeconds = 90;
    PlayerStatsEntry entry;
    entry.playerId = kFirstPlayer;
    entry.bastionWave = 3;
    entry.bastionScore = 18250;
    logging.GetInternal()->players.push_back(entry);

    GameInfo info;
    info.SetGameType(GT_SINGLEPLAYER_BASTION);
    ScenarioInfo scenario;
    scenario.SetPath("data:maps/bastion/survive01");
    info.SetScenario(scenario);
    info.SetPlayerCount(2);
    info.GetPlayer(0).kind = GameInfo::LocalHuman;
    info.GetPlayer(0).userId = profile.userID;
    info.GetPlayer(0).heroIndex = kHero;
    info.GetPlayer(0).playerId = static_cast<int32_t>(kFirstPlayer);
    info.GetPlayer(1).kind = GameInfo::LocalComputer;
    info.GetPlayer(1).playerId = static_cast<int32_t>(kFirstPlayer + 1);
    // No match service, achievements or hero lookup are set here; the report has to succeed
    // without them.
    MatchStatsReport::Context context;
    context.logging = &logging;
    context.localUser = profile.userID;

    EXPECT_TRUE(MatchStatsReport::ReportSurvivalMatch(info, context));
    // Gives the network a turn to process what was reported before the store is read.
    network.Update();
    int32_t games = 0;
    EXPECT_TRUE(store.GetUserStatsExt(profile.userID, "Bastion_Brask_Games_Played", games));
    EXPECT_EQ(games, 1);
    const Net::OfflineLeaderboard::Entry* wave =
        store.FindEntry(profile.userID, "Bastion_00_Highest_Wave");
    ASSERT_NE(wave, nullptr);
    // The wave board holds a rating made from wave 3 and 90 seconds, not the plain wave number;
    // the score board below holds the score as it is.
    EXPECT_EQ(wave->score, StatLogging::GetBastionWaveRating(3, 90));
    const Net::OfflineLeaderboard::Entry* score =
        store.FindEntry(profile.userID, "Bastion_00_Highest_Score");
    ASSERT_NE(score, nullptr);
    EXPECT_EQ(score->score, 18250);
    // Compares addresses: the very interface installed before the report must be back in place.
    EXPECT_EQ(network.GetMatchInterface(), &lost);
    // `lost` is a local object, so the network must let go of it before it goes out of scope.
    network.SetMatchInterface(nullptr);
    Net::NetworkManager::Destroy();
}
}  // namespace
