// The requirement action over a switchable requirement: the checks with and without
// "validate", the running gate starting, stopping and restarting its sub-actions, the kill on
// failure, and gathering below requirement actions.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effectactionfixture.h"
#include "game/gamemod/simulation/actions/recursiveactiongatherer.h"
#include "game/gamemod/simulation/actions/requirementaction.h"
#include "game/gamemod/simulation/actions/requirementactionstate.h"
#include "support/contentcapture.h"
#include "switchprerequisite.h"

namespace
{
using simtest::EffectActionTest;
using testsupport::Probes;

using simtest::SwitchPrerequisite;

class RequirementActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\scout", {"ability_ext"});
        caster = sim.Spawn(unit, simtest::kPlayerA, 0.0f, 0.0f);
        victim = sim.Spawn(unit, simtest::kEnemy, 3.0f, 0.0f);
    }

    // A requirement action over one switch and one probe sub-action ("child") living
    // `lifetime` updates.
    RequirementAction* ReadGate(bool validate, bool kill, int32_t lifetime = -1)
    {
        RequirementAction* info = Read<RequirementAction>(
            RequirementAction::kTemplatePath,
            [&](AttrBuilder& b)
            {
                b.Bool("validate", validate).Bool("kill_action_on_failed_requirements", kill);
                b.BeginTable("requirements").EndTable();
                b.BeginTable("subactions");
                testsupport::Probe(b, "child", {{"lifetime", std::to_string(lifetime)}});
                b.EndTable();
            });
        if (info != nullptr)
        {
            info->requirements.push_back(gate);
        }
        return info;
    }

    std::shared_ptr<SwitchPrerequisite> gate = std::make_shared<SwitchPrerequisite>(true);
    Entity* caster = nullptr;
    Entity* victim = nullptr;
};

// An empty requirement list is warned about; with "validate" off a failing requirement still
// passes the checks, with it on they fail; a passing one defers to the sub-actions.
TEST_F(RequirementActionTest, ChecksWithAndWithoutValidate)
{
    testsupport::ContentCapture content;
    RequirementAction* off = ReadGate(false, false);
    RequirementAction* on = ReadGate(true, false);
    ASSERT_TRUE(off != nullptr && on != nullptr);
    EXPECT_EQ(content.Count("WARNING: requirements_action has no prerequisites defined!"), 2u);
    EXPECT_TRUE(off->validateSubactions);
    EXPECT_FALSE(off->applyToTarget);
    const ConstOwnerPointer owner(caster);
    struct Case
    {
        const RequirementAction* info;
        bool holds;
        bool expected;
    };
    const Case cases[] = {
        {off, false, true},  // kept as designed: validate off lets a failing check pass
        {on, false, false},
        {off, true, true},
        {on, true, true},
    };
    for (const Case& c : cases)
    {
        gate->on = c.holds;
        EXPECT_EQ(c.info->CheckOwner(owner), c.expected) << c.holds;
        EXPECT_EQ(c.info->CheckTarget(owner, Of(*victim)), c.expected) << c.holds;
    }
    EXPECT_FALSE(off->CheckOwner(ConstOwnerPointer()));
    EXPECT_FALSE(off->CheckTarget(owner, Target()));
    gate->on = false;
    EXPECT_EQ(on->Execute(owner, Of(*victim), DefaultActionExecuteContext()), nullptr);
}

// A gate failing at first waits without running anything and starts its sub-actions on the
// first update they hold; a failure stops them, holding again starts them anew.
TEST_F(RequirementActionTest, GateStartsStopsAndRestartsItsSubactions)
{
    const RequirementAction* info = ReadGate(false, false);
    ASSERT_NE(info, nullptr);
    gate->on = false;
    Probes().now = 0;
    std::unique_ptr<Action> state =
        info->Execute(ConstOwnerPointer(caster), Of(*victim), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(std::string(state->GetName()), "RequirementActionState");
    const auto& gateState = static_cast<const RequirementActionState&>(*state);
    EXPECT_FALSE(gateState.IsActive());
    for (int32_t now = 1; now <= 2; ++now)
    {
        Probes().now = now;
        EXPECT_TRUE(state->Update());
    }
    EXPECT_TRUE(Probes().Times("child", "execute").empty());
    gate->on = true;
    Probes().now = 3;
    EXPECT_TRUE(state->Update());
    EXPECT_EQ(Probes().Times("child", "execute"), std::vector<int32_t>{3});
    Probes().now = 4;
    EXPECT_TRUE(state->Update());
    EXPECT_EQ(Probes().Times("child", "update").size(), 1u);
    gate->on = false;
    Probes().now = 5;
    EXPECT_TRUE(state->Update());
    EXPECT_EQ(Probes().Times("child", "stop"), std::vector<int32_t>{5});
    gate->on = true;
    Probes().now = 6;
    EXPECT_TRUE(state->Update());
    EXPECT_EQ(Probes().Times("child", "execute"), (std::vector<int32_t>{3, 6}));
}

// The state ends with its sub-actions; with the kill flag at the first failed check.
TEST_F(RequirementActionTest, GateEnds)
{
    const RequirementAction* shortLived = ReadGate(false, false, 2);
    const RequirementAction* killed = ReadGate(false, true);
    ASSERT_TRUE(shortLived != nullptr && killed != nullptr);
    std::unique_ptr<Action> state =
        shortLived->Execute(ConstOwnerPointer(caster), Of(*victim), DefaultActionExecuteContext());
    int32_t updates = 0;
    while (state->Update() && updates < 10)
    {
        ++updates;
    }
    EXPECT_LT(updates, 10);
    state = killed->Execute(ConstOwnerPointer(caster), Of(*victim), DefaultActionExecuteContext());
    EXPECT_TRUE(state->Update());
    gate->on = false;
    EXPECT_FALSE(state->Update());
    gate->on = true;
    state = killed->Execute(ConstOwnerPointer(caster), Of(*victim), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    victim->ClearEntityFlag(Entity::EF_Alive);
    sim.world.DeleteEntity(victim->GetID());
    EXPECT_FALSE(state->Update());  // the target is gone
}

// Gathering collects in depth-first pre-order; below a requirement action the record does not
// meet only the requirement action itself is collected.
TEST_F(RequirementActionTest, GatheringStopsBelowAFailingRequirement)
{
    RequirementAction* info = ReadGate(false, false);
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->subactions.size(), 1u);
    const ActionList list = {info, info->subactions.front()};
    const PrerequisiteRecord record;
    std::vector<const ActionInfo*> gathered;
    GatherActionsRecursively(list, record, gathered);
    EXPECT_EQ(gathered, (std::vector<const ActionInfo*>{info, info->subactions.front(),
                                                        info->subactions.front()}));
    gate->on = false;
    gathered.clear();
    GatherActionsRecursively(list, record, gathered);
    EXPECT_EQ(gathered, (std::vector<const ActionInfo*>{info, info->subactions.front()}));
}

// Sub-actions whose optional tables are absent (a heal without "target_info", a damage without
// "death_type") leave the reader where it was: the requirement's own keys after its list still
// read.
TEST_F(RequirementActionTest, SubactionsWithoutTheirOptionalTablesKeepTheReaderInPlace)
{
    const RequirementAction* info = Read<RequirementAction>(
        RequirementAction::kTemplatePath,
        [](AttrBuilder& b)
        {
            b.BeginTable("subactions");
            b.BeginTable().Reference("actions\\ability\\heal_action").EndTable();
            b.BeginTable().Reference("actions\\ability\\damage").Number("damage", "5").EndTable();
            b.EndTable();
            b.BeginTable("requirements");
            b.BeginTable().Reference("requirements\\required_random").EndTable();
            b.EndTable();
            b.Bool("kill_action_on_failed_requirements", true).Bool("validate", true);
        });
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->subactions.size(), 2u);
    EXPECT_EQ(info->requirements.size(), 1u);
    EXPECT_TRUE(info->killActionOnFailedRequirements);
    EXPECT_TRUE(info->validate);
}
}  // namespace
