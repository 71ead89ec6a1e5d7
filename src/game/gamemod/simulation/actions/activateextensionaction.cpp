/*
 * Switches up to two extensions on each entity the target resolves to. Load reads the wanted state
 * and the two flags that choose the extensions. Execute applies them at once and returns null, so
 * no running action remains that could put the earlier state back.
 */
#include "game/gamemod/simulation/actions/activateextensionaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/targetentities.h"
#include "game/gamemod/simulation/extensionids.h"

bool ActivateExtensionAction::Load(AttributesInterface& attributes)
{
    prop::GetBoolWithDefault(attributes, "activate", true, activate);
    prop::GetBoolWithDefault(attributes, "crush_ext", false, crush);
    prop::GetBoolWithDefault(attributes, "cover_ext", false, cover);
    return true;
}

std::unique_ptr<Action> ActivateExtensionAction::Execute(const ConstOwnerPointer&,
                                                         const Target& target,
                                                         const ActionExecuteContext&) const
{
    for (Entity* entity : GetTargetEntities(target))
    {
        EntityController* controller = entity->GetController();
        if (controller == nullptr)
        {
            continue;
        }
        // An entity that lacks the extension is passed over; with both flags false the loop
        // changes nothing.
        if (crush && controller->QIDisabled(EXTID_Crush) != nullptr)
        {
            controller->SetEnabledExtension(EXTID_Crush, activate);
        }
        if (cover && controller->QIDisabled(EXTID_Cover) != nullptr)
        {
            controller->SetEnabledExtension(EXTID_Cover, activate);
        }
    }
    return nullptr;
}
