#pragma once

// The checks the readers of the engine world's chunks (walls, waypoints, start camera,
// ambient actions) share: a chunk of a version they do not know is refused, and a count read
// from a file is refused when the bytes left cannot hold that many items, before anything is
// sized from it. Every refusal throws fs::Chunky::Exception.

#include <cstdint>

#include "engine/filesystem/chunky.h"

namespace worldchunk
{
// True when the next chunk of the enclosing folder is the folder `id`; nothing is read.
bool NextIsFolder(fs::Chunky& chunky, fs::ChunkId id);
// Enter the next chunk, which must have this id and a version in [oldest, newest].
fs::Chunky::ChunkHeader ReadFolder(fs::Chunky& chunky, fs::ChunkId id, uint32_t oldest,
                                   uint32_t newest);
fs::Chunky::ChunkHeader ReadData(fs::Chunky& chunky, fs::ChunkId id, uint32_t oldest,
                                 uint32_t newest);
// Refuses `count` items of at least `itemBytes` bytes each when only `bytesLeft` remain.
void CheckCount(uint64_t count, uint64_t bytesLeft, uint64_t itemBytes, const char* what);
// The bytes left in the data chunk being read.
uint64_t DataBytesLeft(fs::Chunky& chunky);
}  // namespace worldchunk
