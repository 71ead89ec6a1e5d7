/*
 * Reads the wanted hold state from the attributes and sets it on the entities a target stands for.
 * One entity that would change is enough to accept the target, and execution then goes over the
 * whole list. The switch is immediate, so no running action is returned.
 */
#include "game/gamemod/simulation/actions/holdaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensionids.h"

namespace
{
// Finds a hold whether it is on or off, whereas IsHoldOn misses one that is switched off.
bool HasHold(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr && controller->QIDisabled(EXTID_Hold) != nullptr;
}

bool IsHoldOn(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr && controller->QI(EXTID_Hold) != nullptr;
}
}  // namespace

bool HoldAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "switch_on", false, switchOn);
    return true;
}

bool HoldAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    for (const Entity* entity : GetTargetEntities(target))
    {
        // Without the HasHold test an entity with no hold would count as switched off and be
        // accepted for switching on.
        if (HasHold(*entity) && IsHoldOn(*entity) != switchOn)
        {
            return true;
        }
    }
    return false;
}

std::unique_ptr<Action> HoldAction::Execute(const ConstOwnerPointer& owner, const Target& target,
                                            const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    for (Entity* entity : GetTargetEntities(target))
    {
        if (HasHold(*entity))
        {
            entity->GetController()->SetEnabledExtension(EXTID_Hold, switchOn);
        }
    }
    return nullptr;
}
