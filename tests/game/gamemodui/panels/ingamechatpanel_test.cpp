// The match chat's panel: its slot, the games that have it, where it stands (the corner and the
// layout marker of the game), hidden markers, clicks that pass through, and its description's
// clips, calls and event, and the chat list of its description showing the received lines.
#include "game/gamemodui/panels/ingamechatpanelmp.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/gamemodui/panels/hudscale.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sftext.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/runtime/gfxmovieviewimpl.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// Every test starts from the 600 x 400 recording definition. A view made from it keeps a journal
// of the calls it gets and gives scripted answers, so placement can be tested without a real
// movie.
class InGameChatPanelTest : public ::testing::Test
{
protected:
    // The HUD scale is kept outside the panel. A value left by an earlier test would change the
    // sizes that AdjustViewport gives below.
    void SetUp() override { ResetHUDScaleForTest(); }
    // The slot table outlives the panels, so it is emptied here for the next test even when a test
    // ends early on a failed ASSERT.
    void TearDown() override { ClearPanelMovieID(InGameChatPanelMP::kPanelSlot); }

    // The cast is unchecked, so it holds only for views made by m_definition. The last test makes
    // a GFxMovieViewImpl from the loaded description and must not pass it here.
    RecordingMovieView& Recording(GFxMovieView& view)
    {
        return static_cast<RecordingMovieView&>(view);
    }
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("chat.uid", 600, 400)};
};

TEST_F(InGameChatPanelTest, TheGamesThatHaveTheChat)
{
    struct Case
    {
        uint32_t gameType;
        bool networkCampaign;
        bool chat;
    };
    // The network flag decides for types 2 and 8 alone: both have the chat when it is set and lack
    // it when it is not. Type 4 stays without the chat either way, and 2048 has none although its
    // neighbour 1024 does.
    const Case cases[] = {
        {2, false, false},    {2, true, true},    {8, false, false},  {8, true, true},
        {4, false, false},    {16, false, true},  {32, false, true},  {64, false, true},
        {128, false, true},   {256, false, true}, {512, false, true}, {1024, false, true},
        {2048, false, false}, {4, true, false},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(InGameChatPanelMP::IsChatGame(c.gameType, c.networkCampaign), c.chat)
            << c.gameType << " " << c.networkCampaign;
    }
}

TEST_F(InGameChatPanelTest, ItStandsAtTheMarkerOfItsGameAndLetsClicksThrough)
{
    // One row for each marker: the co-op flag given to the panel, the path it must then ask about,
    // and the position the movie answers with.
    struct Case
    {
        bool coop;
        const char* marker;
        float x;
        float y;
    };
    const Case cases[] = {
        {false, InGameChatPanelMP::kMultiplayerMarkerPath, 16.0f, 120.0f},
        {true, InGameChatPanelMP::kCoopMarkerPath, 16.0f, 40.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.marker);
        // A new view for each case gives an empty journal, which the count of exactly one move
        // below relies on. It is declared before the panel, so the panel is destroyed first.
        GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
        InGameChatPanelMP panel(view.Get(), c.coop);
        EXPECT_EQ(GetPanelMovieID(InGameChatPanelMP::kPanelSlot), panel.GetMovieId());
        // FindWidget gives the base type. The dynamic_cast yields null both for a missing widget
        // and for one of another type, so this one check covers both.
        EXPECT_NE(dynamic_cast<SFText*>(
                      panel.FindWidget("/root/chat_panel_mc/to_team_input/text_input/input_txt")),
                  nullptr);
        // The markers only tell where the chat goes. Both must be hidden as soon as the panel is
        // made, not just the one of the current game.
        EXPECT_FALSE(panel.FindWidget(InGameChatPanelMP::kMultiplayerMarkerPath)->IsVisible());
        EXPECT_FALSE(panel.FindWidget(InGameChatPanelMP::kCoopMarkerPath)->IsVisible());
        // The answer is bound to this marker's path. A panel that asked about the other marker
        // would not get these numbers, and the checks of the move below would fail.
        Recording(*view).SetArrayAnswer("Receive_GetMovieClipPosition",
                                        GFxStoredValue::String(c.marker),
                                        {GFxStoredValue::Number(c.x), GFxStoredValue::Number(c.y)});
        // A 1920 x 600 window: half the native size, at the bottom-left corner.
        int32_t left = -1;
        // Left and top start at -1 because 0 is a valid result: a left that was never written
        // would show. Width and height go in as the native size and come out scaled.
        int32_t top = -1;
        int32_t width = 600;
        int32_t height = 400;
        // At half size 600 x 400 becomes 300 x 200, and the bottom edge of the window puts the top
        // at 600 - 200 = 400.
        panel.AdjustViewport(1920, 600, 1.0f, left, top, width, height);
        EXPECT_EQ(left, 0);
        EXPECT_EQ(width, 300);
        EXPECT_EQ(height, 200);
        EXPECT_EQ(top, 400);
        std::vector<std::vector<GFxStoredValue>> moves;
        // The journal holds every call the view has had since it was made, those of the
        // constructor included, so the moves are picked out by kind and name.
        Recording(*view).Journal().ForEach(
            [&](const GFxJournalEntry& entry)
            {
                if (entry.kind == GFxJournalKind::Invoke &&
                    entry.name == "Receive_SetMovieClipPosition")
                {
                    moves.push_back(entry.args);
                }
            });
        // This has to be an ASSERT: the lines below index moves[0], which does not exist when no
        // move was made.
        ASSERT_EQ(moves.size(), 1u);
        // The arguments are path, x and y. The root is what moves, so the whole chat goes to the
        // marker's position: 16, 120 in multiplayer and 16, 40 in co-op.
        EXPECT_EQ(moves[0][0].GetString(), "/root");
        EXPECT_EQ(moves[0][1].GetNumber(), c.x);
        EXPECT_EQ(moves[0][2].GetNumber(), c.y);
        // Clicks on the chat reach the world.
        EXPECT_FALSE(panel.HitTest(10.0f, 390.0f));
        // A false return means that the panel did not take the press, so it stays available to
        // whatever comes after the panel.
        Plat::InputEvent click;
        click.type = Plat::InputEvent_KeyPress;
        click.key = Plat::Key_MouseLeft;
        EXPECT_FALSE(panel.OnInputEvent(click, true, false));
    }
    // The last panel died at the end of the loop body, so its destructor must have freed the slot.
    // TearDown would clear the slot too, but it runs after this check.
    EXPECT_EQ(GetPanelMovieID(InGameChatPanelMP::kPanelSlot), PanelMovieIDs::kNoMovie);
}

TEST_F(InGameChatPanelTest, TheDescriptionHasTheChatsClipsCallsAndEvent)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    // Without the variable there is no path to the description, so the test fails here instead of
    // passing without having read it.
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/chat_panel_mp.uid", movie, error))
        << error;
    GFxPtr<GFxMovieView> view{m_definition->CreateInstance(true)};
    // The panel sits on the recording view, not on the loaded movie. FindWidget therefore checks
    // the paths the panel makes, and the contract checks the same paths against the description.
    InGameChatPanelMP panel(view.Get(), false);
    UIContract contract;
    for (const char* path :
         {InGameChatPanelMP::kRootPath, InGameChatPanelMP::kChatPath, InGameChatPanelMP::kToAllPath,
          InGameChatPanelMP::kToTeamPath, InGameChatPanelMP::kToObserversPath,
          InGameChatPanelMP::kMultiplayerMarkerPath, InGameChatPanelMP::kCoopMarkerPath})
    {
        contract.widgetPaths.push_back(path);
        ASSERT_NE(panel.FindWidget(path), nullptr) << path;
    }
    for (const char* input : {InGameChatPanelMP::kToAllPath, InGameChatPanelMP::kToTeamPath,
                              InGameChatPanelMP::kToObserversPath})
    {
        // An input's text field is its group's path with the suffix joined on. These three are
        // looked up in the description only.
        contract.widgetPaths.push_back(std::string(input) + InGameChatPanelMP::kInputSuffix);
    }
    contract.calls = {"Receive_GetToAllInputText",
                      "Receive_GetToTeamInputText",
                      "Receive_GetToObserversInputText",
                      "Receive_SetToAllInputText",
                      "Receive_SetToTeamInputText",
                      "Receive_SetToObserversInputText",
                      "Receive_AddMessage"};
    contract.events = {"OnFadingOutDone"};
    // The result lists what the description lacks. Comparing it with an empty list, instead of
    // testing for emptiness, makes a failure print the missing entries.
    EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
}

// "Receive_AddMessage"(name, text, kind) puts the line at the bottom of the chat list and moves
// the others up, the oldest of eight going; a peer's markup is shown as the characters it is.
TEST_F(InGameChatPanelTest, TheChatListShowsTheNewestLinesAtTheBottom)
{
    const char* root = getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string error;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) + "/data/GameAssets/Data/UI/movies/hud/chat_panel_mp.uid", movie, error))
        << error;
    // Moving the list's lines is the work of the movie itself, so this test runs the real
    // implementation. The loaded data is moved into the definition, and movie must not be used
    // afterwards.
    GFxPtr<GFxMovieDef> definition(GFxNew<GFxMovieDefImpl>(std::move(movie)));
    GFxPtr<GFxMovieViewImpl> view(static_cast<GFxMovieViewImpl*>(definition->CreateInstance(true)));
    // Reads one part, "name" or "text", of a line, with 1 at the top and 8 at the bottom. A
    // missing clip is reported and gives "(none)", so the comparison fails without following a
    // null pointer.
    const auto shown = [&](int line, const char* part)
    {
        const std::string path =
            "/root/chat_panel_mc/messages/line" + std::to_string(line) + "/" + part;
        const GFxClipInstance* clip = view->FindClip(path);
        EXPECT_NE(clip, nullptr) << path;
        return clip != nullptr ? clip->text : std::u16string(u"(none)");
    };
    // Sends one chat line as the game would: two wide strings and a number, in the order the movie
    // expects. The null argument asks for no result.
    const auto add = [&](const char16_t* name, const char16_t* text, double kind)
    {
        const GFxValue args[3] = {GFxValue::MakeStringW(name), GFxValue::MakeStringW(text),
                                  GFxValue::MakeNumber(kind)};
        view->Invoke("Receive_AddMessage", nullptr, args, 3);
    };

    add(u"Ana:", u"<font color='#FF0000'>hi</font> & <b>", 0);
    EXPECT_EQ(shown(8, "name"), u"Ana:");
    EXPECT_EQ(shown(8, "text"), u"<font color='#FF0000'>hi</font> & <b>");
    // The text alone does not prove this: a clip could hold the same string and still draw it as
    // markup. The html flag must be off as well.
    EXPECT_FALSE(view->FindClip("/root/chat_panel_mc/messages/line8/text")->html);
    EXPECT_EQ(shown(7, "text"), u"");

    add(u"", u"* refused", 4);  // a system line has no name
    EXPECT_EQ(shown(8, "name"), u"");
    EXPECT_EQ(shown(8, "text"), u"* refused");
    // Name and text move up together, so the earlier line keeps its sender although the new one
    // has none.
    EXPECT_EQ(shown(7, "name"), u"Ana:");

    // Seven more lines after the two above make nine, one more than the list holds, so exactly one
    // has to go.
    const std::u16string numbered[] = {u"3", u"4", u"5", u"6", u"7", u"8", u"9"};
    for (const std::u16string& text : numbered)
    {
        add(u"Bo (team):", text.c_str(), 3);
    }
    // Nine lines: the first is gone, the second stands at the top, the ninth at the bottom.
    EXPECT_EQ(shown(1, "text"), u"* refused");
    // An empty name must overwrite too. Otherwise "Ana:", which stood on this line one step
    // earlier, would remain beside the system text.
    EXPECT_EQ(shown(1, "name"), u"");
    for (int line = 2; line <= 8; ++line)
    {
        EXPECT_EQ(shown(line, "text"), numbered[line - 2]) << line;
        EXPECT_EQ(shown(line, "name"), u"Bo (team):") << line;
    }
}
}  // namespace
