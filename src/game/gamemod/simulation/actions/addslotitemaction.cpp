/*
 * Puts a slot item into the container found for that item and the target. While the upgrade is
 * pending, CreateQueued returns an AddSlotItemQueued that reserves room; the adding itself is done
 * by Execute. No container pointer is kept between calls: each one looks the container up again,
 * so one that has gone is met as null. RestoreRunning rebuilds the queued action from a saved game
 * without reserving a second time.
 */
#include "game/gamemod/simulation/actions/addslotitemaction.h"

#include <variant>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propgroupreaders.h"
#include "engine/util/attrib/propreaders.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/queries/queryhelpers.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"

namespace
{

// Holds room for a queued add; gives it back when stopped on a target that still lives (an
// entity alive and spawned, a squad, a player still in the game).
class AddSlotItemQueued final : public Action
{
public:
    // `reserve` false: the reservation exists already (a saved game's).
    AddSlotItemQueued(const Target& owner, const Target& target, const PropertyBagGroup* item,
                      bool reserve)
        : Action(owner, target), m_item(item)
    {
        SlotItemContainer* container = FindSlotItemContainer(m_item, GetTarget());
        if (reserve && container != nullptr)
        {
            container->Reserve(m_item, nullptr, false);
        }
    }
    void Stop() override
    {
        // A squad goes on to the lookup even when the liveness test fails; there a null container
        // is what ends the work.
        if (!IsConstTargetAlive(GetTarget()) && GetTarget().GetKind() != Target::TK_Squad)
        {
            return;  // the reservation went with the container
        }
        if (SlotItemContainer* container = FindSlotItemContainer(m_item, GetTarget()))
        {
            container->Unreserve(nullptr, false, m_item);
        }
    }
    bool Update() override { return true; }
    bool IsAlive() const override
    {
        // Evaluated afresh on each call, so the queued action stops counting as alive once the
        // container is gone or can no longer hold the item.
        const SlotItemContainer* container = FindSlotItemContainer(m_item, GetTarget());
        return container != nullptr && m_item != nullptr && container->CanHold(m_item, true);
    }
    const char* GetName() const override { return "AddSlotItemQueued"; }

private:
    const PropertyBagGroup* m_item;
};
}  // namespace

bool AddSlotItemAction::Load(AttributesInterface& attributes)
{
    // An unresolved item makes Load fail, though count is still read first.
    slotItem = prop::GetPropertyBagGroup(attributes, "slot_item", BGT_SlotItem);
    prop::GetIntWithDefault(attributes, "count", 1, count);
    return slotItem != nullptr;
}

bool AddSlotItemAction::CanExecute(const ConstOwnerPointer&, const Target& target) const
{
    const SlotItemContainer* container = FindSlotItemContainer(slotItem, target);
    // Asks CanAddItem, whereas CheckTarget asks CanHold and also looks at the weapon. CreateQueued
    // depends on this test and Execute on the other, so a change to one does not carry over.
    return container != nullptr && container->CanAddItem(slotItem, nullptr, false, false);
}

bool AddSlotItemAction::CheckTarget(const ConstOwnerPointer&, const Target& target) const
{
    // A container of the item's owner kind with room; an item that brings a weapon brings a
    // squad or an accessory weapon (a default weapon belongs to the blueprint alone).
    const SlotItemContainer* container = FindSlotItemContainer(slotItem, target);
    const SlotItemBag* bag = FindSlotItemBag(slotItem);
    if (container == nullptr || bag == nullptr || !container->CanHold(slotItem, false))
    {
        return false;
    }
    // An item without a weapon passes; one with a weapon passes only for the squad and accessory
    // types.
    const CombatExtInfo::WeaponEntry* weapon = bag->GetWeapon();
    return weapon == nullptr || weapon->type == CombatExtInfo::kTypeSquad ||
           weapon->type == CombatExtInfo::kTypeAccessory;
}

std::unique_ptr<Action> AddSlotItemAction::CreateQueued(const ConstOwnerPointer& owner,
                                                        const Target& target) const
{
    if (!CanExecute(owner, target))
    {
        return nullptr;
    }
    // The constructor reserves at once, so creating this object already changes the container;
    // Stop is what gives the room back.
    auto queued = std::make_unique<AddSlotItemQueued>(OwnerAsTarget(owner), target, slotItem, true);
    queued->SetSavedSource(this);
    return queued;
}

std::unique_ptr<Action> AddSlotItemAction::RestoreRunning(const Target& owner, const Target& target,
                                                          fs::Chunky&) const
{
    return std::make_unique<AddSlotItemQueued>(owner, target, slotItem, false);
}

std::unique_ptr<Action> AddSlotItemAction::Execute(const ConstOwnerPointer& owner,
                                                   const Target& target,
                                                   const ActionExecuteContext&) const
{
    // Checked again here because the target may have changed since the action was queued.
    if (!CheckTarget(owner, target))
    {
        return nullptr;
    }
    SlotItemContainer* container = FindSlotItemContainer(slotItem, target);
    // With count = 3 the body runs three times, trying AddItem first in each round and
    // AddItemDirect only if that fails. A count of zero or less adds nothing.
    for (int32_t i = 0; i < count && container != nullptr; ++i)
    {
        if (!container->AddItem(slotItem))
        {
            container->AddItemDirect(slotItem);
        }
    }
    return nullptr;
}

bool AddSlotItemAction::Gather(const ConstOwnerPointer& owner, int32_t queryKind,
                               const ActionQueryOutput& output, int32_t) const
{
    return GatherSlotItemOrRefusal(*this, slotItem, owner, queryKind, output);
}
