#pragma once

// Reading and writing the terrain's height fields and water heights inside the TERR chunk
// (docs/formats/scenario.md): HITE (DATA, then the heights HVAL and level bytes LVAL, each a
// HEAD and a compressed VALS) and H2OH (DATA, then the water heights per chunk in ALLC).
// Readers throw fs::Chunky::Exception on anything malformed and allocate only what the chunks
// really hold.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "game/dirt/heightfielddata.h"

namespace Dirt
{
struct TerrainGrid;
class WaterHeights;

// Chunk versions written and the newest read.
constexpr uint32_t kHeightFieldVersion = 1000;  // HITE, its DATA, COOR, H2OH's DATA
constexpr uint32_t kValuesVersion = 2000;       // HVAL, LVAL, HEAD, VALS
constexpr uint32_t kWaterHeightsVersion = 1001;
constexpr uint32_t kWaterGridVersion = 1000;  // ALLC, CHNK

// Enter the next folder or data chunk, which must have this id and a version no newer than
// `newest`.
fs::Chunky::ChunkHeader ReadTerrainFolder(fs::Chunky& reader, fs::ChunkId id, uint32_t newest);
fs::Chunky::ChunkHeader ReadTerrainData(fs::Chunky& reader, fs::ChunkId id, uint32_t newest);

// Writers answer false, leaving the chunk unfinished, when the compressor fails; the caller
// then fails the save.
bool WriteHeightField(fs::Chunky& writer, const HeightFieldData& data);
// A field of a size outside HeightFieldData's limits, or whose values do not expand to
// exactly the size stated, is refused.
HeightFieldData ReadHeightField(fs::Chunky& reader);

// The terrain's water heights (present = 0 when it has none, or `water` is null).
bool WriteWaterHeights(fs::Chunky& writer, const WaterHeights* water);
// Over `grid`, which must outlive the result; null when the chunk says there is no water. A
// water chunk outside the grid, or larger than a chunk, is refused.
std::unique_ptr<WaterHeights> ReadWaterHeights(fs::Chunky& reader, const TerrainGrid* grid);

// A VALS body: `count` bytes compressed in 4096-byte output steps. False when the compressor
// fails (the trace says so); what was written stays in the chunk.
bool CompressValues(fs::Chunky& writer, const uint8_t* bytes, size_t count);
// `storedSize` bytes of the current chunk expanded into exactly `count` bytes.
std::vector<uint8_t> ExpandValues(fs::Chunky& reader, uint32_t storedSize, size_t count);
}  // namespace Dirt
