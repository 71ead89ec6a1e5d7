/*
 * Converts between a list of commands and the raw chunks an event stores, by writing one form to a
 * memory stream and reading it back as the other. Both directions wrap the data in the same
 * carrier folder, which is dropped again on reading. Failures, thrown or not, come back as false
 * with a message in error.
 */
#include "niscommands.h"

#include <exception>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace nistool
{
namespace
{
// The chunks are carried through a folder of their own, so that the container's reader and
// writer see them where an event holds them.
constexpr fs::ChunkId kCarrier("CARY");
// Used for both writing and reading the carrier, so the two sides agree; it lives only in memory.
constexpr uint32_t kCarrierVersion = 1;
}  // namespace

bool CommandsToChunks(const std::vector<MECommand::Command>& commands, NIS::RawChunks& out,
                      std::string& error)
{
    try
    {
        fs::RamStream stream;
        if (!stream.Open(1024))
        {
            error = "no memory for the command list";
            return false;
        }
        {
            // The inner block ends the writer's life before the stream's buffer is read.
            fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
            writer.WriteFolderChunk(kCarrier, kCarrierVersion);
            MECommand::WriteCommands(commands, writer);
            writer.PopChunk();
        }
        fs::RamStream in;
        if (!in.Attach(stream.GetBuffer(), stream.GetBufferLength()))
        {
            error = "the command list cannot be read back";
            return false;
        }
        fs::Chunky reader(in, fs::Chunky::kPlatformNative);
        reader.ReadFolderChunk(kCarrier, kCarrierVersion);
        // If anything up to this read fails, out keeps its old value.
        out = NIS::ReadRawChunks(reader);
        reader.PopChunk();
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
}

bool ChunksToCommands(const NIS::RawChunks& chunks, std::vector<MECommand::Command>& out,
                      std::string& error)
{
    out.clear();
    // No chunks means no commands: out is already cleared, and this counts as success.
    if (chunks.empty())
    {
        return true;
    }
    try
    {
        fs::RamStream stream;
        if (!stream.Open(1024))
        {
            error = "no memory for the command list";
            return false;
        }
        {
            fs::Chunky writer(stream, fs::Chunky::kPlatformNative);
            writer.WriteFolderChunk(kCarrier, kCarrierVersion);
            NIS::WriteRawChunks(chunks, writer);
            writer.PopChunk();
        }
        fs::RamStream in;
        if (!in.Attach(stream.GetBuffer(), stream.GetBufferLength()))
        {
            error = "the command list cannot be read back";
            return false;
        }
        fs::Chunky reader(in, fs::Chunky::kPlatformNative);
        reader.ReadFolderChunk(kCarrier, kCarrierVersion);
        // Use out only after a true result, because a failure from here on comes after reading
        // into it has begun.
        MECommand::ReadCommands(out, reader);
        reader.PopChunk();
        return true;
    }
    catch (const std::exception& e)
    {
        error = e.what();
        return false;
    }
}
}  // namespace nistool
