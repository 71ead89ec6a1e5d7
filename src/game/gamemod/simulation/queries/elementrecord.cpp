/*
 * Fetches an entity's element record through its controller and reduces the element id to a usable
 * index, with element 0 standing in for a missing record.
 */
#include "game/gamemod/simulation/queries/elementrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

const ElementRecord* ElementRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr
               ? ExtensionCast<const ElementRecord*>(controller->QI(EXTID_Element))
               : nullptr;
}

int32_t ElementRecord::ElementOf(const Entity& entity)
{
    const ElementRecord* record = Of(entity);
    const int32_t id = record != nullptr ? record->GetElementID() : 0;
    // An id outside the range becomes 0, not the nearest bound: 7 gives 0, not 3. The result can
    // therefore index an array of kElementCount.
    return id >= 0 && id < kElementCount ? id : 0;
}
