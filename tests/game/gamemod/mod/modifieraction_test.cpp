// The apply-modifiers action run through the mod's runner: timed and unlimited applications, the
// state ending with its last record, the undo on stop, the modifier query, and the state's
// saved form.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gameengine/worldchunktest.h"
#include "game/gamemod/mod/modifieractionstate.h"
#include "game/gamemod/mod/modifiervalues.h"
#include "game/gamemod/simulation/actions/applymodifiersaction.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/modifiers/modifier.h"
#include "game/gamemod/simulation/modifiers/modifiermanager.h"
#include "game/gamemod/simulation/simworld.h"
#include "game/gamemod/simulation/testmodifiers.h"

namespace
{
constexpr uint32_t kSight = 10;

class ModifierActionTest : public ::testing::Test
{
protected:
    ModifierActionTest()
    {
        InstallModifierActionRunner();
        unit = sim.blueprints.Make("unit", {"modifier_ext"});
        entity = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        target.SetEntity(*entity);
        action.modifiers.push_back(sight.get());
    }
    ~ModifierActionTest() override
    {
        ApplyModifiersAction::SetRunner(nullptr);
        ApplyModifiersAction::SetRestorer(nullptr);
    }

    float Sight() const { return ModifyEntityValue(10.0f, entity, kSight); }

    simtest::SimWorld sim;
    const PropertyBagGroup* unit = nullptr;
    Entity* entity = nullptr;
    Target target;
    std::unique_ptr<Modifier> sight = simtest::MakeModifier(
        Modifier::AT_Entity, Modifier::TF_Entity, kSight, Modifier::UT_Addition, 5.0f);
    ApplyModifiersAction action;
};

// A duration of d ticks: the record expires at the d-th update, which also ends the state; a
// duration of 0 keeps the modifier until the state is stopped.
TEST_F(ModifierActionTest, TimedAndUnlimitedApplications)
{
    const ConstOwnerPointer owner(entity);
    action.duration = 3;
    std::unique_ptr<Action> state = action.Execute(owner, target, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state->GetName()), "ModifierActionState");
    EXPECT_FLOAT_EQ(Sight(), 15.0f);
    EXPECT_TRUE(state->Update());
    EXPECT_TRUE(state->Update());
    EXPECT_FALSE(state->Update());
    EXPECT_FLOAT_EQ(Sight(), 10.0f);

    action.duration = 0;
    state = action.Execute(owner, target, DefaultActionExecuteContext());
    for (int i = 0; i < 50; ++i)
    {
        ASSERT_TRUE(state->Update());
    }
    EXPECT_FLOAT_EQ(Sight(), 15.0f);
    state->Stop();
    EXPECT_FLOAT_EQ(Sight(), 10.0f);
    state.reset();
    EXPECT_FLOAT_EQ(Sight(), 10.0f);

    // Nothing without an owner or against a position.
    Target position;
    position.SetPosition({1.0f, 0.0f, 0.0f});
    EXPECT_EQ(action.Execute(ConstOwnerPointer(), target, DefaultActionExecuteContext()), nullptr);
    EXPECT_EQ(action.Execute(owner, position, DefaultActionExecuteContext()), nullptr);
    EXPECT_FLOAT_EQ(Sight(), 10.0f);
}

// A record also ends when its target does: an entity that loses its alive flag, a squad with
// no member left alive; with duration 0 (no countdown) too. The state ends with its last record.
TEST_F(ModifierActionTest, ARecordEndsWhenItsTargetDies)
{
    const ConstOwnerPointer owner(entity);
    Entity* victim = sim.Spawn(unit, simtest::kPlayerA, 3.0f, 0.0f);
    Target victimTarget;
    victimTarget.SetEntity(*victim);
    Squad* squad =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\pair"), unit, simtest::kPlayerA, 2, 6.0f, 0.0f);
    Target squadTarget;
    squadTarget.SetSquad(*squad);
    for (const int32_t duration : {0, 100})
    {
        action.duration = duration;
        victim->SetEntityFlag(Entity::EF_Alive);
        std::unique_ptr<Action> onEntity =
            action.Execute(owner, victimTarget, DefaultActionExecuteContext());
        ASSERT_NE(onEntity, nullptr);
        EXPECT_FLOAT_EQ(ModifyEntityValue(10.0f, victim, kSight), 15.0f);
        EXPECT_TRUE(onEntity->Update());
        victim->ClearEntityFlag(Entity::EF_Alive);
        EXPECT_FALSE(onEntity->Update()) << duration;
        EXPECT_FLOAT_EQ(ModifyEntityValue(10.0f, victim, kSight), 10.0f);

        std::vector<Entity*> members;
        for (const uint32_t id : squad->GetMemberIDs())
        {
            members.push_back(sim.world.GetEntityFromID(id));
            members.back()->SetEntityFlag(Entity::EF_Alive);
        }
        std::unique_ptr<Action> onSquad =
            action.Execute(owner, squadTarget, DefaultActionExecuteContext());
        ASSERT_NE(onSquad, nullptr);
        members[0]->ClearEntityFlag(Entity::EF_Alive);
        EXPECT_TRUE(onSquad->Update()) << "one member still alive";
        members[1]->ClearEntityFlag(Entity::EF_Alive);
        EXPECT_FALSE(onSquad->Update()) << duration;
        EXPECT_FLOAT_EQ(ModifyEntityValue(10.0f, members[1], kSight), 10.0f);
    }
    EXPECT_FLOAT_EQ(Sight(), 10.0f);  // the owner was never a target
}

// Query kind 7 answers the modifiers; other kinds nothing.
TEST_F(ModifierActionTest, GatherAnswersTheModifiers)
{
    std::vector<const Modifier*> found;
    EXPECT_TRUE(action.Gather(ConstOwnerPointer(entity), AQ_Modifiers, &found, AGM_First));
    EXPECT_EQ(found, std::vector<const Modifier*>{sight.get()});
    int32_t refusal = 1;
    EXPECT_FALSE(action.Gather(ConstOwnerPointer(entity), AQ_Refusal, &refusal, AGM_First));
    EXPECT_TRUE(action.Gather(ConstOwnerPointer(entity), AQ_Modifiers,
                              static_cast<std::vector<const Modifier*>*>(nullptr), AGM_First));
}
// A timed state saved after one update and restored (its applications stay in the target's
// table, as a loaded world keeps them) expires on the update the running one would have, and is
// watched as the running one; a cut state is refused.
TEST_F(ModifierActionTest, ARestoredStateExpiresAsTheRunningOne)
{
    ASSERT_TRUE(ModifierManager::Create());
    Modifier::Definition definition;
    definition.value = 5.0f;
    definition.kindIndex = static_cast<int32_t>(kSight);
    definition.applicationType = Modifier::AT_Entity;
    definition.targetFamily = Modifier::TF_Entity;
    definition.usageType = Modifier::UT_Addition;
    action.modifiers = {ModifierManager::Instance()->GetOrCreateModifier(definition, "")};
    ASSERT_NE(action.modifiers[0], nullptr);
    action.duration = 3;
    const ConstOwnerPointer owner(entity);
    std::unique_ptr<Action> state = action.Execute(owner, target, DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->Update());
    const worldchunktest::Bytes bytes = worldchunktest::Write(
        [&](fs::Chunky& chunky)
        {
            chunky.WriteDataChunk("TEST", 1);
            state->SaveState(chunky);
            chunky.PopChunk();
        });
    const auto restore = [&](fs::Chunky& chunky)
    {
        chunky.ReadDataChunk("TEST", 1);
        std::unique_ptr<Action> restored = action.RestoreRunning(state->GetOwner(), target, chunky);
        dynamic_cast<ModifierActionState&>(*restored).GetApplied().Discard();
    };
    EXPECT_TRUE(worldchunktest::RefusesEveryPrefix(bytes, restore));
    std::unique_ptr<Action> restored;
    worldchunktest::Read(bytes,
                         [&](fs::Chunky& chunky)
                         {
                             chunky.ReadDataChunk("TEST", 1);
                             restored = action.RestoreRunning(state->GetOwner(), target, chunky);
                         });
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(std::string(restored->GetName()), "ModifierActionState");
    dynamic_cast<ModifierActionState&>(*state).GetApplied().Discard();
    state.reset();
    EXPECT_FLOAT_EQ(Sight(), 15.0f) << "the application stays in the table";
    EXPECT_TRUE(restored->Update());
    EXPECT_FLOAT_EQ(Sight(), 15.0f);
    EXPECT_FALSE(restored->Update());
    EXPECT_FLOAT_EQ(Sight(), 10.0f);
    restored.reset();
    ModifierManager::Destroy();
}
}  // namespace
