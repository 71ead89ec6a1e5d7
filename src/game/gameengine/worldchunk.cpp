/*
 * Reads chunks for the world's loaders with both version bounds enforced: the two readers enter a
 * chunk through the container and then pass its header to one shared range check.
 */
#include "game/gameengine/worldchunk.h"

#include <string>

namespace worldchunk
{
namespace
{
void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t oldest, uint32_t newest)
{
    // Both ends are accepted: with 2007 and 2011, versions 2007 and 2011 pass while 2006 and 2012
    // throw.
    if (header.GetVersion() < oldest || header.GetVersion() > newest)
    {
        throw fs::Chunky::Exception("chunk " + header.GetId().ToString() + " of unknown version " +
                                    std::to_string(header.GetVersion()));
    }
}
}  // namespace

bool NextIsFolder(fs::Chunky& chunky, fs::ChunkId id)
{
    fs::Chunky::ChunkHeader next;
    // The peek must come first, since `next` means something only when it succeeds. A data chunk
    // with the same id gives false.
    return chunky.PeekNextChunk(next) && next.IsFolder() && next.GetId() == id;
}

fs::Chunky::ChunkHeader ReadFolder(fs::Chunky& chunky, fs::ChunkId id, uint32_t oldest,
                                   uint32_t newest)
{
    fs::Chunky::ChunkHeader header = chunky.ReadFolderChunk(id, newest);
    // The chunk is already entered when its version is refused.
    CheckVersion(header, oldest, newest);
    return header;
}

fs::Chunky::ChunkHeader ReadData(fs::Chunky& chunky, fs::ChunkId id, uint32_t oldest,
                                 uint32_t newest)
{
    fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(id, newest);
    CheckVersion(header, oldest, newest);
    return header;
}

void CheckCount(uint64_t count, uint64_t bytesLeft, uint64_t itemBytes, const char* what)
{
    fs::Chunky::CheckCount(count, bytesLeft, itemBytes, what);
}

uint64_t DataBytesLeft(fs::Chunky& chunky)
{
    return chunky.GetStream().Remaining();
}
}  // namespace worldchunk
