#pragma once

// A chunk of a Chunky container kept as it was read: its header and, for a data chunk, its
// payload bytes, for a folder its children. Written back it gives the same bytes, so parts
// of a save that nothing in the running program uses pass through unchanged.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"

namespace Dirt
{
struct CarriedChunk
{
    bool operator==(const CarriedChunk&) const = default;

    bool folder = false;
    fs::ChunkId id;
    uint32_t version = 0;
    int32_t minReaderVersion = fs::Chunky::kAnyReader;
    std::string name;
    std::vector<uint8_t> payload;
    std::vector<CarriedChunk> children;
};

// The chunk that comes next, whole; throws fs::Chunky::Exception when none does or it is
// malformed.
CarriedChunk ReadCarriedChunk(fs::Chunky& reader);
void WriteCarriedChunk(fs::Chunky& writer, const CarriedChunk& chunk);
// Replays the chunk through a memory container and hands `read` a reader positioned before
// it (for readers that take the chunk that comes next); what `read` throws passes through.
void ReadFromCarried(const CarriedChunk& chunk, const std::function<void(fs::Chunky&)>& read);
}  // namespace Dirt
