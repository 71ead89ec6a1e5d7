// The developer console without a screen: line splitting, the command echo and executors,
// contexts, the history, Tab completion, the lock order against a thread holding the Lua
// mutex, and commands read from a pipe by the standard-input bridge.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/corvane/world.h"
#include "engine/platform/options.h"
#include "engine/velloc/globallua.h"
#include "engine/velloc/velloc.h"
#include "game/game/src/app/console/console.h"
#include "game/game/src/app/console/consoleoutputbuffer.h"
#include "game/game/src/app/console/consolestdinbridge.h"
#include "game/game/src/app/console/scriptconsole.h"
#include "game/gamemod/mod/vesk.h"

namespace
{
class ConsoleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GlobalLua::Initialize());
        ASSERT_TRUE(Console::Create([](bool) {}, "Grave", "Console"));
        m_console = Console::Instance();
        ASSERT_NE(m_console, nullptr);
        m_console->GetLinesSince(m_mark);
    }
    void TearDown() override
    {
        Console::Destroy();
        GlobalLua::Shutdown();
    }

    std::vector<std::string> NewLines() { return m_console->GetLinesSince(m_mark); }
    static double Global(const char* name)
    {
        MTGlobalLua::ScopedState state;
        double value = -1.0;
        EXPECT_TRUE(state->GetNumber(name, value)) << name;
        return value;
    }

    Console* m_console = nullptr;
    uint64_t m_mark = 0;
};
}  // namespace

TEST_F(ConsoleTest, PrintSplitsIntoLinesOfAtMost95Characters)
{
    struct Case
    {
        std::string text;
        std::vector<size_t> lengths;
    };
    const Case cases[] = {
        {std::string(300, 'a'), {95, 95, 95, 15}},
        {std::string(95, 'b'), {95}},
        {"one\r\ntwo\rthree\n\n\nfour", {3, 3, 5, 4}},  // empty lines are skipped
        {"\n", {}},
    };
    for (const Case& c : cases)
    {
        m_console->Print(c.text.c_str());
        std::vector<size_t> lengths;
        for (const std::string& line : NewLines())
        {
            lengths.push_back(line.size());
        }
        EXPECT_EQ(lengths, c.lengths) << c.text.substr(0, 20);
    }
    m_console->ClearLines();
    EXPECT_TRUE(m_console->GetLines().empty());
}

// The scroll-back ring: 128 lines of 95 characters fill it exactly, the next wraps to the start
// and drops only the oldest; a wrap past the tail's old lines drops them before the lines it
// overwrites, so no stored line ever shows another's text.
TEST(ConsoleOutputBufferTest, TheRingKeepsTheNewestLinesAndNeverShowsOverwrittenText)
{
    ConsoleOutputBuffer ring;
    const auto line = [](size_t length, size_t serial)
    { return std::u16string(length, static_cast<char16_t>(u'A' + serial % 26)); };
    for (size_t i = 0; i < 128; ++i)
    {
        ring.Append(line(95, i));
    }
    EXPECT_EQ(ring.GetLineCount(), 128u);
    EXPECT_EQ(ring.GetWritePosition(), ConsoleOutputBuffer::kRingSize);
    ring.Append(line(95, 128));
    EXPECT_EQ(ring.GetLineCount(), 128u);
    EXPECT_EQ(ring.GetLine(0), line(95, 1));
    EXPECT_EQ(ring.GetLine(127), line(95, 128));

    // A lap that ends in short lines leaves old lines in the ring's tail when the next lap has
    // to wrap: they go first (they are the oldest), so the lines kept are always the newest
    // ones as they were written, none showing the text that overwrote it.
    ConsoleOutputBuffer mixed;
    std::vector<std::u16string> appended;
    size_t serial = 0;
    const auto add = [&](size_t length)
    {
        appended.push_back(line(length, serial++));
        mixed.Append(appended.back());
    };
    for (size_t i = 0; i < 127; ++i)
    {
        add(95);
    }
    for (size_t i = 0; i < 12; ++i)
    {
        add(7);  // the lap ends in twelve short lines
    }
    for (size_t i = 0; i < 127; ++i)
    {
        add(95);  // the next lap, from the start
    }
    add(2);   // over the first short line
    add(95);  // wraps with eleven short lines left in the tail
    add(30);
    const size_t count = mixed.GetLineCount();
    ASSERT_GT(count, 100u);
    for (size_t index = 0; index < count; ++index)
    {
        EXPECT_EQ(mixed.GetLine(index), appended[appended.size() - count + index]) << index;
    }

    // "cls" forgets the lines, not the text or the place the next one goes.
    const size_t write = mixed.GetWritePosition();
    mixed.ClearLines();
    EXPECT_EQ(mixed.GetLineCount(), 0u);
    EXPECT_EQ(mixed.GetWritePosition(), write);
    mixed.Append(u"after");
    EXPECT_EQ(mixed.GetLineCount(), 1u);
    EXPECT_EQ(mixed.GetLine(0), u"after");
}

TEST_F(ConsoleTest, ExecuteEchoesAndRunsInTheTargetContext)
{
    EXPECT_TRUE(m_console->Execute("answer = 6 * 7", false));
    EXPECT_EQ(Global("answer"), 42.0);
    EXPECT_EQ(NewLines(), std::vector<std::string>{"]answer = 6 * 7"});

    // Empty text echoes the prompt only; a failing command answers false.
    EXPECT_FALSE(m_console->Execute("", false));
    EXPECT_EQ(NewLines(), std::vector<std::string>{"]"});
    EXPECT_FALSE(m_console->Execute("this is not lua", false));
    NewLines();

    // An echo longer than 508 characters is cut there and ends with "...".
    const std::string longText = "--" + std::string(600, 'z');
    EXPECT_TRUE(m_console->Execute(longText, true));
    std::string echo;
    for (const std::string& line : NewLines())
    {
        echo += line;
    }
    EXPECT_EQ(echo, "]" + longText.substr(0, 507) + "...");

    // A context with its own state: its name is the prompt; the default context is used when
    // asked for or once the context is removed.
    Velloc script("script");
    m_console->RegisterContext("VESK", "Ctrl+Grave", &script, nullptr, 0xE1505050);
    m_console->SetCurrentContext(0);
    EXPECT_TRUE(m_console->Execute("where = 1", false));
    EXPECT_EQ(NewLines(), std::vector<std::string>{"VESK]where = 1"});
    double where = 0.0;
    EXPECT_TRUE(script.GetNumber("where", where));
    EXPECT_TRUE(m_console->Execute("where = 2", true));
    EXPECT_EQ(Global("where"), 2.0);
    m_console->RemoveContext(&script);
    EXPECT_EQ(m_console->GetCurrentContext(), -1);
    EXPECT_TRUE(m_console->GetContexts().empty());
}

// Hostile console lines, in the global state and in the scenario state's context: each fails
// with its message in the console, and the next line runs.
TEST_F(ConsoleTest, HostileLinesFailWithTheirMessageAndTheConsoleGoesOn)
{
    const char* const options[] = {"afl2", "-luaMemoryLimitMB", "8", "-luaInstructionBudget",
                                   "5000000"};
    Plat::Options::SetCommandLine(5, options);
    GlobalLua::Shutdown();
    ASSERT_TRUE(GlobalLua::Initialize());
    World world;
    Vesk vesk(world);
    const struct
    {
        const char* line;
        const char* error;
    } cases[] = {
        {"string.rep('a', 100000):find(string.rep('a?', 100000))", "nested too deeply"},
        {"string.rep('a', 30):find(string.rep('a*', 30) .. 'b')", "too much backtracking"},
        {"while true do end", "instruction limit exceeded"},
        {"local t = {} while true do t[#t + 1] = string.rep('x', 4096) .. #t end",
         "not enough memory"},
    };
    for (const bool scenario : {false, true})
    {
        if (scenario)
        {
            m_console->RegisterContext("VESK", "Ctrl+Grave", &vesk.GetState(), nullptr, 0);
            m_console->SetCurrentContext(0);
        }
        for (const auto& entry : cases)
        {
            NewLines();
            EXPECT_FALSE(m_console->Execute(entry.line, false)) << entry.line;
            std::string shown;
            for (const std::string& line : NewLines())
            {
                shown += line;
            }
            EXPECT_NE(shown.find(entry.error), std::string::npos)
                << entry.line << (scenario ? " (scenario): " : ": ") << shown;
            EXPECT_TRUE(m_console->Execute("after = 1", false));
        }
    }
    m_console->RemoveContext(&vesk.GetState());
    const char* const none[] = {"afl2"};
    Plat::Options::SetCommandLine(1, none);
}

TEST_F(ConsoleTest, AnInstalledExecutorRunsUntilTheDefaultIsRestored)
{
    std::vector<std::string> seen;
    m_console->SetCommandExecutor(
        [&seen](Velloc&, Plat::RecursiveMutex* mutex, const std::string& text)
        {
            seen.push_back(text + (mutex != nullptr ? " locked" : ""));
            return true;
        });
    EXPECT_TRUE(m_console->Execute("custom = 1", false));
    EXPECT_EQ(seen, std::vector<std::string>{"custom = 1 locked"});
    m_console->SetCommandExecutor({});
    EXPECT_TRUE(m_console->Execute("custom = 2", false));
    EXPECT_EQ(Global("custom"), 2.0);
    EXPECT_EQ(seen.size(), 1u);
}

// A match's script state is the "VESK" context; its commands wait for the step boundary, the
// default context's run at once, and a command still waiting when the match ends is dropped.
TEST_F(ConsoleTest, TheScriptContextsCommandsWaitForTheStepBoundary)
{
    Velloc script("script");
    std::vector<std::function<void()>> boundary;
    const auto defer = [&boundary](std::function<void()> command)
    { boundary.push_back(std::move(command)); };
    ASSERT_TRUE(ScriptConsole::Attach(*m_console, script, "Ctrl+Grave", defer));
    ASSERT_EQ(m_console->GetContexts().size(), 1u);
    const Console::Context context = m_console->GetContexts()[0];
    EXPECT_EQ(context.name, "VESK");
    EXPECT_EQ(context.colour, 0xE1505050u);
    EXPECT_EQ(context.mutex, nullptr);
    EXPECT_FALSE(context.key.IsEmpty());

    m_console->SetCurrentContext(0);
    EXPECT_TRUE(m_console->Execute("stepped = 1", false));
    double stepped = 0.0;
    EXPECT_FALSE(script.GetNumber("stepped", stepped));  // not before the boundary
    EXPECT_TRUE(m_console->Execute("now = 3", true));    // the default context runs at once
    EXPECT_EQ(Global("now"), 3.0);
    ASSERT_EQ(boundary.size(), 1u);
    boundary[0]();
    EXPECT_TRUE(script.GetNumber("stepped", stepped));
    EXPECT_EQ(stepped, 1.0);

    EXPECT_TRUE(m_console->Execute("late = 1", false));
    ASSERT_EQ(boundary.size(), 2u);
    ScriptConsole::Detach(*m_console, script);
    boundary[1]();  // the match ended first: nothing runs
    double late = 0.0;
    EXPECT_FALSE(script.GetNumber("late", late));
    EXPECT_TRUE(m_console->GetContexts().empty());
    EXPECT_EQ(m_console->GetCurrentContext(), -1);

    // Without a key the executor still serves, but no context is registered.
    NewLines();
    EXPECT_FALSE(ScriptConsole::Attach(*m_console, script, "", defer));
    EXPECT_TRUE(m_console->GetContexts().empty());
    const std::vector<std::string> lines = NewLines();
    EXPECT_TRUE(
        std::any_of(lines.begin(), lines.end(),
                    [](const std::string& line) {
                        return line.ends_with(
                            "GAME -- Missing 'consoleKey_VESK' from application config file.");
                    }));
    ScriptConsole::Detach(*m_console, script);
}

TEST_F(ConsoleTest, HistoryKeepsDistinctCommandsNewestFirst)
{
    for (const char* command : {"a = 1", "a = 1", "b = 2", ""})
    {
        m_console->SetInputText(command);
        m_console->SubmitInput();
        EXPECT_EQ(m_console->GetInputText(), "");
    }
    EXPECT_EQ(m_console->GetHistory(), (std::deque<std::string>{"b = 2", "a = 1"}));

    // Down from a fresh state shows the oldest and then newer ones, Up older ones; both stop
    // at the ends.
    const struct
    {
        bool up;
        const char* shown;
    } steps[] = {
        {false, "a = 1"}, {false, "b = 2"}, {false, "b = 2"}, {true, "a = 1"}, {true, "a = 1"}};
    for (const auto& step : steps)
    {
        step.up ? m_console->HistoryUp() : m_console->HistoryDown();
        EXPECT_EQ(m_console->GetInputText(), step.shown);
    }
    // A submitted command starts afresh: Up shows the newest.
    m_console->SetInputText("c = 3");
    m_console->SubmitInput();
    m_console->HistoryUp();
    EXPECT_EQ(m_console->GetInputText(), "c = 3");

    // The 129th distinct command drops the oldest; input is cut to 512 characters.
    for (int i = 0; i < 128; ++i)
    {
        m_console->SetInputText("n = " + std::to_string(i));
        m_console->SubmitInput();
    }
    const std::deque<std::string> history = m_console->GetHistory();
    ASSERT_EQ(history.size(), Console::kMaxHistory);
    EXPECT_EQ(history.front(), "n = 127");
    EXPECT_EQ(history.back(), "n = 0");
    m_console->SetInputText(std::string(600, ' '));
    EXPECT_EQ(m_console->GetInputText().size(), Console::kMaxInputLength);
}

TEST_F(ConsoleTest, TabCyclesThroughTheKeywordsWithTheTypedBeginning)
{
    for (const char* keyword : {"Foo", "foobar", "FOOD", "fob", "zeta", "foo"})
    {
        m_console->AddKeyword(keyword);  // "foo" equals "Foo" ignoring case: not added
    }
    m_console->SetInputText("foo");
    const char* cycle[] = {"Foo", "foobar", "FOOD", "Foo"};
    for (const char* expected : cycle)
    {
        m_console->CompleteKeyword();
        EXPECT_EQ(m_console->GetInputText(), expected);
    }
    // Typing after a completion starts a new one from the new text.
    m_console->SetInputText("fob");
    m_console->CompleteKeyword();
    EXPECT_EQ(m_console->GetInputText(), "fob");
    m_console->SetInputText("q");
    m_console->CompleteKeyword();
    EXPECT_EQ(m_console->GetInputText(), "q");

    // The Lua functions of the global state were imported; "addkeyword" adds from Lua.
    m_console->SetInputText("addkey");
    m_console->CompleteKeyword();
    EXPECT_EQ(m_console->GetInputText(), "addkeyword");
    EXPECT_TRUE(m_console->Execute("addkeyword('quux')", true));
    m_console->SetInputText("qu");
    m_console->CompleteKeyword();
    EXPECT_EQ(m_console->GetInputText(), "quux");
    m_console->RemoveKeyword("QUUX");
    m_console->SetInputText("qu");
    m_console->CompleteKeyword();
    EXPECT_EQ(m_console->GetInputText(), "qu");
}

// A thread that holds the Lua mutex prints while a command waits for that mutex: the
// command's echo is out and the console is free, so neither waits for the other.
TEST_F(ConsoleTest, PrintingUnderTheLuaLockDoesNotDeadlockACommand)
{
    std::unique_lock<Plat::RecursiveMutex> lua(MTGlobalLua::GetMutex());
    std::thread command([this] { EXPECT_TRUE(m_console->Execute("fromThread = 5", true)); });
    bool echoed = false;
    while (!echoed)
    {
        for (const std::string& line : NewLines())
        {
            echoed = echoed || line == "]fromThread = 5";
        }
        std::this_thread::yield();
    }
    m_console->Print("printed while holding the Lua lock");
    lua.unlock();
    command.join();
    EXPECT_EQ(Global("fromThread"), 5.0);
}

TEST_F(ConsoleTest, StdinBridgeRunsEachLineAndWritesWhatItPrinted)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const std::string input = "x = 40 + 2\r\nprint(x)\n\nprint('no newline')";
    ASSERT_EQ(write(fds[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
    close(fds[1]);
    std::ostringstream out;
    {
        ConsoleStdinBridge bridge(fds[0]);
        size_t run = 0;
        while (!bridge.IsDone())
        {
            run += bridge.Pump(*m_console, out);
            std::this_thread::yield();
        }
        run += bridge.Pump(*m_console, out);
        EXPECT_EQ(run, 4u);
    }
    close(fds[0]);
    const std::string text = out.str();
    for (const char* expected : {"]x = 40 + 2\n", "]print(x)\n", "42\n", "no newline\n"})
    {
        EXPECT_NE(text.find(expected), std::string::npos) << expected << " in:\n" << text;
    }
    EXPECT_EQ(m_console->GetHistory().front(), "print('no newline')");
}

// Destroying the bridge while its input stays open ends the reader.
TEST_F(ConsoleTest, StdinBridgeStopsWithAnOpenInput)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    {
        ConsoleStdinBridge bridge(fds[0]);
        std::ostringstream out;
        EXPECT_EQ(bridge.Pump(*m_console, out), 0u);
        EXPECT_FALSE(bridge.IsDone());
    }
    close(fds[0]);
    close(fds[1]);
}
