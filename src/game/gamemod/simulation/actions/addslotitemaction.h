#pragma once

// Adds a slot item to the container its owner kind designates ("actions\upgrade\slot_item_add"):
// `count` times, each stacking or taking a new slot (AddItem), else stored in a plain new slot
// when there is room. Queued (while a production queue works towards the upgrade), it reserves
// room so nothing else takes it, and gives the room back when it stops.
//
//   <actions\upgrade\slot_item_add> { slot_item = "slot_item\grenade", count = 1 },

#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/actions/core/slotitemmodifier.h"

class AddSlotItemAction final : public ActionInfo, public SlotItemModifier_interface
{
public:
    static constexpr const char* kTemplatePath = "actions\\upgrade\\slot_item_add";

    // "slot_item" (a slot-item blueprint; false when empty or unknown), "count" (default 1).
    bool Load(AttributesInterface& attributes) override;
    uint32_t GetExecutionMask() const override { return 2; }
    bool CanExecute(const ConstOwnerPointer& owner, const Target& target) const override;
    // A container of the item's owner kind that has room, for an item whose weapon (if any)
    // is a squad or accessory weapon.
    bool CheckTarget(const ConstOwnerPointer& owner, const Target& target) const override;
    // The reserving queued action when CanExecute accepts, else none.
    std::unique_ptr<Action> CreateQueued(const ConstOwnerPointer& owner,
                                         const Target& target) const override;
    // A saved game's queued action: the slot container saved its reservation, so it reserves
    // nothing again.
    std::unique_ptr<Action> RestoreRunning(const Target& owner, const Target& target,
                                           fs::Chunky& chunky) const override;
    // AQ_Item: the item; AQ_Refusal: 1 when the owner could not take the item itself.
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    int32_t GetCountChange() const override { return count; }
};
