/*
 * Turns the blueprint's list of attribute levels into rows that are looked up by level. Load reads
 * one row per child through ReadRow, which converts rates and percentages to simulation units, so
 * users of the rows need no conversion. It always leaves at least one row, and GetAttribLevel
 * depends on that when it clamps the level.
 */
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"

#include <algorithm>

#include "engine/corvane/simconversions.h"
#include "engine/debug/content.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"

const PropertyBagKey LevelingExtInfo::kKey{"leveling_ext"};

namespace
{

// Expects the row's own table to be current and leaves it current again, since each sub-table
// entered is left before the next.
AttribLevelRow ReadRow(AttributesInterface& attributes)
{
    AttribLevelRow row;
    float perSecond = 0.0f;
    attributes.EnterTable("health");
    prop::GetFloatWithDefault(attributes, "health", 50.0f, row.health);
    prop::GetFloatWithDefault(attributes, "regeneration", 0.0f, perSecond);
    row.healthRegeneration = PerSecondToPerTick()(perSecond);
    attributes.LeaveTable();
    attributes.EnterTable("skills");
    prop::GetFloatWithDefault(attributes, "energy", 50.0f, row.energy);
    prop::GetFloatWithDefault(attributes, "energy_regeneration", 1.0f, perSecond);
    row.energyRegeneration = PerSecondToPerTick()(perSecond);
    float resistance = 0.0f;
    prop::GetFloatWithDefault(attributes, "supression_resistance", 0.0f, 100.0f, 0.0f, resistance);
    row.suppressionResistance = PercentageToProbability()(resistance);
    attributes.LeaveTable();
    attributes.EnterTable("weapon");
    prop::GetFloatWithDefault(attributes, "melee_damage_modifier", 1.0f, row.meleeDamageModifier);
    prop::GetIntWithDefault(attributes, "melee_skill", 1, row.meleeSkill);
    prop::GetFloatWithDefault(attributes, "ranged_damage_modifier", 1.0f, row.rangedDamageModifier);
    attributes.LeaveTable();
    return row;
}
}  // namespace

void LevelingExtInfo::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    // Clearing first makes a second load replace the rows rather than append to them.
    rows.clear();
    maxLevel = -1;
    attributes.EnterTable("attrib_levels");
    const size_t count = attributes.GetChildCount();
    rows.reserve(count);
    for (size_t i = 0; i < count; ++i)
    {
        attributes.EnterChild(i);
        rows.push_back(ReadRow(attributes));
        attributes.LeaveTable();
    }
    attributes.LeaveTable();
    // GetAttribLevel computes rows.size() - 1, which would wrap around on an empty list, so one
    // row is added here.
    if (rows.empty())
    {
        dbContent::LogMessage(dbContent::MT_Error, dbContent::CT_Blueprint,
                              attributes.GetRelativeName().c_str(),
                              "leveling_ext_info/attrib_levels has no data, creating one default "
                              "entry");
        AttribLevelRow row;
        row.energyRegeneration = 1.0f;
        row.suppressionResistance = 1.0f;
        rows.push_back(row);
    }
    attributes.EnterTable("entity_only");
    int32_t level = -1;
    prop::GetIntWithDefault(attributes, "max_level", -1, 10000, -1, level);
    // A maximum of 0 is kept as a real value; only a negative one becomes -1.
    maxLevel = level < 0 ? -1 : level;
    attributes.LeaveTable();
}

const AttribLevelRow& LevelingExtInfo::GetAttribLevel(uint32_t level) const
{
    // With 3 rows, level 1 gives row 1 and level 7 gives row 2.
    return rows[std::min<size_t>(level, rows.size() - 1)];
}
