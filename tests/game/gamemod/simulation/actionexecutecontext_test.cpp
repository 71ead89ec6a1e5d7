/*
 * Checks what an action's execution context takes from its two targets and what its copies share.
 * The constructor derives a position target from the second target, while the first is what the
 * context normally resolves to. Shared data is attached afterwards through SetContextSharedData
 * and is held by reference count, so copies point at the same object. An override target in that
 * data takes the place of the first target when the context is resolved.
 */
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/gamemod/simulation/simworld.h"

namespace
{
TEST(ActionExecuteContextTest, PositionTargetFollowsTheSecondTarget)
{
    simtest::SimWorld sim;
    Entity* entity = sim.Spawn(sim.blueprints.Make("e", {}), simtest::kPlayerA, 3.0f, 4.0f);
    Target onEntity;
    onEntity.SetEntity(*entity);
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kPlayerA));
    Target position;
    position.SetPosition({7.0f, 0.0f, 8.0f});
    struct Case
    {
        const Target* second;
        Target::Kind kind;
        Math::Vector3f expected;
    };
    const Target none;
    // A second target without a position leaves the position target none.
    const std::vector<Case> cases = {{&onEntity, Target::TK_Position, {3.0f, 0.0f, 4.0f}},
                                     {&position, Target::TK_Position, {7.0f, 0.0f, 8.0f}},
                                     {&direction, Target::TK_None, {0.0f, 0.0f, 0.0f}},
                                     {&player, Target::TK_None, {0.0f, 0.0f, 0.0f}},
                                     {&none, Target::TK_None, {0.0f, 0.0f, 0.0f}}};
    for (const Case& c : cases)
    {
        // The first target is none in each case, so the position can only come from the second.
        const ActionExecuteContext context(entity->GetBlueprint(), none, *c.second);
        EXPECT_EQ(context.GetPositionTarget().GetKind(), c.kind);
        // The rows without a position expect zeros, so a position target of kind none must still
        // read as the origin.
        EXPECT_EQ(context.GetPositionTarget().GetPosition().x, c.expected.x);
        EXPECT_EQ(context.GetPositionTarget().GetPosition().z, c.expected.z);
        EXPECT_EQ(context.GetOriginBlueprint(), entity->GetBlueprint());
    }
    // Taken at construction: the entity moving later changes nothing.
    const ActionExecuteContext context(nullptr, none, onEntity);
    entity->SetPosition({9.0f, 0.0f, 9.0f});
    EXPECT_EQ(context.GetPositionTarget().GetPosition().x, 3.0f);
}

TEST(ActionExecuteContextTest, CopiesShareTheirDataAndTheLastFreesIt)
{
    auto data = std::make_shared<ActionSharedData>();
    ActionExecuteContext context(5, Target(), Target(), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(context.GetOriginValue(), 5);
    // The count follows the owners: the local pointer and the context make 2, and the copy below
    // makes 3 until its scope ends.
    SetContextSharedData(data, context);
    EXPECT_EQ(data.use_count(), 2);
    {
        ActionExecuteContext copy(context);
        copy.SetValues(1, 2);
        EXPECT_EQ(copy.GetSharedData(), data);
        EXPECT_EQ(data.use_count(), 3);
    }
    EXPECT_EQ(data.use_count(), 2);
    ActionExecuteContext& self = context;
    // Assigning a context to itself must neither drop nor add a reference.
    context = self;
    EXPECT_EQ(data.use_count(), 2);
    // Replacing the data releases the old object, which leaves the local pointer as its one owner.
    SetContextSharedData(std::make_shared<ActionSharedData>(), context);
    EXPECT_EQ(data.use_count(), 1);

    // The call depth travels with copies and assignments.
    context.SetCallDepth(3);
    ActionExecuteContext assigned;
    assigned = context;
    EXPECT_EQ(ActionExecuteContext(context).GetCallDepth(), 3);
    EXPECT_EQ(assigned.GetCallDepth(), 3);
}

TEST(ActionExecuteContextTest, ResolveTheTarget)
{
    Target first;
    first.SetDirection({0.0f, 0.0f, 1.0f});
    ActionExecuteContext context(nullptr, first, Target());
    Target out;
    EXPECT_TRUE(ResolveContextTarget(context, out));
    EXPECT_EQ(out, first);

    auto data = std::make_shared<ActionSharedData>();
    Target override;
    override.SetPosition({1.0f, 0.0f, 1.0f});
    data->SetOverrideTarget(override);
    SetContextSharedData(data, context);
    // False here does not mean that nothing was found: out is still filled, but with the override
    // and not the context's own target.
    EXPECT_FALSE(ResolveContextTarget(context, out));
    EXPECT_EQ(out, override);
}
}  // namespace
