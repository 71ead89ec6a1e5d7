// Upgrade containers: the local and global limits, owner type 0, wargear of one kind replacing
// the other, the player's counts, and a container that outlives its player.
#include "game/gamemod/simulation/upgradecontainer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "blueprintfolder.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/squad/squad.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/propertybags/bagqueries.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"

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
        folder.Write("Upgrade/sights.attr", "upgrade_bag = { owner_type = \"self\" }\n");
        folder.Write("Upgrade/stock.attr", "upgrade_bag = { owner_type = \"self\" }\n");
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
    EXPECT_EQ(container.CanApply(Upgrade("drill")), UpgradeContainer::kAllowed);
    container.ApplyUpgrade(Upgrade("drill"));
    container.AddQueued(Upgrade("sights"));
    EXPECT_EQ(container.SlotKindUsage(*QueryUpgradeExtInfo(*gunner), 1), 2u);
    EXPECT_EQ(container.CanApply(Upgrade("stock")), UpgradeContainer::kLimitReached)
        << "a third is refused";
    // Unlimited addons never fill; no transferrable slot refuses; no kind refuses.
    EXPECT_EQ(container.CanApply(Upgrade("banner")), UpgradeContainer::kAllowed);
    EXPECT_EQ(container.CanApply(Upgrade("mail")), UpgradeContainer::kLimitReached);
    EXPECT_EQ(container.CanApply(Upgrade("feast")), UpgradeContainer::kLimitReached);
    // Slot kinds bind entity owners only.
    EXPECT_EQ(SquadContainer()->CanApply(Upgrade("feast")), UpgradeContainer::kAllowed);
}

TEST_F(UpgradeContainerTest, LocalAndGlobalLimits)
{
    auto container = SquadContainer();
    const PropertyBagGroup* drill = Upgrade("drill");
    EXPECT_EQ(container->CanApply(drill), UpgradeContainer::kAllowed);
    container->AddQueued(drill);
    EXPECT_EQ(container->CanApply(drill), UpgradeContainer::kLimitReached) << "queued";
    container->ApplyUpgrade(drill);
    EXPECT_EQ(container->CountQueued(drill), 0u);
    EXPECT_EQ(container->CountUpgrade(drill), 1u);
    EXPECT_EQ(container->CanApply(drill), UpgradeContainer::kLimitReached) << "completed";

    // Global limit 2: one completed here and one queued in the player's own container.
    const PropertyBagGroup* banner = Upgrade("banner");
    container->ApplyUpgrade(banner);
    EXPECT_EQ(container->CanApply(banner), UpgradeContainer::kAllowed);
    player->GetUpgrades().AddQueued(banner);
    EXPECT_EQ(player->GetUpgradeCount(banner->GetID(), true), 1);
    EXPECT_EQ(player->GetUpgradeCount(banner->GetID(), false), 1);
    EXPECT_EQ(container->CanApply(banner), UpgradeContainer::kLimitReached);
    player->GetUpgrades().RemoveQueued(banner);
    EXPECT_EQ(container->CanApply(banner), UpgradeContainer::kAllowed);
    EXPECT_EQ(container->CanApply(nullptr), UpgradeContainer::kNoValidOwner);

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
    EXPECT_EQ(container->CanApply(Upgrade("mail")), UpgradeContainer::kLimitReached)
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
    container->ApplyUpgrade(Upgrade("drill"));
    world.reset();      // the players go first
    container.reset();  // under ASan: no use of the freed player
    SUCCEED();
}
}  // namespace
