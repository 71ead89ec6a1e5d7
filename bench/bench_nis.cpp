// The cinematics beside plain references in the same run: a curve channel evaluated along its
// time line (Hermite and Bezier segments, through the evaluator's segment cache) beside a plain
// cubic Hermite loop over the same keys; a player `Update` of one 60 Hz frame with 50 camera
// streams beside one without streams; the sample intro's load beside a bare walk over the same
// file's chunks (the counter "ratio_load_over_walk", goal: at most 2); and the actor
// executor's update of one 60 Hz frame with 50 walking actor streams, its transforms issued
// into the animator dispatch queue and drained, beside the queue taking the same 50
// transforms directly (printed after the run, goal: within 3 times).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "chunkwalk.h"
#include "engine/filesystem/ramstream.h"
#include "game/gamemod/simulation/animator/actoranimator.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/nis/cinematic.h"
#include "game/nis/controller.h"
#include "game/nis/curvechannel.h"
#include "game/nis/curvesegment.h"
#include "game/nis/executors/actorexecutor.h"
#include "game/nis/executors/streamexecutor.h"
#include "game/nis/player.h"
#include "game/nis/streamfactory.h"
#include "game/nis/streams/kindstreams.h"
#include "game/nis/streams/streaminfos.h"
#include "game/nis/visualservices.h"
#include "ratioreporter.h"

namespace
{
constexpr int kKeyCount = 64;
constexpr int kSamplesPerKey = 16;

struct PlainKey
{
    float time;
    float value;
    float inSlope;
    float outSlope;
};

std::vector<PlainKey> MakeKeys()
{
    std::vector<PlainKey> keys;
    for (int i = 0; i < kKeyCount; ++i)
    {
        const float t = static_cast<float>(i) * 0.5f;
        const float v = static_cast<float>((i * 37) % 11) - 5.0f;
        keys.push_back({t, v, 0.5f - static_cast<float>(i % 3), static_cast<float>(i % 5) - 2.0f});
    }
    return keys;
}

std::unique_ptr<NIS::CurveChannel> MakeChannel(const std::vector<PlainKey>& keys, bool bezier)
{
    auto channel = std::make_unique<NIS::CurveChannel>(-1.0e6f, 1.0e6f);
    channel->bezierMode = bezier;
    int32_t id = 1;
    for (const PlainKey& k : keys)
    {
        auto key = std::make_unique<NIS::EventCurveKey>(id++, k.time);
        key->value = k.value;
        channel->AddKey(std::move(key));
    }
    for (size_t i = 0; i < keys.size(); ++i)
    {
        NIS::EventCurveKey* key = channel->GetCurveKey(i);
        if (key == nullptr)
        {
            break;
        }
        key->inTangent = {-0.15f, -0.15f * keys[i].inSlope};
        key->outTangent = {0.15f, 0.15f * keys[i].outSlope};
    }
    return channel;
}

std::vector<float> SampleTimes(const std::vector<PlainKey>& keys)
{
    std::vector<float> times;
    const float end = keys.back().time;
    const int count = kKeyCount * kSamplesPerKey;
    for (int i = 0; i < count; ++i)
    {
        times.push_back(end * static_cast<float>(i) / static_cast<float>(count));
    }
    return times;
}

void CurveChannelSweep(benchmark::State& state, bool bezier)
{
    const std::vector<PlainKey> keys = MakeKeys();
    const auto channel = MakeChannel(keys, bezier);
    const std::vector<float> times = SampleTimes(keys);
    for (auto _ : state)
    {
        NIS::CurveSegment segment(*channel);
        for (const float t : times)
        {
            benchmark::DoNotOptimize(NIS::EvaluateCurve(segment, t));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
}

// The reference: the segment found by walking forward, then the Hermite cubic in time.
void PlainHermiteSweep(benchmark::State& state)
{
    const std::vector<PlainKey> keys = MakeKeys();
    const std::vector<float> times = SampleTimes(keys);
    for (auto _ : state)
    {
        size_t i = 0;
        for (const float t : times)
        {
            while (i + 2 < keys.size() && keys[i + 1].time <= t)
            {
                ++i;
            }
            const PlainKey& a = keys[i];
            const PlainKey& b = keys[i + 1];
            const float h = b.time - a.time;
            const float s = (t - a.time) / h;
            const float s2 = s * s;
            const float s3 = s2 * s;
            const float v = (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * h * a.outSlope +
                            (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * h * b.inSlope;
            benchmark::DoNotOptimize(v);
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(times.size()));
}
}  // namespace

namespace
{
// Camera instances are stepped like every other; the camera itself follows through the
// player's services, which this run leaves empty.
class CameraStepExecutor final : public NIS::StreamExecutor
{
public:
    void SetTime(float, NIS::StreamInstance&) override {}
    void Update(const NIS::UpdateInfo& info, NIS::StreamInstance&) override
    {
        benchmark::DoNotOptimize(info.frameTime);
    }
};

void PlayerUpdate(benchmark::State& state, int cameras)
{
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    NIS::Cinematic cinematic(&registry);
    NIS::CinematicHeader header;
    header.length = header.endTime = 4.0f;
    cinematic.SetHeader(header);
    for (int i = 0; i < cameras; ++i)
    {
        cinematic.AddStream(std::make_unique<NIS::CameraStream>(
            static_cast<uint32_t>(i + 1), NIS::CameraStreamInfo::CreateDefault("cam", true)));
    }
    NIS::Player player(&registry);
    player.RegisterExecutor(NIS::StreamKindKey(NIS::StreamKind::Camera),
                            std::make_unique<CameraStepExecutor>());
    player.SetCinematic(&cinematic);
    player.Play();
    for (auto _ : state)
    {
        if (player.Update(1.0f / 60.0f) == NIS::PlaybackState::Ended)
        {
            player.Play();
        }
    }
    player.SetCinematic(nullptr);
}
}  // namespace

namespace
{
std::vector<uint8_t> SampleIntroBytes()
{
    std::ifstream file(AFL2_SAMPLE_DATA "/Maps/ash_fields_intro.nis", std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The sample's load (every stream, controller and event made) beside the walk, timed in turns
// in the same iterations.
void SampleLoadBesideWalk(benchmark::State& state)
{
    const std::vector<uint8_t> bytes = SampleIntroBytes();
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    double loadSeconds = 0.0;
    double walkSeconds = 0.0;
    for (auto _ : state)
    {
        const auto t0 = std::chrono::steady_clock::now();
        fs::RamStream stream;
        stream.Attach(bytes.data(), bytes.size());
        std::unique_ptr<NIS::Cinematic> cinematic = NIS::LoadCinematic(stream, registry, nullptr);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(bench::WalkChunks(bytes));
        const auto t2 = std::chrono::steady_clock::now();
        if (cinematic == nullptr)
        {
            state.SkipWithError("the sample intro did not load");
            return;
        }
        loadSeconds += std::chrono::duration<double>(t1 - t0).count();
        walkSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["ratio_load_over_walk"] = walkSeconds > 0.0 ? loadSeconds / walkSeconds : 0.0;
}
}  // namespace

namespace
{
constexpr int kActors = 50;
constexpr float kFrame = 1.0f / 60.0f;

// The end of both paths: the drained queue's transforms.
class TransformSink final : public ActorAnimator
{
public:
    void SetTransform(uint32_t /*id*/, const Math::Matrix43f& transform, bool /*interpolate*/,
                      float /*duration*/) override
    {
        ++moves;
        benchmark::DoNotOptimize(transform.m[3][0]);
    }
    uint64_t moves = 0;
};

// The actors' visuals as dispatch handle ids: their transforms go into the queue.
class DispatchVisuals final : public NIS::VisualServices
{
public:
    explicit DispatchVisuals(AnimatorDispatch& dispatch) : m_dispatch(dispatch) {}
    NIS::VisualHandle VisualCreate(const std::string&, int32_t, const Math::Matrix43f&) override
    {
        return m_dispatch.TakePresentationID();
    }
    void SetTransform(NIS::VisualHandle visual, const Math::Matrix43f& transform, bool interpolate,
                      float weight) override
    {
        m_dispatch.SetTransform(visual, transform, interpolate, weight);
    }

private:
    AnimatorDispatch& m_dispatch;
};

// Actor i walks 10 m along x from (0, 0, 2i) over the 4 s of the cinematic.
Math::Matrix43f WalkAt(int actor, float t)
{
    Math::Matrix43f m;
    m.SetRow(3, {2.5f * t, 0.0f, 2.0f * static_cast<float>(actor)});
    return m;
}

void ActorExecutorUpdate(benchmark::State& state)
{
    NIS::StreamFactoryRegistry registry;
    NIS::RegisterStreamFactories(registry, nullptr);
    NIS::Cinematic cinematic(&registry);
    NIS::CinematicHeader header;
    header.frameRate = 60;  // every update a new frame: 50 moves each
    header.length = header.endTime = 4.0f;
    cinematic.SetHeader(header);
    for (int i = 0; i < kActors; ++i)
    {
        auto info = NIS::ActorStreamInfo::CreateDefault("walker", "art/troops/walker");
        auto& path = dynamic_cast<NIS::TransformController&>(*info->GetController(0));
        path.SetPositionAtTime(0.0f, WalkAt(i, 0.0f).Row(3));
        path.SetPositionAtTime(4.0f, WalkAt(i, 4.0f).Row(3));
        cinematic.AddStream(
            std::make_unique<NIS::ActorStream>(static_cast<uint32_t>(i + 1), std::move(info)));
    }
    AnimatorDispatch dispatch;
    TransformSink sink;
    DispatchVisuals visuals(dispatch);
    NIS::Player player(&registry);
    NIS::RegisterActorExecutor(player, &visuals, nullptr);
    player.SetCinematic(&cinematic);
    player.Play();
    dispatch.Flush(sink);
    for (auto _ : state)
    {
        if (player.Update(kFrame) == NIS::PlaybackState::Ended)
        {
            player.Play();
        }
        dispatch.Flush(sink);
    }
    player.SetCinematic(nullptr);
    dispatch.Clear();
    state.counters["moves_per_frame"] =
        benchmark::Counter(static_cast<double>(sink.moves), benchmark::Counter::kAvgIterations);
}

void DispatchTransformsDirectly(benchmark::State& state)
{
    // The walk's transforms of every frame, made beforehand.
    const int frames = static_cast<int>(4.0f / kFrame);
    std::vector<Math::Matrix43f> walk;
    for (int f = 0; f < frames; ++f)
    {
        for (int i = 0; i < kActors; ++i)
        {
            walk.push_back(WalkAt(i, static_cast<float>(f) * kFrame));
        }
    }
    AnimatorDispatch dispatch;
    TransformSink sink;
    std::vector<uint32_t> ids;
    for (int i = 0; i < kActors; ++i)
    {
        ids.push_back(dispatch.TakePresentationID());
    }
    int frame = 0;
    for (auto _ : state)
    {
        const Math::Matrix43f* at = &walk[static_cast<size_t>(frame * kActors)];
        for (int i = 0; i < kActors; ++i)
        {
            dispatch.SetTransform(ids[static_cast<size_t>(i)], at[i], true, 1.0f);
        }
        dispatch.Flush(sink);
        frame = (frame + 1) % frames;
    }
    state.counters["moves_per_frame"] =
        benchmark::Counter(static_cast<double>(sink.moves), benchmark::Counter::kAvgIterations);
}
}  // namespace

BENCHMARK(SampleLoadBesideWalk)->Unit(benchmark::kMicrosecond);
BENCHMARK(ActorExecutorUpdate);
BENCHMARK(DispatchTransformsDirectly);
BENCHMARK_CAPTURE(CurveChannelSweep, hermite, false);
BENCHMARK_CAPTURE(CurveChannelSweep, bezier, true);
BENCHMARK(PlainHermiteSweep);
BENCHMARK_CAPTURE(PlayerUpdate, cameras_50, 50);
BENCHMARK_CAPTURE(PlayerUpdate, no_streams, 0);
int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatio("cinematics, 50 actors", "the actor executor's update",
                        "ActorExecutorUpdate", "the dispatch queue taking the same transforms",
                        "DispatchTransformsDirectly", 3.0);
    benchmark::Shutdown();
    return 0;
}
