/*
 * Refills a slot item in the container that the target offers for it, completing the work inside
 * Execute without a running action. CheckTarget and Execute use the same container lookup, so a
 * target is accepted exactly when there is a container to refill.
 */
#include "game/gamemod/simulation/actions/replenishslotitemaction.h"

#include <variant>

#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

namespace
{
constexpr int32_t kSlotItemBlueprints = 12;
}  // namespace

bool ReplenishSlotItemAction::Load(AttributesInterface& attributes)
{
    // The item is stored in a member inherited from a base class, not in one declared by this
    // class.
    slotItem = prop::GetPropertyBagGroup(attributes, "slot_item", kSlotItemBlueprints);
    return slotItem != nullptr;
}

bool ReplenishSlotItemAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    return FindSlotItemContainer(slotItem, target) != nullptr;
}

std::unique_ptr<Action> ReplenishSlotItemAction::Execute(const ConstOwnerPointer& owner,
                                                         const Target& target,
                                                         const ActionExecuteContext&) const
{
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    // The lookup is not tested again, because CheckTarget has just found a container with the same
    // item and target.
    FindSlotItemContainer(slotItem, target)->Replenish(slotItem);
    return nullptr;
}

bool ReplenishSlotItemAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                                     const ActionQueryOutput& output, int32_t) const
{
    return GatherSlotItemOrRefusal(*this, slotItem, owner, queryKind, output);
}
