/*
 * Takes the current weapon choice off one hardpoint of an entity and hands back a state that
 * restores it. CheckTarget, Execute and the state's Stop all reach the hardpoint through
 * FindMount. Execute copies the current entry, removes it and lets the weapon go; the copy travels
 * in the state, and Stop adds it again and selects it.
 */
#include "game/gamemod/simulation/actions/removeweaponaction.h"

#include "engine/corvane/entity/entity.h"
#include "game/gamemod/simulation/actions/actioncommand.h"
#include "game/gamemod/simulation/actions/addweaponaction.h"
#include "game/gamemod/simulation/extensions/combatext.h"
#include "game/gamemod/simulation/weapon/weapon.h"
#include "game/gamemod/simulation/weapon/weaponhardpoint.h"

namespace
{
// Null when the target is not an entity, the entity has no combat extension, or the hardpoint is
// not found. Callers need no tests of their own for these cases.
WeaponHardPoint* FindMount(const Target& target, int32_t index)
{
    const Entity* entity = target.GetKind() == Target::TK_Entity ? target.GetEntity() : nullptr;
    CombatExt* combat = entity != nullptr ? CombatExt::Of(*entity) : nullptr;
    return combat != nullptr ? combat->FindHardpoint(index) : nullptr;
}

// Puts the removed weapon back when its group ends.
class RemoveWeaponCommandState final : public ActionCommand
{
public:
    RemoveWeaponCommandState(const Target& owner, const Target& target, int32_t hardpoint,
                             const CombatExtInfo::WeaponEntry& removed)
        : ActionCommand(owner, target), m_hardpoint(hardpoint), m_removed(removed)
    {
    }
    void Stop() override
    {
        // The hardpoint is looked up again instead of being kept as a pointer, so Stop does
        // nothing if the entity or its hardpoint has gone meanwhile.
        if (WeaponHardPoint* mount = FindMount(GetTarget(), m_hardpoint))
        {
            // The entry goes back before the selection, which names a weapon that has to be among
            // the hardpoint's choices.
            mount->AddWeaponEntry(m_removed);
            mount->SelectWeapon(m_removed.weapon);
            // The weapon switched off at the removal fires again.
            if (Weapon* weapon = mount->GetCurrentWeapon();
                weapon != nullptr && weapon->GetWeaponGroup() == m_removed.weapon)
            {
                weapon->SetEnabled(true);
            }
        }
    }
    const char* GetName() const override { return "RemoveWeaponCommandState"; }

private:
    int32_t m_hardpoint;
    CombatExtInfo::WeaponEntry m_removed;
};
}  // namespace

bool RemoveWeaponAction::Load(AttributesInterface& attributes)
{
    // The data counts from 1 and the field from 0: hardpoint = 1 is stored as 0, the index
    // FindMount takes.
    hardpoint = LoadHardpointIndex(attributes);
    return true;
}

bool RemoveWeaponAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const WeaponHardPoint* mount = FindMount(target, hardpoint);
    return mount != nullptr && mount->GetCurrentWeapon() != nullptr;
}

std::unique_ptr<Action> RemoveWeaponAction::Execute(const ConstOwnerPointer& owner,
                                                    const Target& target,
                                                    const ActionExecuteContext&) const
{
    // This check has found both the hardpoint and a current weapon, which is why the mount below
    // is used without a null test.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    WeaponHardPoint* mount = FindMount(target, hardpoint);
    // Copied by value before the removal, since the state needs the whole entry to put it back,
    // not just the weapon.
    const CombatExtInfo::WeaponEntry removed = mount->GetCurrentEntry();
    mount->RemoveWeaponEntry(removed.weapon);
    // An enabled weapon is switched off and leaves when the pending switch comes; another one
    // goes at once.
    Weapon* current = mount->GetCurrentWeapon();
    if (current->IsEnabled())
    {
        mount->SetWeapon(nullptr, false, false);
        current->SetEnabled(false);
    }
    else
    {
        mount->ReleaseWeapon();
    }
    return std::make_unique<RemoveWeaponCommandState>(OwnerAsTarget(owner), target, hardpoint,
                                                      removed);
}
