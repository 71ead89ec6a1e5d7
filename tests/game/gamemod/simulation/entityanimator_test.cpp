// The simulation's animator proxy (its records, handles and persistence), the animator groups
// and pointers that keep animators across ticks, and gathering a target's animators.

#include "game/gamemod/simulation/animator/entityanimator.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/filesystem/chunky.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/gamemod/simulation/animator/animatorrecordingsink.h"
#include "game/gamemod/simulation/animator/entityanimatorgroupobs.h"
#include "game/gamemod/simulation/animator/entityanimatorpointer.h"
#include "game/gamemod/simulation/animator/gathertargetanimators.h"
#include "game/gamemod/simulation/animator/modactor.h"
#include "simworld.h"

namespace
{
struct EntityAnimatorTest : ::testing::Test
{
    EntityAnimatorTest() { AnimatorDispatch::Instance().Clear(); }
    ~EntityAnimatorTest() override { AnimatorDispatch::Instance().Clear(); }

    std::vector<std::string> Drain()
    {
        AnimatorRecordingSink sink;
        AnimatorDispatch::Instance().Flush(sink);
        return sink.Describe();
    }
};

// Each call is one record; handles count per animator from 1; a missing key records nothing.
TEST_F(EntityAnimatorTest, CallsBecomeRecordsAndActionsGetHandles)
{
    EntityAnimator a(7);
    EntityAnimator b(8);
    const dca::Key glow = dca::GetKey("glow");
    a.SetEvent(dca::GetKey("Hit"));
    a.SetState(dca::GetKey("cover"), dca::GetKey("on"), 0);
    EXPECT_EQ(a.StartAction(glow, 1, 0.5f), 1u);
    EXPECT_EQ(a.StartAction(dca::GetKey("ally_fx"), dca::GetKey("enemy_fx"), 1000, 0, 0.0f), 2u);
    EXPECT_EQ(b.StartAction(glow, 1, 0.0f), 1u);
    EXPECT_EQ(a.StartAction(dca::Key::INVALID, 1, 0.0f), 0u);
    a.SetEvent(dca::Key::INVALID);
    a.SetTargetVisual("target", &b);
    a.StopAction(1);
    a.StopAction(1);   // stopped already
    a.StopAction(99);  // never started
    a.StopAction(2);   // fire and forget: not kept, so nothing to stop
    EXPECT_EQ(Drain(),
              (std::vector<std::string>{
                  "7 event Hit", "7 state cover:on@0", "7 start #1 glow owner 0 persist 1@0.5",
                  "7 start #2 ally_fx|enemy_fx owner 1000 persist 0@0",
                  "8 start #1 glow owner 0 persist 1@0", "7 actor target=8", "7 stop #1"}));
    EXPECT_EQ(a.GetState(dca::GetKey("cover")), dca::GetKey("on"));
    EXPECT_TRUE(a.GetRunningActions().empty());
    EXPECT_TRUE(b.IsActionRunning(1));
    EXPECT_EQ(a.PeekNextHandle(), 3u);
}

// The actor saves its animator's handles and states with the entity, not the running actions
// (their stoppers are running blueprint actions, which a save does not carry); a damaged record
// leaves the animator as it was.
TEST_F(EntityAnimatorTest, TheActorSavesItsAnimator)
{
    simtest::SimWorld sim;
    Entity* entity = sim.Spawn(sim.blueprints.Make("ebps\\unit", {}), simtest::kPlayerA, 0, 0);
    ModActor& actor = *ModActor::Of(*entity);
    actor.GetAnimator()->SetState(dca::GetKey("stance"), dca::GetKey("kneel"), 0);
    actor.StartAction(dca::GetKey("glow"), 1, 0.0f);
    const uint32_t second = actor.StartAction(dca::GetKey("smoke"), 1, 0.0f);
    actor.FireEvent("Hit");

    fs::RamStream stream;
    stream.Open(256);
    {
        fs::Chunky chunky(stream);
        actor.Save(chunky);
    }
    const std::vector<uint8_t> bytes(stream.GetBuffer(),
                                     stream.GetBuffer() + stream.GetBufferLength());
    Entity* other = sim.Spawn(sim.blueprints.Make("ebps\\unit", {}), simtest::kPlayerA, 1, 0);
    ModActor& loaded = *ModActor::Of(*other);
    {
        fs::RamStream in;
        in.Attach(bytes.data(), bytes.size());
        fs::Chunky chunky(in);
        loaded.Load(chunky);
    }
    const EntityAnimator& animator = *loaded.GetAnimator();
    EXPECT_EQ(animator.GetState(dca::GetKey("stance")), dca::GetKey("kneel"));
    EXPECT_TRUE(animator.GetRunningActions().empty());
    EXPECT_EQ(animator.PeekNextHandle(), second + 1);

    // Cut inside the animator's data: the load throws and changes nothing.
    for (size_t cut : {bytes.size() - 1, bytes.size() - 9})
    {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<long>(cut));
        Entity* fresh = sim.Spawn(sim.blueprints.Make("ebps\\unit", {}), simtest::kPlayerA, 2, 0);
        ModActor& target = *ModActor::Of(*fresh);
        fs::RamStream in;
        in.Attach(damaged.data(), damaged.size());
        fs::Chunky chunky(in);
        EXPECT_THROW(target.Load(chunky), fs::Chunky::Exception) << cut;
        EXPECT_EQ(target.GetAnimator()->PeekNextHandle(), 1u);
        EXPECT_TRUE(target.GetAnimator()->GetRunningActions().empty());
    }
}

// An observer that runs a step when it hears an animator go.
struct Hook : IEntityAnimatorObserver
{
    virtual ~Hook() = default;
    std::function<void()> step;
    void EntityAnimatorDestroy(const EntityAnimator&) override
    {
        if (step)
        {
            step();
        }
    }
};

// The cases that matter for groups and pointers holding animators.
TEST_F(EntityAnimatorTest, GroupsAndPointersDropDestroyedAnimators)
{
    {  // destroyed while held: the group is one shorter; its own end touches nothing more
        auto a = std::make_unique<EntityAnimator>(1);
        auto b = std::make_unique<EntityAnimator>(2);
        auto group = std::make_unique<EntityAnimatorGroupObs>();
        group->push_back_no_duplicates(a.get());
        group->push_back_no_duplicates(b.get());
        EntityAnimatorPointer pointer(a.get());
        EXPECT_EQ(a->GetObserverCount(), 2u);
        a.reset();
        EXPECT_EQ(group->size(), 1u);
        EXPECT_EQ((*group)[0], b.get());
        EXPECT_FALSE(pointer);
        group.reset();
        EXPECT_EQ(b->GetObserverCount(), 0u);
    }
    {  // destroyed during another animator's notice, with a holder that goes in that notice
        auto first = std::make_unique<EntityAnimator>(1);
        auto second = std::make_unique<EntityAnimator>(2);
        Hook hook;  // attached first, so it runs ahead of the group and the pointer
        first->AttachObserver(&hook);
        EntityAnimatorGroupObs group;
        group.push_back_no_duplicates(first.get());
        group.push_back_no_duplicates(second.get());
        auto late = std::make_unique<EntityAnimatorPointer>(first.get());
        hook.step = [&]
        {
            second.reset();
            late.reset();
        };
        first.reset();
        EXPECT_TRUE(group.empty());
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(late, nullptr);
    }
    {  // a pointer reset to its own animator stays attached once; a copy attaches itself
        EntityAnimator a(1);
        EntityAnimatorPointer pointer(&a);
        EXPECT_EQ(pointer.reset(&a), &a);
        EXPECT_EQ(a.GetObserverCount(), 1u);
        {
            EntityAnimatorPointer copy = pointer;
            EXPECT_EQ(a.GetObserverCount(), 2u);
            copy.reset(nullptr);
            EXPECT_EQ(a.GetObserverCount(), 1u);
        }
        EXPECT_EQ(pointer.reset(nullptr), &a);
        EXPECT_EQ(a.GetObserverCount(), 0u);
    }
    {  // four in place; the fifth goes to the heap
        std::vector<std::unique_ptr<EntityAnimator>> animators;
        ConstEntityAnimatorGroupObs group;
        for (uint32_t i = 1; i <= 5; ++i)
        {
            animators.push_back(std::make_unique<EntityAnimator>(i));
            EXPECT_TRUE(group.push_back_no_duplicates(animators.back().get()));
            EXPECT_EQ(group.IsInPlace(), i <= 4) << i;
        }
        EXPECT_FALSE(group.push_back_no_duplicates(animators[0].get()));
        EXPECT_FALSE(group.push_back_no_duplicates(nullptr));
    }
}

// An entity's animator once however often it is gathered; a squad's in member order.
TEST_F(EntityAnimatorTest, GatheringAddsEachAnimatorOnce)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\unit", {});
    Squad* squad =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\team"), unit, simtest::kPlayerA, 3, 0, 0);
    Entity& member = *sim.world.GetEntityFromID(squad->GetMemberIDs()[1]);
    Target entityTarget;
    entityTarget.SetEntity(member);
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    Target position;
    position.SetPosition({1.0f, 0.0f, 1.0f});

    EntityAnimatorGroupTemp group;
    GatherTargetAnimators(entityTarget, group);
    GatherTargetAnimators(entityTarget, group);
    EXPECT_EQ(group.size(), 1u);
    GatherTargetAnimators(squadTarget, group);
    GatherTargetAnimators(position, group);
    ASSERT_EQ(group.size(), 3u);
    EXPECT_EQ(group[0]->GetEntityID(), member.GetID());
    EXPECT_EQ(group[1]->GetEntityID(), squad->GetMemberIDs()[0]);
    EXPECT_EQ(group[2]->GetEntityID(), squad->GetMemberIDs()[2]);
}
}  // namespace
