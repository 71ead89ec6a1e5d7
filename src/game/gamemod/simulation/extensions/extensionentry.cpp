/*
 * Applies one table row to one object: the row's blueprint test runs first and its make function
 * is called only when the test holds, so a refused object yields a null extension and false.
 */
#include "game/gamemod/simulation/extensions/extensionentry.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/squad/squadcontroller.h"

ExtensionCreation EntityExtensionEntry::Create(EntityController& controller) const
{
    if (!test(controller.GetEntity().GetBlueprint()))
    {
        return {nullptr, false};
    }
    return {make(controller, *this), true};
}

ExtensionCreation SquadExtensionEntry::Create(SquadController& controller) const
{
    if (!test(controller.GetSquad().GetBlueprint()))
    {
        return {nullptr, false};
    }
    return {make(controller, *this), true};
}
