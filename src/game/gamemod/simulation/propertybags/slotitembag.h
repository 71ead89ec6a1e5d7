#pragma once

// A slot item: equipment or a consumable that a squad or a player carries in its slots
// ("slot_item_bag", group type 12, required).
//
//   slot_item_bag = { slot_size = 1, item_uses = 3, recharge_time = 5, owner_type = "squad",
//                     is_entity_user = false, can_stack = true, can_stack_max = 3,
//                     replenish_multiplier = 1, remove_if_empty = true, hardpoint = 0,
//                     weapon = { weapon = "weapons\\frag_grenade", type = "accessory" },
//                     consumable_type = "slot_item\\grenade_pouch", on_add_actions = {} }
//
// An item may carry a weapon (a squad or accessory weapon that goes onto "hardpoint" of its
// user) and be a kind of another item ("consumable_type"); chains of kinds that loop are cut at
// post-load. Malformed values are corrected with a content warning; loading goes on.

#include <array>
#include <cstdint>
#include <string>

#include "engine/corvane/propertysystem/blueprintgrouptype.h"
#include "engine/corvane/propertysystem/propertybag.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/propertybags/combatextinfo.h"
#include "game/gamemod/simulation/propertybags/speechblock.h"
#include "game/gamemod/simulation/propertybags/uiinfodata.h"

class PropertyBagGroup;

class SlotItemBag final : public PropertyBagTemplate<SlotItemBag, BGT_SlotItem, true>
{
public:
    enum OwnerType : int32_t
    {
        OT_Squad = 1,
        OT_Player = 2,
    };
    static constexpr int32_t kUnlimitedUses = -1;
    // How far a chain of consumable types is followed before it counts as a loop.
    static constexpr int32_t kMaxConsumableChain = 1000;
    static constexpr size_t kMaxPackageIconLength = 255;

    static const PropertyBagKey kKey;

    void Load(AttributesInterface& attributes, const PropertyBagGroup& group) override;
    // The on-add actions, the weapon entry's weapon and kind, then the consumable chain.
    void PostLoadValidate(const PropertyBagGroup& group) override;
    // The weapon entry's weapon.
    void CollectDependencies(IPBGDependencyCollector& collector) const override;

    // The weapon entry when the item has one, else null.
    const CombatExtInfo::WeaponEntry* GetWeapon() const { return hasWeapon ? &weapon : nullptr; }
    // The accessory weapon entry (weapon type 2), else null.
    const CombatExtInfo::WeaponEntry* GetAccessoryWeapon() const;

    int32_t slotSize = 1;
    int32_t itemUses = 0;      // kUnlimitedUses for unlimited
    int32_t rechargeTime = 0;  // ticks
    int32_t ownerType = OT_Squad;
    bool isEntityUser = false;
    bool canStack = false;
    int32_t canStackMax = 1;
    int32_t replenishMultiplier = 1;
    bool removeIfEmpty = true;
    UIInfoData ui;
    std::array<float, 4> unitRatings{};  // vs infantry, light armour, heavy armour, structures
    SpeechBlock speech;
    std::string packageIcon;
    bool hasWeapon = false;
    CombatExtInfo::WeaponEntry weapon;
    const PropertyBagGroup* consumableType = nullptr;  // another slot item, or null
    int32_t hardpoint = 0;
    ActionList onAddActions;
};

// The slot-item bag of the group, or null (null group, another type, no bag).
const SlotItemBag* FindSlotItemBag(const PropertyBagGroup* group);
