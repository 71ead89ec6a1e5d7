// The game-view frame of the sample match at 1280 x 720 on the GL device with water and
// post-processing ("PostProcessing" 2: RGBA16F targets, blur on; the water view in real-time
// mode), six scenes, beside the four-scene frame without them, in the same run and on the same
// match. Beside it too: the post-process scene's six passes alone (one of them at full size,
// the others smaller), next to one full-screen textured pass of the same picture. Each iteration
// ends with glFinish. Printed: ms per scene, and the ratios of the frames and of the passes.
// Skipped without EGL.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/util/systemconfig.h"
#include "game/viz/scene.h"
#include "game/viz/waterreflectionsettings.h"
#include "game/viz/worldscene.h"
#include "gameviewscene.h"
#include "ratioreporter.h"

namespace
{
constexpr const char* kFullScenes[] = {"MiniMapScene", "ShadowFar",  "ShadowNear",
                                       "WaterScene",   "WorldScene", "PostProcess"};

GameViewScene g_scene;
bool g_started = false;
int g_pipeline = -1;  // 0: four scenes, 1: with water and post-processing

void SetSetting(const char* name, int32_t value)
{
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey(name), value);
}

// The match with the pipeline asked for (the game view set up again when it changes).
GameViewScene* SceneWith(benchmark::State& state, int pipeline)
{
    if (!g_started)
    {
        g_started = true;
        g_scene.ready = StartScene(g_scene, 2);
        g_pipeline = 0;
    }
    if (!g_scene.ready)
    {
        state.SkipWithError(("skipped (" + g_scene.reason + ")").c_str());
        return nullptr;
    }
    if (g_pipeline != pipeline)
    {
        const bool full = pipeline == 1;
        SetSetting("PostProcessing", full ? 2 : 0);
        if (full)
        {
            WaterReflectionSettings::Create().ApplyReflectionsSetting(1);
        }
        g_scene.view->Setup(full, full, g_scene.context->GetAtmosphere());
        Viz::Manager::Instance()->Update(kFrameTime);
        DrawGameView();  // warm-up: programs and targets
        g_pipeline = pipeline;
    }
    return &g_scene;
}

void BM_FourSceneFrame(benchmark::State& state)
{
    if (SceneWith(state, 0) == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        DrawGameView();
    }
    state.counters["scenes"] = GetSceneCount();
}
BENCHMARK(BM_FourSceneFrame)->Unit(benchmark::kMillisecond);

void BM_WaterAndPostProcessFrame(benchmark::State& state)
{
    if (SceneWith(state, 1) == nullptr)
    {
        return;
    }
    for (auto _ : state)
    {
        DrawGameView();
    }
    state.counters["scenes"] = GetSceneCount();
    for (const char* name : kFullScenes)
    {
        state.counters[std::string("ms ") + name] = GetSceneMilliseconds(name);
    }
}
BENCHMARK(BM_WaterAndPostProcessFrame)->Unit(benchmark::kMillisecond);

// The post-process scene's passes over the world scene's last picture.
void BM_PostProcessPasses(benchmark::State& state)
{
    if (SceneWith(state, 1) == nullptr)
    {
        return;
    }
    Scene::Scene* post = FindScene("PostProcess");
    if (post == nullptr)
    {
        state.SkipWithError("no post-process scene (its targets were refused)");
        return;
    }
    pm::Device* device = pm::Device::Instance();
    for (auto _ : state)
    {
        if (device->BeginScene())
        {
            post->Render();
            device->EndScene();
        }
        glFinish();
    }
}
BENCHMARK(BM_PostProcessPasses)->Unit(benchmark::kMillisecond);

// One full-screen pass of the world scene's picture into the frame (the device's textured
// draw), the unit the post-process scene's six passes are made of.
void BM_OneFullScreenPass(benchmark::State& state)
{
    if (SceneWith(state, 1) == nullptr)
    {
        return;
    }
    auto* world = dynamic_cast<WorldScene*>(FindScene("WorldScene"));
    const pm::RenderTexture* picture = world != nullptr ? world->GetTarget().GetTexture() : nullptr;
    if (picture == nullptr)
    {
        state.SkipWithError("the world scene draws into no texture");
        return;
    }
    pm::Device* device = pm::Device::Instance();
    const Dictionary::Key technique = Dictionary::Instance().GetKey("default");
    constexpr uint32_t kWhite = 0xFFFFFFFFu;
    const pm::ImmediateVertex quad[6] = {
        {-1.0f, 1.0f, 0.0f, kWhite, 0.0f, 1.0f},  {1.0f, 1.0f, 0.0f, kWhite, 1.0f, 1.0f},
        {-1.0f, -1.0f, 0.0f, kWhite, 0.0f, 0.0f}, {-1.0f, -1.0f, 0.0f, kWhite, 0.0f, 0.0f},
        {1.0f, 1.0f, 0.0f, kWhite, 1.0f, 1.0f},   {1.0f, -1.0f, 0.0f, kWhite, 1.0f, 0.0f}};
    for (auto _ : state)
    {
        if (device->BeginScene())
        {
            device->SetRenderTargets(nullptr, 0, nullptr);
            device->SetView(pm::View{});
            device->DrawImmediate(picture->GetTexture(), technique, pm::kPrimitiveTriangleList,
                                  quad, 6);
            device->EndScene();
        }
        glFinish();
    }
}
BENCHMARK(BM_OneFullScreenPass)->Unit(benchmark::kMillisecond);

void PrintRatios(const RatioReporter& reporter)
{
    reporter.PrintRatio("post-process", "the frame with water and post-processing",
                        "BM_WaterAndPostProcessFrame", "the four-scene frame", "BM_FourSceneFrame");
    reporter.PrintRatio("post-process", "the six post-process passes", "BM_PostProcessPasses",
                        "one full-screen pass", "BM_OneFullScreenPass");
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
        g_scene.view.reset();
        WaterReflectionSettings::Destroy();
        StopScene(g_scene);
    }
    benchmark::Shutdown();
    return 0;
}
