// Effects that play, over the null device with the effect manager running (its texture pack in
// use): 10,000 ring particles stepped and batched in one frame beside a plain loop writing the
// same 96-byte vertices into a vector (goal: within 3 times as long), and the batches of one
// frame of 1,000 objects whose shaders share a batch under the pack (alpha and additive) against
// 1,000 whose shaders do not (additive and multiply), the counts printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/math/matrix.h"
#include "engine/prismel/offscreenstart.h"
#include "fxplay/effectplayer.h"
#include "ratioreporter.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxrendercontext.h"
#include "shared/fx/fxring.h"
#include "shared/fx/fxshader.h"

namespace
{
constexpr int32_t kRingCount = 10000;
constexpr int32_t kBatchObjects = 1000;
constexpr int32_t kVerticesPerRing = 4;

// The null device, the sample data as "DATA" and the effect manager over its effects.
class EffectBench
{
public:
    EffectBench()
    {
        std::string reason;
        pm::StartOffscreenDevice(false, 320, 200, reason);
        fs::FilePath::AddAlias("DATA", "bench-fxplay", AFL2_SAMPLE_DATA, 0);
        std::string error;
        m_started = m_player.Start(error);
        if (!m_started)
        {
            std::fprintf(stderr, "bench_fxplay: %s\n", error.c_str());
        }
        FXMemory::Publish(&m_pool);
    }
    ~EffectBench()
    {
        m_rings.clear();
        FXMemory::Publish(nullptr);
        m_types.clear();
    }
    EffectBench(const EffectBench&) = delete;
    EffectBench& operator=(const EffectBench&) = delete;

    bool Started() const { return m_started; }

    // A long-lived unlit ring type of the blend mode's default shader.
    FXRingType* RingType(int32_t blendMode)
    {
        auto* type = FXType::Create<FXRingType>(FXManager::Instance()->GetTypeMemory(),
                                                Dictionary::Instance().GetKey("bench_ring"));
        m_types.emplace_back(type);
        type->m_duration = 1000.0f;
        type->m_lighting = FXRingType::kLightingNone;
        type->PostLoad();
        type->SetShader(FXShader::CreateDefault(blendMode, 0));
        type->Prepare();
        return type;
    }
    // Rings of the types in turn, on a grid.
    void MakeRings(const std::vector<FXRingType*>& types, int32_t count)
    {
        m_rings.clear();
        for (int32_t i = 0; i < count; ++i)
        {
            FXObject* ring =
                types[static_cast<size_t>(i) % types.size()]->CreateObject(nullptr, kFXLodHigh);
            if (ring == nullptr)
            {
                break;
            }
            Math::Matrix43f transform;
            transform.SetRow(3, {static_cast<float>(i % 100), 0.0f, static_cast<float>(i / 100)});
            ring->SetTransform(transform);
            ring->Reset();
            m_rings.emplace_back(ring);
        }
    }
    // One frame: every ring stepped and drawn into the batch, the batch closed.
    void Frame(bool step)
    {
        FXBatchRenderer& renderer = *FXBatchRenderer::Instance();
        renderer.BeginFrame();
        FXRenderContext context;
        for (const std::unique_ptr<FXObject>& ring : m_rings)
        {
            if (step)
            {
                ring->Update(fxplay::kFrameSeconds, false);
            }
            ring->Render(context);
        }
        renderer.End();
    }
    size_t RingCount() const { return m_rings.size(); }

private:
    struct ObjectDelete
    {
        void operator()(FXObject* object) const { delete object; }
    };
    fxplay::EffectPlayer m_player{nullptr};
    bool m_started = false;
    FXMemory m_pool{kRingCount + 16};
    std::vector<FXPtr<FXType>> m_types;
    std::vector<std::unique_ptr<FXObject>> m_rings;
};

EffectBench& Bench()
{
    static EffectBench bench;
    return bench;
}

void BM_RingParticlesFrame(benchmark::State& state)
{
    EffectBench& bench = Bench();
    if (!bench.Started())
    {
        state.SkipWithError("the effect manager does not start");
        return;
    }
    bench.MakeRings({bench.RingType(kFXBlendAdditive)}, kRingCount);
    for (auto _ : state)
    {
        bench.Frame(true);
        benchmark::DoNotOptimize(FXBatchRenderer::Instance()->GetTriangles());
    }
    state.counters["rings"] = static_cast<double>(bench.RingCount());
    state.counters["batches"] = static_cast<double>(FXBatchRenderer::Instance()->GetBatches());
    state.counters["triangles"] = static_cast<double>(FXBatchRenderer::Instance()->GetTriangles());
}
BENCHMARK(BM_RingParticlesFrame)->Unit(benchmark::kMicrosecond);

// The same vertices written by a plain loop: four corners of each ring into one vector.
void BM_PlainVertexLoop(benchmark::State& state)
{
    std::vector<FXVertex> vertices(static_cast<size_t>(kRingCount * kVerticesPerRing));
    float age = 0.0f;
    for (auto _ : state)
    {
        age += fxplay::kFrameSeconds;
        for (int32_t i = 0; i < kRingCount; ++i)
        {
            const Math::Vector3f centre{static_cast<float>(i % 100), 0.0f,
                                        static_cast<float>(i / 100)};
            for (int32_t corner = 0; corner < kVerticesPerRing; ++corner)
            {
                FXVertex& v = vertices[static_cast<size_t>(i * kVerticesPerRing + corner)];
                const float u = static_cast<float>(corner & 1);
                const float w = static_cast<float>(corner >> 1);
                v.position = centre + Math::Vector3f{u - 0.5f, 0.0f, w - 0.5f} * age;
                v.normal = {0.0f, 1.0f, 0.0f};
                v.colour = 0xFFFFFFFFu;
                v.u = u;
                v.v = w;
                v.rect[2] = 1.0f;
                v.rect[3] = 1.0f;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainVertexLoop)->Unit(benchmark::kMicrosecond);

// Batches of one frame of 1,000 objects of two shaders in turn.
void BatchesOfTwoShaders(benchmark::State& state, int32_t first, int32_t second)
{
    EffectBench& bench = Bench();
    if (!bench.Started())
    {
        state.SkipWithError("the effect manager does not start");
        return;
    }
    bench.MakeRings({bench.RingType(first), bench.RingType(second)}, kBatchObjects);
    bench.Frame(true);  // the rings grow from nothing: one step gives them a size
    for (auto _ : state)
    {
        bench.Frame(false);
    }
    state.counters["objects"] = static_cast<double>(bench.RingCount());
    state.counters["batches"] = static_cast<double>(FXBatchRenderer::Instance()->GetBatches());
}

void BM_BatchesPackable(benchmark::State& state)
{
    BatchesOfTwoShaders(state, kFXBlendAlpha, kFXBlendAdditive);
}
BENCHMARK(BM_BatchesPackable)->Unit(benchmark::kMicrosecond);

void BM_BatchesMixed(benchmark::State& state)
{
    BatchesOfTwoShaders(state, kFXBlendAdditive, kFXBlendMultiply);
}
BENCHMARK(BM_BatchesMixed)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("effects, 10,000 ring particles", "stepping and batching them",
                        "BM_RingParticlesFrame", "a plain loop writing the same vertices",
                        "BM_PlainVertexLoop", 3.0);
    benchmark::Shutdown();
    return 0;
}
