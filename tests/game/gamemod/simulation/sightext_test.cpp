/*
 * Runs sight extensions in a small simulated match and checks when they update, how far they see
 * and what a death reveals. The radius comes from a SightExtInfo bag that joins a blueprint before
 * an entity is spawned from it; the tests run one tick, then change flags, owners or saved bytes
 * and read the extension back. Execution depends on the entity having an owner. A reveal on death
 * is seen through a rules object put in place of the world's own, which has to be taken out again
 * before the world is destroyed.
 */
#include "game/gamemod/simulation/extensions/sightext.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/corvane/controller/simevent.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/propertybags/sightextinfo.h"
#include "game/gamemod/simulation/savebytes.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
TEST(SightExtTicks, AnEntityUpdatesEveryEighthTickSpreadByItsId)
{
    std::vector<uint32_t> ticks;
    for (uint32_t tick = 0; tick < 24; ++tick)
    {
        if (SightExt::IsUpdateTick(tick, 3))
        {
            ticks.push_back(tick);
        }
    }
    // With id 3 the update ticks are those whose sum with the id is a multiple of 8: 5 + 3, 13 + 3
    // and 21 + 3. The 24 ticks cover three whole periods, so a missed or doubled update would
    // show.
    EXPECT_EQ(ticks, (std::vector<uint32_t>{5, 13, 21}));
}

TEST(SightExtRadius, TheBlueprintRadiusIsClampedAndTheDeadSeeLittle)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* watcher = sim.blueprints.Make("watcher", {"sight_ext"});
    auto info = std::make_unique<SightExtInfo>();
    info->sightRadius = 200.0f;
    const_cast<PropertyBagGroup&>(*watcher).AddBag(SightExtInfo::kKey, std::move(info));
    Entity* entity = sim.Spawn(watcher, simtest::kPlayerA, 0.0f, 0.0f);
    SightExt& sight = *SightExt::Of(*entity);
    EXPECT_TRUE(entity->GetController()->IsExtensionExecuteEnabled(EXTID_Sight)) << "owned";
    sim.world.Simulate();
    EXPECT_TRUE(sight.AreModifiersInitialized());
    EXPECT_EQ(sight.GetSightRadius(), SightExt::kSightRadiusMax);
    // Only the flag is cleared, without a kill, and the radius is worked out by a direct call, so
    // the check does not have to wait for the entity's next update tick.
    entity->ClearEntityFlag(Entity::EF_Alive);
    sight.UpdateSightRadius();
    EXPECT_EQ(sight.GetSightRadius(), SightExt::kConstructionSight);

    // The radius survives a save: what the fog of war registers after a load is what it had.
    // So does the last registration of a source the fog of war no longer holds, which the
    // uninterrupted game keeps too.
    sight.lastFOW = {12, 34, 5.0f, 6.0f};
    sight.inFOW = false;
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*entity->GetController());
    Entity* copy = sim.Spawn(watcher, simtest::kPlayerA, 9.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    EXPECT_EQ(SightExt::Of(*copy)->GetSightRadius(), SightExt::kConstructionSight);
    const SightExt::LastFOW& last = SightExt::Of(*copy)->lastFOW;
    EXPECT_EQ(std::tuple(last.cX, last.cZ, last.sightRadius, last.detectRadius),
              std::tuple(12, 34, 5.0f, 6.0f));
    // Saving the copy again must give the same bytes, which also covers saved state that the
    // checks above do not read.
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), bytes);
    // Cuts of 1, 4, 7 and so on bytes are tried, all shorter than the whole save, and a load must
    // refuse every one of them.
    for (size_t cut = 1; cut < bytes.size(); cut += 3)
    {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(simtest::LoadBytes(*copy->GetController(), part)) << cut;
    }

    Entity* neutral = sim.Spawn(watcher, Player::InvalidID, 5.0f, 0.0f);
    EXPECT_FALSE(neutral->GetController()->IsExtensionExecuteEnabled(EXTID_Sight))
        << "nobody's eyes: no execution";
    // An owner change switches the execution, but not while a saved game loads.
    for (const bool loading : {true, false})
    {
        sim.world.SetLoading(loading);
        neutral->SetOwnerID(simtest::kPlayerA);
        neutral->GetController()->SendEvent(SimEvent(SimEvent::SE_OwnerChanged));
        EXPECT_EQ(neutral->GetController()->IsExtensionExecuteEnabled(EXTID_Sight), !loading)
            << loading;
        // Back to no owner, so that the second pass starts from the same state as the first and
        // its switch to enabled comes from its own event.
        neutral->SetOwnerID(Player::InvalidID);
        neutral->GetController()->SendEvent(SimEvent(SimEvent::SE_OwnerChanged));
    }
}

// Keeps each area reveal it is asked for.
class AreaRevealRules : public simtest::TestRules
{
public:
    void RevealAreaForTeam(uint32_t playerID, float x, float z, float radius, int32_t ticks,
                           uint8_t kind) const override
    {
        reveals.emplace_back(playerID, x, z, radius, ticks, kind);
    }
    using Reveal = std::tuple<uint32_t, float, float, float, int32_t, uint8_t>;
    // Mutable because the rules interface reports reveals through a const method.
    mutable std::vector<Reveal> reveals;
};

TEST(SightExtDeath, ADeathRevealsItsAreaToTheOwnersTeamForTheBlueprintsTime)
{
    simtest::SimWorld sim;
    AreaRevealRules rules;
    ModMatchRules::SetInstance(&rules);
    struct Case
    {
        const char* what;
        int32_t revealTicks;
        uint32_t owner;
        bool revealed;
    };
    const Case cases[] = {
        {"a reveal time", 50, simtest::kPlayerA, true},
        {"no reveal time", 0, simtest::kPlayerA, false},
        {"nobody's", 50, Player::InvalidID, false},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        const PropertyBagGroup* blueprint =
            sim.blueprints.Make("lookout" + std::to_string(index++), {"sight_ext", "health_ext"});
        auto info = std::make_unique<SightExtInfo>();
        info->sightRadius = 30.0f;
        info->revealAreaOnDeathTicks = c.revealTicks;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(SightExtInfo::kKey, std::move(info));
        auto health = std::make_unique<HealthExtInfo>();
        health->hitpoints = 10.0f;
        const_cast<PropertyBagGroup&>(*blueprint).AddBag(HealthExtInfo::kKey, std::move(health));
        Entity* entity = sim.Spawn(blueprint, c.owner, 4.0f, 7.0f);
        sim.world.Simulate();
        // Cleared after the tick and just before the kill, so that what is compared comes from
        // this case's death alone and not from an earlier case.
        rules.reveals.clear();
        static_cast<HealthExt*>(entity->GetController()->QI(EXTID_Health))
            ->Kill(HealthExt::DK_Ragdoll, nullptr, nullptr, false, false);
        if (c.revealed)
        {
            // The one reveal carries the owner, the place of the spawn (4, 7), the blueprint's
            // radius of 30 and its 50 ticks.
            EXPECT_EQ(rules.reveals, (std::vector<AreaRevealRules::Reveal>{
                                         {simtest::kPlayerA, 4.0f, 7.0f, 30.0f, 50, 2}}))
                << c.what;
        }
        else
        {
            EXPECT_TRUE(rules.reveals.empty()) << c.what;
        }
    }
    // The local rules are destroyed before sim, whose destructor still takes the world down with
    // the current rules installed. Without this line that would go through a dangling pointer.
    ModMatchRules::SetInstance(&sim.rules);
}
}  // namespace
