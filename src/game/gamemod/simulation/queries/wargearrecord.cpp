/*
 * Reaches the wargear record through the entity's controller, asking it for the extension by id
 * and casting the result; without a controller the answer is null.
 */
#include "game/gamemod/simulation/queries/wargearrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

WargearRecord* WargearRecord::Of(const Entity& entity)
{
    EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<WargearRecord*>(controller->QI(EXTID_Wargear))
                                 : nullptr;
}
