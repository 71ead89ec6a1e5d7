/*
 * Answers questions about an entity's weapons from its hardpoints. The melee and ranged getters
 * share one walk that differs only in the flag passed, so hardpoint order decides which weapon is
 * returned.
 */
#include "game/gamemod/simulation/weapon/combatweaponsrecord.h"

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/weapon/weaponrecord.h"

const CombatWeaponsRecord* CombatWeaponsRecord::Of(const Entity& entity)
{
    const EntityController* controller = entity.GetController();
    // An entity without a controller has no record, so callers must expect null here.
    return controller != nullptr
               ? ExtensionCast<const CombatWeaponsRecord*>(controller->QI(EXTID_Combat))
               : nullptr;
}

bool CombatWeaponsRecord::CurrentWeaponIgnoresRelationship() const
{
    const WeaponRecord* current = GetCurrentWeapon();
    return current != nullptr && current->IgnoresRelationship();
}

namespace
{
// With an empty slot, a disabled melee weapon, a ranged one and an enabled melee one in that
// order, `melee` true returns the fourth and false the third.
const WeaponRecord* FirstEnabled(const CombatWeaponsRecord& record, bool melee)
{
    for (const CombatWeaponsRecord::Hardpoint& hardpoint : record.GetHardpoints())
    {
        const WeaponRecord* weapon = hardpoint.weapon;
        if (weapon != nullptr && weapon->IsEnabled() && weapon->IsMelee() == melee)
        {
            return weapon;
        }
    }
    return nullptr;
}
}  // namespace

const WeaponRecord* CombatWeaponsRecord::GetMeleeWeapon() const
{
    return FirstEnabled(*this, true);
}

const WeaponRecord* CombatWeaponsRecord::GetRangedWeapon() const
{
    return FirstEnabled(*this, false);
}
