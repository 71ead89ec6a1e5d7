#pragma once

// Motion modes of bodies, rig selections and entities.

#include <cstdint>

namespace Phy
{
enum MotionMode : int32_t
{
    kMotionFixed = 0,      // the body's mass is 0
    kMotionKeyframed = 1,  // the body's name begins with "KFRB_" (any letter case)
    kMotionDynamic = 2,    // any other body
};
}  // namespace Phy
