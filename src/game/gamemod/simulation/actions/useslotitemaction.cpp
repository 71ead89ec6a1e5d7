/*
 * Uses up one charge of a slot item that the owner carries, as an instant action without a running
 * state. Load resolves the item by name, and the checks, the queries and Execute all reach it
 * through the owner's container. GatherSlotItemUses is a free function because the accessory
 * weapon action answers its use-count query with it too.
 */
#include "game/gamemod/simulation/actions/useslotitemaction.h"

#include <string>
#include <variant>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/actions/core/slotitemmodifier.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

bool UseSlotItemAction::Load(AttributesInterface& attributes)
{
    std::string name;
    prop::GetStringWithDefault(attributes, "decrement_accessory_item", "", kMaxNameLength, name);
    if (name.empty())
    {
        // The item is required, so an empty name fails, here without a warning.
        return false;
    }
    const PropertyBagGroupManager* groups = PropertyBagGroupManager::Instance();
    const PropertyBagGroup* group = groups != nullptr ? groups->GetGroup(name) : nullptr;
    // The item must have finished loading by now; a group that merely exists is not enough.
    if (group == nullptr || !group->IsLoadComplete())
    {
        prop::Warning(attributes,
                      "Error loading accessory slot item (%s), file may not exist or have "
                      "problems loading",
                      name.c_str());
        return false;
    }
    slotItem = group;
    return true;
}

bool UseSlotItemAction::PostLoadValidate(const PropertyBagGroup&)
{
    // Relies on a successful Load, which is what sets slotItem.
    RequireSlotItemBag(*slotItem);
    return true;
}

SlotItemContainer* UseSlotItemAction::Container(const ConstOwnerPointer& owner) const
{
    return FindSlotItemContainer(slotItem, owner);
}

bool UseSlotItemAction::CheckOwner(const ConstOwnerPointer& owner) const
{
    const SlotItemContainer* container = owner.GetEntity() != nullptr ? Container(owner) : nullptr;
    return container != nullptr && container->IsItemReady(slotItem);
}

// Returns true even when it adds nothing, since the query kind was understood.
bool GatherSlotItemUses(const PropertyBagGroup* item, const ConstOwnerPointer& owner,
                        const ActionQueryOutput& output)
{
    // Null when the caller's output holds another type than a running minimum.
    RunningMinimum* const* uses = std::get_if<RunningMinimum*>(&output);
    const Entity* entity = owner.GetEntity();
    if (uses == nullptr || *uses == nullptr || entity == nullptr ||
        !entity->HasEntityFlag(Entity::EF_Alive))
    {
        return true;
    }
    const SlotItemContainer* container = FindSlotItemContainer(item, owner);
    size_t index = 0;
    const SlotItemContainer::ItemRecord* record =
        container != nullptr ? container->FindItem(item, index) : nullptr;
    // An item that is not carried adds 0. A count of 3 adds 3, while a negative count adds nothing
    // and so does not lower the minimum.
    if (record == nullptr)
    {
        (*uses)->Add(0);
    }
    else if (record->remainingUses >= 0)
    {
        (*uses)->Add(record->remainingUses);
    }
    return true;
}

bool UseSlotItemAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                               const ActionQueryOutput& output, int32_t) const
{
    if (queryKind == AQ_Item)
    {
        return GatherSlotItem(slotItem, output);
    }
    return queryKind == AQ_UseCount && GatherSlotItemUses(slotItem, owner, output);
}

std::unique_ptr<Action> UseSlotItemAction::Execute(const ConstOwnerPointer& owner, const Target&,
                                                   const ActionExecuteContext&) const
{
    if (!CheckOwner(owner))
    {
        return nullptr;
    }
    // Not null here, because CheckOwner has just found the same container.
    SlotItemContainer* container = Container(owner);
    size_t index = 0;
    if (container->FindItem(slotItem, index) != nullptr)
    {
        container->UseItem(index);
    }
    // Null on success as well: the charge is already used and nothing keeps running.
    return nullptr;
}
