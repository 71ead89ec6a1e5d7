#pragma once

// The terrain's save chunk: the folder "TERR" inside the world data of scenario and saved-game
// files, laid out in docs/formats/scenario.md. The reader builds the terrain object from it;
// the writer writes the whole tree back. The grass (GMGR) folder and the grass cells of each
// chunk record (GRAS) are kept as read (grasssave.h) and written back unchanged, unless the
// drawing's grass manager runs, which then writes them.

#include <cstdint>
#include <memory>

#include "engine/filesystem/chunky.h"
#include "game/dirt/heightfielddata.h"

namespace Dirt
{
class Terrain;

constexpr uint32_t kTerrainVersion = 2012;
constexpr uint32_t kTerrainInfoVersion = 2008;

// Writes the TERR folder of `terrain` at the writer's position, with `baseHeights` in place of
// its current heights when given (a world keeps the heights it loaded; deformation is saved
// apart). Throws when a part cannot be written (the container's or the compressor's error);
// the caller's file is then not replaced.
void SaveTerrain(fs::Chunky& writer, const Terrain& terrain,
                 const HeightFieldData* baseHeights = nullptr);

// Passes over other chunks to the next TERR folder of the enclosing folder, reads it and
// finishes the terrain; null, with nothing passed over, when none follows. A TERR of version
// 2011 hands its fog layer base height to `fogLayerBaseHeight` when that is not null. With
// `loadWater` false the water heights are skipped and the terrain has none. Throws
// fs::Chunky::Exception on anything malformed, of an unknown version, or with chunks of more
// than 256 samples along a side.
std::unique_ptr<Terrain> LoadTerrain(fs::Chunky& reader, float* fogLayerBaseHeight, bool loadWater);
// The reader proper: the TERR folder that comes next, of the version its header gave, read
// into a new terrain (FinishLoad not yet run).
std::unique_ptr<Terrain> ReadTerrain(fs::Chunky& reader, uint32_t version,
                                     float* fogLayerBaseHeight, bool loadWater);

}  // namespace Dirt
