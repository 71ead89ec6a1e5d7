// The survival debriefing: when it opens (a loss, or a win once the victory timeline ended),
// the summaries of the match's heroes (the local player's first, a missing third hidden), the
// level-up page only while no hero stands at the last level, the lifetime statistics and the
// thirty-second countdown that leaves the match from any page.
#include "game/gamemodui/bindings/bindingbastiondebrief.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bastionmoviefixture.h"
#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/contentmanagement/bastionstate.h"
#include "game/gamemod/contentmanagement/bastiontuning.h"
#include "game/gamemod/contentmanagement/statlogging.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworldrules.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/bastiondebriefpanel.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/sfwidget.h"
#include "hudbindingtestkit.h"

namespace
{
using bastionmovietest::Frames;
using Strings = std::vector<std::string>;

// Stands in for the game around the debriefing. Tests set its public fields before a frame, and
// the binding's calls land in its counters and lists. The binding owns it, so the fixture keeps
// only a raw pointer, and being copyable it can be handed to a second binding with its current
// settings.
class FakeWorld : public BastionDebriefWorld
{
public:
    BastionDebriefResult ReadResult(const BindingUpdateContext& /*context*/) override
    {
        return result;
    }
    bool IsSurvivalActive() override { return active; }
    BastionState* GetState() override { return state; }
    // Fills `out` even when there is no match description; the return value alone tells the
    // binding whether the list counts. With the default false, slots are judged by their hero
    // records only.
    bool GetMatchUsers(std::vector<uint64_t>& out) override
    {
        out = users;
        return hasMatch;
    }
    int32_t GetLocalMatchSlot() override { return localSlot; }
    // Slot and player id are tied by a fixed offset, so slot 1 is id 1001 and shows as "Player
    // 1001". The tests read from a name which slot a summary was filled from.
    uint32_t GetSlotPlayerId(int32_t slot) override { return 1000u + static_cast<uint32_t>(slot); }
    LocString GetPlayerName(uint32_t playerId) override
    {
        const std::string name = "Player " + std::to_string(playerId);
        return LocString(std::u16string(name.begin(), name.end()));
    }
    // An id without an entry returns false and leaves `out` as the caller passed it.
    bool GetPlayerStats(uint32_t playerId, BastionDebriefPlayerStats& out) override
    {
        const auto found = stats.find(playerId);
        if (found == stats.end())
        {
            return false;
        }
        out = found->second;
        return true;
    }
    // Notes the hero asked for and hands the record over even when the read is reported as failed.
    // A test can thus check that the page goes by the return value and not by the figures.
    bool GetLifetimeStats(int32_t heroIndex, BastionStatsRecord& out) override
    {
        lifetimeHero = heroIndex;
        out = lifetime;
        return lifetimeRead;
    }
    void PlayResultMusic(bool won) override { music.push_back(won); }
    void PlaySound(const char* name) override { sounds.push_back(name); }
    void PlayBarSound(const char* name) override { barSounds.push_back(name); }
    void ReportAndLeaveSession() override { ++reports; }
    void QuitToMenu() override { ++quits; }
    void OpenProfile(uint32_t playerId) override { profiles.push_back(playerId); }
    void ShowWargearTooltip(SFWidget* /*anchor*/, const PropertyBagGroup* /*wargear*/) override {}
    void HideTooltip() override {}
    double GetSeconds() override { return now; }

    BastionDebriefResult result;
    bool active = true;
    BastionState* state = nullptr;
    bool hasMatch = false;
    std::vector<uint64_t> users;
    int32_t localSlot = 0;
    std::map<uint32_t, BastionDebriefPlayerStats> stats;
    bool lifetimeRead = false;
    BastionStatsRecord lifetime;
    // Starts at a value no test expects, so a check for hero 0 can pass only after the binding has
    // asked for the statistics.
    int32_t lifetimeHero = -2;
    std::vector<bool> music;
    Strings sounds;
    Strings barSounds;
    int reports = 0;
    int quits = 0;
    std::vector<uint32_t> profiles;
    // The only clock the countdown sees. It moves when a test sets it, so a frame can be put at an
    // exact moment, and starting above zero shows that time is measured from the opening.
    double now = 100.0;
};

// A hero blueprint without bags, loaded.
struct HeroBlueprint : PropertyBagGroup
{
    HeroBlueprint(const char* name, uint32_t id) : PropertyBagGroup(name, "", BGT_Squad, id)
    {
        // Marked complete by hand because no blueprint file stands behind it.
        SetLoadComplete();
    }
};

// Levels start at 0, 100, 300 and 600 experience; the last level is 3.
BastionTuning MakeTuning(const PropertyBagGroup* first, const PropertyBagGroup* second)
{
    BastionTuning tuning;
    // The order of the two calls gives the hero indices: the first blueprint is hero 0, the second
    // hero 1.
    tuning.AddHero({first, {}, {}});
    tuning.AddHero({second, {}, {}});
    // With these thresholds 250 experience is level 1, 300 is already level 2, and 350 is level 2
    // with 50 of the 300 towards level 3. Records hold at most 600, so a hero set to 700 stands at
    // 600.
    tuning.SetLevelThresholds({0.0f, 100.0f, 300.0f, 600.0f});
    return tuning;
}

// Holds one binding in a host, a recorded movie and the global state the binding looks up. A test
// sets the fake world and the hero records, runs frames through the host and then reads the
// panel's widgets, the movie's journal or the fake's lists.
class BindingBastionDebriefTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The tests compare finished texts, so the placeholders matter: "%1%/%2%" becomes
        // "150/300", for example. TearDown unloads the table under the same name.
        ASSERT_TRUE(
            hudbindingtest::LoadStringTable("9121418\t+%1% XP\n"
                                            "38254\t%1%/%2%\n"
                                            "9059841\tFlawless\n"
                                            "9118372\tWave %1%\n"
                                            "9119682\tRank %1%\n"
                                            "9123669\tUnavailable\n"
                                            "9123732\tReturning in %1%\n",
                                            "bastiondebrief"));
        ModSetup::SetInstance(&m_setup);
        ModMatchRules::SetInstance(&m_rules);
        m_setup.SetGameType(64);
        BastionState::SetActive(&m_state);
        SFMovieManager::Create();
        m_movie = bastionmovietest::AddPanel<BastionDebriefPanel>(m_view.Get());
        // Hidden and stopped before the binding exists, so a panel found visible or playing later
        // was started by the binding.
        m_movie->SetVisible(false);
        ASSERT_FALSE(m_movie->IsPlaying());
        auto world = std::make_unique<FakeWorld>();
        // The pointer has to be taken before the move below; it is valid as long as the binding
        // lives.
        m_world = world.get();
        m_world->state = &m_state;
        // The fields are, in order, whether the local player is known, the player id, won and
        // lost. Known but neither won nor lost is a match still being played, so frames leave the
        // binding unbound until a test changes this.
        m_world->result = {true, 1000, false, false};
        m_binding = new BindingBastionDebrief(&m_host, std::move(world));
        m_binding->SetPanelSlot(BindingBastionDebrief::kPanelSlot);
        m_host.AddBinding(m_binding);
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        // The globals point at members of this fixture, which are destroyed after TearDown. Left
        // set, they would dangle into the next test.
        BastionState::SetActive(nullptr);
        ModMatchRules::SetInstance(nullptr);
        ModSetup::SetInstance(nullptr);
        Localizer::ResUnload("bastiondebrief");
    }

    // The match's heroes by slot (null: no hero) at their experience before the match; the
    // local hero has earned `earned` on top of `localBefore` during it.
    void SetUpHeroes(const std::vector<float>& slots, float localBefore, int32_t earned)
    {
        for (size_t slot = 0; slot < slots.size(); ++slot)
        {
            BastionHeroRecord* record = m_state.GetPlayerHeroRecord(static_cast<int32_t>(slot));
            ASSERT_NE(record, nullptr);
            // A negative value skips the slot but does not clear a blueprint set earlier. A test
            // that needs a slot emptied again has to set its blueprint to null itself.
            if (slots[slot] >= 0.0f)
            {
                record->SetBlueprint(slot == 1 ? &m_captain : &m_warden);
                record->SetExperience(slots[slot]);
            }
        }
        // Written after the loop, because where the selected hero's record is also a slot's record
        // the loop would put the older value back. For 250 before and 100 earned the record says
        // 350, level 2, and the binding is told the 100, from which it works back to level 1.
        m_state.GetSelectedHero()->SetExperience(localBefore + static_cast<float>(earned));
        // The binding adds this to what it already has, so repeated calls on one binding pile up.
        // The test that calls this helper in a loop passes 0.
        m_binding->AddTotalExperience(earned);
    }
    // Lost: the debriefing opens at this frame.
    void Open()
    {
        m_world->result.lost = true;
        m_host.Update(m_context);
        // A failed ASSERT here returns from this helper only; the calling test goes on.
        ASSERT_TRUE(m_binding->IsBound());
    }
    void Frame() { m_host.Update(m_context); }
    void Continue()
    {
        // Calls the button's handler directly, so what follows has happened by the time it returns
        // and needs no frame.
        m_binding->OnContinue(m_movie->FindWidget("/debriefing/body/continue_btn"), "");
    }
    std::u16string Text(const std::string& path)
    {
        const SFText* text = m_movie->FindTextWidget(path.c_str());
        // A missing text widget gives a marker instead of a null access, so a wrong path shows up
        // as a readable mismatch.
        return text != nullptr ? text->GetText().GetText() : u"<none>";
    }
    bool Visible(const std::string& path)
    {
        const SFWidget* widget = m_movie->FindWidget(path.c_str());
        // A missing widget counts as not visible, just like a hidden one.
        return widget != nullptr && widget->IsVisible();
    }
    // The index is the place on the page, not the match slot: with the local player in slot 1,
    // index 0 is slot 1 and index 1 is slot 0.
    static std::string Summary(int32_t index, const char* rest = "")
    {
        return bastionmovietest::Indexed("/debriefing/body/squad_summary/squad_", index, rest, 2);
    }

    // Members are built in the order declared: the blueprints come before the state, whose tuning
    // points at them, and the movie definition before the view created from it.
    HeroBlueprint m_warden{"sbps\\test\\warden", 501};
    HeroBlueprint m_captain{"sbps\\test\\captain", 502};
    BastionState m_state{MakeTuning(&m_warden, &m_captain)};
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("bastion_debriefing.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    ModSetup m_setup;
    ModWorldRules m_rules;
    BastionDebriefPanel* m_movie = nullptr;
    BindingHost m_host{nullptr, nullptr};
    // Built without worlds, player or proxy; the match result reaches the binding through the fake
    // world, which ignores the context.
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    FakeWorld* m_world = nullptr;
    BindingBastionDebrief* m_binding = nullptr;
};

TEST_F(BindingBastionDebriefTest, ItOpensOnALossOrOnceTheVictoryTimelineEnded)
{
    const struct
    {
        const char* name;
        int32_t gameType;
        bool active;
        bool known;
        bool won;
        bool lost;
        bool timelineEnded;
        bool bound;
    } cases[] = {
        {"playing", 64, true, true, false, false, false, false},
        {"won, timeline running", 64, true, true, true, false, false, false},
        {"won, timeline ended", 64, true, true, true, false, true, true},
        {"lost", 32, true, true, false, true, false, true},
        {"lost outside survival", 4, true, true, false, true, false, false},
        {"survival manager inactive", 64, false, true, false, true, false, false},
        {"no local player", 64, true, false, false, true, false, false},
    };
    // The rows share one binding and build on each other: the lost row follows one that left it
    // bound and must turn IsWon to false, and the row after that must unbind it again.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_setup.SetGameType(c.gameType);
        m_world->active = c.active;
        m_world->result = {c.known, 1000, c.won, c.lost};
        // Set in every row, so the flag from the won row does not carry over and the lost row
        // shows that a loss needs no timeline.
        m_binding->SetVictoryTimelineEnded(c.timelineEnded);
        Frame();
        EXPECT_EQ(m_binding->IsBound(), c.bound);
        EXPECT_EQ(m_movie->IsPlaying(), c.bound) << "the timelines run while bound";
        if (c.bound)
        {
            EXPECT_EQ(m_binding->IsWon(), c.won);
            EXPECT_EQ(m_binding->GetPhase(), BindingBastionDebrief::kPhaseSummary);
            EXPECT_TRUE(m_movie->IsVisible());
        }
    }
}

// The victory binding finds the debriefing in the host's field and tells it its timeline ended.
TEST_F(BindingBastionDebriefTest, TheVictoryBindingsReportOpensItAfterAWin)
{
    m_host.SetFieldBinding(BindingHostField::BastionDebrief, m_binding);
    m_world->result = {true, 1000, true, false};
    Frame();
    EXPECT_FALSE(m_binding->IsBound());
    // The field yields a general binding, so the listener side has to be found by a cast; null
    // would mean the debriefing cannot take the report.
    auto* listener = dynamic_cast<VictoryTimelineListener*>(
        m_host.GetFieldBinding(BindingHostField::BastionDebrief));
    ASSERT_NE(listener, nullptr);
    listener->OnVictoryTimelineEnded();
    Frame();
    EXPECT_TRUE(m_binding->IsBound());
    EXPECT_TRUE(m_binding->IsWon());
    EXPECT_TRUE(Visible("/debriefing/standard_victory"));
    EXPECT_FALSE(Visible("/debriefing/light_defeat"));
    // One entry in the list also shows that the music was started once, although two frames have
    // run.
    EXPECT_EQ(m_world->music, std::vector<bool>{true});
}

TEST_F(BindingBastionDebriefTest, TheScriptsScoreAndExperienceShowWithTheResult)
{
    // The binding can be reached this way before it is bound, so a score and experience handed
    // over during the match are kept until the debriefing opens.
    ASSERT_EQ(BastionHudDebrief::GetOpen(), m_binding);
    BastionHudDebrief::GetOpen()->SetScore(1234567);
    BastionHudDebrief::GetOpen()->AddTotalExperience(40);
    // Amounts add up instead of replacing each other: 40 and 2 give the "+42 XP" below.
    BastionHudDebrief::GetOpen()->AddTotalExperience(2);
    SetUpHeroes({50.0f}, 50.0f, 0);
    Open();
    EXPECT_EQ(Text("/debriefing/body/squad_summary/score_mc/score_container/score_txt"),
              u"1,234,567");
    EXPECT_EQ(Text("/debriefing/body/squad_summary/xp_mc/xp_container/xp_earned_txt"), u"+42 XP");
    EXPECT_EQ(m_world->music, std::vector<bool>{false});
    EXPECT_EQ(m_world->reports, 1);
    EXPECT_TRUE(Visible("/debriefing/standard_defeat"));
    EXPECT_FALSE(Visible("/debriefing/header_victory"));
    EXPECT_FALSE(Visible("/fade_to_black"));
    EXPECT_EQ(Frames(*m_view, "/debriefing/standard_defeat"), Strings{"opening!"});
    EXPECT_EQ(Frames(*m_view, "/debriefing/body"), Strings{"summary_fade_in!"});
    EXPECT_FALSE(Visible("/debriefing/body_level_up"));
    // Nothing tells a leaderboard failure: its text stays hidden on every page.
    EXPECT_FALSE(Visible("/debriefing/body_level_up/squad/leaderboard_fail_txt"));
}

// Two players: the local player's hero is summary 0 whatever its slot, the other player's
// summary 1, and the third summary is hidden.
TEST_F(BindingBastionDebriefTest, TwoPlayersHideTheThirdSummary)
{
    const struct
    {
        int32_t localSlot;
        const char16_t* first;
        const char16_t* second;
    } cases[] = {
        {0, u"Player 1000", u"Player 1001"},
        {1, u"Player 1001", u"Player 1000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.localSlot);
        m_world->localSlot = c.localSlot;
        m_world->result.lost = true;
        // The third number is the wave and the second the deaths. Player 1001's 6 and not player
        // 1000's 7 must end up in the header, whichever of the two is local.
        m_world->stats[1000] = {12, 0, 7, 0};
        m_world->stats[1001] = {9, 3, 6, 3};
        // The -1 leaves slot 2 without a hero, which is what hides the third summary.
        SetUpHeroes({150.0f, 20.0f, -1.0f}, 150.0f, 0);
        Frame();
        ASSERT_TRUE(m_binding->IsBound());
        EXPECT_EQ(m_binding->GetSummariesShown(), 2);
        EXPECT_EQ(Text(Summary(0, "/gamertag_mc/gamertag_txt")), c.first);
        EXPECT_EQ(Text(Summary(1, "/gamertag_mc/gamertag_txt")), c.second);
        EXPECT_TRUE(Visible(Summary(0)));
        EXPECT_TRUE(Visible(Summary(1)));
        EXPECT_FALSE(Visible(Summary(2)));
        // Kills, deaths, and the third figure only for a player who died.
        const int32_t warden = c.localSlot == 0 ? 0 : 1;
        // `warden` is the summary that shows slot 0, so it moves with the local slot: 0 when slot
        // 0 is local, 1 when slot 1 is. `1 - warden` is the other one.
        EXPECT_EQ(Text(Summary(warden, "/attr_0")), u"12");
        EXPECT_EQ(Text(Summary(warden, "/attr_2")), u"Flawless");
        EXPECT_EQ(Text(Summary(1 - warden, "/attr_2")), u"3");
        // 150 lies in level 1, which runs from 100 to 300, so the text gives the experience
        // against the start of level 2.
        EXPECT_EQ(Text(Summary(warden, "/xp/xp_text")), u"150/300");
        EXPECT_EQ(Text(Summary(warden, "/xp/level_text")), u"1");
        // The last filled summary (slot 1) decides the wave texts.
        EXPECT_EQ(Text("/debriefing/header_defeat/wave_txt/txt"), u"Wave 6");
        // Taking the loss back unbinds the debriefing, so the next case opens afresh and fills the
        // summaries anew.
        m_world->result.lost = false;
        Frame();
        EXPECT_FALSE(m_binding->IsBound());
    }

    // A local player in none of the three slots: the others follow in slot order, the third
    // slot finds no summary left and the local summary stays hidden.
    m_world->localSlot = 3;
    // All three slots now have a hero, yet only two summaries can show: summary 0 stays reserved
    // for the local player, so players 1000 and 1001 take 1 and 2 and player 1002 has none.
    m_state.GetPlayerHeroRecord(2)->SetBlueprint(&m_warden);
    m_world->result.lost = true;
    Frame();
    EXPECT_EQ(m_binding->GetSummariesShown(), 2);
    EXPECT_FALSE(Visible(Summary(0)));
    EXPECT_EQ(Text(Summary(1, "/gamertag_mc/gamertag_txt")), u"Player 1000");
    EXPECT_EQ(Text(Summary(2, "/gamertag_mc/gamertag_txt")), u"Player 1001");
    m_world->result.lost = false;
    Frame();
    m_state.GetPlayerHeroRecord(2)->SetBlueprint(nullptr);

    // The first slot without a hero hides its own summary, never the local one it later fills.
    m_state.GetPlayerHeroRecord(0)->SetBlueprint(nullptr);
    m_world->localSlot = 1;
    m_world->result.lost = true;
    Frame();
    EXPECT_EQ(m_binding->GetSummariesShown(), 1);
    EXPECT_TRUE(Visible(Summary(0)));
    EXPECT_EQ(Text(Summary(0, "/gamertag_mc/gamertag_txt")), u"Player 1001");
    EXPECT_FALSE(Visible(Summary(1)));
    m_world->result.lost = false;
    Frame();
    m_state.GetPlayerHeroRecord(0)->SetBlueprint(&m_warden);

    // With a match description a slot without a user is hidden too.
    m_world->hasMatch = true;
    // Slot 1 still has its hero record, so it is the user id 0 alone that hides it here.
    m_world->users = {77, 0, 0};
    m_world->localSlot = 0;
    m_world->result.lost = true;
    Frame();
    EXPECT_EQ(m_binding->GetSummariesShown(), 1);
    EXPECT_FALSE(Visible(Summary(1)));
}

// Continue goes to the level-up page only when the local hero levelled and no hero of the
// match stood at the last level before it; otherwise it closes at once.
TEST_F(BindingBastionDebriefTest, TheLastLevelClearsTheLevelUp)
{
    const struct
    {
        const char* name;
        std::vector<float> slots;  // experience before the match, -1 for no hero
        int32_t localSlot;
        float localBefore;
        int32_t earned;
        int32_t levelsGained;
        bool levelUpPage;
    } cases[] = {
        {"one level gained", {250.0f, 0.0f}, 0, 250.0f, 100, 1, true},
        {"two levels gained", {50.0f}, 0, 50.0f, 300, 2, true},
        {"no level gained", {120.0f}, 0, 120.0f, 50, 0, false},
        {"the local hero at the last level", {600.0f, 0.0f}, 0, 600.0f, 100, 1, false},
        {"an earlier slot's hero at the last level", {700.0f, 250.0f}, 1, 250.0f, 100, 1, false},
        {"a later slot's hero at the last level", {250.0f, 600.0f}, 0, 250.0f, 100, 1, false},
    };
    // At the last level the two expectations part. 600 plus 100 stays at 600, and 600 less the
    // earned 100 is 500, level 2, so one level is counted as gained. The page is still refused,
    // because the hero already stood at level 3.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each row gets its own state, so no experience from an earlier row remains. The global
        // and the fake world must both point at it before the binding is made.
        BastionState state(MakeTuning(&m_warden, &m_captain));
        BastionState::SetActive(&state);
        m_world->state = &state;
        m_world->localSlot = c.localSlot;
        for (size_t slot = 0; slot < c.slots.size(); ++slot)
        {
            BastionHeroRecord* record = state.GetPlayerHeroRecord(static_cast<int32_t>(slot));
            record->SetBlueprint(&m_warden);
            record->SetExperience(c.slots[slot]);
        }
        state.GetSelectedHero()->SetExperience(c.localBefore + static_cast<float>(c.earned));
        m_world->result.lost = true;
        // A second binding outside the host, with a copy of the fake world taken after the row's
        // values were set. Later changes to `m_world` do not reach it, and its calls are not
        // recorded there.
        auto binding =
            std::make_unique<BindingBastionDebrief>(&m_host, std::make_unique<FakeWorld>(*m_world));
        binding->SetPanelSlot(BindingBastionDebrief::kPanelSlot);
        binding->AddTotalExperience(c.earned);
        BindingHost::UpdateActivity(*binding, m_context);
        ASSERT_TRUE(binding->IsBound());
        EXPECT_EQ(binding->GetLocalLevelsGained(), c.levelsGained);
        EXPECT_EQ(binding->IsLocalLevelledUp(), c.levelUpPage);

        binding->OnContinue(m_movie->FindWidget("/debriefing/body/continue_btn"), "");
        EXPECT_EQ(binding->GetPhase(), c.levelUpPage ? BindingBastionDebrief::kPhaseLevelUp
                                                     : BindingBastionDebrief::kPhaseClosing);
        EXPECT_EQ(Visible("/debriefing/body_level_up"), c.levelUpPage);
        // From the level-up page this second press starts the closing; where the first press
        // already did, it must change nothing.
        binding->OnContinue(m_movie->FindWidget("/debriefing/body/continue_btn"), "");
        EXPECT_EQ(binding->GetPhase(), BindingBastionDebrief::kPhaseClosing);
        // The row's state dies at the end of this loop body, so the binding has to let go of the
        // movie first and the pointers go back to the fixture's state below.
        BindingHost::ForceUnbind(*binding);
        // The slot's real record keeps the match's experience.
        EXPECT_EQ(state.GetPlayerHeroRecord(0)->GetExperience(),
                  std::min(c.slots[0] + static_cast<float>(c.earned), 600.0f));
        BastionState::SetActive(&m_state);
        m_world->state = &m_state;
    }
}

TEST_F(BindingBastionDebriefTest, TheLevelUpPageShowsTheLifetimeStatistics)
{
    SetUpHeroes({250.0f}, 250.0f, 100);
    m_world->lifetime.totalKills = 4321;
    m_world->lifetime.highestScore = 99000;
    // The same figures are in place in both passes and only the result of the read differs, so
    // "Unavailable" must come from the failed read.
    for (const bool read : {true, false})
    {
        SCOPED_TRACE(read);
        m_world->lifetimeRead = read;
        Open();
        Continue();
        ASSERT_EQ(m_binding->GetPhase(), BindingBastionDebrief::kPhaseLevelUp);
        EXPECT_FALSE(Visible("/debriefing/body/squad_summary"));
        // The warden was added to the tuning first, which makes it hero 0.
        EXPECT_EQ(m_world->lifetimeHero, 0);
        EXPECT_EQ(Text("/debriefing/body_level_up/rank_txt"), u"Rank 2");
        EXPECT_EQ(Text("/debriefing/body_level_up/squad/lifetime_kills_txt"),
                  read ? u"4,321" : u"Unavailable");
        EXPECT_EQ(Text("/debriefing/body_level_up/squad/highest_score_txt"),
                  read ? u"99,000" : u"Unavailable");
        EXPECT_FALSE(Visible("/debriefing/body_level_up/squad/leaderboard_fail_txt"));
        EXPECT_EQ(Frames(*m_view, "/debriefing/body_level_up").back(), "start!");
        m_world->result.lost = false;
        // Unbinds the debriefing, so that the next Open starts again on the summary page.
        Frame();
        ASSERT_FALSE(m_binding->IsBound());
    }
    // The movie's bar events: the level text counts up from the level before the match.
    Open();
    // The hero was level 1 at 250 experience, so one flip of the bar brings the text to 2.
    static_cast<RecordingMovieView&>(*m_view).RaiseFSCommand("OnXPBarFlip", "1");
    EXPECT_EQ(Text(Summary(0, "/xp/level_text")), u"2");
    // The argument picks the sound: "1" the running bar, "0" its completion.
    static_cast<RecordingMovieView&>(*m_view).RaiseFSCommand("OnStartXPAnimSound", "1");
    static_cast<RecordingMovieView&>(*m_view).RaiseFSCommand("OnStartXPAnimSound", "0");
    EXPECT_EQ(m_world->barSounds, (Strings{BindingBastionDebrief::kBarSound,
                                           BindingBastionDebrief::kBarCompleteSound}));
}

// The countdown ticks each second, shows the seconds left and leaves the match at 30 seconds,
// on the level-up page too.
TEST_F(BindingBastionDebriefTest, TheCountdownLeavesDuringTheLevelUpPage)
{
    SetUpHeroes({250.0f}, 250.0f, 100);
    Open();
    Continue();
    ASSERT_EQ(m_binding->GetPhase(), BindingBastionDebrief::kPhaseLevelUp);
    // The clock has not moved since Open, so this is also the moment the countdown began.
    const double start = m_world->now;
    const struct
    {
        double at;
        int32_t ticks;  // countdown sounds so far
        const char16_t* text;
        int quits;
        int32_t phase;
    } steps[] = {
        {0.5, 0, u"Returning in 29", 0, BindingBastionDebrief::kPhaseLevelUp},
        {1.0, 1, u"Returning in 29", 0, BindingBastionDebrief::kPhaseLevelUp},
        {1.5, 1, u"Returning in 28", 0, BindingBastionDebrief::kPhaseLevelUp},
        {17.2, 2, u"Returning in 12", 0, BindingBastionDebrief::kPhaseLevelUp},
        {29.9, 3, u"Returning in 0", 0, BindingBastionDebrief::kPhaseLevelUp},
        {30.0, 3, u"Returning in 0", 1, BindingBastionDebrief::kPhaseNone},
        {45.0, 3, u"Returning in 0", 2, BindingBastionDebrief::kPhaseNone},
    };
    // The text drops fractions: 29.5 seconds left read 29. Between 1.5 and 17.2 many seconds pass
    // but one tick is added, so skipped seconds are not made up. At 30.0 the match is left without
    // a further tick, and the later frame at 45.0 asks to quit again.
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.at);
        m_world->now = start + s.at;
        Frame();
        int32_t ticks = 0;
        for (const std::string& sound : m_world->sounds)
        {
            // The list holds other sounds as well, so only the countdown's are counted, each time
            // from the start of the test.
            ticks += sound == BindingBastionDebrief::kCountdownSound ? 1 : 0;
        }
        EXPECT_EQ(ticks, s.ticks);
        EXPECT_EQ(Text("/debriefing/return_txt"), s.text);
        EXPECT_TRUE(Visible("/debriefing/return_txt"));
        EXPECT_EQ(m_world->quits, s.quits);
        EXPECT_EQ(m_binding->GetPhase(), s.phase);
    }
}

TEST_F(BindingBastionDebriefTest, TheCloseAnimationLeavesTheMatch)
{
    // 120 plus 50 is 170, still level 1, so Continue skips the level-up page and starts the
    // closing at once.
    SetUpHeroes({120.0f}, 120.0f, 50);
    Open();
    Continue();
    EXPECT_EQ(m_binding->GetPhase(), BindingBastionDebrief::kPhaseClosing);
    EXPECT_TRUE(Visible("/fade_to_black"));
    EXPECT_EQ(Frames(*m_view, "/fade_to_black"), (Strings{"opened", "closing!"}));
    Continue();  // nothing more once closing
    EXPECT_EQ(m_binding->GetPhase(), BindingBastionDebrief::kPhaseClosing);
    // Leaving hangs on the movie's end event and not on the button: the quit is counted only after
    // it, together with the hidden panel.
    static_cast<RecordingMovieView&>(*m_view).RaiseFSCommand("OnDebriefingCloseAnimEnd", "");
    EXPECT_EQ(m_world->quits, 1);
    EXPECT_EQ(m_binding->GetPhase(), BindingBastionDebrief::kPhaseNone);
    EXPECT_FALSE(m_movie->IsVisible());
    // A gamer tag opens that player's profile.
    m_binding->OnGamertag(m_movie->FindWidget(Summary(0, "/gamertag_mc").c_str()), "");
    EXPECT_EQ(m_world->profiles, std::vector<uint32_t>{1000});
}

// Once the summaries have faded in, the movie gets each shown summary's progress and levels
// gained; the reward panel opens again for each further level gained.
TEST_F(BindingBastionDebriefTest, TheSummaryBarsAndRewardsFollowTheMoviesEvents)
{
    m_world->localSlot = 1;
    SetUpHeroes({50.0f, 50.0f}, 50.0f, 300);  // 350 after the match: level 2, two gained
    Open();
    ASSERT_EQ(m_binding->GetLocalLevelsGained(), 2);
    auto& recording = static_cast<RecordingMovieView&>(*m_view);
    recording.RaiseFSCommand("OnSquadSummaryFadeIn", "");
    const GFxJournalEntry* call =
        recording.Journal().Last(GFxJournalKind::Invoke, "StartSquadXPAnimation");
    ASSERT_NE(call, nullptr);
    // Two values for each of the two summaries shown: the local player's come first, although that
    // player sits in slot 1.
    ASSERT_EQ(call->args.size(), 4u);
    // Progress is the share of the current level and not of all experience: 50 of the 300 between
    // level 2 and level 3.
    EXPECT_FLOAT_EQ(static_cast<float>(call->args[0].GetNumber()),
                    50.0f / 300.0f);  // 350: 300 to 600
    EXPECT_EQ(call->args[1].GetNumber(), 2.0);
    EXPECT_EQ(call->args[3].GetNumber(), 2.0);

    Continue();
    ASSERT_EQ(m_binding->GetPhase(), BindingBastionDebrief::kPhaseLevelUp);
    // Two levels gained open the panel twice. The second end event finds no level left, so the
    // step stays at 2 and no third opening is recorded.
    recording.RaiseFSCommand("OnBadgePanelShown", "");
    recording.RaiseFSCommand("OnRewardPanelAnimEnded", "");
    recording.RaiseFSCommand("OnRewardPanelAnimEnded", "");
    EXPECT_EQ(m_binding->GetRewardStep(), 2);
    EXPECT_EQ(Frames(*m_view, "/debriefing/body_level_up/reward_panel_mc"),
              (Strings{"opening!", "opening2!"}));
    // Off the summary page the bars are not started again.
    recording.RaiseFSCommand("OnSquadSummaryFadeIn", "");
    // The count is still the one call from the summary page.
    EXPECT_EQ(recording.Journal().Count(GFxJournalKind::Invoke, "StartSquadXPAnimation"), 1u);
}

TEST(BastionDebriefLevels, LevelsGainedCountDownFromTheRecordsLevel)
{
    HeroBlueprint hero{"sbps\\test\\hero", 601};
    HeroBlueprint other{"sbps\\test\\other", 602};
    BastionState state(MakeTuning(&hero, &other));
    const struct
    {
        float experience;
        float amount;
        int32_t gained;
    } cases[] = {
        {350.0f, 100.0f, 1}, {350.0f, 50.0f, 0}, {650.0f, 600.0f, 3},
        {300.0f, 1.0f, 1},   {0.0f, 0.0f, 0},    {600.0f, 0.0f, 0},
    };
    // The level at the capped experience is compared with the level before the amount was added.
    // 350 less 50 is 300, still level 2, so nothing is gained; 300 less 1 is 299, level 1, so one
    // is. 650 is held at 600, and less 600 that is 0, so all three levels count.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.experience << " " << c.amount);
        // Looked up by hero index and not by match slot. The rows share this record, so each sets
        // its experience first.
        BastionHeroRecord& record = *state.GetHeroRecord(0);
        record.SetExperience(c.experience);
        EXPECT_EQ(BindingBastionDebrief::CountLevelsGained(record, c.amount, state), c.gained);
    }
}
}  // namespace
