// The achievement tracker: its kill windows, victory points and campaign mission bits written
// to the offline achievement store, which a later run reads back; the "dev" switch and the
// session roles that keep it from writing; and the tracker as the campaign's achievement
// system: it is installed while it exists, and the campaign's updates, saves, completed
// missions and offline flags reach it in order.

#include "game/gamemod/contentmanagement/modachievement.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/localizer/locstring.h"
#include "engine/platform/options.h"
#include "game/gamemod/campaign/campaignachievementhooks.h"
#include "game/gamemod/campaign/campaignmanager.h"
#include "game/gamemod/campaign/campaignmission.h"
#include "game/gamemod/campaign/campaignstate.h"
#include "game/gamemod/campaign/campaigntestsupport.h"
#include "game/gamemod/campaign/missionhistoryentry.h"
#include "game/gamemod/contentmanagement/bastionmanager.h"
#include "game/gamemod/mod/modgameinterface.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "shared/assist/taskinterface.h"
#include "shared/network/core/achievementevents.h"
#include "shared/network/core/achievementinterface.h"
#include "shared/network/core/offlineachievements.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tempfolder.h"

namespace
{
using Call = CampaignAchievementCall;

// Tests that build a CampaignState themselves load its tables from this folder before the first
// Update().
constexpr const char* kProfile = "data:campaign/xp2_ordovar/default_profile/";

// Tests count one kind of call because the campaign's update checks can fall between the calls
// they look for.
size_t CountKind(const std::vector<Call>& calls, Call::Kind kind)
{
    size_t count = 0;
    for (const Call& call : calls)
    {
        count += call.kind == kind ? 1 : 0;
    }
    return count;
}

// Runs the real campaign code against the sample data and reads what reached the tracker from the
// tracker's own call log. Each Create() starts with an empty log, so every test counts from zero.
class ModAchievementCampaignTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_data.IsLoaded());
        ModAchievement::Create();
    }
    void TearDown() override { ModAchievement::Destroy(); }

    // Asks for the instance on each use: a reference kept across Create() or Destroy() would
    // belong to the log of a tracker that has been replaced.
    static const std::vector<Call>& Calls()
    {
        return ModAchievement::Instance()->GetCampaignCalls();
    }

    // As a fixture member the data is built before SetUp() and destroyed after TearDown(), so it
    // outlasts the tracker and the states made in the test bodies.
    testsupport::SampleCampaignData m_data;
};
}  // namespace

TEST_F(ModAchievementCampaignTest, TheTrackerIsTheCampaignsAchievementSystemWhileItExists)
{
    EXPECT_EQ(CampaignAchievementHooks::Get(), ModAchievement::Instance());
    ModAchievement::Create();  // a new tracker replaces the old one
    EXPECT_EQ(CampaignAchievementHooks::Get(), ModAchievement::Instance());
    ModAchievement::Destroy();
    EXPECT_EQ(CampaignAchievementHooks::Get(), nullptr);

    // Without one the campaign tells nobody.
    CampaignState state{nullptr, nullptr, true};
    ASSERT_TRUE(state.LoadProfileTables(kProfile));
    // An update and a save both run with no tracker installed. They have to get by without one,
    // and the empty log of the tracker created afterwards shows that nothing was held back for it.
    state.Update();
    state.SnapshotSquadAttributes(true);
    ModAchievement::Create();
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ModAchievementCampaignTest, UpdatesSavesAndCompletedMissionsAreExamined)
{
    CampaignState state{nullptr, nullptr, true};
    ASSERT_TRUE(state.LoadProfileTables(kProfile));
    state.Update();  // the first day begins
    // The whole log is compared, so a second call during the first update would fail as well.
    // GetDay() is read after Update(), which makes the expected day the one that has just begun.
    ASSERT_EQ(Calls(), (std::vector<Call>{{Call::kCheckCampaign, false, state.GetDay(), {}}}));

    // Two active missions are needed: one to complete, and one left unplayed to show that settling
    // the results touches its briefing flag too.
    ASSERT_GE(state.GetActiveMissionCount(), 2);
    state.SetCurrentMission(0);
    CampaignMission& played = *state.GetCurrentMission();
    // Taken as a string beforehand, because processing the results moves the mission from the
    // active list to the completed one, and the expected call is put together after that.
    const std::string id = played.GetId();
    CampaignMission& other = *state.GetActiveMission(1);
    played.SetBriefingShown(true);
    other.SetBriefingShown(true);
    played.SetComplete(5);
    state.ProcessMissionResults();
    // The completed mission is told before the planet change updates the campaign again.
    ASSERT_GE(Calls().size(), 3u);
    ASSERT_EQ(state.GetCompletedMissionCount(), 1);
    // The expected day comes from the completed mission itself rather than from GetDay(), since
    // the campaign is updated again after the mission is told.
    const int32_t day = state.GetCompletedMission(0)->GetDayCompletedOn();
    // Entry 0 is the check from the first Update(), so the completed mission has to be the very
    // next call. How many checks follow it is left open; only the last entry's kind is fixed.
    EXPECT_EQ(Calls()[1], (Call{Call::kMissionCompleted, false, day, id}));
    EXPECT_EQ(CountKind(Calls(), Call::kMissionCompleted), 1u);
    EXPECT_EQ(Calls().back().kind, Call::kCheckCampaign);
    // Settling the results clears every active mission's briefing flag.
    EXPECT_FALSE(other.IsBriefingShown());

    // A save is examined whether or not the squads are snapshot.
    for (const bool snapshot : {false, true})
    {
        const size_t before = Calls().size();
        state.SnapshotSquadAttributes(snapshot);
        // Exactly one more call for each save: the snapshot flag must neither suppress the check
        // nor double it.
        ASSERT_EQ(Calls().size(), before + 1);
        EXPECT_EQ(Calls().back().kind, Call::kCheckCampaign);
    }
}

TEST_F(ModAchievementCampaignTest, NewAndActivatedCampaignsPassTheirOfflineFlag)
{
    // The manager gets pointers to the seed and the account, and the account works in the folder.
    // Declared in this order, they are destroyed in reverse, so the manager goes first and the
    // folder last.
    testsupport::TempFolder folder;
    Net::LocalAccount account(folder.Path());
    const uint32_t seed = 1234;
    CampaignManager manager(&seed, &account);
    const int32_t slot = manager.AddNewCampaign("xp2_ordovar", LocString(u"Rook"), 2);
    ASSERT_GE(slot, 0);
    // Read from the slot instead of being written as true or false: the test is about the flag
    // being passed on unchanged, whatever its value is for this campaign.
    const bool offline = manager.GetSaveSlotState(slot)->IsOffline();
    ASSERT_FALSE(Calls().empty());
    EXPECT_EQ(Calls().back(), (Call{Call::kSetOffline, offline, 0, {}}));
    const size_t before = Calls().size();
    manager.ActivateSaveSlot(slot, true, false);
    // The count covers the whole log, one flag from creating the campaign and one from activating
    // its slot. It therefore also proves that creating it sent the flag just once.
    EXPECT_EQ(CountKind(Calls(), Call::kSetOffline), 2u);
    EXPECT_GT(Calls().size(), before);
    EXPECT_EQ(ModAchievement::Instance()->IsCampaignOffline(), offline);
}

namespace
{
// Index of the achievement whose id is "BN_GorrowMegaKill"; the burst test reads the same value
// through both.
constexpr int32_t kMegaKill = 65;
constexpr int32_t kHoldPoints = 46;
constexpr uint32_t kLocal = Player::Base_PlayerID;
constexpr uint32_t kEnemy = Player::Base_PlayerID + 1;

// Reads by id through the achievement interface, while the tracker's GetProgress() takes an index.
// A failed lookup gives -1, which keeps an unknown id apart from an achievement still at 0.
int32_t Progress(const char* id)
{
    int32_t value = -1;
    return Net::AchievementInterface::Get().GetProgress(id, value) ? value : -1;
}

// The presentation queue of a session: tasks wait until the test runs them.
class HeldTasks final : public TaskInterface
{
public:
    int32_t AddTask(std::unique_ptr<Task> task) override
    {
        tasks.push_back(std::move(task));
        // The size after the insertion serves as the task's id, so ids start at 1.
        return static_cast<int32_t>(tasks.size());
    }
    // Nothing is ever reported as pending and cancelling does nothing, so each write the tracker
    // queues stays in the list to be counted.
    bool IsTaskPending(int, int32_t) override { return false; }
    void CancelTask(int, int32_t) override {}
    void ClearAll() override { tasks.clear(); }
    // Executes in the order of queuing and checks that each task was meant for the presentation
    // channel. A task must not queue another while it runs, because push_back would invalidate the
    // loop's iterators.
    void RunAll()
    {
        for (const std::unique_ptr<Task>& task : tasks)
        {
            EXPECT_EQ(task->GetChannel(), TC_Presentation);
            task->Execute();
        }
        tasks.clear();
    }
    std::vector<std::unique_ptr<Task>> tasks;
};

// A match of the local player against one enemy, its events sent as the simulation sends them.
class TrackerMatchTest : public ::testing::Test
{
protected:
    // The setup, the world with its two players, the game interface and the bastion manager are
    // all in place before the tracker is created. TearDown() takes the tracker away first and the
    // world last.
    void SetUp() override
    {
        ModSetup::SetInstance(&setup);
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kLocal)));
        ASSERT_TRUE(world.AddPlayer(std::make_unique<ModPlayer>(kEnemy)));
        // The cast holds because the player added under kLocal is a ModPlayer. The world owns both
        // players, so these pointers are good only until DestroyWorld().
        local = static_cast<ModPlayer*>(world.GetPlayerFromID(kLocal));
        enemy = world.GetPlayerFromID(kEnemy);
        // Separate teams make the second player an enemy, which the kill and capture tests depend
        // on.
        world.GetAlliance().SetPlayerTeam(local, 0);
        world.GetAlliance().SetPlayerTeam(enemy, 1);
        CreateModGameInterface().AttachLocalPlayer(local);
        BastionManager::Create();
        ModAchievement::Create(true);
        tracker = ModAchievement::Instance();
    }
    void TearDown() override
    {
        ModAchievement::Destroy();
        BastionManager::Destroy();
        DestroyModGameInterface();
        // The registered setup is a member of this fixture, so the global pointer has to be
        // cleared before the fixture is destroyed.
        ModSetup::SetInstance(nullptr);
        world.DestroyWorld();
    }
    // Race, game type and the active flag are all set before OnGameStart(), so the tracker meets
    // the finished setup when the match begins.
    void StartSurvival(uint8_t heroRace)
    {
        setup.SetGameType(32);
        BastionManager::Instance()->SetActive(true);
        local->SetRace(heroRace, true);
        tracker->OnGameStart();
    }
    void Send(const GameEventSys::Event& event)
    {
        // The scope object lives until the function returns and so covers the whole dispatch of
        // the event.
        GameEventSys::SimulationScope scope;
        GameEventSys::Instance()->SendEvent(event);
    }
    // The local player kills an enemy entity at the tick.
    void KillAt(uint32_t tick)
    {
        // The kill event is given no tick, so the world's tick must be set before sending for the
        // kill to land in the intended window.
        world.SetTick(tick);
        // Every kill gets a new victim and a new killer, so no entity dies twice. They stay in the
        // world until TearDown() destroys it.
        Entity* victim = world.CreateEntity(nullptr, kEnemy, {});
        Entity* killer = world.CreateEntity(nullptr, kLocal, {});
        Send(EntityKilledGameEvent(enemy, victim->GetID(), killer->GetID(), kLocal, 1.0f));
    }
    // The event always names the local player; a capture by the enemy has to be sent directly. In
    // these tests kind 0 adds a held point and kind 3 takes one away.
    void PointChange(int32_t kind, uint32_t point)
    {
        Send(StrategicPointGameEvent(GameEventSys::GE_StrategicPointChanged, local, kind, point, 0,
                                     1.0f));
    }

    ModSetup setup;
    ModWorld world;
    ModPlayer* local = nullptr;
    Player* enemy = nullptr;
    ModAchievement* tracker = nullptr;
};
}  // namespace

TEST(ModAchievementKillWindow, CountsTheKillsOfTheLastTicks)
{
    struct Case
    {
        const char* what;
        std::vector<int32_t> ticks;
        int32_t burst;  // of the last kill
    };
    // A window of 10 covers the kill's own tick and the nine before it. At 109 it spans 100 to 109
    // and holds all three kills; at 110 it spans 101 to 110, so both kills of tick 100 drop out
    // and 109 and 110 remain. In the last case tick 11 reaches back to 2, which leaves ten of
    // eleven.
    const Case cases[] = {
        {"eleven kills in one tick", std::vector<int32_t>(11, 7), 11},
        {"within nine ticks", {100, 100, 109}, 3},
        {"ten ticks on, the first pair is out", {100, 100, 109, 110}, 2},
        {"eleven ticks in a row keep only ten", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AchievementKillWindow<10> window;
        int32_t burst = 0;
        for (const int32_t tick : c.ticks)
        {
            // CountKill() returns the burst including the kill just added; only the value for the
            // last tick of the case is compared.
            burst = window.CountKill(tick);
        }
        EXPECT_EQ(burst, c.burst);
    }
    AchievementKillWindow<50> wide;
    wide.CountKill(10);
    // With a width of 50, tick 59 still reaches back to 10. Tick 60 reaches only to 11, so the
    // count is again 2, but now for the kills at 59 and 60.
    EXPECT_EQ(wide.CountKill(59), 2);
    EXPECT_EQ(wide.CountKill(60), 2);
}

TEST_F(TrackerMatchTest, KillsInABurstSetTheBestBurstOfTheHero)
{
    StartSurvival(4);
    // The burst grows from 1 to 11 within one tick, and each kill is a new best. No task interface
    // is attached here, so the progress can be read straight after the events.
    for (int i = 0; i < 11; ++i)
    {
        KillAt(500);
    }
    EXPECT_EQ(Progress("BN_GorrowMegaKill"), 11);
    // Ten ticks on the burst of tick 500 no longer counts; a smaller burst writes nothing.
    KillAt(510);
    // The window now spans 502 to 511 and holds two kills, well below the stored 11, which must
    // not be lowered.
    KillAt(511);
    EXPECT_EQ(Progress("BN_GorrowMegaKill"), 11);
    EXPECT_EQ(tracker->GetProgress(kMegaKill), 11);

    // Another hero's kills do not count; nor do kills while a cinematic is shown.
    tracker->OnGameEnd();
    local->SetRace(2, true);
    tracker->OnGameStart();
    // Twelve kills is one more than the stored best, so a burst counted by mistake would show as
    // 12. The ticks are far enough from the earlier ones that no old kill adds to it.
    for (int i = 0; i < 12; ++i)
    {
        KillAt(900);
    }
    local->SetRace(4, true);
    tracker->SetLetterbox(true);
    for (int i = 0; i < 12; ++i)
    {
        KillAt(950);
    }
    EXPECT_EQ(Progress("BN_GorrowMegaKill"), 11);
}

TEST_F(TrackerMatchTest, WritesOfTheStepWaitForThePresentationQueue)
{
    HeldTasks tasks;
    // The queue is a local object, so it is detached again at the end, before it goes out of
    // scope.
    ModGameInterface::Instance()->SetTaskInterface(&tasks);
    StartSurvival(4);
    // Two kills on one tick give bursts of 1 and then 2. Each is a new best and queues its own
    // write, hence two tasks; running them in order leaves 2.
    KillAt(40);
    KillAt(40);
    // A value of 0, not -1: the achievement is registered, but no write has reached the store yet.
    EXPECT_EQ(Progress("BN_GorrowMegaKill"), 0);
    ASSERT_EQ(tasks.tasks.size(), 2u);
    tasks.RunAll();
    EXPECT_EQ(Progress("BN_GorrowMegaKill"), 2);
    ModGameInterface::Instance()->SetTaskInterface(nullptr);
}

TEST_F(TrackerMatchTest, TheFifthHeldVictoryPointCounts)
{
    // Each queued write is one addition.
    HeldTasks tasks;
    ModGameInterface::Instance()->SetTaskInterface(&tasks);
    setup.SetGameType(256);
    tracker->OnGameStart();
    // Four held points are one short, so nothing may be queued yet.
    for (uint32_t point = 1; point <= 4; ++point)
    {
        PointChange(0, point);
    }
    EXPECT_TRUE(tasks.tasks.empty());
    PointChange(0, 5);
    EXPECT_EQ(tasks.tasks.size(), 1u);
    // Losing point 2 brings the team from five back to four and queues nothing. Taking it again
    // makes five once more, which counts as a second time.
    PointChange(3, 2);
    EXPECT_EQ(tasks.tasks.size(), 1u);
    PointChange(0, 2);
    EXPECT_EQ(tasks.tasks.size(), 2u);
    // An enemy's capture is not the local team's.
    Send(StrategicPointGameEvent(GameEventSys::GE_StrategicPointChanged, enemy, 0, 6, 0, 1.0f));
    EXPECT_EQ(tasks.tasks.size(), 2u);
    tasks.RunAll();
    // The stored value is 1 after both tasks, so it could not tell one addition from two. That is
    // why the steps above look at the length of the queue.
    EXPECT_EQ(tracker->GetProgress(kHoldPoints), 1);
    ModGameInterface::Instance()->SetTaskInterface(nullptr);
}

TEST_F(TrackerMatchTest, VictoryPointsCountOnlyInOnlineFreeForAll)
{
    setup.SetGameType(16);
    tracker->OnGameStart();
    // Six captures would pass the fifth point if this game type counted, and with no queue
    // attached a write would show at once.
    for (uint32_t point = 1; point <= 6; ++point)
    {
        PointChange(0, point);
    }
    EXPECT_EQ(tracker->GetProgress(kHoldPoints), 0);
}

namespace
{
// A tracker over a fresh offline store.
class TrackerTest : public ::testing::Test
{
protected:
    void SetUp() override { ModAchievement::Create(true); }
    void TearDown() override
    {
        ModAchievement::Destroy();
        // Clears the command line, so that a "-dev" set by one test does not disable the trackers
        // of the next.
        Plat::Options::SetCommandLine(0, nullptr);
    }
    static ModAchievement& Tracker() { return *ModAchievement::Instance(); }
};
}  // namespace

TEST_F(TrackerTest, DifficultyCountsForTheDifficultiesBelowIt)
{
    const char* const kIds[] = {"CompleteCampaignEasy", "CompleteCampaignNormal",
                                "CompleteCampaignHard", "CompleteCampaignLegendary"};
    struct Case
    {
        int32_t difficulty;
        std::array<int32_t, 4> bits;  // Easy to Legendary
    };
    const Case cases[] = {
        {0, {1, 0, 0, 0}},
        {1, {1, 1, 0, 0}},
        {2, {1, 1, 1, 0}},
        {3, {1, 1, 1, 1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.difficulty);
        // A new tracker for each row, so that bits written for a lower difficulty cannot stand in
        // for missing ones.
        ModAchievement::Create(true);
        // The mission id is in capitals here and in lower case in the next test; both spellings
        // have to be recognized. As the first mission it sets bit 1, which is why the achieved
        // difficulties read 1.
        Tracker().OnMissionCompleted("ASH_FIELDS_VIGIL", "xp2_ordovar", c.difficulty, false);
        for (size_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(Progress(kIds[i]), c.bits[i]) << kIds[i];
        }
        EXPECT_EQ(Progress("CompleteCampaignAsODV"), 1);
        EXPECT_EQ(Progress("Coop_CompleteCampaign"), 0);  // not a co-operative campaign
    }
}

TEST_F(TrackerTest, MissionsCountOnlyInOrder)
{
    struct Case
    {
        const char* what;
        const char* race;
        std::vector<const char*> missions;
        int32_t progress;  // of the race's campaign achievement
    };
    // Each mission adds one bit by its place: 1, 2 and 4 for the first three, which makes 7. The
    // third mission without the second is refused, leaving 1. The fifth is worth 16 and brings the
    // skipped fourth's 8 along: 7 + 8 + 16 = 31. For xp2_vyrmid the fourth is a mission of its
    // own, so the fifth is refused and 7 stays.
    const Case cases[] = {
        {"the third before the second",
         "xp2_ordovar",
         {"ash_fields_vigil", "cinder_hollow_raid"},
         1},
        {"in order",
         "xp2_ordovar",
         {"ash_fields_vigil", "ember_ford_hold", "cinder_hollow_raid"},
         7},
        // The fifth follows the third for a race without the fourth, and takes its bit along.
        {"a row of another race",
         "xp2_ordovar",
         {"ash_fields_vigil", "ember_ford_hold", "cinder_hollow_raid", "slate_march_crossing"},
         31},
        {"the race's own row missing",
         "xp2_vyrmid",
         {"ash_fields_vigil", "ember_ford_hold", "cinder_hollow_raid", "slate_march_crossing"},
         7},
        {"a map of another race",
         "xp2_ordovar",
         {"ash_fields_vigil", "ember_ford_hold", "cinder_hollow_raid", "brood_depths"},
         7},
        // Replaying an earlier mission keeps the later ones.
        {"a replay",
         "xp2_ordovar",
         {"ash_fields_vigil", "ember_ford_hold", "cinder_hollow_raid", "ash_fields_vigil"},
         7},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ModAchievement::Create(true);
        for (const char* mission : c.missions)
        {
            Tracker().OnMissionCompleted(mission, c.race, 0, false);
        }
        // The two races in the table keep their campaign bits under different indices.
        const int32_t index = std::string(c.race) == "xp2_vyrmid" ? 9 : 6;
        EXPECT_EQ(Tracker().GetProgress(index), c.progress);
        // Difficulty 0 writes the same bits to the Easy campaign, so both achievements must agree
        // in every row.
        EXPECT_EQ(Tracker().GetProgress(2), c.progress);  // the Easy campaign
    }
    // A mission with an achievement of its own grants it.
    EXPECT_EQ(Tracker().GetProgress(16), 1);
    // The tracker is still the one from the last row, the replay, whose missions include none that
    // grants this achievement.
    EXPECT_EQ(Tracker().GetProgress(17), 0);
}

TEST_F(TrackerTest, NothingIsWrittenWithDevOrWithoutTheGamesMod)
{
    struct Case
    {
        const char* mod;
        bool dev;
        bool enabled;
    };
    // Names beginning with AFL2 pass in either letter case and with a suffix after them, while an
    // empty name or another number fails. With "-dev" even a matching name is turned down.
    const Case cases[] = {
        {"AFL2", false, true},
        {"afl2bastion", false, true},
        {"AFL2BNMP", false, true},
        {"AFL2", true, false},
        {"", false, false},
        {"AFL3", false, false},
        {"AFL2Multiplayer", true, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.mod) + (c.dev ? " -dev" : ""));
        const char* argv[] = {"afl2", "-dev"};
        // The array always contains "-dev"; the argument count decides whether it is seen.
        Plat::Options::SetCommandLine(c.dev ? 2 : 1, argv);
        EXPECT_EQ(ModAchievement::ShouldEnable(c.mod), c.enabled);
    }

    const char* argv[] = {"afl2", "-dev"};
    Plat::Options::SetCommandLine(2, argv);
    // Replaces the tracker that SetUp() forced on. Without the argument the "-dev" switch decides,
    // and the tracker comes up disabled.
    ModAchievement::Create();
    ASSERT_FALSE(Tracker().IsEnabled());
    // One call for each way of writing: a completed mission, an addition, a set value and a game
    // event. A disabled tracker still answers reads, with 0 for every index.
    Tracker().OnMissionCompleted("ember_ford_hold", "xp2_ordovar", 3, true);
    Tracker().AddProgressByIndex(22, 3, ModAchievement::kAnySession);
    Tracker().SetProgressByIndex(0, 40, ModAchievement::kAnySession);
    Tracker().OnRetreatingKill();
    for (int32_t index = 0; index < ModAchievement::kAchievementCount; ++index)
    {
        EXPECT_EQ(Tracker().GetProgress(index), 0) << index;
    }
}

TEST_F(TrackerTest, WritesFollowTheSessionRoleAndTheSuppression)
{
    // No match is connected: only writes for anyone pass.
    Tracker().AddProgressByIndex(22, 2, ModAchievement::kHostSession);
    Tracker().AddProgressByIndex(22, 4, ModAchievement::kGuestSession);
    Tracker().AddProgressByIndex(22, 8, 3);
    EXPECT_EQ(Tracker().GetProgress(22), 0);
    Tracker().AddProgressByIndex(22, 1, ModAchievement::kAnySession);
    // These two indices must not disturb the checked one, which stays at 1.
    Tracker().AddProgressByIndex(75, 1, ModAchievement::kAnySession);
    Tracker().AddProgressByIndex(-1, 1, ModAchievement::kAnySession);
    EXPECT_EQ(Tracker().GetProgress(22), 1);
    // A co-operative campaign mission outside a match is no guest's.
    Tracker().OnMissionCompleted("ash_fields_vigil", "xp2_ordovar", 0, true);
    EXPECT_EQ(Tracker().GetProgress(12), 1);
    // The mission is flagged as co-operative, yet the guest progress stays empty because there is
    // no connected match to be a guest in.
    EXPECT_EQ(Tracker().GetGuestMissionsProgress(), 0);
    EXPECT_EQ(Tracker().GetProgress(14), 1);

    Tracker().SetCampaignOffline(true);
    EXPECT_TRUE(Tracker().IsSuppressed());
    // Uses the session value that passed before, so only the campaign's offline flag can be what
    // stops it; otherwise the progress would read 2.
    Tracker().AddProgressByIndex(22, 1, ModAchievement::kAnySession);
    EXPECT_EQ(Tracker().GetProgress(22), 1);
}

TEST_F(TrackerTest, IconPathsNameTheAchievedState)
{
    std::string path;
    EXPECT_FALSE(Tracker().GetAchievementIconPath("NoSuchAchievement", path));
    ASSERT_TRUE(Tracker().GetAchievementIconPath("MP_Spammer", path));
    EXPECT_EQ(path, "DATA:UI\\textures\\fake_achievement_icon_path\\MP_Spammer_unachieved");
    // Asking for the path is enough to create the image entry; its pixels stay empty until the
    // icon event arrives.
    ASSERT_NE(Tracker().FindIconImage(path), nullptr);
    EXPECT_TRUE(Tracker().FindIconImage(path)->pixels.empty());

    Net::AchievementIconRecord icon;
    icon.id = "MP_Spammer";
    icon.width = 64;
    icon.height = 64;
    // Four bytes per pixel: 64 * 64 * 4 = 16384.
    icon.bufferSize = 64 * 64 * 4;
    icon.pixels = std::make_unique<uint8_t[]>(icon.bufferSize);
    std::fill_n(icon.pixels.get(), icon.bufferSize, uint8_t{0x7F});
    Net::ListenerRegistry::Dispatch(Net::AchievementIconEvent(true, icon));
    EXPECT_EQ(Tracker().FindIconImage(path)->pixels.size(), 64u * 64u * 4u);
    icon.id = "MP_WinStreak";
    // Only the id and the width change. 32 * 64 * 4 is 8192 while bufferSize is still 16384, and
    // no image may be kept for such a record.
    icon.width = 32;
    Net::ListenerRegistry::Dispatch(Net::AchievementIconEvent(true, icon));
    EXPECT_EQ(Tracker().FindIconImage(ModAchievement::MakeIconPath("MP_WinStreak", false)),
              nullptr);

    // One step of progress achieves this one, so the same id now gives the other path.
    Tracker().AddProgressByIndex(48, 1, ModAchievement::kAnySession);
    ASSERT_TRUE(Tracker().GetAchievementIconPath("MP_Spammer", path));
    EXPECT_EQ(path, "DATA:UI\\textures\\fake_achievement_icon_path\\MP_Spammer_achieved");
    // An id of 300 characters would exceed the limit even without the folder and suffix; the
    // finished path is cut to 255.
    EXPECT_EQ(ModAchievement::MakeIconPath(std::string(300, 'x'), true).size(), 255u);
}

namespace
{
// Gives false both for an id the store does not know and for one not yet granted, so a false
// result alone does not prove that the record exists.
bool Granted(Net::OfflineAchievements& store, const char* id)
{
    bool granted = false;
    return store.IsGranted(id, granted) && granted;
}
}  // namespace

TEST(OfflineAchievements, ALaterRunReadsTheStoreBack)
{
    testsupport::TempFolder folder;
    {
        // The inner block ends this store before the next one is made, so the later values can
        // come only from the folder.
        Net::OfflineAchievements store;
        store.SetFolder(folder.Path());
        store.BeginLoad();
        store.Load("Count", "Progress_Count", 3, Net::AchievementInterface::kProgressReachesTarget);
        // The target 6 consists of the bits 2 and 4. Setting 4 leaves the 2 missing, so it is not
        // granted in this run.
        store.Load("Bits", "Progress_Bits", 6, Net::AchievementInterface::kProgressEqualsTarget);
        store.Load("Once", "", 0, Net::AchievementInterface::kProgressReachesTarget);
        store.EndLoad();
        store.IncProgress("Count", 2);
        store.SetProgress("Bits", 4);
        store.SetProgress("Once", 9);
        // An id that was never registered must be ignored without harm to the others.
        store.IncProgress("Unknown", 1);
        EXPECT_FALSE(Granted(store, "Count"));
        store.IncProgress("Count", 1);  // the target: granted
        store.IncProgress("Once", 1);
        EXPECT_TRUE(Granted(store, "Count"));
    }
    {
        // A later run that registers only two of them keeps the third's record.
        Net::OfflineAchievements store;
        store.SetFolder(folder.Path());
        store.BeginLoad();
        store.Load("Count", "Progress_Count", 3, Net::AchievementInterface::kProgressReachesTarget);
        store.Load("Bits", "Progress_Bits", 6, Net::AchievementInterface::kProgressEqualsTarget);
        store.EndLoad();
        int32_t value = 0;
        ASSERT_TRUE(store.GetProgress("Count", value));
        EXPECT_EQ(value, 3);
        EXPECT_TRUE(Granted(store, "Count"));
        ASSERT_TRUE(store.GetProgress("Bits", value));
        EXPECT_EQ(value, 4);
        EXPECT_FALSE(Granted(store, "Bits"));
        store.IncProgress("Bits", 2);  // 6: every bit of the target
        EXPECT_TRUE(Granted(store, "Bits"));
        // The count already stands at 3, so this addition would overflow; it has to stop at
        // INT32_MAX instead of wrapping to a negative number.
        store.IncProgress("Count", INT32_MAX);
        ASSERT_TRUE(store.GetProgress("Count", value));
        EXPECT_EQ(value, INT32_MAX);
    }
    Net::OfflineAchievements store;
    store.SetFolder(folder.Path());
    store.BeginLoad();
    // This record was written by the first run and not registered by the second, so finding it
    // granted shows that the second run's save carried it over.
    store.Load("Once", "", 0, Net::AchievementInterface::kProgressReachesTarget);
    store.EndLoad();
    EXPECT_TRUE(Granted(store, "Once"));
}

TEST(OfflineAchievements, ADamagedFileIsRefused)
{
    // The negative progress checks that the sign survives the round trip.
    const std::vector<Net::OfflineAchievements::Record> records = {{"A", true, 5},
                                                                   {"B", false, -2}};
    const std::vector<uint8_t> bytes = Net::OfflineAchievements::Serialize(records);
    std::vector<Net::OfflineAchievements::Record> read;
    ASSERT_TRUE(Net::OfflineAchievements::Parse(bytes, read));
    EXPECT_EQ(read, records);

    std::vector<uint8_t> flipped = bytes;
    flipped[14] ^= 1;
    std::vector<uint8_t> versioned = bytes;
    versioned[4] = 2;
    // In turn: an empty file, one missing its last five bytes, one with a single bit flipped, one
    // with byte 4 changed, and forty bytes of 0xFF.
    const std::vector<std::vector<uint8_t>> damaged = {
        {},
        std::vector<uint8_t>(bytes.begin(), bytes.end() - 5),
        flipped,
        versioned,
        std::vector<uint8_t>(40, 0xFF),
    };
    for (const std::vector<uint8_t>& file : damaged)
    {
        // Filled beforehand, so that the comparison shows a refused file leaves the caller's
        // records untouched.
        std::vector<Net::OfflineAchievements::Record> out = records;
        EXPECT_FALSE(Net::OfflineAchievements::Parse(file, out));
        EXPECT_EQ(out, records);
    }

    // A damaged file on disk is left out: the store starts empty.
    testsupport::TempFolder folder;
    bool written = false;
    Net::LocalAccount(folder.Path())
        .WriteUserFile(u"achievements.dat", flipped.data(), static_cast<uint32_t>(flipped.size()),
                       written);
    ASSERT_TRUE(written);
    Net::OfflineAchievements store;
    store.BeginLoad();
    store.Load("A", "Progress_A", 10, Net::AchievementInterface::kProgressReachesTarget);
    store.EndLoad();
    // The folder is set after the registration here, the reverse of the earlier test, and the file
    // must be examined in this order too. Had it been accepted, "A" would read 5 rather than 0.
    store.SetFolder(folder.Path());
    int32_t value = -1;
    ASSERT_TRUE(store.GetProgress("A", value));
    EXPECT_EQ(value, 0);
}

// The largest file the store writes (every record with an id of the longest length) is read
// back, not refused for its size.
TEST(OfflineAchievements, TheLargestFileIsReadBack)
{
    std::vector<Net::OfflineAchievements::Record> records(Net::OfflineAchievements::kMaxRecords);
    for (size_t i = 0; i < records.size(); ++i)
    {
        // The number comes first and 'x' pads it to full length, so the ids stay distinct.
        records[i].id = std::to_string(i);
        records[i].id.resize(Net::OfflineAchievements::kMaxIdLength, 'x');
        records[i].progress = static_cast<int32_t>(i);
    }
    const std::vector<uint8_t> bytes = Net::OfflineAchievements::Serialize(records);
    testsupport::TempFolder folder;
    bool written = false;
    Net::LocalAccount(folder.Path())
        .WriteUserFile(u"achievements.dat", bytes.data(), static_cast<uint32_t>(bytes.size()),
                       written);
    ASSERT_TRUE(written);
    Net::OfflineAchievements store;
    store.BeginLoad();
    // Only the last record is registered. It lies at the end of the data, so finding its own
    // progress, equal to its position, shows that the file was read to the end.
    store.Load(records.back().id.c_str(), "Progress_Last", 1 << 30,
               Net::AchievementInterface::kProgressReachesTarget);
    store.EndLoad();
    store.SetFolder(folder.Path());
    int32_t value = -1;
    ASSERT_TRUE(store.GetProgress(records.back().id.c_str(), value));
    EXPECT_EQ(value, records.back().progress);
}
