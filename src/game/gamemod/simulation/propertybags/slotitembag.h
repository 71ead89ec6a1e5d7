#pragma once

// A slot item: equipment or a consumable that a squad or a player carries in its slots
// ("slot_item_bag", group type 12, required).
//
//   slot_item_bag = { slot_size = 1, item_uses = 3, recharge_time = 5, owner_type = "squad",
//                     is_entity_user = false, can_stack = true, can_stack_max = 3,
//                     replenish_multiplier = 1, remove_if_empty = true }
//
// The weapon entry, hardpoint, consumable type and on-add actions are read with the slot-item
// issue; the keys here are what the containers count.

#include <cstdint>

#include "engine/corvane/propertysystem/propertybag.h"

class PropertyBagGroup;

class SlotItemBag final : public PropertyBagTemplate<SlotItemBag, 12, true>
{
public:
    enum OwnerType : int32_t
    {
        OT_Squad = 1,
        OT_Player = 2,
    };
    static constexpr int32_t kUnlimitedUses = -1;

    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;

    int32_t slotSize = 1;
    int32_t itemUses = 0;      // kUnlimitedUses for unlimited
    int32_t rechargeTime = 0;  // ticks
    int32_t ownerType = OT_Squad;
    bool isEntityUser = false;
    bool canStack = false;
    int32_t canStackMax = 1;
    int32_t replenishMultiplier = 1;
    bool removeIfEmpty = true;
};
