// A unit lying unconscious on ground that becomes impassable under it (the world's own
// pathfinder bars the cells) is moved by its unconscious state to the nearest cell it can stand
// on, stays down there, and two runs put it on the same spot.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/state/basestate.h"
#include "engine/math/shapes.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/healthextinfo.h"
#include "game/gamemod/simulation/simbase/pathfinding/pathcells.h"
#include "game/gamemod/simulation/states/stateknockback.h"
#include "game/gamemod/simulation/states/stateunconscious.h"
#include "groundworld.h"

namespace
{
using groundtest::GroundWorld;

struct DownRun
{
    Math::Vector3f before;
    Math::Vector3f after;
    int32_t clearanceBefore = -1;  // of the unit's cell once barred
    int32_t clearanceAfter = -1;   // of the cell it was moved to
    int32_t state = -1;
    bool blockedAfter = true;
};

int32_t StateOf(const Entity& entity)
{
    const BaseState* state = entity.GetController()->GetStateProcessor().GetCurrentState();
    return state != nullptr ? state->GetStateID() : -1;
}

DownRun KnockOutAndBar()
{
    GroundWorld ground(64, 64);
    ground.Generate();
    const PropertyBagGroup* blueprint =
        ground.MoverWith({"moving_ext", "health_ext"}, 1, 4.0f, 0.0f, 0.0f, 0.0f);
    ground.sim.blueprints.SetValue(blueprint, "health_ext", "hitpoints", 100.0f);
    auto health = std::make_unique<HealthExtInfo>();
    health->hitpoints = 100.0f;
    health->unconsciousEnabled = true;
    health->healthRatioToRevive = 0.5f;
    ground.AddBag(blueprint, HealthExtInfo::kKey, std::move(health));

    Entity* unit = ground.Unit(blueprint, 4.5f, 6.5f);
    unit->GetController()->RefreshStateProcessingRequired();
    auto* ext = static_cast<HealthExt*>(unit->GetController()->QI(EXTID_Health));
    EXPECT_NE(ext, nullptr);
    if (ext == nullptr)
    {
        return {};
    }
    ext->ApplyDamage(500.0f, 0, nullptr, nullptr);
    ground.Step(5);
    EXPECT_EQ(StateOf(*unit), StateUnconscious::kStateID);

    // Bar the 3 x 3 cells round the one it lies on, as a new obstacle would.
    DownRun run;
    run.before = unit->GetPosition();
    const PathCell cell = ground.CellOf(*unit);
    for (int32_t y = cell.y - 1; y <= cell.y + 1; ++y)
    {
        for (int32_t x = cell.x - 1; x <= cell.x + 1; ++x)
        {
            ground.impass.SetCell({x, y}, ImpassMap::kBlocked);
        }
    }
    Math::OBB2f box;
    box.centre = {run.before.x, run.before.z};
    box.extents[0] = box.extents[1] = 1.5f;
    ground.pathfinder->UpdateArea(box);
    run.clearanceBefore = ground.maps.cells->GetClearance(0, cell);
    EXPECT_TRUE(StateKnockback::StandsOnBlockedCell(*unit));

    ground.Step(3);
    run.after = unit->GetPosition();
    run.clearanceAfter = ground.maps.cells->GetClearance(0, ground.CellOf(*unit));
    run.state = StateOf(*unit);
    run.blockedAfter = StateKnockback::StandsOnBlockedCell(*unit);
    return run;
}

TEST(UnconsciousOnBarredGround, IsMovedToTheNearestPassableCellAndStaysDown)
{
    const DownRun run = KnockOutAndBar();
    EXPECT_EQ(run.clearanceBefore, 0);
    EXPECT_GE(run.clearanceAfter, 1);
    EXPECT_FALSE(run.blockedAfter);
    EXPECT_EQ(run.state, StateUnconscious::kStateID);
    // Golden: the nearest free cell of the precise search round the barred 3 x 3, on its
    // centre (two rows down from (4.5, 6.5): two straight steps; of the four such cells the
    // search's order picks this one).
    EXPECT_EQ(run.before.x, 4.5f);
    EXPECT_EQ(run.before.z, 6.5f);
    EXPECT_EQ(run.after.x, 4.5f);
    EXPECT_EQ(run.after.z, 4.5f);

    const DownRun again = KnockOutAndBar();
    EXPECT_EQ(again.after.x, run.after.x);
    EXPECT_EQ(again.after.y, run.after.y);
    EXPECT_EQ(again.after.z, run.after.z);
}
}  // namespace
