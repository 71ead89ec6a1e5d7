// The kick-vote boxes: each holds its slot while it lives, has its widgets in its movie
// description, takes every mouse event and scales with the viewport's width between a half and
// one, the confirmation centred and the other two at the origin.
#include "game/gamemodui/panels/kickvotebox.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Gives a recording view whose 720 x 300 stage suits any of the boxes. The caller keeps only the
// view. The scale test passes a size of its own, 500 x 250.
GFxPtr<GFxMovieView> MakeView(const char* name)
{
    GFxPtr<RecordingMovieDef> definition{GFxNew<RecordingMovieDef>(name, 720.0f, 300.0f)};
    return GFxPtr<GFxMovieView>{definition->CreateInstance(true)};
}

// The widgets of a box: their paths and whether each is a button (else a text).
struct BoxWidgets
{
    // Texts come before buttons, and the tests below depend on that order: they fill this struct
    // from two brace lists without naming the members.
    std::vector<std::string> texts;
    std::vector<std::string> buttons;
};

// The vote box has two players with the same set of widgets, so the paths are built from the
// number: the title, then eleven texts and one button for each player.
BoxWidgets KickVoteBoxWidgets()
{
    BoxWidgets widgets;
    widgets.texts.push_back("/title_txt");
    // The number is text, because it is only ever joined into a path: "/name" with "1" gives
    // "/name1_title_txt".
    for (const char* n : {"1", "2"})
    {
        for (const char* column : {"/name", "/ping", "/lagtime", "/complaints"})
        {
            widgets.texts.push_back(std::string(column) + n + "_title_txt");
        }
        // A std::string is needed here: the paths below begin with a literal, and two plain
        // character pointers cannot be added.
        const std::string row = n;
        // The ping has three texts, slow, medium and fast, inside one clip. The last path is the
        // label inside the player's button, which counts as a text although its parent is a
        // button.
        for (const std::string& path :
             {"/name" + row + "_txt", "/ping" + row + "_mc/slow_txt",
              "/ping" + row + "_mc/medium_txt", "/ping" + row + "_mc/fast_txt",
              "/lagtime" + row + "_txt", "/complaints" + row + "_txt",
              "/player" + row + "_btn/player" + row + "_btn_txt"})
        {
            widgets.texts.push_back(path);
        }
        widgets.buttons.push_back("/player" + row + "_btn");
    }
    return widgets;
}

// Checks every path twice: the panel must have made a widget of the right type for it, and the
// movie description must have a clip there. A path changed on one side only therefore fails.
void ExpectWidgetsAndDescription(SFMovie& panel, const BoxWidgets& widgets, const char* file)
{
    UIContract contract;
    for (const std::string& path : widgets.texts)
    {
        EXPECT_NE(dynamic_cast<SFText*>(panel.FindWidget(path.c_str())), nullptr) << path;
        contract.widgetPaths.push_back(path);
    }
    for (const std::string& path : widgets.buttons)
    {
        EXPECT_NE(dynamic_cast<SFButton*>(panel.FindWidget(path.c_str())), nullptr) << path;
        contract.widgetPaths.push_back(path);
    }
    // One event is enough for all three boxes, since each is worked through its buttons.
    contract.events = {"OnRelease"};
    const char* root = getenv("AFL2_SOURCE_DIR");
    // A failed ASSERT leaves only this function. The calling test goes on to its slot checks, so
    // those must not depend on the description having loaded.
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/message_boxes/" + file, movie, error))
        << error;
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{}) << file;
}

TEST(KickVoteBoxTest, EachBoxHoldsItsSlotAndItsDescriptionHasItsWidgets)
{
    {
        // The three boxes go through the same helper, so the trace tells which of them a failure
        // belongs to.
        SCOPED_TRACE("initiate");
        auto view = MakeView("initiate_kick_vote_box.uid");
        auto box = std::make_unique<InitiateKickVoteBox>(view.Get());
        EXPECT_EQ(GetPanelMovieID(InitiateKickVoteBox::kPanelSlot), box->GetMovieId());
        ExpectWidgetsAndDescription(
            *box, {{"/title_txt", "/question_txt", "/timer_txt"}, {"/kick_btn", "/dont_kick_btn"}},
            "initiate_kick_vote_box.uid");
        // The box is destroyed while its view still lives, and the slot is read right after.
        // Leaving the scope would free the slot too, but too late for the check.
        box.reset();
        EXPECT_EQ(GetPanelMovieID(InitiateKickVoteBox::kPanelSlot), PanelMovieIDs::kNoMovie);
    }
    {
        SCOPED_TRACE("confirm");
        auto view = MakeView("initiate_kick_vote_confirm_box.uid");
        auto box = std::make_unique<InitiateKickVoteConfirmBox>(view.Get());
        EXPECT_EQ(GetPanelMovieID(InitiateKickVoteConfirmBox::kPanelSlot), box->GetMovieId());
        ExpectWidgetsAndDescription(
            *box, {{"/title_txt", "/warning_txt", "/continue_txt"}, {"/yes_btn", "/no_btn"}},
            "initiate_kick_vote_confirm_box.uid");
        box.reset();
        EXPECT_EQ(GetPanelMovieID(InitiateKickVoteConfirmBox::kPanelSlot), PanelMovieIDs::kNoMovie);
    }
    {
        SCOPED_TRACE("vote");
        auto view = MakeView("kick_vote_box.uid");
        auto box = std::make_unique<KickVoteBox>(view.Get());
        EXPECT_EQ(GetPanelMovieID(KickVoteBox::kPanelSlot), box->GetMovieId());
        EXPECT_TRUE(box->HitTest(-5.0f, 4000.0f));  // a visible box takes every mouse event
        ExpectWidgetsAndDescription(*box, KickVoteBoxWidgets(), "kick_vote_box.uid");
        box.reset();
        EXPECT_EQ(GetPanelMovieID(KickVoteBox::kPanelSlot), PanelMovieIDs::kNoMovie);
    }
}

TEST(KickVoteBoxTest, TheBoxesScaleWithTheViewportWidthBetweenAHalfAndOne)
{
    // The factor is width / 1600, kept between 0.5 and 1 and then multiplied by the UI scale: 1024
    // / 1600 = 0.64, and 1600 / 1600 x 0.75 = 0.75. The height has no part in it.
    const struct
    {
        const char* what;
        int32_t width;
        int32_t height;
        float scale;
        float factor;
    } cases[] = {
        {"1920 x 1080 (1.2 kept to 1)", 1920, 1080, 1.0f, 1.0f},
        {"1024 x 768", 1024, 768, 1.0f, 0.64f},
        {"640 x 480 (0.4 kept to a half)", 640, 480, 1.0f, 0.5f},
        {"1600 x 1200 at a UI scale of 0.75", 1600, 1200, 0.75f, 0.75f},
    };
    // Each box gets a view of its own, and all three live through every case, so a later case also
    // shows that nothing of the earlier scale sticks.
    auto initiateView = MakeView("initiate_kick_vote_box.uid");
    auto confirmView = MakeView("initiate_kick_vote_confirm_box.uid");
    auto voteView = MakeView("kick_vote_box.uid");
    InitiateKickVoteBox initiate(initiateView.Get());
    InitiateKickVoteConfirmBox confirm(confirmView.Get());
    KickVoteBox vote(voteView.Get());
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const float factor = GetKickVoteBoxScale(c.width, c.scale);
        EXPECT_FLOAT_EQ(factor, c.factor);
        // The cast drops any fraction, and the boxes must round the same way. At 0.64 the size is
        // 320 x 160.
        const int32_t movieWidth = static_cast<int32_t>(500.0f * factor);
        const int32_t movieHeight = static_cast<int32_t>(250.0f * factor);
        const struct
        {
            SFMovie* box;
            bool centred;
        } boxes[] = {{&initiate, false}, {&confirm, true}, {&vote, false}};
        for (const auto& b : boxes)
        {
            // Starting at -1 shows that the boxes at the origin really write 0 and do not just
            // leave the values alone.
            int32_t left = -1;
            int32_t top = -1;
            int32_t width = 500;
            int32_t height = 250;
            b.box->AdjustViewport(c.width, c.height, c.scale, left, top, width, height);
            EXPECT_EQ(width, movieWidth) << b.box->GetMovieName();
            EXPECT_EQ(height, movieHeight) << b.box->GetMovieName();
            // At 1024 x 768 the centred box has left (1024 - 320) / 2 = 352 and, below, top (768 -
            // 160) / 2 = 304. The movie's name tells which box failed.
            EXPECT_EQ(left, b.centred ? (c.width - movieWidth) / 2 : 0) << b.box->GetMovieName();
            EXPECT_EQ(top, b.centred ? (c.height - movieHeight) / 2 : 0) << b.box->GetMovieName();
        }
    }
}
}  // namespace
