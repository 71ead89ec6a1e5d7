#include "game/gamemod/simulation/dynamics/speedclasses.h"

#include <strings.h>
#include <cmath>
#include <limits>

#include <string>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/blueprintcostmodifiers.h"
#include "game/gamemod/simulation/queries/combatrecord.h"
#include "game/gamemod/simulation/queries/movementqueries.h"

namespace speedclass
{
namespace
{
const char* const kNames[kClassCount] = {"stopped", "veryslow", "slow",
                                         "medium",  "fast",     "veryfast"};
const float kFactors[kClassCount] = {0.0f, 0.37f, 0.5f, 1.0f, 1.5f, 1.87f};
// "modifiers\entity_modifiers\posture_speed_modifier"
constexpr uint32_t kPostureSpeedModifier = 8;

struct PostureRow
{
    uint32_t classes[5];
    uint32_t count;
    uint32_t top;
};
const PostureRow kRows[kPostureCount] = {
    {{0, 1}, 2, 1},
    {{0, 2, 3, 4, 5}, 5, 5},
    {{0, 2, 3, 4, 5}, 5, 5},
};

float ReferenceSpeed(const Entity* entity)
{
    return entity != nullptr ? GetEntityMaxSpeed(*entity) : kReferenceSpeed;
}

bool IsAllowed(const PostureRow& row, uint32_t speedClass)
{
    for (uint32_t i = 0; i < row.count; ++i)
    {
        if (row.classes[i] == speedClass)
        {
            return true;
        }
    }
    return false;
}
}  // namespace

uint32_t ParseSpeedClass(std::string_view text)
{
    const std::string name(text);
    for (uint32_t i = 0; i < kClassCount; ++i)
    {
        if (strcasecmp(name.c_str(), kNames[i]) == 0)
        {
            return i;
        }
    }
    return kNoClass;
}

const char* GetSpeedClassName(uint32_t speedClass)
{
    return speedClass < kClassCount ? kNames[speedClass] : "";
}

float GetSpeedClassFactor(uint32_t speedClass)
{
    return speedClass < kClassCount ? kFactors[speedClass] : 0.0f;
}

float GetSpeedForClass(const Entity& entity, uint32_t speedClass)
{
    return GetEntityMaxSpeed(entity) * GetSpeedClassFactor(speedClass);
}

float GetSpeedClassRate(const Entity* entity, uint32_t speedClass)
{
    return ReferenceSpeed(entity) * GetSpeedClassFactor(speedClass) * 0.035714287f;
}

uint32_t GetPostureSpeedClassIndex(uint32_t speedClass, uint32_t posture)
{
    uint32_t index = 0;
    for (uint32_t p = 0; p < kPostureCount; ++p)
    {
        for (uint32_t i = 0; i < kRows[p].count; ++i, ++index)
        {
            if (p == posture && kRows[p].classes[i] == speedClass)
            {
                return index;
            }
        }
    }
    return kPairCount;
}

uint32_t FindSpeedClass(uint32_t posture, const Entity* entity, float speed)
{
    if (posture >= kPostureCount)
    {
        return kNoClass;
    }
    const PostureRow& row = kRows[posture];
    uint32_t result = row.classes[0];
    if (!(speed > 0.0f))
    {
        return result;
    }
    // A moving unit is never stopped: only the further classes compete.
    const float reference = ReferenceSpeed(entity);
    float best = std::numeric_limits<float>::infinity();
    for (uint32_t i = 1; i < row.count; ++i)
    {
        const float d = std::fabs(speed - reference * kFactors[row.classes[i]]);
        if (d < best)
        {
            best = d;
            result = row.classes[i];
        }
    }
    return result;
}

uint32_t AdjustSpeedClassBy(uint32_t posture, uint32_t baseClass, float modifier)
{
    if (baseClass == 0 || posture >= kPostureCount)
    {
        return baseClass;
    }
    const int32_t step = modifier < -0.9f ? -1 : modifier > 1.9f ? 2 : modifier > 0.9f ? 1 : 0;
    const int32_t r = static_cast<int32_t>(baseClass) + step;
    const PostureRow& row = kRows[posture];
    if (r >= static_cast<int32_t>(kClassCount))
    {
        return row.top;
    }
    if (r == 0)
    {
        return row.classes[1];
    }
    if (step == 0)
    {
        return baseClass;
    }
    return IsAllowed(row, static_cast<uint32_t>(r)) ? static_cast<uint32_t>(r) : baseClass;
}

uint32_t AdjustSpeedClass(uint32_t posture, uint32_t baseClass, const Entity* entity)
{
    if (baseClass == 0)
    {
        return 0;
    }
    const float modifier = entity != nullptr ? BlueprintCostModifiers::Instance().ModifyEntityValue(
                                                   0.0f, entity, kPostureSpeedModifier)
                                             : 0.0f;
    return AdjustSpeedClassBy(posture, baseClass, modifier);
}

float GetPostureMoveSpeed(const Entity* entity, uint32_t posture)
{
    if (posture >= kPostureCount)
    {
        return 0.0f;
    }
    const uint32_t base = kRows[posture].top < 3 ? kRows[posture].top : 3;
    return ReferenceSpeed(entity) * kFactors[AdjustSpeedClass(posture, base, entity)];
}

uint32_t GetSuppressedPosture(const Entity* entity, uint32_t posture)
{
    if (entity == nullptr || entity->GetController() == nullptr ||
        entity->GetController()->QI(EXTID_Posture) == nullptr)
    {
        return kNoPosture;
    }
    const Squad* squad = GetEntitySquad(*entity);
    if (squad == nullptr)
    {
        return posture;
    }
    const CombatRecord* combat = CombatRecord::OfSquad(*squad);
    return combat != nullptr && combat->IsSuppressed() ? 1 : posture;
}
}  // namespace speedclass
