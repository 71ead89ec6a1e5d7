/*
 * Swaps slot items through the target's SlotItemContainer, either at once or by way of a queued
 * action that holds a reservation. CreateQueued checks with CanExecute and then builds a
 * ReplaceSlotItemQueued, whose constructor reserves and whose Stop releases; the swap itself is
 * done by Execute. The container is looked up anew for each step, and a target without one is
 * refused or left alone.
 */
#include "game/gamemod/simulation/actions/replaceslotitemaction.h"

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "game/gamemod/simulation/actions/core/slotitemmodifier.h"

#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

namespace
{

// Holds the reservation while the replacement waits in a queue. It keeps its own copies of the two
// items and the flag, because Stop has to release with the same values that the constructor
// reserved with.
class ReplaceSlotItemQueued final : public Action
{
public:
    // `reserve` false: the reservation exists already (a saved game's).
    ReplaceSlotItemQueued(const Target& owner, const Target& target,
                          const ReplaceSlotItemAction& info, bool reserve)
        : Action(owner, target),
          m_newItem(info.newItem),
          m_oldItem(info.oldItem),
          m_required(info.oldItemRequired)
    {
        // The result of Reserve is not looked at here, so CreateQueued asks CanExecute before it
        // constructs this object with `reserve` true.
        SlotItemContainer* container = FindSlotItemContainer(m_newItem, GetTarget());
        if (reserve && container != nullptr)
        {
            container->Reserve(m_newItem, m_oldItem, m_required);
        }
    }
    void Stop() override
    {
        if (SlotItemContainer* container = FindSlotItemContainer(m_newItem, GetTarget()))
        {
            // Unreserve takes the old item and its flag first and the new item last, unlike
            // Reserve and CanAddItem.
            container->Unreserve(m_oldItem, m_required, m_newItem);
        }
    }
    // Waiting has no work of its own and never ends through Update; whether the entry is still
    // valid is answered by IsAlive.
    bool Update() override { return true; }
    bool IsAlive() const override
    {
        const SlotItemContainer* container = FindSlotItemContainer(m_newItem, GetTarget());
        // The last argument is true here, where the reservation is already held, and false in
        // CanExecute, which asks before one is made. A container that has disappeared also makes
        // the queued action dead.
        return container != nullptr &&
               container->CanAddItem(m_newItem, m_oldItem, m_required, true);
    }
    const char* GetName() const override { return "ReplaceSlotItemQueued"; }

private:
    const PropertyBagGroup* m_newItem;
    const PropertyBagGroup* m_oldItem;
    bool m_required;
};
}  // namespace

bool ReplaceSlotItemAction::Load(AttributesInterface& attributes)
{
    newItem = prop::GetPropertyBagGroup(attributes, "new_slot_item", BGT_SlotItem);
    oldItem = prop::GetPropertyBagGroup(attributes, "old_slot_item", BGT_SlotItem);
    prop::GetBoolWithDefault(attributes, "old_item_required", true, oldItemRequired);
    // Both items must resolve even when old_item_required is false; that flag matters to the
    // container, not to loading.
    return newItem != nullptr && oldItem != nullptr;
}

bool ReplaceSlotItemAction::CanExecute(const ConstOwnerPointer&, const Target& target) const
{
    const SlotItemContainer* container = FindSlotItemContainer(newItem, target);
    return container != nullptr && container->CanAddItem(newItem, oldItem, oldItemRequired, false);
}

bool ReplaceSlotItemAction::CheckTarget(const ConstOwnerPointer& owner, const Target& target) const
{
    return CanExecute(owner, target);
}

std::unique_ptr<Action> ReplaceSlotItemAction::CreateQueued(const ConstOwnerPointer& owner,
                                                            const Target& target) const
{
    // Refusing here keeps a replacement that the container would not accept from reserving
    // anything.
    if (!CanExecute(owner, target))
    {
        return nullptr;
    }
    auto queued =
        std::make_unique<ReplaceSlotItemQueued>(OwnerAsTarget(owner), target, *this, true);
    queued->SetSavedSource(this);
    return queued;
}

std::unique_ptr<Action> ReplaceSlotItemAction::RestoreRunning(const Target& owner,
                                                              const Target& target,
                                                              fs::Chunky&) const
{
    return std::make_unique<ReplaceSlotItemQueued>(owner, target, *this, false);
}

std::unique_ptr<Action> ReplaceSlotItemAction::Execute(const ConstOwnerPointer&,
                                                       const Target& target,
                                                       const ActionExecuteContext&) const
{
    // The swap is finished within this call, so there is no running action to return. Only a
    // missing container is handled here; the item rules are left to ReplaceItem.
    if (SlotItemContainer* container = FindSlotItemContainer(newItem, target))
    {
        container->ReplaceItem(newItem, oldItem, oldItemRequired);
    }
    return nullptr;
}

bool ReplaceSlotItemAction::Gather(const ConstOwnerPointer&, int32_t queryKind,
                                   const ActionQueryOutput& output, int32_t) const
{
    // Other query kinds return false without touching the output.
    return queryKind == AQ_Item && GatherSlotItem(newItem, output);
}
