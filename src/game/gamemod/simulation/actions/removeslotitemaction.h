#pragma once

// Removes slot items ("actions\upgrade\slot_item_remove"): up to `count` slots of the item, or
// of one item drawn from the synchronised stream ("SQDI") in random mode. Unless
// "fire_and_forget", the items come back when the running state's group ends.
//
//   <actions\upgrade\slot_item_remove> { slot_item = "slot_item\grenade", count = 1,
//                                        fire_and_forget = false },

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/slotitemmodifier.h"

class RemoveSlotItemAction final : public ActionInfo, public SlotItemModifier_interface
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\slot_item_remove";

    // "random" (default false); unless random, "slot_item" (false when empty or unknown);
    // "fire_and_forget" (default true); "count" (default 1).
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // AQ_Item: the item (null in random mode).
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t GetCountChange() const override { return -count; }

    bool random = false;
    bool fireAndForget = true;
};
