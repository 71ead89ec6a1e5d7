// The data-condition-action engine's speed against plain references, in one run:
// - a change of one variable among 50 conditions (each reading one variable): the dependency
//   index re-evaluates only the conditions that read it, the reference evaluates all 50
//   (goal: 5 times as fast);
// - 100,000 action instances started and killed through the context's pool, against as many
//   instances made with new and deleted (goal: 1.5 times as fast);
// - the update of 1,000 animator visuals of the sample soldier with the rifleman attached (two
//   attachments each, in view), against a plain loop advancing the same model instances (goal:
//   within 2 times the loop).
// Goals are printed, never asserted.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "benchscene.h"
#include "engine/util/dictionary.h"
#include "game/simvis/animatorattachment.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/simvis.h"
#include "game/viz/vizmanager.h"
#include "ratioreporter.h"
#include "shared/dataconditionaction/commandbpdatabase.h"
#include "shared/dataconditionaction/dcaaction.h"
#include "shared/dataconditionaction/dcaconditionbp.h"
#include "shared/dataconditionaction/dcacontext.h"
#include "shared/dataconditionaction/dcadata.h"
#include "shared/renderanim/rendermodelinstance.h"

namespace
{
// Each engine path runs beside a reference benchmark, and main prints the ratio of the two from
// what the reporter collected. The condition and action benchmarks build their own state on every
// call. The two visual benchmarks share g_visuals, so both work on the same soldiers and
// attachments. That scene has to outlive both of them, which is why main stops it only after the
// whole run.
constexpr int kConditions = 50;
constexpr int kActions = 100000;

// 50 variables, condition i true while variable i is above 50.
struct Conditions
{
    // Variables and conditions go in first; the runtime tables and then the index are built once
    // all 50 are present. Condition i compares only variable i, so setting one variable can affect
    // one condition at most.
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
    // Does nothing but count, which keeps the callback's own cost out of the comparison as far as
    // possible.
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
        // One pass over the 50 variables writes 75, the next 25, so from the second pass on each
        // write crosses the threshold of 50 and flips one condition. Step 53, for example, gives i
        // = 3 and 53 / 50 = 1, which is odd, so v3 drops to 25.
        data.SetVariable(c.names[static_cast<size_t>(i)],
                         (step / kConditions) % 2 == 0 ? 75.0f : 25.0f);
        ++step;
    }
    benchmark::DoNotOptimize(collection.changes);
    // Detached while both the collection and the data are still alive.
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
        // The same write sequence as in BM_IndexedChange, but no collection is attached to this
        // data, so the loop below does all the evaluating.
        data.SetVariable(c.names[static_cast<size_t>(i)],
                         (step / kConditions) % 2 == 0 ? 75.0f : 25.0f);
        for (const dca::ConditionBP& condition : c.conditions)
        {
            // Summing the results keeps every evaluation in use; the total itself has no meaning.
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
        // Succeeds for any index, even the -1 that FindMarker returns.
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
    // Declared before the context and so destroyed after it, which keeps the action valid for as
    // long as the context exists.
    const dca::Action action = PendingAction();
    // Lives across the iterations, so storage that its pool keeps after KillAllActions can serve
    // the next batch.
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
    // Reserved outside the timed loop, and clear() keeps the capacity, so growth of the vector is
    // never measured.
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
        // Deleting starts only when all 100,000 instances exist, as in the pooled run. Deleting
        // each one at once would let the allocator hand out the same block again and again.
        for (dca::ActionInstance* instance : running)
        {
            delete instance;
        }
        running.clear();
    }
}
BENCHMARK(BM_NewDeleteActions)->Unit(benchmark::kMillisecond);
constexpr int kVisuals = 1000;
constexpr float kFrame = 1.0f / 30.0f;
constexpr const char* kAliasSource = "bench_dca";
constexpr const char* kGeneratedAliasSource = "bench_dca generated";

// The visual layer on the sample content, and 1,000 soldiers each with the rifleman attached.
struct VisualScene
{
    bool ready = false;
    std::string reason;
    // Set once the visual layer has started; tells StopVisuals whether there is a layer to shut
    // down.
    bool layer = false;
    // Borrowed pointers to objects created through the Viz manager; nothing here deletes them.
    std::vector<AnimatorVisual*> visuals;
};
VisualScene g_visuals;

// Returns false at the first step that fails. What was set up before that stays in place for
// StopVisuals to take down.
bool StartVisuals(VisualScene& scene)
{
    if (!StartModelScene(kAliasSource, kGeneratedAliasSource, false, 64, 64, scene.reason))
    {
        return false;
    }
    // Initialize is reached only if the load returned exactly 1.
    if (SimVis::LoadCommandDatabases(SimVis::kDataFolder, SimVis::kActionFolder) != 1 ||
        !SimVis::Initialize(1))
    {
        scene.reason = "the visual layer did not start";
        return false;
    }
    // Set before the soldiers are created, so that a failure in the loops below still leads to a
    // shutdown of the layer.
    scene.layer = true;
    Viz::Manager& viz = *Viz::Manager::Instance();
    const Dictionary::Key rifleman =
        Dictionary::Instance().GetKey("art\\races\\vendrake\\troops\\ember_rifleman");
    for (int i = 0; i < kVisuals; ++i)
    {
        Math::Matrix43f at = Math::Matrix43f::Identity();
        // A grid of 40 columns and 25 rows, 3 units apart. Soldier 85 stands in column 5 of row 2,
        // at x = 15 and z = 6.
        at.SetRow(3, {static_cast<float>(i % 40) * 3.0f, 0.0f, static_cast<float>(i / 40) * 3.0f});
        Viz::Object* object = viz.CreateObject("art\\troops\\soldier", &at, 0);
        // This check is what makes the static_cast below valid.
        if (object == nullptr || !object->IsAnimatorVisual())
        {
            scene.reason = "no soldier visual";
            return false;
        }
        auto* visual = static_cast<AnimatorVisual*>(object);
        visual->RequestAttach(rifleman);
        visual->Show();
        scene.visuals.push_back(visual);
    }
    viz.Update(kFrame);  // the attachments join in update stage 4
    for (const AnimatorVisual* visual : scene.visuals)
    {
        // Attachments are only requested in the loop above, so they can be counted only after the
        // update. The check ensures that both benchmarks cover 2,000 attachments.
        if (visual->GetAttachmentCount() != 2)
        {
            scene.reason = "a soldier without its two attachments";
            return false;
        }
    }
    return true;
}

// Takes things down in reverse order of the start, dropping the borrowed pointers first. main
// calls it even when a filter left out both visual benchmarks; layer is then false and only the
// model scene is stopped.
void StopVisuals(VisualScene& scene)
{
    scene.visuals.clear();
    if (scene.layer)
    {
        SimVis::Shutdown();
        SimVis::UnloadCommandDatabases();
    }
    StopModelScene(kAliasSource, kGeneratedAliasSource);
}

void BM_AnimatorUpdate(benchmark::State& state)
{
    VisualScene* scene = StartedScene(state, g_visuals, &StartVisuals);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        for (AnimatorVisual* visual : scene->visuals)
        {
            visual->Update(kFrame, false);
        }
    }
}
BENCHMARK(BM_AnimatorUpdate)->Unit(benchmark::kMillisecond);

void BM_PlainInstanceLoop(benchmark::State& state)
{
    VisualScene* scene = StartedScene(state, g_visuals, &StartVisuals);
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        for (const AnimatorVisual* visual : scene->visuals)
        {
            for (size_t i = 0; i < visual->GetAttachmentCount(); ++i)
            {
                // Reaches the model instances directly, without the visual's own Update, but with
                // the same time step. What BM_AnimatorUpdate takes beyond this loop is the cost of
                // the visual layer.
                visual->GetAttachment(i).GetModelInstance().Update(kFrame, true);
            }
        }
    }
}
BENCHMARK(BM_PlainInstanceLoop)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("dca, 50 conditions", "a change through the dependency index",
                        "BM_IndexedChange", "evaluating all 50 on the change",
                        "BM_EvaluateAllOnChange");
    // The goals are speed factors turned into time ratios: 5 times as fast is 1 / 5 = 0.2, and 1.5
    // times as fast is 1 / 1.5, about 0.67.
    std::printf("dca, 50 conditions: goal: the index 5.0 times as fast (a ratio of 0.2 or less)\n");
    reporter.PrintRatio("dca, 100000 actions", "the pooled instances", "BM_PooledActions",
                        "new and delete", "BM_NewDeleteActions");
    std::printf(
        "dca, 100000 actions: goal: the pool 1.5 times as fast (a ratio of 0.67 or less)\n");
    reporter.PrintRatio("dca, 1000 visuals of two attachments", "the animator update",
                        "BM_AnimatorUpdate", "a plain loop advancing the same model instances",
                        "BM_PlainInstanceLoop", 2.0);
    // Needed here because VisualScene has no destructor that would stop the layer at exit.
    StopVisuals(g_visuals);
    benchmark::Shutdown();
    return 0;
}
