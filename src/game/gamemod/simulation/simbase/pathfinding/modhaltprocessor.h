#pragma once

// The game's halt: a unit moving at speed v with the deceleration a of its "moving_ext" keeps
// following its path for v^2 / 2a and stops there (a stop point, flags 0x4, on the segment that
// holds that distance), or earlier at a stop or hold point (flags 0x1 or 0x4), or at the path's
// end. The new path starts at the unit's position and heading. Units with "posture_ext", without
// a positive deceleration (including one that is not a number), without ground or flight
// dynamics, standing still or past the end of their path are not halted this way. The scratch
// path keeps its storage between calls. Simulation thread.

#include "engine/math/vector.h"
#include "game/gamemod/simulation/simbase/pathfinding/haltprocessor.h"
#include "game/gamemod/simulation/simbase/pathfinding/simpath.h"

class ModHaltProcessor final : public HaltProcessor
{
public:
    bool TruncateToHalt(SimPath& path, Entity* entity) override;
    // The same for a unit at `position` facing `heading` at `speed` (all refusals but the
    // blueprint's).
    bool TruncateToHalt(SimPath& path, const Math::Vector2f& position,
                        const Math::Vector2f& heading, float speed, float deceleration);

    const SimPath& GetScratch() const { return m_scratch; }

private:
    SimPath m_scratch;
};
