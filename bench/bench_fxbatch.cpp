// The batch renderer beside a reference in the same run: 10,000 quads of 96-byte effect
// vertices written through it over no device (batched, flushed and counted as over a device)
// beside a plain loop writing the same vertices and indices into vectors. The ratio is printed,
// never asserted (goal: within 3 times).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <vector>

#include "ratioreporter.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxshader.h"

namespace
{
constexpr int kQuads = 10000;
constexpr uint16_t kQuadIndices[6] = {0, 1, 2, 2, 1, 3};

// The four corners of quad i, as an effect writes a billboard.
void MakeQuad(int i, FXVertex (&quad)[4])
{
    const auto x = static_cast<float>(i % 100);
    const auto z = static_cast<float>(i / 100);
    for (int corner = 0; corner < 4; ++corner)
    {
        FXVertex& v = quad[corner];
        v.position = {x + static_cast<float>(corner & 1), 1.0f,
                      z + static_cast<float>(corner >> 1)};
        v.normal = {0.0f, 1.0f, 0.0f};
        v.colour = 0x80FFFFFFu;
        v.u = static_cast<float>(corner & 1);
        v.v = static_cast<float>(corner >> 1);
        v.blend[0] = 1.0f;
        v.blend[1] = -1.0f;
        v.tile[0] = v.tile[1] = 1.0f;
        v.rect[2] = v.rect[3] = 1.0f;
    }
}

void BM_BatchRendererQuads(benchmark::State& state)
{
    FXBatchRenderer renderer;
    FXPtr<FXShader> shader = new FXShader(Dictionary::Instance().GetKey("fxshader_alpha"));
    FXVertex quad[4];
    for (auto _ : state)
    {
        renderer.BeginFrame();
        renderer.SetShader(shader.Get());
        for (int i = 0; i < kQuads; ++i)
        {
            MakeQuad(i, quad);
            renderer.AddPrimitives(6, quad, 4, kQuadIndices);
        }
        renderer.End();
        benchmark::DoNotOptimize(renderer.GetTriangles());
    }
    state.counters["batches"] = renderer.GetBatches();
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_BatchRendererQuads);

void BM_VectorQuads(benchmark::State& state)
{
    std::vector<FXVertex> vertices;
    std::vector<uint16_t> indices;
    vertices.reserve(4 * kQuads);
    indices.reserve(6 * kQuads);
    FXVertex quad[4];
    for (auto _ : state)
    {
        vertices.clear();
        indices.clear();
        for (int i = 0; i < kQuads; ++i)
        {
            MakeQuad(i, quad);
            const auto base = static_cast<uint16_t>(vertices.size());
            for (uint16_t index : kQuadIndices)
                indices.push_back(static_cast<uint16_t>(base + index));
            vertices.insert(vertices.end(), quad, quad + 4);
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kQuads);
}
BENCHMARK(BM_VectorQuads);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("fx batch", "10,000 quads through the batch renderer",
                        "BM_BatchRendererQuads", "a plain loop writing them into vectors",
                        "BM_VectorQuads", 3.0);
    benchmark::Shutdown();
    return 0;
}
