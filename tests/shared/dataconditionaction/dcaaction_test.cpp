/*
 * Checks how actions, which are named lists of commands with arguments, are read from and written
 * to "ACTN" chunks, precached, held in a container and started. Input is made by hand with
 * ActionBytes or through WriteAction, and ReadBytes reads it into an action that must stay
 * unchanged when the read fails. Reading matches stored parameter names with the blueprints of the
 * fixture's database, so that database has to be alive. What ran is seen in m_record, which the
 * fixture's "record" function fills; "fx" and "wide" have no function.
 */
#include "shared/dataconditionaction/dcaaction.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "actionfixture.h"
#include "chunkbytes.h"
#include "engine/filesystem/chunky.h"
#include "shared/dataconditionaction/dcaactioncontainer.h"
#include "shared/dataconditionaction/dcadata.h"
#include "support/contentcapture.h"
#include "support/fatalmessage.h"

namespace
{
using dca::GetKey;
using dcatest::Bytes;

// A command as the file holds it: parameters carry their names and may be missing or stand in
// another order than the blueprint's. Reading turns them into arguments by blueprint position.
struct StoredCommand
{
    std::string name;
    std::vector<std::pair<std::string, std::string>> parameters;
    // Reaches the bytes from version 3 on; ActionBytes leaves it out of older layouts.
    float time = 0.0f;
};

// An "ACTN" chunk as a file of that version stores it (version 1: the name in the payload).
Bytes ActionBytes(uint32_t version, const std::string& name,
                  const std::vector<StoredCommand>& commands)
{
    // Written field by field and not with WriteAction, so that older versions and faulty contents
    // can be made. After the name come the command count and, for each command, its name, its
    // parameter count, the pairs of name and value, and the time.
    return dcatest::Write(
        [&](fs::Chunky& c)
        {
            c.WriteDataChunk(fs::ChunkId("ACTN"), version, fs::Chunky::kAnyReader,
                             version == 1 ? std::string() : name);
            fs::ByteStreamAdapter& out = c.GetAdapter();
            if (version == 1)
            {
                out.WriteString(name);
            }
            out.WriteUInt32(static_cast<uint32_t>(commands.size()));
            for (const StoredCommand& command : commands)
            {
                out.WriteString(command.name);
                out.WriteUInt32(static_cast<uint32_t>(command.parameters.size()));
                for (const auto& [parameter, value] : command.parameters)
                {
                    out.WriteString(parameter);
                    out.WriteString(value);
                }
                if (version >= 3)
                {
                    out.WriteFloat(command.time);
                }
            }
            c.PopChunk();
        });
}

bool ReadBytes(const Bytes& bytes, dca::Action& out)
{
    // Stays false unless ReadAction reports success, so a stream that never gets that far counts
    // as refused.
    bool read = false;
    dcatest::Read(bytes, [&](fs::Chunky& c) { read = dca::ReadAction(c, out); });
    return read;
}

Bytes WriteBytes(const dca::Action& action)
{
    return dcatest::Write([&](fs::Chunky& c) { dca::WriteAction(c, action); });
}

// Turns texts into arguments the way MakeCommand does. Only the arguments are kept, so the
// blueprint name does not matter: the three texts of an "fx" command go through here as well.
std::vector<dca::ActionCommand::Argument> Arguments(const std::vector<std::string>& texts)
{
    return dcatest::MakeCommand("record", texts).arguments;
}

using ActionReadTest = dcatest::CommandDatabaseTest;

TEST_F(ActionReadTest, StoredParametersLandAtTheBlueprintsPositions)
{
    // Where a parameter is not stored, the expected text is the blueprint's default: "spark",
    // "%where" or "1" for "fx". An empty `arguments` marks the "wide" case, which is checked apart
    // because the command has 130 of them.
    const struct
    {
        const char* what;
        uint32_t version;
        StoredCommand stored;
        const char* blueprint;
        std::vector<std::string> arguments;
        float time;
    } cases[] = {
        {"blueprint order",
         3,
         {"fx", {{"effect", "boom"}, {"marker", "muzzle"}, {"scale", "2"}}, 0.5f},
         "fx",
         {"boom", "muzzle", "2"},
         0.5f},
        {"version 2 has time 0",
         2,
         {"fx", {{"effect", "boom"}, {"marker", "muzzle"}, {"scale", "2"}}},
         "fx",
         {"boom", "muzzle", "2"},
         0.0f},
        {"another order, a default for the missing one",
         3,
         {"fx", {{"scale", "3"}, {"effect", "boom"}}, 1.0f},
         "fx",
         {"boom", "%where", "3"},
         1.0f},
        {"an unknown name is dropped and its position takes the default",
         3,
         {"fx", {{"effect", "boom"}, {"colour", "red"}, {"scale", "2"}}},
         "fx",
         {"boom", "%where", "2"},
         0.0f},
        {"names compare with case",
         3,
         {"fx", {{"Effect", "boom"}}},
         "fx",
         {"spark", "%where", "1"},
         0.0f},
        {"a value bound to a variable",
         3,
         {"fx", {{"marker", "%gun"}}},
         "fx",
         {"spark", "%gun", "1"},
         0.0f},
        {"the ambient layout",
         1,
         {"record", {{"bind", "yes"}, {"value", "a"}}},
         "record",
         {"a", "yes"},
         0.0f},
        {"the last position a command may mark", 3, {"wide", {{"w128", "x"}}}, "wide", {}, 0.0f},
    };
    for (const auto& c : cases)
    {
        dca::Action action;
        ASSERT_TRUE(ReadBytes(ActionBytes(c.version, "boom", {c.stored}), action)) << c.what;
        EXPECT_EQ(action.name, GetKey("boom")) << c.what;
        ASSERT_EQ(action.commands.size(), 1u) << c.what;
        const dca::ActionCommand& command = action.commands[0];
        EXPECT_EQ(command.bp, CommandBPDatabase::Instance()->FindCommandBP(c.blueprint)) << c.what;
        EXPECT_EQ(command.time, c.time) << c.what;
        if (c.arguments.empty())
        {
            ASSERT_EQ(command.arguments.size(), 130u) << c.what;
            // Positions count from 0, so "w128" is at index 127. The next one, "w129", is refused
            // in the test of damaged input.
            EXPECT_EQ(command.arguments[127].value, GetKey("x")) << c.what;
            continue;
        }
        EXPECT_EQ(command.arguments, Arguments(c.arguments)) << c.what;
    }
}

TEST_F(ActionReadTest, AnUnknownCommandGetsAPlaceholderThatKeepsItsValues)
{
    dca::Action action;
    // The stored names "a" and "b" are not kept: the placeholder names its parameters by position,
    // and the values stay in stored order.
    ASSERT_TRUE(ReadBytes(ActionBytes(3, "odd", {{"ghost", {{"a", "1"}, {"b", "%v"}}}}), action));
    const std::shared_ptr<const CommandBP> bp =
        CommandBPDatabase::Instance()->FindCommandBP("ghost");
    ASSERT_NE(bp, nullptr);
    EXPECT_EQ(action.commands[0].bp, bp);
    EXPECT_EQ(bp->help, kPlaceholderHelp);
    ASSERT_EQ(bp->parameters.size(), 2u);
    EXPECT_EQ(bp->parameters[1].name, "Parameter 1");
    EXPECT_EQ(action.commands[0].arguments, Arguments({"1", "%v"}));
    // Written under the placeholder's names, the values read back alike.
    dca::Action again;
    // The first read put the placeholder into the database. The second one finds "ghost" there,
    // matches "Parameter 0" and "Parameter 1" by name and ends up with the same blueprint, which
    // makes the two actions equal.
    ASSERT_TRUE(ReadBytes(WriteBytes(action), again));
    EXPECT_EQ(again, action);
}

TEST(ActionRead, WithoutACommandDatabaseTheCommandGetsAFreePlaceholder)
{
    // A plain TEST, so no fixture makes a database here; the tests that ran before must have
    // released theirs.
    ASSERT_EQ(CommandBPDatabase::Instance(), nullptr);
    dca::Action action;
    ASSERT_TRUE(ReadBytes(ActionBytes(3, "odd", {{"ghost", {{"a", "1"}}, 2.0f}}), action));
    ASSERT_NE(action.commands[0].bp, nullptr);
    EXPECT_STREQ(action.commands[0].GetName(), "ghost");
    EXPECT_EQ(action.commands[0].bp->help, kPlaceholderHelp);
    EXPECT_EQ(action.commands[0].time, 2.0f);
}

TEST_F(ActionReadTest, DamagedOrOversizedInputIsRefusedAndLeavesTheActionUnchanged)
{
    const std::string long128(128, 'x');
    // The same valid name 129 times: the number of stored parameters has a limit of its own, even
    // if they would all fall on position 0.
    const std::vector<std::pair<std::string, std::string>> many(129, {"effect", "v"});
    // Announces 1000 commands, but only four more bytes follow, so the count has to be held
    // against what the chunk contains.
    const Bytes countBeyondBytes = dcatest::Write(
        [](fs::Chunky& c)
        {
            c.WriteDataChunk(fs::ChunkId("ACTN"), 3, fs::Chunky::kAnyReader, "big");
            c.GetAdapter().WriteUInt32(1000);
            c.GetAdapter().WriteUInt32(0);
            c.PopChunk();
        });
    // Here count and contents agree: the loop includes the limit and so writes kMaxActionCommands
    // + 1 complete commands. The refusal can then not come from missing bytes.
    const Bytes tooManyCommands = dcatest::Write(
        [](fs::Chunky& c)
        {
            c.WriteDataChunk(fs::ChunkId("ACTN"), 3, fs::Chunky::kAnyReader, "big");
            c.GetAdapter().WriteUInt32(dca::kMaxActionCommands + 1);
            for (uint32_t i = 0; i <= dca::kMaxActionCommands; ++i)
            {
                c.GetAdapter().WriteString("");
                c.GetAdapter().WriteUInt32(0);
                c.GetAdapter().WriteFloat(0.0f);
            }
            c.PopChunk();
        });
    // The texts with a zero byte are given their lengths, 5 and 3, because a std::string made from
    // the literal alone would end at the zero byte.
    const struct
    {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"a command count beyond the bytes", countBeyondBytes},
        {"more commands than an action may hold", tooManyCommands},
        {"129 parameters", ActionBytes(3, "boom", {{"fx", many}})},
        {"a parameter position beyond 128", ActionBytes(3, "boom", {{"wide", {{"w129", "x"}}}})},
        {"a value of 128 bytes", ActionBytes(3, "boom", {{"fx", {{"effect", long128}}}})},
        {"a command name of 128 bytes", ActionBytes(3, "boom", {{long128, {}}})},
        {"a name of 128 bytes", ActionBytes(3, long128, {})},
        {"an ambient name of 128 bytes", ActionBytes(1, long128, {})},
        {"a value holding a zero byte",
         ActionBytes(3, "boom", {{"fx", {{"effect", std::string("bo\0om", 5)}}}})},
        {"a command name holding a zero byte",
         ActionBytes(3, "boom", {{std::string("f\0x", 3), {}}})},
        {"a name holding a zero byte", ActionBytes(3, std::string("bo\0om", 5), {})},
        {"an unknown version", ActionBytes(4, "boom", {})},
        {"no bytes", {}},
    };
    // A filled action, so a reader that clears or partly fills its output before it fails is
    // noticed.
    const dca::Action before = dcatest::MakeAction("kept", {dcatest::RecordCommand("a")});
    for (const auto& c : cases)
    {
        dca::Action action = before;
        EXPECT_FALSE(ReadBytes(c.bytes, action)) << c.what;
        EXPECT_EQ(action, before) << c.what;
    }
}

TEST_F(ActionReadTest, WriteAndReadRoundTripAndEveryTruncationFails)
{
    const dca::Action action = dcatest::MakeAction(
        "volley", {dcatest::MakeCommand("fx", {"boom", "%gun", "2"}, 0.25f),
                   dcatest::RecordCommand("a"), dcatest::MakeCommand("record", {"", "no"}, 3.0f)});
    const Bytes bytes = WriteBytes(action);
    dca::Action read;
    ASSERT_TRUE(ReadBytes(bytes, read));
    EXPECT_EQ(read, action);
    // Writing what was read must give the same bytes, which also catches a difference that
    // comparing the actions would miss.
    EXPECT_EQ(WriteBytes(read), bytes);
    // The cuts run from 0 to size - 1 bytes, so a cut inside a length, a text or the last time
    // value is tried as well. The full length is left out because it reads successfully.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        dca::Action kept;
        EXPECT_FALSE(
            ReadBytes(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)), kept))
            << "cut at " << cut;
        EXPECT_EQ(kept, dca::Action()) << "cut at " << cut;
    }
}

TEST_F(ActionReadTest, PrecacheLogsEachFailingCommand)
{
    const dca::Action action = dcatest::MakeAction(
        "volley", {dcatest::RecordCommand("a"), dcatest::MakeCommand("fx", {"boom", "", "1"}),
                   dcatest::RecordCommand("b")});
    EXPECT_TRUE(dca::PrecacheAction(action, "model.rgm"));  // "fx" has no function
    // The fixture's function returns this from Precache, so from here on both "record" commands
    // fail.
    m_record.precacheResult = false;
    testsupport::ContentCapture content;
    // Precaching goes on after a failure: two messages are expected for the two "record" commands,
    // and "fx" between them adds none.
    EXPECT_FALSE(dca::PrecacheAction(action, "model.rgm"));
    EXPECT_EQ(content.Count("[6] model.rgm: Failure while precaching command <record> from "
                            "action <volley>"),
              2u);
    EXPECT_EQ(content.Count("ERROR"), 2u);
}

using ActionContainerTest = dcatest::CommandDatabaseTest;

TEST_F(ActionContainerTest, StartActionRunsTheNamedActionWithItsData)
{
    dca::ActionContainer actions;
    // "fx" stands between two recorded commands to show that a command without a function is
    // passed over and does not stop those after it.
    actions.Add(dcatest::MakeAction(
        "hit", {dcatest::RecordCommand("a"), dcatest::MakeCommand("fx", {"boom", "", "1"}),
                dcatest::RecordCommand("c")}));
    dca::DataBP bp;
    bp.BuildRuntimeTables();
    dca::Data data(bp);
    dcatest::TestContext context;

    // An unknown name and the invalid key are both answered with false; the values checked below
    // show that neither ran a command.
    EXPECT_FALSE(actions.StartAction(GetKey("miss"), context, &data, 0.0f));
    EXPECT_FALSE(actions.StartAction(dca::Key::INVALID, context, &data, 0.0f));
    EXPECT_TRUE(actions.StartAction(GetKey("hit"), context, &data, 0.0f));
    EXPECT_EQ(m_record.values, (std::vector<dca::Key>{GetKey("a"), GetKey("c")}));
    EXPECT_EQ(m_record.data, (std::vector<dca::Data*>{&data, &data}));
    EXPECT_EQ(context.GetRunningCount(), 0u);  // nothing left to run

    // Started with a delay, the commands wait for the context's update.
    EXPECT_TRUE(actions.StartAction(GetKey("hit"), context, nullptr, 0.5f));
    // Still the two values of the first start, although StartAction has already returned true.
    EXPECT_EQ(m_record.values.size(), 2u);
    // A step of 1.0 goes past the delay of 0.5, so both recorded commands run in this one update.
    context.Update(1.0f);
    EXPECT_EQ(m_record.values.size(), 4u);
    EXPECT_EQ(m_record.data.back(), nullptr);
}

TEST_F(ActionContainerTest, EditsCopyDeeplyAndRefuseIndicesOutside)
{
    dca::ActionContainer actions;
    // The name "one" is there twice on purpose: Find gives the first index, 0, and duplicates are
    // not refused.
    actions.Assign({dcatest::MakeAction("one", {dcatest::RecordCommand("a")}),
                    dcatest::MakeAction("two", {}), dcatest::MakeAction("one", {})});
    EXPECT_EQ(actions.GetCount(), 3u);
    EXPECT_EQ(actions.Find(GetKey("one")), 0);
    EXPECT_EQ(actions.Find(GetKey("two")), 1);
    EXPECT_EQ(actions.Find(GetKey("three")), -1);

    dca::ActionContainer copy = actions;
    // The address is kept for two checks: the copy must hold its own actions, and editing the copy
    // must not move those of the original.
    const dca::Action* first = &actions.Get(0);
    EXPECT_EQ(copy, actions);
    EXPECT_NE(&copy.Get(0), first);
    // The copy goes from one, two, one to three, two, one. Removing index 1 then closes the gap
    // and leaves three, one, so the second "one" is found at 1.
    copy.Replace(0, dcatest::MakeAction("three", {}));
    copy.Remove(1);
    EXPECT_EQ(copy.GetCount(), 2u);
    EXPECT_EQ(copy.Find(GetKey("three")), 0);
    EXPECT_EQ(copy.Find(GetKey("one")), 1);
    EXPECT_EQ(actions.Get(0).commands.size(), 1u);
    EXPECT_EQ(&actions.Get(0), first);
    copy = actions;
    EXPECT_EQ(copy, actions);

    const std::string message = "Invalid index for ActionContainer.";
    // Valid indices are 0 to 2, so 3 is the first one past the end. Get, Remove and Replace share
    // one message, and the count checked afterwards shows that the refused edits changed nothing.
    EXPECT_EQ(testsupport::FatalMessageOf([&] { actions.Get(3); }), message);
    EXPECT_EQ(testsupport::FatalMessageOf([&] { actions.Get(-1); }), message);
    EXPECT_EQ(testsupport::FatalMessageOf([&] { actions.Remove(3); }), message);
    EXPECT_EQ(testsupport::FatalMessageOf([&] { actions.Replace(5, dca::Action()); }), message);
    EXPECT_EQ(actions.GetCount(), 3u);
}

TEST_F(ActionContainerTest, ChunkRoundTripsSkipsForeignChunksAndRefusesDamage)
{
    dca::ActionContainer actions;
    actions.Add(dcatest::MakeAction("one", {dcatest::RecordCommand("a")}));
    // "fx" is only the value text of a "record" command here, not the command of that name.
    actions.Add(dcatest::MakeAction("two", {dcatest::RecordCommand("fx", true),
                                            dcatest::MakeCommand("fx", {"b", "%c", "2"}, 1.0f)}));
    const Bytes bytes = dcatest::Write([&](fs::Chunky& c) { actions.WriteToChunk(c); });
    dca::ActionContainer read;
    dcatest::Read(bytes, [&](fs::Chunky& c) { EXPECT_TRUE(read.ReadFromChunk(c)); });
    EXPECT_EQ(read, actions);
    EXPECT_EQ(dcatest::Write([&](fs::Chunky& c) { read.WriteToChunk(c); }), bytes);

    const dca::ActionContainer before = read;
    // Reading appends, so `read` starts with two actions and must still hold just those after a
    // cut, even one that comes after the first action is complete.
    for (size_t cut = 0; cut < bytes.size(); ++cut)
    {
        const Bytes part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        dcatest::Read(part, [&](fs::Chunky& c) { EXPECT_FALSE(read.ReadFromChunk(c)); });
        EXPECT_EQ(read, before) << "cut at " << cut;
    }

    // Foreign chunks are passed over; an action of a version this reader does not know
    // refuses the folder. The actions read are appended.
    auto folder = [&](uint32_t unknownVersion)
    {
        return dcatest::Write(
            [&](fs::Chunky& c)
            {
                c.WriteFolderChunk(fs::ChunkId("ACTC"), 1);
                c.WriteDataChunk(fs::ChunkId("JUNK"), 1);
                c.GetAdapter().WriteUInt32(77);
                c.PopChunk();
                dca::WriteAction(c, actions.Get(0));
                if (unknownVersion != 0)
                {
                    c.WriteDataChunk(fs::ChunkId("ACTN"), unknownVersion, fs::Chunky::kAnyReader,
                                     "future");
                    c.GetAdapter().WriteUInt32(0);
                    c.PopChunk();
                }
                c.PopChunk();
            });
    };
    dcatest::Read(folder(0), [&](fs::Chunky& c) { EXPECT_TRUE(read.ReadFromChunk(c)); });
    // The two actions from before and the one in the folder; the "JUNK" chunk adds none.
    ASSERT_EQ(read.GetCount(), 3u);
    EXPECT_EQ(read.Get(2), actions.Get(0));
    dcatest::Read(folder(9), [&](fs::Chunky& c) { EXPECT_FALSE(read.ReadFromChunk(c)); });
    // The folder is empty, so its version 2 is the only thing that sets it apart from an accepted
    // one.
    const dcatest::Bytes newerFolder = dcatest::Write(
        [](fs::Chunky& c)
        {
            c.WriteFolderChunk(fs::ChunkId("ACTC"), 2);
            c.PopChunk();
        });
    dcatest::Read(newerFolder, [&](fs::Chunky& c) { EXPECT_FALSE(read.ReadFromChunk(c)); });
    // Neither refused folder added an action, not even the one that stood before the unknown
    // version.
    EXPECT_EQ(read.GetCount(), 3u);
}
}  // namespace
