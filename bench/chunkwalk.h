// A bare walk over a chunk container: every chunk entered and left, nothing read. The
// reference that file readers are measured beside.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"

namespace bench
{
// The chunks at the current level and below.
inline size_t WalkFolder(fs::Chunky& chunky)
{
    size_t chunks = 0;
    fs::Chunky::ChunkHeader header;
    while (chunky.PeekNextChunk(header))
    {
        ++chunks;
        if (header.IsFolder())
        {
            chunky.ReadFolderChunk(header.GetId(), header.GetVersion());
            chunks += WalkFolder(chunky);
        }
        else
        {
            chunky.ReadDataChunk(header.GetId(), header.GetVersion());
        }
        chunky.PopChunk();
    }
    return chunks;
}

// Every chunk of a container held in memory.
inline size_t WalkChunks(const std::vector<uint8_t>& bytes)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    return WalkFolder(chunky);
}
}  // namespace bench
