// The fader panel: a fade out leaves the card covering the screen after its transition, a fade
// in takes it away when that transition ends; each state plays its label, a state of 5 or more
// shows the panel and colours the card without a label; the slot, the viewport and the mouse.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "game/gamemodui/panels/uifaderpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfimage.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// The view and its definition are built anew for each test. A panel is a local of the test body,
// so it is destroyed before the view it was given.
class UIFaderPanelTest : public ::testing::Test
{
protected:
    // Nothing checks this cast at run time; it holds because m_view was created by a
    // RecordingMovieDef.
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }

    // The label of the last "Receive_SetFrame" on the fade clip; empty when none was sent.
    std::string LastLabel()
    {
        // Arguments are expected in the order clip path, label, boolean. A null result or another
        // argument count gives an empty label, so a comparison with a real label then fails
        // instead of reading out of range.
        const auto* args = Recording().LastInvokeArgs("Receive_SetFrame");
        if (args == nullptr || args->size() != 3)
        {
            return "";
        }
        EXPECT_EQ((*args)[0].GetString(), UIFaderPanel::kFadeClip);
        EXPECT_TRUE((*args)[2].GetBool());
        return (*args)[1].GetString();
    }

    // Declared before m_view, whose initializer calls CreateInstance on it; members are
    // initialized in declaration order.
    GFxPtr<RecordingMovieDef> m_definition{
        GFxNew<RecordingMovieDef>("fade_in_out.uid", 1024.0f, 768.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
};

TEST_F(UIFaderPanelTest, FadeOutCoversUntilAFadeInCompletes)
{
    UIFaderPanel fader(m_view.Get());
    // Hidden first, so that a visible panel further down can only come from Fade.
    fader.SetVisibleQuiet(false);
    EXPECT_EQ(fader.GetState(), UIFaderPanel::kNoFade);

    fader.Fade(UIFaderPanel::kFadingOut, 0xFF000000u);
    EXPECT_TRUE(fader.IsVisible());
    EXPECT_EQ(fader.GetState(), 1);
    EXPECT_EQ(LastLabel(), "medium_fading_out");
    // The completion is raised by hand in place of the movie's own; no time has to pass in the
    // test.
    Recording().RaiseFSCommand("OnTransitionComplete", "");
    EXPECT_TRUE(fader.IsVisible()) << "the card stays after a fade out";
    EXPECT_EQ(fader.GetState(), UIFaderPanel::kNoFade);

    // The transparent colour does not hide the panel by itself; only the completion of the fade in
    // does, as the two visibility checks around it show.
    fader.Fade(UIFaderPanel::kFadingIn, 0x00000000u);
    EXPECT_EQ(LastLabel(), "medium_fading_in");
    EXPECT_TRUE(fader.IsVisible()) << "the picture comes back through the transition";
    Recording().RaiseFSCommand("OnTransitionComplete", "");
    EXPECT_FALSE(fader.IsVisible());
    EXPECT_EQ(fader.GetState(), UIFaderPanel::kNoFade);

    // A completion without a fade running hides nothing.
    fader.Fade(UIFaderPanel::kFadedOut, 0xFF000000u);
    // The first completion ends the faded out state, the second finds no fade running. Both must
    // leave the card up.
    Recording().RaiseFSCommand("OnTransitionComplete", "");
    Recording().RaiseFSCommand("OnTransitionComplete", "");
    EXPECT_TRUE(fader.IsVisible());
    // The completed transitions are counted once each; a state without a label counts none.
    fader.Fade(7, 0xFF000000u);
    // Two fades out are counted (kFadingOut and kFadedOut) and one fade in. Neither the stray
    // completion above nor this one, which ends state 7, adds to them.
    Recording().RaiseFSCommand("OnTransitionComplete", "");
    EXPECT_EQ(fader.GetCounts().fadesOut, 2);
    EXPECT_EQ(fader.GetCounts().fadesIn, 1);
}

TEST_F(UIFaderPanelTest, EachStatePlaysItsLabelAndFiveOrMoreShowsWithoutOne)
{
    // States 0 and 2 bring the picture back and hide the panel on completion. The others keep it
    // visible, and so do the numbers without a label, negative ones included.
    const struct
    {
        int32_t state;
        const char* label;  // null: none played
        bool visibleAfterCompletion;
    } cases[] = {
        {0, "medium_fading_in", false},
        {1, "medium_fading_out", true},
        {2, "medium_faded_in", false},
        {3, "medium_faded_out", true},
        {4, "expand_fading_out", true},
        {5, nullptr, true},
        {40, nullptr, true},
        {-3, nullptr, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.state);
        // A view of its own for each case, so the "Receive_SetFrame" count starts at zero and must
        // be exactly 0 or 1 after the first Fade.
        GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
        auto& recording = static_cast<RecordingMovieView&>(*view);
        UIFaderPanel fader(view.Get());
        fader.SetVisibleQuiet(false);
        // Taken after construction, so colour calls made before the Fade do not enter the
        // comparison.
        const size_t colours = recording.InvokeCount("Receive_TransformMovieClipColor");
        fader.Fade(c.state, 0xFF204060u);
        EXPECT_TRUE(fader.IsVisible());
        EXPECT_EQ(fader.GetState(), c.state);
        EXPECT_EQ(recording.InvokeCount("Receive_TransformMovieClipColor"), colours + 1)
            << "the new colour reaches the card";
        if (c.label == nullptr)
        {
            EXPECT_EQ(recording.InvokeCount("Receive_SetFrame"), 0u);
        }
        else
        {
            // Fatal on failure, because the next line dereferences the recorded arguments.
            ASSERT_EQ(recording.InvokeCount("Receive_SetFrame"), 1u);
            EXPECT_EQ((*recording.LastInvokeArgs("Receive_SetFrame"))[1].GetString(), c.label);
        }
        // The same colour again is not sent again.
        fader.Fade(c.state, 0xFF204060u);
        EXPECT_EQ(recording.InvokeCount("Receive_TransformMovieClipColor"), colours + 1);
        // States without a label also return to kNoFade here, although no label was played for
        // them.
        recording.RaiseFSCommand("OnTransitionComplete", "");
        EXPECT_EQ(fader.IsVisible(), c.visibleAfterCompletion);
        EXPECT_EQ(fader.GetState(), UIFaderPanel::kNoFade);
    }
}

TEST_F(UIFaderPanelTest, HoldsItsSlotFillsTheViewportAndNeverTakesTheMouse)
{
    {
        // The inner scope ends the panel's life before the last check, which wants the slot to be
        // free again.
        UIFaderPanel fader(m_view.Get());
        EXPECT_EQ(GetPanelMovieID(UIFaderPanel::kPanelSlot), fader.GetMovieId());
        EXPECT_NE(fader.FindWidget(UIFaderPanel::kFadeClip), nullptr);
        // Finding a widget is not enough for the card: the cast gives null unless the widget
        // really is an SFImage.
        EXPECT_NE(dynamic_cast<SFImage*>(fader.FindWidget(UIFaderPanel::kCardClip)), nullptr);
        EXPECT_EQ(fader.GetFadeWidget()->GetOwner(), &fader);
        // The movie is made to answer that the point is hit, so the false below must be the
        // panel's own decision.
        Recording().SetAnswer("Receive_HitTest", GFxStoredValue::Bool(true));
        EXPECT_FALSE(fader.HitTest(5.0f, 5.0f));
        // These start values differ from the expected ones, so an AdjustViewport that wrote
        // nothing would fail.
        int32_t left = 30;
        int32_t top = 40;
        int32_t width = 1024;
        int32_t height = 768;
        // The whole 1920 x 1080 area is taken from the corner (0, 0); the 0.5 passed along does
        // not scale it.
        fader.AdjustViewport(1920, 1080, 0.5f, left, top, width, height);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, 0);
        EXPECT_EQ(width, 1920);
        EXPECT_EQ(height, 1080);
    }
    EXPECT_EQ(GetPanelMovieID(UIFaderPanel::kPanelSlot), PanelMovieIDs::kNoMovie);
}
// Unlike the tests above, this one loads the game's movie description from disk, so a clip or
// label renamed there is noticed here.
TEST_F(UIFaderPanelTest, TheMovieHasTheClipsTheLabelsAndTheCompletion)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    // The test needs this environment variable to point at the source tree. It stops here without
    // it, since a std::string must not be built from a null pointer.
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/fade_in_out.uid", movie, error))
        << error;
    UIContract contract;
    contract.widgetPaths = {UIFaderPanel::kFadeClip, UIFaderPanel::kCardClip};
    contract.events = {"OnTransitionComplete"};
    // The check returns its complaints as text; comparing with an empty list prints them when
    // there are any.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    const GFxClipNode* fade = nullptr;
    for (const GFxClipNode& clip : movie.clips)
    {
        if (clip.path == UIFaderPanel::kFadeClip)
        {
            // Points into movie.clips, which is not changed after loading, so the pointer stays
            // valid for the loop below.
            fade = &clip;
        }
    }
    ASSERT_NE(fade, nullptr);
    // Only the states from 0 to kExpandFadingOut have labels to look for.
    for (int32_t state = 0; state <= UIFaderPanel::kExpandFadingOut; ++state)
    {
        const std::string label = UIFaderPanel::GetStateLabel(state);
        size_t found = 0;
        for (const GFxFrameLabel& l : fade->labels)
        {
            // Counted to the end rather than stopped at the first match, so a label that occurs
            // twice fails as well.
            found += l.name == label ? 1 : 0;
        }
        EXPECT_EQ(found, 1u) << label;
    }
}
}  // namespace
