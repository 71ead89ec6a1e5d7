/*
 * Removes one copy of a named upgrade from the container that the upgrade's own bag selects for
 * the target. The upgrade is kept as text and looked up again at each check and execution. Execute
 * does all its work during the call and returns null in either case, so no running action is left
 * behind.
 */
#include "game/gamemod/simulation/actions/upgraderemoveaction.h"

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/abilities/ownerwithplayer.h"
#include "game/gamemod/simulation/extensions/upgradelookups.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/upgradebag.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

bool UpgradeRemoveAction::Load(AttributesInterface& attributes)
{
    prop::GetStringWithDefault(attributes, "upgrade", "", kMaxNameLength, upgrade);
    return true;
}

// Gives null for an empty name, a missing database, an unknown name or a group of another type.
// The type test matters because FindContainer goes on to require an upgrade bag from the result.
const PropertyBagGroup* UpgradeRemoveAction::FindUpgrade() const
{
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group =
        groups != nullptr && !upgrade.empty() ? groups->GetGroup(upgrade) : nullptr;
    return group != nullptr && group->GetType() == UpgradeBag::kGroupType ? group : nullptr;
}

UpgradeContainer* UpgradeRemoveAction::FindContainer(const Target& target) const
{
    const PropertyBagGroup* group = FindUpgrade();
    const int32_t kind = target.GetKind();
    // Kinds that cannot own upgrades, such as a position, are turned away before the target is
    // converted to an owner.
    if (group == nullptr ||
        (kind != Target::TK_Entity && kind != Target::TK_Squad && kind != Target::TK_Player))
    {
        return nullptr;
    }
    const ConstOwnerPointer owner = TargetAsOwner(target);
    // The owning player goes along because the bag's ownerType, not the target's kind, picks the
    // container.
    const OwnerWithPlayer withPlayer{owner, owner.GetOwningPlayer()};
    return GetUpgradeContainer(RequireUpgradeBag(*group)->ownerType, withPlayer);
}

bool UpgradeRemoveAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    const UpgradeContainer* container = FindContainer(target);
    // A container is found only when the upgrade itself was, so the second lookup here yields a
    // group again.
    return container != nullptr && container->CountUpgrade(FindUpgrade()) > 0;
}

std::unique_ptr<Action> UpgradeRemoveAction::Execute(const ConstOwnerPointer& owner,
                                                     const Target& target,
                                                     const ActionExecuteContext&) const
{
    // A passing check proves that both the container and the upgrade can be found, which is why
    // the results below are used without a null test.
    if (CheckTarget(owner, target))
    {
        FindContainer(target)->RemoveUpgrade(FindUpgrade());
    }
    return nullptr;
}
