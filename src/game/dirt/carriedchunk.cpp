/*
 * Copies one chunk of a Chunky container, with its whole subtree, into a plain value and can emit
 * it again. Reading and writing both recurse over a folder's children in their stored order, and a
 * call that returns normally has popped the chunk it entered, so the container is back at the
 * caller's level. ReadFromCarried chains the two directions to feed a stored chunk to code that
 * accepts only a container reader.
 */
#include "game/dirt/carriedchunk.h"

#include <limits>
#include <utility>

#include "engine/filesystem/ramstream.h"

namespace Dirt
{
namespace
{
// Enters a chunk whatever version it has or asks of its reader.
constexpr uint32_t kEveryVersion = std::numeric_limits<uint32_t>::max();
}  // namespace

CarriedChunk ReadCarriedChunk(fs::Chunky& reader)
{
    fs::Chunky::ChunkHeader next;
    if (!reader.PeekNextChunk(next))
    {
        throw fs::Chunky::Exception("carried chunk: none follows");
    }
    CarriedChunk chunk;
    chunk.folder = next.IsFolder();
    chunk.id = next.GetId();
    chunk.version = next.GetVersion();
    chunk.minReaderVersion = next.GetMinReaderVersion();
    chunk.name = next.GetName();
    if (chunk.folder)
    {
        reader.ReadFolderChunk(chunk.id, kEveryVersion);
        fs::Chunky::ChunkHeader child;
        // Inside the folder a failed peek is the normal end of the children, whereas at the top of
        // this function it is an error.
        while (reader.PeekNextChunk(child))
        {
            chunk.children.push_back(ReadCarriedChunk(reader));
        }
    }
    else
    {
        // The container has checked the size against the enclosing chunk.
        reader.ReadDataChunk(chunk.id, kEveryVersion);
        chunk.payload.resize(next.GetSize());
        reader.GetAdapter().ReadBytes(chunk.payload.data(), chunk.payload.size());
    }
    reader.PopChunk();
    return chunk;
}

void WriteCarriedChunk(fs::Chunky& writer, const CarriedChunk& chunk)
{
    if (chunk.folder)
    {
        writer.WriteFolderChunkName(chunk.id, chunk.version, chunk.name);
        for (const CarriedChunk& child : chunk.children)
        {
            WriteCarriedChunk(writer, child);
        }
    }
    else
    {
        writer.WriteDataChunk(chunk.id, chunk.version, chunk.minReaderVersion, chunk.name);
        writer.GetAdapter().WriteBytes(chunk.payload.data(), chunk.payload.size());
    }
    writer.PopChunk();
}

void ReadFromCarried(const CarriedChunk& chunk, const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream out;
    out.Open(0);
    {
        fs::Chunky writer(out, fs::Chunky::kPlatformNative);
        WriteCarriedChunk(writer, chunk);
    }
    // This copy is declared before the stream and the reader that work on it, so it outlives both
    // while the callback runs.
    const std::vector<uint8_t> bytes(out.GetBuffer(), out.GetBuffer() + out.GetBufferLength());
    fs::RamStream in;
    in.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(in, fs::Chunky::kPlatformNative);
    read(reader);
}
}  // namespace Dirt
