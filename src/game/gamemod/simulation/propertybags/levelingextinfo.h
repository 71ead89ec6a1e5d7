#pragma once

// What each attribute level gives an entity ("leveling_ext", group type 0): one row per level
// of health, energy, their regeneration, melee and ranged damage and skill, and suppression
// resistance, and an entity-only maximum level.
//
//   leveling_ext = {
//       attrib_levels = {
//           { health = { health = 60, regeneration = 0.5 },
//             skills = { energy = 40, energy_regeneration = 1, supression_resistance = 10 },
//             weapon = { melee_damage_modifier = 1.1, melee_skill = 2,
//                        ranged_damage_modifier = 1 } },
//       },
//       entity_only = { max_level = 5 },
//   }

#include <cstdint>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"

struct AttribLevelRow
{
    float health = 50.0f;
    float healthRegeneration = 0.0f;  // per tick
    float energy = 50.0f;
    float energyRegeneration = 0.1f;  // per tick
    float meleeDamageModifier = 1.0f;
    int32_t meleeSkill = 1;
    float suppressionResistance = 0.0f;  // probability
    float rangedDamageModifier = 1.0f;
};

class LevelingExtInfo final : public PropertyBagTemplate<LevelingExtInfo, BGT_Entity, false>
{
public:
    static const PropertyBagKey kKey;
    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    // The row of the level, the last row beyond it.
    const AttribLevelRow& GetAttribLevel(uint32_t level) const;

    PropertyBagVector<AttribLevelRow> rows;  // never empty once loaded
    int32_t maxLevel = -1;
};
