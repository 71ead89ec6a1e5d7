#include "game/gamemod/simulation/propertybags/slotitembag.h"

#include <string>

#include "engine/corvane/simconversions.h"
#include "engine/util/attrib/propreaders.h"

// The weapon, hardpoint, consumable and action keys are read later.
const PropertyBagKey SlotItemBag::kKey{"slot_item_bag", true};

void SlotItemBag::Load(AttributesInterface& attributes, const PropertyBagGroup&)
{
    prop::GetIntWithDefault(attributes, "slot_size", 1, slotSize);
    prop::GetIntWithDefault(attributes, "item_uses", 0, itemUses);
    float seconds = 0.0f;
    prop::GetFloatWithDefault(attributes, "recharge_time", 0.0f, 10000.0f, 0.0f, seconds);
    rechargeTime = SecondsToTicks()(seconds);

    std::string owner;
    prop::GetStringWithDefault(attributes, "owner_type", "squad", 255, owner);
    if (owner == "player")
    {
        ownerType = OT_Player;
    }
    else
    {
        if (owner != "squad")
        {
            prop::Warning(attributes, "Warning: owner_type '%s' is invalid. assuming 'squad'",
                          owner.c_str());
        }
        ownerType = OT_Squad;
    }

    prop::GetBoolWithDefault(attributes, "is_entity_user", false, isEntityUser);
    if (isEntityUser && ownerType == OT_Player)
    {
        prop::Warning(attributes,
                      "Warning: is_entity_user flag cannot be ON because it is only applicable "
                      "to squad owner type. assuming OFF.");
        isEntityUser = false;
    }
    prop::GetBoolWithDefault(attributes, "can_stack", false, canStack);
    if (canStack && itemUses == kUnlimitedUses)
    {
        prop::Warning(attributes, "item_uses is infinite - defaulting can_stack to false");
        canStack = false;
    }
    prop::GetIntWithDefault(attributes, "can_stack_max", 1, canStackMax);
    prop::GetIntWithDefault(attributes, "replenish_multiplier", 1, replenishMultiplier);
    prop::GetBoolWithDefault(attributes, "remove_if_empty", true, removeIfEmpty);
}
