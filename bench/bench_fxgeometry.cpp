// Trail and beam geometry written into the batch renderer over the null device, with the
// effect manager running (its texture pack in use): one frame of 1,000 trails of 64 recorded
// points and one of 1,000 beams of 15 segments, each beside a plain loop writing the same
// vertices (three per point or cross-section, the same 96-byte layout) into a vector. The times
// and their ratios are printed, never asserted (goal: within 3 times as long).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/math/matrix.h"
#include "engine/prismel/offscreenstart.h"
#include "fxplay/effectplayer.h"
#include "ratioreporter.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxbeam.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxmemory.h"
#include "shared/fx/fxrendercontext.h"
#include "shared/fx/fxshader.h"
#include "shared/fx/fxtrail.h"

namespace
{
constexpr int32_t kObjects = 1000;
constexpr int32_t kTrailPoints = 64;
constexpr int32_t kBeamSegments = FXBeamType::kMaxSegments;
constexpr int32_t kRowVertices = 3;
constexpr float kPointStep = 0.5f;  // metres between two recorded trail points
constexpr float kBeamLength = 20.0f;

// Where object i stands: a grid in front of the null device's eye at the origin.
Math::Vector3f GridPoint(int32_t i)
{
    const int32_t column = i % 40;
    const int32_t row = i / 40;
    return {static_cast<float>(column) * 3.0f - 60.0f, 0.0f, 20.0f + static_cast<float>(row)};
}

// Trail point j of trail i (0 the oldest): a gentle curve rising away from the grid point.
Math::Vector3f TrailPoint(int32_t i, int32_t j)
{
    const float s = static_cast<float>(j) * kPointStep;
    return GridPoint(i) + Math::Vector3f{std::sin(s * 0.2f), s * 0.25f, s};
}

// The null device, the sample data as "DATA" and the effect manager over its effects, with
// the trails and beams of the frames.
class GeometryBench
{
public:
    struct ObjectDelete
    {
        void operator()(FXObject* object) const { delete object; }
    };
    using Objects = std::vector<std::unique_ptr<FXObject, ObjectDelete>>;

    GeometryBench()
    {
        std::string reason;
        pm::StartOffscreenDevice(false, 320, 200, reason);
        fs::FilePath::AddAlias("DATA", "bench-fxgeometry", AFL2_SAMPLE_DATA, 0);
        std::string error;
        m_started = m_player.Start(error);
        if (!m_started)
        {
            std::fprintf(stderr, "bench_fxgeometry: %s\n", error.c_str());
            return;
        }
        FXMemory::Publish(&m_pool);
        MakeTrails();
        MakeBeams();
    }
    ~GeometryBench()
    {
        m_trails.clear();
        m_beams.clear();
        FXMemory::Publish(nullptr);
        m_types.clear();
    }
    GeometryBench(const GeometryBench&) = delete;
    GeometryBench& operator=(const GeometryBench&) = delete;

    bool Started() const { return m_started; }

    // One frame of the objects: each drawn into the batch, the batch closed.
    void Frame(const Objects& objects)
    {
        FXBatchRenderer& renderer = *FXBatchRenderer::Instance();
        renderer.BeginFrame();
        FXRenderContext context;
        for (const auto& object : objects)
        {
            object->Render(context);
        }
        renderer.End();
    }
    const Objects& Trails() const { return m_trails; }
    const Objects& Beams() const { return m_beams; }

private:
    template <class Type>
    Type* MakeType(const char* name)
    {
        auto* type = FXType::Create<Type>(FXManager::Instance()->GetTypeMemory(),
                                          Dictionary::Instance().GetKey(name));
        m_types.emplace_back(type);
        return type;
    }
    // Unlit alpha trails whose points stay as recorded: the frame draws them, never steps them.
    void MakeTrails()
    {
        auto* type = MakeType<FXTrailType>("bench_trail");
        type->m_duration = 1000.0f;
        type->m_lengthSeconds = 1000.0f;
        type->m_lighting = FXTrailType::kLightingNone;
        type->PostLoad();
        type->SetShader(FXShader::CreateDefault(kFXBlendAlpha, 0));
        type->Prepare();
        for (int32_t i = 0; i < kObjects; ++i)
        {
            auto* trail = static_cast<FXTrailObj*>(type->CreateObject(nullptr, kFXLodHigh));
            if (trail == nullptr)
            {
                break;
            }
            // The object stands on its newest point, so drawing records nothing new.
            Math::Matrix43f transform;
            transform.SetRow(3, TrailPoint(i, kTrailPoints - 1));
            trail->SetTransform(transform);
            trail->Reset();
            std::deque<TrailSegment>& points = trail->EditSegments();
            const TrailSegment newest = points.back();
            points.clear();
            for (int32_t j = 0; j < kTrailPoints; ++j)
            {
                TrailSegment point = newest;
                point.position = TrailPoint(i, j);
                point.time = static_cast<float>(j) * 0.02f;
                point.uDistance = static_cast<float>(kTrailPoints - 1 - j) * kPointStep;
                points.push_back(point);
            }
            m_trails.emplace_back(trail);
        }
    }
    // Lit additive beams of 15 segments with a little noise, standing up from the grid.
    void MakeBeams()
    {
        auto* type = MakeType<FXBeamType>("bench_beam");
        type->m_duration = 1000.0f;
        type->m_length.SetDefault(kBeamLength, kBeamLength);
        type->m_segments.SetDefault(static_cast<float>(kBeamSegments),
                                    static_cast<float>(kBeamSegments));
        type->m_noise.SetDefault(0.01f, 0.01f);
        type->PostLoad();
        type->SetShader(FXShader::CreateDefault(kFXBlendAdditive, 0));
        type->Prepare();
        for (int32_t i = 0; i < kObjects; ++i)
        {
            FXObject* beam = type->CreateObject(nullptr, kFXLodHigh);
            if (beam == nullptr)
            {
                break;
            }
            Math::Matrix43f transform;
            transform.SetRow(3, GridPoint(i));
            beam->SetTransform(transform);
            beam->Reset();
            m_beams.emplace_back(beam);
        }
    }

    fxplay::EffectPlayer m_player{nullptr};
    bool m_started = false;
    FXMemory m_pool{2 * kObjects + 16};
    std::vector<FXPtr<FXType>> m_types;
    Objects m_trails;
    Objects m_beams;
};

GeometryBench& Bench()
{
    static GeometryBench bench;
    return bench;
}

void DrawFrames(benchmark::State& state, const GeometryBench::Objects& objects)
{
    GeometryBench& bench = Bench();
    for (auto _ : state)
    {
        bench.Frame(objects);
        benchmark::DoNotOptimize(FXBatchRenderer::Instance()->GetTriangles());
    }
    const FXBatchRenderer& renderer = *FXBatchRenderer::Instance();
    state.counters["objects"] = static_cast<double>(objects.size());
    state.counters["vertices"] = static_cast<double>(renderer.GetVertices());
    state.counters["batches"] = static_cast<double>(renderer.GetBatches());
}

void BM_TrailsFrame(benchmark::State& state)
{
    if (!Bench().Started())
    {
        state.SkipWithError("the effect manager does not start");
        return;
    }
    DrawFrames(state, Bench().Trails());
}
BENCHMARK(BM_TrailsFrame)->Unit(benchmark::kMicrosecond);

void BM_BeamsFrame(benchmark::State& state)
{
    if (!Bench().Started())
    {
        state.SkipWithError("the effect manager does not start");
        return;
    }
    DrawFrames(state, Bench().Beams());
}
BENCHMARK(BM_BeamsFrame)->Unit(benchmark::kMicrosecond);

// One row of three vertices across a point: its two edges and its centre, with the fields
// every vertex of an effect carries.
void WriteRow(FXVertex* row, const Math::Vector3f& centre, const Math::Vector3f& edge, float u,
              uint32_t colour)
{
    for (int32_t k = 0; k < kRowVertices; ++k)
    {
        FXVertex& v = row[k];
        const auto offset = static_cast<float>(1 - k);
        v.position = centre + edge * offset;
        v.normal = {0.0f, 1.0f, 0.0f};
        v.colour = colour;
        v.u = u;
        v.v = 0.5f * static_cast<float>(k);
        v.blend[0] = 1.0f;
        v.blend[1] = -1.0f;
        v.tile[0] = v.tile[1] = 1.0f;
        v.rect[2] = v.rect[3] = 1.0f;
        v.flags[2] = 1.0f;
    }
}

// The side of a ribbon through p along the direction, seen from the origin, half a metre wide.
Math::Vector3f Edge(const Math::Vector3f& p, const Math::Vector3f& direction)
{
    const Math::Vector3f side = Math::Cross(p, direction);
    const float length = std::sqrt(Math::LengthSq(side));
    return length > 0.0f ? side * (0.5f / length) : Math::Vector3f{0.5f, 0.0f, 0.0f};
}

void BM_PlainTrailVertices(benchmark::State& state)
{
    std::vector<FXVertex> vertices(static_cast<size_t>(kObjects * kTrailPoints * kRowVertices));
    for (auto _ : state)
    {
        FXVertex* out = vertices.data();
        for (int32_t i = 0; i < kObjects; ++i)
        {
            for (int32_t j = 0; j < kTrailPoints; ++j)
            {
                const Math::Vector3f p = TrailPoint(i, j);
                const Math::Vector3f along = TrailPoint(i, j + 1) - p;
                const float a = static_cast<float>(j) / static_cast<float>(kTrailPoints - 1);
                const auto alpha = static_cast<uint32_t>(a * 255.0f);
                WriteRow(out, p, Edge(p, along), 0.02f + 0.96f * a, alpha << 24 | 0xFFFFFFu);
                out += kRowVertices;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_PlainTrailVertices)->Unit(benchmark::kMicrosecond);

void BM_PlainBeamVertices(benchmark::State& state)
{
    constexpr int32_t rows = kBeamSegments + 1;
    std::vector<FXVertex> vertices(static_cast<size_t>(kObjects * rows * kRowVertices));
    const Math::Vector3f up{0.0f, 1.0f, 0.0f};
    for (auto _ : state)
    {
        FXVertex* out = vertices.data();
        for (int32_t i = 0; i < kObjects; ++i)
        {
            const Math::Vector3f start = GridPoint(i);
            for (int32_t j = 0; j < rows; ++j)
            {
                const float a = static_cast<float>(j) / static_cast<float>(kBeamSegments);
                const Math::Vector3f p = start + up * (kBeamLength * a);
                WriteRow(out, p, Edge(p, up), a, 0xFFFFFFFFu);
                out += kRowVertices;
            }
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::ClobberMemory();
    }
    state.counters["vertices"] = static_cast<double>(vertices.size());
}
BENCHMARK(BM_PlainBeamVertices)->Unit(benchmark::kMicrosecond);
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("effects, 1,000 trails of 64 points", "writing them into the batch",
                        "BM_TrailsFrame", "a plain loop writing the same vertices",
                        "BM_PlainTrailVertices", 3.0);
    reporter.PrintRatio("effects, 1,000 beams of 15 segments", "writing them into the batch",
                        "BM_BeamsFrame", "a plain loop writing the same vertices",
                        "BM_PlainBeamVertices", 3.0);
    benchmark::Shutdown();
    return 0;
}
