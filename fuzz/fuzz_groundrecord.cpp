// Fuzz target: a ground unit's saved movement record (the controller's "DYNS" record) read back
// over a large unit, one with an avoidance record, standing in a small world with pathfinding
// maps. The reader must refuse bad input and leave the unit as it was; what it accepts must save
// to bytes that read back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "game/gamemod/ground/groundworld.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
struct Match
{
    Match()
    {
        ground.Generate();
        unit = &groundtest::GroundWorld::Ground(*ground.Unit(ground.Mover(5, 4.0f), 0.5f, 0.5f));
        standing = unit->SaveState();
    }
    groundtest::GroundWorld ground{32, 32};
    GroundDynamics* unit = nullptr;
    std::vector<uint8_t> standing;
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Match match;
    GroundDynamics& unit = *match.unit;
    const std::span<const uint8_t> bytes(data, size);
    if (!unit.RestoreState(bytes))
    {
        if (unit.SaveState() != match.standing)
        {
            std::abort();
        }
        return 0;
    }
    const std::vector<uint8_t> saved = unit.SaveState();
    if (!unit.RestoreState(saved) || unit.SaveState() != saved)
    {
        std::abort();
    }
    if (!unit.RestoreState(match.standing))
    {
        std::abort();
    }
    return 0;
}
