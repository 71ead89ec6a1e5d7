/*
 * Turns an entity's levelling into a damage factor. The blueprint's row table is looked up first
 * and the entity's own levelling second; a gap in either gives the neutral factor 1, so the result
 * can be multiplied in without a test.
 */
#include "game/gamemod/simulation/weapon/levelmodifier.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/actions/core/levelingtarget.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/levelingbase.h"
#include "game/gamemod/simulation/propertybags/levelingextinfo.h"

float GetEntityLevelModifier(const Entity* entity, bool melee)
{
    const LevelingExtInfo* info = entity != nullptr && entity->GetBlueprint() != nullptr
                                      ? Query<LevelingExtInfo>(*entity->GetBlueprint())
                                      : nullptr;
    if (info == nullptr || info->rows.empty())
    {
        return 1.0f;
    }
    const Leveling::LevelingBase* leveling = GetEntityLevelingBase(*entity);
    if (leveling == nullptr)
    {
        return 1.0f;
    }
    // Squad membership is tested before the level, so a squad member with no points reads row 0,
    // whatever that row holds, while an entity without a squad at level 0 leaves with 1.
    uint32_t row = 0;
    if (entity->GetSquadID() != Squad::InvalidID)
    {
        row = leveling->GetTotalPoints().Get(melee ? AttributePoints::kMelee
                                                   : AttributePoints::kRanged);
    }
    else if (leveling->GetLevel() > 0)
    {
        row = leveling->GetLevel();
    }
    else
    {
        return 1.0f;
    }
    const AttribLevelRow& values = info->GetAttribLevel(row);
    return melee ? values.meleeDamageModifier : values.rangedDamageModifier;
}
