/*
 * Reads a mine's detonation radius and its initial delay, which is given in seconds but kept in
 * ticks.
 */
#include "game/gamemod/simulation/propertybags/mineextinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey MineExtInfo::kKey{"mine_ext"};

void MineExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "detonate_radius", 0.0f, 10000.0f, 0.0f, detonateRadius);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "initial_delay_seconds", 0.0f, 10000.0f, 0.0f, seconds);
    // Users of initialDelay must not convert it again.
    initialDelay = SecondsToTicks()(seconds);
}
