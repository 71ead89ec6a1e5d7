// What the visual side costs a frame, each beside a plain reference in the same run:
// - the animator update of N actors (200, 1,000, 5,000): a Tessar job issues a step's records
//   (an interpolated transform per actor, as a step issues them), the queue is handed over and
//   executed into AnimatorDispatchExecutor, the update list steps every VisBehaviour, and each
//   behaviour's Update runs at three fractions of the step (0.25, 0.5, 0.75); beside a plain
//   loop blending the same two transforms per actor with the same lerp and slerp. Goal: within
//   3 times the plain loop.
// - Viz::Manager::Update with 10,000 objects and four views, beside a brute-force
//   FrustumIntersectsBox of every object against every view: both must find the same objects in
//   view (printed), and the manager's update must be at least 3 times faster.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/math/frustumtests.h"
#include "engine/math/matrix.h"
#include "engine/math/quaternion.h"
#include "engine/math/rotation.h"
#include "engine/math/shapes.h"
#include "engine/tessar/scheduler.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/resource/warehouse.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatorblueprint.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/vizmanager.h"
#include "game/viz/vizview.h"
#include "ratioreporter.h"

namespace
{
constexpr float kFractions[] = {0.25f, 0.5f, 0.75f};
constexpr float kFrameSeconds = 1.0f / 30.0f;

// A turn of `angle` radians about Y at (x, 0, z).
Math::Matrix43f Placed(float angle, float x, float z)
{
    Math::Matrix43f m;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    m.SetRow(0, {c, 0.0f, -s});
    m.SetRow(1, {0.0f, 1.0f, 0.0f});
    m.SetRow(2, {s, 0.0f, c});
    m.SetRow(3, {x, 0.0f, z});
    return m;
}

// The two places each actor steps between, alternately.
struct Walkers
{
    explicit Walkers(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            const float x = static_cast<float>(i % 100) * 2.0f;
            const float z = static_cast<float>(i / 100) * 2.0f;
            from.push_back(Placed(0.01f * static_cast<float>(i), x, z));
            to.push_back(Placed(0.01f * static_cast<float>(i) + 0.2f, x + 0.3f, z + 0.1f));
        }
    }
    const Math::Matrix43f& At(int step, size_t i) const { return step % 2 == 0 ? to[i] : from[i]; }
    std::vector<Math::Matrix43f> from;
    std::vector<Math::Matrix43f> to;
};

// The blend the behaviour shows between two steps: lerp of the position, slerp of the rotation.
Math::Matrix43f Blend(const Math::Matrix43f& a, const Math::Matrix43f& b, float t)
{
    const Math::Quaternionf q0 = Math::QuaternionFromMatrix(a.Get33());
    const Math::Quaternionf q1 = Math::QuaternionFromMatrix(b.Get33());
    Math::Quaternionf rotation;
    Math::QuaternionSlerp(rotation, q0, q1, t);
    return Math::Matrix43FromQuaternion(rotation, Math::Lerp(a.Row(3), b.Row(3), t));
}

// The visual side of N actors: the manager with the art factory, the executor with a visual
// and a behaviour per actor, and a scheduler for the step's job.
struct AnimatorScene
{
    explicit AnimatorScene(int count) : walkers(count)
    {
        Viz::Manager::Initialize();
        Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                                  AnimatorVisualFactory::kPrefix);
        Tessar::Scheduler::Create(2);
        AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
        dispatch.Clear();
        for (int i = 0; i < count; ++i)
        {
            const uint32_t id = static_cast<uint32_t>(i + 1);
            dispatch.VisualCreate(id, "art\\troops\\walker", walkers.from[static_cast<size_t>(i)],
                                  true, {0.5f, 1.0f, 0.5f});
            dispatch.PreFirstSimulate(id, 0.125f);
        }
        dispatch.Flush(executor);
        for (int i = 0; i < count; ++i)
        {
            Visual* visual = executor.FindVisual(static_cast<uint32_t>(i + 1));
            behaviours.push_back(visual != nullptr ? visual->GetBehaviour() : nullptr);
        }
    }
    ~AnimatorScene()
    {
        AnimatorDispatch::Instance().Clear();
        Tessar::Scheduler::Destroy();
        behaviours.clear();
        Viz::Manager::Shutdown();
    }
    AnimatorScene(const AnimatorScene&) = delete;
    AnimatorScene& operator=(const AnimatorScene&) = delete;

    // One step's records from a job, their execution, the step of the behaviours and three
    // frames.
    void Step(int step)
    {
        AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
        Tessar::Scheduler* scheduler = Tessar::Scheduler::GetInstance();
        const Tessar::JobHandle job = scheduler->Schedule(
            [this, step, &dispatch]
            {
                for (size_t i = 0; i < behaviours.size(); ++i)
                {
                    dispatch.SetTransform(static_cast<uint32_t>(i + 1), walkers.At(step, i), true,
                                          1.0f);
                }
            });
        scheduler->Wait(job);
        dispatch.HandOver();
        dispatch.Execute(executor);
        VisBehaviourUpdateList& list = executor.GetUpdateList();
        list.MarkNewFrame();
        list.ProcessNewFrame();
        for (float fraction : kFractions)
        {
            list.SetFraction(fraction);
            for (Visual::Behaviour* behaviour : behaviours)
            {
                behaviour->Update(kFrameSeconds);
            }
        }
    }

    Walkers walkers;
    AnimatorDispatchExecutor executor;
    std::vector<Visual::Behaviour*> behaviours;
};

void BM_AnimatorUpdate(benchmark::State& state)
{
    AnimatorScene scene(static_cast<int>(state.range(0)));
    if (std::count(scene.behaviours.begin(), scene.behaviours.end(), nullptr) != 0)
    {
        state.SkipWithError("a visual was not made");
        return;
    }
    int step = 0;
    for (auto _ : state)
    {
        scene.Step(++step);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AnimatorUpdate)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

void BM_PlainBlend(benchmark::State& state)
{
    const Walkers walkers(static_cast<int>(state.range(0)));
    std::vector<Math::Matrix43f> previous(walkers.from);
    std::vector<Math::Matrix43f> current(walkers.from);
    std::vector<Math::Matrix43f> shown(walkers.from.size());
    int step = 0;
    for (auto _ : state)
    {
        ++step;
        for (size_t i = 0; i < shown.size(); ++i)
        {
            previous[i] = current[i];
            current[i] = walkers.At(step, i);
        }
        for (float fraction : kFractions)
        {
            for (size_t i = 0; i < shown.size(); ++i)
            {
                shown[i] = Blend(previous[i], current[i], fraction);
            }
            benchmark::DoNotOptimize(shown.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainBlend)->Arg(200)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A world view whose camera stands at `position` and looks along `forward` (on the ground).
class BenchView final : public Viz::View
{
public:
    BenchView(const Math::Vector3f& position, const Math::Vector3f& forward)
    {
        Math::Matrix4f transform;
        const Math::Vector3f up{0.0f, 1.0f, 0.0f};
        const Math::Vector3f right{forward.z, 0.0f, -forward.x};
        transform.SetRow3(0, right);
        transform.SetRow3(1, up);
        transform.SetRow3(2, forward);
        transform.SetRow3(3, position);
        m_camera.SetNearFarDistances(1.0f, 120.0f);
        m_camera.SetFOV(0.8f);
        m_camera.SetTransform(transform);
    }
    const Math::Camera& GetCamera() const override { return m_camera; }
    void SetRenderTarget(Viz::RenderTarget* /*target*/) override {}
    void SetDepthStencil(Viz::DepthStencil* /*surface*/) override {}
    void BeginRender() override {}
    void Render(Viz::ViewRenderLists& /*lists*/) override {}
    bool EndRender() override { return true; }
    int32_t GetViewClass() const override { return Viz::kWorldView; }

private:
    Math::Camera m_camera;
};

constexpr int kVizObjects = 10000;
constexpr float kMapSize = 1000.0f;

// 10,000 animator visuals on a 1 km square, four views looking in from its sides.
struct VizScene
{
    VizScene()
    {
        Viz::Manager::Initialize();
        Viz::Manager& viz = *Viz::Manager::Instance();
        viz.RegisterFactory(new AnimatorVisualFactory(), AnimatorVisualFactory::kPrefix);
        const int side = 100;
        for (int i = 0; i < kVizObjects; ++i)
        {
            const float x = (static_cast<float>(i % side) + 0.5f) * kMapSize / side - kMapSize / 2;
            const float z = (static_cast<float>(i / side) + 0.5f) * kMapSize / side - kMapSize / 2;
            Math::Matrix43f at = Placed(0.0f, x, z);
            objects.push_back(viz.CreateObject("art\\props\\crate", &at, 0));
        }
        const float edge = kMapSize / 2;
        views.push_back(std::make_unique<BenchView>(Math::Vector3f{0.0f, 5.0f, -edge},
                                                    Math::Vector3f{0.0f, 0.0f, 1.0f}));
        views.push_back(std::make_unique<BenchView>(Math::Vector3f{0.0f, 5.0f, edge},
                                                    Math::Vector3f{0.0f, 0.0f, -1.0f}));
        views.push_back(std::make_unique<BenchView>(Math::Vector3f{-edge, 5.0f, 0.0f},
                                                    Math::Vector3f{1.0f, 0.0f, 0.0f}));
        views.push_back(std::make_unique<BenchView>(Math::Vector3f{edge, 5.0f, 0.0f},
                                                    Math::Vector3f{-1.0f, 0.0f, 0.0f}));
        for (const auto& view : views)
        {
            viz.AddView(view.get());
        }
        viz.Update(kFrameSeconds);
    }
    ~VizScene()
    {
        Viz::Manager& viz = *Viz::Manager::Instance();
        for (const auto& view : views)
        {
            viz.RemoveView(view.get());
        }
        Viz::Manager::Shutdown();
    }
    VizScene(const VizScene&) = delete;
    VizScene& operator=(const VizScene&) = delete;

    // The objects whose bounds meet any view's frustum, sorted.
    std::vector<Viz::Object*> BruteForceInView() const
    {
        std::vector<Viz::Object*> found;
        for (const auto& view : views)
        {
            const Math::Frustum& frustum = view->GetFrustum();
            for (Viz::Object* object : objects)
            {
                if (Math::FrustumIntersectsBox(frustum, object->GetBounds()))
                {
                    found.push_back(object);
                }
            }
        }
        std::sort(found.begin(), found.end());
        found.erase(std::unique(found.begin(), found.end()), found.end());
        return found;
    }

    std::vector<Viz::Object*> objects;
    std::vector<std::unique_ptr<BenchView>> views;
};

size_t g_managerInView = 0;
size_t g_bruteInView = 0;
bool g_sameInView = false;

void BM_VizManagerUpdate(benchmark::State& state)
{
    VizScene scene;
    Viz::Manager& viz = *Viz::Manager::Instance();
    for (auto _ : state)
    {
        viz.Update(kFrameSeconds);
    }
    std::vector<Viz::Object*> inView = viz.GetObjectsInView();
    std::sort(inView.begin(), inView.end());
    const std::vector<Viz::Object*> brute = scene.BruteForceInView();
    g_managerInView = inView.size();
    g_bruteInView = brute.size();
    g_sameInView = inView == brute;
}
BENCHMARK(BM_VizManagerUpdate)->Unit(benchmark::kMicrosecond);

void BM_BruteForceFrustum(benchmark::State& state)
{
    VizScene scene;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(scene.BruteForceInView());
    }
}
BENCHMARK(BM_BruteForceFrustum)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // The visuals' blueprints, without models (their bounds are the points they stand at).
    std::vector<Inv::RefBase> blueprints;
    for (const char* name : {"art\\troops\\walker", "art\\props\\crate"})
    {
        auto* blueprint = new AnimatorBlueprint();
        blueprint->SetName(name);
        blueprints.emplace_back(
            Inv::Warehouse::Instance().AddResource(blueprint, GetAnimatorBlueprintType()));
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    for (const char* n : {"200", "1000", "5000"})
    {
        const std::string prefix = std::string("animator dispatch, ") + n + " actors";
        reporter.PrintRatio(
            prefix.c_str(), "the animator update", std::string("BM_AnimatorUpdate/") + n,
            "a plain blend of the same transforms", std::string("BM_PlainBlend/") + n, 3.0);
    }
    std::printf(
        "viz update: the same objects in view as the brute force: %s (%zu, brute force "
        "%zu of %d)\n",
        g_sameInView ? "yes" : "no", g_managerInView, g_bruteInView, kVizObjects);
    const double update = reporter.Time("BM_VizManagerUpdate");
    const double brute = reporter.Time("BM_BruteForceFrustum");
    if (update > 0.0 && brute > 0.0)
    {
        std::printf(
            "viz update: Viz::Manager::Update is %.2f times as fast as a brute-force "
            "FrustumIntersectsBox over all objects (goal: at least 3.0)\n",
            brute / update);
    }
    benchmark::Shutdown();
    return g_sameInView ? 0 : 1;
}
