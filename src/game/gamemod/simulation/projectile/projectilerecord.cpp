/*
 * Finds an entity's launch record by asking its controller for the EXTID_Projectile extension and
 * casting the answer, with null for an entity that has no controller.
 */
#include "game/gamemod/simulation/projectile/projectilerecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

const ProjectileRecord* ProjectileRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<const ProjectileRecord*>(controller->QI(EXTID_Projectile))
               : nullptr;
}
