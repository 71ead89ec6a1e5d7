/*
 * Loads the four numbers of the weaving movement, each with its own range and default.
 */
#include "game/gamemod/simulation/propertybags/undulateextinfo.h"

#include "engine/util/attrib/propreaders.h"

const PropertyBagKey UndulateExtInfo::kKey{"undulate_ext"};

void UndulateExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // The numbers run minimum, maximum, default; the defaults repeat the member initialisers, so
    // change both together.
    prop::GetFloatWithDefault(attributes, "fade_distance", 0.1f, 100.0f, 1.5f, fadeDistance);
    prop::GetFloatWithDefault(attributes, "min_path_distance", 0.0f, 100.0f, 5.0f, minPathDistance);
    prop::GetFloatWithDefault(attributes, "wave_amplitude", 0.1f, 100.0f, 1.3f, waveAmplitude);
    prop::GetFloatWithDefault(attributes, "wave_length", 0.1f, 100.0f, 10.0f, waveLength);
}
