#pragma once

// The plain reference loop the movement benchmarks measure against: walkers step straight
// towards their goals at a fixed step per tick, with nothing between them and the arithmetic.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <vector>

struct StraightWalker
{
    float x, z, goalX, goalZ;
};

// Walks every walker for `ticks` ticks and adds their final z to `checksum` (so the work is
// kept); answers the seconds the walk took.
inline double WalkStraight(std::vector<StraightWalker>& walkers, float step, int ticks,
                           float& checksum)
{
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < ticks; ++tick)
    {
        for (StraightWalker& walker : walkers)
        {
            const float dx = walker.goalX - walker.x;
            const float dz = walker.goalZ - walker.z;
            const float distance = std::sqrt(dx * dx + dz * dz);
            if (distance <= step)
            {
                walker.x = walker.goalX;
                walker.z = walker.goalZ;
                continue;
            }
            walker.x += dx * step / distance;
            walker.z += dz * step / distance;
        }
        benchmark::ClobberMemory();
    }
    const auto end = std::chrono::steady_clock::now();
    for (const StraightWalker& walker : walkers)
    {
        checksum += walker.z;
    }
    return std::chrono::duration<double>(end - start).count();
}
