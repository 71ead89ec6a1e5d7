/*
 * Looks up an entity's melee record through its controller and provides the empty attacker list
 * for extensions that do not track one.
 */
#include "game/gamemod/simulation/queries/meleerecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

const MeleeRecord* MeleeRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? ExtensionCast<const MeleeRecord*>(controller->QI(EXTID_Melee))
                                 : nullptr;
}

const std::vector<uint32_t>& MeleeRecord::GetMeleeAttackers() const
{
    // The method returns a reference, so the empty list must outlive the call; one constant
    // instance serves all records.
    static const std::vector<uint32_t> s_none;
    return s_none;
}
