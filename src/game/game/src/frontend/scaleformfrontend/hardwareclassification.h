#pragma once

// The hardware tiers (0 to 3) of the machine and its render device, and the graphics quality
// levels recommended for them. The tiers are computed on the first call and kept for the rest
// of the process.

#include <array>
#include <cstdint>

#include "engine/prismel/devicetypes.h"

struct HardwareTiers
{
    int32_t processor = 0;
    int32_t memory = 0;
    int32_t capabilityB = 0;
    int32_t video = 0;
    int32_t capabilityA = 0;
    int32_t videoOrCapabilityB = 0;  // the smaller of the video tier and capability level B
    int32_t videoOrMemory = 0;       // the smaller of the video and memory tiers
    int32_t overall = 0;
};

const HardwareTiers& ClassifyHardware(const pm::DeviceCaps& caps);
// The tier of a figure: the highest i (3 down to 0) whose threshold it reaches, else 0.
int32_t TierOf(int64_t figure, const std::array<int64_t, 4>& thresholds);
// Computes the tiers afresh (the next ClassifyHardware keeps these).
HardwareTiers ComputeHardwareTiers(const pm::DeviceCaps& caps);

// The fourteen quality levels, in the quality order, recommended for the device. `levelA` of
// each entry's requirement rows is its fifth value: `requirementA(index, level)`.
using QualityLevels = std::array<int32_t, 14>;
QualityLevels RecommendQualityLevels(const pm::DeviceCaps& caps,
                                     int32_t (*requirementA)(size_t index, int32_t level));
