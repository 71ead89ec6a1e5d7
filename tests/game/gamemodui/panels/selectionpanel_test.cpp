// The selection panel and the observer's player list: their experience bars, placement, the
// co-operative offset, their panel slots, and the contract of each movie description.
#include "game/gamemodui/panels/selectionpanel.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "game/gamemodui/panels/eventcuepanel.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/inteleventspanel.h"
#include "game/gamemodui/panels/observerplayerlistpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
struct RecordedView
{
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("hud.uid", 1120.0f, 300.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};

    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
    // The clip of every widget of `panel`, in creation order: each widget hides its clip when
    // it is added (a button also hides its state clips, which are no widgets).
    std::vector<std::string> WidgetPaths(const SFMovie& panel) const
    {
        std::vector<std::string> paths;
        std::set<std::string> seen;
        Recording().GetJournal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind != GFxJournalKind::Invoke || entry.name != "Receive_SetVisible" ||
                    entry.args.size() != 2 || entry.args[1].GetBool())
                {
                    return;
                }
                const std::string path = entry.args[0].GetString();
                if (panel.FindWidget(path.c_str()) != nullptr && seen.insert(path).second)
                {
                    paths.push_back(path);
                }
            });
        return paths;
    }
};

SFProgressBar* Bar(SFMovie& panel, const char* path)
{
    return dynamic_cast<SFProgressBar*>(panel.FindWidget(path));
}

// The clips a movie needs for the widgets made on `recorded`: each widget's clip and the
// parts its class draws into; with `stateImages` also the picture clip of each button state.
UIContract ContractOf(SFMovie& panel, const RecordedView& recorded, bool stateImages)
{
    UIContract contract;
    for (const std::string& path : recorded.WidgetPaths(panel))
    {
        contract.widgetPaths.push_back(path);
        SFWidget* widget = panel.FindWidget(path.c_str());
        if (auto* button = dynamic_cast<SFButton*>(widget))
        {
            for (int32_t state = 0; state < SFButton::State_Count; ++state)
            {
                contract.widgetPaths.push_back(button->GetStatePath(state));
                if (stateImages)
                {
                    contract.widgetPaths.push_back(button->GetStatePath(state) + "/image");
                }
            }
            contract.widgetPaths.push_back(path + "/disabled/progress");
        }
        else if (dynamic_cast<SFProgressBar*>(widget) != nullptr)
        {
            for (const char* part : {"/mask", "/image", "/endcap"})
            {
                contract.widgetPaths.push_back(path + part);
            }
        }
        else if (dynamic_cast<SFImage*>(widget) != nullptr)
        {
            contract.widgetPaths.push_back(path + "/image");
        }
    }
    contract.events = {"OnPress", "OnRelease", "OnRollOver", "OnRollOut"};
    return contract;
}

GFxMovieData LoadMovie(const char* file)
{
    GFxMovieData movie;
    std::string error;
    const char* root = getenv("AFL2_SOURCE_DIR");
    EXPECT_NE(root, nullptr);
    EXPECT_TRUE(LoadUIDescriptionFile(
        std::string(root != nullptr ? root : ".") + "/data/GameAssets/Data/UI/movies/hud/" + file,
        movie, error))
        << error;
    return movie;
}

class SelectionPanelTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetHUDScaleForTest(); }
    void TearDown() override
    {
        ClearPanelMovieID(SelectionPanel::kPanelSlot);
        ClearPanelMovieID(ObserverPlayerListPanel::kPanelSlot);
        ResetHUDScaleForTest();
    }
};

TEST_F(SelectionPanelTest, EachPanelHoldsItsOwnSlotWhileItLives)
{
    RecordedView recorded;
    {
        SelectionPanel selection(recorded.view.Get());
        ObserverPlayerListPanel observer(recorded.view.Get());
        EXPECT_EQ(GetPanelMovieID(SelectionPanel::kPanelSlot), selection.GetMovieId());
        EXPECT_EQ(GetPanelMovieID(ObserverPlayerListPanel::kPanelSlot), observer.GetMovieId());
        EXPECT_NE(selection.GetMovieId(), observer.GetMovieId());
    }
    EXPECT_EQ(GetPanelMovieID(SelectionPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
    EXPECT_EQ(GetPanelMovieID(ObserverPlayerListPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
}

// The observer's list counts the slots whose name text shows a player, wherever they lie.
TEST_F(SelectionPanelTest, TheObserverListCountsTheSlotsThatNameAPlayer)
{
    RecordedView recorded;
    ObserverPlayerListPanel observer(recorded.view.Get());
    EXPECT_EQ(observer.CountFilledPlayerRows(), 0);
    const struct
    {
        const char* slot;
        const char16_t* name;
        int32_t filled;
    } steps[] = {
        {"/player_list_mc/slot00/unit_name", u"Ash", 1},
        {"/player_list_mc/slot05/unit_name", u"Vell", 2},
        {"/player_list_mc/slot00/unit_name", u"", 1},  // the slot emptied again
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.slot);
        auto* name = dynamic_cast<SFText*>(observer.FindWidget(step.slot));
        ASSERT_NE(name, nullptr);
        name->SetText(step.name);
        EXPECT_EQ(observer.CountFilledPlayerRows(), step.filled);
    }
}

// A new unit shows its experience at once; a lower fraction (a level gained) blinks the first
// bar for a second, drains it over three, then fills it toward the new fraction at 0.2 a
// second while the second bar shows the fraction.
TEST_F(SelectionPanelTest, TheExperienceBarsBlinkDrainAndFillAfterALevelUp)
{
    struct Step
    {
        float dt;
        float bar, bar2;
        bool barShown;
    };
    const Step steps[] = {
        {0.0625f, 1.0f, 1.0f, false},  // 0.0625 s: tenth 0
        {0.125f, 1.0f, 1.0f, true},    // 0.1875 s: tenth 1
        {0.0625f, 1.0f, 1.0f, false},  // 0.25 s: tenth 2
        {0.6875f, 1.0f, 1.0f, true},   // 0.9375 s: tenth 9
        {0.5625f, 1.0f - 0.5f / 3.0f, 0.0f, true},
        {1.5f, 1.0f - 2.0f / 3.0f, 0.0f, true},
        {1.0f, 0.2f, 0.3f, true},  // 4 s: the fill starts from nothing
        {0.25f, 0.25f, 0.3f, true},
        {1.0f, 0.3f, 0.3f, true},  // not beyond the fraction
    };
    for (const bool observer : {false, true})
    {
        SCOPED_TRACE(observer ? "observer list" : "selection panel");
        RecordedView recorded;
        std::unique_ptr<SFMovie> panel;
        const char* prefix = observer ? "/player_list_mc/unit_info_mc" : "";
        if (observer)
        {
            panel = std::make_unique<ObserverPlayerListPanel>(recorded.view.Get());
        }
        else
        {
            panel = std::make_unique<SelectionPanel>(recorded.view.Get());
        }
        SFProgressBar* bar = Bar(*panel, (std::string(prefix) + "/xp_bar").c_str());
        SFProgressBar* bar2 = Bar(*panel, (std::string(prefix) + "/xp_bar2").c_str());
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(bar2, nullptr);

        SelectionPanel::SetXpProgress(panel.get(), 0.6f, false);
        panel->OnUpdate(0.1f);
        EXPECT_FLOAT_EQ(bar->GetProgress(), 0.6f);  // another unit: at once
        EXPECT_FLOAT_EQ(bar2->GetProgress(), 0.6f);
        EXPECT_TRUE(bar->IsVisible());  // no blink

        SelectionPanel::SetXpProgress(panel.get(), 0.3f, true);
        float time = 0.0f;
        for (const Step& step : steps)
        {
            time += step.dt;
            SCOPED_TRACE(testing::Message() << "at " << time << " s");
            panel->OnUpdate(step.dt);
            EXPECT_NEAR(bar->GetProgress(), step.bar, 1e-5);
            EXPECT_NEAR(bar2->GetProgress(), step.bar2, 1e-5);
            EXPECT_EQ(bar->IsVisible(), step.barShown);
        }
    }
}

// A bar hidden from outside (the portrait, for a selection without experience) stays hidden
// while the animation runs; a fraction to show shows it again.
TEST_F(SelectionPanelTest, TheAnimationKeepsAHiddenExperienceBarHidden)
{
    RecordedView recorded;
    SelectionPanel panel(recorded.view.Get());
    SFProgressBar* bar = Bar(panel, "/xp_bar");
    ASSERT_NE(bar, nullptr);
    panel.SetXpProgress(0.4f, false);
    panel.OnUpdate(0.1f);
    ASSERT_TRUE(bar->IsVisible());
    bar->SetVisible(false);
    for (int frame = 0; frame < 3; ++frame)
    {
        panel.OnUpdate(0.1f);
        EXPECT_FALSE(bar->IsVisible());
    }
    panel.SetXpProgress(0.5f, false);
    EXPECT_TRUE(bar->IsVisible());
}

TEST_F(SelectionPanelTest, AChangedFractionFlashesTheSecondBarFromGreyToWhite)
{
    RecordedView recorded;
    SelectionPanel panel(recorded.view.Get());
    panel.SetXpProgress(0.2f, false);
    panel.OnUpdate(0.1f);
    EXPECT_EQ(panel.GetExperience().GetBar2Colour(), ExperienceBarAnimation::kWhite);

    panel.SetXpProgress(0.5f, true);  // more experience: no level-up, the flash restarts
    EXPECT_FLOAT_EQ(panel.GetExperience().GetFlashTime(), 0.0f);
    panel.OnUpdate(0.25f);
    EXPECT_EQ(panel.GetExperience().GetBar2Colour(), 0xFFE0E0E0u);  // half way
    EXPECT_NEAR(panel.GetExperience().GetShown(), 0.25f, 1e-5);
    panel.OnUpdate(0.3f);
    EXPECT_EQ(panel.GetExperience().GetBar2Colour(), ExperienceBarAnimation::kWhite);
    // Values outside 0..1 are clamped.
    panel.SetXpProgress(7.0f, true);
    EXPECT_FLOAT_EQ(panel.GetExperience().GetTarget(), 1.0f);
    panel.SetXpProgress(std::nanf(""), false);
    EXPECT_FLOAT_EQ(panel.GetExperience().GetTarget(), 0.0f);
}

TEST_F(SelectionPanelTest, TheCoopOffsetMovesTheGlobalAbilitiesOnce)
{
    RecordedView recorded;
    recorded.Recording().SetArrayAnswer("Receive_GetMovieClipPosition",
                                        GFxStoredValue::String("/global_abilities"),
                                        {GFxStoredValue::Number(872), GFxStoredValue::Number(4)});
    SelectionPanel panel(recorded.view.Get());
    EXPECT_TRUE(panel.GetGlobalAbilities()->IsVisible());
    EXPECT_TRUE(panel.GetGlobalAbilitiesAnchor()->IsVisible());
    struct Case
    {
        bool enabled;
        double x;
    };
    for (const Case& c : {Case{true, 757.0}, Case{true, 757.0}, Case{false, 872.0}})
    {
        panel.ShiftGlobalAbilities(c.enabled);
        const std::vector<GFxStoredValue>* args =
            recorded.Recording().LastInvokeArgs("Receive_SetMovieClipPosition");
        ASSERT_NE(args, nullptr);
        ASSERT_EQ(args->size(), 3u);
        EXPECT_EQ((*args)[0].GetString(), "/global_abilities");
        EXPECT_DOUBLE_EQ((*args)[1].GetNumber(), c.x);
        EXPECT_DOUBLE_EQ((*args)[2].GetNumber(), 4.0);
    }
}

TEST_F(SelectionPanelTest, BothPanelsSitBottomRightAtFullSizeDownToHalf)
{
    struct Case
    {
        int32_t width, height;
        int32_t left, top, movieWidth, movieHeight;
    };
    const Case cases[] = {
        {1600, 1200, 480, 900, 1120, 300},
        {1200, 600, 640, 450, 560, 150},
        {800, 300, 240, 150, 560, 150},  // not below half
        {2560, 1600, 1440, 1300, 1120, 300},
    };
    RecordedView recorded;
    SelectionPanel selection(recorded.view.Get());
    ObserverPlayerListPanel observer(recorded.view.Get());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        for (SFMovie* panel : {static_cast<SFMovie*>(&selection), static_cast<SFMovie*>(&observer)})
        {
            int32_t left = -1;
            int32_t top = -1;
            int32_t movieWidth = 1120;
            int32_t movieHeight = 300;
            panel->AdjustViewport(c.width, c.height, 1.0f, left, top, movieWidth, movieHeight);
            EXPECT_EQ(left, c.left);
            EXPECT_EQ(top, c.top);
            EXPECT_EQ(movieWidth, c.movieWidth);
            EXPECT_EQ(movieHeight, c.movieHeight);
        }
    }
}

TEST_F(SelectionPanelTest, EachDescriptionHasEveryClipItsPanelsWidgetsNeed)
{
    using Make = std::unique_ptr<SFMovie> (*)(GFxMovieView*);
    struct Case
    {
        const char* file;
        Make make;
        size_t widgets;
        float width, height;
        bool stateImages;  // the hand-laid movie has a picture clip in every button state
        // Panels with widgets that do not hide their clip when made (the talking head's video
        // and its frame) list their paths themselves.
        std::vector<std::string> (*listedPaths)() = nullptr;
    };
    const Case cases[] = {
        {"selection_panel.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<SelectionPanel>(view); },
         393, 1120.0f, 300.0f, true},
        {"observer_player_list.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<ObserverPlayerListPanel>(view); },
         362, 440.0f, 1000.0f, false},
        // One movie, two panels: the event cues and the talking heads.
        {"intel_events_panel.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<EventCuePanel>(view); },
         EventCuePanel::kWidgetCount, 1600.0f, 1200.0f, false},
        {"intel_events_panel.uid",
         [](GFxMovieView* view) -> std::unique_ptr<SFMovie>
         { return std::make_unique<IntelEventsPanel>(view); },
         IntelEventsPanel::kWidgetCount, 1600.0f, 1200.0f, false,
         []
         {
             const auto& paths = IntelEventsPanel::GetWidgetPaths();
             return std::vector<std::string>(paths.begin(), paths.end());
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        RecordedView recorded;
        const std::unique_ptr<SFMovie> panel = c.make(recorded.view.Get());
        // Every widget stands for a clip of its own.
        EXPECT_EQ(panel->GetWidgetCount(), c.widgets);
        if (c.listedPaths == nullptr)
        {
            EXPECT_EQ(recorded.WidgetPaths(*panel).size(), c.widgets);
        }
        const GFxMovieData movie = LoadMovie(c.file);
        EXPECT_EQ(movie.width, c.width);
        EXPECT_EQ(movie.height, c.height);
        UIContract contract = ContractOf(*panel, recorded, c.stateImages);
        if (c.listedPaths != nullptr)
        {
            for (const std::string& path : c.listedPaths())
            {
                EXPECT_NE(panel->FindWidget(path.c_str()), nullptr) << path;
                contract.widgetPaths.push_back(path);
            }
        }
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    }
}
}  // namespace
