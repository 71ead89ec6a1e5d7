#pragma once

// The world data folder "GEWD" of a scenario file or saved game, inside its SCEN folder: the
// world's atmosphere ("ATMO", when it has one), the terrain, the visual objects, the world
// folder SMEG (WorldSave), the scripting system's groups, the walls, the waypoints, the start
// camera and the precise pathfinding map, in that order. Three modes: 0 scenario, 1
// world-builder scenario, 2 saved game (with the running state).
//
// Older folders carry chunks that now live elsewhere or that this build has no owner for:
// markers and the old visual world are read through.
// Ambient actions of versions 2007 to 2009 are read into the engine world.

#include <cstdint>

class EngineWorld;

namespace fs
{
class Chunky;
}

class WorldData
{
public:
    static constexpr uint32_t kVersion = 2011;

    static void WriteWorldData(fs::Chunky& chunky, EngineWorld& engineWorld, int32_t mode);
    // Fills the engine world and its game world; throws fs::Chunky::Exception (or the stream's
    // exception) on a damaged folder, after which the caller drops the world. The world's
    // random stream is unlocked only while SMEG is read.
    static void ReadWorldData(EngineWorld& engineWorld, fs::Chunky& chunky, int32_t mode,
                              bool loadWater);
};
