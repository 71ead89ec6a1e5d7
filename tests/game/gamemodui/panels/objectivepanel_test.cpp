// The objective list and the objective prompts: their widgets and panel slots, the list's hit
// test over its target buttons only, the placement rules at full and half HUD scale, and the
// contracts of their movie descriptions (clips, commands and the frame labels the bindings play).
#include "game/gamemodui/panels/objectivepanel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/gamemodui/panels/hudscale.h"
#include "game/gamemodui/panels/objectivedialogpanel.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Checks the objective list and the prompts from two sides. Most tests build the panels on a
// recording view, which accepts them without a real movie, and look at their widgets, panel slots,
// hit test and placement. The last test loads the real movie descriptions and compares them with
// the paths, commands and labels the panels and bindings need, so that renaming a clip on one side
// alone is caught. The HUD scale and the panel slots are state shared between tests, and the
// fixture puts both back.
struct RecordedView
{
    // The view is created from the definition, so the definition must stay the first member. A
    // panel takes the raw view pointer, so the tests declare this struct before the panel that
    // uses it.
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>("panel.uid", 460.0f, 200.0f)};
    GFxPtr<GFxMovieView> view{definition->CreateInstance(true)};
    RecordingMovieView& Recording() const { return static_cast<RecordingMovieView&>(*view); }
};

class ObjectivePanelTest : public ::testing::Test
{
protected:
    void SetUp() override { ResetHUDScaleForTest(); }
    void TearDown() override
    {
        // Clears both slots even when a test has stopped early, so that no movie id carries over
        // to the next one.
        ClearPanelMovieID(ObjectivePanel::kPanelSlot);
        ClearPanelMovieID(ObjectiveDialogPanel::kPanelSlot);
        ResetHUDScaleForTest();
    }
};

// Builds the clip path of one list entry or of a part of it. Row 2 with the kind named "secondary"
// and the suffix "/target_btn" gives "/objective02/secondary/target_btn"; the row is padded to two
// digits, as in the movie's clip names.
std::string EntryPath(int row, int kind, const char* suffix = "")
{
    char text[96];
    std::snprintf(text, sizeof(text), "/objective%02d/%s%s", row, ObjectivePanel::GetKindName(kind),
                  suffix);
    return text;
}

bool LoadMovie(const char* name, GFxMovieData& movie)
{
    const char* root = std::getenv("AFL2_SOURCE_DIR");
    std::string error;
    // An unset variable short-circuits before the std::string is built from it; the load then
    // counts as failed with an empty error text.
    const bool loaded =
        root != nullptr &&
        LoadUIDescriptionFile(std::string(root) + "/data/GameAssets/Data/UI/movies/hud/" + name,
                              movie, error);
    // EXPECT and a returned bool stand in for ASSERT, which cannot be used in a function that
    // returns a value. The callers assert on the result, so they do not go on with an unloaded
    // movie.
    EXPECT_TRUE(loaded) << error;
    return loaded;
}

// The clip paths of every widget of a panel, with the parts a button or image relies on.
UIContract ContractOf(const SFMovie& panel, const std::vector<std::string>& paths)
{
    UIContract contract;
    for (const std::string& path : paths)
    {
        contract.widgetPaths.push_back(path);
        // A path whose widget is missing or is no button gives null here and adds only itself. A
        // button adds two paths for each of its states, the state clip and its image, and then the
        // progress clip under its disabled state.
        if (auto* button = dynamic_cast<SFButton*>(panel.FindWidget(path.c_str())))
        {
            for (int32_t state = 0; state < SFButton::State_Count; ++state)
            {
                contract.widgetPaths.push_back(button->GetStatePath(state));
                contract.widgetPaths.push_back(button->GetStatePath(state) + "/image");
            }
            contract.widgetPaths.push_back(path + "/disabled/progress");
        }
    }
    return contract;
}

void ExpectLabels(const GFxMovieData& movie, const std::string& path,
                  const std::vector<const char*>& labels)
{
    const int32_t clip = movie.FindClip(path);
    // Guards the index into the clips below, since a missing clip comes back negative. It leaves
    // only this helper; the calling test carries on with its next entry.
    ASSERT_GE(clip, 0) << path;
    for (const char* label : labels)
    {
        // FindLabel answers 0 for a label the clip lacks, as real frames are numbered from 1.
        EXPECT_NE(movie.clips[static_cast<size_t>(clip)].FindLabel(label), 0u) << path << label;
    }
}

TEST_F(ObjectivePanelTest, TheListMakesThreeRowsOfTwoEntriesAndKeepsTheTargetButtons)
{
    RecordedView recorded;
    {
        ObjectivePanel panel(recorded.view.Get());
        EXPECT_EQ(GetPanelMovieID(ObjectivePanel::kPanelSlot), panel.GetMovieId());
        // Three rows of two entries, each with three widgets: the entry clip, its text and its
        // target button. A widget added to an entry raises this count by six.
        EXPECT_EQ(panel.GetWidgetCount(), 18u);
        for (int row = 0; row < 3; ++row)
        {
            for (int kind = 0; kind < 2; ++kind)
            {
                SCOPED_TRACE(EntryPath(row, kind));
                EXPECT_NE(panel.FindWidget(EntryPath(row, kind).c_str()), nullptr);
                EXPECT_NE(dynamic_cast<SFText*>(panel.FindWidget(
                              EntryPath(row, kind, "/text/objective_txt").c_str())),
                          nullptr);
                const SFButton* button =
                    panel.GetTargetButtons()[static_cast<size_t>(row * 2 + kind)];
                ASSERT_NE(button, nullptr);
                EXPECT_EQ(button->GetClipPath(), EntryPath(row, kind, "/target_btn"));
            }
        }
    }
    // The inner scope has ended and destroyed the panel, which must have given its slot back by
    // itself; the fixture's clearing comes later.
    EXPECT_EQ(GetPanelMovieID(ObjectivePanel::kPanelSlot), -1);
}

TEST_F(ObjectivePanelTest, TheListTakesTheMouseOnlyOverATargetButton)
{
    const struct
    {
        const char* over;  // the clip under the mouse; null for none
        bool hit;
    } cases[] = {
        {nullptr, false},
        {"/objective00/primary", false},
        {"/objective01/primary/text/objective_txt", false},
        {"/objective02/secondary/target_btn", true},
        {"/objective00/primary/target_btn", true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.over != nullptr ? c.over : "none");
        // A new view for every case, because an answer set on a shared one would still be there
        // for the cases after it.
        RecordedView recorded;
        ObjectivePanel panel(recorded.view.Get());
        if (c.over != nullptr)
        {
            // Makes the view answer true when asked whether the mouse is over this one clip. For
            // the entry and text paths the hit test must still be false although the movie would
            // say yes, so only the target buttons count. With no answer set at all, the result is
            // false too.
            recorded.Recording().SetAnswer("Receive_GetMouseOver", GFxStoredValue::String(c.over),
                                           GFxStoredValue::Bool(true));
        }
        // The point is the same in all cases; what changes the result is the movie's answer.
        EXPECT_EQ(panel.HitTest(10.0f, 10.0f), c.hit);
    }
}

TEST_F(ObjectivePanelTest, TheListSitsBottomLeftAndThePromptsCentredAtTheHUDScale)
{
    // The scale is the height over 1200, but not under 0.5: 300 rows would give 0.25 and still
    // yield a 230 x 100 movie. The list's top is the height less the movie's, 1200 - 200 = 1000.
    // The prompts are centred both ways, (1600 - 460) / 2 = 570 and (1200 - 200) / 2 = 500 at full
    // scale, (1000 - 230) / 2 = 385 at half.
    const struct
    {
        int32_t width;
        int32_t height;
        int32_t movieWidth;
        int32_t movieHeight;
        int32_t listTop;
        int32_t promptLeft;
        int32_t promptTop;
    } cases[] = {
        {1600, 1200, 460, 200, 1000, 570, 500},  // scale 1
        {1000, 600, 230, 100, 500, 385, 250},    // half: the HUD scale of 600 rows
        {1000, 300, 230, 100, 200, 385, 100},    // the scale stays at 0.5
    };
    RecordedView list;
    RecordedView prompts;
    ObjectivePanel listPanel(list.view.Get());
    ObjectiveDialogPanel promptPanel(prompts.view.Get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.height);
        // Starts away from 0, so that the expected left of 0 shows the panel wrote it.
        int32_t left = 7;
        int32_t top = 7;
        int32_t w = 460;
        int32_t h = 200;
        listPanel.AdjustViewport(c.width, c.height, 1.0f, left, top, w, h);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(top, c.listTop);
        EXPECT_EQ(w, c.movieWidth);
        EXPECT_EQ(h, c.movieHeight);
        left = top = 7;
        // The first call scaled the size in place, so the full size is set again before the
        // prompts are placed.
        w = 460;
        h = 200;
        promptPanel.AdjustViewport(c.width, c.height, 1.0f, left, top, w, h);
        EXPECT_EQ(left, c.promptLeft);
        EXPECT_EQ(top, c.promptTop);
        EXPECT_EQ(w, c.movieWidth);
        // The prompts do not take the mouse, whatever the scale.
        EXPECT_FALSE(promptPanel.HitTest(1.0f, 1.0f));
    }
}

TEST_F(ObjectivePanelTest, ThePromptsMakeTheirBoxesInOrderAndTakeTheirSlot)
{
    RecordedView recorded;
    ObjectiveDialogPanel panel(recorded.view.Get());
    EXPECT_EQ(GetPanelMovieID(ObjectiveDialogPanel::kPanelSlot), panel.GetMovieId());
    // The completed box has a single text, while the other two have a heading and a body each.
    const char* texts[] = {"/primary/objectivebg/primary_obj_text", "/primary/objectivebg/text",
                           "/secondary/objectivebg/primary_obj_text", "/secondary/objectivebg/text",
                           "/completed/objectivebg/text"};
    for (const char* path : texts)
    {
        EXPECT_NE(dynamic_cast<SFText*>(panel.FindWidget(path)), nullptr) << path;
    }
    for (const char* path : {"/primary", "/secondary", "/completed"})
    {
        EXPECT_NE(panel.FindWidget(path), nullptr) << path;
    }
    // Five texts and three boxes, so the panel has no widget beyond the ones looked up above.
    EXPECT_EQ(panel.GetWidgetCount(), 8u);
}

TEST_F(ObjectivePanelTest, TheDescriptionsHaveEveryClipLabelAndCommandTheBindingsUse)
{
    RecordedView recorded;
    GFxMovieData list;
    // Stops the test here, as the checks that follow would only report every clip of an empty
    // description as missing.
    ASSERT_TRUE(LoadMovie("objective_list.uid", list));
    {
        ObjectivePanel panel(recorded.view.Get());
        std::vector<std::string> paths;
        for (int row = 0; row < 3; ++row)
        {
            for (int kind = 0; kind < 2; ++kind)
            {
                // The same three widgets per entry that the list test counts. The parts of the
                // target button need no listing, since ContractOf adds them from the live button,
                // which is why a panel has to exist at this point.
                paths.push_back(EntryPath(row, kind));
                paths.push_back(EntryPath(row, kind, "/text/objective_txt"));
                paths.push_back(EntryPath(row, kind, "/target_btn"));
                ExpectLabels(list, EntryPath(row, kind),
                             {"in", "obj_completed", "press", "over", "out"});
            }
        }
        UIContract contract = ContractOf(panel, paths);
        // These are commands the movie sends to the code, so a description that lacks one would
        // leave its handler without a call.
        contract.events = {"OnPress", "OnRollOver", "OnRollOut", "OnCompleteAnimEnd"};
        // The check returns its complaints as strings. Comparing with an empty list, rather than
        // testing for emptiness, makes a failure print each of them.
        EXPECT_EQ(CheckUIContract(list, contract, nullptr), std::vector<std::string>{});
    }

    GFxMovieData prompts;
    ASSERT_TRUE(LoadMovie("objective_prompts.uid", prompts));
    // The list panel was destroyed with its scope, so the recording view can serve this one. The
    // view plays no part in the contract; the clips are looked up in the loaded description.
    ObjectiveDialogPanel panel(recorded.view.Get());
    UIContract contract = ContractOf(
        panel, {"/primary", "/primary/objectivebg/primary_obj_text", "/primary/objectivebg/text",
                "/secondary", "/secondary/objectivebg/primary_obj_text",
                "/secondary/objectivebg/text", "/completed", "/completed/objectivebg/text"});
    contract.events = {"OnOutAnimEnd", "OnCompleteAnimEnd"};
    EXPECT_EQ(CheckUIContract(prompts, contract, nullptr), std::vector<std::string>{});
    // The labels are checked separately from the contract, which is given only widget paths and
    // commands.
    ExpectLabels(prompts, "/primary", {"in", "out"});
    ExpectLabels(prompts, "/secondary", {"in", "out"});
    ExpectLabels(prompts, "/completed", {"completed"});
}
}  // namespace
