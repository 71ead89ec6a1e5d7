/*
 * Keeps the installed map as a non-owning pointer, null until one is set.
 */
#include "game/gamemod/simulation/combat/shotlinemap.h"

namespace
{
const ShotLineMap* g_shotLineMap = nullptr;
}

const ShotLineMap* ShotLineMap::Instance()
{
    return g_shotLineMap;
}

void ShotLineMap::SetInstance(const ShotLineMap* map)
{
    g_shotLineMap = map;
}
