// The functional action language: one evaluation of a 20-node arithmetic expression and one
// run of the sample area burst (a for-each over the units near a squad: damage each, heal the
// caster per hit), each beside a hand-written C++ function computing the same in the same run.
// Prints ns per evaluation, the ratio and the heap allocations per evaluation (goal: the
// expression within 20x of the hand-written code).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../tests/game/gamemod/simulation/simworld.h"
#include "countingallocator.h"
#include "engine/corvane/entity/entitycontroller.h"
#include "engine/util/attrib/attributesinterface.h"
#include "engine/util/attrib/attrtext.h"
#include "game/gamemod/simulation/actions/core/actionexecutecontext.h"
#include "game/gamemod/simulation/actions/core/actionworld.h"
#include "game/gamemod/simulation/actions/functional/contextmap.h"
#include "game/gamemod/simulation/actions/functional/value.h"
#include "game/gamemod/simulation/actions/registereffectactions.h"
#include "game/gamemod/simulation/extensionids.h"
#include "game/gamemod/simulation/extensions/healthext.h"

namespace
{
using namespace FunctionalActions;
using Clock = std::chrono::steady_clock;

// Text of a leaf holding a fixed number. The value is passed as text and goes into the table digit
// for digit. The raw string keeps the backslashes of the type name as they are.
std::string Constant(const char* value)
{
    return std::string(R"(<types\actions\value_constants\float> { constant = )") + value + " }";
}
// Text of a leaf that is looked up by name when the expression is evaluated. The benchmark has to
// put a value under that name into the environment first.
std::string Key(const char* name)
{
    return std::string(R"(<types\actions\key> { name = ")") + name + "\" }";
}
// Text of an operator over two operands that are themselves finished tables, so nested calls build
// the tree from the leaves up. The order of the operands matters for sub and div: Op("sub",
// Key("x"), Constant("0.5")) is x - 0.5.
std::string Op(const char* name, const std::string& lhs, const std::string& rhs)
{
    return std::string(R"(<types\actions\value_expressions\numeric\)") + name + "> { lhs = " + lhs +
           ", rhs = " + rhs + " }";
}

// ((((x + 1) * 2 - y) / 3 + max(x, y)) * (x - 0.5) - min(y, 4)) / (y + 2) + (x * y): ten
// operators over eleven leaves, 21 nodes.
std::string TwentyNodeExpression()
{
    // The parts a, b and c are the same intermediate results as in HandWritten. A change to one
    // function has to be made in the other as well, or the results stop agreeing.
    const std::string a =
        Op("sub", Op("mult", Op("add", Key("x"), Constant("1")), Constant("2")), Key("y"));
    const std::string b = Op("add", Op("div", a, Constant("3")), Op("max", Key("x"), Key("y")));
    const std::string c = Op("sub", Op("mult", b, Op("sub", Key("x"), Constant("0.5"))),
                             Op("min", Key("y"), Constant("4")));
    return Op("add", Op("div", c, Op("add", Key("y"), Constant("2"))),
              Op("mult", Key("x"), Key("y")));
}

// The caller compares the results with ==, so this keeps to float and to the expression's order of
// operations; regrouping the terms could change the last bit. For x = 3 and y = 1.5, a is 6.5, b
// about 5.167, c about 11.417 and the result about 7.762.
float HandWritten(float x, float y)
{
    const float a = (x + 1.0f) * 2.0f - y;
    const float b = a / 3.0f + (y > x ? y : x);
    const float c = b * (x - 0.5f) - (y < 4.0f ? y : 4.0f);
    return c / (y + 2.0f) + x * y;
}

// Wraps the table as attribute v of a root table, the form the attribute reader expects, and
// parses it into a value. The tree and the reader end with this call, so the returned value has to
// stand without them.
ValuePtr ParseValue(const std::string& table)
{
    AttributeTree tree;
    AttrReadError error;
    AttrText::Parse("attrib 1\nroot = { v = " + table + " }\n", tree, error);
    AttributesInterface attributes(tree, "bench\\functional");
    attributes.EnterTable("root");
    return Value::Parse(attributes, "v");
}

// Parsing and filling the environment happen once, before the loop, so the times cover evaluation
// alone. An iteration runs 10,000 evaluations of the expression and then 10,000 of the C++
// function, which makes the clock's own cost and resolution negligible.
void BM_ExpressionBesideHandWritten(benchmark::State& state)
{
    const ValuePtr expression = ParseValue(TwentyNodeExpression());
    ContextMap environment;
    float x = 3.0f;
    // The environment is indexed by dictionary keys, not by strings. The names have to be the ones
    // used in TwentyNodeExpression.
    environment[Dictionary::Instance().GetKey("x")] = MakeValue(x);
    environment[Dictionary::Instance().GetKey("y")] = MakeValue(1.5f);
    constexpr int kEvaluations = 10000;
    double expressionSeconds = 0.0;
    double handSeconds = 0.0;
    uint64_t allocations = 0;
    bool agreed = true;
    for (auto _ : state)
    {
        // Starts at 0, while the right result is about 7.76, so an evaluation that leaves it
        // untouched shows up as a difference.
        float fromExpression = 0.0f;
        // The allocation counter is global and keeps running, so the loop's share is the
        // difference of two readings. Both readings lie outside the two clock readings and add
        // nothing to the time.
        const uint64_t before = g_heapAllocations.load();
        const auto t0 = Clock::now();
        for (int i = 0; i < kEvaluations; ++i)
        {
            GetFloatValue(expression, environment, fromExpression);
            benchmark::DoNotOptimize(fromExpression);
        }
        const auto t1 = Clock::now();
        allocations += g_heapAllocations.load() - before;
        float fromHand = 0.0f;
        for (int i = 0; i < kEvaluations; ++i)
        {
            // Hides the value of x from the optimiser, which could otherwise compute the result
            // once and leave an empty loop to be timed.
            benchmark::DoNotOptimize(x);
            fromHand = HandWritten(x, 1.5f);
            benchmark::DoNotOptimize(fromHand);
        }
        const auto t2 = Clock::now();
        expressionSeconds += std::chrono::duration<double>(t1 - t0).count();
        handSeconds += std::chrono::duration<double>(t2 - t1).count();
        // Compares the last result of each side in this iteration, exactly. Once false, the flag
        // stays false to the end.
        agreed = agreed && fromExpression == fromHand;
    }
    // Evaluations per side over the whole run: 20 iterations of 10,000 make 200,000. Times and
    // allocations are divided by this to give the cost of one evaluation.
    const double runs = static_cast<double>(state.iterations()) * kEvaluations;
    // The lower bound keeps the division defined if the measured time is zero.
    const double ratio = expressionSeconds / std::max(handSeconds, 1e-12);
    state.counters["expression_ns"] = expressionSeconds * 1e9 / runs;
    state.counters["hand_ns"] = handSeconds * 1e9 / runs;
    state.counters["ratio"] = ratio;
    state.counters["allocations"] = static_cast<double>(allocations) / runs;
    std::printf(
        "expression: 21 nodes %.1f ns, hand-written %.2f ns, ratio %.1f (goal 20), %.1f "
        "allocations per evaluation, results %s\n",
        expressionSeconds * 1e9 / runs, handSeconds * 1e9 / runs, ratio,
        static_cast<double>(allocations) / runs, agreed ? "agree" : "DIFFER");
}
// With a fixed iteration count the library needs no trial runs to find one, so the function's
// result line is not printed again for each trial.
BENCHMARK(BM_ExpressionBesideHandWritten)->Unit(benchmark::kMillisecond)->Iterations(20);

// The sample burst's for-each, caster A (two members) on squad B (three), with C's member
// beyond the radius.
const char* const kBurst = R"(<actions\functional\executors\for_each> {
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
    actions = {
        <actions\functional\actions\strength\damage> {
            target = <types\actions\key> { name = "it" },
            amount = <types\actions\value_constants\float> { constant = 10 },
            application_type = "apply_damage" },
        <actions\functional\actions\strength\heal> {
            target = <types\actions\key> { name = "_executer" },
            amount = <types\actions\value_constants\float> { constant = 2 } } } })";

// The world, the three squads and the parsed action list for the second comparison. RunProgram and
// RunByHand change the health of the same units, so Reset has to come before each series of runs
// and Total has to be read before the next Reset.
class Burst
{
public:
    Burst()
    {
        // The list parsed below is made of registered actions, so their creators have to be known
        // before LoadActionList runs.
        GameActions::RegisterEffectActionCreators();
        actions.MakeCurrent();
        sim.world.GetCollisionSystem().SetPlayArea(128.0f, 128.0f);
        const PropertyBagGroup* unit = sim.blueprints.Make("ebps\\ember", {"health_ext"});
        // The hit points are far above what a series of runs uses up. In 200 runs at 10 damage a
        // unit of B loses 2,000 of its 100,000, so no unit dies and each run finds the same
        // targets.
        sim.blueprints.SetValue(unit, "health_ext", "hitpoints", 100000.0f);
        const PropertyBagGroup* line = sim.SquadBlueprint("sbps\\embers");
        // The squads stand 20 m apart on one line, B in the middle. With a radius of 8 m around B,
        // both A and C are out of reach; C belongs to B's player, so it is distance alone that
        // rules it out.
        a = sim.SpawnSquad(line, unit, simtest::kPlayerA, 2, 0.0f, 0.0f);
        b = sim.SpawnSquad(line, unit, simtest::kEnemy, 3, 20.0f, 0.0f);
        c = sim.SpawnSquad(line, unit, simtest::kEnemy, 1, 40.0f, 0.0f);
        AttributeTree tree;
        AttrReadError error;
        AttrText::Parse(std::string("attrib 1\nlist = {") + kBurst + "}\n", tree, error);
        AttributesInterface attributes(tree, "bench\\functional");
        attributes.EnterTable("list");
        LoadActionList(list, attributes, ActionInfoRegistry::Global(), true);
        // The caster and the target squad are entered in the environment once and serve all the
        // runs, so setting them up is not part of the measured time.
        context.SetEnvironment(std::make_shared<ContextMap>());
        const ReservedKeys& keys = GetReservedKeys();
        (*context.GetEnvironment())[keys.executer] = MakeValue(Of(*a));
        (*context.GetEnvironment())[keys.target] = MakeValue(Of(*b));
    }
    // The body runs before any member is destroyed, so the action world is reset while the
    // simulation and its squads still exist.
    ~Burst() { actions.Reset(); }

    // Wraps a squad as a Target, the form that the environment, ExecuteActionList and the centre
    // in RunByHand all use.
    static Target Of(const Squad& squad)
    {
        Target target;
        target.SetSquad(squad);
        return target;
    }
    // There is no check on the way: the id has to belong to a unit that is still in the world and
    // has a health extension. The blueprint supplies the extension, and the health values chosen
    // here keep the units alive.
    HealthExt& Health(uint32_t id) const
    {
        return *dynamic_cast<HealthExt*>(
            sim.world.GetEntityFromID(id)->GetController()->QI(EXTID_Health));
    }
    void Reset() const
    {
        for (const Squad* squad : {a, b, c})
        {
            for (const uint32_t id : squad->GetMemberIDs())
            {
                // The caster's units start low to leave room for healing: three hits at 2 points
                // over 200 runs add 1,200, taking a unit from 500 to 1,700. The others start at
                // full health, as they only lose points.
                Health(id).SetHealth(squad == a ? 500.0f : 100000.0f);
            }
        }
    }
    // The for-each run through the world's updater, as an ability would run it.
    void RunProgram()
    {
        // Starting the list and one update of the action world's updater together make one run, so
        // the updater's work is part of the program's time.
        ExecuteActionList(context, list, ConstOwnerPointer(a), Of(*b), 3);
        actions.GetUpdater().Update();
    }
    // The same by hand: the units within 8 m of B's centre that are B's own side.
    void RunByHand() const
    {
        // The centre is worked out again in each run, as part of the work being compared.
        const Math::Vector3f centre = Of(*b).GetPosition();
        int hits = 0;
        for (const Squad* squad : {a, b, c})
        {
            for (const uint32_t id : squad->GetMemberIDs())
            {
                const Entity* entity = sim.world.GetEntityFromID(id);
                const float dx = entity->GetPosition().x - centre.x;
                const float dz = entity->GetPosition().z - centre.z;
                // The owner test stands in for the allied filter of the list. The squared distance
                // is compared with 8 x 8 = 64, which saves the square root and counts a unit
                // exactly on the edge. C's unit, about 20 m away, gives about 400 and is left out.
                if (entity->GetOwnerID() == b->GetOwnerID() && dx * dx + dz * dz <= 64.0f)
                {
                    HealthExt& health = Health(id);
                    health.SetHealth(health.GetHealth() - 10.0f);
                    ++hits;
                }
            }
        }
        // The healing for all hits is added in one step, 3 x 2 = 6 points for each unit of A,
        // where the list heals once per unit hit. The health values are whole numbers, so both
        // ways end at the same sum.
        for (const uint32_t id : a->GetMemberIDs())
        {
            HealthExt& health = Health(id);
            health.SetHealth(health.GetHealth() + 2.0f * static_cast<float>(hits));
        }
    }
    // Reduces the outcome to one number for the comparison. After 200 runs with three hits each it
    // is 2 x 1,700 + 3 x 98,000 = 297,400. A float holds whole numbers of this size exactly, so
    // the results can be compared with ==.
    float Total() const
    {
        float total = 0.0f;
        for (const Squad* squad : {a, b})
        {
            for (const uint32_t id : squad->GetMemberIDs())
            {
                total += Health(id).GetHealth();
            }
        }
        return total;
    }

    // Declared first and so destroyed last, after the action world, the list and the context that
    // work on it.
    simtest::SimWorld sim;
    ActionWorld actions;
    ActionList list;
    ActionExecuteContext context;
    // The squads come from the simulation and are not freed here; the pointers are good only as
    // long as sim lives.
    Squad* a = nullptr;
    Squad* b = nullptr;
    Squad* c = nullptr;
};

// Times 200 runs of the list and then 200 by hand, from the same starting health. Building the
// world, the resets and the sums all lie outside the clock readings, and allocations are counted
// for the list alone.
void BM_ForEachSampleBesideHandWritten(benchmark::State& state)
{
    Burst burst;
    constexpr int kRuns = 200;
    double programSeconds = 0.0;
    double handSeconds = 0.0;
    uint64_t allocations = 0;
    bool agreed = true;
    for (auto _ : state)
    {
        burst.Reset();
        const uint64_t before = g_heapAllocations.load();
        const auto t0 = Clock::now();
        for (int i = 0; i < kRuns; ++i)
        {
            burst.RunProgram();
        }
        const auto t1 = Clock::now();
        allocations += g_heapAllocations.load() - before;
        // Has to be read before the next Reset, which overwrites the health the list has left
        // behind.
        const float fromProgram = burst.Total();
        burst.Reset();
        const auto t2 = Clock::now();
        for (int i = 0; i < kRuns; ++i)
        {
            burst.RunByHand();
        }
        const auto t3 = Clock::now();
        agreed = agreed && fromProgram == burst.Total();
        programSeconds += std::chrono::duration<double>(t1 - t0).count();
        handSeconds += std::chrono::duration<double>(t3 - t2).count();
    }
    const double runs = static_cast<double>(state.iterations()) * kRuns;
    const double ratio = programSeconds / std::max(handSeconds, 1e-12);
    state.counters["program_ns"] = programSeconds * 1e9 / runs;
    state.counters["hand_ns"] = handSeconds * 1e9 / runs;
    state.counters["ratio"] = ratio;
    state.counters["allocations"] = static_cast<double>(allocations) / runs;
    std::printf(
        "for-each sample: %.0f ns per run, hand-written %.0f ns, ratio %.1f, %.1f "
        "allocations per run, results %s\n",
        programSeconds * 1e9 / runs, handSeconds * 1e9 / runs, ratio,
        static_cast<double>(allocations) / runs, agreed ? "agree" : "DIFFER");
}
// The fixed count also avoids trial runs, each of which would build a new world and print its own
// line. Five iterations give 1,000 runs per side.
BENCHMARK(BM_ForEachSampleBesideHandWritten)->Unit(benchmark::kMillisecond)->Iterations(5);
}  // namespace
