/*
 * Turns processor, memory and video figures into small tiers, then turns those tiers into a
 * starting level for each quality setting. Machine figures and device caps go through threshold
 * tables, and the weakest part decides the overall tier. The result is kept in one file-wide
 * cache, which ClassifyHardware fills on first use and ComputeHardwareTiers overwrites on each
 * call. RecommendQualityLevels reads that cache, while the "Of" and "For" variants work only from
 * their arguments.
 */
#include "game/game/src/frontend/scaleformfrontend/hardwareclassification.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "engine/platform/system.h"
#include "game/game/src/app/appswitches.h"

namespace
{
std::optional<HardwareTiers> g_tiers;

// Logical processors matter only below two physical ones: one physical with two logical gives tier
// 1, while two or three physical give 2.
int32_t ProcessorTier(const MachineFigures& figures)
{
    if (figures.physicalProcessors > 3)
    {
        return 3;
    }
    if (figures.physicalProcessors >= 2)
    {
        return 2;
    }
    return figures.logicalProcessors > 1 ? 1 : 0;
}
}  // namespace

// Searches from the top, so with equal neighbouring thresholds the higher tier wins: 2000 against
// {1000, 1500, 2000, 2000} gives 3, and 1999 gives 1. A figure below the first threshold also
// gives 0.
int32_t TierOf(int64_t figure, const std::array<int64_t, 4>& thresholds)
{
    for (int32_t i = 3; i >= 0; --i)
    {
        if (figure >= thresholds[static_cast<size_t>(i)])
        {
            return i;
        }
    }
    return 0;
}

MachineFigures GetMachineFigures()
{
    MachineFigures figures;
    figures.physicalProcessors = Plat::GetPhysicalProcessorCount();
    figures.logicalProcessors = Plat::GetLogicalProcessorCount();
    figures.physicalMemoryMB =
        static_cast<int64_t>(Plat::System::GetPhysicalMemoryTotalAligned16());
    // Clamped while still unsigned, so a huge total can't turn negative in the cast.
    figures.addressSpaceMB = static_cast<int64_t>(
        std::min<uint64_t>(Plat::System::GetVirtualAddressSpaceTotal(), INT64_MAX));
    figures.videoMemoryMappedWell = Plat::System::InWindowsWithGoodVideoMemoryMapping();
    return figures;
}

HardwareTiers ComputeHardwareTiersOf(const pm::DeviceCaps& caps, const MachineFigures& figures)
{
    HardwareTiers tiers;
    tiers.processor = ProcessorTier(figures);
    tiers.capabilityA = caps.capabilityLevelA;
    tiers.capabilityB = caps.capabilityLevelB;
    tiers.video =
        std::min(caps.capabilityLevelB, TierOf(caps.videoMemoryMB, {128, 256, 500, 1000}));
    tiers.memory = TierOf(figures.physicalMemoryMB, {1000, 1500, 2000, 2000});
    if (figures.addressSpaceLimited && !AppSwitches::Exist("disable32bitcheck"))
    {
        int64_t addressSpace = figures.addressSpaceMB;
        if (!figures.videoMemoryMappedWell)
        {
            // Video memory is charged against the address space here: 3000 less 1000 leaves 2000,
            // which is tier 2.
            addressSpace -= caps.videoMemoryMB;
        }
        const int32_t addressTier = TierOf(addressSpace, {2000, 2000, 2000, 2500});
        tiers.video = std::min(tiers.video, addressTier);
        tiers.memory = std::min(tiers.memory, addressTier);
    }
    // Must follow the address space cap, since the combined tiers are built from the lowered
    // values.
    tiers.videoOrCapabilityB = std::min(tiers.video, tiers.capabilityB);
    tiers.videoOrMemory = std::min(tiers.video, tiers.memory);
    tiers.overall = std::min({tiers.memory, tiers.processor, tiers.videoOrCapabilityB});
    return tiers;
}

HardwareTiers ComputeHardwareTiers(const pm::DeviceCaps& caps)
{
    g_tiers = ComputeHardwareTiersOf(caps, GetMachineFigures());
    return *g_tiers;
}

// Once the cache is filled, caps is ignored; a changed device needs ComputeHardwareTiers.
const HardwareTiers& ClassifyHardware(const pm::DeviceCaps& caps)
{
    if (!g_tiers)
    {
        ComputeHardwareTiers(caps);
    }
    return *g_tiers;
}

QualityLevels RecommendQualityLevels(const pm::DeviceCaps& caps,
                                     int32_t (*requirementA)(size_t index, int32_t level))
{
    return RecommendQualityLevelsFor(ClassifyHardware(caps), caps.featureFlags,
                                     caps.capabilityLevelA, requirementA, QualityLevels{});
}

QualityLevels RecommendQualityLevelsFor(const HardwareTiers& tiers, uint32_t featureFlags,
                                        int32_t capabilityLevelA,
                                        int32_t (*requirementA)(size_t index, int32_t level),
                                        const QualityLevels& previous)
{
    const int32_t t = tiers.overall;
    const int32_t v = tiers.video;
    const int32_t p = tiers.processor;
    QualityLevels levels{};
    enum
    {
        // The order is the index into the levels and also the index handed to requirementA.
        Shader,
        Model,
        AntiAliasing,
        Texture,
        Shadows,
        Reflections,
        PostProcessing,
        Physics,
        Terrain,
        EffectsFidelity,
        EffectsDensity,
        Rain,
        SoftParticles,
        DynamicLighting
    };
    levels[Shader] = levels[Terrain] = levels[Rain] = std::min(t, 2);
    levels[Model] = levels[AntiAliasing] = levels[Reflections] = t >= 1 ? 1 : 0;
    levels[Texture] = levels[EffectsFidelity] = v;
    levels[Shadows] = levels[PostProcessing] = levels[EffectsDensity] = t;
    levels[Physics] = p >= 1 ? 1 : 0;
    // Needs overall tier 2 and both 0x30 bits clear.
    levels[SoftParticles] = (t >= 2 && (featureFlags & 0x30u) == 0) ? 1 : 0;
    levels[DynamicLighting] = previous[DynamicLighting];
    for (size_t i = 0; i < levels.size() && requirementA != nullptr; ++i)
    {
        // Steps down until the requirement fits; level 0 is accepted without asking.
        while (levels[i] > 0 && requirementA(i, levels[i]) > capabilityLevelA)
        {
            --levels[i];
        }
    }
    return levels;
}
