// The world decorators and the ground markers.
// - Placement: 200 and 1,000 decorators over units spread before the camera, each given its
//   sort depth from its unit (the squared camera distance) and its viewport by projection
//   through the current camera, then sorted farthest first as the decorator layer draws them
//   (std::stable_sort on the depths), beside std::stable_sort of the same depths alone.
//   Goal: at most twice the sort alone.
// - Ring merging: one update of a set of 50 overlapping selection rings (the rings checked,
//   sorted along x and each tested against the later ones until they stand beyond reach),
//   beside a naive cut of every pair of the same rings in the set's order, which reads the
//   rings' current positions through the same visual links. Both give the same arcs, checked
//   once before the run. Goal: the set's update at most the naive cut's time.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/math/basis.h"
#include "engine/math/camera.h"
#include "game/gamemod/simulation/propertybags/uiselectionbag.h"
#include "game/gamemodui/decorators/decorator.h"
#include "game/gamemodui/panels/selectionrings.h"
#include "game/gamemodui/testvisual.h"
#include "game/gamemodui/uianimator.h"
#include "game/simvis/visbehaviour.h"
#include "kits/gfx/recordingmovieview.h"
#include "ratioreporter.h"
#include "shared/renderanim/cameramanager.h"

namespace
{
constexpr int32_t kRings = 50;
constexpr float kTwoPi = 6.2831855f;

// 50 rings of radius 1.5 to 3 in a 40 by 12 strip: each overlaps a handful of others, as a
// selected company does.
class Crowd
{
public:
    Crowd()
    {
        m_style.colour = Math::Colour{255, 255, 255, 255};
        uint32_t seed = 2027u;
        const auto next = [&seed](float range)
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f * range;
        };
        for (int32_t i = 0; i < kRings; ++i)
        {
            auto visual = std::make_unique<uitest::TestVisual>(i);
            Math::Matrix43f transform;
            transform.SetRow(3, {next(40.0f), 0.0f, next(12.0f)});
            visual->SetTransform(transform);
            visual->SetUI(new UIAnimator(visual.get(), nullptr));
            visual->SetBehaviour(new VisBehaviour);
            set.SetRing(&m_style, visual.get(), 1.5f + next(1.5f));
            m_visuals.push_back(std::move(visual));
        }
        set.Update(0.0f);  // sorted along x from here on
        for (uint32_t i = 0; i < set.GetRingCount(); ++i)
        {
            naive.push_back(std::make_unique<SelectionRing>());
            naive.back()->radius = set.GetRing(i).radius;
            links.push_back(UIAnimator::Of(set.GetRing(i).visual.Get()));
        }
        centres.resize(links.size());
    }

    // Every pair in turn, from whole rings at their visuals' current positions.
    void CutNaively()
    {
        for (size_t i = 0; i < naive.size(); ++i)
        {
            naive[i]->arcs.clear();
            naive[i]->arcs.push_back({0.0f, kTwoPi, true});
            bool shown = false;
            const Math::Vector3f t = links[i]->GetTransform(shown).Row(3);
            centres[i] = {t.x, t.z};
        }
        for (size_t i = 0; i < naive.size(); ++i)
        {
            for (size_t j = i + 1; j < naive.size(); ++j)
            {
                const float s = naive[i]->radius + naive[j]->radius;
                const float dx = centres[i].x - centres[j].x;
                const float dz = centres[i].y - centres[j].y;
                if (dx * dx + dz * dz < s * s)
                {
                    SelectionRingSet::CutRings(*naive[i], centres[i], *naive[j], centres[j]);
                }
            }
        }
    }

    // The same enabled arcs, in the same order, on every ring.
    bool SameResults() const
    {
        for (uint32_t i = 0; i < set.GetRingCount(); ++i)
        {
            const SelectionRing& ours = set.GetRing(i);
            const SelectionRing& theirs = *naive[i];
            if (ours.arcs.size() != theirs.arcs.size())
            {
                return false;
            }
            for (size_t k = 0; k < ours.arcs.size(); ++k)
            {
                const SelectionArc& a = ours.arcs[k];
                const SelectionArc& b = theirs.arcs[k];
                if (a.start != b.start || a.end != b.end || a.enabled != b.enabled)
                {
                    return false;
                }
            }
        }
        return true;
    }

    SelectionRingSet set;
    std::vector<std::unique_ptr<SelectionRing>> naive;
    std::vector<const UIAnimator*> links;
    std::vector<Math::Vector2f> centres;

private:
    SelectionVisual m_style;
    std::vector<std::unique_ptr<uitest::TestVisual>> m_visuals;
};

Crowd& TheCrowd()
{
    static Crowd crowd;
    return crowd;
}

// A plate over a unit, on a recording view (no drawing).
class Plate final : public Decorator
{
public:
    Plate() : Decorator(NewView(), "plate") {}
    int32_t GetKind() const override { return 2; }

private:
    static GFxMovieView* NewView()
    {
        static GFxPtr<RecordingMovieDef> definition{
            GFxNew<RecordingMovieDef>("plate.uid", 120.0f, 40.0f)};
        return definition->CreateInstance(true);
    }
};

// Decorators over units scattered over 200 by 200 before the camera, in creation order.
class Plates
{
public:
    explicit Plates(int32_t count)
    {
        uint32_t seed = 77u + static_cast<uint32_t>(count);
        const auto next = [&seed](float range)
        {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / 16777216.0f * range;
        };
        for (int32_t i = 0; i < count; ++i)
        {
            auto entity = std::make_unique<Entity>(static_cast<uint32_t>(i + 1), nullptr);
            entity->SetPosition({next(200.0f) - 100.0f, 0.0f, next(200.0f) - 100.0f});
            auto plate = std::make_unique<Plate>();
            plate->SetTargetPosition(entity->GetPosition());
            order.push_back(plate.get());
            entities.push_back(std::move(entity));
            plates.push_back(std::move(plate));
        }
        depths.resize(order.size());
    }

    // The step's refresh and the frame's placement, then the layer's draw order.
    void Place()
    {
        for (size_t i = 0; i < plates.size(); ++i)
        {
            Decorator::RefreshFromEntity(*plates[i], *entities[i], nullptr, nullptr);
            plates[i]->UpdateViewport();
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const Decorator* a, const Decorator* b)
                         { return a->GetDepth() > b->GetDepth(); });
    }

    // The same depths, sorted alone.
    void SortDepths()
    {
        for (size_t i = 0; i < plates.size(); ++i)
        {
            depths[i] = plates[i]->GetDepth();
        }
        std::stable_sort(depths.begin(), depths.end(), [](float a, float b) { return a > b; });
    }

    std::vector<std::unique_ptr<Entity>> entities;
    std::vector<std::unique_ptr<Plate>> plates;
    std::vector<Decorator*> order;
    std::vector<float> depths;
};

Plates& ThePlates(int32_t count)
{
    static Plates few(200);
    static Plates many(1000);
    return count == 200 ? few : many;
}

void BM_DecoratorPlacement(benchmark::State& state)
{
    Plates& plates = ThePlates(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
    {
        plates.Place();
        benchmark::DoNotOptimize(plates.order.data());
    }
}
BENCHMARK(BM_DecoratorPlacement)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_DepthSortAlone(benchmark::State& state)
{
    Plates& plates = ThePlates(static_cast<int32_t>(state.range(0)));
    for (auto _ : state)
    {
        plates.SortDepths();
        benchmark::DoNotOptimize(plates.depths.data());
    }
}
BENCHMARK(BM_DepthSortAlone)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_RingSetUpdate(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    for (auto _ : state)
    {
        crowd.set.Update(0.016f);
        benchmark::DoNotOptimize(crowd.set.GetRing(0).arcs.data());
    }
}
BENCHMARK(BM_RingSetUpdate)->Unit(benchmark::kMicrosecond);

void BM_NaiveAllPairsCut(benchmark::State& state)
{
    Crowd& crowd = TheCrowd();
    for (auto _ : state)
    {
        crowd.CutNaively();
        benchmark::DoNotOptimize(crowd.naive[0]->arcs.data());
    }
}
BENCHMARK(BM_NaiveAllPairsCut)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    ra::CameraManager::Create();
    Math::Camera camera;
    camera.SetTransform(
        Math::Matrix4LookAt({0.0f, 0.0f, 0.0f}, {0.0f, 60.0f, -90.0f}, {0.0f, 1.0f, 0.0f}));
    ra::CameraManager::Instance()->PushCamera(&camera);
    Crowd& crowd = TheCrowd();
    crowd.set.Update(0.0f);
    crowd.CutNaively();
    std::printf("ring merging, %d overlapping rings: equal results: %s\n", kRings,
                crowd.SameResults() ? "yes" : "NO");
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("ring merging, %d overlapping rings: set update %.2f us, naive all-pairs %.2f us\n",
                kRings, reporter.Time("BM_RingSetUpdate"), reporter.Time("BM_NaiveAllPairsCut"));
    reporter.PrintRatio("ring merging", "the ring set's update", "BM_RingSetUpdate",
                        "the naive all-pairs arc cut", "BM_NaiveAllPairsCut", 1.0);
    for (const char* count : {"200", "1000"})
    {
        const std::string prefix = std::string("decorator placement, ") + count + " decorators";
        reporter.PrintRatio(prefix.c_str(), "placement and depth sort",
                            std::string("BM_DecoratorPlacement/") + count,
                            "std::stable_sort of the depths alone",
                            std::string("BM_DepthSortAlone/") + count, 2.0);
    }
    benchmark::Shutdown();
    ra::CameraManager::Instance()->PopCamera(&camera);
    ra::CameraManager::Destroy();
    return 0;
}
