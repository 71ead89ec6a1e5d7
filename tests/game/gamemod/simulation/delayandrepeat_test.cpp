// Delay and repeat actions over descriptions read from blueprint fixtures: when their lists
// run, the progress bar, how long they live, owners that are gone, validation and the
// refused frequency.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/actions/core/actionprogressbar.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/delayaction.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "game/gamemod/simulation/actions/core/repeataction.h"
#include "game/gamemod/simulation/actions/core/repeatactioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "simworld.h"
#include "support/contentcapture.h"
#include "support/probeactions.h"

namespace
{
using testsupport::ContentCapture;
using testsupport::Probe;
using testsupport::Probes;
using testsupport::ThroughText;

using Keys = std::vector<std::pair<std::string, std::string>>;

class DelayAndRepeatTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameActions::RegisterActionCreators();
        testsupport::RegisterProbeActions();
        Probes() = {};
        actions.MakeCurrent();
        const PropertyBagGroup* blueprint = sim.blueprints.Make("ebps\\caster", {"ability_ext"});
        caster = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
        victim = sim.Spawn(blueprint, simtest::kEnemy, 4.0f, 0.0f);
        victimTarget.SetEntity(*victim);
    }

    // A description of `path` with the settings and one probe (its keys) in the list `list`,
    // read from the fixture's text form and validated.
    template <class Description>
    Description* Read(const char* path, const Keys& settings, const char* list,
                      const Keys& probe = {})
    {
        AttrBuilder b;
        b.BeginTable("action").Reference(path);
        for (const auto& [key, value] : settings)
        {
            if (value == "true" || value == "false")
            {
                b.Bool(key, value == "true");
            }
            else
            {
                b.Number(key, value);
            }
        }
        b.BeginTable(list);
        Probe(b, "child", probe);
        b.EndTable().EndTable();
        trees.push_back(std::make_unique<AttributeTree>(ThroughText(b.Finish())));
        AttributesInterface attributes(*trees.back(), "abilities\\fixture");
        attributes.EnterTable("action");
        auto* info = dynamic_cast<Description*>(
            ActionInfoRegistry::Global().CreateActionInfo(path, &attributes));
        EXPECT_NE(info, nullptr);
        if (info != nullptr)
        {
            info->PostLoadValidate(group);
        }
        return info;
    }

    // Updates the action until it ends, numbering the updates from `first` up to `limit`; the
    // update that ended it, or -1.
    static int32_t RunUntilEnd(Action& action, int32_t limit, int32_t first = 1)
    {
        for (int32_t update = first; update <= limit; ++update)
        {
            Probes().now = update;
            if (!action.Update())
            {
                return update;
            }
        }
        return -1;
    }

    ActionProgressBar* Bar() const
    {
        return dynamic_cast<ActionProgressBar*>(caster->GetController()->QI(EXTID_Ability));
    }

    simtest::SimWorld sim;
    ActionWorld actions;
    std::vector<std::unique_ptr<AttributeTree>> trees;
    PropertyBagGroup group{"abilities\\fixture", "abilities\\fixture", 0, 0};
    Entity* caster = nullptr;
    Entity* victim = nullptr;
    Target victimTarget;
};

// A delay of n ticks runs its list on update n + 1, which gives the list its first update;
// the delay lives while the list's group has an alive action, showing its progress meanwhile.
TEST_F(DelayAndRepeatTest, DelayRunsItsListOnTheUpdateAfterTheDelay)
{
    struct Case
    {
        const char* seconds;
        int32_t ticks;
        int32_t lifetime;  // the child's updates; -1 for a child that leaves nothing running
        int32_t fired;     // the update that ran the list
        int32_t ended;
    };
    const Case cases[] = {
        {"0.4", 4, 3, 5, 7},
        {"0.01", 0, 1, 1, 1},              // 0 ticks: the first update runs the list
        {"1", 10, -1, 11, 11},             // nothing running: the delay ends with the firing update
        {"5000", 10000, 1, 10001, 10001},  // limited to 1000 s
    };
    for (const Case& c : cases)
    {
        Probes() = {};
        const Keys probe = c.lifetime < 0 ? Keys{{"runs", "false"}}
                                          : Keys{{"lifetime", std::to_string(c.lifetime)}};
        const auto* info = Read<DelayActionInfo>(
            DelayActionInfo::kTemplatePath,
            {{"delay", c.seconds}, {"display_progress_bar", "true"}}, "delayed_actions", probe);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->delayTicks, c.ticks) << c.seconds;
        std::unique_ptr<Action> action =
            info->Execute(ConstOwnerPointer(caster), victimTarget, DefaultActionExecuteContext());
        ASSERT_NE(action, nullptr);
        const auto& delay = static_cast<const DelayAction&>(*action);
        if (c.ticks >= 4)
        {
            Probes().now = 1;
            ASSERT_TRUE(action->Update());
            EXPECT_TRUE(Bar()->IsProgressBarShown());
            EXPECT_FLOAT_EQ(Bar()->GetProgress(), 1.0f / static_cast<float>(c.ticks));
            EXPECT_EQ(action->GetEffectState(), Action::ES_NotYet);
        }
        EXPECT_EQ(RunUntilEnd(*action, c.ended + 1, c.ticks >= 4 ? 2 : 1), c.ended) << c.seconds;
        EXPECT_EQ(Probes().Times("child", "execute"), std::vector<int32_t>{c.fired});
        if (c.lifetime > 0)
        {
            EXPECT_EQ(Probes().Times("child", "update").front(), c.fired);
        }
        EXPECT_FALSE(Bar()->IsProgressBarShown());
        EXPECT_FALSE(delay.IsAlive());
    }
}

// Stopping a delay that has fired stops its list's group; one still waiting has none.
TEST_F(DelayAndRepeatTest, StoppingADelay)
{
    const auto* info = Read<DelayActionInfo>(DelayActionInfo::kTemplatePath, {{"delay", "0.1"}},
                                             "delayed_actions");
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Action> waiting = info->ExecuteOnTarget(victimTarget);
    waiting->Update();
    waiting->Stop();
    EXPECT_TRUE(Probes().Times("child", "stop").empty());
    std::unique_ptr<Action> fired = info->ExecuteOnTarget(victimTarget);
    fired->Update();
    fired->Update();
    EXPECT_EQ(Probes().Times("child", "execute-on-target").size(), 1u);
    fired->Stop();
    EXPECT_EQ(Probes().Times("child", "stop").size(), 1u);
    EXPECT_TRUE(static_cast<const DelayAction&>(*fired).GetUpdater().IsEmpty());
}

// Repeats: the sub actions run on updates 1, 1 + f, 1 + 2f ...; after the last repeat the
// action lives until their running actions have ended.
TEST_F(DelayAndRepeatTest, RepeatFiresOnItsFrequency)
{
    struct Case
    {
        const char* repeats;
        int32_t lifetime;
        std::vector<int32_t> fired;
        int32_t ended;
    };
    const Case cases[] = {
        {"3", 5, {1, 21, 41}, 45},   // 2 s: f = 20
        {"-2", 1, {1}, 1},           // one run, then finished
        {"-2147483648", 1, {1}, 1},  // the same, without counting below the range
        {"1", 30, {1}, 30},
    };
    for (const Case& c : cases)
    {
        Probes() = {};
        const auto* info = Read<RepeatActionInfo>(
            RepeatActionInfo::kTemplatePath, {{"frequency", "2"}, {"number_of_repeats", c.repeats}},
            "sub_actions", {{"lifetime", std::to_string(c.lifetime)}});
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->frequencyTicks, 20);
        std::unique_ptr<Action> action =
            info->Execute(ConstOwnerPointer(caster), victimTarget, DefaultActionExecuteContext());
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(RunUntilEnd(*action, 200), c.ended) << c.repeats;
        EXPECT_EQ(Probes().Times("child", "execute"), c.fired) << c.repeats;
        EXPECT_EQ(action->GetEffectState(), Action::ES_Taken);
    }
}

// An unlimited repeat ends at its next due firing once its owner is gone, without running
// the list; one run without an owner ends at its first firing.
TEST_F(DelayAndRepeatTest, UnlimitedRepeatEndsWithItsOwner)
{
    const auto* info =
        Read<RepeatActionInfo>(RepeatActionInfo::kTemplatePath, {{"frequency", "0.5"}},
                               "sub_actions", {{"lifetime", "1"}});
    ASSERT_NE(info, nullptr);
    std::unique_ptr<Action> action =
        info->Execute(ConstOwnerPointer(caster), victimTarget, DefaultActionExecuteContext());
    for (int32_t update = 1; update <= 7; ++update)
    {
        Probes().now = update;
        ASSERT_TRUE(action->Update());
    }
    EXPECT_EQ(Probes().Times("child", "execute"), (std::vector<int32_t>{1, 6}));
    ASSERT_TRUE(sim.world.DeleteEntity(caster->GetID()));
    EXPECT_EQ(RunUntilEnd(*action, 20, 8), 11);  // the next due firing
    EXPECT_EQ(Probes().Times("child", "execute").size(), 2u);

    std::unique_ptr<Action> ownerless = info->ExecuteOnTarget(victimTarget);
    EXPECT_FALSE(ownerless->Update());
}

// Validation: a repeat with validation off accepts what its children refuse; a frequency of
// 0 ticks is reported and the description dropped from its list and the registry, and one
// that missed its validation runs nothing.
TEST_F(DelayAndRepeatTest, RepeatValidation)
{
    auto* checked = Read<RepeatActionInfo>(RepeatActionInfo::kTemplatePath, {}, "sub_actions",
                                           {{"accept", "false"}});
    ASSERT_NE(checked, nullptr);
    EXPECT_FALSE(checked->CheckTarget(ConstOwnerPointer(caster), victimTarget));
    EXPECT_EQ(
        checked->Execute(ConstOwnerPointer(caster), victimTarget, DefaultActionExecuteContext()),
        nullptr);
    checked->validate = false;
    EXPECT_TRUE(checked->CheckTarget(ConstOwnerPointer(caster), victimTarget));
    EXPECT_TRUE(checked->CheckOwner(ConstOwnerPointer(caster)));
    EXPECT_NE(
        checked->Execute(ConstOwnerPointer(caster), victimTarget, DefaultActionExecuteContext()),
        nullptr);

    ContentCapture capture;
    auto* zero = Read<RepeatActionInfo>(RepeatActionInfo::kTemplatePath, {{"frequency", "0.05"}},
                                        "sub_actions");
    ASSERT_NE(zero, nullptr);
    ASSERT_EQ(capture.Count("Frequency cannot be 0."), 1u);
    EXPECT_NE(capture.Lines()[0].find("abilities\\fixture"), std::string::npos);
    EXPECT_EQ(zero->ExecuteOnTarget(victimTarget), nullptr);
    ActionList list = {checked, zero};
    ValidateActionList(ActionInfoRegistry::Global(), group, list);
    EXPECT_EQ(list, ActionList{checked});
    EXPECT_FALSE(ActionInfoRegistry::Global().Owns(zero));

    // A repeat built in code: every tick, validated.
    RepeatActionInfo built;
    built.Configure(2, checked->subActions);
    EXPECT_EQ(built.frequencyTicks, 1);
    EXPECT_EQ(built.subActions.size(), 1u);
}

// Composite descriptions answer for their children: checks, visits and gathering.
TEST_F(DelayAndRepeatTest, CompositesAnswerForTheirChildren)
{
    auto* delay = Read<DelayActionInfo>(DelayActionInfo::kTemplatePath, {}, "delayed_actions",
                                        {{"accept", "false"}, {"answers", "true"}});
    ASSERT_NE(delay, nullptr);
    EXPECT_FALSE(delay->CheckTarget(ConstOwnerPointer(caster), victimTarget));
    EXPECT_EQ(
        delay->Execute(ConstOwnerPointer(caster), victimTarget, DefaultActionExecuteContext()),
        nullptr);
    struct Counter : IActionInfoCallback
    {
        bool Visit(const ActionInfo&) override { return ++visits < 0; }
        int visits = 0;
    } counter;
    EXPECT_FALSE(delay->VisitChildren(counter));
    EXPECT_EQ(counter.visits, 1);
    int32_t out = 0;
    EXPECT_TRUE(delay->Gather(ConstOwnerPointer(caster), AQ_Refusal, &out, AGM_First));
    EXPECT_TRUE(delay->Gather(ConstOwnerPointer(caster), AQ_Refusal, &out, AGM_All));
    EXPECT_FALSE(delay->Gather(ConstOwnerPointer(caster), AQ_Refusal, &out, 5));
}
}  // namespace
