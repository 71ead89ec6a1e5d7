// A strip's ribbon on a 257 x 257 field of 8 x 8 chunks: the cross-section walk of a winding
// strip some 300 units long (two arc-length searches a cross-section) beside plain evaluations
// of its curve at as many evenly spaced parameters, and the pieces (the quads cut to every
// terrain triangle under them and lifted onto the ground) beside the walk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "game/dirt/heightaccessor.h"
#include "game/dirt/heightfield.h"
#include "game/dirt/heightfielddata.h"
#include "game/dirt/stripcurve.h"
#include "game/dirt/stripribbon.h"
#include "game/dirt/terraingrid.h"

namespace
{
constexpr uint32_t kSamples = 257;
constexpr uint32_t kChunks = 8;

struct Ground
{
    Ground()
    {
        grid.Build(kSamples, kSamples, kChunks, kChunks);
        data = Dirt::HeightFieldData::Flat(kSamples, kSamples, 1.0f);
        for (uint32_t r = 0; r < kSamples; ++r)
        {
            for (uint32_t c = 0; c < kSamples; ++c)
            {
                data.heights[c + r * kSamples] = 4.0f * std::sin(static_cast<float>(c) * 0.05f) +
                                                 3.0f * std::cos(static_cast<float>(r) * 0.07f);
            }
        }
        field = std::make_unique<Dirt::HeightFieldFlatImp>(&data);
    }

    Dirt::TerrainGrid grid;
    Dirt::HeightFieldData data;
    std::unique_ptr<Dirt::HeightFieldFlatImp> field;
};

// A road winding across the field.
Dirt::StripCurve Road()
{
    std::vector<Math::Vector2f> points;
    for (int i = 0; i < 12; ++i)
    {
        const float x = -110.0f + 20.0f * static_cast<float>(i);
        points.push_back({x, 40.0f * std::sin(static_cast<float>(i) * 0.9f)});
    }
    return Dirt::StripCurve(points, 4.0f);
}

const Dirt::StripColourKeys kFade{
    {0.0f, 0x00FFFFFF}, {0.05f, 0xFFFFFFFF}, {0.95f, 0xFFFFFFFF}, {1.0f, 0x00FFFFFF}};
const Dirt::RibbonSettings kSettings{false, false, 1.0f / 16.0f, 1.0f / 128.0f, 1.0f / 128.0f};

void BM_RibbonCrossSections(benchmark::State& state)
{
    const Dirt::StripCurve curve = Road();
    Dirt::StripRibbon ribbon;
    for (auto _ : state)
    {
        Dirt::BuildRibbon(curve, kFade, kSettings, ribbon);
        benchmark::DoNotOptimize(ribbon.vertices.data());
    }
    state.counters["crossSections"] = static_cast<double>(ribbon.vertices.size() / 2);
}
BENCHMARK(BM_RibbonCrossSections)->Unit(benchmark::kMicrosecond);

// The reference: the curve evaluated at as many parameters, without the arc-length search.
void BM_CurveEvaluations(benchmark::State& state)
{
    const Dirt::StripCurve curve = Road();
    Dirt::StripRibbon ribbon;
    Dirt::BuildRibbon(curve, kFade, kSettings, ribbon);
    const size_t count = ribbon.vertices.size() / 2;
    for (auto _ : state)
    {
        Math::Vector2f sum;
        for (size_t i = 0; i < count; ++i)
        {
            Math::Vector2f p;
            Math::Vector2f d;
            curve.Evaluate(static_cast<float>(i) / static_cast<float>(count - 1), &p, &d);
            sum.x += p.x + d.x;
            sum.y += p.y + d.y;
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_CurveEvaluations)->Unit(benchmark::kMicrosecond);

void BM_RibbonPieces(benchmark::State& state)
{
    const Ground ground;
    const Dirt::StripCurve curve = Road();
    Dirt::StripRibbon ribbon;
    Dirt::BuildRibbon(curve, kFade, kSettings, ribbon);
    const Dirt::HeightFieldInterfaceAccessor heights(ground.field.get());
    const Dirt::StripChunkLayout layout{Dirt::TerrainWorldRect(ground.grid), kChunks, kChunks};
    size_t triangles = 0;
    for (auto _ : state)
    {
        ribbon.pieces.clear();
        Dirt::MakePieces(ribbon, layout, true, ground.grid, heights);
        triangles = 0;
        for (const auto& piece : ribbon.pieces)
        {
            triangles += piece->indices.size() / 3;
        }
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["pieces"] = static_cast<double>(ribbon.pieces.size());
    state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_RibbonPieces)->Unit(benchmark::kMicrosecond);
}  // namespace
