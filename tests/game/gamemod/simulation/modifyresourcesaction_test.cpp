// The modify-resources action on a player that keeps resources: amounts below 0 are taken
// without leaving a resource below 0, others are given as a gift, only an entity target shows
// the resource notice (once per team mate when the team shares resources), and a target
// without such a player is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/modifyresourcesaction.h"
#include "game/gamemod/simulation/player/playerresources.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
constexpr uint32_t kBanker = 1003;
constexpr uint32_t kPartner = 1004;

// A player with a plain stockpile that records how it was changed.
class BankPlayer final : public corvanetest::TestPlayer, public PlayerResources
{
public:
    using TestPlayer::TestPlayer;

    ResourceAmount GetResources() const override { return held; }
    void AddResources(ResourceKind kind, const ResourceAmount& amount) override
    {
        kinds.push_back(kind);
        for (size_t i = 0; i < ResourceAmount::kKinds; ++i)
        {
            held[i] += amount[i];
        }
    }
    void SubtractResources(const ResourceAmount& amount) override
    {
        ++subtractions;
        for (size_t i = 0; i < ResourceAmount::kKinds; ++i)
        {
            held[i] = std::max(0.0f, held[i] - amount[i]);
        }
    }
    bool UsesTeamResources() const override { return shared; }

    ResourceAmount held;
    std::vector<ResourceKind> kinds;
    int subtractions = 0;
    bool shared = false;
};

class ModifyResources : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto made = std::make_unique<BankPlayer>(kBanker);
        banker = made.get();
        ASSERT_TRUE(sim.world.AddPlayer(std::move(made)));
        ASSERT_TRUE(sim.world.AddPlayer(std::make_unique<BankPlayer>(kPartner)));
        banker->held = {30.0f, 40.0f, 0.0f, 0.0f};
        const PropertyBagGroup* unit = sim.blueprints.Make("clerk", {});
        clerk = sim.Spawn(unit, kBanker, 2.0f, 3.0f);
        squad = sim.SpawnSquad(sim.SquadBlueprint("office"), unit, kBanker, 1, 0.0f, 0.0f);
    }
    void Run(float requisition, float power, const Target& target) const
    {
        ModifyResourcesAction action;
        action.amounts = {requisition, power, 0.0f, 0.0f};
        action.Execute(ConstOwnerPointer(clerk), target, DefaultActionExecuteContext());
    }
    Target EntityTarget() const
    {
        Target target;
        target.SetEntity(*clerk);
        return target;
    }

    simtest::SimWorld sim;
    BankPlayer* banker = nullptr;
    Entity* clerk = nullptr;
    Squad* squad = nullptr;
};

TEST_F(ModifyResources, TakesWithoutGoingBelowZeroAndGivesAsAGift)
{
    Run(-50.0f, 0.0f, EntityTarget());
    EXPECT_EQ(banker->held, (ResourceAmount{0.0f, 40.0f, 0.0f, 0.0f}));
    EXPECT_EQ(banker->subtractions, 1);
    EXPECT_TRUE(banker->kinds.empty());

    // One amount below 0 takes the whole change through the subtraction: power rises by 20.
    Run(-10.0f, 20.0f, EntityTarget());
    EXPECT_EQ(banker->held, (ResourceAmount{0.0f, 60.0f, 0.0f, 0.0f}));

    Run(50.0f, 0.0f, EntityTarget());
    EXPECT_EQ(banker->held.requisition, 50.0f);
    EXPECT_EQ(banker->kinds, std::vector<PlayerResources::ResourceKind>{PlayerResources::RK_Gift});

    // A grant reaches a player who has nothing.
    banker->held = {};
    ModifyResourcesAction grant;
    grant.amounts = {25.0f, 0.0f, 0.0f, 0.0f};
    EXPECT_TRUE(grant.CheckTarget(ConstOwnerPointer(clerk), EntityTarget()));
    // A target without a player that keeps resources changes nothing.
    Target position;
    position.SetPosition({1.0f, 0.0f, 1.0f});
    EXPECT_FALSE(grant.CheckTarget(ConstOwnerPointer(clerk), position));
    Target plain;
    plain.SetPlayer(*sim.world.GetPlayerFromID(simtest::kPlayerA));
    EXPECT_FALSE(grant.CheckTarget(ConstOwnerPointer(clerk), plain));
}

TEST_F(ModifyResources, OnlyAnEntityTargetShowsTheNoticeOncePerTeamMateWhenShared)
{
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    Target playerTarget;
    playerTarget.SetPlayer(*banker);
    Run(5.0f, 0.0f, squadTarget);
    Run(5.0f, 0.0f, playerTarget);
    EXPECT_EQ(banker->held.requisition, 40.0f) << "changed silently";
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ResourceNotice), 0u);

    Run(5.0f, 0.0f, EntityTarget());
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ResourceNotice), 1u);

    // Shared within the team of players 1000, 1003 and 1004: one notice each, in player order.
    banker->shared = true;
    sim.rules.teams = {{simtest::kPlayerA, 7}, {kBanker, 7}, {kPartner, 7}};
    Run(5.0f, 0.0f, EntityTarget());
    EXPECT_EQ(sim.events.Count(GameEventSys::GE_ResourceNotice), 4u);
}
}  // namespace
