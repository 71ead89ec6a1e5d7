#pragma once

// The scenario record as a data chunk of its own, "SDSC" version 2008, for the containers that
// carry the scenario of a match (replays, saved games): the world manager's scenario
// description, as a scenario file holds it (docs/formats/scenario.md).

#include <cstddef>
#include <cstdint>

#include "game/gameengine/scenarioinfo.h"

namespace fs
{
class Chunky;
}

class ScenarioRecordChunk
{
public:
    static constexpr uint32_t kVersion = 2008;

    ScenarioRecordChunk() = delete;

    // Throws the stream or chunk exception when the chunk cannot be written.
    static void Write(fs::Chunky& chunky, const ScenarioInfo& scenario);
    // Reads the next chunk, which must be "SDSC" of a version up to 2008; throws
    // fs::Chunky::Exception on a missing or malformed chunk (`scenario` is then unchanged).
    static void Read(fs::Chunky& chunky, ScenarioInfo& scenario);
};
