// The functional action language in a small match: the sample action-instance programs run on
// squads with results computed by hand, the executors' delays and durations start and end on
// their ticks, a for-each visits members in id order, a program that calls itself stops at
// the call depth bound, the bad function blueprint is a fatal stop, and two runs give the same
// checksums.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/corvane/controller/extension.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/corvane/propertysystem/propertybaggroupmanager.h"
#include "engine/corvane/simconversions.h"
#include "engine/debug/fatalhandler.h"
#include "engine/filesystem/filepath.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "engine/util/crc/crcblock.h"
#include "game/gamemod/mod/blueprintfolder.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/functional/callinstance.h"
#include "game/gamemod/simulation/actions/functional/callstate.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/environmentactionstate.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/actions/setsimvaractioninfo.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"
#include "game/gamemod/simulation/propertybags/familymanager.h"
#include "game/gamemod/simulation/propertybags/simvarcont.h"
#include "simworld.h"
#include "support/probeactions.h"
#include "support/tempfolder.h"

namespace
{
using testsupport::Probes;

const char* const kPrograms[] = {"enemy_burst", "ember_cadence", "kindling", "triage"};

std::string ReadSample(const std::string& name)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    std::ifstream file(std::string(source != nullptr ? source : ".") +
                       "/data/GameAssets/Data/Simulation/Attrib/action_instance/" + name + ".attr");
    std::stringstream text;
    text << file.rdbuf();
    std::string body = text.str();
    EXPECT_FALSE(body.empty()) << name;
    return body.substr(body.find('\n') + 1);  // after the format line
}

// Squad A (two wounded members, player A) casts on squad B (three members of the enemy, ids
// ascending while x descends) and on squad C (one enemy member far away).
class ProgramWorld
{
public:
    ProgramWorld()
    {
        GameActions::RegisterEffectActionCreators();
        testsupport::RegisterProbeActions();
        Probes() = {};
        actions.MakeCurrent();
        m_families.Write("attributes.attr", "attrib 1\nsim_variable = { \"ember_charge\" }\n");
        fs::FilePath::AddAlias("ProgramWorld", "folder", m_families.Path(), 0);
        EXPECT_TRUE(FamilyManager::Create("ProgramWorld:"));
        for (const char* name : kPrograms)
        {
            m_programs.Write(std::string("action_instance/") + name + ".attr", ReadSample(name));
        }
        EXPECT_TRUE(m_programs.Load());
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        const PropertyBagGroup* unit =
            sim.blueprints.Make("ebps\\ember", {"health_ext", "modifier_ext"});
        sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 100.0f);
        const PropertyBagGroup* line = sim.SquadBlueprint("sbps\\embers", {"squad_modifier_ext"});
        a = sim.SpawnSquad(line, unit, simtest::kPlayerA, 2, 0.0f, 0.0f);
        b = sim.SpawnSquad(line, unit, simtest::kEnemy, 3, 22.0f, 0.0f, -1.0f);
        c = sim.SpawnSquad(line, unit, simtest::kEnemy, 1, 40.0f, 0.0f);
        for (const uint32_t id : a->GetMemberIDs())
        {
            Health(id).SetHealth(50.0f);
        }
    }
    ~ProgramWorld()
    {
        actions.Reset();
        FamilyManager::Destroy();
        fs::FilePath::RemoveAlias("ProgramWorld");
    }
    ProgramWorld(const ProgramWorld&) = delete;
    ProgramWorld& operator=(const ProgramWorld&) = delete;

    // An action list of the text form, read and validated.
    ActionList& List(const std::string& text)
    {
        AttributeTree tree;
        AttrReadError error;
        EXPECT_TRUE(AttrText::Parse("attrib 1\nlist = {" + text + "}\n", tree, error))
            << error.message;
        AttributesInterface attributes(tree, "abilities\\program_world");
        attributes.EnterTable("list");
        lists.push_back(std::make_unique<ActionList>());
        LoadActionList(*lists.back(), attributes, ActionInfoRegistry::Global(), true);
        ValidateActionList(ActionInfoRegistry::Global(), m_group, *lists.back());
        return *lists.back();
    }
    // A call of the sample program with A as caster.
    void Cast(const char* program, const Target& target)
    {
        const std::string call = std::string(R"(<actions\functional\executors\call_instance> {
            arguments = {}, executer = <types\actions\key> { name = "_executer" },
            target = <types\actions\key> { name = "_target" },
            delay = <types\actions\value_constants\float> { constant = 0 },
            duration = <types\actions\value_constants\float> { constant = 0 },
            function = "action_instance\)") +
                                 program + "\" }";
        ExecuteActionList(DefaultActionExecuteContext(), List(call), ConstOwnerPointer(a), target,
                          3);
    }
    void Tick()
    {
        actions.MakeCurrent();
        actions.GetUpdater().Update();
    }

    // Writes a sample program anew and reloads its blueprint, as a developer's edit would.
    bool Rewrite(const char* program, const std::string& body)
    {
        m_programs.Write(std::string("action_instance/") + program + ".attr", body);
        return PropertyBagGroupManager::Instance()->ReloadGroup(std::string("action_instance\\") +
                                                                program) != nullptr;
    }

    HealthExt& Health(uint32_t id) const
    {
        return *dynamic_cast<HealthExt*>(
            sim.world.GetEntityFromID(id)->GetController()->QI(EXTID_Health));
    }
    std::vector<int> HitPoints(const Squad& squad) const
    {
        std::vector<int> points;
        for (const uint32_t id : squad.GetMemberIDs())
        {
            points.push_back(static_cast<int>(Health(id).GetHealth()));
        }
        return points;
    }
    uint32_t Checksum() const
    {
        CRCBlock block;
        sim.world.GetSyncToken(block);
        actions.GetUpdater().AddSyncCRCEntries(block);
        return block.GetCRCValue();
    }
    static Target Of(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }
    Target Member(const Squad& squad, size_t index) const
    {
        Target target;
        target.SetEntity(*sim.world.GetEntityFromID(squad.GetMemberIDs()[index]));
        return target;
    }

    simtest::SimWorld sim;
    ActionWorld actions;
    std::vector<std::unique_ptr<ActionList>> lists;
    Squad* a = nullptr;
    Squad* b = nullptr;
    Squad* c = nullptr;

private:
    testsupport::TempFolder m_families;
    testsupport::BlueprintFolder m_programs;
    PropertyBagGroup m_group{"abilities\\program_world", "abilities\\program_world", 0, 0};
};

// The burst: 10 to each of B's three members (C is beyond 8 m), and A's two wounded members
// healed 2 per member hit. The triage: 15 damage at 90 hit points, 20 healing at 40.
TEST(FunctionalWorldTest, SampleProgramsGiveHandComputedResults)
{
    ProgramWorld match;
    match.Cast("enemy_burst", ProgramWorld::Of(*match.b));
    EXPECT_EQ(match.HitPoints(*match.b), (std::vector<int>{90, 90, 90}));
    EXPECT_EQ(match.HitPoints(*match.a), (std::vector<int>{56, 56}));
    EXPECT_EQ(match.HitPoints(*match.c), (std::vector<int>{100}));

    match.Cast("triage", match.Member(*match.b, 0));
    match.Health(match.b->GetMemberIDs()[1]).SetHealth(40.0f);
    match.Cast("triage", match.Member(*match.b, 1));
    EXPECT_EQ(match.HitPoints(*match.b), (std::vector<int>{75, 60, 90}));
}

// An edited and reloaded program runs its new operator tree: the triage damages a target of 60
// hit points, and heals it once its threshold is raised from 50 to 90.
TEST(FunctionalWorldTest, AReloadedProgramRunsItsNewExpressions)
{
    ProgramWorld match;
    const uint32_t id = match.b->GetMemberIDs()[0];
    match.Health(id).SetHealth(60.0f);
    match.Cast("triage", match.Member(*match.b, 0));
    EXPECT_EQ(match.Health(id).GetHealth(), 45.0f);
    std::string body = ReadSample("triage");
    const std::string threshold = "constant = 50";
    ASSERT_NE(body.find(threshold), std::string::npos);
    body.replace(body.find(threshold), threshold.size(), "constant = 90");
    ASSERT_TRUE(match.Rewrite("triage", body));
    match.Health(id).SetHealth(60.0f);
    match.Cast("triage", match.Member(*match.b, 0));
    EXPECT_EQ(match.Health(id).GetHealth(), 80.0f);
}

// The cadence's steps, counted in the call state's updates: it is updated once as it starts
// and once more by the call instance's state that launched it, then once per tick; 0.5 s is 5
// updates of waiting, 1 s is 10, 0.2 s is 2.
TEST(FunctionalWorldTest, TimedStepsLandOnTheirTicks)
{
    ProgramWorld match;
    match.Cast("ember_cadence", ProgramWorld::Of(*match.c));
    std::vector<int> points{match.HitPoints(*match.c)[0]};
    for (int tick = 1; tick <= 20; ++tick)
    {
        match.Tick();
        points.push_back(match.HitPoints(*match.c)[0]);
    }
    std::vector<int> expected(21, 100);
    for (int tick = 4; tick <= 20; ++tick)
    {
        expected[static_cast<size_t>(tick)] = tick < 15 ? 95 : (tick < 18 ? 90 : 93);
    }
    EXPECT_EQ(points, expected);
    match.Tick();
    EXPECT_TRUE(match.actions.GetUpdater().IsEmpty());
}

// The program calls itself with no delay: the call states at depths 0 to 256 each add one, and
// the call at depth 257 is refused.
TEST(FunctionalWorldTest, RecursiveCallStopsAtTheDepthBound)
{
    ProgramWorld match;
    match.Cast("kindling", ProgramWorld::Of(*match.a));
    EXPECT_EQ(GetSimVarContainer(ProgramWorld::Of(*match.a))->GetSimVar(0), 257.0f);
    EXPECT_EQ(FunctionalActions::CallInstance::kMaxCallDepth, 256);
}

// Delays and durations in executor ticks: a step with a duration stops its children when it
// ends, the next step's delay counts from the following update, a step without duration ends
// when its children do.
TEST(FunctionalWorldTest, ExecutorDelaysAndDurationsStartAndEndOnTheirTicks)
{
    ProgramWorld match;
    const auto seconds = [](const char* value) {
        return std::string(R"(<types\actions\value_constants\float> { constant = )") + value + " }";
    };
    const std::string sequence =
        R"(<actions\functional\executors\call_sequential> {
        executer = <types\actions\key> { name = "_executer" },
        target = <types\actions\key> { name = "_target" },
        sequential_actions = {
            { delay = )" +
        seconds("0.2") + ", duration = " + seconds("1") +
        R"(, actions = { <actions\test\probe> { tag = "long" } } },
            { delay = )" +
        seconds("0.1") + ", duration = " + seconds("0") +
        R"(, actions = { <actions\test\probe> { tag = "short", lifetime = 3 } } },
        } })";
    const std::string call =
        R"(<actions\functional\executors\call_actions_with_target> {
        executer = <types\actions\key> { name = "_executer" },
        target = <types\actions\key> { name = "_target" },
        delay = )" +
        seconds("2") + ", duration = " + seconds("0") +
        R"(, actions = { <actions\test\probe> { tag = "late", runs = false } } })";
    ActionExecuteContext context;
    context.SetEnvironment(std::make_shared<FunctionalActions::ContextMap>());
    const ConstOwnerPointer owner(match.a);
    const Target target = ProgramWorld::Of(*match.b);
    Probes().now = 1;
    std::unique_ptr<Action> steps = match.List(sequence)[0]->Execute(owner, target, context);
    std::unique_ptr<Action> late = match.List(call)[0]->Execute(owner, target, context);
    ASSERT_NE(steps, nullptr);
    ASSERT_NE(late, nullptr);
    int finished = 0;
    for (int update = 2; update <= 30; ++update)
    {
        Probes().now = update;
        if (steps != nullptr && !steps->Update())
        {
            finished = update;
            steps.reset();
        }
        if (late != nullptr && !late->Update())
        {
            late.reset();
        }
    }
    EXPECT_EQ(Probes().Times("long", "execute"), std::vector<int32_t>{3});
    EXPECT_EQ(Probes().Times("long", "update").size(), 10u);  // updates 3 to 12
    EXPECT_EQ(Probes().Times("long", "stop"), std::vector<int32_t>{13});
    EXPECT_EQ(Probes().Times("short", "execute"), std::vector<int32_t>{15});
    EXPECT_EQ(Probes().Times("short", "update"), (std::vector<int32_t>{15, 16, 17}));
    EXPECT_EQ(Probes().Times("short", "stop"), std::vector<int32_t>{17});
    EXPECT_EQ(finished, 17);
    EXPECT_EQ(Probes().Times("late", "execute"), std::vector<int32_t>{21});
    // The two rounding rules at 0.15 s: both truncate 1.5 ticks to 1.
    EXPECT_EQ(FunctionalActions::ExecutorSecondsToTicks(0.15f), 1);
    EXPECT_EQ(SecondsToTicks()(0.15f), 1);
}

// The members of B come back from the area search in ascending id, whatever their places, and
// the for-each runs one frame per member in that order.
TEST(FunctionalWorldTest, ForEachVisitsMembersInIdOrder)
{
    ProgramWorld match;
    const std::string program = R"(<actions\functional\action_environment> {
        context = {}, duration = 0, operations = {}, subactions = {
        <actions\functional\executors\for_each> {
            executer = <types\actions\key> { name = "_executer" },
            target = <types\actions\key> { name = "it" },
            delay = <types\actions\value_constants\float> { constant = 0 },
            duration = <types\actions\value_constants\float> { constant = 0 },
            in_group = <types\actions\value_expressions\targets\collect_targets> {
                area_info = { radius_inner = <types\actions\value_constants\float> { constant = 0 },
                    radius = <types\actions\value_constants\float> { constant = 8 },
                    angle_left = <types\actions\value_constants\float> { constant = 0 },
                    angle_right = <types\actions\value_constants\float> { constant = 0 },
                    line_length = <types\actions\value_constants\float> { constant = 0 },
                    area_type = "circle" },
                executer = <types\actions\key> { name = "_target" },
                filter = <types\filters\collect_targets_units_info> { exclude_self = false,
                    prefer_squads = false, entity_type_to_choose = "",
                    target_info = <types\targets\allied> {} } },
            actions = { <actions\test\probe> { tag = "member" } } } } })";
    std::unique_ptr<Action> state = match.List(program)[0]->Execute(
        ConstOwnerPointer(match.a), ProgramWorld::Of(*match.b), DefaultActionExecuteContext());
    const auto* environment = dynamic_cast<const EnvironmentActionState*>(state.get());
    ASSERT_NE(environment, nullptr);
    ASSERT_EQ(environment->GetChildren().GetGroups().size(), 1u);
    const auto* loop = dynamic_cast<const FunctionalActions::CallState*>(
        environment->GetChildren().GetGroups()[0].actions[0].get());
    ASSERT_NE(loop, nullptr);
    std::vector<uint32_t> visited;
    for (const ActionGroup& group : loop->GetChildren().GetGroups())
    {
        for (const auto& action : group.actions)
        {
            visited.push_back(action->GetTarget().GetObjectID());
        }
    }
    std::vector<uint32_t> members = match.b->GetMemberIDs();
    std::sort(members.begin(), members.end());
    EXPECT_EQ(visited, members);
    EXPECT_GT(match.sim.world.GetEntityFromID(members[0])->GetPosition().x,
              match.sim.world.GetEntityFromID(members[2])->GetPosition().x);
}

// A function blueprint of the wrong type is the program's own data gone wrong: a fatal stop;
// one that names no blueprint drops the call at validation.
TEST(FunctionalWorldTest, FunctionOfTheWrongTypeIsAFatalStop)
{
    ProgramWorld match;
    const PropertyBagGroup* entity = match.sim.blueprints.Make("ebps\\not_a_program", {});
    const PropertyBagGroup owner{"abilities\\owner", "abilities\\owner", 0, 0};
    FunctionalActions::CallInstance call;
    call.function = entity;
    {
        const dbFatal::ScopedThrowingHandler fatal;
        EXPECT_THROW(call.PostLoadValidate(owner), dbFatal::FatalException);
    }
    call.function = nullptr;
    EXPECT_FALSE(call.PostLoadValidate(owner));
    EXPECT_FALSE(call.CheckTarget(ConstOwnerPointer(match.a), ProgramWorld::Of(*match.b)));
}

std::vector<uint32_t> RunMatch()
{
    ProgramWorld match;
    std::vector<uint32_t> checksums;
    match.Cast("enemy_burst", ProgramWorld::Of(*match.b));
    match.Cast("ember_cadence", ProgramWorld::Of(*match.c));
    for (int tick = 0; tick < 25; ++tick)
    {
        if (tick == 7)
        {
            match.Cast("triage", match.Member(*match.b, 2));
        }
        match.Tick();
        checksums.push_back(match.Checksum());
    }
    return checksums;
}

TEST(FunctionalWorldTest, TwoRunsGiveIdenticalChecksums)
{
    const std::vector<uint32_t> first = RunMatch();
    const std::vector<uint32_t> second = RunMatch();
    EXPECT_EQ(first, second);
    EXPECT_NE(first.front(), first.back());
}
}  // namespace
