#pragma once

// The one data chunk of an extension's saved state: opened for reading when it is of the
// version written and holds at least the bytes its fields need.

#include <cstdint>

#include "engine/filesystem/chunky.h"

// True with the chunk open (the caller reads its fields and pops it); false, with nothing left
// open, for another version or a chunk too short. Throws as ReadDataChunk does on another id.
inline bool OpenSavedChunk(fs::Chunky& chunky, fs::ChunkId id, uint32_t version,
                           uint64_t minimumSize)
{
    const fs::Chunky::ChunkHeader header = chunky.ReadDataChunk(id, version);
    if (header.GetVersion() != version || header.GetSize() < minimumSize)
    {
        chunky.PopChunk();
        return false;
    }
    return true;
}
