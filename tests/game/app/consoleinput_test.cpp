// The console's keyboard: editing the input line, opening, closing and switching contexts with
// their keys, the console's own keys (Enter, Escape, paste, history, paging), and key
// bindings with "bind", "unbind" and "bind_list".

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/utf.h"
#include "engine/platform/input.h"
#include "engine/platform/options.h"
#include "engine/platform/system.h"
#include "engine/util/resource/warehouse.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/console/consoleinputline.h"
#include "shared/font/fontdb.h"
#include "shared/font/fonttypefacetypeinfo.h"
#include "support/fakefont.h"
#include "support/renderdevice.h"

namespace
{
using Plat::InputKey;

Plat::InputEvent Key(InputKey key, Plat::InputEventType type = Plat::InputEvent_KeyPress)
{
    Plat::InputEvent event;
    event.type = type;
    event.device = Plat::InputDevice_Keyboard;
    event.key = key;
    return event;
}

// One step of an editing script: a key with Shift or Control held around it.
struct Stroke
{
    InputKey key;
    bool shift = false;
    bool control = false;
};

void Type(ConsoleInputLine& line, const std::vector<Stroke>& strokes)
{
    for (const Stroke& stroke : strokes)
    {
        if (stroke.shift)
        {
            line.HandleEvent(Key(Plat::Key_Shift));
        }
        if (stroke.control)
        {
            line.HandleEvent(Key(Plat::Key_Control));
        }
        line.HandleEvent(Key(stroke.key));
        if (stroke.shift)
        {
            line.HandleEvent(Key(Plat::Key_Shift, Plat::InputEvent_KeyRelease));
        }
        if (stroke.control)
        {
            line.HandleEvent(Key(Plat::Key_Control, Plat::InputEvent_KeyRelease));
        }
    }
}

TEST(ConsoleInputLineTest, KeysEditTheLine)
{
    using namespace Plat;
    struct Case
    {
        const char* name;
        std::u16string start;  // cursor and anchor at its end
        std::vector<Stroke> strokes;
        std::u16string text;
        size_t cursor;
        size_t anchor;
    };
    const Case cases[] = {
        {"typing",
         u"",
         {{Key_A}, {Key_B, true}, {Key_1}, {Key_1, true}, {Key_Space}},
         u"aB1! ",
         5,
         5},
        {"backspace at 0 does nothing", u"ab", {{Key_Home}, {Key_Backspace}}, u"ab", 0, 0},
        {"backspace", u"abc", {{Key_Left}, {Key_Backspace}}, u"ac", 1, 1},
        {"delete at the end does nothing", u"ab", {{Key_Delete}}, u"ab", 2, 2},
        {"delete", u"abc", {{Key_Home}, {Key_Delete}}, u"bc", 0, 0},
        {"shift extends, backspace deletes the selection",
         u"abcd",
         {{Key_Left, true}, {Key_Left, true}, {Key_Backspace}},
         u"ab",
         2,
         2},
        {"shift+home selects to the start, a character replaces it",
         u"abcd",
         {{Key_Left}, {Key_Home, true}, {Key_X}},
         u"xd",
         1,
         1},
        {"left collapses a selection to its left end",
         u"abcd",
         {{Key_Left, true}, {Key_Left, true}, {Key_Left}},
         u"abcd",
         2,
         2},
        {"right collapses to its right end",
         u"abcd",
         {{Key_Home}, {Key_End, true}, {Key_Right}},
         u"abcd",
         4,
         4},
        {"moves stop at the ends", u"ab", {{Key_Right}, {Key_Home}, {Key_Left}}, u"ab", 0, 0},
        {"control held types nothing", u"ab", {{Key_C, false, true}}, u"ab", 2, 2},
        {"keys without a character type nothing", u"ab", {{Key_F5}, {Key_Tab}}, u"ab", 2, 2},
        {"insert inside the text", u"ac", {{Key_Left}, {Key_B}}, u"abc", 2, 2},
    };
    for (const Case& c : cases)
    {
        ConsoleInputLine line;
        line.SetTextAtEnd(c.start);
        Type(line, c.strokes);
        EXPECT_EQ(line.GetText(), c.text) << c.name;
        EXPECT_EQ(line.GetCursor(), c.cursor) << c.name;
        EXPECT_EQ(line.GetAnchor(), c.anchor) << c.name;
    }
}

TEST(ConsoleInputLineTest, UsesTellEditsFromMovesAndTheLimitHolds)
{
    ConsoleInputLine line(3);
    EXPECT_EQ(line.HandleEvent(Key(Plat::Key_A)), ConsoleInputLine::kEdited);
    EXPECT_EQ(line.HandleEvent(Key(Plat::Key_Left)), ConsoleInputLine::kMoved);
    EXPECT_EQ(line.HandleEvent(Key(Plat::Key_Enter)), ConsoleInputLine::kNotUsed);
    EXPECT_EQ(line.HandleEvent(Key(Plat::Key_A, Plat::InputEvent_KeyRelease)),
              ConsoleInputLine::kNotUsed);
    Type(line, {{Plat::Key_End}, {Plat::Key_B}, {Plat::Key_C}});
    // Full: a character is still an edit but inserts nothing.
    EXPECT_EQ(line.HandleEvent(Key(Plat::Key_D)), ConsoleInputLine::kEdited);
    EXPECT_EQ(line.GetText(), u"abc");
    // A replacement longer than the room left keeps what fits; the cursor stays in the text.
    line.SetCursor(1, 2);
    line.ReplaceSelection(u"xyz");
    EXPECT_EQ(line.GetText(), u"axy");
    EXPECT_EQ(line.GetCursor(), 3u);
    line.SetText(u"q");
    EXPECT_EQ(line.GetCursor(), 1u);  // clamped to the new length
    EXPECT_EQ(line.GetAnchor(), 1u);
}

class ConsoleInputTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* argv[] = {"afl2", "-dev"};
        Plat::Options::SetCommandLine(2, argv);
        ASSERT_TRUE(Plat::Input::Setup(false, false));
        ASSERT_TRUE(GlobalLua::Initialize());
        ASSERT_TRUE(Console::Create([this](bool visible) { m_visibility.push_back(visible); },
                                    "Grave", "Console"));
        m_console = Console::Instance();
        m_console->GetLinesSince(m_mark);
    }
    void TearDown() override
    {
        Console::Destroy();
        GlobalLua::Shutdown();
        Plat::Input::Shutdown();
        Plat::System::SetClipboardText("");
        const char* argv[] = {"afl2"};
        Plat::Options::SetCommandLine(1, argv);
    }

    // A press as the program sees it: the platform's key state first, then the console.
    int Press(InputKey key, bool noBindings = false)
    {
        Plat::Input::PushEvent(Key(key));
        Plat::Input::Poll();
        Plat::InputEvent event;
        Plat::Input::PopEvent(event);
        return m_console->HandleInput(event, noBindings);
    }
    int Release(InputKey key)
    {
        Plat::Input::PushEvent(Key(key, Plat::InputEvent_KeyRelease));
        Plat::Input::Poll();
        Plat::InputEvent event;
        Plat::Input::PopEvent(event);
        return m_console->HandleInput(event, false);
    }
    void TypeText(const std::string& letters)
    {
        for (const char c : letters)
        {
            Press(static_cast<InputKey>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
        }
    }
    static double Global(const char* name)
    {
        MTGlobalLua::ScopedState state;
        double value = -1.0;
        state->GetNumber(name, value);
        return value;
    }
    std::vector<std::string> NewLines() { return m_console->GetLinesSince(m_mark); }
    static void RunLua(const char* text)
    {
        MTGlobalLua::ScopedState state;
        ASSERT_TRUE(state->RunString(text, true)) << text;
    }

    Console* m_console = nullptr;
    uint64_t m_mark = 0;
    std::vector<bool> m_visibility;
};

TEST_F(ConsoleInputTest, ConsoleKeysOpenCloseAndSwitchContexts)
{
    Velloc script("script");
    m_console->RegisterContext("VESK", "Ctrl+Grave", &script, nullptr, 0xE1505050);

    EXPECT_EQ(Press(Plat::Key_A), Console::kNotConsumed);  // closed: typing goes elsewhere
    EXPECT_EQ(Press(Plat::Key_Grave), Console::kOpened);
    EXPECT_TRUE(m_console->IsOpen());
    EXPECT_TRUE(m_console->IsDrawing());
    EXPECT_EQ(m_console->GetCurrentContext(), -1);
    m_console->Render(1.0f);  // fully open: half the screen
    EXPECT_EQ(Press(Plat::Key_A), Console::kConsumed);
    EXPECT_EQ(Release(Plat::Key_A), Console::kConsumed);  // everything goes to an open console

    // Another context's key switches without closing; its own key closes.
    Press(Plat::Key_Control);
    EXPECT_EQ(Press(Plat::Key_Grave), Console::kOpened);
    EXPECT_EQ(m_console->GetCurrentContext(), 0);
    EXPECT_EQ(Press(Plat::Key_Grave), Console::kClosed);
    EXPECT_FALSE(m_console->IsOpen());
    Release(Plat::Key_Control);
    EXPECT_EQ(m_visibility, (std::vector<bool>{true, false}));

    // Closed, it still draws while it slides up: half a screen at one screen a second.
    m_console->Render(0.25f);
    EXPECT_TRUE(m_console->IsDrawing());
    m_console->Render(0.5f);
    EXPECT_FALSE(m_console->IsDrawing());
}

TEST_F(ConsoleInputTest, WithoutDevNothingIsTaken)
{
    Console::Destroy();
    const char* argv[] = {"afl2"};
    Plat::Options::SetCommandLine(1, argv);
    ASSERT_TRUE(Console::Create({}, "Grave", "Console"));
    m_console = Console::Instance();
    ASSERT_TRUE(m_console->Bind("F5", "bound = 1"));
    EXPECT_EQ(Press(Plat::Key_Grave), Console::kNotConsumed);
    EXPECT_EQ(Press(Plat::Key_F5), Console::kNotConsumed);
    EXPECT_FALSE(m_console->IsOpen());
    m_console->Print("still collected");
    EXPECT_EQ(m_console->GetLines().back(), "still collected");
}

TEST_F(ConsoleInputTest, EnterRunsTheTypedLineAndEscapeEmptiesIt)
{
    Press(Plat::Key_Grave);
    TypeText("typed");
    Press(Plat::Key_Shift);
    Press(Plat::Key_Equals);  // '+'
    Release(Plat::Key_Shift);
    Press(Plat::Key_Equals);
    TypeText("4");
    NewLines();
    EXPECT_EQ(m_console->GetInputText(), "typed+=4");
    Press(Plat::Key_Escape);
    EXPECT_EQ(m_console->GetInputText(), "");

    TypeText("typed");
    Press(Plat::Key_Equals);
    TypeText("42");
    EXPECT_EQ(Press(Plat::Key_Enter), Console::kConsumed);
    EXPECT_EQ(Global("typed"), 42.0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"]typed=42"});
    EXPECT_EQ(m_console->GetInputText(), "");
    EXPECT_EQ(m_console->GetHistory().front(), "typed=42");
    Press(Plat::Key_Enter);  // an empty line runs nothing
    EXPECT_TRUE(NewLines().empty());

    // Up brings the command back with the cursor at its end.
    Press(Plat::Key_Up);
    EXPECT_EQ(m_console->GetInputText(), "typed=42");
    EXPECT_EQ(m_console->GetInputCursor(), 8u);
}

TEST_F(ConsoleInputTest, PasteReplacesTheSelectionAndKeepsTheFirst512Characters)
{
    Press(Plat::Key_Grave);
    TypeText("abcd");
    Press(Plat::Key_Shift);
    Press(Plat::Key_Left);
    Press(Plat::Key_Left);
    Release(Plat::Key_Shift);
    Plat::System::SetClipboardText("XY");
    Press(Plat::Key_Control);
    Press(Plat::Key_V);
    Release(Plat::Key_Control);
    EXPECT_EQ(m_console->GetInputText(), "abXY");
    EXPECT_EQ(m_console->GetInputCursor(), 4u);

    Plat::System::SetClipboardText(std::string(600, 'p'));
    Press(Plat::Key_Control);
    Press(Plat::Key_V);
    Release(Plat::Key_Control);
    EXPECT_EQ(m_console->GetInputText(), "abXY" + std::string(508, 'p'));
    EXPECT_EQ(m_console->GetInputCursor(), 512u);
    Press(Plat::Key_Q);  // full
    EXPECT_EQ(m_console->GetInputText().size(), 512u);
}

TEST_F(ConsoleInputTest, PageKeysScrollWithinTheStoredLines)
{
    m_console->ClearLines();
    for (int line = 0; line < 3; ++line)
    {
        m_console->Print("line");
    }
    Press(Plat::Key_Grave);
    const size_t stored = m_console->GetLines().size();
    std::vector<size_t> offsets;
    for (const InputKey key : {Plat::Key_PageUp, Plat::Key_PageUp, Plat::Key_PageUp,
                               Plat::Key_PageUp, Plat::Key_PageUp, Plat::Key_PageDown})
    {
        Press(key);
        offsets.push_back(m_console->GetScrollOffset());
    }
    // One line a page (no font database); never past the oldest line.
    EXPECT_EQ(offsets.back() + 1, offsets[offsets.size() - 2]);
    EXPECT_LE(offsets[offsets.size() - 2], stored - 1);
    m_console->ClearLines();
    EXPECT_EQ(m_console->GetScrollOffset(), 0u);
}

TEST_F(ConsoleInputTest, BindingsRunWhileClosedInTheDefaultContext)
{
    RunLua("bind('F5', 'fromF5 = (fromF5 or 0) + 1')");
    RunLua("bind('ctrl+f5', 'fromCtrlF5 = 1')");
    RunLua("bind('F5', 'fromF5 = (fromF5 or 0) + 10')");  // replaces the first
    RunLua("bind('Hyper+F5', 'never')");
    const std::vector<std::string> printed = NewLines();
    ASSERT_EQ(printed.size(), 4u);
    EXPECT_NE(printed[0].find("'F5' has been bound to 'fromF5 = (fromF5 or 0) + 1'"),
              std::string::npos);
    EXPECT_NE(printed[1].find("'ctrl+f5' has been bound to 'fromCtrlF5 = 1'"), std::string::npos);
    EXPECT_NE(printed[3].find("invalid bind key 'Hyper+F5'"), std::string::npos);

    Velloc script("script");
    m_console->RegisterContext("VESK", "Ctrl+Grave", &script, nullptr, 0xE1505050);
    m_console->SetCurrentContext(0);
    EXPECT_EQ(Press(Plat::Key_F5), Console::kConsumed);
    EXPECT_EQ(Global("fromF5"), 10.0);
    EXPECT_EQ(Press(Plat::Key_F6), Console::kNotConsumed);
    EXPECT_EQ(Press(Plat::Key_F5, true), Console::kNotConsumed);  // no bindings asked for
    Press(Plat::Key_Control);
    EXPECT_EQ(Press(Plat::Key_F5), Console::kConsumed);  // Ctrl+F5, not F5
    Release(Plat::Key_Control);
    EXPECT_EQ(Global("fromCtrlF5"), 1.0);
    EXPECT_EQ(Global("fromF5"), 10.0);

    // Never while open: the key goes to the input line.
    Press(Plat::Key_Grave);
    Press(Plat::Key_F5);
    EXPECT_EQ(Global("fromF5"), 10.0);
    Press(Plat::Key_Grave);

    RunLua("unbind('F5')");
    RunLua("unbind('F9')");
    RunLua("unbind('nokey')");
    EXPECT_EQ(Press(Plat::Key_F5), Console::kNotConsumed);
}

TEST_F(ConsoleInputTest, BindListIsSortedByTheWholeLineIgnoringCase)
{
    RunLua("bind_list()");
    std::vector<std::string> printed = NewLines();
    ASSERT_EQ(printed.size(), 2u);  // only the header
    EXPECT_NE(printed[0].find("key bindings"), std::string::npos);
    EXPECT_NE(printed[1].find("------------"), std::string::npos);

    for (const char* name : {"Shift+Z", "alt+b", "F5", "Ctrl+F5", "Ctrl+F5"})
    {
        ASSERT_TRUE(m_console->Bind(name, std::string("run ") + name));
    }
    EXPECT_FALSE(m_console->Bind("Ctrl+", "x"));
    EXPECT_EQ(m_console->ListBindings(),
              "'Alt+B' has been bound to 'run alt+b'\n"
              "'Ctrl+F5' has been bound to 'run Ctrl+F5'\n"
              "'F5' has been bound to 'run F5'\n"
              "'Shift+Z' has been bound to 'run Shift+Z'\n");
}
}  // namespace

// Drawn with a font of eight rows to half the screen: the input line with its prompt on the
// lowest row, its cursor blinking half a second on and off, the output upward from the newest
// line the view shows until the screen's top; the mouse selects in the input line.
TEST_F(ConsoleInputTest, DrawingLaysTheRowsOutUpwardAndTheMouseSelectsInTheInputLine)
{
    Console::Destroy();
    // A display of 1024 x 512 and a font of 32-pixel rows and 8-pixel letters: eight rows to
    // half the screen, 128 characters a line.
    std::string reason;
    ASSERT_TRUE(testsupport::StartTestDevice(false, 1024, 512, reason)) << reason;
    ASSERT_TRUE(FontDB::Create());
    FontDB& fonts = *FontDB::Instance();
    auto render = std::make_unique<fonttest::RecordingRender>();
    fonttest::RecordingRender& drawnCalls = *render;
    fonts.SetRenderer(std::move(render));
    auto typeface = std::make_unique<fonttest::FakeTypeface>("Console");
    typeface->lineHeight = 32;
    ASSERT_NE(
        Inv::Warehouse::Instance().AddResource(typeface.get(), FontTypefaceTypeInfo::Instance()),
        nullptr);
    typeface.release();
    const float row = 0.0625f;
    const float advance = 0.0078125f;
    ASSERT_TRUE(Console::Create({}, "Grave", "Console"));
    m_console = Console::Instance();
    m_console->ClearLines();
    for (int line = 0; line < 10; ++line)
    {
        m_console->Print(("l" + std::to_string(line)).c_str());
    }
    Press(Plat::Key_Grave);
    TypeText("abc");
    // The texts drawn in a frame, each with its row, and the rectangles (selection, caret).
    std::vector<std::vector<TextRect>> rects;
    const auto drawn = [&](float seconds)
    {
        drawnCalls.calls.clear();
        Console::Instance()->Render(seconds);
        std::vector<std::string> texts;
        rects.clear();
        for (const fonttest::RecordingRender::Call& call : drawnCalls.calls)
        {
            if (call.kind == "rects")
            {
                rects.push_back(call.rects);
            }
            if (call.quads.empty())
            {
                continue;
            }
            std::string text;
            for (const TextQuad& quad : call.quads)
            {
                text += static_cast<char>(quad.letter->code);
            }
            texts.push_back(text + "@" +
                            std::to_string(static_cast<int>(call.quads[0].lineTop / row + 0.5f)));
        }
        return texts;
    };
    // The caret's centre in letters from the left; -1 when none is drawn.
    const auto caret = [&]
    {
        for (const std::vector<TextRect>& set : rects)
        {
            if (set.size() == 1 && set[0].right - set[0].left < advance)
            {
                return static_cast<int>((set[0].left + set[0].right) / 2.0f / advance + 0.5f);
            }
        }
        return -1;
    };
    // Rows counted in row heights from the top: the input line at 7, the output from 6 up to
    // the row at the top (0); older lines do not fit.
    EXPECT_EQ(drawn(1.0f), (std::vector<std::string>{"]abc@7", "l9@6", "l8@5", "l7@4", "l6@3",
                                                     "l5@2", "l4@1", "l3@0"}));
    EXPECT_EQ(caret(), -1);  // the cursor's first half second is off
    drawn(0.6f);
    EXPECT_EQ(caret(), 4);  // "]abc" with the cursor at its end
    drawn(0.5f);
    EXPECT_EQ(caret(), -1);

    // Page Up steps by the rows less two; the view then ends at the oldest line.
    Press(Plat::Key_PageUp);
    EXPECT_EQ(m_console->GetScrollOffset(), 6u);
    EXPECT_EQ(drawn(0.0f), (std::vector<std::string>{"]abc@7", "l3@6", "l2@5", "l1@4", "l0@3"}));

    // A press on "b" puts the cursor there; dragging to "a" selects it.
    const auto mouse = [](Plat::InputEventType type, float x, float y)
    {
        Plat::InputEvent event;
        event.type = type;
        event.device = Plat::InputDevice_Mouse;
        event.key = type == Plat::InputEvent_MouseMove ? Plat::Key_None : Plat::Key_MouseLeft;
        event.x = x;
        event.y = y;
        return Console::Instance()->HandleInput(event, false);
    };
    const float inputRow = 7.5f * row;
    EXPECT_EQ(mouse(Plat::InputEvent_KeyPress, 2.5f * advance, 0.1f), Console::kConsumed);
    EXPECT_EQ(m_console->GetInputCursor(), 3u);  // a press above the line moves nothing
    EXPECT_EQ(mouse(Plat::InputEvent_KeyPress, 2.5f * advance, inputRow), Console::kConsumed);
    EXPECT_EQ(m_console->GetInputCursor(), 2u);
    mouse(Plat::InputEvent_MouseMove, 1.5f * advance, inputRow);
    mouse(Plat::InputEvent_KeyRelease, 1.5f * advance, inputRow);
    EXPECT_EQ(m_console->GetInputCursor(), 1u);
    EXPECT_EQ(m_console->GetInputAnchor(), 2u);
    drawn(0.0f);
    ASSERT_FALSE(rects.empty());  // behind the prompt's "]": the letter "b"
    ASSERT_EQ(rects[0].size(), 1u);
    EXPECT_NEAR(rects[0][0].left, 2.0f * advance, advance / 2.0f);
    EXPECT_NEAR(rects[0][0].right, 3.0f * advance, advance / 2.0f);
    // A move without the button pressed is not the console's selection.
    mouse(Plat::InputEvent_MouseMove, 0.0f, inputRow);
    EXPECT_EQ(m_console->GetInputCursor(), 1u);

    Console::Destroy();
    FontDB::Destroy();
    testsupport::StopTestDevice();
    ASSERT_TRUE(Console::Create({}, "Grave", "Console"));  // for the fixture's tear-down
    m_console = Console::Instance();
}
