#include "game/gamemod/simulation/dynamics/buildingdynamics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/dynamics/projectiledynamics.h"
#include "game/gamemod/simulation/simworld.h"

namespace
{
// The pathfinder's side, recording what it is told.
struct RecordingHooks final : BuildingDynamics::IHooks
{
    bool skip = false;
    bool updates = true;
    std::vector<std::string> calls;
    bool SkipNextPreStep() const override { return skip; }
    bool ArePathfindingUpdatesEnabled() const override { return updates; }
    void OnAddBuildingImpass(const Entity&) override { calls.push_back("add"); }
    void OnBuildingConstructed(const Entity&) override { calls.push_back("constructed"); }
    void OnBuildingRemoved(const Entity&) override { calls.push_back("removed"); }
};

// The flight itself is the weapons' part.
struct StillProjectile final : ProjectileDynamics
{
    using ProjectileDynamics::ProjectileDynamics;
    void Simulate() override {}
    bool NeedsSimulate() const override { return true; }
};

struct HooksInstalled
{
    RecordingHooks hooks;
    HooksInstalled() { BuildingDynamics::InstallHooks(&hooks); }
    ~HooksInstalled() { BuildingDynamics::InstallHooks(nullptr); }
};
}  // namespace

TEST(BuildingDynamicsTest, SnapsAndTellsThePathfinderOnce)
{
    simtest::SimWorld sim;
    HooksInstalled installed;
    RecordingHooks& hooks = installed.hooks;
    const PropertyBagGroup* blueprint = sim.blueprints.Make("hut", {"structure_ext", "impass_ext"});
    Entity* hut = sim.Spawn(blueprint, simtest::kPlayerA, 3.0f, 4.0f);
    hut->SetPosition({3.0f, 9.0f, 4.0f});

    BuildingDynamics unsnapped(*hut, false, false);
    EXPECT_EQ(hut->GetPosition().y, 9.0f);
    BuildingDynamics dynamics(*hut, true, true);
    EXPECT_EQ(hut->GetPosition().y, 0.0f);  // the flat test terrain
    EXPECT_EQ(dynamics.GetDynamicsType(), EntityDynamics::DT_Building);
    EXPECT_FALSE(dynamics.NeedsSimulate());
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Arrived);

    // Removed before it was finished: the pathfinder hears nothing of it leaving.
    dynamics.OnRemWorld();
    EXPECT_TRUE(hooks.calls.empty());

    // Not an obstacle, or the maps just loaded: entering adds nothing.
    hut->ClearEntityFlag(Entity::EF_PathfindingObstacle);
    dynamics.OnAddWorld();
    hut->SetEntityFlag(Entity::EF_PathfindingObstacle);
    hooks.skip = true;
    dynamics.OnAddWorld();
    EXPECT_TRUE(hooks.calls.empty());
    hooks.skip = false;
    dynamics.OnAddWorld();

    // Updates off: not constructed yet; then once.
    hooks.updates = false;
    dynamics.OnConstructed();
    EXPECT_FALSE(dynamics.IsConstructed());
    hooks.updates = true;
    dynamics.OnConstructed();
    dynamics.OnConstructed();
    EXPECT_TRUE(dynamics.IsConstructed());
    dynamics.OnRemWorld();
    dynamics.OnRemWorld();
    EXPECT_FALSE(dynamics.IsConstructed());
    EXPECT_EQ(hooks.calls, (std::vector<std::string>{"add", "constructed", "removed"}));

    // Its sync token carries the constructed flag.
    CRCBlock before;
    dynamics.GetSyncToken(before);
    dynamics.OnConstructed();
    CRCBlock after;
    dynamics.GetSyncToken(after);
    EXPECT_NE(before.GetCRCValue(), after.GetCRCValue());
}

TEST(BuildingDynamicsTest, ProjectileKeepsItsTargetAndIsAPoint)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* blueprint = sim.blueprints.Make("dart", {"projectile_ext"});
    Entity* dart = sim.Spawn(blueprint, simtest::kPlayerA, 2.0f, -3.0f);
    StillProjectile dynamics(*dart);
    EXPECT_EQ(dynamics.GetDynamicsType(), EntityDynamics::DT_Projectile);
    EXPECT_EQ(dynamics.GetMoveResult(), EntityDynamics::MR_Moving);
    Target target;
    target.SetPosition({7.0f, 0.0f, 8.0f});
    dynamics.RequestMove(target);
    EXPECT_EQ(dynamics.GetTarget().GetPosition().x, 7.0f);
    const Math::OBB2f box = dynamics.GetOBB();
    EXPECT_EQ(box.centre.x, 2.0f);
    EXPECT_EQ(box.centre.y, -3.0f);
    EXPECT_EQ(box.extents[0], 0.0f);
    EXPECT_EQ(box.axes[0].x, 1.0f);
}
