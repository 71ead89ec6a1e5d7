#pragma once

// A squad's energy pool ("squad_energy_ext", group type 1, not required): the maximum when no
// levelling row gives one, the regeneration (read per second, kept per tick) and whether the
// HUD shows the fraction as an armour bar.
//
//   squad_energy_ext = {
//       starting_energy = 100,
//       regen_rate = 10,
//       is_armour = false,
//   }

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

class SquadEnergyExtInfo final : public PropertyBagTemplate<SquadEnergyExtInfo, BGT_Squad, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    float startingEnergy = 100.0f;
    float regenRate = 1.0f;  // per tick
    bool isArmour = false;
};
