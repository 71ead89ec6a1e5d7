/*
 * Hands every caller the same pool, held in a static initialised once.
 */
#include "game/gamemod/simulation/simbase/pathfinding/pathfindingpool.h"

#include "engine/memory/mempool.h"

MemPool* GetPathfindingMemoryPool()
{
    static MemPool* const s_pool = MemPoolCreate("SIM-Pathfinding", kMemPoolGeneral, 0, true, 0);
    return s_pool;
}
