/*
 * Keeps one shared pointer to the installed map; the map is borrowed and not deleted here.
 */
#include "game/gamemod/simulation/dynamics/pathblockmap.h"

namespace
{
const PathBlockMap* s_instance = nullptr;
}  // namespace

const PathBlockMap* PathBlockMap::Instance()
{
    return s_instance;
}

void PathBlockMap::SetInstance(const PathBlockMap* map)
{
    s_instance = map;
}
