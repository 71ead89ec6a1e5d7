#pragma once

// The levelling tables of the tuning blueprint ("leveling", group type 7, required): one level
// table set per family of game modes.

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/propertybags/levelxptable.h"

namespace ModTuning
{
class LevelingData final : public PropertyBagTemplate<LevelingData, BGT_Tuning, true>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    LevelXPTableSet campaign;     // "campaign_tables"
    LevelXPTableSet skirmish;     // "skirmish_tables"
    LevelXPTableSet survival;     // "bastion_tables"
    LevelXPTableSet xp2Campaign;  // "xp2_campaign_tables"
};
}  // namespace ModTuning
