#include "game/gamemod/simulation/dynamics/buildingdynamics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/corvane/terrainfixture.h"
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

// On a slope a building seated with "orient_to_terrain" takes the terrain's normal as its tilt
// and keeps its heading; without it, it stands upright. Its box follows its transform.
TEST(BuildingDynamicsTest, OrientedToTheTerrainItTiltsToTheSlopeUnderIt)
{
    simtest::SimWorld sim;
    // Heights rise along z by half a unit per unit.
    sim.UseTerrain(corvanetest::MakeTerrain(
        65, 65, [](uint32_t, uint32_t row) { return 0.5f * (static_cast<float>(row) - 32.0f); }));
    const PropertyBagGroup* blueprint = sim.blueprints.Make("hut", {"structure_ext", "impass_ext"});
    Entity* flat = sim.Spawn(blueprint, simtest::kPlayerA, 3.0f, 4.0f);
    Entity* tilted = sim.Spawn(blueprint, simtest::kPlayerA, -3.0f, 4.0f);
    const Math::Vector3f heading{0.6f, 0.0f, 0.8f};
    flat->SetHeading(heading);
    tilted->SetHeading(heading);

    BuildingDynamics upright(*flat, true, false);
    EXPECT_EQ(flat->GetPosition().y, 2.0f);
    EXPECT_EQ(flat->GetUp().y, 1.0f);
    BuildingDynamics oriented(*tilted, true, true);
    EXPECT_EQ(tilted->GetPosition().y, 2.0f);
    const float n = 1.0f / std::sqrt(1.25f);
    EXPECT_NEAR(tilted->GetUp().x, 0.0f, 1e-6f);
    EXPECT_NEAR(tilted->GetUp().y, n, 1e-5f);
    EXPECT_NEAR(tilted->GetUp().z, -0.5f * n, 1e-5f);
    EXPECT_EQ(tilted->GetHeading().x, heading.x);
    EXPECT_EQ(tilted->GetHeading().z, heading.z);
    // Seated again on the same ground, nothing changes.
    const Math::Vector3f up = tilted->GetUp();
    BuildingDynamics again(*tilted, true, true);
    EXPECT_EQ(tilted->GetUp().y, up.y);

    // The box's axes are the ground directions of the transform's third row and its turn.
    const Math::Matrix43f transform = tilted->GetTransform();
    Math::Vector2f forward{transform.Row(2).x, transform.Row(2).z};
    forward = forward * (1.0f / Math::Length(forward));
    const Math::OBB2f box = oriented.GetOBB();
    EXPECT_NEAR(box.axes[1].x, forward.x, 1e-6f);
    EXPECT_NEAR(box.axes[1].y, forward.y, 1e-6f);
    const Math::OBB2f flatBox = upright.GetOBB();
    EXPECT_NEAR(flatBox.axes[1].x, heading.x, 1e-6f);
    EXPECT_NEAR(flatBox.axes[1].y, heading.z, 1e-6f);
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
