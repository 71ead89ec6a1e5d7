// Action descriptions: creation by template path, list loading (nesting and reference bounds),
// validation, the execution flags, gathering, the pool, and where running actions go when a
// list runs.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/propertysystem/propertybaggroup.h"
#include "engine/memory/mempool.h"
#include "engine/util/attrib/attrbuilder.h"
#include "engine/util/attrib/attributesinterface.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionrunrecord.h"
#include "game/gamemod/simulation/actions/core/actionupdater.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/core/delayactioninfo.h"
#include "game/gamemod/simulation/actions/core/isaliveaction.h"
#include "game/gamemod/simulation/actions/core/registergameactions.h"
#include "simworld.h"
#include "support/contentcapture.h"
#include "support/probeactions.h"

namespace
{
using testsupport::ContentCapture;
using testsupport::Probe;
using testsupport::ProbeActionInfo;
using testsupport::Probes;
using testsupport::ThroughText;

class ActionInfoTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        GameActions::RegisterActionCreators();
        testsupport::RegisterProbeActions();
        Probes() = {};
        world.MakeCurrent();
    }

    // Loads the list "actions" of the tree (written and read back as text).
    ActionList Load(const AttributeTree& built, bool validate = false)
    {
        trees.push_back(std::make_unique<AttributeTree>(ThroughText(built)));
        AttributesInterface attributes(*trees.back(), "abilities\\test");
        attributes.EnterTable("actions");
        ActionList list;
        LoadActionList(list, attributes, registry(), true);
        attributes.LeaveTable();
        if (validate)
        {
            ValidateActionList(registry(), group, list);
        }
        return list;
    }
    static ActionInfoRegistry& registry() { return ActionInfoRegistry::Global(); }
    static std::string Tag(const ActionInfo* info)
    {
        return static_cast<const ProbeActionInfo*>(info)->tag;
    }

    std::vector<std::unique_ptr<AttributeTree>> trees;
    PropertyBagGroup group{"abilities\\test", "abilities\\test", 0, 0};
    ActionWorld world;
};

Target Somewhere()
{
    Target target;
    target.SetPosition({1.0f, 0.0f, 1.0f});
    return target;
}

TEST_F(ActionInfoTest, CreationByPathAndItsWarnings)
{
    AttrBuilder b;
    b.BeginTable("actions");
    b.BeginTable().Reference("actions\\ability\\delay").EndTable();
    b.BeginTable().Reference("actions\\ability\\delay").EndTable();
    b.BeginTable().String("tag", "no path").EndTable();       // silently nothing
    b.BeginTable().Reference("actions\\nowhere").EndTable();  // warned, skipped
    Probe(b, "after");
    b.EndTable();
    ContentCapture capture;
    const size_t before = registry().GetCount();
    const ActionList list = Load(b.Finish());
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(list[0], list[1]);
    EXPECT_NE(dynamic_cast<const DelayActionInfo*>(list[0]), nullptr);
    EXPECT_NE(dynamic_cast<const DelayActionInfo*>(list[1]), nullptr);
    EXPECT_TRUE(registry().Owns(list[0]) && registry().Owns(list[1]));
    EXPECT_EQ(registry().GetCount(), before + 3);
    ASSERT_EQ(capture.Size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("abilities\\test"), std::string::npos);
    EXPECT_NE(capture.Lines()[0].find(
                  "Action 'actions\\nowhere' - unable to find in action info manager!"),
              std::string::npos);
    // Without attributes an unknown path is not reported; an empty one never is.
    EXPECT_EQ(registry().CreateActionInfo("actions\\nowhere", nullptr), nullptr);
    EXPECT_EQ(registry().CreateActionInfo("", nullptr), nullptr);
    EXPECT_EQ(capture.Size(), 1u);

    // Descriptions live in their own pool.
    MemPool* pool = GetActionInfoPool();
    EXPECT_STREQ(MemPoolName(pool), "PBGM_ActionInfo_Region");
    const size_t live = MemPoolStatistics(pool).liveAllocations;
    ASSERT_NE(registry().CreateActionInfo(ProbeActionInfo::kTemplatePath, nullptr), nullptr);
    EXPECT_EQ(MemPoolStatistics(pool).liveAllocations, live + 1);
}

// Loading again with clear first replaces the list's entries; the old descriptions stay owned
// by the registry. A failed post-load check takes the description out of both, the others
// keep their order.
TEST_F(ActionInfoTest, ClearFirstAndValidation)
{
    AttrBuilder first;
    first.BeginTable("actions");
    Probe(first, "old");
    first.EndTable();
    ActionList list = Load(first.Finish());
    const ActionInfo* old = list.at(0);

    AttrBuilder second;
    second.BeginTable("actions");
    Probe(second, "a");
    Probe(second, "b", {{"valid", "false"}});
    Probe(second, "c");
    Probe(second, "d", {{"valid", "false"}});
    second.EndTable();
    list = Load(second.Finish());
    ASSERT_EQ(list.size(), 4u);
    EXPECT_TRUE(registry().Owns(old));
    const ActionInfo* b = list[1];
    ValidateActionList(registry(), group, list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Tag(list[0]), "a");
    EXPECT_EQ(Tag(list[1]), "c");
    EXPECT_FALSE(registry().Owns(b));
}

// A reference longer than a template path may be is refused whole, never cut to the shorter
// path it starts with.
TEST_F(ActionInfoTest, OverlongReferenceIsRefusedNotCut)
{
    const std::string longest = "actions\\test\\" + std::string(kMaxTemplatePathLength - 13, 'p');
    ASSERT_EQ(longest.size(), kMaxTemplatePathLength);
    ActionInfoRegistry::RegisterCreator(longest,
                                        [] { return std::make_unique<ProbeActionInfo>(); });
    AttrBuilder b;
    b.BeginTable("actions");
    b.BeginTable().Reference(longest).EndTable();
    b.BeginTable().Reference(longest + "p").EndTable();
    b.EndTable();
    ContentCapture capture;
    const ActionList list = Load(b.Finish());
    EXPECT_EQ(list.size(), 1u);
    ASSERT_EQ(capture.Size(), 1u);
    EXPECT_NE(capture.Lines()[0].find("unable to find in action info manager!"), std::string::npos);
}

// Delays nested 40 deep: the lists below 32 levels are reported (naming where) and left
// empty; the rest of the blueprint loads.
TEST_F(ActionInfoTest, NestingIsBounded)
{
    AttrBuilder b;  // the builder, unlike the text reader, allows the depth
    b.BeginTable("actions");
    for (int i = 0; i < 40; ++i)
    {
        b.BeginTable().Reference("actions\\ability\\delay").BeginTable("delayed_actions");
    }
    Probe(b, "deepest");
    for (int i = 0; i < 40; ++i)
    {
        b.EndTable().EndTable();
    }
    Probe(b, "sibling");
    b.EndTable();
    const AttributeTree tree = b.Finish();
    AttributesInterface attributes(tree, "abilities\\deep");
    attributes.EnterTable("actions");
    ContentCapture capture;
    ActionList list;
    LoadActionList(list, attributes, registry(), true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(Tag(list[1]), "sibling");
    int32_t depth = 0;
    for (const ActionInfo* info = list[0]; info != nullptr;)
    {
        const auto* delay = dynamic_cast<const DelayActionInfo*>(info);
        ASSERT_NE(delay, nullptr);
        ++depth;
        info = delay->delayedActions.empty() ? nullptr : delay->delayedActions[0];
    }
    EXPECT_EQ(depth, kMaxActionListDepth);
    ASSERT_EQ(capture.Count("nested deeper than 32 levels"), 1u);
    EXPECT_NE(capture.Lines()[0].find("abilities\\deep"), std::string::npos);
    EXPECT_NE(capture.Lines()[0].find("actions[0].delayed_actions[0]"), std::string::npos)
        << capture.Lines()[0];
}

// Targets none and gone run nothing; the run's flags must share a bit with each mask.
TEST_F(ActionInfoTest, TargetsAndExecutionFlags)
{
    ProbeActionInfo one;
    one.tag = "m1";
    one.mask = 1;
    ProbeActionInfo two;
    two.tag = "m2";
    two.mask = 2;
    const ActionList list = {&one, &two};

    simtest::SimWorld sim;
    Entity* entity =
        sim.Spawn(sim.blueprints.Make("ebps\\gone", {}), simtest::kPlayerA, 0.0f, 0.0f);
    Target gone;
    gone.SetEntity(*entity);
    ASSERT_TRUE(sim.world.DeleteEntity(entity->GetID()));
    ASSERT_EQ(gone.GetKind(), Target::TK_Invalid);
    for (const Target& target : {Target(), gone})
    {
        EXPECT_FALSE(ExecuteActionListOnTarget(list, target));
    }
    EXPECT_TRUE(Probes().events.empty());

    struct Case
    {
        uint32_t flags;
        std::vector<std::string> ran;
    };
    const Case cases[] = {{1, {"m1"}}, {2, {"m2"}}, {3, {"m1", "m2"}}, {4, {}}};
    for (const Case& c : cases)
    {
        Probes() = {};
        ExecuteActionList(DefaultActionExecuteContext(), list, ConstOwnerPointer(), Somewhere(),
                          c.flags);
        std::vector<std::string> ran;
        for (const char* tag : {"m1", "m2"})
        {
            if (!Probes().Times(tag, "execute-on-target").empty())
            {
                ran.push_back(tag);
            }
        }
        EXPECT_EQ(ran, c.ran) << c.flags;
    }
    world.Reset();
}

TEST_F(ActionInfoTest, GatherFirstStopsGatherAllAsksEveryone)
{
    ProbeActionInfo a;
    a.tag = "a";
    a.answers = true;
    ProbeActionInfo b;
    b.tag = "b";
    b.answers = true;
    const ActionList list = {&a, &b};
    int32_t out = 0;
    EXPECT_TRUE(GatherFirstFromActionList(list, ConstOwnerPointer(), AQ_Refusal, &out));
    EXPECT_EQ(Probes().events, std::vector<std::string>{"a gather 0"});
    Probes() = {};
    EXPECT_TRUE(GatherAllFromActionList(list, ConstOwnerPointer(), AQ_Refusal, &out));
    EXPECT_EQ(Probes().events, (std::vector<std::string>{"a gather 0", "b gather 0"}));
    EXPECT_FALSE(GatherFromActionList(list, ConstOwnerPointer(), AQ_Refusal, &out, 2));
}

// A run without an updater hands each running action to the world's updater in a group of
// its own, wrapped so that it ends with its target; a target action's goes there unwrapped
// even from a run with an updater; others join the run's group.
TEST_F(ActionInfoTest, RunningActionsEndInAnUpdater)
{
    ProbeActionInfo plain;
    plain.tag = "plain";
    ProbeActionInfo targeted;
    targeted.tag = "targeted";
    targeted.targetAction = true;
    const ActionList list = {&plain, &targeted};

    ExecuteActionListOnTarget(list, Somewhere());
    const ActionUpdater& worlds = world.GetUpdater();
    ASSERT_EQ(worlds.GetGroupCount(), 2u);
    EXPECT_STREQ(worlds.GetGroups()[0].actions[0]->GetName(), "IsAliveAction");
    EXPECT_STREQ(worlds.GetGroups()[1].actions[0]->GetName(), "ProbeAction");

    ActionUpdater own;
    const int32_t handle = own.AddActionListNoOwner(list, Somewhere());
    ASSERT_NE(handle, -1);
    ASSERT_EQ(own.GetGroupCount(), 1u);
    EXPECT_EQ(own.GetGroups()[0].actions.size(), 1u);
    EXPECT_EQ(worlds.GetGroupCount(), 3u);
    world.Reset();
    EXPECT_EQ(Probes().Times("targeted", "delete").size(), 2u);
}

// A run with an extra value executes with it; queued runs make each description's queued form
// into one group, and nothing for a target that is none.
TEST_F(ActionInfoTest, ExtraValuesAndQueuedRuns)
{
    simtest::SimWorld sim;
    Entity* owner =
        sim.Spawn(sim.blueprints.Make("ebps\\owner", {}), simtest::kPlayerA, 0.0f, 0.0f);
    ProbeActionInfo a;
    a.tag = "a";
    ProbeActionInfo b;
    b.tag = "b";
    const ActionList list = {&a, &b};
    ActionRunRecord record;
    record.owner = ConstOwnerPointer(owner);
    record.target = Somewhere();
    record.extra = 7;
    ActionUpdater updater;
    record.updater = &updater;
    record.handle = 4;
    EXPECT_TRUE(RunActionList(record, list));
    EXPECT_EQ(Probes().Times("a", "extra 7").size(), 1u);
    ASSERT_EQ(updater.GetGroupCount(), 1u);
    EXPECT_EQ(updater.GetGroups()[0].handle, 4);
    EXPECT_EQ(updater.GetGroups()[0].actions.size(), 2u);

    Probes() = {};
    const int32_t queued = updater.AddQueuedActionList(list, Somewhere(), ConstOwnerPointer(owner));
    ASSERT_NE(queued, -1);
    EXPECT_EQ(Probes().events, (std::vector<std::string>{"a queued 0", "b queued 0"}));
    EXPECT_EQ(updater.GetGroups().back().actions.size(), 2u);
    EXPECT_EQ(updater.AddQueuedActionList(list, Target(), ConstOwnerPointer(owner)), -1);
    EXPECT_EQ(Probes().Times("a", "queued").size(), 1u);
}

// A run for an owner executes with the owner; the entity forms skip entities that are not
// alive and spawned.
TEST_F(ActionInfoTest, RunsOnEntitiesAndSquads)
{
    simtest::SimWorld sim;
    const PropertyBagGroup* blueprint = sim.blueprints.Make("ebps\\probe_target", {});
    Entity* first = sim.Spawn(blueprint, simtest::kPlayerA, 0.0f, 0.0f);
    Entity* dead = sim.Spawn(blueprint, simtest::kPlayerA, 1.0f, 0.0f);
    dead->ClearEntityFlag(Entity::EF_Alive);
    Entity* unspawned = sim.world.CreateEntity(blueprint, simtest::kPlayerA, {2.0f, 0.0f, 0.0f});
    unspawned->SetEntityFlag(Entity::EF_Alive);
    ProbeActionInfo probe;
    probe.runs = false;
    const ActionList list = {&probe};
    const ConstOwnerPointer owner(first);
    ExecuteActionListOnEntities({first, dead, unspawned, nullptr}, list, owner);
    EXPECT_EQ(Probes().Times("probe", "execute").size(), 1u);

    Squad* squad = sim.SpawnSquad(sim.SquadBlueprint("sbps\\probe_squad"), blueprint,
                                  simtest::kPlayerA, 3, 5.0f, 5.0f);
    Probes() = {};
    ExecuteActionListOnSquads({squad}, list, owner);
    EXPECT_EQ(Probes().Times("probe", "execute").size(), 3u);
}
}  // namespace
