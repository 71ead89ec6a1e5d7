// The survival score HUD: kill kickers in six slots (a seventh dropped), multipliers that play
// only on a change, the survival increases held back until the wave-complete banner retracts,
// the capture-point kicker and its sound, the total's first flash, the wave cycle and the
// countdown and progress frames.
#include "game/gamemodui/bindings/bindingbastionpanel.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bastionmoviefixture.h"
#include "engine/localizer/localizer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworldrules.h"
#include "game/gamemod/scripting/bastionvesktasks.h"
#include "game/gamemodui/bindings/bindingbastiondebrief.h"
#include "game/gamemodui/bindings/bindinghost.h"
#include "game/gamemodui/bindingupdatecontext.h"
#include "game/gamemodui/panels/bastionpanel.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sftext.h"
#include "hudbindingtestkit.h"

namespace
{
using bastionmovietest::Frames;
using Strings = std::vector<std::string>;

class BindingBastionPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(
            hudbindingtest::LoadStringTable("9119833\tx%1%\n"
                                            "9119832\tWave %1% complete\n"
                                            "9118372\tWave %1%\n"
                                            "9120185\tSurvival lost\n"
                                            "9120187\t+%1% capture\n"
                                            "9120188\tCapture lost\n",
                                            "bastionpanel"));
        ModSetup::SetInstance(&m_setup);
        ModMatchRules::SetInstance(&m_rules);
        m_setup.SetGameType(32);
        SFMovieManager::Create();
        Recording().SetAnswer("Receive_GetMovieClipWidth", GFxStoredValue::Number(300));
        m_movie = bastionmovietest::AddPanel<BastionPanel>(m_view.Get());
        m_binding = new BindingBastionPanel(&m_host);
        m_binding->SetPanelSlot(BindingBastionPanel::kPanelSlot);
        m_binding->SetSoundPlayer([this](const char* name) { m_sounds.push_back(name); });
        m_host.AddBinding(m_binding);
        m_host.Update(m_context);
        ASSERT_TRUE(m_binding->IsBound());
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        ModMatchRules::SetInstance(nullptr);
        ModSetup::SetInstance(nullptr);
        Localizer::ResUnload("bastionpanel");
    }

    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    Strings FramesOf(const char* clip) { return Frames(*m_view, clip); }
    std::u16string Text(const char* path)
    {
        const SFText* text = m_movie->FindTextWidget(path);
        return text != nullptr ? text->GetText().GetText() : u"<none>";
    }
    void Raise(const char* event) { Recording().RaiseFSCommand(event, ""); }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("bastion_panel.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    ModSetup m_setup;
    ModWorldRules m_rules;
    BastionPanel* m_movie = nullptr;
    BindingHost m_host{nullptr, nullptr};
    BindingUpdateContext m_context{nullptr, nullptr, nullptr, nullptr};
    BindingBastionPanel* m_binding = nullptr;
    Strings m_sounds;
};

TEST_F(BindingBastionPanelTest, TheTasksReachThePanelAsTheOpenSurvivalHud)
{
    EXPECT_EQ(BastionHudPanel::GetOpen(), m_binding);
    BastionHudPanel::GetOpen()->SetScoreText(u"1,234");
    EXPECT_EQ(Text("/score_mc/score_num/txt"), u"1,234");
    EXPECT_EQ(FramesOf("/score_mc/highscore_glow_mc"), Strings{"stop"});
    // The initial pairs: the timer with one decimal, the others as integers.
    EXPECT_EQ(Text("/x_timer_mc/new_txt_mc/txt"), u"x1.0");
    EXPECT_EQ(Text("/x_survival_mc/old_survival_num/txt"), u"x1");
    EXPECT_EQ(Text("/x_cpoint_mc/new_cpoint_num/txt"), u"x1");

    // Outside a survival game the binding lets its widgets go; it stays the open panel.
    m_setup.SetGameType(4);
    m_host.Update(m_context);
    EXPECT_FALSE(m_binding->IsBound());
    m_binding->SetScoreText(u"9");
    EXPECT_EQ(Text("/score_mc/score_num/txt"), u"1,234");
}

// The wave scripts' tasks, as the UI queue runs them, reach the match's two survival bindings.
TEST_F(BindingBastionPanelTest, TheScriptsTasksReachBothSurvivalBindings)
{
    BindingBastionDebrief debrief(&m_host);
    ASSERT_EQ(BastionHudDebrief::GetOpen(), &debrief);
    BastionSetScoreTask(1234567).Execute();
    BastionGrantExperienceTask(12.9f).Execute();
    BastionGrantExperienceTask(30.0f).Execute();
    BastionSetMultiplierTask(1, LocString(), 3.0f).Execute();
    BastionSetMultiplierTask(7, LocString(), 9.0f).Execute();  // no such display
    BastionAddKillKickerTask(LocString(std::u16string_view(u"Double kill"))).Execute();
    BastionAnnounceWaveTask(1, LocString(std::u16string_view(u"Ash")), "portraits/ash").Execute();
    BastionUpdateWaveTimerTask(0.5f).Execute();
    BastionSetWaveProgressValueTask(0.25f).Execute();

    EXPECT_EQ(Text("/score_mc/score_num/txt"), u"1,234,567");
    EXPECT_EQ(debrief.GetScore(), 1234567);
    EXPECT_EQ(debrief.GetExperienceEarned(), 42);
    EXPECT_EQ(m_binding->GetSurvivalMultiplier(), 3.0f);
    EXPECT_EQ(m_binding->GetTimerMultiplier(), 1.0f);
    EXPECT_EQ(m_binding->GetAppliedCapturePoint(), 1.0f);
    EXPECT_EQ(Text("/kicker1_mc/text_mc/txt"), u"Double kill");
    EXPECT_EQ(Text("/next_wave_mc/wave_name/next_wave_name_txt"), u"Ash");
    m_binding->Advance(1.0f);
    EXPECT_EQ(m_binding->GetDisplayedTimer(), 0.5f);
}

TEST_F(BindingBastionPanelTest, TheSeventhKillKickerIsDroppedUntilTheOldestEnds)
{
    const struct
    {
        const char* text;
        int32_t slot;  // -1: dropped
    } cases[] = {
        {"Kill 1", 0}, {"Kill 2", 1}, {"Kill 3", 2},  {"Kill 4", 3},
        {"Kill 5", 4}, {"Kill 6", 5}, {"Kill 7", -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        m_binding->AddKillKicker(LocString(Localizer::String2LocString(c.text)));
        if (c.slot >= 0)
        {
            const std::string clip = "/kicker" + std::to_string(c.slot + 1) + "_mc";
            EXPECT_EQ(FramesOf(clip.c_str()), Strings{"kicker_start!"});
            EXPECT_EQ(Text((clip + "/text_mc/txt").c_str()),
                      Localizer::String2LocString(c.text).GetText());
        }
    }
    EXPECT_EQ(m_binding->GetQueuedKickers(), 6u);
    for (int32_t slot = 0; slot < BindingBastionPanel::kKillKickers; ++slot)
    {
        EXPECT_FALSE(m_binding->IsKickerFree(slot)) << slot;
    }

    // The oldest ends: its slot is free and empty, and the next kicker takes it.
    Raise("OnKickerAnimComplete");
    EXPECT_TRUE(m_binding->IsKickerFree(0));
    EXPECT_EQ(Text("/kicker1_mc/text_mc/txt"), u"");
    m_binding->AddKillKicker(LocString(std::u16string_view(u"Kill 8")));
    EXPECT_EQ(Text("/kicker1_mc/text_mc/txt"), u"Kill 8");
    EXPECT_EQ(FramesOf("/kicker1_mc"), (Strings{"kicker_start!", "kicker_start!"}));
    // The queue drains oldest first: slot 1 (Kill 2) goes next, not the re-used slot 0.
    Raise("OnKickerAnimComplete");
    EXPECT_TRUE(m_binding->IsKickerFree(1));
    EXPECT_FALSE(m_binding->IsKickerFree(0));
}

// Setting a multiplier to the value it has makes no call on any clip and plays no sound.
TEST_F(BindingBastionPanelTest, AnUnchangedMultiplierPlaysNothing)
{
    const struct
    {
        BastionHudPanel::Display display;
        const char* clip;
        const char* kicker;
    } cases[] = {
        {BastionHudPanel::kScoreMultiplier, "/x_cpoint_mc", "/kicker_cpoint_mc"},
        {BastionHudPanel::kSecondCounter, "/x_survival_mc", "/kicker_survival_mc"},
        {BastionHudPanel::kCountUpTimer, "/x_timer_mc", "/kicker_cpoint_mc"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clip);
        Recording().Journal().Clear();
        m_binding->SetDisplayValue(c.display, 1.0f);
        EXPECT_EQ(Recording().Journal().Size(), 0u);

        m_binding->SetDisplayValue(c.display, 2.0f);
        const size_t changed = Recording().Journal().Size();
        EXPECT_GT(changed, 0u);
        m_binding->SetDisplayValue(c.display, 2.0f);
        EXPECT_EQ(Recording().Journal().Size(), changed);
        EXPECT_TRUE(FramesOf(c.kicker).size() <= 1u);
    }
    EXPECT_TRUE(m_sounds.empty());
    EXPECT_EQ(FramesOf("/x_timer_mc"), Strings{"x_timer_count_up!"});
    EXPECT_EQ(Text("/x_timer_mc/old_txt_mc/txt"), u"x1.0");
    EXPECT_EQ(Text("/x_timer_mc/new_txt_mc/txt"), u"x2.0");
}

// After the first survival change, increases wait until the wave-complete banner has
// retracted; decreases always apply and show the survival kicker.
TEST_F(BindingBastionPanelTest, SurvivalIncreasesAreLockedUntilTheBannerRetracts)
{
    const struct
    {
        const char* step;
        float value;        // < 0: the banner retracts instead
        float stored;       // the survival multiplier afterwards
        const char* label;  // the label the survival clip gets, null for none
    } steps[] = {
        {"the first change applies", 2.0f, 2.0f, "x_survival_add!"},
        {"an increase is locked", 3.0f, 2.0f, nullptr},
        {"a decrease applies", 1.0f, 1.0f, "x_survival_minus!"},
        {"still locked", 4.0f, 1.0f, nullptr},
        {"the banner retracts", -1.0f, 1.0f, nullptr},
        {"the increase applies", 4.0f, 4.0f, "x_survival_add!"},
        {"and locks again", 5.0f, 4.0f, nullptr},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        Recording().Journal().Clear();
        if (s.value < 0.0f)
        {
            Raise("OnWaveCompleteAnimRetracted");
            EXPECT_TRUE(m_binding->IsReady());
        }
        else
        {
            m_binding->SetSurvivalMultiplier(s.value);
        }
        EXPECT_EQ(m_binding->GetSurvivalMultiplier(), s.stored);
        EXPECT_EQ(FramesOf("/x_survival_mc"), s.label != nullptr ? Strings{s.label} : Strings{});
    }
    EXPECT_EQ(Text("/kicker_survival_mc/text_mc/txt"), u"Survival lost");
    EXPECT_EQ(Text("/x_survival_mc/old_offset_3/txt"), u"x1");
    EXPECT_EQ(Text("/x_survival_mc/new_survival_num/txt"), u"x4");
}

TEST_F(BindingBastionPanelTest, TheCapturePointAppliesWhenItsKickerEnds)
{
    m_binding->SetCapturePointMultiplier(3.0f);
    EXPECT_EQ(Text("/kicker_cpoint_mc/text_mc/txt"), u"+3 capture");
    EXPECT_EQ(FramesOf("/kicker_cpoint_mc"), Strings{"kicker_start!"});
    EXPECT_EQ(m_binding->GetAppliedCapturePoint(), 1.0f);
    EXPECT_TRUE(FramesOf("/x_cpoint_mc").empty());

    Raise("OnCaptureKickerAnimComplete");
    EXPECT_EQ(m_binding->GetAppliedCapturePoint(), 3.0f);
    EXPECT_EQ(Text("/x_cpoint_mc/old_cpoint_num/txt"), u"x1");
    EXPECT_EQ(Text("/x_cpoint_mc/new_cpoint_num/txt"), u"x3");
    EXPECT_EQ(FramesOf("/x_cpoint_mc"), Strings{"x_cpoint_add!"});
    EXPECT_EQ(m_sounds, Strings{BindingBastionPanel::kMultiplyWonSound});

    m_binding->SetCapturePointMultiplier(2.0f);
    EXPECT_EQ(Text("/kicker_cpoint_mc/text_mc/txt"), u"Capture lost");
    Raise("OnCaptureKickerAnimComplete");
    EXPECT_EQ(FramesOf("/x_cpoint_mc"), (Strings{"x_cpoint_add!", "x_cpoint_minus!"}));
    EXPECT_EQ(m_sounds.back(), BindingBastionPanel::kMultiplyLostSound);

    // The total starts at 0: its first flash always grows; an unchanged product plays nothing.
    m_binding->SetTimerMultiplier(1.5f);
    Raise("OnMultiplierFlashAnimComplete");
    EXPECT_EQ(m_binding->GetShownTotal(), 3.0f);
    EXPECT_EQ(FramesOf("/x_total_mc"), Strings{"change!"});
    EXPECT_EQ(Text("/x_total_mc/x_total_num1/txt"), u"x3");
    EXPECT_EQ(Text("/x_total_mc/x_total_num4/txt"), u"x0");
    Raise("OnMultiplierFlashAnimComplete");
    EXPECT_EQ(FramesOf("/x_total_mc"), Strings{"change!"});
    m_binding->SetTimerMultiplier(1.0f);
    Raise("OnMultiplierFlashAnimComplete");
    EXPECT_EQ(FramesOf("/x_total_mc"), (Strings{"change!", "decrease!"}));
}

TEST_F(BindingBastionPanelTest, TheWaveCycleRunsOnTheMoviesEvents)
{
    m_binding->AnnounceWave(1, LocString(std::u16string_view(u"Ash")), "portraits/ash");
    EXPECT_TRUE(m_binding->IsAnnouncing());
    EXPECT_EQ(FramesOf("/pbar_mc"), Strings{"#200"});
    EXPECT_TRUE(FramesOf("/wave_complete_mc").empty()) << "the first wave has no banner";
    EXPECT_EQ(FramesOf("/next_wave_mc"), Strings{"next_wave!"});
    EXPECT_EQ(Text("/wave_num_top_mc/num_txt/txt"), u"Wave 1");
    EXPECT_EQ(Text("/next_wave_mc/wave_name/next_wave_name_txt"), u"Ash");

    // While announcing, the bar stays parked whatever the progress does.
    m_binding->SetWaveProgressValue(0.5f);
    m_binding->Advance(0.1f);
    EXPECT_EQ(FramesOf("/pbar_mc"), Strings{"#200"});
    Raise("OnNewWaveAnnounceAnimRetracted");
    EXPECT_EQ(FramesOf("/pbar_mc"), (Strings{"#200", "reload_start!"}));
    Raise("OnBarRefillAnimComplete");
    EXPECT_FALSE(m_binding->IsAnnouncing());
    m_binding->Advance(0.1f);
    ASSERT_EQ(FramesOf("/pbar_mc").size(), 3u);

    // Wave 2: the banner of wave 1 with wave 1's name, then the next-wave banner.
    m_binding->AnnounceWave(2, LocString(std::u16string_view(u"Cinder")), "portraits/cinder");
    EXPECT_EQ(Text("/wave_complete_mc/wave_complete_mc/wave_num_complete_txt"), u"Wave 1 complete");
    EXPECT_EQ(Text("/wave_complete_mc/wave_name_mc/wave_name_complete_txt"), u"Ash");
    EXPECT_EQ(FramesOf("/wave_complete_mc"), Strings{"wave_complete!"});
    EXPECT_EQ(FramesOf("/portrait_mc"), (Strings{"intro!", "outro!"}));
    Raise("OnWaveCompleteAnimEnded");
    EXPECT_EQ(FramesOf("/wave_complete_mc").back(), "retract!");
    Raise("OnWaveCompleteAnimRetracted");
    EXPECT_EQ(Text("/next_wave_mc/wave_mc/next_wave_num_txt"), u"Wave 2");
    EXPECT_EQ(Text("/next_wave_mc/wave_name/next_wave_name_txt"), u"Cinder");
    const SFImage* portrait = dynamic_cast<SFImage*>(m_movie->FindWidget("/portrait_mc/portrait"));
    ASSERT_NE(portrait, nullptr);
    EXPECT_EQ(portrait->GetImage(), "DATA:UI/Textures/portraits/cinder");

    // A survival increase during the wave shows the bonus instead of the retraction.
    m_binding->SetSurvivalMultiplier(2.0f);
    m_binding->AnnounceWave(3, LocString(std::u16string_view(u"Ember")), "portraits/ember");
    Raise("OnWaveCompleteAnimEnded");
    EXPECT_EQ(FramesOf("/wave_complete_mc").back(), "survival_bonus!");
}

// The countdown clip follows the displayed timer, 1 to 60, and shows 60 while the timer
// multiplier is 0 or below.
TEST_F(BindingBastionPanelTest, TimerFramesNeverGoBelowOne)
{
    const struct
    {
        float multiplier;
        float timer;
        int32_t frame;
    } cases[] = {
        {1.0f, 0.5f, 30},   {1.0f, 0.0f, 1},  {1.0f, 0.01f, 1},  {1.0f, 1.0f, 60},
        {2.0f, 0.999f, 59}, {0.0f, 0.0f, 60}, {-1.0f, 0.5f, 60},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.multiplier << " " << c.timer);
        m_binding->SetTimerMultiplier(c.multiplier);
        m_binding->SetWaveTimerValue(c.timer);
        Recording().Journal().Clear();
        m_binding->Advance(1.0f);  // a whole second moves the display onto the target
        EXPECT_EQ(m_binding->GetDisplayedTimer(), c.timer);
        EXPECT_EQ(FramesOf("/x_timer_countdown_mc"), Strings{"#" + std::to_string(c.frame)});
    }
}

// The bar follows the progress, 1 to 200; once the display rests on the target the trail covers
// the rest of the bar's width (300 in the movie) and the bar is no longer set.
TEST_F(BindingBastionPanelTest, TheBarAndItsTrailFollowTheProgress)
{
    m_binding->SetWaveProgressValue(0.25f);
    m_binding->SetWaveProgressValue(0.25f);  // shown and aimed at 0.25
    m_binding->Advance(0.0f);
    EXPECT_EQ(FramesOf("/pbar_mc"), Strings{"#50"});
    const auto widths =
        hudbindingtest::RecordedCalls(*m_view, "Receive_SetMovieClipWidth", "/pbar_mc/pb_trail");
    ASSERT_FALSE(widths.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(widths.back()[0].GetNumber()), 225.0f);
    m_binding->Advance(0.0f);
    EXPECT_EQ(FramesOf("/pbar_mc"), Strings{"#50"});

    // Moving towards 0: frames never below 1; the trail waits until the display rests.
    m_binding->SetWaveProgressValue(0.0f);
    m_binding->Advance(0.2f);
    m_binding->Advance(0.2f);
    const Strings frames = FramesOf("/pbar_mc");
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_LT(std::stoi(frames[1].substr(1)), 50);
    EXPECT_GE(std::stoi(frames[1].substr(1)), 1);
    EXPECT_EQ(
        hudbindingtest::RecordedCalls(*m_view, "Receive_SetMovieClipWidth", "/pbar_mc/pb_trail")
            .size(),
        widths.size() + 1);  // the second resting frame only
}
}  // namespace
