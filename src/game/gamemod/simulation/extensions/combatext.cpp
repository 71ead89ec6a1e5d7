#include "game/gamemod/simulation/extensions/combatext.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"

CombatExt::CombatExt(EntityController& controller) : EntityExtension(controller, EXTF_None) {}

std::unique_ptr<Extension> CombatExt::Make(EntityController& controller,
                                           const EntityExtensionEntry&)
{
    return std::make_unique<CombatExt>(controller);
}

int32_t CombatExt::GetExtensionID() const
{
    return EXTID_Combat;
}

CombatExt* CombatExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? dynamic_cast<CombatExt*>(controller->QI(EXTID_Combat)) : nullptr;
}
