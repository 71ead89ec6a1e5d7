// The slot-item bag: the counts the containers use, recharge in ticks, and the owner kind and
// the two flags that do not fit it, each corrected with a warning.
#include "game/gamemod/simulation/propertybags/slotitembag.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "support/contentcapture.h"

namespace
{
TEST(SlotItemBag, ReadsItsCountsAndCorrectsWhatDoesNotFitTheOwner)
{
    testsupport::BlueprintFolder folder;
    folder.Write("Slot_Item/mines.attr", R"(slot_item_bag = {
	slot_size = 2, item_uses = 3, recharge_time = 1.55, owner_type = "squad",
	is_entity_user = true, can_stack = true, can_stack_max = 4, replenish_multiplier = 2,
	remove_if_empty = false,
})");
    folder.Write("Slot_Item/banner.attr", R"(slot_item_bag = {
	item_uses = -1, owner_type = "player", is_entity_user = true, can_stack = true,
})");
    folder.Write("Slot_Item/relic.attr", R"(slot_item_bag = { owner_type = "Player" })");
    folder.Write("Slot_Item/plain.attr", "slot_item_bag = {}");
    testsupport::ContentCapture content;
    ASSERT_TRUE(folder.Load());
    const PropertyBagGroupManager& groups = *PropertyBagGroupManager::Instance();
    auto bag = [&groups](const char* name) -> const SlotItemBag&
    { return *RequireSlotItemBag(*groups.GetGroup(name)); };

    const SlotItemBag& mines = bag("slot_item\\mines");
    EXPECT_EQ(mines.slotSize, 2);
    EXPECT_EQ(mines.itemUses, 3);
    EXPECT_EQ(mines.rechargeTime, 15);  // ticks, truncated
    EXPECT_EQ(mines.ownerType, SlotItemBag::OT_Squad);
    EXPECT_TRUE(mines.isEntityUser);
    EXPECT_TRUE(mines.canStack);
    EXPECT_EQ(mines.canStackMax, 4);
    EXPECT_EQ(mines.replenishMultiplier, 2);
    EXPECT_FALSE(mines.removeIfEmpty);

    // A player item has no entity user, and unlimited uses do not stack.
    const SlotItemBag& banner = bag("slot_item\\banner");
    EXPECT_EQ(banner.ownerType, SlotItemBag::OT_Player);
    EXPECT_FALSE(banner.isEntityUser);
    EXPECT_FALSE(banner.canStack);
    EXPECT_EQ(content.Count("is_entity_user flag cannot be ON because it is only applicable to "
                            "squad owner type. assuming OFF."),
              1u);
    EXPECT_EQ(content.Count("item_uses is infinite - defaulting can_stack to false"), 1u);

    // The owner kind is exact: anything else is a squad item.
    EXPECT_EQ(bag("slot_item\\relic").ownerType, SlotItemBag::OT_Squad);
    EXPECT_EQ(content.Count("Warning: owner_type 'Player' is invalid. assuming 'squad'"), 1u);

    const SlotItemBag& plain = bag("slot_item\\plain");
    EXPECT_EQ(plain.slotSize, 1);
    EXPECT_EQ(plain.itemUses, 0);
    EXPECT_EQ(plain.rechargeTime, 0);
    EXPECT_EQ(plain.ownerType, SlotItemBag::OT_Squad);
    EXPECT_EQ(plain.canStackMax, 1);
    EXPECT_TRUE(plain.removeIfEmpty);
}
}  // namespace
