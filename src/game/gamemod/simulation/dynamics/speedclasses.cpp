/*
 * Converts between speed classes and speeds, and picks the class or posture that applies to a
 * unit. Speeds are a reference speed times the class factor, so the same class gives different
 * speeds for different entities. Posture speeds also pass their class through the entity's posture
 * modifier first, while the plain class lookups do not.
 */
#include "game/gamemod/simulation/dynamics/speedclasses.h"

#include <cmath>
#include <limits>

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
// "modifiers\entity_modifiers\posture_speed_modifier"
constexpr uint32_t kPostureSpeedModifier = 8;

// Lets callers ask without an entity: they get the fixed reference speed instead of a unit's own
// maximum.
float ReferenceSpeed(const Entity* entity)
{
    return entity != nullptr ? GetEntityMaxSpeed(*entity) : kReferenceSpeed;
}

// The posture's top class, at most medium, adjusted, at the given reference speed.
float PostureMoveSpeed(const Entity* entity, uint32_t posture, float referenceSpeed)
{
    const uint32_t top = GetPostureSpeedClasses(posture).top;
    // The cap comes before the adjustment, so a top class of 4 enters it as 3, while a top class
    // of 2 stays 2.
    const uint32_t base = top < 3 ? top : 3;
    return referenceSpeed * GetSpeedClassFactor(AdjustSpeedClass(posture, base, entity));
}
}  // namespace

float GetSpeedForClass(const Entity& entity, uint32_t speedClass)
{
    return GetEntityMaxSpeed(entity) * GetSpeedClassFactor(speedClass);
}

float GetSpeedClassRate(const Entity* entity, uint32_t speedClass)
{
    return ReferenceSpeed(entity) * GetSpeedClassFactor(speedClass) * 0.035714287f;
}

uint32_t FindSpeedClass(uint32_t posture, const Entity* entity, float speed)
{
    // The reference speed is read only for a moving unit.
    return FindSpeedClassFor(posture, speed > 0.0f ? ReferenceSpeed(entity) : 0.0f, speed);
}

uint32_t FindSpeedClassFor(uint32_t posture, float maxSpeed, float speed)
{
    // Must come before the row lookup, which is given only postures below the count.
    if (posture >= kPostureCount)
    {
        return kNoClass;
    }
    const PostureSpeedClasses& row = GetPostureSpeedClasses(posture);
    uint32_t result = row.classes[0];
    // Written as a negation so that a NaN speed also takes the first class, as zero and negative
    // speeds do.
    if (!(speed > 0.0f))
    {
        return result;
    }
    // A moving unit is never stopped: only the further classes compete.
    float best = std::numeric_limits<float>::infinity();
    for (uint32_t i = 1; i < row.count; ++i)
    {
        const float d = std::fabs(speed - maxSpeed * GetSpeedClassFactor(row.classes[i]));
        // The strict comparison gives a tie to the class listed earlier. If two classes came to 5
        // and 10, a speed of 7 would pick the first (2 against 3), and 7.5 would too.
        if (d < best)
        {
            best = d;
            result = row.classes[i];
        }
    }
    return result;
}

uint32_t AdjustSpeedClass(uint32_t posture, uint32_t baseClass, const Entity* entity)
{
    // Class 0 is returned before any modifier is read, so no modifier can set a stopped unit
    // moving.
    if (baseClass == 0)
    {
        return 0;
    }
    // The modifiers are applied to 0, so the result is an offset for the class and not a scaled
    // speed. Without an entity the offset is 0, but the adjustment for the posture still runs.
    const float modifier = entity != nullptr ? BlueprintCostModifiers::Instance().ModifyEntityValue(
                                                   0.0f, entity, kPostureSpeedModifier)
                                             : 0.0f;
    return AdjustSpeedClassBy(posture, baseClass, modifier);
}

float GetPostureMoveSpeed(const Entity* entity, uint32_t posture)
{
    return posture < kPostureCount ? PostureMoveSpeed(entity, posture, ReferenceSpeed(entity))
                                   : 0.0f;
}

// Takes the reference speed from the caller; the entity then only supplies the modifier.
float GetPostureMoveSpeedFor(const Entity& entity, uint32_t posture, float maxSpeed)
{
    return posture < kPostureCount ? PostureMoveSpeed(&entity, posture, maxSpeed) : 0.0f;
}

// Without a posture extension there is no posture at all, whatever was passed in. A unit outside a
// squad, or in one with no combat record, keeps the given posture; suppression is read from the
// squad, so it replaces the posture with 1 for all its members alike.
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
