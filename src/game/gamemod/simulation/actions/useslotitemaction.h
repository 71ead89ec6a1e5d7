#pragma once

// Uses one charge of a slot item the owner carries ("actions\ability\use_slot_item"): the item's
// slot in the owner's container (its squad's for a squad item, its player's for a player item)
// spends a use when it has uses left and is not recharging. An item whose last use goes may
// leave, as its bag says.
//
//   <actions\ability\use_slot_item> { decrement_accessory_item = "slot_item\grenade" },

#include <cstddef>

#include "game/gamemod/simulation/actions/core/actioninfo.h"

class SlotItemContainer;

// The answer to an AQ_UseCount query about `item`: the owner's uses left of it merged into the
// output's minimum (0 when it holds none; an unlimited item adds nothing, as does an owner
// without a living entity); true.
bool GatherSlotItemUses(const PropertyBagGroup* item, const ConstOwnerPointer& owner,
                        const ActionQueryOutput& output);

class UseSlotItemAction final : public ActionInfo
{
public:
    static constexpr const char* kTemplatePath = "actions\\ability\\use_slot_item";
    static constexpr size_t kMaxNameLength = 260;

    // "decrement_accessory_item": false when empty or naming no loaded slot item (warned).
    bool Load(AttributesInterface& attributes) override;
    // The owner's entity is valid and its container holds a usable, idle record of the item.
    bool CheckOwner(const ConstOwnerPointer& owner) const override;
    bool PostLoadValidate(const PropertyBagGroup& group) override;
    // AQ_Item: the item; AQ_UseCount: the owner's uses left of it (0 when it holds none;
    // nothing for an owner without a living entity).
    bool Gather(const ConstOwnerPointer& owner, int32_t queryKind, const ActionQueryOutput& output,
                int32_t mode) const override;
    bool AcceptsOwnerType(int32_t ownerType) const override
    {
        return ownerType >= 1 && ownerType <= 3;
    }
    std::unique_ptr<Action> Execute(const ConstOwnerPointer& owner, const Target& target,
                                    const ActionExecuteContext& context) const override;

    const PropertyBagGroup* slotItem = nullptr;

private:
    SlotItemContainer* Container(const ConstOwnerPointer& owner) const;
};
