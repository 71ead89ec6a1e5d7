#pragma once

// The scenario record as a data chunk of its own, "SDSC" version 2008, for the containers that
// carry the scenario of a match (replays). Values, little-endian:
//   file type (int32), maximum players (int32), path (narrow string, 32-bit byte count, at
//   most ScenarioInfo::kMaxPathLength bytes), display name (wide string, 32-bit unit count, at
//   most kMaxDisplayNameLength units).
// The reader refuses other versions and longer strings instead of cutting them.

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
    static constexpr size_t kMaxDisplayNameLength = 255;

    ScenarioRecordChunk() = delete;

    // Throws the stream or chunk exception when the chunk cannot be written.
    static void Write(fs::Chunky& chunky, const ScenarioInfo& scenario);
    // Reads the next chunk, which must be "SDSC"; throws fs::Chunky::Exception on a missing or
    // malformed chunk (`scenario` is then unchanged).
    static void Read(fs::Chunky& chunky, ScenarioInfo& scenario);
};
