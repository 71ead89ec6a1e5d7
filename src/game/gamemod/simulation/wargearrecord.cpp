/*
 * Finds an entity's wargear record by casting the wargear extension of its controller, with null
 * when the controller or the record is absent.
 */
#include "game/gamemod/simulation/wargearrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

const WargearRecord* WargearRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? dynamic_cast<const WargearRecord*>(controller->QI(EXTID_Wargear))
                                 : nullptr;
}
