// The player's own production queue: made with the race, offering the race's upgrades; player
// upgrade commands queue an offered upgrade (paid at once), the player's step completes it into
// the player's upgrades, a cancel gives the cost back; an upgrade the race does not offer is
// produced only at once and only with cheats; a saved game keeps the queue as it stood.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "blueprintfolder.h"
#include "engine/corvane/command/worlddocommand.h"
#include "engine/corvane/player.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/worldcommand.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/modplayer.h"
#include "game/gamemod/mod/modsetup.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemod/simulation/modcommandids.h"
#include "game/gamemod/simulation/production/productionqueue.h"
#include "game/gamemod/simulation/upgrades/upgradecontainer.h"

namespace
{
constexpr uint32_t kBase = Player::Base_PlayerID;
constexpr uint8_t kRace = 5;
constexpr int32_t kUpgradeGroups = 5;
// The value 1 forbids cheats and 0 allows them, so a test that needs cheats sets the option to 0.
constexpr uint32_t kCheatsOption = 0x43484541;  // "CHEA"

// Sets up one race that offers "drill" but not "secret", and a world with one player who has no
// race yet. Each test calls SetRace itself, because that is what creates the queue.
class PlayerProductionQueueTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The race's upgrade list is the only thing that sets the two upgrades apart. Its race_id
        // must equal kRace, which the set-up and SetRace use.
        m_folder.Write("RaceBPs/vesk.attr",
                       "race_bag = { race_id = 5, upgrades = { \"upgrade\\vesk\\drill\" } }\n");
        for (const char* name : {"drill", "secret"})
        {
            // Both upgrades cost 50 requisition and take two seconds, so a different outcome can't
            // come from price or time.
            m_folder.Write(std::string("Upgrade/vesk/") + name + ".attr",
                           "upgrade_bag = { time_cost = { cost = { requisition = 50, power = 0, "
                           "popcap = 0, grakka = 0 }, time_seconds = 2, energy = 0 }, "
                           "owner_type = \"player\" }\n");
        }
        ASSERT_TRUE(m_folder.Load());
        m_setup.AddRace(RaceBlueprint{kRace, "vesk", "", {"warlord"}});
        RaceResourceInfo info;
        // With 150 requisition one order leaves 100 and a second would still be affordable. A
        // refused second order therefore has another reason than a lack of resources.
        info.mp.startingResources = {150.0f, 10.0f, 0.0f, 0.0f};
        info.mp.basePopulationCap = {20, 5};
        m_setup.SetRaceResourceInfo(kRace, info);
        m_setup.Reset();
        m_setup.SetGameType(4);  // a skirmish: cheat commands pass the world
        // The set-up is made current before the world and its player are created, and TearDown
        // goes the other way round: the world is destroyed while the set-up is still in place.
        ModSetup::SetInstance(&m_setup);
        m_world = NewWorld();
        drill = Group("upgrade\\vesk\\drill");
        secret = Group("upgrade\\vesk\\secret");
        ASSERT_NE(drill, nullptr);
        ASSERT_NE(secret, nullptr);
    }
    void TearDown() override
    {
        m_world.reset();
        ModSetup::SetInstance(nullptr);
    }
    // Also used for the second world that a saved game is loaded into. Its player gets no race
    // here, so a queue found there after loading came from the saved data.
    static std::unique_ptr<ModWorld> NewWorld()
    {
        auto world = std::make_unique<ModWorld>();
        world->AddPlayer(world->CreateModPlayer(kBase));
        return world;
    }
    static const PropertyBagGroup* Group(const char* name)
    {
        return PropertyBagGroupManager::Instance()->GetGroup(name);
    }
    // The reference is taken without a check: the world must have a ModPlayer at index 0, as
    // NewWorld provides.
    static ModPlayer& Of(ModWorld& world)
    {
        return *dynamic_cast<ModPlayer*>(world.GetPlayerAt(0));
    }
    ModPlayer& P() { return Of(*m_world); }
    // Sends a player command with one 32-bit value, which is an upgrade's ID or, for a cancel, a
    // queue item's ID. The value is written byte by byte with the lowest first, so 0x7FFFFFF0 goes
    // out as F0 FF FF 7F whatever the machine's byte order.
    void Run(uint32_t code, uint32_t value)
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandPlayer(code, false, &P(), P());
        const uint8_t bytes[] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                                 static_cast<uint8_t>(value >> 16),
                                 static_cast<uint8_t>(value >> 24)};
        ASSERT_TRUE(command->SetCustomDataRaw(5, bytes, sizeof(bytes)));
        // The scope marks the code below as part of the simulation and has to last until the
        // command is done; Steps does the same around the player's updates.
        GameEventSys::SimulationScope scope;
        m_world->DoCommand(*command);
    }
    void Steps(ModPlayer& player, int count)
    {
        GameEventSys::SimulationScope scope;
        for (int i = 0; i < count; ++i)
        {
            player.Simulate();
        }
    }
    // The player must have a race already, because the queue pointer is null without one.
    static size_t Queued(const ModPlayer& player)
    {
        return player.GetProductionQueue()->GetQueued().size();
    }

    testsupport::BlueprintFolder m_folder;
    ModSetup m_setup;
    std::unique_ptr<ModWorld> m_world;
    const PropertyBagGroup* drill = nullptr;
    const PropertyBagGroup* secret = nullptr;
};

// Follows one upgrade through the queue, the player's resources and the upgrade container, which
// must agree after each command: a queued copy is paid and counted as queued, a cancel undoes
// both, and completion turns it into an owned upgrade.
TEST_F(PlayerProductionQueueTest, AnOfferedUpgradeIsQueuedPaidAndCompletedByThePlayersSteps)
{
    EXPECT_EQ(P().GetProductionQueue(), nullptr) << "no race, no queue";
    P().SetRace(kRace, false);
    ASSERT_NE(P().GetProductionQueue(), nullptr);
    const auto& offered =
        P().GetProductionQueue()->GetProducible(ProductionItem::PITEM_PlayerUpgrade);
    ASSERT_EQ(offered.size(), 1u);
    EXPECT_EQ(offered[0]->GetBlueprint(), drill);

    // An order, cancelled: its cost comes back.
    Run(PCMD_Upgrade, drill->GetID());
    ASSERT_EQ(Queued(P()), 1u);
    EXPECT_EQ(P().GetResources().requisition, 100.0f);
    EXPECT_EQ(P().GetUpgrades().CountQueued(drill), 1u);
    // A cancel names the entry by its item ID in the queue and not by the upgrade's ID, so it is
    // read from the queue first.
    Run(PCMD_CancelProduction,
        static_cast<uint32_t>(P().GetProductionQueue()->GetQueued()[0].itemId));
    EXPECT_EQ(Queued(P()), 0u);
    EXPECT_EQ(P().GetResources().requisition, 150.0f);
    EXPECT_EQ(P().GetUpgrades().CountQueued(drill), 0u);

    // Ordered again, it completes in the player's steps (two seconds) into its upgrades.
    Run(PCMD_Upgrade, drill->GetID());
    // Thirty steps are more than enough for the two seconds; the extra ones run with an empty
    // queue and must change nothing.
    Steps(P(), 30);
    EXPECT_EQ(Queued(P()), 0u);
    EXPECT_EQ(P().GetUpgrades().CountUpgrade(drill), 1u);
    EXPECT_EQ(P().GetResources().requisition, 100.0f);
    // Bought once: a further order is refused and charges nothing.
    Run(PCMD_Upgrade, drill->GetID());
    EXPECT_EQ(Queued(P()), 0u);
    EXPECT_EQ(P().GetResources().requisition, 100.0f);
}

// The local limit (1) counts the copies queued at this producer, not those the player's
// upgrades hold queued for another.
TEST_F(PlayerProductionQueueTest, TheLocalLimitCountsTheCopiesQueuedAtThisProducer)
{
    P().SetRace(kRace, false);
    // Adds a queued copy to the player's upgrades without an entry in this queue, as if another
    // producer had ordered it. The first order must still go through, and only the second meets
    // the limit.
    P().GetUpgrades().AddQueued(drill);
    Run(PCMD_Upgrade, drill->GetID());
    ASSERT_EQ(Queued(P()), 1u);
    EXPECT_EQ(P().GetResources().requisition, 100.0f);
    Run(PCMD_Upgrade, drill->GetID());
    EXPECT_EQ(Queued(P()), 1u);
    EXPECT_EQ(P().GetResources().requisition, 100.0f);
    EXPECT_EQ(P().GetProductionQueue()->GetLastQueueAddResult(), UpgradeContainer::kLimitReached);
}

// Both commands are tried with cheats forbidden and then allowed. Only the instant one with cheats
// allowed gives the upgrade, as it doesn't pass through the queue.
TEST_F(PlayerProductionQueueTest, AnUpgradeTheRaceDoesNotOfferIsOnlyACheatAtOnce)
{
    P().SetRace(kRace, false);
    m_setup.SetOption(kCheatsOption, 1);  // the set-up allows no cheats
    Run(PCMD_Upgrade, secret->GetID());
    Run(PCMD_InstantUpgrade, secret->GetID());
    EXPECT_EQ(Queued(P()), 0u);
    EXPECT_EQ(P().GetUpgrades().CountUpgrade(secret), 0u);
    m_setup.SetOption(kCheatsOption, 0);
    ASSERT_TRUE(ModPlayer::AreCheatsAllowed());
    Run(PCMD_Upgrade, secret->GetID());
    EXPECT_EQ(Queued(P()), 0u) << "never queued: a loaded game could not find its item";
    Run(PCMD_InstantUpgrade, secret->GetID());
    EXPECT_EQ(P().GetUpgrades().CountUpgrade(secret), 1u);
}

TEST_F(PlayerProductionQueueTest, ARemovalTakesACompletedUpgradeBackOffThePlayer)
{
    P().SetRace(kRace, false);
    Run(PCMD_Upgrade, drill->GetID());
    Steps(P(), 30);
    ASSERT_EQ(P().GetUpgrades().CountUpgrade(drill), 1u);
    // The first of these IDs belongs to a real upgrade that the player doesn't hold, the second to
    // none at all. Neither may touch the completed drill.
    Run(PCMD_UpgradeRemove, secret->GetID());  // not held: nothing
    Run(PCMD_UpgradeRemove, 0x7FFFFFF0);       // no such upgrade: nothing
    EXPECT_EQ(P().GetUpgrades().CountUpgrade(drill), 1u);
    Run(PCMD_UpgradeRemove, drill->GetID());
    EXPECT_EQ(P().GetUpgrades().CountUpgrade(drill), 0u);
    EXPECT_TRUE(P().GetUpgrades().GetCompleted().empty());
}

TEST_F(PlayerProductionQueueTest, ASavedGameKeepsTheQueueAsItStood)
{
    P().SetRace(kRace, false);
    Run(PCMD_Upgrade, drill->GetID());
    // Five steps leave the order partly done, so the saved time left differs from that of a fresh
    // order and a restart after loading would be noticed.
    Steps(P(), 5);
    const worldchunktest::Bytes saved =
        worldchunktest::Write([&](fs::Chunky& chunky) { P().Save(chunky); });

    std::unique_ptr<ModWorld> other = NewWorld();
    worldchunktest::Read(saved, [&](fs::Chunky& chunky) { Of(*other).Load(chunky); });
    ModPlayer& loaded = Of(*other);
    ASSERT_NE(loaded.GetProductionQueue(), nullptr);
    ASSERT_EQ(Queued(loaded), 1u);
    const ProductionQueueEntry& was = P().GetProductionQueue()->GetQueued()[0];
    const ProductionQueueEntry& is = loaded.GetProductionQueue()->GetQueued()[0];
    EXPECT_EQ(is.itemId, was.itemId);
    EXPECT_EQ(is.timeLeft, was.timeLeft);
    EXPECT_EQ(is.item->GetBlueprint(), drill);
    // Saving the loaded player again must give the same bytes, which also covers state that the
    // checks above don't name.
    EXPECT_EQ(worldchunktest::Write([&](fs::Chunky& chunky) { loaded.Save(chunky); }), saved);
    // Both finish on the same step.
    for (int step = 0; step < 30 && Queued(P()) > 0; ++step)
    {
        Steps(P(), 1);
        Steps(loaded, 1);
        EXPECT_EQ(Queued(loaded), Queued(P())) << "step " << step;
    }
    EXPECT_EQ(loaded.GetUpgrades().CountUpgrade(drill), 1u);
}
// The build-time cheat toggles the player's fast-build flag: an order then completes in the
// player's next step; toggled back, it takes its two seconds again.
TEST_F(PlayerProductionQueueTest, TheBuildTimeCheatCompletesAnOrderInOneStep)
{
    P().SetRace(kRace, false);
    m_setup.SetOption(kCheatsOption, 0);
    // The command carries no value: the player's flag is flipped each time, so the same call
    // switches the cheat on and off.
    const auto cheat = [&]
    {
        std::unique_ptr<WorldCommand> command =
            WorldDoCommandPlayer(PCMD_CheatBuildTime, false, &P(), P());
        GameEventSys::SimulationScope scope;
        m_world->DoCommand(*command);
    };
    cheat();
    ASSERT_TRUE(P().IsInstantBuild());
    Run(PCMD_Upgrade, drill->GetID());
    // Even with the cheat the order enters the queue first; it is completed by the next Simulate
    // and not by the command itself.
    ASSERT_EQ(Queued(P()), 1u);
    Steps(P(), 1);
    EXPECT_EQ(Queued(P()), 0u);
    EXPECT_EQ(P().GetUpgrades().CountUpgrade(drill), 1u);

    cheat();
    EXPECT_FALSE(P().IsInstantBuild()) << "toggled back";
}
// A game saved with the player's cheats on resumes with them: the loaded player's order
// completes in its next step, as the running player's does.
TEST_F(PlayerProductionQueueTest, ASavedGameKeepsThePlayersCheats)
{
    P().SetRace(kRace, false);
    m_setup.SetOption(kCheatsOption, 0);
    for (const uint32_t code : {static_cast<uint32_t>(PCMD_CheatBuildTime),
                                static_cast<uint32_t>(PCMD_CheatBastionSelfInvulnerability)})
    {
        std::unique_ptr<WorldCommand> command = WorldDoCommandPlayer(code, false, &P(), P());
        GameEventSys::SimulationScope scope;
        m_world->DoCommand(*command);
    }
    ASSERT_TRUE(P().IsInstantBuild());
    ASSERT_TRUE(P().IsBastionInvulnerable());
    // The order is placed with the cheat on but saved before a step has run, so it is still queued
    // and its quick completion is left to the loaded player.
    Run(PCMD_Upgrade, drill->GetID());
    ASSERT_EQ(Queued(P()), 1u);
    const worldchunktest::Bytes saved =
        worldchunktest::Write([&](fs::Chunky& chunky) { P().Save(chunky); });

    std::unique_ptr<ModWorld> other = NewWorld();
    worldchunktest::Read(saved, [&](fs::Chunky& chunky) { Of(*other).Load(chunky); });
    ModPlayer& loaded = Of(*other);
    EXPECT_TRUE(loaded.IsInstantBuild());
    EXPECT_TRUE(loaded.IsBastionInvulnerable());
    ASSERT_EQ(Queued(loaded), 1u);
    EXPECT_EQ(worldchunktest::Write([&](fs::Chunky& chunky) { loaded.Save(chunky); }), saved);
    // The cheat command was never sent in this world. One step is enough only if the flag came
    // with the saved player and the loaded queue follows it.
    Steps(loaded, 1);
    EXPECT_EQ(Queued(loaded), 0u);
    EXPECT_EQ(loaded.GetUpgrades().CountUpgrade(drill), 1u);
}
}  // namespace
