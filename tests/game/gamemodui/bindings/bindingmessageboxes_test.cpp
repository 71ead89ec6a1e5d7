// The HUD's message boxes and the script-error box: opening and closing boxes over the menu,
// the clicks a box takes, a monitor's answer at the next update, an error shown once its box
// exists, the box's button with and without a pause, and the error's plain, cut text.
#include "game/gamemodui/bindings/bindingingamemessageboxmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/localizer/locstring.h"
#include "engine/platform/input.h"
#include "engine/platform/window.h"
#include "game/gamemodui/bindings/bindingingamemenu.h"
#include "game/gamemodui/bindings/bindingveskerror.h"
#include "game/scaleform/sftext.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "menubindingsfixture.h"

namespace
{
using menutest::MenuFixture;

// The fixture puts the message box manager into its host field, next to a resume button that shows
// whether clicks still reach the menu. Tests open boxes through the manager and read the effect on
// the box movie, the menu movie and the recorded UI calls. Releases and monitor answers take
// effect in Frame(), so a test runs a frame before it checks them.
class MessageBoxBindings : public MenuFixture
{
protected:
    void SetUp() override
    {
        MenuFixture::SetUp();
        manager = Add<BindingInGameMessageBoxManager>(BindingHostField::InGameMessageBox);
        resume = Add<BindingResumeButton>();
        Frame();
    }
    // The returned id is what FindBox and DeactivateMessageBox take.
    int32_t Open()
    {
        return manager->CreateSimpleMessageBox(LocString(std::u16string_view(u"Title")),
                                               LocString(std::u16string_view(u"Text")), 3, 0);
    }

    BindingInGameMessageBoxManager* manager = nullptr;
    BindingResumeButton* resume = nullptr;
};

TEST_F(MessageBoxBindings, BoxesShowTheCursorAndHoldTheMenuUntilTheLastCloses)
{
    EXPECT_EQ(MessageBoxManager::GetInGame(), manager);
    // The cursor is hidden first, so its being visible afterwards is the box's doing.
    Plat::Input::ShowCursor(false);
    const int32_t first = Open();
    EXPECT_TRUE(boxes->IsVisible());
    EXPECT_TRUE(Plat::Input::IsCursorVisible());
    EXPECT_FALSE(menu->IsPointerInputEnabled());

    const int32_t second = Open();  // a second box changes neither
    // The older box closes first: the menu stays held because another box is open, whichever one
    // that is.
    manager->DeactivateMessageBox(first);
    EXPECT_TRUE(boxes->IsVisible());
    EXPECT_FALSE(menu->IsPointerInputEnabled());

    manager->DeactivateMessageBox(second);
    EXPECT_FALSE(boxes->IsVisible());
    EXPECT_TRUE(menu->IsPointerInputEnabled());
}

TEST_F(MessageBoxBindings, EveryClickGoesToTheBoxWhileOneIsOpen)
{
    ASSERT_TRUE(Plat::Window::SetClientSize(1600, 1200));
    // The movies are laid out again after the size change, so that the click below is tested
    // against the new layout.
    SFMovieManager::Instance()->RelayoutAll();
    menu->SetVisible(true);
    const int32_t box = Open();
    // The movie's own hit test says no; the box takes the pointer all the same.
    Recording(boxView).SetAnswer("Receive_HitTest", GFxStoredValue::Bool(false));
    // By the movies' own answers the menu would get this click, so the check on the box's movie id
    // fails if the open box does not override them.
    Recording(menuView).SetAnswer("Receive_HitTest", GFxStoredValue::Bool(true));
    Plat::InputEvent click;
    click.type = Plat::InputEvent_KeyPress;
    click.device = Plat::InputDevice_Mouse;
    click.key = Plat::Key_MouseLeft;
    click.x = 0.5f;
    click.y = 0.5f;
    SFMovieManager::Instance()->HandleInput(click, false);
    EXPECT_EQ(SFMovieManager::Instance()->GetMovieUnderPointer(), boxes->GetMovieId());

    // The menu's own buttons stay deaf until the box closes.
    Release("/btn_resume");
    Frame();
    // The release is dropped and not kept for later: after the box closes, the second release
    // gives one "unpause", not two.
    EXPECT_TRUE(ui.calls.empty());
    manager->DeactivateMessageBox(box);
    Release("/btn_resume");
    Frame();
    EXPECT_EQ(ui.calls, std::vector<std::string>{"unpause"});
}

// Answers with `code` once `ready` is set.
class ReadyMonitor : public MessageBoxStateMonitor
{
public:
    ReadyMonitor(const bool& ready, int32_t code) : m_ready(ready), m_code(code) {}
    // kKeepWaiting leaves the box open, and the monitor is asked again at a later update.
    int32_t Poll(int32_t) override { return m_ready ? m_code : kKeepWaiting; }

private:
    // A reference, because the monitor is handed over to the box and the test must still change
    // the flag. The flag has to outlive the box.
    const bool& m_ready;
    int32_t m_code;
};

// The delegate holds the address of this object, so a log must live until its box is resolved.
class AnswerLog
{
public:
    void OnAnswer(int32_t box, int32_t kind) { answers.push_back({box, kind}); }
    std::vector<std::pair<int32_t, int32_t>> answers;
};

TEST_F(MessageBoxBindings, AMonitorsAnswerResolvesAtTheNextUpdate)
{
    // The expected kinds 1 and 2 match the third and fourth arguments of CreateMessageBox below.
    const struct
    {
        int32_t code;
        int32_t answeredKind;  // -1: the delegate is not called
    } cases[] = {
        {MessageBoxStateMonitor::kFirstButton, 1},
        {MessageBoxStateMonitor::kSecondButton, 2},
        {MessageBoxStateMonitor::kClose, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        bool ready = false;
        AnswerLog log;
        const int32_t box = manager->CreateMessageBox(
            LocString(), LocString(), 1, 2, fastdelegate::MakeDelegate(&log, &AnswerLog::OnAnswer),
            std::make_unique<ReadyMonitor>(ready, c.code));
        // A frame with the flag still false shows that an update alone does not remove the box.
        Frame();
        EXPECT_NE(manager->FindBox(box), nullptr);
        ready = true;
        EXPECT_TRUE(log.answers.empty());  // nothing before the update
        Frame();
        EXPECT_EQ(manager->FindBox(box), nullptr);
        if (c.answeredKind < 0)
        {
            // kClose removes the box without an answer, so the owner of the delegate hears
            // nothing.
            EXPECT_TRUE(log.answers.empty());
        }
        else
        {
            ASSERT_EQ(log.answers.size(), 1u);
            EXPECT_EQ(log.answers[0], std::make_pair(box, c.answeredKind));
        }
    }
}

TEST_F(MessageBoxBindings, WithoutItsMovieABoxIsKeptAndNothingBreaks)
{
    ClearPanelMovieID(BindingInGameMessageBoxManager::kPanelSlot);  // the movie is gone
    const int32_t box = Open();
    ASSERT_NE(manager->FindBox(box), nullptr);
    // The box is recorded but has no name in a movie, since there is no movie to show it.
    EXPECT_EQ(manager->FindBox(box)->name, "");
    EXPECT_FALSE(menu->IsPointerInputEnabled());  // the menu is held all the same
    // Deleting all boxes at once also gives the menu its input back, as closing the last one does.
    manager->DeleteAllMessageBoxes();
    EXPECT_TRUE(menu->IsPointerInputEnabled());
}

// ---------------------------------------------------------------------------------------------
// The script-error box

class VeskErrorBinding : public MenuFixture
{
protected:
    LocString Text(const std::u16string& text) { return LocString(std::u16string_view(text)); }
    // Gives the arguments of the latest text sent to the view. The result can be null, so it is
    // checked before use.
    const std::vector<GFxStoredValue>* LastText(GFxPtr<GFxMovieView>& view)
    {
        return Recording(view).LastInvokeArgs("Receive_SetText");
    }
};

TEST_F(VeskErrorBinding, AnErrorBeforeTheBoxExistsShowsAtTheFirstUpdateAfter)
{
    // The slot is emptied before the binding is added, so the binding finds no panel from the
    // start.
    ClearPanelMovieID(BindingVeskError::kPanelSlot);  // no box yet
    auto* error = Add<BindingVeskError>(BindingHostField::VeskError);
    Frame();
    error->ShowError(Text(u"Script error"), Text(u"line 3"));
    // The error stays pending over a whole frame without a box; it is not lost.
    Frame();
    EXPECT_TRUE(error->IsShowPending());

    GFxPtr<GFxMovieView> view{boxDefinition->CreateInstance(true)};
    auto* late = new MessageBoxOneButtonPanel(view.Get());
    // The panel starts hidden, so it can become visible only by the pending error. Processing the
    // queue adds the movie but does not show the error; that takes the next frame.
    late->SetVisibleQuiet(false);
    SFMovieManager::Instance()->AddMovie(late, BindingVeskError::kLayer);
    SFMovieManager::Instance()->ProcessRequestQueue();
    EXPECT_FALSE(late->IsVisible());
    Frame();
    EXPECT_TRUE(late->IsVisible());
    EXPECT_FALSE(error->IsShowPending());
}

TEST_F(VeskErrorBinding, TheButtonHidesTheBoxAndResumesOnlyAPausedGame)
{
    const struct
    {
        bool paused;
        std::vector<std::string> calls;
    } cases[] = {{false, {}}, {true, {"unpause"}}};
    // One binding serves both cases, so the second also shows that the box opens again after its
    // button has hidden it.
    auto* error = Add<BindingVeskError>();
    Frame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.paused);
        // The calls of the previous case are cleared, or the comparison below would count them
        // too.
        ui.calls.clear();
        ui.paused = c.paused;
        error->ShowError(Text(u"Script error"), Text(u"boom"));
        Frame();
        ASSERT_TRUE(oneButton->IsVisible());
        // The press is raised straight on the movie and acts at once: no frame runs before the
        // checks.
        Recording(oneButtonView).RaiseFSCommand("OnPress", "/button_return");
        EXPECT_FALSE(oneButton->IsVisible());
        EXPECT_EQ(ui.calls, c.calls);
    }
}

TEST_F(VeskErrorBinding, TheMessageIsPlainTextCutAt1024Units)
{
    const std::u16string markup = u"<font color='#FF0000'>boom</font><br>";
    const std::u16string face = u"\U0001F600";  // two UTF-16 units
    // The limit counts UTF-16 units and a pair is not split. 1023 units and a pair make 1025, and
    // a cut at 1024 would keep half the pair, so 1023 remain. 1022 units and a pair make exactly
    // 1024, so the pair stays and the "e" goes.
    const struct
    {
        const char* what;
        std::u16string message;
        std::u16string shown;
    } cases[] = {
        {"short markup as written", markup, markup},
        {"exactly the limit", std::u16string(1024, u'a'), std::u16string(1024, u'a')},
        {"one over", std::u16string(1025, u'b'), std::u16string(1024, u'b')},
        {"a pair across the cut", std::u16string(1023, u'c') + face, std::u16string(1023, u'c')},
        {"a pair before the cut", std::u16string(1022, u'd') + face + u"e",
         std::u16string(1022, u'd') + face},
    };
    auto* error = Add<BindingVeskError>();
    Frame();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        error->ShowError(Text(u"Script error"), Text(c.message));
        ASSERT_NE(error->GetMessageText(), nullptr);
        // The cut text is checked in the text object and again in what the movie received, the
        // clip path followed by the string.
        EXPECT_EQ(error->GetMessageText()->GetText().GetText(), c.shown);
        const std::vector<GFxStoredValue>* sent = LastText(oneButtonView);
        ASSERT_NE(sent, nullptr);
        ASSERT_EQ(sent->size(), 2u);
        EXPECT_EQ((*sent)[0].GetString(), "/text");
        EXPECT_EQ((*sent)[1].GetStringW(), c.shown);
    }

    // The box's text field reads no markup.
    const char* root = getenv("AFL2_SOURCE_DIR");
    // This stops the test when the variable is not set, because building a std::string from a null
    // pointer is undefined.
    ASSERT_NE(root, nullptr);
    GFxMovieData movie;
    std::string loadError;
    ASSERT_TRUE(LoadUIDescriptionFile(
        std::string(root) +
            "/data/GameAssets/Data/UI/movies/message_boxes/message_box_small_1btn.uid",
        movie, loadError))
        << loadError;
    // Without this flag the loop would pass silently if no clip had the path "/text".
    bool found = false;
    for (const auto& clip : movie.clips)
    {
        if (clip.path == "/text")
        {
            found = true;
            // With html off, the tags of the markup case appear as written characters and do not
            // format the text.
            EXPECT_FALSE(clip.text.html);
        }
    }
    EXPECT_TRUE(found);
}
}  // namespace
