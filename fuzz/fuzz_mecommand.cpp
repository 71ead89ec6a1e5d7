// Fuzz target: the mission-editor command chunks over arbitrary bytes. A container whose first
// chunk is "MCOM" is read as a world's entity commands, any other as a "CMDS" list (with its
// "ACMD", "HEAD" and "PROP" chunks). Bad input may only raise the stream or chunk exceptions;
// what is read writes, reads and writes again to the same bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "chunkroundtrip.h"
#include "engine/corvane/world.h"
#include "fuzzcheck.h"
#include "game/gamemod/mod/mecommand.h"
#include "game/gamemod/mod/mecommandimp.h"

namespace
{
using fuzzsupport::Check;
using CommandList = std::vector<MECommand::Command>;

std::unique_ptr<CommandList> LoadList(fs::Chunky& chunky)
{
    auto commands = std::make_unique<CommandList>();
    MECommand::ReadCommands(*commands, chunky);
    return commands;
}

void SaveList(const CommandList& commands, fs::Chunky& chunky)
{
    MECommand::WriteCommands(commands, chunky);
}

bool StartsWithFolder(const uint8_t* data, size_t size, fs::ChunkId id)
{
    fs::RamStream stream;
    if (!stream.Attach(data, size))
    {
        return false;
    }
    try
    {
        fs::Chunky chunky(stream);
        fs::Chunky::ChunkHeader next;
        return chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == id;
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

void EntityCommands(const uint8_t* data, size_t size)
{
    World world;
    MECommand::MECommandImp commands(world, "/nonexistent/mecommand.lua");
    try
    {
        fs::RamStream stream;
        if (!stream.Attach(data, size))
        {
            return;
        }
        fs::Chunky chunky(stream);
        commands.ReadEntityCommands(chunky);
    }
    catch (const fs::ByteStream::Exception&)
    {
        Check(commands.GetStoredCommands().empty());
        return;
    }
    for (const auto& [id, stored] : commands.GetStoredCommands())
    {
        Check(!stored.empty());
        const std::vector<uint8_t> first = fuzzsupport::SaveToBytes(SaveList, stored);
        auto again = fuzzsupport::LoadFromBytes(LoadList, first.data(), first.size());
        Check(again != nullptr && fuzzsupport::SaveToBytes(SaveList, *again) == first);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (StartsWithFolder(data, size, "MCOM"))
    {
        EntityCommands(data, size);
        return 0;
    }
    return fuzzsupport::RoundTrip(data, size, LoadList, SaveList,
                                  [](const CommandList&) { return true; });
}
