#pragma once

// A small match for the determinism tests: two players, three squads of four entities on a
// flat 100 x 100 or a sloped 255 x 255 height field. Squads are ordered to positions drawn from
// the world's random stream (a squad command with single-target data), walk there in straight
// lines, are kept in observed groups that drop the dead, and are found by collision queries
// whose answers reach the checksum. Built into the corvane tests and, at -O0 and -O2, into the
// two match programs whose checksum streams the tests compare.

#include <cstdint>
#include <utility>
#include <vector>

namespace corvanetest
{
struct MatchOptions
{
    bool sloped = false;
    uint32_t seed = 7;
    uint32_t ticks = 300;
    bool stepOnWorker = false;  // each step runs as a job on worker 1 of a scheduler
};

// The checksum of the initial state, then one per tick.
std::vector<uint32_t> RunTestMatch(const MatchOptions& options);

// The checksums of a new flat match before and after its first squad executes a move command
// whose custom data are the given type and bytes.
std::pair<uint32_t, uint32_t> ChecksumsAroundMoveCommand(uint8_t dataType,
                                                         const std::vector<uint8_t>& data);
}  // namespace corvanetest
