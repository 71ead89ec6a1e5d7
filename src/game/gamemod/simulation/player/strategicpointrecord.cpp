/*
 * Looks up an entity's strategic point extension through its controller and returns it as a
 * read-only record; an entity without a controller yields null.
 */
#include "game/gamemod/simulation/player/strategicpointrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

const StrategicPointRecord* StrategicPointRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<const StrategicPointRecord*>(controller->QI(EXTID_StrategicPoint))
               : nullptr;
}
