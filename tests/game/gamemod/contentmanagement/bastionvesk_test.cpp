// The library "bastion_vesk" called from a world's scenario state over the sample blueprints:
// what the scripts read comes from the mod's set-up record, game events go out at once, and
// HUD changes and experience wait for the UI task queue.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../campaign/campaigntestsupport.h"
#include "../scripting/scriptworldtest.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/contentmanagement/bastionmatch.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/scripting/bastionhudbindings.h"
#include "game/gamemod/scripting/bastionvesk.h"
#include "game/gamemod/scripting/bastionvesktasks.h"
#include "game/gamemod/scripting/luamodworld.h"
#include "game/gamemod/simulation/events/modgameevents.h"
#include "support/queuedtasks.h"
#include "support/tracecapture.h"

namespace
{
using testsupport::TraceCapture;

// The loadout stores this race id rather than a squad path; the scripts still get kWarden back as
// the hero's squad.
constexpr uint8_t kVendrake = 1;
constexpr uint8_t kOrdovar = 2;
constexpr const char* kWarden = "sbps\\vendrake\\ford_warden";
constexpr const char* kEmberBlade = "wargear\\wargear\\ember_blade";

// The survival game events as they arrive: (kind, payload).
struct SentEvent
{
    int32_t kind;
    int64_t payload;
    bool operator==(const SentEvent&) const = default;
};

// Keeps survival events in arrival order and drops the rest, so a test can compare the whole list.
// Wave and score events are told apart by their class because their payload lives there; the final
// wave is known by its code and gets payload 0.
class EventLog : public GameEventSys::Listener
{
public:
    void OnGameEvent(const GameEventSys::Event& event) override
    {
        if (const auto* wave = dynamic_cast<const SurvivalWaveGameEvent*>(&event))
        {
            events.push_back({event.code, wave->wave});
        }
        else if (const auto* score = dynamic_cast<const SurvivalScoreGameEvent*>(&event))
        {
            events.push_back({event.code, score->score});
        }
        else if (event.code == GameEventSys::GE_SurvivalFinalWave)
        {
            events.push_back({event.code, 0});
        }
    }
    std::vector<SentEvent> events;
};

// What the HUD's survival bindings would be told, in order per kind.
class RecordingBastionPanel final : public BastionHudPanel
{
public:
    struct DisplayValue
    {
        Display display;
        float value;
    };
    struct WaveAnnouncement
    {
        int32_t wave;
        LocString text;
        std::string sound;
    };

    void SetScoreText(const std::u16string& text) override { scoreTexts.push_back(text); }
    void SetDisplayValue(Display display, float value) override
    {
        displayValues.push_back({display, value});
    }
    void AnnounceWave(int32_t wave, const LocString& text, const std::string& sound) override
    {
        waves.push_back({wave, text, sound});
    }
    void SetWaveProgressValue(float value) override { waveProgress.push_back(value); }
    void SetWaveTimerValue(float value) override { waveTimer.push_back(value); }
    void AddKillKicker(const LocString& text) override { killKickers.push_back(text); }

    std::vector<std::u16string> scoreTexts;
    std::vector<DisplayValue> displayValues;
    std::vector<WaveAnnouncement> waves;
    std::vector<float> waveProgress;
    std::vector<float> waveTimer;
    std::vector<LocString> killKickers;
};

// Sums experience but keeps the latest score, so grants of 12 and 30 read as 42 while a second
// score replaces the first.
class RecordingBastionDebrief final : public BastionHudDebrief
{
public:
    void AddTotalExperience(int32_t amount) override { totalExperience += amount; }
    void SetScore(int64_t value) override { score = value; }

    int32_t totalExperience = 0;
    int64_t score = 0;
};

// Outlives the single test, so SetUp empties it; being global, it can be reached from the recorder
// lambda without a capture.
std::vector<std::pair<uint32_t, uint32_t>> g_drops;

// Runs scripts in a world with two players and puts recorders where the library's effects arrive:
// events, panel, debrief and wargear drops. UI tasks stay in m_tasks until a test calls RunAll,
// which lets it check the state before and after.
class BastionVeskTest : public ScriptWorldTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_blueprints.IsLoaded());
        MakeWorld(64.0f, {BastionVesk::kName, LuaModWorld::kName});
        ASSERT_TRUE(m_world->AddPlayer(m_world->CreateModPlayer(kFirst + 1)));
        ModGameInterface::Instance()->SetTaskInterface(&m_tasks);
        GameEventSys::Instance()->AddListener(&m_events);
        BastionHudPanel::SetOpen(&m_panel);
        BastionHudDebrief::SetOpen(&m_debrief);
        g_drops.clear();
        BastionAddWargearDropTask::SetRecorder([](uint32_t entity, uint32_t index)
                                               { g_drops.emplace_back(entity, index); });
        m_setup.AddRace(RaceBlueprint{kVendrake, "vendrake", "", {}});
        m_setup.AddRace(RaceBlueprint{kOrdovar, "ordovar", "", {}});
    }
    void TearDown() override
    {
        // The panel, debrief and listener are members of this fixture, so they are unhooked, in
        // the reverse of the SetUp order, before the base class takes the world down.
        BastionAddWargearDropTask::SetRecorder(nullptr);
        BastionHudDebrief::SetOpen(nullptr);
        BastionHudPanel::SetOpen(nullptr);
        GameEventSys::Instance()->RemoveListener(&m_events);
        ScriptWorldTest::TearDown();
    }

    // A survival match of two slots: the first world player in slot 0 with the warden and
    // its ember blade in "weapon_1", the second in slot 3 without a hero.
    void SetUpSurvivalMatch()
    {
        // Until this has run, the scripts read an empty player table and starting wave 1; a test
        // of real data has to call it first.
        m_setup.SetGameType(32);
        m_setup.SetStartingWave(7);
        m_setup.SetSlotCount(2);
        m_setup.SetSlotIndex(0, 0);
        // Position 1 in the set-up holds slot index 3, so mixing up the two numbers would show:
        // the trace has to give 3 for the second player.
        m_setup.SetSlotIndex(1, 3);
        const BastionTuning tuning = BastionTuning::FromBlueprints();
        SlotHeroLoadout warden;
        warden.raceId = kVendrake;
        // Entry 5 is what scripts read as weapon_1: counted from 0, the keys run accessory_1 to
        // accessory_3, armor, commander_accessory, weapon_1, weapon_2. The loadout stores an index
        // from the tuning, not the path.
        warden.wargear[5] =
            tuning.GetWargearIndex(PropertyBagGroupManager::Instance()->GetGroup(kEmberBlade));
        ASSERT_NE(warden.wargear[5], SlotHeroLoadout::kNoWargear);
        m_setup.SetSlotHeroLoadout(0, warden);
        // Links each world player id to its position in the set-up. Without an entry a player has
        // no slot and its data comes back empty.
        m_setup.SetPlayerMap(
            {ModPlayerMapEntry{0, kFirst, 0}, ModPlayerMapEntry{1, kFirst + 1, 0}});
    }

    // The value of a Lua expression as text (tostring), or the script error.
    std::string Eval(const std::string& expression)
    {
        // The value travels through the Lua global "result", which the next Eval overwrites. With
        // tostring, tests can compare everything as text: nil reads "nil" and the number 7 reads
        // "7".
        const std::string error = Run("result = tostring(" + expression + ")");
        if (!error.empty())
        {
            return "error: " + error;
        }
        std::string out;
        m_world->GetVesk()->GetState().GetString("result", out);
        return out;
    }

    testsupport::SampleBlueprints m_blueprints{testsupport::SampleDataFolder()};
    testsupport::QueuedTasks m_tasks;  // the UI side's queue
    EventLog m_events;
    RecordingBastionPanel m_panel;
    RecordingBastionDebrief m_debrief;
};

// ---- What the scripts read -----------------------------------------------------------------

TEST_F(BastionVeskTest, PlayerDataBeforeTheMatchOrWithoutAHeroIsEmpty)
{
    // No survival match set up: an empty table, for either player.
    EXPECT_EQ(Eval("next(Bastion_GetPlayerData(World_GetPlayerAt(1)))"), "nil");
    // In Lua, next returns nil for an empty table but raises an error for nil, so the check above
    // also proves that a table came back.
    EXPECT_EQ(Eval("Bastion_GetStartingWave()"), "1");

    SetUpSurvivalMatch();
    TraceCapture trace;
    // World_GetPlayerAt counts from 1. The second player has a slot but no hero, so here the keys
    // exist and hold empty strings, unlike the table without keys above.
    EXPECT_EQ(Eval("Bastion_GetPlayerData(World_GetPlayerAt(2)).sbp"), "");
    for (const char* key : {"accessory_1", "accessory_2", "accessory_3", "armor",
                            "commander_accessory", "weapon_1", "weapon_2"})
    {
        EXPECT_EQ(Eval(std::string("Bastion_GetPlayerData(World_GetPlayerAt(2)).wargear.") + key),
                  "")
            << key;
    }
    EXPECT_GT(trace.Count(" 1001 3"), 0u);  // the player's id and its slot
    EXPECT_GT(trace.Count("<-------------"), 0u);
    EXPECT_TRUE(m_tasks.Pending() == 0 && m_events.events.empty());
}

TEST_F(BastionVeskTest, PlayerDataAndStartingWaveComeFromTheSetUpRecord)
{
    SetUpSurvivalMatch();
    // The local progress holds another hero and wave: the match description decides.
    BastionState local;
    local.SetStartingWave(2);
    BastionState::SetActive(&local);

    TraceCapture trace;
    EXPECT_EQ(Eval("Bastion_GetPlayerData(World_GetPlayerAt(1)).sbp"), kWarden);
    EXPECT_EQ(Eval("Bastion_GetPlayerData(World_GetPlayerAt(1)).wargear.weapon_1"), kEmberBlade);
    EXPECT_EQ(Eval("Bastion_GetPlayerData(World_GetPlayerAt(1)).wargear.armor"), "");
    EXPECT_EQ(Eval("Bastion_GetStartingWave()"), "7");
    EXPECT_GT(trace.Count(std::string("sbp: ") + kWarden), 0u);
    EXPECT_GT(trace.Count(std::string("wargear: \"weapon_1\" \"") + kEmberBlade + "\""), 0u);
    EXPECT_GT(trace.Count("wargear: \"accessory_1\" \"\""), 0u);
    // The state lives on the stack, so the active pointer is cleared before the test returns.
    BastionState::SetActive(nullptr);

    // A player the set-up does not map has no slot.
    m_setup.SetPlayerMap({});
    EXPECT_EQ(Eval("next(Bastion_GetPlayerData(World_GetPlayerAt(1)))"), "nil");
}

// ---- Events now, HUD later -----------------------------------------------------------------

TEST_F(BastionVeskTest, EventsAreSentAtOnceAndTasksWaitForTheUiQueue)
{
    // The fraction is cut off, not rounded: 1234567.9 goes out as 1234567.
    ASSERT_EQ(Run("Bastion_SetScore(1234567.9)\n"
                  "Bastion_AnnounceWave(3, 'Ash', 'Rising', 'sfx/wave_horn')\n"
                  "Bastion_FinalWaveCompleted()"),
              "");
    EXPECT_EQ(m_events.events, (std::vector<SentEvent>{
                                   {GameEventSys::GE_SurvivalScore, 1234567},
                                   {GameEventSys::GE_SurvivalWave, 3},
                                   {GameEventSys::GE_SurvivalFinalWave, 0},
                               }));
    EXPECT_TRUE(m_panel.scoreTexts.empty());
    EXPECT_TRUE(m_panel.waves.empty());
    EXPECT_EQ(m_debrief.score, 0);
    // Three calls queue two tasks: the final wave has no HUD part, and the single score task
    // updates both the panel and the debrief.
    EXPECT_EQ(m_tasks.channels,
              (std::vector<int>{TaskInterface::TC_Presentation, TaskInterface::TC_Presentation}));

    m_tasks.RunAll();
    EXPECT_EQ(m_panel.scoreTexts, std::vector<std::u16string>{u"1,234,567"});
    EXPECT_EQ(m_debrief.score, 1234567);
    ASSERT_EQ(m_panel.waves.size(), 1u);
    EXPECT_EQ(m_panel.waves[0].wave, 3);
    // The announcement joins the two script strings around a localised text with single spaces;
    // looking that text up by id avoids tying the test to one language.
    EXPECT_EQ(m_panel.waves[0].text.GetText(),
              u"Ash " + Localizer::GetString(BastionVesk::kWaveTextId).GetText() + u" Rising");
    EXPECT_EQ(m_panel.waves[0].sound, "sfx/wave_horn");
    EXPECT_EQ(m_events.events.size(), 3u);  // running the tasks sends nothing
}

TEST_F(BastionVeskTest, WaveTimerIsLimitedToZeroToOne)
{
    struct Case
    {
        const char* value;
        bool queued;
        float shown;
    };
    // Too high and too low are treated differently: 3 and infinity (1/0) are shown as 1, while
    // values below zero, even -0.0000001, are dropped without a task. 0/0 is NaN and is dropped
    // too. Both ends, 0 and 1, are accepted.
    const Case cases[] = {
        {"-0.5", false, 0.0f}, {"3", true, 1.0f},   {"1", true, 1.0f},
        {"0.25", true, 0.25f}, {"0", true, 0.0f},   {"-0.0000001", false, 0.0f},
        {"0/0", false, 0.0f},  {"1/0", true, 1.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        m_panel.waveTimer.clear();
        ASSERT_EQ(Run(std::string("Bastion_UpdateWaveTimer(") + c.value + ")"), "");
        EXPECT_EQ(m_tasks.Pending(), c.queued ? 1u : 0u);
        m_tasks.RunAll();
        EXPECT_EQ(m_panel.waveTimer, c.queued ? std::vector<float>{c.shown} : std::vector<float>{});
    }
    // The wave progress is passed as it is.
    ASSERT_EQ(Run("Bastion_SetWaveProgressValue(0.4) Bastion_SetWaveProgressValue(1.5)"), "");
    m_tasks.RunAll();
    EXPECT_EQ(m_panel.waveProgress, (std::vector<float>{0.4f, 1.5f}));
}

TEST_F(BastionVeskTest, MultiplierKindsOutsideTheThreeDisplaysChangeNothing)
{
    // Kinds 0, 1 and 2 choose a display. Kinds 3 and -1 are whole numbers and so pass the argument
    // check without a script error, but no value reaches the panel. The second argument may be
    // text or a number, as 'x' and 12 show.
    ASSERT_EQ(Run("Bastion_SetMultiplier(0, 'x', 2.5)\n"
                  "Bastion_SetMultiplier(1, 'x', 4)\n"
                  "Bastion_SetMultiplier(2, 12, 90)\n"
                  "Bastion_SetMultiplier(3, 'x', 7)\n"
                  "Bastion_SetMultiplier(-1, 'x', 7)"),
              "");
    m_tasks.RunAll();
    ASSERT_EQ(m_panel.displayValues.size(), 3u);
    EXPECT_EQ(m_panel.displayValues[0].display, BastionHudPanel::kScoreMultiplier);
    EXPECT_EQ(m_panel.displayValues[0].value, 2.5f);
    EXPECT_EQ(m_panel.displayValues[1].display, BastionHudPanel::kSecondCounter);
    EXPECT_EQ(m_panel.displayValues[2].display, BastionHudPanel::kCountUpTimer);
    EXPECT_EQ(m_panel.displayValues[2].value, 90.0f);
}

TEST_F(BastionVeskTest, ArgumentsAreCheckedByTheBinding)
{
    struct Case
    {
        const char* call;
        const char* error;  // a part of the script error; null: accepted
    };
    // 2^-52 is exactly one epsilon, so 1 + 2^-52 still counts as 1, while 2^-51 is two epsilons
    // and is refused. A negative entity is refused as well, and a missing argument has its own
    // message.
    const Case cases[] = {
        {"Bastion_SetMultiplier(1.5, 'x', 1)",
         "Invalid parameter 1 (type expected=int, received=number) in function "
         "Bastion_SetMultiplier"},
        // An integer is a number within one double epsilon (2.22e-16) of one.
        {"Bastion_SetMultiplier(1 + 2^-52, 'x', 1)", nullptr},
        {"Bastion_SetMultiplier(1 + 2^-51, 'x', 1)", "Invalid parameter 1"},
        {"Bastion_AnnounceWave(2.5, 'a', 'b', 'c')", "Invalid parameter 1"},
        {"Bastion_AddWargearDrop(-1, 0)", "Invalid parameter 1"},
        {"Bastion_AddWargearDrop(1, 0.5)", "Invalid parameter 2"},
        {"Bastion_SetScore('many')", "Invalid parameter 1"},
        {"Bastion_SetScore()", "Invalid number of parameters"},
        {"Bastion_GetPlayerData(7)", "Invalid parameter 1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::string error = Run(c.call);
        if (c.error == nullptr)
        {
            EXPECT_EQ(error, "");
        }
        else
        {
            EXPECT_NE(error.find(c.error), std::string::npos) << error;
        }
    }
}

TEST_F(BastionVeskTest, ExperienceGoesToTheDebriefAndTheSelectedHero)
{
    // Fractions are dropped from each grant before adding: 12.9 counts as 12 and the later 30.5 as
    // 30, so the debrief ends at 42, not 43.
    ASSERT_EQ(Run("Bastion_GrantExperience(12.9)"), "");
    m_tasks.RunAll();  // no local progress: the debrief alone
    EXPECT_EQ(m_debrief.totalExperience, 12);

    BastionState local;
    BastionState::SetActive(&local);
    ASSERT_NE(local.GetSelectedHero(), nullptr);
    const float before = local.GetSelectedHero()->GetExperience();
    ASSERT_EQ(Run("Bastion_GrantExperience(30.5)"), "");
    EXPECT_EQ(local.GetTotalExperience(), 0);  // not before the UI queue runs
    m_tasks.RunAll();
    EXPECT_EQ(m_debrief.totalExperience, 42);
    // The local total holds the second grant alone, because no state was active when the first
    // task ran.
    EXPECT_EQ(local.GetTotalExperience(), 30);
    EXPECT_GT(local.GetSelectedHero()->GetExperience(), before);
    BastionState::SetActive(nullptr);
}

TEST_F(BastionVeskTest, KillKickersAndWargearDropsReachTheirRecorders)
{
    const PropertyBagGroup* blade = PropertyBagGroupManager::Instance()->GetGroup(kEmberBlade);
    ASSERT_NE(blade, nullptr);
    // Drops name wargear by the group's own ID, unlike the loadout, which takes its index from the
    // tuning.
    const std::string index = std::to_string(blade->GetID());
    // The same entity and wargear are sent twice, and both drops must be recorded: equal drops are
    // not merged.
    ASSERT_EQ(Run("Bastion_AddKillKicker('Triple kill')\n"
                  "Bastion_AddWargearDrop(501, " +
                  index +
                  ")\n"
                  "Bastion_AddWargearDrop(501, " +
                  index + ")"),
              "");
    EXPECT_TRUE(g_drops.empty());
    m_tasks.RunAll();
    ASSERT_EQ(m_panel.killKickers.size(), 1u);
    EXPECT_EQ(m_panel.killKickers[0].GetText(), u"Triple kill");
    EXPECT_EQ(g_drops, (std::vector<std::pair<uint32_t, uint32_t>>{{501, blade->GetID()},
                                                                   {501, blade->GetID()}}));
}

TEST_F(BastionVeskTest, WargearDropOutsideTheWargearListRecordsNothing)
{
    TraceCapture trace;
    // 4000000000 fits in 32 unsigned bits, whose largest value is 4294967295, so it passes the
    // argument check and fails the later lookup. The script sees no error; the trace is where the
    // refusal shows.
    ASSERT_EQ(Run("Bastion_AddWargearDrop(501, 4000000000)"), "");
    EXPECT_EQ(m_tasks.Pending(), 0u);
    m_tasks.RunAll();
    EXPECT_TRUE(g_drops.empty());
    EXPECT_GT(trace.Count("no wargear has index 4000000000"), 0u);
}

// Numbers beyond the whole amounts' ranges stop at the limits; NaN counts as 0.
TEST_F(BastionVeskTest, ScoresAndExperienceBeyondTheirRangesStopAtTheLimits)
{
    // -2.7 becomes -2, since the fraction is cut towards zero. The limits matter because
    // converting a double outside the integer's range is undefined in C++, and NaN has no integer
    // value at all.
    ASSERT_EQ(Run("Bastion_SetScore(1e300) Bastion_SetScore(-1e300) Bastion_SetScore(0/0)\n"
                  "Bastion_SetScore(-2.7)"),
              "");
    EXPECT_EQ(m_events.events, (std::vector<SentEvent>{
                                   {GameEventSys::GE_SurvivalScore, INT64_MAX},
                                   {GameEventSys::GE_SurvivalScore, INT64_MIN},
                                   {GameEventSys::GE_SurvivalScore, 0},
                                   {GameEventSys::GE_SurvivalScore, -2},
                               }));
    // Experience is a 32-bit amount, so 1e30 stops at INT32_MAX. One such grant fits because the
    // debrief's sum starts at 0; a further one would overflow it.
    ASSERT_EQ(Run("Bastion_GrantExperience(1e30)"), "");
    m_tasks.RunAll();
    EXPECT_EQ(m_debrief.totalExperience, INT32_MAX);
    // The four score tasks ran in this RunAll as well, and the last one, -2, is what the debrief
    // keeps.
    EXPECT_EQ(m_debrief.score, -2);
}
}  // namespace
