#pragma once

// The terrain's save chunk: the folder "TERR" inside the world data of scenario and saved-game
// files, laid out in docs/formats/scenario.md. The writer writes the whole tree; the grass
// (GMGR), ground texture (TTEX) and material (TMAT) folders and the grass cells of each chunk
// record (GRAS) are written with empty contents and passed over by the reader after their
// version is checked.

#include <cstdint>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "game/dirt/terraindata.h"

namespace Dirt
{
constexpr uint32_t kTerrainVersion = 2012;
constexpr uint32_t kTerrainInfoVersion = 2008;

// Writes the TERR folder at the writer's position.
void SaveTerrain(fs::Chunky& writer, const TerrainData& terrain);

// Passes over other chunks to the next TERR folder of the enclosing folder and reads it; null,
// with nothing passed over, when none follows. With `loadWater` false the water heights are
// skipped and the terrain has none.
std::unique_ptr<TerrainData> LoadTerrain(fs::Chunky& reader, bool loadWater);

// Reads the TERR folder that comes next, of the version its header gave. Throws
// fs::Chunky::Exception on anything malformed or of a version this build does not know.
std::unique_ptr<TerrainData> ReadTerrain(fs::Chunky& reader, uint32_t version, bool loadWater);
}  // namespace Dirt
