// The chunk mesh's construction and destruction for builds whose render library has no chunk
// mesh sources yet: the water, overlay and shader tests build their meshes by hand.

#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/occlusionquery.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/runtimestruct.h"
#include "game/dirt/chunkmesh.h"

namespace Dirt
{
TerrainChunkMesh::TerrainChunkMesh() = default;
TerrainChunkMesh::~TerrainChunkMesh() = default;
}  // namespace Dirt
