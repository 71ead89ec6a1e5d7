/*
 * Reads the weapon and the hardpoint index at load; on execution it walks from the entity target
 * to its combat extension and on to the hardpoint, doing nothing once a link is null.
 */
#include "game/gamemod/simulation/actions/changeweaponaction.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "game/gamemod/simulation/actions/addweaponaction.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/propertybags/weaponbag.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

bool ChangeWeaponAction::Load(AttributesInterface& attributes)
{
    weapon = prop::GetPropertyBagGroup(attributes, "weapon", WeaponBag::kGroupType);
    // The description counts from 1 and the field from 0, so hardpoint = 1 is stored as 0.
    hardpoint = LoadHardpointIndex(attributes);
    return weapon != nullptr;
}

std::unique_ptr<Action> ChangeWeaponAction::Execute(const ConstOwnerPointer&, const Target& target,
                                                    const ActionExecuteContext&) const
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    WeaponHardPoint* mount = combat != nullptr ? combat->FindHardpoint(hardpoint) : nullptr;
    // Asking first keeps the present selection when this hardpoint has no entry for the weapon.
    if (mount != nullptr && mount->HasWeaponEntry(weapon))
    {
        mount->SelectWeapon(weapon);
    }
    return nullptr;
}
