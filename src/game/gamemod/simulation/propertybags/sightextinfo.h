#pragma once

// How far an entity sees ("sight_ext", entity blueprints, not required): its sight and
// keen-sense radii in world units, whether it detects mines, how long the area where it dies
// stays revealed, and whether it spots enemies on its own.
//
//   sight_ext = {
//       sight_radius = 35,                -- 0..1000
//       keen_sense_radius = 17.5,         -- 0..1000, half the sight radius when absent
//       is_detector = false,
//       reveal_area_on_death_time = 0,    -- seconds, 0..100, kept in ticks
//       entity_level_spotting = false,
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SightExtInfo final : public PropertyBagTemplate<SightExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t revealAreaOnDeathTicks = 0;
    float sightRadius = 35.0f;
    float keenSenseRadius = 17.5f;
    bool isDetector = false;
    bool entityLevelSpotting = false;
};
