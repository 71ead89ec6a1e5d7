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
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/squad/squad.h"
#include "engine/filesystem/filepath.h"
#include "engine/math/camera.h"
#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/shaderglobals.h"
#include "engine/util/resource/warehouse.h"
#include "engine/util/systemconfig.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainrenderstate.h"
#include "game/gamemod/mod/modworld.h"
#include "game/gamemod/scripting/scriptinglibraries.h"
#include "game/gamemod/simulation/actions/core/actioninfo.h"
#include "game/gamemod/simulation/animator/animatordispatch.h"
#include "game/simvis/animatordispatchexecutor.h"
#include "game/simvis/animatorvisualfactory.h"
#include "game/viz/gameview.h"
#include "game/viz/minimapblipset.h"
#include "game/viz/scene.h"
#include "game/viz/terrainvisual.h"
#include "game/viz/vizmanager.h"
#include "game/viz/worldviscontext.h"
#include "ratioreporter.h"
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"

namespace
{
constexpr int32_t kWidth = 1280;
constexpr int32_t kHeight = 720;
constexpr int kFrames = 120;
constexpr float kFrameTime = 0.1f;
constexpr const char* kSceneNames[] = {"MiniMapScene", "ShadowFar", "ShadowNear", "WorldScene"};

// The match at frame kFrames with its game view, on a device started with `threads`
// rasteriser threads.
struct GameViewScene
{
    bool ready = false;
    std::string reason;
    int threads = 0;
    std::unique_ptr<testsupport::AshFieldsMatch> match;
    std::unique_ptr<AnimatorDispatchExecutor> executor;
    std::unique_ptr<Dirt::HeightMirror> mirror;
    Dirt::Terrain* terrain = nullptr;  // the world's, with the ground's drawing attached
    bool module = false;               // the render-animation module started here
    bool ownsConfig = false;           // the settings store started here
    std::vector<std::string> aliases;  // the "DATA" sources mounted here
    std::unique_ptr<WorldVisContext> context;
    std::unique_ptr<GameView> view;
    Math::Camera camera;
    // One frame's figures, taken after the warm-up frame.
    int32_t drawCalls = 0;
    int64_t triangles = 0;
    // The raw loop's objects.
    GLuint program = 0;
    GLuint buffer = 0;
    GLuint array = 0;
    GLint transformAt = -1;
};

GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok != 0 ? shader : 0;
}

// One program of the unit shader's vertex work: a position times one 4 x 4 matrix.
GLuint MakeRawProgram()
{
    const GLuint vertex =
        Compile(GL_VERTEX_SHADER,
                "#version 450 core\n"
                "layout(location = 0) in vec3 position;\n"
                "uniform mat4 transform;\n"
                "void main() { gl_Position = vec4(position, 1.0) * transform; }\n");
    const GLuint fragment = Compile(GL_FRAGMENT_SHADER,
                                    "#version 450 core\n"
                                    "out vec4 colour;\n"
                                    "void main() { colour = vec4(0.5, 0.5, 0.5, 1.0); }\n");
    if (vertex == 0 || fragment == 0)
    {
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glLinkProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok != 0 ? program : 0;
}

// Small triangles over the screen, as many as the frame drew.
void MakeRawTriangles(GameViewScene& scene)
{
    std::vector<float> positions;
    const int64_t count = std::max<int64_t>(1, scene.triangles);
    positions.reserve(static_cast<size_t>(count) * 9);
    const auto side = static_cast<int64_t>(std::sqrt(static_cast<double>(count))) + 1;
    for (int64_t i = 0; i < count; ++i)
    {
        const float x = -1.0f + 2.0f * static_cast<float>(i % side) / static_cast<float>(side);
        const float y = -1.0f + 2.0f * static_cast<float>(i / side) / static_cast<float>(side);
        const float d = 2.0f / static_cast<float>(side);
        positions.insert(positions.end(), {x, y, 0.5f, x + d, y, 0.5f, x, y + d, 0.5f});
    }
    glCreateBuffers(1, &scene.buffer);
    glNamedBufferData(scene.buffer, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                      positions.data(), GL_STATIC_DRAW);
    glCreateVertexArrays(1, &scene.array);
    glEnableVertexArrayAttrib(scene.array, 0);
    glVertexArrayAttribFormat(scene.array, 0, 3, GL_FLOAT, GL_FALSE, 0);
    glVertexArrayAttribBinding(scene.array, 0, 0);
    glVertexArrayVertexBuffer(scene.array, 0, scene.buffer, 0, 3 * sizeof(float));
}

// Draws the registry's scenes once.
void DrawGameView()
{
    pm::Device* device = pm::Device::Instance();
    if (device->BeginScene())
    {
        RunActiveScenes();
        device->EndScene();
    }
    glFinish();
}

bool StartScene(GameViewScene& scene, int threads)
{
    scene.threads = threads;
    setenv("LP_NUM_THREADS", std::to_string(threads).c_str(), 1);
    if (!pm::StartOffscreenDevice(true, kWidth, kHeight, scene.reason))
    {
        scene.reason = "no EGL device: " + scene.reason;
        return false;
    }
    ActionInfoRegistry::Global().DestroyAll();
    // The sample data with the build's models and textures over it, as the game mounts them.
    for (const auto& [name, folder, priority] :
         {std::tuple{"bench-sample", AFL2_SAMPLE_DATA, 0},
          std::tuple{"bench-generated", AFL2_GENERATED_DATA, 1}})
    {
        if (fs::FilePath::AddAlias("DATA", name, folder, priority))
        {
            scene.aliases.push_back(name);
        }
    }
    // The settings before the renderer: sun shadows of both maps.
    scene.ownsConfig = !SystemConfig::IsInitialized();
    if (scene.ownsConfig)
    {
        SystemConfig::Initialize();
    }
    SystemConfig::Instance().SetSetting(Dictionary::Instance().GetKey("Shadows"), 3);
    ScriptingLibraries::Register();
    // The models' and textures' module, as the game starts it.
    scene.module = ra::Startup("Data:");
    Viz::Manager::Initialize();
    Viz::Manager::Instance()->RegisterFactory(new AnimatorVisualFactory(),
                                              AnimatorVisualFactory::kPrefix);
    CreateSceneRegistry();
    ShadowMapManager::Create();
    CreateMiniMapBlipSet();
    AnimatorDispatch& dispatch = AnimatorDispatch::Instance();
    dispatch.Clear();
    scene.executor = std::make_unique<AnimatorDispatchExecutor>();
    scene.executor->SetLocalPlayerIndex(0);
    scene.match = std::make_unique<testsupport::AshFieldsMatch>(AFL2_SAMPLE_DATA, 2);
    ModWorld* world = scene.match->GetWorld();
    auto* terrain = world != nullptr ? dynamic_cast<Dirt::Terrain*>(world->GetTerrain()) : nullptr;
    if (terrain == nullptr || world->GetVesk() == nullptr ||
        !testsupport::LoadAshFieldsScript(*world->GetVesk()))
    {
        scene.reason = "the sample match did not load";
        return false;
    }
    world->SimulatePre(true);
    for (int frame = 1; frame <= kFrames && !world->IsGameOver(); ++frame)
    {
        world->Simulate();
        dispatch.HandOver();
        dispatch.Execute(*scene.executor);
        scene.executor->GetUpdateList().MarkNewFrame();
        scene.executor->GetUpdateList().SetFraction(1.0f);
        scene.executor->GetUpdateList().ProcessNewFrame();
        Viz::Manager::Instance()->Update(kFrameTime);
    }
    scene.mirror = std::make_unique<Dirt::HeightMirror>(*terrain);
    // The ground's drawing over the mirror, as the presentation attaches it.
    terrain->AttachRenderState(std::make_unique<Dirt::TerrainRenderState>(*terrain, *scene.mirror,
                                                                          *pm::Device::Instance()));
    scene.terrain = terrain;
    scene.context = std::make_unique<WorldVisContext>();
    scene.context->SetTerrain(terrain);
    scene.context->SetHeightMirror(scene.mirror.get());
    auto atmosphere = std::make_unique<ra::Atmosphere>();
    atmosphere->SetSunDirection(30.0f, 50.0f);
    scene.context->SetAtmosphere(std::move(atmosphere));
    scene.context->GetAtmosphere()->ApplyAll();
    // The gameplay camera's view: over the first squad, looking down at 45 degrees.
    const Squad* squad =
        world->GetSquadsInIdOrder().empty() ? nullptr : world->GetSquadsInIdOrder().front();
    const Entity* lead = squad != nullptr && !squad->GetMemberIDs().empty()
                             ? world->GetEntityFromID(squad->GetMemberIDs().front())
                             : nullptr;
    const Math::Vector3f at = lead != nullptr ? lead->GetPosition() : Math::Vector3f{};
    Math::Matrix4f transform;
    transform.SetRow3(0, {1.0f, 0.0f, 0.0f});
    transform.SetRow3(1, {0.0f, 0.70710678f, 0.70710678f});
    transform.SetRow3(2, {0.0f, -0.70710678f, 0.70710678f});
    transform.SetRow3(3, {at.x, at.y + 45.0f, at.z - 45.0f});
    scene.camera.SetAspect(static_cast<float>(kHeight) / static_cast<float>(kWidth));
    scene.camera.SetTransform(transform);
    scene.context->PushCamera(&scene.camera);
    CreateTerrainVisuals(*Viz::Manager::Instance(), terrain, scene.mirror.get());
    MiniMapBlipSet* blips = GetMiniMapBlipSet();
    blips->SetWorldSize(world->GetPlayableWidth(), world->GetPlayableLength());
    blips->SetPixelSize(256.0f, 256.0f);
    blips->SetEnabled(true);
    blips->BuildBlipPack();
    world->VisitEntitiesInIdOrder(
        [&](Entity* entity)
        {
            Math::Vector3f position = entity->GetPosition();
            position.y = 1.0f;
            blips->AddBlip(3, position, 0xFFD03030u);
        });
    scene.view = std::make_unique<GameView>(scene.context.get());
    scene.view->Setup(false, false, scene.context->GetAtmosphere());
    Viz::Manager::Instance()->Update(kFrameTime);

    // A warm-up frame (programs compiled, textures uploaded), then one counted frame.
    DrawGameView();
    const pm::DeviceCallCounts before = pm::Device::Instance()->GetCallCounts();
    DrawGameView();
    const pm::DeviceCallCounts after = pm::Device::Instance()->GetCallCounts();
    scene.drawCalls =
        (after.drawItems - before.drawItems) + (after.immediateDraws - before.immediateDraws);
    scene.triangles = ((after.drawItemElements - before.drawItemElements) +
                       (after.immediateVertices - before.immediateVertices)) /
                      3;
    scene.program = MakeRawProgram();
    if (scene.program == 0)
    {
        scene.reason = "the raw loop's program did not build";
        return false;
    }
    scene.transformAt = glGetUniformLocation(scene.program, "transform");
    MakeRawTriangles(scene);
    return true;
}

void StopScene(GameViewScene& scene)
{
    if (scene.buffer != 0)
    {
        glDeleteBuffers(1, &scene.buffer);
        glDeleteVertexArrays(1, &scene.array);
        glDeleteProgram(scene.program);
    }
    scene.view.reset();
    scene.context.reset();
    if (scene.terrain != nullptr)
    {
        scene.terrain->AttachRenderState(nullptr);
    }
    scene.mirror.reset();
    scene.executor.reset();
    AnimatorDispatch::Instance().Clear();
    scene.match.reset();
    DestroyMiniMapBlipSet();
    ShadowMapManager::Destroy();
    DestroySceneRegistry();
    if (Viz::Manager::Instance() != nullptr)
    {
        Viz::Manager::Shutdown();
    }
    ScriptingLibraries::Unregister();
    ActionInfoRegistry::Global().DestroyAll();
    Inv::Warehouse::Instance().Flush();
    if (scene.module)
    {
        ra::Shutdown();
    }
    if (scene.ownsConfig)
    {
        SystemConfig::Shutdown();
    }
    for (const std::string& name : scene.aliases)
    {
        fs::FilePath::RemoveAlias("DATA", name);
    }
    scene.aliases.clear();
    pm::Device::Shutdown();
    pm::ShaderGlobals::Reset();
    scene = GameViewScene();
}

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
