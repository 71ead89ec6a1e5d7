#pragma once

// The cues of a strategic point reverting to neutral (cue type 26) and secured (28): they
// follow the point, with the record's texts formatted with the point's screen name and its
// sound. The captured cue (27) is UICueStrategicPointCaptured.

#include <cstdint>

#include "game/gamemodui/eventcues/uieventcue.h"

class UICueStrategicPointReverting : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 26;
    UICueStrategicPointReverting(uint32_t pointID, const Math::Vector3f& position,
                                 CueContext& context, const ModWorld* world);
};

class UICueStrategicPointSecured : public UICueEntity
{
public:
    static constexpr int32_t kCueType = 28;
    UICueStrategicPointSecured(uint32_t pointID, const Math::Vector3f& position,
                               CueContext& context, const ModWorld* world);
};
