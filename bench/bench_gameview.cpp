// A full game-view frame of the sample match at 1280 x 720 on the GL device (OpenGL through EGL
// on llvmpipe): the scripted match on ash_fields played to frame 120 with its visuals, then its
// frame drawn again and again through the scene registry (minimap, far and near shadow maps,
// world), each iteration ending with glFinish. Beside it, in the same run:
// - a minimal raw-GL loop that draws as many triangles as the frame drew, in as many passes as
//   it has scenes, with one program doing the same vertex work (a 4 x 4 transform of each
//   position);
// - the frame's read-back plus its PNG encoding;
// - the frame at LP_NUM_THREADS 1 and 4 (the device started again for each).
// Printed: ms per scene from the "Scene_<name>" blocks, draw calls and triangles a frame, and
// the ratio of the frame to the raw loop (goal: within 1.5 times). Skipped without EGL.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/pngfile.h"
#include "game/viz/scene.h"
#include "gameviewscene.h"
#include "ratioreporter.h"

namespace
{
constexpr const char* kSceneNames[] = {"MiniMapScene", "ShadowFar", "ShadowNear", "WorldScene"};

// The one scene of the run (started by the first benchmark that asks for it, again when
// another thread count is asked for).
GameViewScene g_scene;
bool g_started = false;

GameViewScene* SceneFor(benchmark::State& state, int threads)
{
    GameViewScene& scene = g_scene;
    if (!g_started || scene.threads != threads)
    {
        if (g_started)
        {
            StopScene(scene);
        }
        g_started = true;
        scene.ready = StartScene(scene, threads);
    }
    if (!scene.ready)
    {
        state.SkipWithError(("skipped (" + scene.reason + ")").c_str());
        return nullptr;
    }
    return &scene;
}

void BM_GameViewFrame(benchmark::State& state)
{
    GameViewScene* scene = SceneFor(state, static_cast<int>(state.range(0)));
    if (scene == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        DrawGameView();
    }
    for (const char* name : kSceneNames)
    {
        state.counters[std::string("ms ") + name] = GetSceneMilliseconds(name);
    }
    state.counters["draw calls"] = scene->drawCalls;
    state.counters["triangles"] = static_cast<double>(scene->triangles);
}
BENCHMARK(BM_GameViewFrame)->Arg(2)->Unit(benchmark::kMillisecond);

// The frame's triangles in one draw per scene, one program, into the frame.
void BM_RawTriangles(benchmark::State& state)
{
    GameViewScene* scene = SceneFor(state, 2);
    if (scene == nullptr)
    {
        return;
    }
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const int64_t passes = static_cast<int64_t>(std::size(kSceneNames));
    const int64_t perPass = std::max<int64_t>(1, scene->triangles / passes);
    for (auto _ : state)
    {
        // The device's frame (an off-screen device has no window framebuffer).
        pm::Device::Instance()->SetRenderTargets(nullptr, 0, nullptr);
        glViewport(0, 0, kWidth, kHeight);
        glEnable(GL_DEPTH_TEST);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(scene->program);
        glUniformMatrix4fv(scene->transformAt, 1, GL_FALSE, identity);
        glBindVertexArray(scene->array);
        for (int64_t pass = 0; pass < passes; ++pass)
        {
            glDrawArrays(GL_TRIANGLES, static_cast<GLint>(pass * perPass * 3),
                         static_cast<GLsizei>(perPass * 3));
        }
        glFinish();
    }
    glBindVertexArray(0);
    glUseProgram(0);
    state.counters["triangles"] = static_cast<double>(perPass * passes);
}
BENCHMARK(BM_RawTriangles)->Unit(benchmark::kMillisecond);

// The drawn frame read back and encoded as PNG, beside the frame's draw time.
void BM_ReadBackAndPNG(benchmark::State& state)
{
    GameViewScene* scene = SceneFor(state, 2);
    if (scene == nullptr)
    {
        return;
    }
    DrawGameView();
    size_t bytes = 0;
    for (auto _ : state)
    {
        const std::unique_ptr<pm::Device::FrameGrab> grab = pm::Device::Instance()->GrabScreen();
        if (grab == nullptr)
        {
            state.SkipWithError("the frame was not read back");
            return;
        }
        const std::vector<uint8_t> png =
            pm::EncodePNG(grab->pixels.data(), grab->width, grab->height);
        bytes = png.size();
        benchmark::DoNotOptimize(png.data());
    }
    state.counters["PNG bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ReadBackAndPNG)->Unit(benchmark::kMillisecond);
// Last: each thread count starts the device again.
BENCHMARK(BM_GameViewFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    reporter.PrintRatio("game view", "the 1280 x 720 frame", "BM_GameViewFrame/2",
                        "the raw-GL loop of its triangles", "BM_RawTriangles", 1.5);
    reporter.PrintRatio("game view", "read-back plus PNG", "BM_ReadBackAndPNG", "the frame's draw",
                        "BM_GameViewFrame/2");
    reporter.PrintRatio("game view", "the frame with 1 rasteriser thread", "BM_GameViewFrame/1",
                        "with 4", "BM_GameViewFrame/4");
}
}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    PrintRatios(reporter);
    if (g_started)
    {
        StopScene(g_scene);
    }
    benchmark::Shutdown();
    return 0;
}
