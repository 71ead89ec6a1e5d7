#pragma once

// Replaces one slot item by another ("actions\upgrade\slot_item_replace"): the old item's slot
// goes and the new item is added, when the container allows it. Without the old item the new
// one is simply added, unless "old_item_required". Queued, it reserves the room (and the old
// item) until it stops.
//
//   <actions\upgrade\slot_item_replace> { new_slot_item = "slot_item\frag",
//                                          old_slot_item = "slot_item\grenade",
//                                          old_item_required = true },

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class ReplaceSlotItemAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\slot_item_replace";

    // "new_slot_item", "old_slot_item" (false when either is empty or unknown) and
    // "old_item_required" (default true).
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    bool CanExecute(const ConstOwnerPointer& owner, const Target& target) const override;
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    std::unique_ptr<Action> CreateQueued(const ConstOwnerPointer& owner,
                                         const Target& target) const override;
    // A saved game's queued action: the slot container saved its reservation, so it reserves
    // nothing again.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;
    // AQ_Item: the new item.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* newItem = nullptr;
    const PropertyBagGroup* oldItem = nullptr;
    bool oldItemRequired = true;
};
