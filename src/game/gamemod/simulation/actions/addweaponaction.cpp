/*
 * Adds a weapon choice to one hardpoint of a target entity. Load fills the choice and the index,
 * PostLoadValidate checks the choice, and Execute walks from entity to combat extension to
 * hardpoint, doing nothing if a link is missing.
 */
#include "game/gamemod/simulation/actions/addweaponaction.h"

#include <climits>

#include "engine/corvane/entity/entity.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

int32_t LoadHardpointIndex(AttributesInterface& attributes)
{
    int32_t hardpoint = 1;
    prop::GetIntWithDefault(attributes, "hardpoint", 1, INT32_MAX, 1, hardpoint);
    // A blueprint value of 3 becomes 2; the lower limit of 1 keeps the index from going negative.
    return hardpoint - 1;
}

bool AddWeaponAction::Load(AttributesInterface& attributes)
{
    attributes.EnterTable("weapon");
    const bool loaded = LoadWeaponEntry(attributes, weapon);
    // Leaves the table even after a failed load, because "hardpoint" is read from the level above.
    attributes.LeaveTable();
    hardpoint = LoadHardpointIndex(attributes);
    return loaded;
}

bool AddWeaponAction::PostLoadValidate(const PropertyBagGroup& group)
{
    return ValidateWeaponEntry(weapon, group);
}

std::unique_ptr<Action> AddWeaponAction::Execute(const ConstOwnerPointer&, const Target& target,
                                                 const ActionExecuteContext&) const
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    WeaponHardPoint* mount = combat != nullptr ? combat->FindHardpoint(hardpoint) : nullptr;
    // This test keeps a repeated execution from listing the same weapon twice.
    if (mount != nullptr && !mount->HasWeaponEntry(weapon.weapon))
    {
        mount->AddWeaponEntry(weapon);
    }
    return nullptr;
}
