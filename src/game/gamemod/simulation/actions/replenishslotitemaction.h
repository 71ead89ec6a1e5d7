#pragma once

// Refills a carried slot item ("actions\upgrade\slot_item_replenish"): every stackable record
// of the item (or of an item whose consumable type leads to it) gains the item's replenish
// amount, up to its most stack (SlotItemContainer::Replenish).
//
//   <actions\upgrade\slot_item_replenish> { slot_item = "slot_item\grenade" },

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/slotitemmodifier.h"

class ReplenishSlotItemAction final : public ActionInfo, public SlotItemModifier_interface
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\slot_item_replenish";

    // "slot_item" (false when empty or unknown).
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // AQ_Item: the item; AQ_Refusal: 1 when the owner could not take the item itself.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t GetCountChange() const override { return 1; }
};
