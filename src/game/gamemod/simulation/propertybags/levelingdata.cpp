/*
 * Fills four level table sets from equally named sub-tables, each read by the same
 * LoadLevelTableSet.
 */
#include "game/gamemod/simulation/propertybags/levelingdata.h"

#include "engine/util/attrib/attributesinterface.h"

const PropertyBagKey ModTuning::LevelingData::kKey{"leveling"};

void ModTuning::LevelingData::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    const std::pair<const char*, LevelXPTableSet*> sets[] = {
        {"campaign_tables", &campaign},
        {"skirmish_tables", &skirmish},
        {"bastion_tables", &survival},
        {"xp2_campaign_tables", &xp2Campaign},
    };
    for (const auto& [name, set] : sets)
    {
        // LoadLevelTableSet reads from the current table, so each set is entered before the call
        // and left after it.
        attributes.EnterTable(name);
        LoadLevelTableSet(*set, attributes);
        attributes.LeaveTable();
    }
}
