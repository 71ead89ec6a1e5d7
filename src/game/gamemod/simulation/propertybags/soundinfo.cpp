/*
 * Reads the sound bag's only value, the light rain density threshold, with 20 as the default and 1
 * to 50 as limits.
 */
#include "game/gamemod/simulation/propertybags/soundinfo.h"

#include "engine/util/attrib/propreaders.h"

namespace ModTuning
{
const PropertyBagKey SoundInfo::kKey{"sound"};

void SoundInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "light_rain_density_threshold", 1.0f, 50.0f, 20.0f,
                              lightRainDensityThreshold);
}
}  // namespace ModTuning
