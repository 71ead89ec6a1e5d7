// Fuzz target: the physics settings reader over arbitrary Lua text. A refused text leaves the
// defaults; an accepted one keeps "<default>" among ordered materials within 0 to 1, finite
// gravity and thresholds, a world size within its bounds and spec limits within theirs.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzzcheck.h"
#include "shared/havok/physicssettings.h"

namespace
{
using fuzzsupport::Check;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Phy::PhysicsSettings settings = Phy::CreatePhysicsSettings();
    if (!Phy::ReadPhysicsSettingsText(settings, text, "fuzz"))
    {
        Check(!settings.loaded && settings.materials.size() == 1);
        return 0;
    }
    Check(settings.loaded);
    Check(Phy::FindMaterialByKey(settings, settings.defaultMaterialName).name ==
          settings.defaultMaterialName);
    for (size_t i = 0; i < settings.materials.size(); ++i)
    {
        const Phy::PhysicsMaterial& material = settings.materials[i].second;
        Check(material.name == settings.materials[i].first);
        Check(material.restitution >= 0.0f && material.restitution <= 1.0f);
        Check(material.friction >= 0.0f && material.friction <= 1.0f);
        Check(i == 0 || settings.materials[i - 1].first < settings.materials[i].first);
    }
    for (float component : settings.gravity)
    {
        Check(std::isfinite(component));
    }
    Check(settings.maxWorldSize > 0.0f && settings.maxWorldSize <= Phy::kMaxPhysicsWorldSize);
    for (float threshold :
         {settings.minImpactNormImpulse, settings.minImpactNormVelocity, settings.impactTimeout,
          settings.minScrapeTangentVelocity, settings.maxScrapeInactiveTimer,
          settings.minScrapeStartTimer, settings.maxScrapeStaleContactInfo})
    {
        Check(std::isfinite(threshold));
    }
    for (const auto& level : settings.specLimits)
    {
        Check(level[Phy::kNumAllowedOrphans] <= 2000 && level[Phy::kNumAllowedOrphansAlt1] <= 2000);
        Check(level[Phy::kNumAllowedPhyFX] <= 2147483647u &&
              level[Phy::kNumAllowedPhantoms] <= 2147483647u);
    }
    return 0;
}
