// The animator command functions' per-frame work, each timed beside a reference in the same
// run. Sound bindings: 512 playing sounds following their markers on one visual (position,
// orientation, velocity, fog fade and controls), beside a plain loop copying the same marker
// positions. The counter "ratio_bindings_over_copy" is the bindings' time over the copy's (goal:
// at most 2).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/pooledcontainer.h"
#include "game/simvis/animatordcacontext.h"
#include "game/simvis/animatorvisual.h"
#include "game/simvis/commandfunctions/soundcommandfunctions.h"

namespace
{
constexpr int32_t kBindings = 512;

// A visual whose marker i stands at positions[i].
class ManyMarkers final : public AnimatorVisual
{
public:
    ManyMarkers()
        : AnimatorVisual(-1, Inv::RefBase(), Math::Matrix43f::Identity(), 1u), positions(kBindings)
    {
    }
    int32_t FindMarker(const char* /*name*/) const override { return 0; }
    [[gnu::noinline]] bool GetMarkerTransform(int32_t handle, Math::Matrix43f& out) const override
    {
        if (handle < 0 || handle >= kBindings)
        {
            return false;
        }
        out = Math::Matrix43f::Identity();
        out.SetRow(3, positions[static_cast<size_t>(handle)]);
        return true;
    }
    std::vector<Math::Vector3f> positions;
};

void Move(ManyMarkers& visual, int frame)
{
    for (int32_t i = 0; i < kBindings; ++i)
    {
        visual.positions[static_cast<size_t>(i)] = {
            static_cast<float>(i), static_cast<float>(frame % 7), static_cast<float>(frame)};
    }
}

void BM_SoundBindingsBesidePositionCopy(benchmark::State& state)
{
    murmel::AudioDriver::Create()->init(false, 44100, 80, 16, 2, 0, 0);
    murmel::startup(murmel::Setup{});
    murmel::defineSound("bench_loop", {true, {"sound_fow", "Velocity", "rpm"}});
    ManyMarkers visual;
    AnimatorDCAContext& context = visual.GetDCAContext();
    std::vector<SimVis::SoundUpdate*> bindings;
    for (int32_t i = 0; i < kBindings; ++i)
    {
        murmel::PooledHandle handle;
        murmel::play("bench_loop", murmel::Vector3{}, handle, 1);
        bindings.push_back(new SimVis::SoundUpdate(i, handle, {}, 0));
    }
    std::vector<Math::Vector3f> copied(kBindings);
    double bindingSeconds = 0.0;
    double copySeconds = 0.0;
    bool bindingsFirst = true;
    int frame = 0;
    for (auto _ : state)
    {
        Move(visual, ++frame);
        for (int turn = 0; turn < 2; ++turn)
        {
            const auto t0 = std::chrono::steady_clock::now();
            if ((turn == 0) == bindingsFirst)
            {
                for (SimVis::SoundUpdate* binding : bindings)
                {
                    benchmark::DoNotOptimize(binding->Update(context, 1.0f / 30.0f));
                }
                bindingSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
            else
            {
                Math::Matrix43f marker;
                for (int32_t i = 0; i < kBindings; ++i)
                {
                    if (visual.GetMarkerTransform(i, marker))
                    {
                        copied[static_cast<size_t>(i)] = marker.Row(3);
                    }
                }
                copySeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            }
        }
        bindingsFirst = !bindingsFirst;
        benchmark::ClobberMemory();
    }
    state.counters["ratio_bindings_over_copy"] = bindingSeconds / std::max(copySeconds, 1e-12);
    state.SetItemsProcessed(state.iterations() * kBindings);
    for (SimVis::SoundUpdate* binding : bindings)
    {
        delete binding;
    }
    murmel::shutdown();
    murmel::AudioDriver::Release();
}
BENCHMARK(BM_SoundBindingsBesidePositionCopy)->Unit(benchmark::kMicrosecond);
}  // namespace
