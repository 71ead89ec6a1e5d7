/*
 * Loads the sight settings of an entity blueprint, turning the reveal time from seconds into
 * simulation ticks and deriving the default keen-sense radius from the sight radius.
 */
#include "game/gamemod/simulation/propertybags/sightextinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SightExtInfo::kKey{"sight_ext"};

void SightExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Read into a local because the field holds whole ticks, not the seconds that the data gives.
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "reveal_area_on_death_time", 0.0f, 100.0f, 0.0f, seconds);
    revealAreaOnDeathTicks = SecondsToTicks()(seconds);
    prop::GetFloatWithDefault(attributes, "sight_radius", 0.0f, 1000.0f, 35.0f, sightRadius);
    // Read after the sight radius, whose half is its default.
    prop::GetFloatWithDefault(attributes, "keen_sense_radius", 0.0f, 1000.0f, sightRadius * 0.5f,
                              keenSenseRadius);
    prop::GetBoolWithDefault(attributes, "is_detector", false, isDetector);
    prop::GetBoolWithDefault(attributes, "entity_level_spotting", false, entityLevelSpotting);
}
