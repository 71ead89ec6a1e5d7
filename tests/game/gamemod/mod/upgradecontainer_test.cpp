// Upgrade containers: the local and global limits, owner type 0, wargear of one kind replacing
// the other, the player's counts, a container that outlives its player, and the running groups
// of queued upgrades with their saved form.
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <string>
#include <utility>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/crc/crcblock.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/mod/slotitemholders.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/wargear/slotitemcontainer.h"
#include "game/gamemod/simulation/wargear/slotitemcontainerfinder.h"
#include "support/probeactions.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;

class UpgradeContainerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder.Write("attributes.attr", "type_construction_menu = { \"core\" }\n");
        folder.Write("Upgrade/drill.attr", "upgrade_bag = { owner_type = \"self\" }\n");
        folder.Write("Upgrade/banner.attr",
                     "upgrade_bag = { owner_type = \"self\", "
                     "local_max_limit = 0, global_max_limit = 2 }\n");
        folder.Write("Upgrade/feast.attr",
                     "upgrade_bag = { owner_type = \"none\", "
                     "local_max_limit = 0 }\n");
        const std::string armour =
            "multiplayer_usage = <wargear> { wargear_type = \"armour\", "
            "button_index = 1 }";
        folder.Write("Upgrade/mail.attr",
                     "upgrade_bag = { owner_type = \"self\", "
                     "local_max_limit = 0, " +
                         armour + " }\n");
        folder.Write("Upgrade/plate.attr",
                     "upgrade_bag = { owner_type = \"self\", "
                     "local_max_limit = 0, " +
                         armour + " }\n");
        folder.Write("Upgrade/horn.attr", "upgrade_bag = { owner_type = \"player\" }\n");
        folder.Write("Upgrade/sights.attr", "upgrade_bag = { owner_type = \"self\" }\n");
        folder.Write("Upgrade/stock.attr", "upgrade_bag = { owner_type = \"self\" }\n");
        // Queued: a probe that lives three updates; while constructing: a delay of four ticks
        // that then runs a probe once.
        folder.Write("Upgrade/rally.attr",
                     "upgrade_bag = { owner_type = \"self\", "
                     "actions = { <actions\\test\\probe> { tag = \"held\", lifetime = 3 } }, "
                     "while_constructing_actions = { <actions\\ability\\delay> { delay = 0.4, "
                     "delayed_actions = { <actions\\test\\probe> { tag = \"late\", "
                     "lifetime = 1 } } } } }\n");
        // Queued: room held for a charm in the player's slot items.
        folder.Write("Slot_Item/charm.attr",
                     "slot_item_bag = { owner_type = \"player\", item_uses = 1 }\n");
        folder.Write(
            "Upgrade/kit.attr",
            "upgrade_bag = { owner_type = \"player\", actions = { "
            "<actions\\upgrade\\slot_item_add> { slot_item = \"slot_item\\charm\" } } }\n");
        testsupport::RegisterProbeActions();
        GameActions::RegisterEffectActionCreators();
        testsupport::Probes() = testsupport::ProbeLog();
        // Two standard slots for three standard upgrades, an unlimited addon kind and no
        // transferrable slot.
        folder.Write("EBPs/gunner.attr",
                     "entity_blueprint_ext = { art_name = \"x\" }\n"
                     "upgrade_ext = { number_of_standard_slots = 2, "
                     "standard_upgrades = { \"upgrade\\drill\", \"upgrade\\sights\", "
                     "\"upgrade\\stock\" }, number_of_addon_slots = -1, "
                     "addon_upgrades = { \"upgrade\\banner\" }, "
                     "transferrable_upgrades = { \"upgrade\\mail\" } }\n");
        ASSERT_TRUE(FamilyManager::Create(GameBlueprints::kBasePath));
        ASSERT_TRUE(folder.Load());
        world = std::make_unique<ModWorld>();
        ASSERT_TRUE(world->AddPlayer(world->CreateModPlayer(kBase)));
        player = static_cast<ModPlayer*>(world->GetPlayerFromID(kBase));
        squad = world->CreateSquad(nullptr, kBase);
    }
    void TearDown() override
    {
        world.reset();
        FamilyManager::Destroy();
    }
    static const PropertyBagGroup* Upgrade(const std::string& name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup("upgrade\\" + name);
    }
    std::unique_ptr<UpgradeContainer> SquadContainer() const
    {
        return std::make_unique<UpgradeContainer>(
            ConstOwnerPointer(static_cast<const Squad*>(squad)), kBase);
    }

    testsupport::BlueprintFolder folder;
    std::unique_ptr<ModWorld> world;
    ModPlayer* player = nullptr;
    Squad* squad = nullptr;
};

TEST_F(UpgradeContainerTest, AnEntitysUpgradesTakeSlotsOfTheirKind)
{
    const PropertyBagGroup* gunner = PropertyBagGroupManager::Instance()->GetGroup("ebps\\gunner");
    ASSERT_NE(gunner, nullptr);
    Entity* entity = world->CreateEntity(gunner, kBase, {0.0f, 0.0f, 0.0f});
    ASSERT_NE(entity, nullptr);
    UpgradeContainer container(ConstOwnerPointer(static_cast<const Entity*>(entity)), kBase);
    // Two standard upgrades fill the two standard slots (a queued one counts as much).
    EXPECT_EQ(container.CanApply(Upgrade("drill"), 0), UpgradeContainer::kAllowed);
    container.ApplyUpgrade(Upgrade("drill"));
    container.AddQueued(Upgrade("sights"));
    EXPECT_EQ(container.SlotKindUsage(*QueryUpgradeExtInfo(*gunner), 1), 2u);
    EXPECT_EQ(container.CanApply(Upgrade("stock"), 0), UpgradeContainer::kLimitReached)
        << "a third is refused";
    // Unlimited addons never fill; no transferrable slot refuses; no kind refuses.
    EXPECT_EQ(container.CanApply(Upgrade("banner"), 0), UpgradeContainer::kAllowed);
    EXPECT_EQ(container.CanApply(Upgrade("mail"), 0), UpgradeContainer::kLimitReached);
    EXPECT_EQ(container.CanApply(Upgrade("feast"), 0), UpgradeContainer::kLimitReached);
    // Slot kinds bind entity owners only.
    EXPECT_EQ(SquadContainer()->CanApply(Upgrade("feast"), 0), UpgradeContainer::kAllowed);
}

TEST_F(UpgradeContainerTest, LocalAndGlobalLimits)
{
    // Local limit 1: the copies completed here plus those queued at the producer; a producer
    // without a queue is refused.
    auto container = SquadContainer();
    const PropertyBagGroup* drill = Upgrade("drill");
    EXPECT_EQ(container->CanApply(drill, 0), UpgradeContainer::kAllowed);
    EXPECT_EQ(container->CanApply(drill, 1), UpgradeContainer::kLimitReached) << "queued";
    EXPECT_EQ(container->CanApply(drill, std::nullopt), UpgradeContainer::kLimitReached);
    container->AddQueued(drill);
    container->ApplyUpgrade(drill);
    EXPECT_EQ(container->CountQueued(drill), 0u);
    EXPECT_EQ(container->CountUpgrade(drill), 1u);
    EXPECT_EQ(container->CanApply(drill, 0), UpgradeContainer::kLimitReached) << "completed";
    // A player-wide upgrade counts the copies the player's container completed.
    const PropertyBagGroup* horn = Upgrade("horn");
    EXPECT_EQ(container->CanApply(horn, 0), UpgradeContainer::kAllowed);
    player->GetUpgrades().ApplyUpgrade(horn);
    EXPECT_EQ(container->CanApply(horn, 0), UpgradeContainer::kLimitReached);

    // Global limit 2: one completed here and one queued in the player's own container.
    const PropertyBagGroup* banner = Upgrade("banner");
    container->ApplyUpgrade(banner);
    EXPECT_EQ(container->CanApply(banner, 0), UpgradeContainer::kAllowed);
    player->GetUpgrades().AddQueued(banner);
    EXPECT_EQ(player->GetUpgradeCount(banner->GetID(), true), 1);
    EXPECT_EQ(player->GetUpgradeCount(banner->GetID(), false), 1);
    EXPECT_EQ(container->CanApply(banner, 0), UpgradeContainer::kLimitReached);
    player->GetUpgrades().RemoveQueued(banner);
    EXPECT_EQ(container->CanApply(banner, 0), UpgradeContainer::kAllowed);
    EXPECT_EQ(container->CanApply(nullptr, 0), UpgradeContainer::kNoValidOwner);

    // Owner type 0 runs and leaves no record; its limit never counts completions.
    const PropertyBagGroup* feast = Upgrade("feast");
    container->ApplyUpgrade(feast);
    EXPECT_EQ(container->CountUpgrade(feast), 0u);

    // Destroying the container takes its counts off the player.
    container.reset();
    EXPECT_EQ(player->GetUpgradeCount(banner->GetID(), true), 0);
    EXPECT_EQ(player->GetUpgradeCount(drill->GetID(), true), 0);
    player->AdjustUpgradeCount(drill->GetID(), true, false);
    EXPECT_EQ(player->GetUpgradeCount(drill->GetID(), true), 0) << "never below 0";
    player->AdjustUpgradeCount(100000, true, true);  // no such upgrade: ignored
    EXPECT_EQ(player->GetUpgradeCount(100000, true), 0);
}

// An upgrade whose actions cannot run on its owner is refused before it is bought: the kit's
// charm needs a free slot in the player's items.
TEST_F(UpgradeContainerTest, AnUpgradeWhoseItemFindsNoRoomIsRefused)
{
    SetPlayerSlotItemFinder(&FindPlayerSlotItems);
    const PropertyBagGroup* kit = Upgrade("kit");
    UpgradeContainer& upgrades = player->GetUpgrades();
    for (const auto& [slots, answer] :
         {std::pair{0, UpgradeContainer::kLimitReached}, std::pair{1, UpgradeContainer::kAllowed}})
    {
        player->GetSlotItems().SetNumSlotsTotal(slots);
        EXPECT_EQ(upgrades.CanApply(kit, 0), answer) << slots << " slots";
    }
    SetPlayerSlotItemFinder(nullptr);
}

TEST_F(UpgradeContainerTest, WargearOfOneKindReplacesTheOtherButStaysOwned)
{
    auto container = SquadContainer();
    container->ApplyUpgrade(Upgrade("mail"));
    container->ApplyUpgrade(Upgrade("plate"));
    EXPECT_EQ(container->CountUpgrade(Upgrade("mail")), 0u);
    EXPECT_EQ(container->CountUpgrade(Upgrade("plate")), 1u);
    EXPECT_TRUE(container->IsWargearOwned(Upgrade("mail")));
    EXPECT_FALSE(container->IsWargearOwned(Upgrade("drill")));
    EXPECT_EQ(player->GetUpgradeCount(Upgrade("mail")->GetID(), true), 0);
    container->AddQueued(Upgrade("mail"));
    EXPECT_EQ(container->CanApply(Upgrade("mail"), 0), UpgradeContainer::kLimitReached)
        << "wargear already queued";
    EXPECT_EQ(container->GetDebugString(),
              "Queued Upgrades:\n> -1: " + Upgrade("mail")->GetFilename() +
                  " Prereqs: passed\nCompleted Upgrades:\n> " + Upgrade("plate")->GetFilename() +
                  " Prereqs: passed\n");
    container->RemoveUpgrade(Upgrade("plate"));
    EXPECT_EQ(container->CountUpgrade(Upgrade("plate")), 0u);
    CRCBlock token;
    container->GetSyncToken(token);
    container->SetOwnerPlayer(0);
    CRCBlock unowned;
    container->GetSyncToken(unowned);
    EXPECT_NE(token.GetCRCValue(), unowned.GetCRCValue());
}

TEST_F(UpgradeContainerTest, AContainerThatOutlivesItsPlayerTouchesNothing)
{
    auto container = SquadContainer();
    const PropertyBagGroup* drill = Upgrade("drill");
    const PropertyBagGroup* sights = Upgrade("sights");
    container->ApplyUpgrade(drill);
    container->AddQueued(sights);
    // The player counts both, so each later move of the container has a count to change.
    ASSERT_EQ(player->GetUpgradeCount(drill->GetID(), true), 1);
    ASSERT_EQ(player->GetUpgradeCount(sights->GetID(), false), 1);
    world.reset();  // the players go first
    player = nullptr;
    ASSERT_EQ(g_World, nullptr);
    // With the player there, each of these would lower one of its counts (under ASan: a use of
    // the freed player); the container keeps its own books alone.
    container->RemoveUpgrade(drill);
    EXPECT_EQ(container->CountUpgrade(drill), 0u);
    EXPECT_EQ(container->CountQueued(sights), 1u);
    container.reset();  // lowers the queued count: no one's either
}
// The queued group holds the start while its actions live; the while-constructing group
// replaces the queued form once the build begins; leaving the queue stops both. The holder is
// told whenever the updater starts or stops running anything.
TEST_F(UpgradeContainerTest, QueuedGroupsHoldTheStartAndLeaveWithTheQueue)
{
    const PropertyBagGroup* rally = Upgrade("rally");
    auto container = SquadContainer();
    std::vector<bool> told;
    container->SetRunningObserver([&told](bool running) { told.push_back(running); });
    EXPECT_FALSE(container->CanStart(rally)) << "not queued";
    container->AddQueued(rally);
    ASSERT_EQ(container->GetQueued().size(), 1u);
    const UpgradeContainer::QueuedUpgrade entry = container->GetQueued()[0];
    EXPECT_NE(entry.queuedHandle, -1);
    EXPECT_EQ(entry.whileConstructingHandle, -1) << "a delay has no queued form";
    EXPECT_TRUE(container->CanStart(rally));
    EXPECT_EQ(container->GetDebugString(),
              "Queued Upgrades:\n> " + std::to_string(entry.queuedHandle) + ": " +
                  rally->GetFilename() + " Prereqs: passed\nCompleted Upgrades:\n");
    for (int tick = 0; tick < 3; ++tick)
    {
        container->Update();
    }
    EXPECT_FALSE(container->CanStart(rally)) << "its queued group has ended";
    EXPECT_FALSE(container->IsRunning());
    container->RemoveQueued(rally);

    container->AddQueued(rally);
    container->StartWhileConstructing(rally);
    const UpgradeContainer::QueuedUpgrade building = container->GetQueued()[0];
    EXPECT_NE(building.whileConstructingHandle, -1);
    EXPECT_TRUE(container->GetUpdater().HasGroup(building.whileConstructingHandle));
    EXPECT_TRUE(container->CanStart(rally));
    EXPECT_EQ(player->GetUpgradeCount(rally->GetID(), false), 1);
    testsupport::Probes().events.clear();
    container->RemoveQueued(rally);
    EXPECT_EQ(testsupport::Probes().Times("held", "stop").size(), 1u);
    EXPECT_TRUE(container->GetUpdater().IsEmpty());
    EXPECT_EQ(player->GetUpgradeCount(rally->GetID(), false), 0);
    EXPECT_EQ(told, (std::vector<bool>{true, true, true, false, false, true, true, false}));
}

// A queue saved mid-build comes back with its handles and its while-constructing group, which
// goes on as the one it was saved from; the queued count moves with the entries; a group that
// runs nothing a save keeps comes back as no group, so it does not hold the start. Damaged or
// unknown chunks are refused and change nothing.
TEST_F(UpgradeContainerTest, ASavedQueueComesBackWithItsGroups)
{
    const PropertyBagGroup* rally = Upgrade("rally");
    auto original = SquadContainer();
    original->AddQueued(rally);
    original->AddQueued(Upgrade("drill"));
    original->StartWhileConstructing(rally);
    original->Update();
    const auto save = [](const UpgradeContainer& container)
    { return worldchunktest::Write([&](fs::Chunky& chunky) { container.Save(chunky); }); };
    const worldchunktest::Bytes bytes = save(*original);

    auto restored = SquadContainer();
    restored->AddQueued(Upgrade("sights"));
    worldchunktest::Read(bytes, [&](fs::Chunky& chunky) { restored->Load(chunky); });
    ASSERT_EQ(restored->GetQueued().size(), 2u);
    EXPECT_EQ(restored->GetQueued()[0].upgrade, rally);
    EXPECT_EQ(restored->GetQueued()[0].queuedHandle, -1) << "the probe has no saved form";
    EXPECT_EQ(restored->GetQueued()[0].whileConstructingHandle,
              original->GetQueued()[0].whileConstructingHandle);
    EXPECT_EQ(restored->GetQueued()[1].upgrade, Upgrade("drill"));
    EXPECT_TRUE(restored->CanStart(rally));
    EXPECT_EQ(player->GetUpgradeCount(Upgrade("sights")->GetID(), false), 0);
    EXPECT_EQ(player->GetUpgradeCount(rally->GetID(), false), 2);
    EXPECT_EQ(save(*restored), bytes);

    // Both run the delay's list on the same update.
    std::vector<size_t> fired;
    for (int tick = 0; tick < 6; ++tick)
    {
        testsupport::Probes().events.clear();
        original->Update();
        restored->Update();
        fired.push_back(testsupport::Probes().Times("late", "execute").size());
    }
    EXPECT_EQ(std::count(fired.begin(), fired.end(), 2u), 1) << "both on one update";
    EXPECT_EQ(std::accumulate(fired.begin(), fired.end(), size_t{0}), 2u);

    const std::string before = restored->GetDebugString();
    const auto load = [&](fs::Chunky& chunky) { restored->Load(chunky); };
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(bytes, load));
    worldchunktest::Bytes unknown = bytes;
    const std::string id = "UPGQ";
    const size_t at = static_cast<size_t>(
        std::search(unknown.begin(), unknown.end(), id.begin(), id.end()) - unknown.begin());
    ASSERT_LT(at, unknown.size());
    worldchunktest::PutUInt32(unknown, at + 4, UpgradeContainer::kSaveVersion + 1);
    EXPECT_THROW(worldchunktest::Read(unknown, load), fs::ByteStream::Exception);
    EXPECT_EQ(restored->GetDebugString(), before);
    // The entries follow the chunk's name and the count: a group reference (8 bytes), then the
    // queued and the while-constructing handle. A handle below -1, and one named by two entries
    // (the second's queued group as the first's while-constructing one), are refused.
    const size_t entries = at + 20 + bytes[at + 16] + 4;
    const auto handleAt = [&](size_t entry, size_t which)
    { return entries + entry * 16 + 8 + which * 4; };
    const auto handle = [&](size_t entry, size_t which)
    {
        const size_t from = handleAt(entry, which);
        return static_cast<int32_t>(bytes[from] | bytes[from + 1] << 8 | bytes[from + 2] << 16 |
                                    static_cast<uint32_t>(bytes[from + 3]) << 24);
    };
    ASSERT_EQ(handle(0, 1), original->GetQueued()[0].whileConstructingHandle);
    ASSERT_EQ(handle(1, 0), original->GetQueued()[1].queuedHandle);
    worldchunktest::Bytes belowNone = bytes;
    worldchunktest::PutUInt32(belowNone, handleAt(0, 0), static_cast<uint32_t>(-2));
    worldchunktest::Bytes twice = bytes;
    worldchunktest::PutUInt32(
        twice, handleAt(1, 0),
        static_cast<uint32_t>(original->GetQueued()[0].whileConstructingHandle));
    for (const worldchunktest::Bytes* damaged : {&belowNone, &twice})
    {
        EXPECT_THROW(worldchunktest::Read(*damaged, load), fs::ByteStream::Exception);
        EXPECT_EQ(restored->GetDebugString(), before);
    }
    EXPECT_EQ(player->GetUpgradeCount(rally->GetID(), false), 2);
}
// The completed upgrades and the wargear ever owned come back in their order, with the
// player's counts moved from what the container held to what it reads; nothing runs again.
// Damaged chunks, an unknown version and owned wargear named twice are refused and change
// nothing; an upgrade the blueprints no longer have is left out.
TEST_F(UpgradeContainerTest, CompletedUpgradesComeBackWithTheirCountsAndWargear)
{
    auto original = SquadContainer();
    for (const char* name : {"drill", "banner", "drill", "mail", "plate"})
    {
        original->ApplyUpgrade(Upgrade(name));
    }
    const auto save = [](const UpgradeContainer& container)
    { return worldchunktest::Write([&](fs::Chunky& chunky) { container.SaveCompleted(chunky); }); };
    const worldchunktest::Bytes bytes = save(*original);
    original.reset();

    auto restored = SquadContainer();
    restored->ApplyUpgrade(Upgrade("sights"));
    const auto load = [&](fs::Chunky& chunky)
    {
        UpgradeContainer::Saved saved;
        UpgradeContainer::ReadCompleted(chunky, saved);
        restored->Restore(saved);
    };
    worldchunktest::Read(bytes, load);
    EXPECT_EQ(restored->GetCompleted(),
              (std::vector<const PropertyBagGroup*>{Upgrade("drill"), Upgrade("banner"),
                                                    Upgrade("drill"), Upgrade("plate")}));
    EXPECT_TRUE(restored->IsWargearOwned(Upgrade("mail")));
    EXPECT_TRUE(restored->IsReequip(Upgrade("mail")));
    EXPECT_EQ(player->GetUpgradeCount(Upgrade("drill")->GetID(), true), 2);
    EXPECT_EQ(player->GetUpgradeCount(Upgrade("sights")->GetID(), true), 0);
    EXPECT_EQ(player->GetUpgradeCount(Upgrade("mail")->GetID(), true), 0);
    EXPECT_EQ(restored->CanApply(Upgrade("drill"), 0), UpgradeContainer::kLimitReached);
    EXPECT_EQ(save(*restored), bytes);

    const std::string before = restored->GetDebugString();
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(bytes, load));
    const std::string id = "UPGC";
    const size_t at = static_cast<size_t>(
        std::search(bytes.begin(), bytes.end(), id.begin(), id.end()) - bytes.begin());
    ASSERT_LT(at, bytes.size());
    worldchunktest::Bytes unknown = bytes;
    worldchunktest::PutUInt32(unknown, at + 4, UpgradeContainer::kCompletedSaveVersion + 1);
    EXPECT_THROW(worldchunktest::Read(unknown, load), fs::ByteStream::Exception);
    // The owned wargear list (the last 4 + 8 bytes) names mail twice.
    auto twice = std::make_unique<UpgradeContainer>(
        ConstOwnerPointer(static_cast<const Squad*>(squad)), kBase);
    twice->ApplyUpgrade(Upgrade("mail"));
    twice->ApplyUpgrade(Upgrade("mail"));
    twice->RemoveUpgrade(Upgrade("mail"));
    worldchunktest::Bytes doubled = save(*twice);
    const worldchunktest::Bytes ref(doubled.end() - 8, doubled.end());
    doubled.insert(doubled.end(), ref.begin(), ref.end());
    worldchunktest::PutUInt32(doubled, doubled.size() - 20, 2);
    worldchunktest::PutUInt32(doubled, at + 12, static_cast<uint32_t>(doubled.size() - (at + 20)));
    EXPECT_THROW(worldchunktest::Read(doubled, load), fs::ByteStream::Exception);
    EXPECT_EQ(restored->GetDebugString(), before);
    EXPECT_EQ(player->GetUpgradeCount(Upgrade("drill")->GetID(), true), 2);

    // A reference to no upgrade (the banner's, turned into a squad blueprint's type) is left
    // out.
    worldchunktest::Bytes renamed = bytes;
    worldchunktest::PutUInt32(renamed, at + 20 + 4 + 8, 1);
    worldchunktest::Read(renamed, load);
    EXPECT_EQ(restored->CountUpgrade(Upgrade("banner")), 0u);
    EXPECT_EQ(restored->GetCompleted().size(), 3u);
}
// A queued upgrade whose "actions" add a slot item holds room in the player's slot items. Saved
// while queued (the slot items with their reservation, then the queue), it comes back holding
// the same room without reserving it twice; completing it then gives the room back and adds the
// item, as the uninterrupted run did, and cancelling it gives the room back (a player's room
// too: it is no entity or squad). A damaged save changes neither the queue nor the reservation.
TEST_F(UpgradeContainerTest, AQueuedSlotItemKeepsItsRoomAcrossALoad)
{
    const PropertyBagGroup* kit = Upgrade("kit");
    const PropertyBagGroup* charm =
        PropertyBagGroupManager::Instance()->GetGroup("slot_item\\charm");
    SetPlayerSlotItemFinder(&FindPlayerSlotItems);
    SlotItemContainer& items = player->GetSlotItems();
    UpgradeContainer& upgrades = player->GetUpgrades();
    items.SetNumSlotsTotal(2);
    upgrades.AddQueued(kit);
    ASSERT_EQ(items.GetNumSlotsReserved(), 1);
    ASSERT_TRUE(upgrades.CanStart(kit));
    const auto save = [&]
    {
        return worldchunktest::Write(
            [&](fs::Chunky& chunky)
            {
                items.Save(chunky);
                upgrades.Save(chunky);
            });
    };
    const auto load = [&](fs::Chunky& chunky)
    {
        items.Load(chunky);
        upgrades.Load(chunky);
    };
    const worldchunktest::Bytes bytes = save();
    // Used, reserved and free slots, the charms held and whether the kit is queued.
    const auto state = [&]
    {
        return std::vector<int32_t>{items.GetNumSlotsUsed(), items.GetNumSlotsReserved(),
                                    items.GetFreeSlots(),
                                    static_cast<int32_t>(items.CountItems(charm)),
                                    static_cast<int32_t>(upgrades.CountQueued(kit))};
    };
    upgrades.ApplyUpgrade(kit);
    const std::vector<int32_t> completed = state();
    EXPECT_EQ(completed, (std::vector<int32_t>{1, 0, 1, 1, 0})) << "the room taken by the item";

    // Back to the empty slots, then the saved game.
    upgrades.RemoveUpgrade(kit);
    ASSERT_TRUE(items.RemoveItemAt(0));
    worldchunktest::Read(bytes, load);
    EXPECT_EQ(state(), (std::vector<int32_t>{0, 1, 1, 0, 1})) << "reserved once";
    EXPECT_TRUE(upgrades.CanStart(kit));
    EXPECT_EQ(save(), bytes);
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(bytes, load));
    EXPECT_EQ(state(), (std::vector<int32_t>{0, 1, 1, 0, 1})) << "a refused load";
    EXPECT_EQ(save(), bytes);
    upgrades.ApplyUpgrade(kit);
    EXPECT_EQ(state(), completed);

    // Cancelled after a load, the room comes back.
    upgrades.RemoveUpgrade(kit);
    ASSERT_TRUE(items.RemoveItemAt(0));
    worldchunktest::Read(bytes, load);
    upgrades.RemoveQueued(kit);
    EXPECT_EQ(state(), (std::vector<int32_t>{0, 0, 2, 0, 0}));
    SetPlayerSlotItemFinder(nullptr);
}
}  // namespace
