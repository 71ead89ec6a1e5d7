#include "game/gamemod/simulation/extensions/sightext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/player.h"
#include "game/gamemod/simulation/extensionids.h"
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
    entity->ClearEntityFlag(Entity::EF_Alive);
    sight.UpdateSightRadius();
    EXPECT_EQ(sight.GetSightRadius(), SightExt::kConstructionSight);

    // The radius survives a save: what the fog of war registers after a load is what it had.
    const std::vector<uint8_t> bytes = simtest::SaveBytes(*entity->GetController());
    Entity* copy = sim.Spawn(watcher, simtest::kPlayerA, 9.0f, 0.0f);
    ASSERT_TRUE(simtest::LoadBytes(*copy->GetController(), bytes));
    EXPECT_EQ(SightExt::Of(*copy)->GetSightRadius(), SightExt::kConstructionSight);
    EXPECT_EQ(simtest::SaveBytes(*copy->GetController()), bytes);
    for (size_t cut = 1; cut < bytes.size(); cut += 3)
    {
        const std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        EXPECT_FALSE(simtest::LoadBytes(*copy->GetController(), part)) << cut;
    }

    Entity* neutral = sim.Spawn(watcher, Player::InvalidID, 5.0f, 0.0f);
    EXPECT_FALSE(neutral->GetController()->IsExtensionExecuteEnabled(EXTID_Sight))
        << "nobody's eyes: no execution";
}
}  // namespace
