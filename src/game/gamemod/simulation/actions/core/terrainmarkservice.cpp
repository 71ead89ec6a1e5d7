/*
 * Keeps one global pointer to the installed service; SetInstance replaces it without deleting the
 * previous one.
 */
#include "game/gamemod/simulation/actions/core/terrainmarkservice.h"

namespace
{
TerrainMarkService* g_service = nullptr;
}  // namespace

TerrainMarkService* TerrainMarkService::Instance()
{
    return g_service;
}

void TerrainMarkService::SetInstance(TerrainMarkService* service)
{
    g_service = service;
}
