// actionmake: descriptions read into actions, the ".action" files written from them and read
// back, and the refusals of bad descriptions.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actiondescription.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "support/tempfolder.h"

namespace
{
// The three commands differ on purpose: one takes a text and a number, one takes a value starting
// with '%', and one has neither time nor arguments. The round-trip test uses this text both
// directly and as the content of a description file.
constexpr const char* kWalk = R"(
name = "walk"
commands = {
    { command = "animator_set_variable", time = 0,
      args = { { name = "variable", value = "Walking" }, { name = "value", value = 1 } } },
    { command = "animator_play", time = 0.25, args = { { name = "speed", value = "%Velocity" } } },
    { command = "animator_stop" },
}
)";

// Lists a command's arguments as "parameter=value", pairing parameter i of its bp with argument i.
// The command therefore needs a bp and at least one argument per parameter. The order is that of
// the bp, which is how the test below sees where each argument landed.
std::vector<std::string> Strings(const dca::ActionCommand& command)
{
    std::vector<std::string> texts;
    for (size_t i = 0; i < command.bp->parameters.size(); ++i)
    {
        texts.push_back(command.bp->parameters[i].name + "=" +
                        dca::GetString(command.arguments[i].value));
    }
    return texts;
}

TEST(ActionMake, DescriptionRoundTripsThroughTheFile)
{
    dca::Action action;
    std::string error;
    // This runs before the test creates its CommandBPDatabase, and the parameters come out in the
    // order the description gives them.
    ASSERT_TRUE(actionmake::ReadDescription(kWalk, "walk.lua", action, error)) << error;
    EXPECT_EQ(action.name, dca::GetKey("walk"));
    ASSERT_EQ(action.commands.size(), 3u);
    EXPECT_STREQ(action.commands[0].GetName(), "animator_set_variable");
    // The number 1 of the description is held as the text "1".
    EXPECT_EQ(Strings(action.commands[0]),
              (std::vector<std::string>{"variable=Walking", "value=1"}));
    EXPECT_EQ(action.commands[1].time, 0.25f);
    // The key is made from the name without its '%'; a plain text such as "Walking" leaves the
    // variable INVALID.
    EXPECT_EQ(action.commands[1].arguments[0].variable, dca::GetKey("Velocity"));
    EXPECT_EQ(action.commands[0].arguments[0].variable, dca::Key::INVALID);
    EXPECT_TRUE(action.commands[2].arguments.empty());

    // Read back against a database that knows the commands (parameters in another order):
    // every argument lands on its parameter.
    testsupport::TempFolder data;
    // The first command lists value before variable, the reverse of kWalk. Matching by position
    // would give "value=Walking", so only matching by name passes.
    data.Write("config/CommandBPDatabase.lua", R"(CommandBPDatabase = {
        { name = "animator_set_variable", parameters = { { name = "value" }, { name = "variable" } } },
        { name = "animator_play", parameters = { { name = "speed", default = "1" } } },
        { name = "animator_stop" },
    })");
    ASSERT_TRUE(CommandBPDatabase::Create((data.Path() + "/").c_str()));
    const std::vector<uint8_t> bytes = actionmake::BuildActionFile(action);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky reader(stream);
    dca::Action back;
    ASSERT_TRUE(dca::ReadAction(reader, back));
    EXPECT_EQ(back.name, action.name);
    ASSERT_EQ(back.commands.size(), 3u);
    EXPECT_EQ(Strings(back.commands[0]), (std::vector<std::string>{"value=1", "variable=Walking"}));
    // The file keeps the '%' in the text, and reading it sets the variable key again.
    EXPECT_EQ(Strings(back.commands[1]), (std::vector<std::string>{"speed=%Velocity"}));
    EXPECT_EQ(back.commands[1].arguments[0].variable, dca::GetKey("Velocity"));
    EXPECT_EQ(back.commands[1].time, 0.25f);
    CommandBPDatabase::Release();

    // The tool's two steps: the file is made, and --check reads it back.
    testsupport::TempFolder out;
    const std::string description = out.Write("src/walk.lua", kWalk);
    ASSERT_TRUE(actionmake::MakeActionFile(description, out.File("walk.action"), error)) << error;
    std::vector<std::string> failures;
    // The count is of ".action" files looked at: src/walk.lua lies in the same folder and is not
    // counted.
    EXPECT_EQ(actionmake::CheckFolder(out.Path(), failures), 1u);
    // The streamed part of a gtest check is evaluated only when the check fails, so front() is not
    // called on an empty list.
    EXPECT_TRUE(failures.empty()) << failures.front();

    // A damaged file is reported with its path; the others still pass.
    const std::string whole = testsupport::ReadFile(out.File("walk.action"));
    // Losing the last 6 bytes leaves the start of the file intact, so the damage shows only when
    // the reader comes to the end.
    out.Write("sub/cut.action", whole.substr(0, whole.size() - 6));
    // The upper-case extension and the subfolder check that the search ignores case and goes down
    // into folders.
    out.Write("sub/junk.ACTION", "not a chunk file");
    // Files that fail are counted too: walk, cut and junk make 3, of which 2 are reported.
    EXPECT_EQ(actionmake::CheckFolder(out.Path(), failures), 3u);
    ASSERT_EQ(failures.size(), 2u);
    EXPECT_NE(failures[0].find("cut.action: "), std::string::npos) << failures[0];
    EXPECT_NE(failures[1].find("junk.ACTION: "), std::string::npos) << failures[1];
}

TEST(ActionMake, BadDescriptionsAreRefusedAndWriteNothing)
{
    struct Case
    {
        // A std::string rather than a pointer, because the case with a name of 128 letters builds
        // its text at run time.
        std::string text;
        const char* message;  // a part of the error
    };
    const Case cases[] = {
        {"commands = { { command = 'a' } }", "'name' must be a text"},
        {"name = 'x'", "'commands' must be a list"},
        {"name = 'x' commands = {}", "'commands' must hold 1 to 4096"},
        {"name = 'x' commands = { { command = 'a' }, extra = 1 }", "must be a list"},
        {"name = 'x' commands = { { command = 'a', colour = 1 } }",
         "command 1: unknown field 'colour'"},
        {"name = 'x' commands = { { time = 1 } }", "command 1: 'command' must be a text"},
        {"name = 'x' commands = { { command = 'a', time = -1 } }",
         "command 1 (a): 'time' must be a number"},
        {"name = 'x' commands = { { command = 'a', args = { { name = 'p' } } } }",
         "command 1 (a) argument 1: 'value' must be a text or a number"},
        {"name = 'x' commands = { { command = 'a', args = { { name = 'p', value = '1' },"
         " { name = 'p', value = '2' } } } }",
         "argument 2: the name 'p' is given twice"},
        {"name = '" + std::string(128, 'n') + "' commands = { { command = 'a' } }",
         "'name' must be"},
        {"name = 'x' commands = { { command = 'a' } ", "'}' expected"},
        {"os.exit(1)", ""},
    };
    testsupport::TempFolder out;
    for (const Case& c : cases)
    {
        dca::Action action;
        // A marker value: a refused description must leave the caller's action as it was.
        action.name = dca::GetKey("untouched");
        std::string error;
        EXPECT_FALSE(actionmake::ReadDescription(c.text, "bad.lua", action, error)) << c.text;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.text << " -> " << error;
        // An empty message is found in any text, so for "os.exit(1)" this line is what demands a
        // reason. Were that call carried out, the test program itself would end.
        EXPECT_FALSE(error.empty()) << c.text;
        EXPECT_EQ(action.name, dca::GetKey("untouched"));

        const std::string description = out.Write("bad.lua", c.text);
        EXPECT_FALSE(actionmake::MakeActionFile(description, out.File("bad.action"), error));
        // rfind from position 0 can match only at the start, so the error has to begin with the
        // description's path.
        EXPECT_EQ(error.rfind(description, 0), 0u) << error;
        // All cases share one folder and one output name, so a file left by one case would fail
        // the following ones as well.
        EXPECT_FALSE(std::filesystem::exists(out.File("bad.action"))) << c.text;
    }
}
}  // namespace
