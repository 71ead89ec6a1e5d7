// The slot-item actions on a squad with two item slots: adding past the room, a queued add that
// holds its room until it is called off, replacing with and without the old item, refilling a
// stack, and a removal that gives its item back when its group ends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/addslotitemaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/removeslotitemaction.h"
#include "game/gamemod/simulation/actions/replaceslotitemaction.h"
#include "game/gamemod/simulation/actions/replenishslotitemaction.h"
#include "game/gamemod/simulation/customdata/commanddata.h"
#include "game/gamemod/simulation/extensions/squaditemslotext.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/slotitembag.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"

namespace
{
using simtest::kPlayerA;

// A squad with two item slots, and slot items written as attribute text and loaded as real
// blueprints. Tests act through Run() or directly on Items() and then count what the slots hold;
// the counts they expect rest on those two slots.
class SlotItemActions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("Slot_Item/grenade.attr", "slot_item_bag = { item_uses = 1 }\n");
        folder.Write("Slot_Item/frag.attr", "slot_item_bag = { item_uses = 2 }\n");
        folder.Write("Slot_Item/pouch.attr",
                     "slot_item_bag = { item_uses = 2, can_stack = true, can_stack_max = 3 }\n");
        // A kit hands out a grenade when it is added; a smoke pot throws from hardpoint 2; a
        // banner is a player item with a squad weapon; three items whose kinds loop.
        folder.Write("Slot_Item/kit.attr",
                     "slot_item_bag = { owner_type = \"squad\", item_uses = 1, on_add_actions = "
                     "{ <actions\\upgrade\\slot_item_add> { slot_item = \"slot_item\\grenade\" } "
                     "} }\n");
        folder.Write("weapons/Weapon/smoke.attr", "weapon_bag = { damage_hp = 1 }\n");
        folder.Write("Slot_Item/smoke.attr",
                     "slot_item_bag = { item_uses = 3, hardpoint = 2, weapon = { weapon = "
                     "\"weapons\\weapon\\smoke\", type = \"accessory\" } }\n");
        folder.Write("Slot_Item/banner.attr",
                     "slot_item_bag = { owner_type = \"player\", weapon = { weapon = "
                     "\"weapons\\weapon\\smoke\", type = \"squad\" } }\n");
        folder.Write("Slot_Item/sidearm.attr",
                     "slot_item_bag = { weapon = { weapon = \"weapons\\weapon\\smoke\", type = "
                     "\"default\" } }\n");
        folder.Write("Slot_Item/loop_a.attr",
                     "slot_item_bag = { owner_type = \"squad\", consumable_type = "
                     "\"slot_item\\loop_b\" }\n");
        folder.Write("Slot_Item/loop_b.attr",
                     "slot_item_bag = { owner_type = \"squad\", consumable_type = "
                     "\"slot_item\\loop_a\" }\n");
        folder.Write("Slot_Item/selfish.attr",
                     "slot_item_bag = { owner_type = \"squad\", consumable_type = "
                     "\"slot_item\\selfish\", hardpoint = 500 }\n");
        // The creators and the family manager are set up before the folder loads, since the kit's
        // on_add_actions names an action that has to be created while its text is read.
        GameActions::RegisterEffectActionCreators();
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());
        const PropertyBagGroup* blueprint = sim.SquadBlueprint("band", {"squad_item_slot_ext"});
        // The slot count is set on the blueprint before the squad is created from it, so the
        // squad's container starts with room for two.
        sim.blueprints.SetValue(blueprint, "squad_item_slot_ext", "num_slots", 2.0f);
        squad = sim.world.CreateSquad(blueprint, kPlayerA);
        target.SetSquad(*squad);
    }
    // Runs even when an assertion in SetUp() fails, and before the fixture's members are
    // destroyed, so the family manager goes before the world and the folder do.
    void TearDown() override { FamilyManager::Destroy(); }

    // Takes the bare file name: "grenade" finds what was written as Slot_Item/grenade.attr under
    // the group name slot_item\grenade, with a backslash and in lower case.
    static const PropertyBagGroup* Item(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup("slot_item\\" + name);
    }
    // The live container of the squad's extension, not a copy, so changes made through it are what
    // the actions see. The lookup gives a const extension, hence the cast; the result is not
    // checked, so the squad's blueprint must have squad_item_slot_ext.
    SlotItemContainer& Items() const
    {
        return const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(squad))->GetSlotItems();
    }
    // Calls Execute() directly, without CheckTarget() or CanExecute() before it, so a refusal seen
    // in a test comes from the execution itself. The caller owns the returned action and must keep
    // it to be able to stop it later; it is null when nothing runs on.
    std::unique_ptr<Action> Run(const ActionInfo& action) const
    {
        return action.Execute(ConstOwnerPointer(squad), target, DefaultActionExecuteContext());
    }

    // Declared before sim and therefore destroyed after it, so the folder whose blueprints the
    // squad's items refer to outlives the world that holds the squad.
    testsupport::BlueprintFolder folder;
    simtest::SimWorld sim;
    Squad* squad = nullptr;
    Target target;
};

TEST_F(SlotItemActions, AddingThreeWithRoomForTwoAddsTwo)
{
    AddSlotItemAction add;
    add.slotItem = Item("grenade");
    add.count = 3;
    ASSERT_NE(add.slotItem, nullptr);
    // One free slot is enough for the check to pass: the action asks for 3 items, 2 fit, and the
    // third is dropped without undoing the others.
    EXPECT_TRUE(add.CheckTarget(ConstOwnerPointer(squad), target));
    Run(add);
    EXPECT_EQ(Items().CountItems(add.slotItem), 2u);
    EXPECT_EQ(Items().GetFreeSlots(), 0);
    EXPECT_FALSE(add.CheckTarget(ConstOwnerPointer(squad), target)) << "full";
    // The count change is the number asked for, 3, and not the 2 that found room.
    EXPECT_EQ(add.GetCountChange(), 3);
}

// Only an item of the container's kind whose weapon (if any) is a squad or accessory weapon.
TEST_F(SlotItemActions, AnAddTakesItemsOfTheContainersKindWithSquadOrAccessoryWeapons)
{
    struct Case
    {
        const char* item;
        bool accepted;
    };
    // The banner is written with owner_type "player" but is accepted, because its squad weapon
    // turns it into a squad item when it is read.
    const Case cases[] = {
        {"grenade", true},   // no weapon
        {"smoke", true},     // an accessory weapon
        {"sidearm", false},  // a default weapon
        {"banner", true},    // a squad weapon
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.item);
        AddSlotItemAction add;
        add.slotItem = Item(c.item);
        ASSERT_NE(add.slotItem, nullptr);
        // The check adds nothing, so both slots stay free through all the cases and a refusal can
        // only be due to the item.
        EXPECT_EQ(add.CheckTarget(ConstOwnerPointer(squad), target), c.accepted);
    }
}

TEST_F(SlotItemActions, AQueuedAddReservesRoomAndReleasesItWhenCalledOff)
{
    AddSlotItemAction add;
    add.slotItem = Item("grenade");
    // Creating the queued action is enough to reserve; it has not executed. Of the two slots one
    // is now reserved and one is free, and no grenade is in the container yet.
    std::unique_ptr<Action> queued = add.CreateQueued(ConstOwnerPointer(squad), target);
    ASSERT_NE(queued, nullptr);
    EXPECT_EQ(Items().GetNumSlotsReserved(), 1);
    EXPECT_EQ(Items().GetFreeSlots(), 1);
    EXPECT_TRUE(queued->IsAlive());
    // Another item cannot take the promised slot.
    Items().AddItem(Item("frag"));
    // The frag just added took the last free slot, so 2 slots less 1 held and 1 reserved leaves 0.
    // A second frag must be refused although one slot is still physically empty.
    AddSlotItemAction other;
    other.slotItem = Item("frag");
    EXPECT_FALSE(other.CanExecute(ConstOwnerPointer(squad), target)) << "reserved";
    queued->Stop();
    EXPECT_EQ(Items().GetNumSlotsReserved(), 0);
    // The reserved slot is free again; the other one still holds the frag, so the count is 1 and
    // not 2.
    EXPECT_EQ(Items().GetFreeSlots(), 1);
}

TEST_F(SlotItemActions, ReplacingWithAndWithoutTheOldItem)
{
    struct Case
    {
        const char* name;
        bool holdOld;
        bool oldRequired;
        size_t grenades;
        size_t frags;
    };
    const std::vector<Case> cases = {
        {"old held", true, true, 0, 1},
        {"old missing, required", false, true, 0, 0},
        {"old missing, not required", false, false, 0, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The cases share one squad, so the slots are emptied first; otherwise the frag from the
        // first case would be counted in the second. Index 0 is removed until the list is empty
        // because it shrinks with each removal.
        while (!Items().GetItems().empty())
        {
            Items().RemoveItemAt(0);
        }
        if (c.holdOld)
        {
            Items().AddItem(Item("grenade"));
        }
        // With the grenade held it is swapped for the frag. With it missing, oldItemRequired
        // decides: when set nothing changes, when not set the frag is simply added.
        ReplaceSlotItemAction replace;
        replace.newItem = Item("frag");
        replace.oldItem = Item("grenade");
        replace.oldItemRequired = c.oldRequired;
        Run(replace);
        EXPECT_EQ(Items().CountItems(Item("grenade")), c.grenades);
        EXPECT_EQ(Items().CountItems(Item("frag")), c.frags);
    }
}

TEST_F(SlotItemActions, ReplenishingRefillsAStackUpToItsMost)
{
    ASSERT_TRUE(Items().AddItem(Item("pouch")));
    size_t index = 0;
    // A new pouch has its item_uses of 2, so one use leaves 1 and the pouch stays in its slot,
    // where the refills below can find it.
    Items().UseItem(0);
    EXPECT_EQ(Items().FindItem(Item("pouch"), index)->remainingUses, 1);
    ReplenishSlotItemAction replenish;
    replenish.slotItem = Item("pouch");
    Run(replenish);
    EXPECT_EQ(Items().FindItem(Item("pouch"), index)->remainingUses, 2) << "one use a refill";
    Run(replenish);
    Run(replenish);
    // Two more refills from 2 would make 4, but the stack stops at 3. The limit is can_stack_max
    // and not the item_uses of 2 the pouch began with.
    EXPECT_EQ(Items().FindItem(Item("pouch"), index)->remainingUses, 3) << "can_stack_max";
    EXPECT_EQ(replenish.GetCountChange(), 1);
}

TEST_F(SlotItemActions, ARemovalThatIsNotFireAndForgetGivesTheItemBack)
{
    Items().AddItem(Item("grenade"));
    RemoveSlotItemAction remove;
    remove.slotItem = Item("grenade");
    remove.fireAndForget = false;
    // The returned action is what remembers the removal. It has to be kept, because stopping it is
    // what puts the grenade back.
    std::unique_ptr<Action> state = Run(remove);
    EXPECT_EQ(Items().CountItems(Item("grenade")), 0u);
    ASSERT_NE(state, nullptr);
    state->Stop();
    EXPECT_EQ(Items().CountItems(Item("grenade")), 1u);
    EXPECT_EQ(remove.GetCountChange(), -1);

    // Relies on the default of fireAndForget. The grenade given back above is removed again, this
    // time for good, as there is no action left to stop.
    RemoveSlotItemAction gone;  // fire and forget: nothing runs on
    gone.slotItem = Item("grenade");
    EXPECT_EQ(Run(gone), nullptr);
    EXPECT_EQ(Items().CountItems(Item("grenade")), 0u);
}
}  // namespace

namespace
{
// The removal command: only the squad's own player is obeyed, an id that names no slot item
// changes nothing, and a command without data empties the squad's slots.
TEST_F(SlotItemActions, TheRemovalCommandObeysOnlyTheSquadsPlayer)
{
    Items().AddItem(Item("grenade"));
    Items().AddItem(Item("frag"));
    SquadItemSlotExt& ext = *const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(squad));
    auto command = [](uint32_t player, const PropertyBagGroup* item, uint32_t id)
    {
        auto made =
            std::make_unique<WorldCommand>(SCMD_SlotItemRemove, WorldCommand::PT_Immediate, player);
        // Data is attached when there is an item or a nonzero id, and the item's own id wins over
        // the number. Passing null and 0 therefore makes the command without data, the one that
        // empties the slots.
        if (item != nullptr || id != 0)
        {
            SetCommandFlagData(*made, item != nullptr ? item->GetID() : id);
        }
        return made;
    };
    EXPECT_FALSE(ext.PerformCommand(*command(simtest::kEnemy, Item("grenade"), 0)));
    EXPECT_EQ(Items().GetItems().size(), 2u) << "another player's command changes nothing";
    // The result says whether the command was obeyed, not whether something changed: an unknown id
    // from the squad's own player gives true with both items still in place, while the enemy's
    // command above gives false.
    EXPECT_TRUE(ext.PerformCommand(*command(kPlayerA, nullptr, 99999)));
    EXPECT_EQ(Items().GetItems().size(), 2u) << "no slot item has the id";
    EXPECT_TRUE(ext.PerformCommand(*command(kPlayerA, Item("grenade"), 0)));
    EXPECT_EQ(Items().CountItems(Item("grenade")), 0u);
    EXPECT_EQ(Items().CountItems(Item("frag")), 1u);
    // The frag is the last item left here, and no item is named, so its removal shows that a
    // command without data clears what remains.
    EXPECT_TRUE(ext.PerformCommand(*command(kPlayerA, nullptr, 0)));
    EXPECT_TRUE(Items().GetItems().empty());
}
}  // namespace

namespace
{
// How slot items read: the owner type's default, the weapon entry and hardpoint, a player item
// with a squad weapon, and consumable kinds that loop.
TEST_F(SlotItemActions, SlotItemsReadTheirWeaponHardpointAndKinds)
{
    const SlotItemBag& smoke = *FindSlotItemBag(Item("smoke"));
    EXPECT_EQ(smoke.ownerType, SlotItemBag::OT_Squad) << "no owner_type: a squad item";
    ASSERT_NE(smoke.GetWeapon(), nullptr);
    EXPECT_EQ(smoke.GetAccessoryWeapon(), smoke.GetWeapon());
    EXPECT_EQ(smoke.hardpoint, 2);
    EXPECT_EQ(smoke.GetWeapon()->weapon,
              PropertyBagGroupManager::Instance()->GetGroup("weapons\\weapon\\smoke"));

    const SlotItemBag& banner = *FindSlotItemBag(Item("banner"));
    EXPECT_EQ(banner.ownerType, SlotItemBag::OT_Squad) << "a squad weapon makes a squad item";
    EXPECT_EQ(banner.GetAccessoryWeapon(), nullptr);
    EXPECT_EQ(FindSlotItemBag(Item("grenade"))->GetWeapon(), nullptr);

    // The first of two items that name each other loses its kind; the second keeps it.
    EXPECT_EQ(FindSlotItemBag(Item("loop_a"))->consumableType, nullptr);
    // Dropping one link is enough to end the loop: following the kinds from loop_b now leads to
    // loop_a and stops there.
    EXPECT_EQ(FindSlotItemBag(Item("loop_b"))->consumableType, Item("loop_a"));
    const SlotItemBag& selfish = *FindSlotItemBag(Item("selfish"));
    EXPECT_EQ(selfish.consumableType, nullptr) << "its own kind";
    // The text asks for hardpoint 500, which is brought down to the upper limit of 100; the item
    // is still read and not rejected.
    EXPECT_EQ(selfish.hardpoint, 100) << "clamped into its range";
    EXPECT_EQ(FindSlotItemBag(nullptr), nullptr);
}

TEST_F(SlotItemActions, ANewSlotRunsTheItemsOnAddActions)
{
    // The kit takes the first slot and its action puts a grenade into the second, so one add fills
    // the squad's two slots.
    ASSERT_TRUE(Items().AddItem(Item("kit")));
    EXPECT_EQ(Items().CountItems(Item("grenade")), 1u);
    // Index 0 is the kit, since it was in its slot before its action added the grenade behind it.
    ASSERT_TRUE(Items().RemoveItemAt(0));
    EXPECT_EQ(Items().CountItems(Item("kit")), 0u);
}

// The extension's save as plain bytes, copied out because the stream and its buffer end with the
// function. The inner block destroys the chunky first, so that whatever it writes when it closes
// is in the buffer before the copy.
std::vector<uint8_t> SaveSlots(const SquadItemSlotExt& ext)
{
    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        ext.SaveExt(chunky);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength());
}

// Reads from the caller's bytes. A refusal may come as a false result or as a stream exception,
// for example when the data ends early, and both are returned as false; an exception of another
// type passes through and fails the test. The version is given separately so that a test can
// present good bytes with a wrong version.
bool LoadSlots(SquadItemSlotExt& ext, const std::vector<uint8_t>& bytes, uint32_t version)
{
    fs::RamStream stream;
    stream.Attach(bytes.data(), bytes.size());
    fs::Chunky chunky(stream);
    try
    {
        return ext.LoadExt(chunky, version);
    }
    catch (const fs::ByteStream::Exception&)
    {
        return false;
    }
}

TEST_F(SlotItemActions, TheSquadsSlotsAreSavedWholeAndBadFoldersChangeNothing)
{
    Items().AddItem(Item("pouch"));
    // One of the pouch's two uses is spent, so the saved item differs from a newly added one and a
    // load that merely added the blueprint's item again would not reproduce the bytes.
    Items().UseItem(0);
    Items().AddItem(Item("frag"));
    SquadItemSlotExt& ext = *const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(squad));
    const std::vector<uint8_t> bytes = SaveSlots(ext);

    Squad* other = sim.world.CreateSquad(squad->GetBlueprint(), kPlayerA);
    SquadItemSlotExt& copy = *const_cast<SquadItemSlotExt*>(GetSquadItemSlotExt(other));
    // The grenade is in neither saved slot, so it marks the copy's own state: it must outlast the
    // two refused loads and be gone after the good one, which replaces the slots and does not add
    // to them.
    copy.GetSlotItems().AddItem(Item("grenade"));
    std::vector<uint8_t> shortFolder = bytes;
    shortFolder.resize(bytes.size() - 5);
    EXPECT_FALSE(LoadSlots(copy, bytes, SquadItemSlotExt::kSaveVersion + 1));
    EXPECT_FALSE(LoadSlots(copy, shortFolder, SquadItemSlotExt::kSaveVersion));
    ASSERT_EQ(copy.GetSlotItems().GetItems().size(), 1u) << "refused loads change nothing";
    EXPECT_EQ(copy.GetSlotItems().CountItems(Item("grenade")), 1u);

    ASSERT_TRUE(LoadSlots(copy, bytes, SquadItemSlotExt::kSaveVersion));
    EXPECT_EQ(copy.GetSlotItems().CountItems(Item("pouch")), 1u);
    EXPECT_EQ(copy.GetSlotItems().CountItems(Item("grenade")), 0u);
    EXPECT_EQ(SaveSlots(copy), bytes) << "save, load, save: the same bytes";
}
}  // namespace
