// The data-condition-action engine's speed against plain references, in one run:
// - a change of one variable among 50 conditions (each reading one variable): the dependency
//   index re-evaluates only the conditions that read it, the reference evaluates all 50
//   (goal: 5 times as fast);
// - 100,000 action instances started and killed through the context's pool, against as many
//   instances made with new and deleted (goal: 1.5 times as fast).
// Goals are printed, never asserted.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "ratioreporter.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/dataconditionaction/dcadata.h"

namespace
{
constexpr int kConditions = 50;
constexpr int kActions = 100000;

// 50 variables, condition i true while variable i is above 50.
struct Conditions
{
    Conditions()
    {
        for (int i = 0; i < kConditions; ++i)
        {
            names.push_back(dca::GetKey("v" + std::to_string(i)));
            data.AddVariable(names.back());
            dca::SubCondition above;
            above.type = dca::SubConditionType::VariableCompare;
            above.name = names.back();
            above.value = 50.0f;
            above.op = static_cast<int32_t>(dca::CompareOp::Greater);
            conditions.push_back({above});
            table.AddCondition(i, conditions.back());
        }
        data.BuildRuntimeTables();
        table.SetDataBP(&data);
        table.BuildIndex();
    }
    dca::DataBP data;
    std::vector<dca::Key> names;
    std::vector<dca::ConditionBP> conditions;
    dca::ConditionCollectionBP table;
};

class CountingCollection final : public dca::ConditionCollection
{
public:
    explicit CountingCollection(const dca::ConditionCollectionBP& bp) : ConditionCollection(bp) {}
    void OnConditionChanged(dca::Context*, dca::Data&, int32_t, bool) override { ++changes; }
    uint64_t changes = 0;
};

void BM_IndexedChange(benchmark::State& state)
{
    const Conditions c;
    dca::Data data(c.data);
    CountingCollection collection(c.table);
    collection.AttachToData(data);
    int step = 0;
    for (auto _ : state)
    {
        const int i = step % kConditions;
        data.SetVariable(c.names[static_cast<size_t>(i)],
                         (step / kConditions) % 2 == 0 ? 75.0f : 25.0f);
        ++step;
    }
    benchmark::DoNotOptimize(collection.changes);
    collection.Detach();
}
BENCHMARK(BM_IndexedChange);

void BM_EvaluateAllOnChange(benchmark::State& state)
{
    const Conditions c;
    dca::Data data(c.data);
    int step = 0;
    int holding = 0;
    for (auto _ : state)
    {
        const int i = step % kConditions;
        data.SetVariable(c.names[static_cast<size_t>(i)],
                         (step / kConditions) % 2 == 0 ? 75.0f : 25.0f);
        for (const dca::ConditionBP& condition : c.conditions)
        {
            holding += dca::EvaluateCondition(data, condition) ? 1 : 0;
        }
        ++step;
    }
    benchmark::DoNotOptimize(holding);
}
BENCHMARK(BM_EvaluateAllOnChange);

// A context that shows nothing.
class BenchContext final : public dca::Context
{
public:
    const char* GetName() const override { return "bench"; }
    int32_t FindMarker(const char*) const override { return -1; }
    bool GetMarkerTransform(int32_t, Math::Matrix43f& out) override
    {
        out = Math::Matrix43f::Identity();
        return true;
    }
    bool IntersectRay(const Math::Rayf&, Math::Vector3f&) const override { return false; }
};

// An action whose one command is due later, so that its instances stay running.
dca::Action PendingAction()
{
    dca::Action action;
    action.name = dca::GetKey("bench\\pending");
    dca::ActionCommand command;
    command.bp = MakePlaceholderCommandBP("bench_nothing", 0);
    command.time = 1000.0f;
    action.commands.push_back(command);
    return action;
}

void BM_PooledActions(benchmark::State& state)
{
    const dca::Action action = PendingAction();
    BenchContext context;
    for (auto _ : state)
    {
        for (int i = 0; i < kActions; ++i)
        {
            context.StartActionInstance(action, nullptr, 0.0f);
        }
        benchmark::DoNotOptimize(context.GetRunningCount());
        context.KillAllActions();
    }
}
BENCHMARK(BM_PooledActions)->Unit(benchmark::kMillisecond);

void BM_NewDeleteActions(benchmark::State& state)
{
    const dca::Action action = PendingAction();
    std::vector<dca::ActionInstance*> running;
    running.reserve(kActions);
    for (auto _ : state)
    {
        for (int i = 0; i < kActions; ++i)
        {
            auto* instance = new dca::ActionInstance();
            instance->action = &action;
            instance->executed.Reset(action.commands.size());
            running.push_back(instance);
        }
        benchmark::DoNotOptimize(running.data());
        for (dca::ActionInstance* instance : running)
        {
            delete instance;
        }
        running.clear();
    }
}
BENCHMARK(BM_NewDeleteActions)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("dca, 50 conditions", "a change through the dependency index",
                        "BM_IndexedChange", "evaluating all 50 on the change",
                        "BM_EvaluateAllOnChange");
    std::printf("dca, 50 conditions: goal: the index 5.0 times as fast (a ratio of 0.2 or less)\n");
    reporter.PrintRatio("dca, 100000 actions", "the pooled instances", "BM_PooledActions",
                        "new and delete", "BM_NewDeleteActions");
    std::printf(
        "dca, 100000 actions: goal: the pool 1.5 times as fast (a ratio of 0.67 or less)\n");
    benchmark::Shutdown();
    return 0;
}
