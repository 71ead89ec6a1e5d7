// Running actions in their updater: passes, groups, pending additions, stops and clears made
// from inside a pass, the combined answers, the debug dump and the sync-token layout.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/util/crc/crcblock.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/isaliveaction.h"
#include "support/probeactions.h"

namespace
{
using testsupport::ProbeAction;
using testsupport::ProbeActionInfo;
using testsupport::Probes;

std::unique_ptr<ProbeAction> Make(const std::string& tag, int32_t lifetime = -1)
{
    Target target;
    target.SetPosition({1.0f, 0.0f, 2.0f});
    return std::make_unique<ProbeAction>(Target(), target, tag, lifetime);
}

Target Somewhere()
{
    Target target;
    target.SetPosition({3.0f, 0.0f, 4.0f});
    return target;
}

class ActionUpdaterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Probes() = {};
        world.MakeCurrent();
    }
    ActionWorld world;  // the handles count from 0 in each test
    ActionUpdater updater;
};

// An action that finishes on its first update is stopped and deleted in that pass, and its
// group goes with it; one that goes on stays.
TEST_F(ActionUpdaterTest, FinishedActionsGoInTheSamePass)
{
    EXPECT_EQ(updater.AddAction(Make("once", 1)), 0);
    EXPECT_EQ(updater.AddAction(Make("twice", 2)), 1);
    EXPECT_EQ(updater.AddAction(nullptr), -1);  // takes no handle
    updater.Update();
    EXPECT_EQ(Probes().events, (std::vector<std::string>{"once update 0", "once stop 0",
                                                         "once delete 0", "twice update 0"}));
    ASSERT_EQ(updater.GetGroupCount(), 1u);
    EXPECT_EQ(updater.GetGroups()[0].handle, 1);
    EXPECT_EQ(updater.AddAction(Make("next")), 2);
}

// Additions during a pass wait: AddActionList answers -1 even though it produced running
// actions, and they join at the end of the pass behind the actions already in their group;
// a list run that leaves nothing still takes a handle.
TEST_F(ActionUpdaterTest, AdditionsDuringAPassJoinAfterIt)
{
    ProbeActionInfo description;
    description.tag = "listed";
    const ActionList list = {&description};
    int32_t answered = 0;
    std::unique_ptr<ProbeAction> adder = Make("adder");
    adder->onUpdate = [&](ProbeAction& self)
    {
        if (self.updates == 0)
        {
            answered = updater.AddActionListNoOwner(list, Somewhere());
            updater.AddActionToGroup(0, Make("late"));
        }
    };
    ASSERT_EQ(updater.AddAction(std::move(adder)), 0);
    updater.Update();
    EXPECT_EQ(answered, -1);
    EXPECT_EQ(Probes().Times("listed", "update"), std::vector<int32_t>{});
    ASSERT_EQ(updater.GetGroupCount(), 2u);
    EXPECT_EQ(updater.GetGroups()[0].actions.size(), 2u);  // "late" behind "adder"
    EXPECT_EQ(updater.GetGroups()[1].handle, 1);
    Probes().events.clear();
    updater.Update();
    EXPECT_EQ(Probes().events,
              (std::vector<std::string>{"adder update 0", "late update 0", "listed update 0"}));

    description.runs = false;
    EXPECT_EQ(updater.AddActionListNoOwner(list, Somewhere()), -1);
    EXPECT_EQ(updater.AddAction(Make("after")), 3);  // handle 2 was used by the empty run
    EXPECT_EQ(updater.AddActionListNoOwner(ActionList{}, Somewhere()), -1);
    EXPECT_EQ(updater.AddAction(Make("last")), 5);  // so was 4 by a list with nothing in it
}

TEST_F(ActionUpdaterTest, GroupAliveInBothModes)
{
    struct Case
    {
        std::vector<bool> alive;
        bool any;    // mode 0
        bool every;  // mode 1
    };
    const Case cases[] = {
        {{false, false}, false, false},
        {{true, false}, true, false},
        {{false, true}, true, false},
        {{true, true}, true, true},
    };
    for (const Case& c : cases)
    {
        ActionUpdater local;
        const int32_t handle = 7;
        for (const bool alive : c.alive)
        {
            std::unique_ptr<ProbeAction> action = Make("a");
            action->alive = alive;
            local.AddActionToGroup(handle, std::move(action));
        }
        ASSERT_EQ(local.GetGroupCount(), 1u);
        EXPECT_EQ(local.IsGroupAlive(handle, 0), c.any);
        EXPECT_EQ(local.IsGroupAlive(handle, 1), c.every);
        EXPECT_FALSE(local.IsGroupAlive(handle + 1, 0));
    }
}

TEST_F(ActionUpdaterTest, CombinedEffectState)
{
    struct Case
    {
        std::vector<int32_t> states;
        int32_t combined;
    };
    const Case cases[] = {
        {{}, 1}, {{2, 2}, 1}, {{2, 0}, 0}, {{0, 1}, 1}, {{1, 0}, 1}, {{0, 0}, 0},
    };
    for (const Case& c : cases)
    {
        ActionUpdater local;
        for (const int32_t state : c.states)
        {
            std::unique_ptr<ProbeAction> action = Make("a");
            action->effectState = state;
            local.AddAction(std::move(action));
        }
        EXPECT_EQ(local.GetEffectState(), c.combined) << c.states.size();
    }
}

// Clear stops the last group first (each group's actions in order), then deletes; StopGroup
// takes one group and keeps the order of the others; pending groups are untouched.
TEST_F(ActionUpdaterTest, ClearAndStopGroupOrder)
{
    updater.AddAction(Make("g0"));
    updater.AddActionToGroup(0, Make("g0b"));
    updater.AddAction(Make("g1"));
    updater.AddAction(Make("g2"));
    updater.StopGroup(1);
    updater.StopGroup(42);  // no such group: nothing
    EXPECT_EQ(Probes().events, (std::vector<std::string>{"g1 stop 0", "g1 delete 0"}));
    Probes().events.clear();
    updater.Clear();
    EXPECT_EQ(Probes().events,
              (std::vector<std::string>{"g2 stop 0", "g2 delete 0", "g0 stop 0", "g0b stop 0",
                                        "g0 delete 0", "g0b delete 0"}));
    EXPECT_TRUE(updater.IsEmpty());
}

// An action that stops its own group, or clears its updater, from inside its update: the
// walk does not touch the stopped actions again, the other groups are still updated this
// pass, and the stopped ones are stopped and deleted once, when the walk ends (ASan watches
// the iteration).
TEST_F(ActionUpdaterTest, StopsAndClearsFromInsideAPassAreDeferred)
{
    std::unique_ptr<ProbeAction> stopper = Make("stopper");
    stopper->onUpdate = [&](ProbeAction&) { updater.StopGroup(0); };
    updater.AddAction(std::move(stopper));         // group 0
    updater.AddActionToGroup(0, Make("sibling"));  // not updated after the stop
    updater.AddAction(Make("other"));              // group 1
    updater.Update();
    EXPECT_EQ(Probes().events,
              (std::vector<std::string>{"stopper update 0", "other update 0", "stopper stop 0",
                                        "sibling stop 0", "stopper delete 0", "sibling delete 0"}));
    ASSERT_EQ(updater.GetGroupCount(), 1u);
    EXPECT_EQ(updater.GetGroups()[0].handle, 1);

    Probes().events.clear();
    std::unique_ptr<ProbeAction> clearer = Make("clearer");
    clearer->onUpdate = [&](ProbeAction&)
    {
        updater.Clear();
        updater.AddAction(Make("survivor"));  // pending: Clear leaves it
        EXPECT_FALSE(updater.IsGroupAlive(1, 0));
    };
    updater.AddAction(std::move(clearer));
    updater.AddAction(Make("last"));
    updater.Update();
    EXPECT_EQ(Probes().events,
              (std::vector<std::string>{"other update 0", "clearer update 0", "last stop 0",
                                        "last delete 0", "clearer stop 0", "clearer delete 0",
                                        "other stop 0", "other delete 0"}));
    ASSERT_EQ(updater.GetGroupCount(), 1u);
    EXPECT_EQ(updater.GetGroups()[0].actions[0]->GetName(), std::string("ProbeAction"));
}

// A stop that finishes an action may stop its group or clear the updater itself.
TEST_F(ActionUpdaterTest, StopCallbacksMayReenter)
{
    std::unique_ptr<ProbeAction> reentering = Make("r", 1);
    reentering->onStop = [&] { updater.Clear(); };
    updater.AddAction(std::move(reentering));
    updater.AddAction(Make("x"));
    updater.Update();
    EXPECT_TRUE(updater.IsEmpty());
    EXPECT_EQ(Probes().Times("x", "delete").size(), 1u);
}

TEST_F(ActionUpdaterTest, FilteredPassDropsWhatThePredicateRefuses)
{
    updater.AddAction(Make("keep"));
    updater.AddAction(Make("drop"));
    updater.UpdateFiltered([](const Action& action)
                           { return static_cast<const ProbeAction&>(action).tag != "drop"; });
    EXPECT_EQ(Probes().events,
              (std::vector<std::string>{"keep update 0", "drop stop 0", "drop delete 0"}));
    EXPECT_EQ(updater.GetGroupCount(), 1u);
}

// The wrapper forwards and ends once the wrapped action's target is none.
TEST_F(ActionUpdaterTest, IsAliveActionEndsWithItsTarget)
{
    IsAliveAction onTarget(Make("w"));
    EXPECT_TRUE(onTarget.Update());
    EXPECT_STREQ(onTarget.GetName(), "IsAliveAction");
    std::string text;
    onTarget.GetDebugString(text);
    EXPECT_EQ(text, "*IsAliveAction:Child:*ProbeAction:w");
    IsAliveAction noTarget(std::make_unique<ProbeAction>(Target(), Target(), "n", -1));
    EXPECT_FALSE(noTarget.Update());
    EXPECT_EQ(Probes().Times("n", "update").size(), 0u);
}

TEST_F(ActionUpdaterTest, DebugDumpAndSyncTokenLayout)
{
    updater.AddAction(Make("a"));
    updater.AddActionToGroup(0, Make("b"));
    updater.AddAction(Make("c"));
    std::string text;
    updater.GetDebugString(text);
    EXPECT_EQ(text,
              "All Actions: (groups: 2)\n >group[0]: 0 (actions: 2)\n*ProbeAction:a\n"
              "*ProbeAction:b\n >group[1]: 1 (actions: 1)\n*ProbeAction:c\n");

    const auto keysOf = [](const CRCBlock& written)
    {
        std::vector<std::string> keys;
        for (const CRCEntry* entry = written.GetEntryList().GetFirst(); entry != nullptr;
             entry = entry->GetNext())
        {
            const auto* keyed = dynamic_cast<const keyedCRCEntry*>(entry);
            keys.push_back(keyed != nullptr ? keyed->GetName() : "<pop>");
        }
        return keys;
    };
    CRCBlock block;
    updater.AddSyncCRCEntries(block);
    const std::vector<std::string> keys = keysOf(block);
    // Each action writes its target's section, then its owner's.
    CRCBlock targetBlock;
    Target().GetSyncToken(targetBlock);
    const std::vector<std::string> target = keysOf(targetBlock);
    std::vector<std::string> expected = {
        "ActionUpdater", "ActionGroupList size", "InUpdateActionGroupList size",
        "In Update",     "ActionGroupList",      "Action Group Handle",
        "Action List"};
    for (int i = 0; i < 4; ++i)  // a and b: target and owner
    {
        expected.insert(expected.end(), target.begin(), target.end());
    }
    expected.insert(expected.end(), {"<pop>", "Action Group Handle", "Action List"});
    for (int i = 0; i < 2; ++i)
    {
        expected.insert(expected.end(), target.begin(), target.end());
    }
    expected.insert(expected.end(), {"<pop>", "<pop>", "<pop>"});
    EXPECT_EQ(keys, expected);

    // The same state gives the same checksum; a different handle another.
    CRCBlock again;
    updater.AddSyncCRCEntries(again);
    EXPECT_EQ(again.GetCRCValue(), block.GetCRCValue());
    ActionUpdater shifted;
    shifted.AddActionToGroup(5, Make("a"));
    shifted.AddActionToGroup(5, Make("b"));
    shifted.AddActionToGroup(1, Make("c"));
    CRCBlock other;
    shifted.AddSyncCRCEntries(other);
    EXPECT_NE(other.GetCRCValue(), block.GetCRCValue());
}

// Handles come from the current world's counter, so two worlds count apart; without a world
// an updater counts on its own.
TEST(ActionWorldHandles, EachWorldCountsItsOwn)
{
    ActionUpdater updater;
    {
        ActionWorld first;
        ActionWorld second;
        first.MakeCurrent();
        EXPECT_EQ(updater.AddAction(Make("a")), 0);
        EXPECT_EQ(updater.AddAction(Make("b")), 1);
        second.MakeCurrent();
        EXPECT_EQ(updater.AddAction(Make("c")), 0);
        first.MakeCurrent();
        EXPECT_EQ(updater.AddAction(Make("d")), 2);
        first.Reset();
        EXPECT_EQ(first.GetHandleCounter().Peek(), 0);
    }
    EXPECT_EQ(ActionWorld::Current(), nullptr);
    ActionUpdater alone;
    EXPECT_EQ(alone.AddAction(Make("e")), 0);
    EXPECT_EQ(alone.AddAction(Make("f")), 1);

    // Without a world a running action handed to it is stopped and deleted at once.
    Probes() = {};
    EXPECT_EQ(AddRunningActionToWorld(Make("homeless")), -1);
    EXPECT_EQ(Probes().events, (std::vector<std::string>{"homeless stop 0", "homeless delete 0"}));
}
}  // namespace
