// Slot items: room, stacking, reservations and replacement, use with recharge and removal,
// the owner's kind, and the saved container with each record's own use count.
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

namespace
{
// Each test gets freshly loaded blueprints, a world and one squad that the world owns. Containers
// made here belong to that squad, so they must not be used after TearDown resets the world.
class SlotItemContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("Slot_Item/banner.attr",
                     "slot_item_bag = { slot_size = 2, item_uses = 1, "
                     "remove_if_empty = false }\n");
        // Without a slot_size an item takes one slot, and without remove_if_empty it goes with its
        // last use; the tests below count on both defaults.
        folder.Write("Slot_Item/charm.attr", "slot_item_bag = { item_uses = 1 }\n");
        folder.Write("Slot_Item/plate.attr", "slot_item_bag = { slot_size = 3, item_uses = 1 }\n");
        folder.Write("Slot_Item/tower.attr", "slot_item_bag = { slot_size = 4, item_uses = 1 }\n");
        folder.Write("Slot_Item/grenades.attr",
                     "slot_item_bag = { item_uses = 1, can_stack = true, can_stack_max = 3 }\n");
        // -1 uses means unlimited. Recharge times are in seconds and count down in ticks of a
        // tenth, so 0.3 becomes 3 ticks.
        folder.Write("Slot_Item/horn.attr",
                     "slot_item_bag = { item_uses = -1, recharge_time = 0.3 }\n");
        folder.Write("Slot_Item/pouch.attr",
                     "slot_item_bag = { item_uses = 2, recharge_time = 0.2 }\n");
        folder.Write("Slot_Item/flare.attr",
                     "slot_item_bag = { item_uses = 1, owner_type = \"player\" }\n");
        // The order matters: the family manager stands before the blueprints load, and the world
        // is made once they have.
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());
        world = std::make_unique<ModWorld>();
        squad = world->CreateSquad(nullptr, Player::Base_PlayerID);
        ASSERT_NE(squad, nullptr);
    }
    void TearDown() override
    {
        // The world goes first, while the families its blueprints may refer to still exist.
        world.reset();
        FamilyManager::Destroy();
    }
    static const PropertyBagGroup* Item(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup("slot_item\\" + name);
    }
    SlotItemContainer Container(int32_t slots) const
    {
        SlotItemContainer container{ConstOwnerPointer(static_cast<const Squad*>(squad))};
        container.SetNumSlotsTotal(slots);
        return container;
    }
    static std::vector<uint8_t> Save(const SlotItemContainer& container)
    {
        fs::RamStream stream;
        // ASSERT_TRUE returns without a value, so a helper that returns bytes can only use
        // EXPECT_TRUE.
        EXPECT_TRUE(stream.Open(0));
        fs::Chunky out(stream);
        container.Save(out);
        return std::vector<uint8_t>(stream.GetBuffer(),
                                    stream.GetBuffer() + stream.GetBufferLength());
    }
    // A failed ASSERT_TRUE leaves only this helper, not the test; an exception from the
    // container's Load passes through to the caller, which the refusal checks below need.
    static void Load(SlotItemContainer& container, std::vector<uint8_t> bytes)
    {
        fs::RamStream stream;
        ASSERT_TRUE(stream.Attach(bytes.data(), bytes.size()));
        fs::Chunky in(stream);
        container.Load(in);
    }

    testsupport::BlueprintFolder folder;
    std::unique_ptr<ModWorld> world;
    Squad* squad = nullptr;
};

TEST_F(SlotItemContainerTest, RoomReservationsAndReplacement)
{
    SlotItemContainer items = Container(4);
    ASSERT_TRUE(items.AddItem(Item("banner")));
    ASSERT_TRUE(items.Reserve(Item("charm"), nullptr, false));
    // 4 slots less 2 for the banner and 1 reserved for the charm leave 1, so another charm fits
    // but a second banner does not.
    EXPECT_EQ(items.GetFreeSlots(), 1);
    EXPECT_TRUE(items.CanHold(Item("charm"), false));
    EXPECT_FALSE(items.CanHold(Item("banner"), false));
    // Replacing the 2-slot banner frees its slots: up to 3 fit.
    EXPECT_TRUE(items.CanAddItem(Item("plate"), Item("banner"), true, false));
    EXPECT_FALSE(items.CanAddItem(Item("tower"), Item("banner"), true, false));
    // The horn is not in the container, and the third argument demands that the replaced item be
    // there.
    EXPECT_FALSE(items.CanAddItem(Item("plate"), Item("horn"), true, false)) << "old required";
    EXPECT_TRUE(items.CanHold(Item("charm"), true)) << "through its reservation";
    ASSERT_TRUE(items.Unreserve(nullptr, false, Item("charm")));
    // The only reservation went with the call before, so there is nothing left to give back.
    EXPECT_FALSE(items.Unreserve(nullptr, false, Item("charm")));
    EXPECT_EQ(items.GetFreeSlots(), 2);
    EXPECT_TRUE(items.ReplaceItem(Item("plate"), Item("banner"), true));
    EXPECT_EQ(items.GetNumSlotsUsed(), 3);
    EXPECT_EQ(items.CountItems(Item("banner")), 0u);

    // A player item never goes to a squad; a stack stops at its maximum.
    EXPECT_FALSE(items.AddItem(Item("flare")));
    // One slot is enough for three grenades, since they stack in a single record: 1 + 1 + 1 uses
    // reach can_stack_max, and the fourth is refused.
    SlotItemContainer stack = Container(1);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_TRUE(stack.AddItem(Item("grenades"))) << i;
    }
    EXPECT_EQ(stack.GetItems()[0].remainingUses, 3);
    EXPECT_FALSE(stack.AddItem(Item("grenades"))) << "3 of 3";
    EXPECT_EQ(stack.GetNumSlotsUsed(), 1);
}

TEST_F(SlotItemContainerTest, UsingSpendsTheIndexedRecordAndRecharges)
{
    struct Case
    {
        const char* item;
        // -1 already stands for unlimited, so removal needs another value.
        int32_t usesAfter;  // -2: removed
        bool readyAfter;
    };
    const Case cases[] = {
        {"charm", -2, false},  // 1 left, remove_if_empty: gone, its slot free
        {"banner", 0, false},  // kept with 0 uses, not ready
        {"horn", -1, false},   // unlimited keeps -1 but recharges
        {"pouch", 1, false},   // recharging
    };
    for (const Case& c : cases)
    {
        // A new container for every case keeps index 0 on the item under test.
        SlotItemContainer items = Container(4);
        ASSERT_TRUE(items.AddItem(Item(c.item)));
        EXPECT_TRUE(items.IsItemReady(Item(c.item)));
        items.UseItem(0);
        EXPECT_EQ(items.IsItemReady(Item(c.item)), c.readyAfter) << c.item;
        if (c.usesAfter == -2)
        {
            EXPECT_EQ(items.CountItems(Item(c.item)), 0u);
            EXPECT_EQ(items.GetNumSlotsUsed(), 0);
        }
        else
        {
            EXPECT_EQ(items.GetItems()[0].remainingUses, c.usesAfter) << c.item;
        }
    }
    SlotItemContainer horns = Container(4);
    ASSERT_TRUE(horns.AddItem(Item("horn")));
    horns.UseItem(0);
    horns.UseItem(0);  // recharging: nothing
    EXPECT_EQ(horns.GetItems()[0].rechargeTicks, 3u);
    // Three updates count the 3 ticks down to 0; the refused second use did not start the recharge
    // again.
    for (int i = 0; i < 3; ++i)
    {
        horns.Update();
    }
    EXPECT_TRUE(horns.IsItemReady(Item("horn")));
    EXPECT_NE(horns.GetDebugString().find("remaining: <infinity>"), std::string::npos);

    // Two pouches: while the first recharges the item is not ready and neither is spent; once
    // it is ready again either may be, and a recharging record is never spent through its index.
    SlotItemContainer pouches = Container(4);
    // AddItemDirect gives each pouch its own record, which the index passed to UseItem then tells
    // apart.
    ASSERT_TRUE(pouches.AddItemDirect(Item("pouch")));
    ASSERT_TRUE(pouches.AddItemDirect(Item("pouch")));
    pouches.UseItem(0);
    // Record 1 still has both uses, but readiness is asked of the item as a whole, so the first
    // record's recharge blocks it too.
    pouches.UseItem(1);
    pouches.UseItem(0);
    EXPECT_EQ(pouches.GetItems()[0].remainingUses, 1);
    EXPECT_EQ(pouches.GetItems()[1].remainingUses, 2);
    // The limit of 100 ticks makes a pouch that never gets ready fail the assertion below instead
    // of hanging the test.
    for (int tick = 0; tick < 100 && !pouches.IsItemReady(Item("pouch")); ++tick)
    {
        pouches.Update();
    }
    ASSERT_TRUE(pouches.IsItemReady(Item("pouch")));
    pouches.UseItem(1);
    EXPECT_EQ(pouches.GetItems()[1].remainingUses, 1);
    pouches.UseItem(1);  // recharging itself: nothing
    EXPECT_EQ(pouches.GetItems()[1].remainingUses, 1);
    pouches.UseItem(9);  // out of range: nothing
    SlotItemContainer empty = Container(4);
    ASSERT_TRUE(empty.AddItem(Item("banner")));
    empty.UseItem(0);
    const std::string text = empty.GetDebugString();
    // The space after the 0 makes the match cover the whole number.
    EXPECT_NE(text.find("remaining: 0 "), std::string::npos) << text;
    EXPECT_EQ(text.find("<infinity>"), std::string::npos) << "0 is not unlimited";
}

TEST_F(SlotItemContainerTest, EveryRecordKeepsItsOwnUsesThroughASave)
{
    // Two pouches at 1 slot each, the banner at 2 and the reserved charm at 1 fill all 5 slots, so
    // the copy must restore the reservation as well to have 0 free.
    SlotItemContainer items = Container(5);
    ASSERT_TRUE(items.AddItemDirect(Item("pouch")));
    ASSERT_TRUE(items.AddItemDirect(Item("pouch")));
    ASSERT_TRUE(items.AddItem(Item("banner")));
    ASSERT_TRUE(items.Reserve(Item("charm"), nullptr, true));
    // Only the second pouch is spent, to 1 use with 2 recharge ticks, so a load that mixed up
    // records of the same item would show.
    items.UseItem(1);
    const std::vector<uint8_t> bytes = Save(items);
    // The copy starts with no slots, so its total has to come from the saved bytes.
    SlotItemContainer copy = Container(0);
    Load(copy, bytes);
    ASSERT_EQ(copy.GetItems().size(), 3u);
    EXPECT_EQ(copy.GetItems()[0].remainingUses, 2);
    EXPECT_EQ(copy.GetItems()[1].remainingUses, 1) << "not the last pouch's count";
    EXPECT_EQ(copy.GetItems()[1].rechargeTicks, 2u);
    EXPECT_EQ(copy.GetFreeSlots(), 0);
    // Saving the copy must give the same bytes, which also covers saved values that no line above
    // checks.
    EXPECT_EQ(Save(copy), bytes);
    CRCBlock a;
    items.GetSyncToken(a);
    CRCBlock b;
    copy.GetSyncToken(b);
    EXPECT_EQ(a.GetCRCValue(), b.GetCRCValue());

    SlotItemContainer untouched = Container(2);
    ASSERT_TRUE(untouched.AddItem(Item("charm")));
    const std::vector<uint8_t> before = Save(untouched);
    // Cuts the save at every fifth length, from no bytes up to just short of the whole. The same
    // container takes each failed load, so any partial change would remain for the last comparison
    // to find.
    for (size_t cut = 0; cut + 1 < bytes.size(); cut += 5)
    {
        EXPECT_THROW(Load(untouched, {bytes.begin(), bytes.begin() + static_cast<long>(cut)}),
                     fs::ByteStream::Exception)
            << cut;
    }
    std::vector<uint8_t> newer = bytes;
    const std::string id = "SLTC";
    // The chunk id may be stored as a number with its low byte first, which puts its letters in
    // reverse; the plain order is tried when that finds nothing.
    auto at = std::search(newer.begin(), newer.end(), id.rbegin(), id.rend());
    if (at == newer.end())
    {
        at = std::search(newer.begin(), newer.end(), id.begin(), id.end());
    }
    // Without a match the write below would go past the end of the vector.
    ASSERT_NE(at, newer.end());
    at[4] = 0x77;  // the version that follows the id
    EXPECT_THROW(Load(untouched, newer), fs::ByteStream::Exception);
    // After all the refused loads the container still saves as it did at first: a load that throws
    // must leave the old contents alone.
    EXPECT_EQ(Save(untouched), before);
}
}  // namespace
