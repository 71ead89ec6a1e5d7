#pragma once

// The declarations the terrain's presentation slots name (TerrainVis) and the drawing side that
// answers them (TerrainRenderStateInterface) share: the camera and frustum, the sub-objects of
// the drawing and the records the views hand to the draw entry points (terrainviewtypes.h).

namespace Math
{
class Camera;
struct Frustum;
}  // namespace Math

namespace Dirt
{
class TileCompositorInterface;
}

class SplatCompositorInterface;
class StripCompositorInterface;
class TerrainOverlayInterface;
class TerrainViewport;
class TerrainLightList;
struct TerrainFogReference;
