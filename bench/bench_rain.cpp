// The rain of one frame: 8192 falling drops and 4096 splashes of three parts each moved,
// prepared and written into their vertex sets (no device: the CPU work alone), beside a memcpy
// of the same vertex bytes (goal: within 4 times as long).
#include <benchmark/benchmark.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/camera.h"
#include "engine/prismel/vertexbuffer.h"
#include "engine/util/random.h"
#include "ratioreporter.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/lightmanager.h"
#include "shared/renderanim/rainparticles.h"
#include "shared/renderanim/rainsplashmaker.h"

namespace
{
constexpr const char* kConfig = R"(
EmitterTileSize = 64
SplashEffects = { { name = "fx",
  billboard = { texture = "a", endSize = { 1, 1 } },
  billboardY = { texture = "a", endSize = { 1, 1 } },
  followsurface = { texture = "a", endSize = { 1, 1 } } } }
WeatherTypes = { { id = "rain1", displayName = "Rain" } }
MaterialID_Mappings = { { "default", { "fx" } } }
)";

// Drop and splash vertex bytes of one frame: 32768 x 28 and 49152 x 48.
constexpr size_t kFrameBytes = 32768u * 28u + 49152u * 48u;

struct RainFrame
{
    RainFrame()
    {
        LightManager::Create();
        const std::string path = "/tmp/bench_rain_splashes.lua";
        std::ofstream(path) << kConfig;
        ra::WeatherSettings& weather = atmosphere.GetData().weather;
        weather.weatherType = "rain1";
        weather.splashRate = 1000.0f;
        weather.splashLifetime = 100.0f;
        weather.rainRate = 8192.0f;
        weather.fallSpeedBias = 10.0f;
        splashes = std::make_unique<ra::RainSplashMaker>(random, path);
        splashes->SetAtmosphere(&atmosphere);
        for (int i = 0; i < 5; ++i)
        {
            splashes->Update(0.05f);
        }
        drops.Update(&atmosphere, 0.02f);
    }
    ~RainFrame()
    {
        splashes.reset();
        LightManager::Destroy();
    }
    // Moves the drops, re-queues and lands the splashes, writes both vertex sets.
    void Frame(const Math::Camera& camera)
    {
        drops.Update(&atmosphere, 0.02f);
        splashes->PrepareFrame(camera);
        const Dictionary::Key ground = Dictionary::Instance().GetKey("default");
        for (uint32_t i = 0; i < splashes->GetPendingCount(); ++i)
        {
            splashes->GetPendingPosition(i)[1] = 0.0f;
            splashes->SetPendingMaterial(i, ground);
        }
        drops.Render(&atmosphere, camera);
        splashes->Render(camera);
    }

    Random random{1};
    ra::Atmosphere atmosphere;
    ra::RainParticles drops{random};
    std::unique_ptr<ra::RainSplashMaker> splashes;
};

void BM_RainFrame(benchmark::State& state)
{
    RainFrame rain;
    Math::Camera camera;
    Math::Matrix4f transform;
    float x = 0.0f;
    for (auto _ : state)
    {
        x += 70.0f;  // a tile on each frame: every splash moves and is landed again
        transform.SetRow3(3, {x, 10.0f, 0.0f});
        camera.SetTransform(transform);
        rain.Frame(camera);
        benchmark::DoNotOptimize(rain.splashes->GetLastVertexCount());
    }
    state.counters["drops"] = static_cast<double>(rain.drops.GetDrops().size());
    state.counters["splash vertices"] = static_cast<double>(rain.splashes->GetLastVertexCount());
}
BENCHMARK(BM_RainFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpyVertexBytes(benchmark::State& state)
{
    std::vector<uint8_t> from(kFrameBytes, 1);
    std::vector<uint8_t> to(kFrameBytes);
    for (auto _ : state)
    {
        std::memcpy(to.data(), from.data(), kFrameBytes);
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_MemcpyVertexBytes)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("rain, 8192 drops and 4096 splashes", "preparing and writing them",
                        "BM_RainFrame", "a memcpy of the same vertex bytes", "BM_MemcpyVertexBytes",
                        4.0);
    benchmark::Shutdown();
    return 0;
}
