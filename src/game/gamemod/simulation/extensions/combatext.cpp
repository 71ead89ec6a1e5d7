#include "game/gamemod/simulation/extensions/combatext.h"

#include <utility>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon.h"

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

void CombatExt::SetActiveWeapons(std::vector<Weapon*> weapons)
{
    m_activeWeapons = std::move(weapons);
    m_meleeWeapon = m_rangedWeapon = nullptr;
    for (Weapon* weapon : m_activeWeapons)
    {
        if (weapon == nullptr || !weapon->IsEnabled())
        {
            continue;
        }
        const bool melee = weapon->GetWeaponBag() != nullptr && weapon->GetWeaponBag()->isMelee;
        Weapon*& slot = melee ? m_meleeWeapon : m_rangedWeapon;
        if (slot == nullptr)
        {
            slot = weapon;
        }
    }
}

CombatExt* CombatExt::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    return controller != nullptr ? dynamic_cast<CombatExt*>(controller->QI(EXTID_Combat)) : nullptr;
}
