#pragma once

// The effects' own random generator: one process-wide generator seeded with 4, independent of
// the simulation's synchronised stream, so effects never disturb the lock-step simulation.
// Effects draw from it with GetUnitInclusive. Main thread (the thread that updates effects).

#include "engine/util/random.h"

inline constexpr uint32_t kFXRandomSeed = 4;

// Made on first use, seeded with kFXRandomSeed.
Random& FXRandom();
