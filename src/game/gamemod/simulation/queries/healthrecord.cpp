/*
 * Supplies the neutral answers of a health record and finds an entity's record through its
 * controller. IsEntityUnconscious builds on that lookup, and CanSquadCaptureNow uses it to
 * discount members.
 */
#include "game/gamemod/simulation/queries/healthrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

bool HealthRecord::IsUnconscious() const
{
    return false;
}

int32_t HealthRecord::GetBeAttackedTick() const
{
    return -1;
}

int32_t HealthRecord::GetDoAttackTick() const
{
    return -1;
}

float HealthRecord::GetInvulnerability() const
{
    // Zero means the entity can be hurt, so an extension that does not override this grants no
    // protection.
    return 0.0f;
}

const HealthRecord* HealthRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<const HealthRecord*>(controller->QI(EXTID_Health))
                                 : nullptr;
}

bool IsEntityUnconscious(const Entity* entity)
{
    const HealthRecord* health = entity != nullptr ? HealthRecord::Of(*entity) : nullptr;
    // No record means conscious, so callers that need a living entity must test that separately.
    return health != nullptr && health->IsUnconscious();
}
