#pragma once

// Chunks carried unread: an event keeps the payload chunks that belong to a later library (an
// animation command, a command list) as they were read, and saves them back unchanged.

#include <cstdint>
#include <string>
#include <vector>

namespace fs
{
class Chunky;
}

namespace NIS
{
struct RawChunk
{
    bool folder = false;
    uint32_t id = 0;
    uint32_t version = 0;
    int32_t minReaderVersion = -1;  // data chunks only
    std::string name;
    std::vector<uint8_t> data;       // a data chunk's payload
    std::vector<RawChunk> children;  // a folder's chunks

    friend bool operator==(const RawChunk&, const RawChunk&) = default;
};
using RawChunks = std::vector<RawChunk>;

// Every chunk left in the folder being read, whole.
RawChunks ReadRawChunks(fs::Chunky& chunky);
// Writes `chunks` at the writer's position, as they were read.
void WriteRawChunks(const RawChunks& chunks, fs::Chunky& chunky);
}  // namespace NIS
