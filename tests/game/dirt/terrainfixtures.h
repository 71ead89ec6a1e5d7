#pragma once

// Terrains for the tests of the TERR chunk: a small sample with water and chunk records, its
// bytes as the writer writes them, and a reader over such bytes.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/dirt/terraindata.h"

namespace Dirt
{
class Terrain;
}

namespace terraintest
{
using Bytes = std::vector<uint8_t>;

// 65 x 65 samples in 2 x 2 chunks: sloped heights, some level bytes, water heights in chunks
// (1, 0) and (0, 1), no record for chunk (1, 1), a deformation mask with a few bits set
// and water settings with names.
Dirt::TerrainData MakeSampleTerrain();

// The TERR chunk of a terrain built from the record.
void SaveRecord(fs::Chunky& writer, const Dirt::TerrainData& terrain);
// A container of platform type 0 (or `platformType`) holding the TERR chunk of `terrain`.
Bytes SaveToBytes(const Dirt::TerrainData& terrain, int32_t platformType = 0);
// The record of a terrain: its grid, play area, settings, heights, chunk records and mask.
std::unique_ptr<Dirt::TerrainData> ToRecord(const Dirt::Terrain& terrain);
// LoadTerrain over a container's bytes, as a record (with the fog height of a TERR 2011).
std::unique_ptr<Dirt::TerrainData> LoadFromBytes(const Bytes& bytes, bool loadWater = true,
                                                 int32_t platformType = 0);

// Offset of the payload of the n-th chunk with this id (found by its letters after a chunk
// type), for patching fields in place.
size_t PayloadOf(const Bytes& bytes, const char* id, int nth = 0);
void PatchU32(Bytes& bytes, size_t at, uint32_t value);

// The chunks `write` writes, as a native container's bytes; and `read` over such bytes.
inline Bytes Write(const std::function<void(fs::Chunky&)>& write)
{
    fs::RamStream out;
    out.Open(0);
    {
        fs::Chunky writer(out, fs::Chunky::kPlatformNative);
        write(writer);
    }
    return {out.GetBuffer(), out.GetBuffer() + out.GetBufferLength()};
}

inline void Read(const Bytes& bytes, const std::function<void(fs::Chunky&)>& read)
{
    fs::RamStream in;
    in.Attach(bytes.data(), bytes.size());
    fs::Chunky reader(in, fs::Chunky::kPlatformNative);
    read(reader);
}
}  // namespace terraintest
