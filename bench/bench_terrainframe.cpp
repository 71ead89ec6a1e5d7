// The ground of ash_fields drawn through OpenGL (llvmpipe) at 1280 x 720 as terrainshot draws
// it: the frame's clear and read-back alone, then with the world view (pass 0), with the water,
// and with both. Each iteration reads the frame back, so the device has finished its work.
// Skipped without an EGL device.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <memory>
#include <string>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/shaderglobals.h"
#include "game/dirt/terrain.h"
#include "terrainshot/groundscene.h"

namespace
{
// The device and the scene for one benchmark.
class FrameScene
{
public:
    bool Start(std::string& reason)
    {
        setenv("LP_NUM_THREADS", "2", 0);
        static const bool mounted = terrainshot::MountData(AFL2_SAMPLE_DATA, AFL2_GENERATED_DATA);
        if (!mounted)
        {
            reason = "the data cannot be mounted";
            return false;
        }
        std::unique_ptr<Dirt::Terrain> terrain = terrainshot::LoadScenarioTerrain(
            std::string(AFL2_SAMPLE_DATA) + "/Maps/FreeForAll/ash_fields.scenario", reason);
        if (terrain == nullptr ||
            !pm::StartOffscreenDevice(true, terrainshot::kWidth, terrainshot::kHeight, reason))
        {
            return false;
        }
        m_started = true;
        scene =
            std::make_unique<terrainshot::GroundScene>(std::move(terrain), *pm::Device::Instance());
        return true;
    }
    ~FrameScene()
    {
        scene.reset();
        if (m_started)
        {
            pm::Device::Shutdown();
            pm::ShaderGlobals::Reset();
        }
    }

    std::unique_ptr<terrainshot::GroundScene> scene;

private:
    bool m_started = false;
};

void DrawFrames(benchmark::State& state, uint32_t passes)
{
    FrameScene frames;
    std::string reason;
    if (!frames.Start(reason))
    {
        state.SkipWithError(reason.c_str());
        return;
    }
    const Math::Camera camera =
        terrainshot::MakeCamera(terrainshot::kDefaultEye, terrainshot::kDefaultTarget);
    terrainshot::Frame frame;
    for (auto _ : state)
    {
        if (!frames.scene->Draw(camera, frame, passes))
        {
            state.SkipWithError("the frame was not drawn or not read back");
            return;
        }
        benchmark::DoNotOptimize(frame.pixels.data());
    }
    state.counters["chunks"] = frames.scene->GetChunksDrawn();
    state.counters["water"] = frames.scene->GetWaterChunksDrawn();
}

void BM_ClearAndReadBack(benchmark::State& state)
{
    DrawFrames(state, 0);
}
BENCHMARK(BM_ClearAndReadBack)->Unit(benchmark::kMillisecond);

void BM_WorldPass(benchmark::State& state)
{
    DrawFrames(state, terrainshot::GroundScene::kWorldPass);
}
BENCHMARK(BM_WorldPass)->Unit(benchmark::kMillisecond);

void BM_WaterPass(benchmark::State& state)
{
    DrawFrames(state, terrainshot::GroundScene::kWaterPass);
}
BENCHMARK(BM_WaterPass)->Unit(benchmark::kMillisecond);

void BM_GroundFrame(benchmark::State& state)
{
    DrawFrames(state, terrainshot::GroundScene::kWorldPass | terrainshot::GroundScene::kWaterPass);
}
BENCHMARK(BM_GroundFrame)->Unit(benchmark::kMillisecond);
}  // namespace
