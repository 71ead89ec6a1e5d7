// The options dialog, the concede notice, the paused caption and the letterbox: each holds its
// slot while it lives and makes its widgets and controls (the dialog takes its controls down in
// reverse order, before its movie); the letterbox's counted enters and leaves with the layers,
// the cursor and the movie's calls; the concede window opens once; the placements; and the
// movies keep the panels' contracts.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/gamemodui/panels/concedematchpanel.h"
#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/letterboxpanel.h"
#include "game/gamemodui/panels/optionspanel.h"
#include "game/gamemodui/panels/pausedtextpanel.h"
#include "game/gamemodui/radiobuttongroup.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/sfwidget.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// The cast is unchecked, so it holds only for views made by a RecordingMovieDef, as both fixtures
// make theirs.
RecordingMovieView& Recording(GFxPtr<GFxMovieView>& view)
{
    return static_cast<RecordingMovieView&>(*view);
}

// The first arguments (clip paths) of the calls of one name, in order.
std::vector<std::string> CallPaths(const GFxMovieView& view, const char* method)
{
    // Paths are gathered in journal order, so comparing the result with an expected list checks
    // the order of the calls as well as their arguments. A call without arguments adds nothing.
    std::vector<std::string> paths;
    view.GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == method && !entry.args.empty())
            {
                paths.push_back(entry.args[0].GetString());
            }
        });
    return paths;
}

// The HUD scale is state shared between tests, so it is reset on both sides of each one; otherwise
// the placements could depend on which test ran before.
class HUDOverlayPanelsTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetHUDScaleForTest(); }
    void TearDown() override { ResetHUDScaleForTest(); }

    // The definition must be declared before the view: members are initialised in this order, and
    // the view is created from the definition.
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("panel.uid", 800.0f, 600.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
};

TEST_F(HUDOverlayPanelsTest, EachPanelHoldsItsSlotWhileItLivesAndMakesItsWidgets)
{
    const struct
    {
        const char* name;
        int32_t slot;
        std::function<SFMovie*(GFxMovieView*)> make;
        std::vector<std::string> widgets;
    } cases[] = {
        {"options",
         OptionsPanel::kPanelSlot,
         [](GFxMovieView* v) { return new OptionsPanel(v); },
         {OptionsPanel::kCancelButton, OptionsPanel::kSaveButton}},
        {"concede",
         ConcedeMatchPanel::kPanelSlot,
         [](GFxMovieView* v) { return new ConcedeMatchPanel(v); },
         {ConcedeMatchPanel::kConcedeClip, ConcedeMatchPanel::kContinueButton,
          ConcedeMatchPanel::kSurrenderButton}},
        {"paused text",
         PausedTextPanel::kPanelSlot,
         [](GFxMovieView* v) { return new PausedTextPanel(v); },
         {PausedTextPanel::kTextPath}},
        {"letterbox",
         LetterboxPanel::kPanelSlot,
         [](GFxMovieView* v) { return new LetterboxPanel(v); },
         {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A view of its own for each case keeps one panel's journal and widgets apart from the
        // next one's.
        GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
        std::unique_ptr<SFMovie> panel(c.make(view.Get()));
        EXPECT_EQ(GetPanelMovieID(c.slot), panel->GetMovieId());
        // The exact count makes an extra widget fail too; the lookups below would only notice a
        // missing one.
        EXPECT_EQ(panel->GetWidgetCount(), c.widgets.size());
        for (const std::string& path : c.widgets)
        {
            EXPECT_NE(panel->FindWidget(path.c_str()), nullptr) << path;
        }
        // A panel that has gone leaves a newer panel's slot alone.
        std::unique_ptr<SFMovie> newer(c.make(nullptr));
        // The newer panel took the slot over when it was constructed, so the older one's
        // destructor may clear the slot only if it still holds its own id. The slot becomes
        // kNoMovie once the newer panel has gone as well.
        panel.reset();
        EXPECT_EQ(GetPanelMovieID(c.slot), newer->GetMovieId());
        newer.reset();
        EXPECT_EQ(GetPanelMovieID(c.slot), PanelMovieIDs::kNoMovie);
    }
}

TEST_F(HUDOverlayPanelsTest, TheOptionsDialogMakesItsControlsAndTakesThemDownInReverse)
{
    auto panel = std::make_unique<OptionsPanel>(m_view.Get());
    std::vector<std::string> sliders(OptionsPanel::kSliderPaths.begin(),
                                     OptionsPanel::kSliderPaths.end());
    EXPECT_EQ(CallPaths(*m_view, "Receive_CreateSlider"), sliders);
    EXPECT_EQ(CallPaths(*m_view, "Receive_CreateDropDownBox"),
              std::vector<std::string>{OptionsPanel::kDropDownPath});
    std::vector<std::string> buttons;
    // The pairs are flattened one after another, the first button of a pair before its second,
    // which is the order the create calls must have.
    for (const auto& pair : OptionsPanel::kRadioPaths)
    {
        buttons.insert(buttons.end(), pair.begin(), pair.end());
    }
    EXPECT_EQ(CallPaths(*m_view, "Receive_CreateCustomButton"), buttons);
    for (size_t i = 0; i < OptionsPanel::kRadioCount; ++i)
    {
        ASSERT_NE(panel->GetRadioGroup(i), nullptr);
        EXPECT_EQ(panel->GetRadioGroup(i)->GetSelected(), -1) << "none chosen until loaded";
    }
    // An index one past the last slider gives null.
    EXPECT_EQ(panel->GetSlider(OptionsPanel::kSliderCount), nullptr);

    // Clearing the journal drops the create calls, so what follows comes from the destructor
    // alone. The fixture still holds the view, which is why its journal can be read after the
    // panel has gone.
    Recording(m_view).Journal().Clear();
    panel.reset();
    // Every destroy call, in order: the pairs from the last, then the drop-down, then the
    // sliders from the last.
    std::vector<std::string> destroyed;
    m_view->GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            // rfind with position 0 can match only at the start, so this accepts every call whose
            // name begins with the prefix, and the three kinds of control land in one ordered
            // list.
            if (entry.kind == GFxJournalKind::Invoke && entry.name.rfind("Receive_Destroy", 0) == 0)
            {
                destroyed.push_back(entry.args[0].GetString());
            }
        });
    // An assert, because the lines below index into the list. With 3 pairs, for example, entries 0
    // to 5 would be radio buttons, 6 the drop-down and 7 the first slider to go.
    ASSERT_EQ(destroyed.size(), 2 * OptionsPanel::kRadioCount + 1 + OptionsPanel::kSliderCount);
    EXPECT_EQ(destroyed.front(), "/radioPushToTalkOff_btn");
    EXPECT_EQ(destroyed[2 * OptionsPanel::kRadioCount - 1], "/radioCameraPanningOn_btn");
    EXPECT_EQ(destroyed[2 * OptionsPanel::kRadioCount], OptionsPanel::kDropDownPath);
    EXPECT_EQ(destroyed[2 * OptionsPanel::kRadioCount + 1], "/sliderSFXVolume_mc");
    EXPECT_EQ(destroyed.back(), "/sliderMouseScrollSpeed_mc");
}

// Runs the letterbox inside a real movie manager, since its effect is on other layers and the
// cursor. The manager, the input state and the panel slot outlive a test, so each is put back in
// TearDown.
class LetterboxPanelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Plat::Input::Shutdown();
        SFMovieManager::Create();
        m_panel = new LetterboxPanel(m_view.Get());
        // The hook records into the fixture, which is still whole when TearDown destroys the
        // manager and the panel with it.
        m_panel->SetModeHook([this](bool on) { modes.push_back(on); });
        SFMovieManager::Instance()->AddMovie(m_panel, LetterboxPanel::kLayer);
        SFMovieManager::Instance()->ProcessRequestQueue();
    }
    void TearDown() override
    {
        SFMovieManager::Destroy();
        ClearPanelMovieID(LetterboxPanel::kPanelSlot);
        Plat::Input::Shutdown();
    }
    // Applies the manager's pending layer switches.
    bool LayerVisible(int32_t layer)
    {
        // Layer switches wait in the manager's queue; without this call the query could still
        // report the state before the last enter or leave.
        SFMovieManager::Instance()->ProcessRequestQueue();
        return SFMovieManager::Instance()->IsLayerVisible(layer);
    }

    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("letterbox.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    LetterboxPanel* m_panel = nullptr;  // owned by the movie manager
    std::vector<bool> modes;
};

TEST_F(LetterboxPanelTest, OnlyTheOutermostEnterAndLeaveChangeTheScreen)
{
    EXPECT_EQ(LetterboxPanel::Find(), m_panel);
    // The cases share one panel and trace its count. "EEL" goes 1, 2, 1 and stays letterboxed with
    // a single hook call. "LE" shows that a leave at zero is ignored: were the count to drop to
    // -1, the enter would only bring it back to 0 and nothing would open. "ELLE" goes 1, 0, 0, 1,
    // hence two enters and one exit.
    const struct
    {
        const char* steps;  // 'E' enter, 'L' leave
        bool letterboxed;
        std::vector<bool> modes;
        size_t enters;
        size_t exits;
    } cases[] = {
        {"EEL", true, {true}, 1, 0},
        {"EELL", false, {true, false}, 1, 1},
        {"L", false, {}, 0, 0},
        {"LE", true, {true}, 1, 0},
        {"ELLE", true, {true, false, true}, 2, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.steps);
        // Both records are emptied here because the closing loop of the previous case may have
        // added a hook call and an exit of its own.
        modes.clear();
        Recording(m_view).Journal().Clear();
        for (const char* step = c.steps; *step != '\0'; ++step)
        {
            m_panel->SetLetterbox(*step == 'E');
        }
        EXPECT_EQ(m_panel->IsLetterboxed(), c.letterboxed);
        EXPECT_EQ(m_panel->IsLetterboxOpen(), c.letterboxed);
        EXPECT_EQ(modes, c.modes);
        EXPECT_EQ(Recording(m_view).InvokeCount("EnterLetterboxMode"), c.enters);
        EXPECT_EQ(Recording(m_view).InvokeCount("ExitLetterboxMode"), c.exits);
        for (const int32_t layer : {1, 0, 3, 7})
        {
            EXPECT_EQ(LayerVisible(layer), !c.letterboxed) << layer;
        }
        EXPECT_TRUE(LayerVisible(6)) << "dialogs stay";
        EXPECT_EQ(Plat::Input::IsCursorVisible(), !c.letterboxed);
        // Brings the count back to zero for the next case; "EEL" needs one more leave. The loop
        // ends only because PlayLetterbox lowers the same count that SetLetterbox raises.
        while (m_panel->IsLetterboxed())
        {
            m_panel->PlayLetterbox(false);
        }
    }
    EXPECT_TRUE(m_panel->IsVisible());
}

TEST_F(HUDOverlayPanelsTest, TheConcedeWindowOpensOnceUntilItCloses)
{
    ConcedeMatchPanel panel(m_view.Get());
    panel.SetVisibleQuiet(false);
    // Closing a window that isn't open is refused, and so is opening it twice; the return value
    // tells whether anything changed.
    EXPECT_FALSE(panel.Close());
    EXPECT_TRUE(panel.Open());
    EXPECT_FALSE(panel.Open());
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_TRUE(panel.GetConcedeClip()->IsVisible());
    EXPECT_TRUE(panel.Close());
    EXPECT_TRUE(panel.Open());
    std::vector<std::string> labels;
    m_view->GetJournal().ForEach(
        [&](const GFxJournalEntry& entry)
        {
            if (entry.kind == GFxJournalKind::Invoke && entry.name == "Receive_SetFrame" &&
                entry.args.size() == 3 &&
                entry.args[0].GetString() == ConcedeMatchPanel::kConcedeClip)
            {
                labels.push_back(entry.args[1].GetString());
            }
        });
    // Five calls leave three labels: the refused close and the refused second open must not play
    // the clip again.
    EXPECT_EQ(labels, (std::vector<std::string>{"in", "out", "in"}));
}

TEST_F(HUDOverlayPanelsTest, ThePlacements)
{
    // An 800 x 600 movie in a 1920 wide viewport.
    const struct
    {
        const char* name;
        std::function<SFMovie*()> make;
        int32_t viewportHeight;
        float scale;
        int32_t left, top, width, height;
    } cases[] = {
        // 1200 high is the HUD scale 1: the dialog keeps its size, centred.
        {"options", [] { return new OptionsPanel(nullptr); }, 1200, 1.0f, 560, 300, 800, 600},
        // 600 high: the HUD scale is its floor 0.5.
        {"options small", [] { return new OptionsPanel(nullptr); }, 600, 1.0f, 760, 150, 400, 300},
        {"concede", [] { return new ConcedeMatchPanel(nullptr); }, 1200, 1.0f, 0, 0, 800, 600},
        {"paused text", [] { return new PausedTextPanel(nullptr); }, 1200, 0.75f, 660, 375, 600,
         450},
        {"letterbox", [] { return new LetterboxPanel(nullptr); }, 1200, 0.5f, 0, 0, 1920, 1200},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<SFMovie> panel(c.make());
        // No case expects -1, so a panel that leaves the position unwritten fails. The size goes
        // in as the movie's own 800 x 600.
        int32_t left = -1;
        int32_t top = -1;
        int32_t width = 800;
        int32_t height = 600;
        panel->AdjustViewport(1920, c.viewportHeight, c.scale, left, top, width, height);
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(top, c.top);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    PausedTextPanel paused(nullptr);
    EXPECT_FALSE(paused.HitTest(1.0f, 1.0f));
}

TEST_F(HUDOverlayPanelsTest, TheMoviesKeepThePanelsContracts)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    // Must stop the test here, as a std::string is built from this pointer below and null isn't
    // allowed there.
    ASSERT_NE(root, nullptr);
    // The expected paths come from the panel's own constants, so renaming a clip in only one of
    // the two, code or movie, breaks the test.
    std::vector<std::string> options = {OptionsPanel::kCancelButton, OptionsPanel::kSaveButton};
    options.insert(options.end(), OptionsPanel::kSliderPaths.begin(),
                   OptionsPanel::kSliderPaths.end());
    options.push_back(OptionsPanel::kDropDownPath);
    for (const auto& pair : OptionsPanel::kRadioPaths)
    {
        options.insert(options.end(), pair.begin(), pair.end());
    }
    const struct
    {
        const char* file;
        std::vector<std::string> widgets;
        std::vector<std::string> calls;
    } cases[] = {
        {"hud/ingame_game_options.uid", options, {}},
        {"hud/concede_match_notification.uid",
         {ConcedeMatchPanel::kConcedeClip, ConcedeMatchPanel::kContinueButton,
          ConcedeMatchPanel::kSurrenderButton},
         {}},
        {"hud/paused_text.uid", {PausedTextPanel::kTextPath}, {}},
        {"letterbox.uid", {}, {"EnterLetterboxMode", "ExitLetterboxMode"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        GFxMovieData movie;
        std::string error;
        ASSERT_TRUE(LoadUIDescriptionFile(
            std::string(root) + "/data/GameAssets/Data/UI/movies/" + c.file, movie, error))
            << error;
        UIContract contract;
        contract.widgetPaths = c.widgets;
        contract.calls = c.calls;
        // The check returns its complaints as text; comparing with an empty list prints them when
        // it fails.
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    }
}
}  // namespace
