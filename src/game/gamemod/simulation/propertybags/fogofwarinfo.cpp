/*
 * Reads the two reveal times of the tuning blueprint in seconds and stores them as simulation
 * ticks.
 */
#include "game/gamemod/simulation/propertybags/fogofwarinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

namespace ModTuning
{
const PropertyBagKey FogOfWarInfo::kKey{"fog_of_war"};

void FogOfWarInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // The seconds go through a local float because the field is an integer tick count; reading
    // straight into ticks would lose the unit and any fraction.
    float attacker = 1.0f;
    prop::GetFloatWithDefault(attributes, "attacker_reveal_time", 1.0f, 1000.0f, 1.0f, attacker);
    attackerRevealTime = SecondsToTicks()(attacker);
    float death = 0.0f;
    prop::GetFloatWithDefault(attributes, "death_reveal_time", 0.0f, 1000.0f, 0.0f, death);
    deathRevealTime = SecondsToTicks()(death);
}
}  // namespace ModTuning
