// The front end's popup menu, tooltip, input box and message-box movies on recording views.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/input.h"
#include "game/game/src/app/monitors/monitorservices.h"
#include "game/game/src/frontend/scaleformfrontend/femessageboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/inputboxmanager.h"
#include "game/game/src/frontend/scaleformfrontend/modaltracker.h"
#include "game/game/src/frontend/scaleformfrontend/popupmenumanager.h"
#include "game/game/src/frontend/scaleformfrontend/tooltipmanager.h"
#include "game/gamemodui/panels/ingamemessageboxmanager.h"
#include "game/scaleform/panelmovieids.h"
#include "game/scaleform/sfmoviemanager.h"
#include "game/scaleform/uicontract.h"
#include "kits/gfx/recordingmovieview.h"
#include "kits/gfx/uidesc/uidescription.h"

namespace
{
// The program's services with the front-end sounds counted.
class SoundRecorder : public MonitorServicesImpl
{
public:
    // Recorded in call order instead of being played, so a test can compare a whole sequence such
    // as {2, 1}.
    void PlayFrontEndSound(int32_t index) override { sounds.push_back(index); }
    std::vector<int32_t> sounds;
};

// Puts each manager on one recording view: a test scripts the movie's replies with SetAnswer,
// raises events as the movie would with RaiseFSCommand, and reads the calls the manager made back
// from the view.
class FEManagersTest : public testing::Test
{
protected:
    void SetUp() override
    {
        MonitorServices::SetInstance(&m_sounds);
        // The cursor position is global and some tests move it to a corner, so each test starts
        // again from the centre.
        Plat::Input::SetCursorPos(0.5f, 0.5f);
    }
    void TearDown() override { MonitorServices::SetInstance(nullptr); }

    // The cast holds because the view is created by a RecordingMovieDef.
    RecordingMovieView& Recording() { return static_cast<RecordingMovieView&>(*m_view); }
    GFxMovieView* View() { return m_view.Get(); }

    // Must stay above m_view, whose initializer creates the view from this definition.
    GFxPtr<RecordingMovieDef> m_definition{GFxNew<RecordingMovieDef>("m.uid", 200.0f, 100.0f)};
    GFxPtr<GFxMovieView> m_view{m_definition->CreateInstance(true)};
    SoundRecorder m_sounds;
};

// The defaults equal the movie's own 200 by 100, since AdjustViewport receives the size by
// reference and scales it in place.
struct Placement
{
    int32_t left = 0, top = 0, width = 200, height = 100;
};

// Starts from a fresh Placement on each call; feeding one result into the next call would scale an
// already scaled size.
template <typename Movie>
Placement Place(Movie& movie, int32_t screenWidth, int32_t screenHeight, float uiScale = 1.0f)
{
    Placement p;
    movie.AdjustViewport(screenWidth, screenHeight, uiScale, p.left, p.top, p.width, p.height);
    return p;
}

// Item delegate target.
struct Picks
{
    int32_t Pick(int32_t index, PopupMenuInfo::ItemData*)
    {
        picked.push_back(index);
        return index;
    }
    std::vector<int32_t> picked;
};

// The items' delegates are bound to picks, so it has to outlive every click on the menu returned
// here.
PopupMenuInfo TwoItems(Picks& picks)
{
    PopupMenuInfo menu;
    menu.title = LocString(std::u16string_view(u"Menu"));
    for (const char16_t* text : {u"One", u"Two"})
    {
        menu.items.push_back({LocString(std::u16string_view(text)),
                              fastdelegate::MakeDelegate(&picks, &Picks::Pick), nullptr});
    }
    return menu;
}

TEST_F(FEManagersTest, PopupAtTheBottomRightCornerIsMovedInside)
{
    // The movie answers an activation with the menu's measured size as "width:height", which is
    // where the 100 and 50 below come from.
    Recording().SetAnswer("Receive_ActivatePopupMenu", GFxStoredValue::String("100:50"));
    PopupMenuManager popup(View());
    Picks picks;
    Plat::Input::SetCursorPos(1.0f, 1.0f);
    popup.Show(TwoItems(picks));
    ASSERT_TRUE(popup.IsShown());
    EXPECT_TRUE(popup.IsVisible());
    EXPECT_EQ(popup.GetMenuWidth(), 100);
    EXPECT_EQ(popup.GetMenuHeight(), 50);
    const auto* args = Recording().LastInvokeArgs("Receive_ActivatePopupMenu");
    ASSERT_NE(args, nullptr);
    EXPECT_EQ(*args, (std::vector<GFxStoredValue>{GFxStoredValue::StringW(u"Menu"),
                                                  GFxStoredValue::StringW(u"One"),
                                                  GFxStoredValue::StringW(u"Two")}));
    EXPECT_EQ(Recording().Journal().Count(GFxJournalKind::Event), 1u);  // the mouse-up

    // 1920 x 1080: scale 0.9, times 1.5 gives 1.35; the 100 x 50 menu needs 135 x 67.
    const Placement p = Place(popup, 1920, 1080);
    // The whole movie is scaled, 200 x 1.35 = 270 and 100 x 1.35 = 135, but only the menu inside
    // it has to fit. Its 135 by 67 (67.5 cut down) put the corner at 1785, 1013, so the rest of
    // the movie may reach past the screen.
    EXPECT_EQ(p.width, 270);
    EXPECT_EQ(p.height, 135);
    EXPECT_EQ(p.left, 1920 - 135);
    EXPECT_EQ(p.top, 1080 - 67);
    // Near the top-left corner the offsets would leave the screen: held at its edge.
    Plat::Input::SetCursorPos(0.0f, 0.0f);
    popup.Show(TwoItems(picks));
    const Placement corner = Place(popup, 1920, 1080);
    EXPECT_EQ(corner.left, 0);
    EXPECT_EQ(corner.top, 0);
}

// A size of two thousand million times the scale of 1.35 would not fit a 32-bit integer, so such
// an answer must be dropped before any placement is computed from it.
TEST_F(FEManagersTest, PopupKeepsItsSizeWhenTheMovieAnswersAnAbsurdOne)
{
    Recording().SetAnswer("Receive_ActivatePopupMenu", GFxStoredValue::String("100:50"));
    PopupMenuManager popup(View());
    Picks picks;
    Plat::Input::SetCursorPos(0.5f, 0.5f);
    popup.Show(TwoItems(picks));
    Recording().SetAnswer("Receive_ActivatePopupMenu",
                          GFxStoredValue::String("2000000000:2000000000"));
    popup.Show(TwoItems(picks));
    EXPECT_EQ(popup.GetMenuWidth(), 100);
    EXPECT_EQ(popup.GetMenuHeight(), 50);
    // One bad half spoils the pair: the height of 7 would be usable by itself, yet the old 100 by
    // 50 stays as a whole.
    Recording().SetAnswer("Receive_ActivatePopupMenu", GFxStoredValue::String("-2000000000:7"));
    popup.Show(TwoItems(picks));
    EXPECT_EQ(popup.GetMenuWidth(), 100);
    EXPECT_EQ(popup.GetMenuHeight(), 50);
    const Placement p = Place(popup, 1920, 1080);
    EXPECT_GE(p.left, 0);
    EXPECT_GE(p.top, 0);
}

TEST_F(FEManagersTest, ScreenScaleIsClampedBetweenHalfAndFull)
{
    struct Case
    {
        int32_t width, height;
        float uiScale;
        int32_t boxWidth;    // the 200-wide input box
        int32_t popupWidth;  // the popup, 1.5 times larger
    };
    const Case cases[] = {
        {800, 600, 1.0f, 100, 150},     // 0.5
        {2560, 1600, 1.0f, 200, 300},   // the height rule gives 1.333: clamped to 1
        {1600, 1200, 0.75f, 150, 225},  // the UI scale multiplies
        {1024, 768, 0.5f, 100, 150},    // 0.32 is held at 0.5
    };
    ModalTracker modal;
    InputBoxManager input(View(), &modal);
    PopupMenuManager popup(View());
    ToolTipManager tooltip(View());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        const Placement box = Place(input, c.width, c.height, c.uiScale);
        EXPECT_EQ(box.width, c.boxWidth);
        // The input box is centred. Its height is half its width, so at 800 x 600 the 100 by 50
        // box sits at left 350, top 275.
        EXPECT_EQ(box.left, (c.width - c.boxWidth) / 2);
        EXPECT_EQ(box.top, (c.height - c.boxWidth / 2) / 2);
        EXPECT_EQ(Place(popup, c.width, c.height, c.uiScale).width, c.popupWidth);
        EXPECT_EQ(Place(tooltip, c.width, c.height, c.uiScale).width, c.popupWidth);
    }
}

// With two items only "0" and "1" are valid. Text that is no number must not be read as 0, or "x"
// and the empty string would pick the first item; "2" is one past the end.
TEST_F(FEManagersTest, PopupItemClicksNeedAValidIndex)
{
    struct Case
    {
        const char* args;
        std::vector<int32_t> picked;
    };
    const Case cases[] = {{"1", {1}}, {"0", {0}}, {"x", {}}, {"", {}}, {"2", {}}, {"-1", {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.args);
        PopupMenuManager popup(View());
        Picks picks;
        m_sounds.sounds.clear();
        popup.Show(TwoItems(picks));
        // Arrives as the movie sends it: the item's index is text in the command's argument.
        Recording().RaiseFSCommand("OnClickItem", c.args);
        EXPECT_EQ(picks.picked, c.picked);
        const bool valid = !c.picked.empty();
        // A valid click plays sound 2 once and closes the menu; a rejected one is silent and
        // leaves the menu open for another try.
        EXPECT_EQ(m_sounds.sounds, valid ? std::vector<int32_t>{2} : std::vector<int32_t>{});
        EXPECT_EQ(popup.IsShown(), !valid);
        EXPECT_EQ(popup.IsVisible(), !valid);
    }
}

TEST_F(FEManagersTest, EmptyPopupStaysHiddenAndExitCloses)
{
    PopupMenuManager popup(View());
    // A menu without items is refused before the movie is called, so no activation is recorded.
    popup.Show(PopupMenuInfo{});
    EXPECT_FALSE(popup.IsShown());
    EXPECT_FALSE(popup.IsVisible());
    EXPECT_EQ(Recording().InvokeCount("Receive_ActivatePopupMenu"), 0u);

    Picks picks;
    popup.Show(TwoItems(picks));
    // Leaving the menu closes it and tells the movie, but runs no item's delegate, as the empty
    // list of picks shows at the end.
    Recording().RaiseFSCommand("OnExitMenu", "");
    EXPECT_FALSE(popup.IsShown());
    EXPECT_EQ(Recording().InvokeCount("Receive_DeactivatePopupMenu"), 1u);
    popup.Close();  // closed already: nothing more
    EXPECT_EQ(Recording().InvokeCount("Receive_DeactivatePopupMenu"), 1u);
    EXPECT_TRUE(picks.picked.empty());
}

// Input answers in arrival order.
struct Answers
{
    void Take(int32_t accepted, const LocString& text)
    {
        // Joins the accepted flag and the text, as in "1:Ann". Narrowing character by character is
        // enough for the ASCII texts used here.
        got.push_back(std::to_string(accepted) + ":" +
                      std::string(text.GetText().begin(), text.GetText().end()));
    }
    InputBoxManager::ResultDelegate Delegate()
    {
        // Bound to this object, so it must stay alive and in place until its request is answered.
        return fastdelegate::MakeDelegate(this, &Answers::Take);
    }
    std::vector<std::string> got;
};

TEST_F(FEManagersTest, InputRequestsAreAnsweredInOrder)
{
    ModalTracker modal;
    InputBoxManager input(View(), &modal);
    Answers first;
    Answers second;
    const LocString title(std::u16string_view(u"Name"));
    // The first request opens the box and the second queues behind it; the modal count rises for
    // the box and not for each request.
    input.Show(title, LocString(), 16, first.Delegate());
    input.Show(title, LocString(), 16, second.Delegate());
    EXPECT_EQ(modal.GetCount(), 1);  // one box, one modal dialog
    EXPECT_EQ(input.GetPendingCount(), 2u);
    const auto* populate = Recording().LastInvokeArgs("Receive_PopulateInputBox");
    ASSERT_NE(populate, nullptr);
    // The third argument is the length limit passed to Show.
    EXPECT_EQ(populate->at(2), GFxStoredValue::Number(16.0));

    // The typed text is not part of the OK event; the manager asks the movie for it with
    // Receive_GetInputText.
    Recording().SetAnswer("Receive_GetInputText", GFxStoredValue::String("Ann"));
    Recording().RaiseFSCommand("OnClickOk", "");
    EXPECT_EQ(first.got, std::vector<std::string>{"1:Ann"});
    EXPECT_TRUE(second.got.empty());
    EXPECT_TRUE(input.IsVisible());  // the second still waits
    // Before the second request takes over, the field is set to that request's own initial text,
    // here empty, so "Ann" does not carry over.
    EXPECT_EQ(*Recording().LastInvokeArgs("Receive_SetInputText"),
              std::vector<GFxStoredValue>{GFxStoredValue::String("")});

    Recording().RaiseFSCommand("OnClickClose", "");
    // A cancelled request is answered too, with 0 and no text, although the movie would still
    // reply "Ann" if asked.
    EXPECT_EQ(second.got, std::vector<std::string>{"0:"});
    // OK plays sound 2 and close plays sound 1.
    EXPECT_EQ(m_sounds.sounds, (std::vector<int32_t>{2, 1}));
    EXPECT_FALSE(input.IsVisible());
    EXPECT_FALSE(input.IsShown());
    EXPECT_EQ(modal.GetCount(), 0);
    input.Close();  // a second close lowers nothing
    EXPECT_EQ(modal.GetCount(), 0);
    Recording().RaiseFSCommand("OnClickOk", "");  // nobody waits: nothing happens
    EXPECT_EQ(m_sounds.sounds.size(), 2u);
}

TEST_F(FEManagersTest, TooltipShowsAtTheCursorAndHides)
{
    Recording().SetAnswer("Receive_ActivateToolTip", GFxStoredValue::String("40:20"));
    ToolTipManager tooltip(View());
    Plat::Input::SetCursorPos(0.25f, 0.5f);
    tooltip.Show(LocString(std::u16string_view(u"Tip")));
    EXPECT_TRUE(tooltip.IsShown());
    const Placement p = Place(tooltip, 1600, 1200);  // scale 1, times 1.5
    // 0.25 x 1600 = 400 and 0.5 x 1200 = 600. At 1.5 the 40 by 20 tip takes 60 by 30, which fits,
    // so it stays at the cursor.
    EXPECT_EQ(p.left, 400);
    EXPECT_EQ(p.top, 600);
    EXPECT_EQ(p.width, 300);
    Recording().RaiseFSCommand("OnExit", "");
    EXPECT_FALSE(tooltip.IsShown());
    // The exit event has hidden the tooltip already, so this call must not send a second
    // deactivation.
    tooltip.Hide();
    EXPECT_EQ(Recording().InvokeCount("Receive_DeactivateToolTip"), 1u);
}

TEST_F(FEManagersTest, FrontEndMessageBoxesSpeakToTheirMovie)
{
    // The movie names the box it creates. That name ties later button events to the box and is
    // sent back when the box is deleted, while code uses the numeric id.
    Recording().SetAnswer("Receive_CreateMessageBox", GFxStoredValue::String("mb_1"));
    // The message-box manager asks the movie manager to switch its layer's input on and off, so
    // the latter has to exist before a box opens.
    SFMovieManager::Create();
    SFMovieManager* movies = SFMovieManager::Instance();
    ModalTracker modal;
    FEMessageBoxManager boxes(View(), &modal);
    EXPECT_TRUE(boxes.IsVisible());
    EXPECT_EQ(GetPanelMovieID(PanelMovieIDs::kFEMessageBoxManager), boxes.GetMovieId());
    const int32_t id = boxes.CreateSimpleMessageBox(LocString(std::u16string_view(u"T")),
                                                    LocString(std::u16string_view(u"X")), 1, 2);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(modal.GetCount(), 1);
    movies->Update(0.0f);  // the layer request is applied
    EXPECT_TRUE(movies->IsLayerInputEnabled(FEMessageBoxManager::kLayer));  // on while open
    // Either button closes the box: it is dropped, the modal count falls, and the layer stops
    // taking input at the next update.
    Recording().RaiseFSCommand("OnButton2", "mb_1");
    EXPECT_FALSE(boxes.HasMessageBoxes());
    movies->Update(0.0f);  // the layer request is applied
    EXPECT_FALSE(movies->IsLayerInputEnabled(FEMessageBoxManager::kLayer));
    EXPECT_EQ(*Recording().LastInvokeArgs("Receive_DeleteMessageBox"),
              std::vector<GFxStoredValue>{GFxStoredValue::String("mb_1")});
    EXPECT_EQ(modal.GetCount(), 0);
    SFMovieManager::Destroy();
}

TEST_F(FEManagersTest, TheFrontEndsManagerIsFoundByItsSlot)
{
    EXPECT_EQ(FEMessageBoxManager::GetFrontEndMessageBoxManager(), nullptr);  // no movies
    SFMovieManager::Create();
    SFMovieManager* movies = SFMovieManager::Instance();
    auto* boxes = new FEMessageBoxManager(View(), nullptr);
    movies->AddMovie(boxes, FEMessageBoxManager::kLayer);  // the manager owns it
    // Applies the addition, so the lookup that follows finds the movie in its slot.
    movies->Update(0.0f);
    EXPECT_EQ(FEMessageBoxManager::GetFrontEndMessageBoxManager(), boxes);
    {
        // The HUD's movie of the same slot is no front-end manager.
        InGameMessageBoxManager hud(View());
        // The lookup goes by slot, which the HUD's manager now holds; it must answer null there
        // and not hand back a manager of another type.
        EXPECT_EQ(FEMessageBoxManager::GetFrontEndMessageBoxManager(), nullptr);
    }
    SFMovieManager::Destroy();
}

TEST_F(FEManagersTest, FrontEndMessageBoxesWithoutAMovieStillCloseById)
{
    ModalTracker modal;
    FEMessageBoxManager boxes(nullptr, &modal);
    const int32_t id = boxes.CreateSimpleMessageBox(LocString(), LocString(), 3, 0);
    // With no movie to name it, the box's name stays empty, so it can only be told from others by
    // its id.
    EXPECT_EQ(boxes.FindBox(id)->name, "");
    boxes.DeactivateMessageBox(id);
    EXPECT_FALSE(boxes.HasMessageBoxes());
    // The modal count has to fall back to 0 without a movie as well, or the front end would go on
    // counting an open dialog.
    EXPECT_EQ(modal.GetCount(), 0);
}
// Our movies of the message boxes and the front end's overlays answer the calls their code
// makes and hold the clips their widgets stand for.
TEST(FEManagerMoviesTest, MoviesKeepTheirCodesContract)
{
    // Lists what one movie must offer: clips by path, functions the code calls, and events its
    // buttons raise. An empty list asks for nothing of that kind.
    struct Case
    {
        const char* file;
        std::vector<std::string> widgets;
        std::vector<std::string> calls;
        std::vector<std::string> events;  // raised by their buttons
    };
    const Case cases[] = {
        {"front_end/message_box.uid",
         {},
         {"Receive_CreateMessageBox", "Receive_DeleteMessageBox",
          "Receive_UpdateMessageBoxButton1Text", "Receive_UpdateMessageBoxButton2Text"},
         {"OnButton1", "OnButton2"}},
        {"message_boxes/message_box_small_1btn.uid", {"/button_return", "/title", "/text"}, {}, {}},
        {"front_end/popup_menu.uid",
         {},
         {"Receive_ActivatePopupMenu", "Receive_DeactivatePopupMenu"},
         {"OnClickItem"}},
        {"front_end/tooltip.uid", {}, {"Receive_ActivateToolTip", "Receive_DeactivateToolTip"}, {}},
        {"front_end/input_box.uid",
         {},
         {"Receive_PopulateInputBox", "Receive_GetInputText", "Receive_SetInputText"},
         {"OnClickOk", "OnClickClose"}},
        {"front_end/main_menu.uid",
         {"/title", "/button_options", "/button_credits", "/button_quit"},
         {},
         {"OnClickOptions", "OnClickCredits", "OnClickQuit"}},
        {"front_end/options_form.uid", {"/title", "/button_back"}, {}, {"OnClickBack"}},
    };
    for (const Case& c : cases)
    {
        // Names the file in each failure message, since all the movies go through the same checks.
        SCOPED_TRACE(c.file);
        GFxMovieData movie;
        std::string error;
        // A file that cannot be loaded ends the whole test, with the loader's error as the
        // message; a broken contract below is only recorded, and the remaining movies are still
        // checked.
        ASSERT_TRUE(LoadUIDescriptionFile(std::string(AFL2_SAMPLE_DATA) + "/UI/movies/" + c.file,
                                          movie, error))
            << error;
        UIContract contract;
        contract.widgetPaths = c.widgets;
        contract.calls = c.calls;
        contract.events = c.events;
        // Compared with an empty list and not just tested for emptiness, so a failure prints the
        // entries the check returned.
        EXPECT_EQ(CheckUIContract(movie, contract, nullptr), std::vector<std::string>{});
    }
}
}  // namespace
