/*
 * Builds one clip command of each of the eight types, writes it as a chunk into an in-memory
 * stream and checks what the reader makes of those bytes. Save and Load are the two halves of the
 * round trip, and the cases below go through them for good, old, unknown and damaged chunks alike.
 * Commands are compared mainly by their written bytes, so equality rests on what Write puts out.
 * The sample commands stand in type order, and the cases use a type number as an index into them,
 * so that order has to hold.
 */
#include "shared/renderanim/clipcommands.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/ramstream.h"
#include "support/fuzzseeds.h"

namespace
{
using raclip::CmdBase;

// The inner scope ends the chunk writer before the stream's bytes are copied out, so nothing its
// destructor does can come after the copy. The result owns its bytes and outlives the stream.
std::vector<uint8_t> Save(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

// The lambda is not a command, so this call goes to the overload above and does not recurse.
std::vector<uint8_t> Save(const CmdBase& command)
{
    return Save([&](fs::Chunky& chunky) { command.Write(chunky); });
}

// Reads one command; `after` sees the reader once the command is read.
std::unique_ptr<CmdBase> Load(const std::vector<uint8_t>& bytes,
                              const std::function<void(fs::Chunky&)>& after = {})
{
    fs::RamStream stream;
    // ASSERT_TRUE would not compile here, since it returns without a value and this function
    // returns a pointer. A failed attach is therefore noted and the read goes on.
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    std::unique_ptr<CmdBase> command = ReadClipCommand(chunky);
    // An empty function tests false, so the default skips the call. The callback has to run here,
    // while the reader and its stream still exist, and it runs even when the command came back
    // null.
    if (after)
    {
        after(chunky);
    }
    return command;
}

// Twelve different values from -1.25 to 4.25 in steps of 0.5, so a swapped row and column or a
// shifted element shows up. All are exact in binary, which lets the cases compare them with ==.
// Element 11 lands in m[3][2] and is 4.25.
Math::Matrix43f SampleTransform()
{
    Math::Matrix43f m;
    for (int i = 0; i < 12; ++i)
    {
        m.m[i / 3][i % 3] = 0.5f * static_cast<float>(i) - 1.25f;
    }
    return m;
}

// One command of every type, in type order.
std::vector<std::unique_ptr<CmdBase>> EveryCommand()
{
    // The position in this list must equal the command's type number. A new type goes in at its
    // own number, not simply where there is room.
    std::vector<std::unique_ptr<CmdBase>> commands;
    commands.push_back(std::make_unique<raclip::SetEventCmd>(0.25f, dca::GetKey("footstep")));
    commands.push_back(std::make_unique<raclip::SetStateCmd>(0.5f, dca::GetKey("stance"),
                                                             dca::GetKey("crouched")));
    // The flag is 0 because 1 is what a first version chunk reads as; a flag lost on the way would
    // come back as 1 and be noticed.
    commands.push_back(
        std::make_unique<raclip::SetVariableCmd>(0.75f, dca::GetKey("speed"), -3.5f, 0));
    commands.push_back(
        std::make_unique<raclip::StartActionCmd>(1.0f, dca::GetKey("muzzle_flash"), 1, 77));
    commands.push_back(std::make_unique<raclip::StopActionCmd>(1.25f, 77));
    commands.push_back(std::make_unique<raclip::SetActionParameterCmd>(1.5f, dca::GetKey("colour"),
                                                                       dca::GetKey("red")));
    commands.push_back(
        std::make_unique<raclip::SetTargetTransform>(1.75f, dca::GetKey("aim"), SampleTransform()));
    commands.push_back(
        std::make_unique<raclip::SetTargetVisual>(2.0f, dca::GetKey("weapon"), 0xDEADBEEFu));
    return commands;
}

// Same class, time and members.
void ExpectSameCommand(const CmdBase& expected, const CmdBase& actual)
{
    // A fatal failure leaves this helper only, and the caller carries on. It has to come before
    // the switch, whose casts rely on both commands being of the same type.
    ASSERT_EQ(actual.GetType(), expected.GetType());
    EXPECT_EQ(actual.GetTime(), expected.GetTime());
    // Written forms are the members field by field.
    EXPECT_EQ(Save(actual), Save(expected)) << "type " << expected.GetType();
    // These two types are also compared through their getters, which would catch a member that
    // Write drops or alters the same way for both commands. The other types rest on the byte
    // comparison above.
    switch (expected.GetType())
    {
        case raclip::kCmdSetVariable:
        {
            const auto& e = static_cast<const raclip::SetVariableCmd&>(expected);
            const auto& a = static_cast<const raclip::SetVariableCmd&>(actual);
            EXPECT_EQ(a.GetVariable(), e.GetVariable());
            EXPECT_EQ(a.GetValue(), e.GetValue());
            EXPECT_EQ(a.GetFlag(), e.GetFlag());
            break;
        }
        case raclip::kCmdSetTargetTransform:
        {
            const auto& e = static_cast<const raclip::SetTargetTransform&>(expected);
            const auto& a = static_cast<const raclip::SetTargetTransform&>(actual);
            EXPECT_EQ(a.GetTarget(), e.GetTarget());
            for (int i = 0; i < 12; ++i)
            {
                EXPECT_EQ(a.GetTransform().m[i / 3][i % 3], e.GetTransform().m[i / 3][i % 3]);
            }
            break;
        }
        default:
            break;
    }
}

// A 'VARI' chunk of the first version: no flag byte.
std::vector<uint8_t> OldVariableChunk()
{
    // Written by hand because SetVariableCmd now writes version 2001. The payload is time,
    // reserved word, name length, six name bytes and value: 4 + 4 + 4 + 6 + 4 = 22 bytes.
    return Save(
        [](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("VARI", 2000, 2000);
            fs::ByteStreamAdapter& out = chunky.GetAdapter();
            out.WriteFloat(3.0f);
            out.WriteUInt32(0);
            out.WriteString("health");
            out.WriteFloat(0.5f);
            chunky.PopChunk();
        });
}

// An 'EVNT' chunk whose name has `length` bytes.
std::vector<uint8_t> EventWithNameLength(size_t length)
{
    return Save(raclip::SetEventCmd(1.0f, dca::GetKey(std::string(length, 'n'))));
}
}  // namespace

TEST(ClipCommands, EveryCommandWritesAndReadsBackAsItWas)
{
    const auto commands = EveryCommand();
    for (uint32_t type = 0; type < commands.size(); ++type)
    {
        const CmdBase& command = *commands[type];
        // Holds the list to type order, which the lookups by kCmdStartAction and kCmdSetState
        // below depend on.
        ASSERT_EQ(command.GetType(), type);
        std::unique_ptr<CmdBase> read = Load(Save(command),
                                             [](fs::Chunky& chunky)
                                             {
                                                 fs::Chunky::ChunkHeader next;
                                                 EXPECT_FALSE(chunky.PeekNextChunk(next))
                                                     << "the whole chunk is read";
                                             });
        ASSERT_NE(read, nullptr) << "type " << type;
        ExpectSameCommand(command, *read);
    }
    // The keys themselves come back: a state and the action's id.
    const auto read = Load(Save(*commands[raclip::kCmdStartAction]));
    // The loop has already asserted that this command reads back non-null, so the pointer is used
    // without another check.
    const auto& start = static_cast<const raclip::StartActionCmd&>(*read);
    EXPECT_EQ(start.GetAction(), dca::GetKey("muzzle_flash"));
    EXPECT_EQ(start.GetFlag(), 1);
    EXPECT_EQ(start.GetId(), 77u);
    const auto state = Load(Save(*commands[raclip::kCmdSetState]));
    EXPECT_EQ(static_cast<const raclip::SetStateCmd&>(*state).GetSecond(), dca::GetKey("crouched"));
}

TEST(ClipCommands, ChunkIdsVersionsAndTableRowsFollowTheTypes)
{
    // In type order too: one index picks the id, the sample command and the expected table row.
    const char* const ids[] = {"EVNT", "STAT", "VARI", "STAR", "STOP", "ACTP", "TART", "TARV"};
    const auto commands = EveryCommand();
    for (uint32_t type = 0; type < 8; ++type)
    {
        const fs::ChunkId id = fs::ChunkId::FromText(ids[type]);
        const std::vector<uint8_t> bytes = Save(*commands[type]);
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky chunky(stream);
        fs::Chunky::ChunkHeader header;
        ASSERT_TRUE(chunky.PeekNextChunk(header));
        EXPECT_EQ(header.GetId(), id) << ids[type];
        // The variable command alone carries the newer version, for its flag byte, yet its minimum
        // reader version stays 2000 like the rest.
        EXPECT_EQ(header.GetVersion(), type == raclip::kCmdSetVariable ? 2001u : 2000u);
        EXPECT_EQ(header.GetMinReaderVersion(), 2000);

        // The lookup returns a pointer into the table itself, so subtracting the table's start
        // gives the row; "VARI" must give 2.
        const raclip::RaclipCommandEntry* row = raclip::FindRaclipCommand(id.Value());
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row - raclip::RaclipCommandTable, static_cast<ptrdiff_t>(type));
    }
    // The row after the eight types has id 0. Looking up 0 must still give null and not that row.
    EXPECT_EQ(raclip::RaclipCommandTable[8].chunkId, 0u);
    EXPECT_EQ(raclip::FindRaclipCommand(0), nullptr);
    EXPECT_EQ(raclip::FindRaclipCommand(fs::ChunkId("EVNX").Value()), nullptr);
}

TEST(ClipCommands, VariableFlagIsOneInFirstVersionChunks)
{
    const auto read = Load(OldVariableChunk());
    ASSERT_NE(read, nullptr);
    const auto& variable = static_cast<const raclip::SetVariableCmd&>(*read);
    EXPECT_EQ(variable.GetTime(), 3.0f);
    EXPECT_EQ(variable.GetVariable(), dca::GetKey("health"));
    EXPECT_EQ(variable.GetValue(), 0.5f);
    EXPECT_EQ(variable.GetFlag(), 1);

    // Written now it carries its flag: one byte more than the first version.
    const raclip::SetVariableCmd unflagged(3.0f, dca::GetKey("health"), 0.5f, 0);
    // Name and value match the old chunk, so the flag is the one difference in size: 23 payload
    // bytes against 22.
    EXPECT_EQ(Save(unflagged).size(), OldVariableChunk().size() + 1);
    const auto again = Load(Save(unflagged));
    EXPECT_EQ(static_cast<const raclip::SetVariableCmd&>(*again).GetFlag(), 0);
}

TEST(ClipCommands, TargetTransformCarriesFortyEightBytesAfterTheName)
{
    const raclip::SetTargetTransform command(1.0f, dca::GetKey("aim"), SampleTransform());
    const std::vector<uint8_t> bytes = Save(command);
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    fs::Chunky chunky(stream);
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk("TART", 2000);
    // time, reserved, the name's length and its three bytes, twelve floats.
    EXPECT_EQ(header.GetSize(), 4u + 4u + 4u + 3u + 48u);
    fs::ByteStreamAdapter& in = chunky.GetAdapter();
    // Reads follow the written order, as each one moves the stream on. This one just steps over
    // the time.
    in.ReadFloat();
    EXPECT_EQ(in.ReadUInt32(), 0u) << "the reserved word is written 0";
    std::string name;
    in.ReadString(name);
    EXPECT_EQ(name, "aim");
    float transform[12];
    in.ReadArray(transform, 12);
    EXPECT_EQ(transform[11], SampleTransform().m[3][2]);
}

TEST(ClipCommands, UnknownOrMissingChunkReadsAsNullAndStaysUnread)
{
    const std::vector<uint8_t> unknown = Save(
        [](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("EVNX", 2000, 2000);
            chunky.GetAdapter().WriteFloat(1.0f);
            chunky.PopChunk();
        });
    const auto read = Load(unknown,
                           [](fs::Chunky& chunky)
                           {
                               fs::Chunky::ChunkHeader next;
                               ASSERT_TRUE(chunky.PeekNextChunk(next));
                               EXPECT_EQ(next.GetId(), fs::ChunkId("EVNX"));
                               // A second read has to meet the same chunk, which shows that the
                               // failed lookup did not consume it.
                               EXPECT_EQ(ReadClipCommand(chunky), nullptr)
                                   << "still there, still unknown";
                           });
    EXPECT_EQ(read, nullptr);

    const std::vector<uint8_t> empty = Save(
        [](fs::Chunky& chunky)
        {
            chunky.WriteFolderChunk("CLIP", 1);
            chunky.PopChunk();
        });
    fs::RamStream stream;
    ASSERT_TRUE(stream.Attach(empty.data(), empty.size()));
    fs::Chunky chunky(stream);
    // Enters the folder first, so that the command reader finds itself inside a folder with
    // nothing in it.
    chunky.ReadFolderChunk("CLIP", 1);
    EXPECT_EQ(ReadClipCommand(chunky), nullptr) << "no chunk left in the folder";
}

TEST(ClipCommands, MalformedChunksAreReadErrors)
{
    // A name of 1023 bytes fits its buffer; one of 1024 is refused, not cut.
    const auto fits = Load(EventWithNameLength(1023));
    ASSERT_NE(fits, nullptr);
    EXPECT_EQ(std::string(dca::GetString(static_cast<const raclip::SetEventCmd&>(*fits).GetEvent()))
                  .size(),
              1023u);
    // A name that is all there but too long raises the chunk reader's exception, while the cases
    // below, where the bytes run out, expect the stream's.
    EXPECT_THROW(Load(EventWithNameLength(1024)), fs::Chunky::Exception);

    // Every command cut short inside its chunk.
    for (const auto& command : EveryCommand())
    {
        std::vector<uint8_t> bytes = Save(*command);
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky chunky(stream);
        fs::Chunky::ChunkHeader header;
        ASSERT_TRUE(chunky.PeekNextChunk(header));
        // A container whose chunk says it is one byte shorter than what the reader needs.
        const std::vector<uint8_t> shorter = Save(
            [&](fs::Chunky& out)
            {
                // The version must be kept from the original header. Relabelled as 2000, the
                // variable chunk less one byte would have just the size of a complete first
                // version chunk, and no error would follow.
                out.WriteDataChunk(header.GetId(), header.GetVersion(), 2000);
                const size_t payload = header.GetSize() - 1;
                // The payload is the last GetSize() bytes of the container, because nothing was
                // written after it. Copying from there drops its final byte: the transform's 63
                // bytes become 62.
                out.GetAdapter().WriteBytes(bytes.data() + bytes.size() - header.GetSize(),
                                            payload);
                out.PopChunk();
            });
        EXPECT_THROW(Load(shorter), fs::ByteStream::Exception) << "type " << command->GetType();
    }

    // A string length beyond the chunk.
    const std::vector<uint8_t> garbage = Save(
        [](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("STAT", 2000, 2000);
            chunky.GetAdapter().WriteFloat(1.0f);
            chunky.GetAdapter().WriteUInt32(0);
            // The chunk ends right after this length. A value so near 2^32 also wraps in 32 bits
            // once 16 or more is added, so a bounds check that adds it to an offset could be
            // fooled.
            chunky.GetAdapter().WriteUInt32(0xFFFFFFF0u);
            chunky.PopChunk();
        });
    EXPECT_THROW(Load(garbage), fs::ByteStream::Exception);
}

TEST(ClipCommands, ClonesCopyEveryMemberAndCloneAtTimeOnlyTheTime)
{
    for (const auto& command : EveryCommand())
    {
        const std::vector<uint8_t> before = Save(*command);
        const auto copy = command->Clone();
        ExpectSameCommand(*command, *copy);

        // 2.5 is later than all the sample times, the last being 2.0, so the time really changes
        // for each command. Moving the clone back must then restore the whole command, which shows
        // that no other member was lost.
        const auto moved = command->CloneAtTime(2.5f);
        EXPECT_EQ(moved->GetType(), command->GetType());
        EXPECT_EQ(moved->GetTime(), 2.5f);
        const auto back = moved->CloneAtTime(command->GetTime());
        ExpectSameCommand(*command, *back);
        EXPECT_EQ(Save(*command), before) << "the original is unchanged";
    }
}

TEST(ClipCommands, FuzzSeedsAreTheWritersOutput)
{
    testsupport::FuzzSeeds seeds;
    // One name for each sample command, in type order; a new command needs its name here, as the
    // loop runs to the number of commands.
    const char* const names[] = {"event", "state",     "variable",  "start",
                                 "stop",  "parameter", "transform", "visual"};
    const auto commands = EveryCommand();
    for (size_t i = 0; i < commands.size(); ++i)
    {
        seeds.emplace_back(names[i], Save(*commands[i]));
    }
    // Added by hand, since no command writes the first version any more and the loop above cannot
    // produce it.
    seeds.emplace_back("variable_2000", OldVariableChunk());
    testsupport::CheckFuzzSeeds("fuzz_clipcommand", seeds);
}
