/*
 * Checks how a command blueprint database is loaded from Lua text, shared by counted uses and
 * linked to the functions that carry out its commands. The tests make a TempDatabase from a short
 * script and work on the database through it. Functions are registered by command name: the
 * database takes them over, puts a FunctionRemap around one whose parameters are ordered
 * otherwise, and deletes them when they are replaced, unregistered or released. RecordingFunction
 * notes its calls and, where asked, its own deletion.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dcacommandtest.h"
#include "engine/util/dcakey.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcacontext.h"

namespace
{
using dca::GetKey;
using dca::Key;
using dcatest::Call;
using dcatest::RecordingFunction;
using dcatest::TempDatabase;
using dcatest::TraceCapture;

// A context of the name "TestContext".
struct TestContext : testsupport::PlainContext
{
    TestContext() : PlainContext("TestContext") {}
};

// A blueprint without a name gives an empty string, so its position stays visible in the result.
std::vector<std::string> Names(const CommandBPDatabase& database)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < database.GetBlueprintCount(); ++i)
    {
        names.push_back(database.GetBlueprint(i).name);
    }
    return names;
}

TEST(CommandBPDatabaseLoad, ReadsTheArrayInFileOrderAndSkipsWhatIsNoCommand)
{
    // Starts without blueprints, so the names below come from LoadText alone.
    TempDatabase database("CommandBPDatabase = {}");
    TraceCapture trace;
    ASSERT_TRUE(database->LoadText(R"(
CommandBPDatabase = {
    { name = "zeta", help = "Last letter.",
      parameters = {
          { name = "b", help = "B", default = "%v", values = { "x", 2, extra = "z", "y" },
            value_type = "t", value_browsepath = "p", value_browsepath_locale = "l",
            value_browsepath_final = "f" },
          "notatable",
          { name = "a" },
      } },
    { name = "alpha" },
    "loose",
    extra = { name = "mapped" },
    { help = "nameless", parameters = { { name = "ignored" } } },
    { name = "mid", parameters = { { name = "only" }, named = { name = "dropped" } } },
}
)",
                                   "test.lua"));
    // The nameless table keeps a place, while the string "loose" and the keyed entry "extra" take
    // none. So "mid" is at index 3 although it is the fifth item of the Lua array.
    EXPECT_EQ(Names(*database), (std::vector<std::string>{"zeta", "alpha", "", "mid"}));

    const CommandBP& zeta = database->GetBlueprint(0);
    EXPECT_EQ(zeta.help, "Last letter.");
    ASSERT_EQ(zeta.parameters.size(), 3u);
    // The number 2 in the values is read as the text "2", and the keyed "z" is left out without
    // disturbing the order of the others.
    const CommandParameterBP expected{"b", "B", "%v", {"x", "2", "y"}, "t", "p", "l", "f"};
    EXPECT_EQ(zeta.parameters[0], expected);
    // A parameter entry that is no table keeps its position, empty.
    EXPECT_EQ(zeta.parameters[1], CommandParameterBP{});
    EXPECT_EQ(zeta.parameters[2].name, "a");
    // Without a name nothing else is read.
    EXPECT_EQ(database->GetBlueprint(2), CommandBP{});
    ASSERT_EQ(database->GetBlueprint(3).parameters.size(), 1u);

    // Section numbers are Lua's own, counted from 1: '3' is the string "loose".
    for (const char* line :
         {"CommandBPDatabase : [test.lua] CommandBPDatabase has an invalid section called '3'.",
          "CommandBPDatabase : [test.lua] CommandBPDatabase has an invalid section called "
          "'extra'.",
          "CommandBPDatabase : [test.lua] values has an invalid section called 'extra'.",
          "CommandBPDatabase : [test.lua] parameters has an invalid section called 'named'."})
    {
        EXPECT_EQ(trace.Count(line), 1u) << line;
    }
    // Two lookups give the same blueprint object, and names compare with case.
    EXPECT_EQ(database->FindCommandBP("mid"), database->FindCommandBP("mid"));
    EXPECT_EQ(database->FindCommandBP("Mid"), nullptr);
}

TEST(CommandBPDatabaseLoad, ArrayOrderIsNumericNotTextual)
{
    std::string text = "CommandBPDatabase = {\n";
    std::vector<std::string> expected;
    // The names fall from c12 to c1. Neither sorting by name nor comparing the Lua indices as
    // text, where "10" comes before "2", would give the expected order.
    for (int i = 12; i >= 1; --i)
    {
        text += "  { name = \"c" + std::to_string(i) + "\" },\n";
        expected.push_back("c" + std::to_string(i));
    }
    text += "}\n";
    TempDatabase database(text.c_str());
    EXPECT_EQ(Names(*database), expected);
}

TEST(CommandBPDatabaseLoad, FailuresAreTracedAndChangeNothing)
{
    TempDatabase database("CommandBPDatabase = { { name = \"kept\" } }");
    // os.exit has to fail inside the script just as error('broken') does; if it reached the real
    // function, it would end the test program.
    const struct
    {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"not Lua", "CommandBPDatabase = {", "is not a proper .lua file."},
        {"a run-time error", "error('broken')", "is not a proper .lua file."},
        {"no operating system access", "os.exit(1)", "is not a proper .lua file."},
        {"no table", "Other = {}", "does not contain [CommandBPDatabase]."},
        {"not a table", "CommandBPDatabase = 5", "does not contain [CommandBPDatabase]."},
    };
    for (const auto& c : cases)
    {
        // A fresh capture for each case, since several cases expect the same message and each must
        // trace it once.
        TraceCapture trace;
        EXPECT_FALSE(database->LoadText(c.text, "bad.lua")) << c.what;
        EXPECT_EQ(trace.Count(c.message), 1u) << c.what;
        EXPECT_EQ(Names(*database), (std::vector<std::string>{"kept"})) << c.what;
    }
    EXPECT_FALSE(database->Load("/nonexistent/CommandBPDatabase.lua"));
    EXPECT_FALSE(database->LoadText(nullptr, "null.lua"));
}

TEST(CommandBPDatabaseLifetime, CreateAndReleaseAreCounted)
{
    // A folder without the file, or with a broken one, makes no database.
    TempDatabase broken("CommandBPDatabase = 1", false);
    EXPECT_EQ(CommandBPDatabase::Instance(), nullptr);
    EXPECT_FALSE(CommandBPDatabase::Create("/nonexistent/folder/"));
    EXPECT_EQ(CommandBPDatabase::Instance(), nullptr);
    CommandBPDatabase::Release();  // at 0: nothing

    TempDatabase database;
    CommandBPDatabase* first = CommandBPDatabase::Instance();
    ASSERT_NE(first, nullptr);
    // While a database is alive the folder does not matter: the call only adds a use, which makes
    // two. The first Release below therefore keeps the database and the second ends it.
    EXPECT_TRUE(CommandBPDatabase::Create("/nonexistent/folder/"));  // a later use
    EXPECT_EQ(CommandBPDatabase::Instance(), first);
    CommandBPDatabase::Release();
    EXPECT_EQ(CommandBPDatabase::Instance(), first);
    CommandBPDatabase::Release();
    EXPECT_EQ(CommandBPDatabase::Instance(), nullptr);
}

TEST(CommandBPDatabasePlaceholder, NamesItsParametersByPosition)
{
    TempDatabase database;
    const auto bp = database->AddPlaceholder("missing", 3);
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(bp->help, kPlaceholderHelp);
    ASSERT_EQ(bp->parameters.size(), 3u);
    EXPECT_EQ(bp->parameters[0].name, "Parameter 0");
    EXPECT_EQ(bp->parameters[2].name, "Parameter 2");
    // The placeholder is a full member of the database: the lookup gives the very object that
    // AddPlaceholder returned.
    EXPECT_EQ(database->FindCommandBP("missing"), bp);
    EXPECT_EQ(database->GetBlueprintCount(), 4u);  // after the file's
    // A negative count is taken as no parameters.
    EXPECT_TRUE(MakePlaceholderCommandBP("none", -1)->parameters.empty());
}

constexpr const char* kRemapText = R"(
CommandBPDatabase = {
    { name = "spawn", parameters = { { name = "effect" }, { name = "marker" }, { name = "scale" } } },
    { name = "same", parameters = { { name = "effect" } } },
}
)";

TEST(CommandBPDatabaseRegister, ReorderedParametersAreRemappedToTheFunctionsOwnIndex)
{
    TempDatabase database(kRemapText);
    std::vector<Call> calls;
    // The function's order, plus a parameter the blueprint lacks; "scale" is never read.
    auto* function = new RecordingFunction({"marker", "effect", "colour"}, &calls);
    ASSERT_NE(database->RegisterFunction("spawn", function), 0);
    auto* remap = dynamic_cast<FunctionRemap*>(database->FindFunction("spawn"));
    ASSERT_NE(remap, nullptr);
    EXPECT_EQ(remap->GetFunction(), function);
    // Each table is indexed by a position on one side and holds the position on the other, or -1
    // where there is no partner. "effect" is 0 in the blueprint and 1 in the function, "marker" is
    // 1 and 0, while "scale" and "colour" exist on one side only.
    EXPECT_EQ(remap->GetBpToFunction(), (std::vector<int32_t>{1, 0, -1}));
    EXPECT_EQ(remap->GetFunctionToBp(), (std::vector<int32_t>{1, 0, -1}));
    // The wrapper shows the blueprint's parameters to its callers, so index 2 is "scale" and not
    // "colour". Index 3 is past the end and gives an empty name, not null.
    EXPECT_EQ(remap->GetParameterCount(), 3);
    EXPECT_STREQ(remap->GetParameterName(2), "scale");
    EXPECT_STREQ(remap->GetParameterName(3), "");

    // Arguments stored in blueprint order: effect, marker, scale.
    dca::ActionCommand command;
    command.bp = database->FindCommandBP("spawn");
    for (const char* text : {"smoke", "muzzle", "2"})
    {
        command.arguments.push_back({GetKey(text), Key::INVALID});
    }
    const dca::Action action{GetKey("fire"), {command}};
    TestContext context;
    // With a delay of 0 the command runs within this call, so no Update is needed before looking
    // at the calls.
    context.StartActionInstance(action, nullptr, 0.0f);
    ASSERT_EQ(calls.size(), 1u);
    // The function reads by its own positions: marker, effect, then colour, which has no stored
    // argument and comes out invalid.
    EXPECT_EQ(calls[0].arguments,
              (std::vector<Key>{GetKey("muzzle"), GetKey("smoke"), Key::INVALID}));

    // Byte options and the data-changing flag reach the wrapped function.
    remap->SetByteOption(1);
    EXPECT_EQ(function->byteOption, 1);
    // Shares no parameter name with the blueprint "same", yet the flag must still show on whatever
    // FindFunction returns.
    auto* modifying = new RecordingFunction({"other"}, &calls, true);
    ASSERT_NE(database->RegisterFunction("same", modifying), 0);
    EXPECT_TRUE(database->FindFunction("same")->ModifiesContext());

    // The same parameters by position: registered as they are.
    auto* plain = new RecordingFunction({"effect"}, &calls);
    // Replaces `modifying`, which the database deletes, so that pointer must not be used after
    // this.
    ASSERT_NE(database->RegisterFunction("same", plain), 0);
    EXPECT_EQ(database->FindFunction("same"), plain);
}

TEST(CommandBPDatabaseRegister, IdsDecideWhichRegistrationAnUnregisterRemoves)
{
    TempDatabase database(kRemapText);
    std::vector<Call> calls;
    int deleted = 0;
    // Unknown name: deleted, traced, 0.
    {
        TraceCapture trace;
        EXPECT_EQ(database->RegisterFunction(
                      "nothing", new RecordingFunction({"effect"}, &calls, false, &deleted)),
                  0);
        EXPECT_EQ(deleted, 1);
        EXPECT_EQ(trace.Count("CommandBPDatabase - Unable to register function [nothing] due to "
                              "missing CommandBP."),
                  1u);
        EXPECT_EQ(database->RegisterFunction("nothing", nullptr), 0);
    }
    auto* first = new RecordingFunction({"effect"}, &calls, false, &deleted);
    auto* second = new RecordingFunction({"effect"}, &calls, false, &deleted);
    const int32_t firstId = database->RegisterFunction("same", first);
    // A second registration under a name replaces the first and gets its own id. An owner still
    // holding the old id can then not remove the newer function by mistake.
    const int32_t secondId = database->RegisterFunction("same", second);
    EXPECT_NE(firstId, 0);
    EXPECT_NE(secondId, 0);
    EXPECT_NE(firstId, secondId);
    EXPECT_EQ(deleted, 2);  // the first, replaced
    EXPECT_EQ(database->GetFunctionCount(), 1u);

    // 0 is what a failed registration returns, so handing it back must do nothing.
    for (int32_t stale : {0, firstId})
    {
        database->UnregisterFunction("same", stale);
        EXPECT_EQ(database->FindFunction("same"), second) << stale;
    }
    database->UnregisterFunction("spawn", secondId);  // not registered
    database->UnregisterFunction("same", secondId);
    EXPECT_EQ(database->FindFunction("same"), nullptr);
    EXPECT_EQ(deleted, 3);

    // Releasing the database deletes what is still registered.
    ASSERT_NE(database->RegisterFunction(
                  "spawn", new RecordingFunction({"effect"}, &calls, false, &deleted)),
              0);
    // Released here while `deleted` is alive: it is declared after `database` and so is destroyed
    // before it, and the function counts its deletion through a pointer to it.
    CommandBPDatabase::Release();
    EXPECT_EQ(deleted, 4);
}
}  // namespace
