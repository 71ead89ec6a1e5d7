#pragma once

// The memory pool of the pathfinding structures that are freed one by one (the reservation
// map's cells, the path points of SimPath): the general pool "SIM-Pathfinding", created on first
// use and kept until the process ends.

class MemPool;

MemPool* GetPathfindingMemoryPool();
