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

// The machine's figures the tiers are taken from (memory in megabytes).
struct MachineFigures
{
    int32_t physicalProcessors = 1;
    int32_t logicalProcessors = 1;
    int64_t physicalMemoryMB = 0;
    int64_t addressSpaceMB = 0;
    bool videoMemoryMappedWell = true;
    // The address-space limit of a 32-bit process lowers the memory and video tiers; a
    // 64-bit process has no such limit, so the switch "disable32bitcheck" changes nothing.
    bool addressSpaceLimited = sizeof(void*) < 8;
};

const HardwareTiers& ClassifyHardware(const pm::DeviceCaps& caps);
// This machine's figures.
MachineFigures GetMachineFigures();
// The tier of a figure: the highest i (3 down to 0) whose threshold it reaches, else 0.
int32_t TierOf(int64_t figure, const std::array<int64_t, 4>& thresholds);
// Computes the tiers afresh (the next ClassifyHardware keeps these).
HardwareTiers ComputeHardwareTiers(const pm::DeviceCaps& caps);
// The tiers of given figures (kept nowhere). Memory tier: 3 from 2000 MB, 1 from 1500, else
// 0; video tier: 3 from 1000 MB, 2 from 500, 1 from 256, capped by capability level B; both
// lowered to the address-space tier (3 from 2500 MB, 2 from 2000, else 0; the video memory
// taken off first when it is not mapped well) in a limited address space unless the switch
// "disable32bitcheck" is given.
HardwareTiers ComputeHardwareTiersOf(const pm::DeviceCaps& caps, const MachineFigures& figures);

// The fourteen quality levels, in the quality order, recommended for the device. `levelA` of
// each entry's requirement rows is its fifth value: `requirementA(index, level)`.
using QualityLevels = std::array<int32_t, 14>;
QualityLevels RecommendQualityLevels(const pm::DeviceCaps& caps,
                                     int32_t (*requirementA)(size_t index, int32_t level));
// The same for given tiers, device feature flags and capability level A; "DynamicLighting"
// (index 13) is taken from `previous`, every other level is derived. A null `requirementA`
// lowers nothing.
QualityLevels RecommendQualityLevelsFor(const HardwareTiers& tiers, uint32_t featureFlags,
                                        int32_t capabilityLevelA,
                                        int32_t (*requirementA)(size_t index, int32_t level),
                                        const QualityLevels& previous);
