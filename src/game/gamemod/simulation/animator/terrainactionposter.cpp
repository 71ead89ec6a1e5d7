/*
 * Keeps one process-wide poster pointer, null until installed, with no locking and no ownership.
 */
#include "game/gamemod/simulation/animator/terrainactionposter.h"

namespace
{
TerrainActionPoster* s_poster = nullptr;
}  // namespace

TerrainActionPoster* TerrainActionPoster::Get()
{
    return s_poster;
}

void TerrainActionPoster::SetInstance(TerrainActionPoster* poster)
{
    s_poster = poster;
}
