// The targeted action: its reader, the check with and without an area, the sweep windows, the
// stationary and following centre, prefer squads, leaving and re-entering the area, exclude
// self for a player owner, targets without a position, and the end of a lasting state whose
// target dies.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../simulation/effectactionfixture.h"
#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/targetaction.h"
#include "game/gamemod/simulation/actions/targetactionstate.h"
#include "support/contentcapture.h"

namespace
{
using simtest::EffectActionTest;
using testsupport::Probe;
using testsupport::Probes;

struct Options
{
    std::string area;  // "" none, else the circle radius
    std::string duration = "0";
    std::string sweep;
    bool recalc = true;
    bool stationary = false;
    bool preferSquads = true;
    bool excludeSelf = true;
    bool dieWithCreator = true;
    const char* validation = "types\\targets\\all";
    std::string innerRadius = "0";
};

class TargetActionTest : public EffectActionTest
{
protected:
    void SetUp() override
    {
        EffectActionTest::SetUp();
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        unit = sim.blueprints.Make("ebps\\scout", {"health_ext"});
    }

    TargetAction* ReadTarget(const Options& o)
    {
        return Read<TargetAction>(
            TargetAction::kTemplatePath,
            [&](AttrBuilder& b)
            {
                if (!o.area.empty())
                {
                    b.BeginTable("area_info")
                        .String("area_type", "circle")
                        .Number("radius", o.area)
                        .Number("radius_inner", o.innerRadius)
                        .EndTable();
                }
                b.Bool("do_recalc_targets", o.recalc).Bool("stationary", o.stationary);
                b.Bool("die_with_creator", o.dieWithCreator).Number("duration", o.duration);
                if (!o.sweep.empty())
                {
                    b.String("sweep_type", o.sweep);
                }
                b.BeginTable("subactions");
                Probe(b, "child");
                b.EndTable();
                b.BeginTable("targets")
                    .Bool("exclude_self", o.excludeSelf)
                    .Bool("prefer_squads", o.preferSquads);
                if (o.validation != nullptr)
                {
                    b.BeginTable("target_info").Reference(o.validation).EndTable();
                }
                b.EndTable();
            });
    }
    Entity* At(float x, float z, uint32_t owner = simtest::kEnemy)
    {
        return sim.Spawn(unit, owner, x, z);
    }
    static Target Position(float x, float z)
    {
        Target target;
        target.SetPosition({x, 0.0f, z});
        return target;
    }
    // The ids the child actions of the state aim at, in child order.
    static std::vector<uint32_t> ChildTargets(const TargetActionState& state)
    {
        std::vector<uint32_t> ids;
        for (const ActionGroup& group : state.GetChildUpdater().GetGroups())
        {
            for (const auto& action : group.actions)
            {
                ids.push_back(action->GetTarget().GetObjectID());
            }
        }
        return ids;
    }
    static TargetActionState& AsState(const std::unique_ptr<Action>& action)
    {
        return dynamic_cast<TargetActionState&>(*action);
    }

    const PropertyBagGroup* unit = nullptr;
};

TEST_F(TargetActionTest, ReadsItsSettingsAndRefusesAMissingValidation)
{
    testsupport::ContentCapture content;
    Options bad;
    bad.validation = "types\\targets\\no_such_validation";
    EXPECT_EQ(ReadTarget(bad), nullptr);
    Options none;
    none.validation = nullptr;
    EXPECT_EQ(ReadTarget(none), nullptr);

    Options sweep;
    sweep.area = "10";
    sweep.sweep = "IN_TO_OUT";
    sweep.recalc = false;
    const TargetAction* forced = ReadTarget(sweep);
    ASSERT_NE(forced, nullptr);
    EXPECT_EQ(forced->sweepMode, SM_InToOut);
    EXPECT_EQ(forced->duration, 1);  // forced to one tick
    EXPECT_TRUE(forced->recalculateTargets);
    EXPECT_FALSE(forced->IsTargetAction());

    Options unknown;
    unknown.sweep = "zigzag";
    unknown.dieWithCreator = false;
    const TargetAction* plain = ReadTarget(unknown);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->sweepMode, SM_None);
    EXPECT_TRUE(plain->IsTargetAction());
    EXPECT_EQ(content.Count("Invalid sweep_type zigzag"), 1u);
}

// Without an area the check is the validation; with one it always passes and the validation
// only filters what the area finds.
TEST_F(TargetActionTest, CheckTargetWithAndWithoutAnArea)
{
    Entity* mine = At(0.0f, 0.0f, simtest::kPlayerA);
    Entity* foe = At(2.0f, 0.0f);
    Options plain;
    plain.validation = "types\\targets\\enemy";
    Options area = plain;
    area.area = "5";
    const TargetAction* noArea = ReadTarget(plain);
    const TargetAction* withArea = ReadTarget(area);
    ASSERT_TRUE(noArea != nullptr && withArea != nullptr);
    const ConstOwnerPointer owner(mine);
    EXPECT_TRUE(noArea->CheckTarget(owner, Of(*foe)));
    EXPECT_FALSE(noArea->CheckTarget(owner, Of(*mine)));
    EXPECT_TRUE(withArea->CheckTarget(owner, Of(*mine)));
    EXPECT_EQ(noArea->Execute(owner, Of(*mine), DefaultActionExecuteContext()), nullptr);

    std::unique_ptr<Action> state =
        withArea->Execute(owner, Of(*mine), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(ChildTargets(AsState(state)), std::vector<uint32_t>{foe->GetID()});
}

// A sweep of ten ticks grows its window by a tenth a tick and ends on the eleventh update.
TEST_F(TargetActionTest, SweepWindowsGrowTickByTickAndEndAfterTheDuration)
{
    for (int i = 0; i < 10; ++i)
    {
        At(0.5f + static_cast<float>(i), 0.0f);
    }
    Options o;
    o.area = "10";
    o.duration = "1";
    o.sweep = "in_to_out";
    o.preferSquads = false;
    const TargetAction* sweep = ReadTarget(o);
    ASSERT_NE(sweep, nullptr);
    ASSERT_EQ(sweep->duration, 10);
    std::unique_ptr<Action> state =
        sweep->Execute(ConstOwnerPointer(), Position(0.0f, 0.0f), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);  // updated once: window [0, 0.1]
    for (size_t tick = 1; tick <= 10; ++tick)
    {
        EXPECT_EQ(AsState(state).GetCurrentEntities().size(), tick) << tick;
        EXPECT_EQ(ChildTargets(AsState(state)).size(), tick) << tick;
        EXPECT_EQ(state->Update(), tick < 10) << tick;
    }
    EXPECT_FALSE(state->Update());
}

// A stationary action keeps its first centre; a following one moves with its target.
TEST_F(TargetActionTest, StationaryKeepsItsCentreWhileFollowingMoves)
{
    for (const bool stationary : {true, false})
    {
        Entity* carrier = At(10.0f, 10.0f, simtest::kPlayerA);
        Options o;
        o.area = "3";
        o.stationary = stationary;
        const TargetAction* info = ReadTarget(o);
        ASSERT_NE(info, nullptr);
        std::unique_ptr<Action> state =
            info->Execute(ConstOwnerPointer(), Of(*carrier), DefaultActionExecuteContext());
        ASSERT_NE(state, nullptr);
        carrier->SetPosition({20.0f, 0.0f, 10.0f});
        EXPECT_TRUE(state->Update());
        EXPECT_FLOAT_EQ(AsState(state).GetCentre().x, stationary ? 10.0f : 20.0f);
    }
}

// Three members of one squad in the area start the sub-actions once, on the squad; an entity
// that leaves loses its child and gets a new one when it comes back.
TEST_F(TargetActionTest, PrefersSquadsAndRestartsChildrenOnReentry)
{
    Squad* squad =
        sim.SpawnSquad(sim.SquadBlueprint("sbps\\scouts"), unit, simtest::kEnemy, 3, 1.0f, 0.0f);
    Entity* loner = At(0.0f, 2.0f);
    Options o;
    o.area = "5";
    const TargetAction* info = ReadTarget(o);
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Action> state =
        info->Execute(ConstOwnerPointer(), Position(0.0f, 0.0f), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(AsState(state).GetCurrentSquads().size(), 1u);
    EXPECT_EQ(ChildTargets(AsState(state)),
              (std::vector<uint32_t>{squad->GetID(), loner->GetID()}));
    EXPECT_EQ(Probes().Times("child", "execute-on-target").size(), 2u);

    loner->SetPosition({30.0f, 0.0f, 30.0f});
    EXPECT_TRUE(state->Update());
    EXPECT_EQ(ChildTargets(AsState(state)), std::vector<uint32_t>{squad->GetID()});
    EXPECT_EQ(Probes().Times("child", "stop").size(), 1u);
    loner->SetPosition({0.0f, 0.0f, 2.0f});
    EXPECT_TRUE(state->Update());
    EXPECT_EQ(Probes().Times("child", "execute-on-target").size(), 3u);
    EXPECT_EQ(ChildTargets(AsState(state)).size(), 2u);
}

// Exclude self with a player owner leaves out every entity of that player.
TEST_F(TargetActionTest, ExcludeSelfWithAPlayerOwnerSkipsThePlayersEntities)
{
    At(1.0f, 0.0f, simtest::kPlayerA);
    At(-1.0f, 0.0f, simtest::kPlayerA);
    Entity* foe = At(0.0f, 1.0f);
    Options o;
    o.area = "5";
    o.preferSquads = false;
    const TargetAction* info = ReadTarget(o);
    ASSERT_NE(info, nullptr);
    const ConstOwnerPointer owner(sim.world.GetPlayerFromID(simtest::kPlayerA));
    std::unique_ptr<Action> state =
        info->Execute(owner, Position(0.0f, 0.0f), DefaultActionExecuteContext());
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(ChildTargets(AsState(state)), std::vector<uint32_t>{foe->GetID()});
}

// Player and direction targets have no position: the state ends at its first update.
TEST_F(TargetActionTest, PlayerAndDirectionTargetsEndAtOnce)
{
    Options o;
    o.area = "5";
    const TargetAction* info = ReadTarget(o);
    ASSERT_NE(info, nullptr);
    Target player;
    player.SetPlayer(*sim.world.GetPlayerFromID(simtest::kEnemy));
    Target direction;
    direction.SetDirection({1.0f, 0.0f, 0.0f});
    for (const Target& target : {player, direction})
    {
        std::unique_ptr<Action> state =
            info->ExecuteOnTarget(target);  // its own first update already ran
        ASSERT_NE(state, nullptr);
        EXPECT_FALSE(state->Update());
        EXPECT_TRUE(AsState(state).GetChildUpdater().IsEmpty());
    }
}

// A recalculating detached action without a duration lives while its target lives and ends
// at the first update after it died: a thousand executions on dying targets leave nothing
// running in the world's updater.
TEST_F(TargetActionTest, LastingAuraEndsOnceItsTargetIsGone)
{
    Options o;
    o.area = "4";
    o.dieWithCreator = false;
    const TargetAction* aura = ReadTarget(o);
    ASSERT_NE(aura, nullptr);
    ASSERT_TRUE(aura->RunsUnbounded());
    ActionList list{const_cast<TargetAction*>(aura)};
    Entity* keeper = At(50.0f, 50.0f);
    EXPECT_TRUE(ExecuteActionList(DefaultActionExecuteContext(), list, ConstOwnerPointer(),
                                  Of(*keeper), 3));
    for (int i = 0; i < 1000; ++i)
    {
        Entity* victim = At(static_cast<float>(i % 20), static_cast<float>(i / 20 % 20));
        ExecuteActionList(DefaultActionExecuteContext(), list, ConstOwnerPointer(), Of(*victim), 3);
        sim.world.KillEntity(*victim, 0, true);
        actions.GetUpdater().Update();
    }
    actions.GetUpdater().Update();
    ASSERT_EQ(actions.GetUpdater().GetGroupCount(), 1u);  // the keeper's aura lives on
    sim.world.KillEntity(*keeper, 0, true);
    actions.GetUpdater().Update();
    EXPECT_TRUE(actions.GetUpdater().IsEmpty());
}
}  // namespace
