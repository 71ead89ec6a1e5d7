/*
 * Reads the starting energy and the regeneration, both limited to 0 to 10000, and the armour flag.
 * The rate passes through a local because it is limited per second and stored per tick: the
 * default 10 goes with the field's initial 1.
 */
#include "game/gamemod/simulation/propertybags/squadenergyextinfo.h"

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey SquadEnergyExtInfo::kKey{"squad_energy_ext"};

void SquadEnergyExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetFloatWithDefault(attributes, "starting_energy", 0.0f, 10000.0f, 100.0f,
                              startingEnergy);
    float perSecond = 10.0f;
    prop::GetFloatWithDefault(attributes, "regen_rate", 0.0f, 10000.0f, 10.0f, perSecond);
    regenRate = PerSecondToPerTick()(perSecond);
    prop::GetBoolWithDefault(attributes, "is_armour", false, isArmour);
}
