/*
 * Plays a match on an offscreen GL device and prepares its frame, and a plain GL load of equal
 * triangle count, for timing. StartScene fills a GameViewScene step by step: device, data,
 * settings, registries, match, terrain drawing, camera and view. It then draws twice through
 * DrawGameView and counts the second frame, and that count sizes the raw triangle buffer, so the
 * raw objects come last. StopScene releases users before what they use and ends with the device.
 * The device, visual manager and registries are process-wide, so one scene has to be stopped
 * before the next is started.
 */
#pragma once

// The sample match of the game-view benchmarks on the GL device (OpenGL through EGL on llvmpipe):
// the scripted match on ash_fields played to frame 120 with its visuals, its game view set up
// over a 1280 x 720 frame (the four-scene pipeline), and the objects of a raw-GL loop that draws
// as many triangles as the frame drew. Included by one benchmark file each.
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
#include "shared/renderanim/atmospherestate.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/shadowmapmanager.h"
#include "support/ashfieldsscript.h"
#include "support/ashfieldsstart.h"

inline constexpr int32_t kWidth = 1280;
inline constexpr int32_t kHeight = 720;
inline constexpr int kFrames = 120;
inline constexpr float kFrameTime = 0.1f;

// The match at frame kFrames with its game view, on a device started with `threads`
// rasteriser threads.
struct GameViewScene
{
    // StartedScene needs ready and reason: it stores StartScene's result in the first and shows
    // the second when skipping.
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
    // Given raw pointers to the terrain, the mirror and the camera, so it has to be released
    // before they go.
    std::unique_ptr<WorldVisContext> context;
    std::unique_ptr<GameView> view;
    // Its address is pushed into the context, so the scene must stay at one place in memory while
    // the context lives.
    Math::Camera camera;
    // One frame's figures, taken after the warm-up frame.
    int32_t drawCalls = 0;
    int64_t triangles = 0;
    // The raw loop's objects.
    GLuint program = 0;
    // Zero until MakeRawTriangles has run. StopScene uses it to tell whether there are raw objects
    // to delete.
    GLuint buffer = 0;
    GLuint array = 0;
    // -1 is also what GL returns for a uniform it cannot find.
    GLint transformAt = -1;
};

// Returns 0, which GL does not use as a shader name, when the source does not compile.
// MakeRawProgram tests for it.
inline GLuint Compile(GLenum kind, const char* source)
{
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    return ok != 0 ? shader : 0;
}

// One program of the unit shader's vertex work: a position times one 4 x 4 matrix.
inline GLuint MakeRawProgram()
{
    // The position stands left of the matrix, so each output component is its dot product with one
    // GLSL column. With an untransposed upload, x comes from the first four floats, and a shift
    // along x belongs in the fourth.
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
    // An attached shader is only marked for deletion here, and goes when the program does.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    return ok != 0 ? program : 0;
}

// Small triangles over the screen, as many as the frame drew.
inline void MakeRawTriangles(GameViewScene& scene)
{
    std::vector<float> positions;
    // At least one triangle, so the buffer is not empty even when the counted frame drew none.
    const int64_t count = std::max<int64_t>(1, scene.triangles);
    positions.reserve(static_cast<size_t>(count) * 9);
    // Rounding down and adding one makes side * side larger than count, so every triangle gets its
    // own cell. With count 10, side is 4 and d is 0.5; triangle 9 falls in column 1, row 2, with
    // its corner at -0.5, 0.
    const auto side = static_cast<int64_t>(std::sqrt(static_cast<double>(count))) + 1;
    for (int64_t i = 0; i < count; ++i)
    {
        const float x = -1.0f + 2.0f * static_cast<float>(i % side) / static_cast<float>(side);
        const float y = -1.0f + 2.0f * static_cast<float>(i / side) / static_cast<float>(side);
        const float d = 2.0f / static_cast<float>(side);
        // Half of a grid cell, as three corners of three floats: the nine reserved per triangle.
        positions.insert(positions.end(), {x, y, 0.5f, x + d, y, 0.5f, x, y + d, 0.5f});
    }
    // The buffer and array are set up by name without being bound, so the bindings the device left
    // in place are not disturbed.
    glCreateBuffers(1, &scene.buffer);
    glNamedBufferData(scene.buffer, static_cast<GLsizeiptr>(positions.size() * sizeof(float)),
                      positions.data(), GL_STATIC_DRAW);
    glCreateVertexArrays(1, &scene.array);
    glEnableVertexArrayAttrib(scene.array, 0);
    glVertexArrayAttribFormat(scene.array, 0, 3, GL_FLOAT, GL_FALSE, 0);
    // Attribute 0, the shader's position, reads from binding 0, which steps 12 bytes per vertex
    // through the buffer.
    glVertexArrayAttribBinding(scene.array, 0, 0);
    glVertexArrayVertexBuffer(scene.array, 0, scene.buffer, 0, 3 * sizeof(float));
}

// Draws the registry's scenes once.
inline void DrawGameView()
{
    pm::Device* device = pm::Device::Instance();
    if (device->BeginScene())
    {
        RunActiveScenes();
        device->EndScene();
    }
    // Waits until GL has finished the frame, so a clock around this function covers the
    // rasterising and not just the submission.
    glFinish();
}

// Returns false with a reason when a checked step fails. What was made by then stays in the scene,
// and the aliases, module and ownsConfig record what StopScene has to undo.
inline bool StartScene(GameViewScene& scene, int threads)
{
    scene.threads = threads;
    // llvmpipe reads this variable when the device is created, so it must be set first. The last
    // argument replaces a value already in the environment.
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
            // Remembers just the sources that mounted, so StopScene removes no others.
            scene.aliases.push_back(name);
        }
    }
    // The settings before the renderer: sun shadows of both maps.
    scene.ownsConfig = !SystemConfig::IsInitialized();
    if (scene.ownsConfig)
    {
        // A store that already exists is used as it is, and StopScene then leaves it running.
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
    // The dispatch is one shared instance, so entries from an earlier match are dropped before
    // this one begins.
    dispatch.Clear();
    scene.executor = std::make_unique<AnimatorDispatchExecutor>();
    scene.executor->SetLocalPlayerIndex(0);
    scene.match = std::make_unique<testsupport::AshFieldsMatch>(AFL2_SAMPLE_DATA, 2);
    ModWorld* world = scene.match->GetWorld();
    // A missing world gives a null terrain too, so the first test below ends the condition before
    // world is dereferenced. A terrain of another type is also turned away.
    auto* terrain = world != nullptr ? dynamic_cast<Dirt::Terrain*>(world->GetTerrain()) : nullptr;
    if (terrain == nullptr || world->GetVesk() == nullptr ||
        !testsupport::LoadAshFieldsScript(*world->GetVesk()))
    {
        scene.reason = "the sample match did not load";
        return false;
    }
    world->SimulatePre(true);
    // Stops early if the match ends. A full run of 120 frames at 0.1 advances the visuals by 12
    // seconds.
    for (int frame = 1; frame <= kFrames && !world->IsGameOver(); ++frame)
    {
        world->Simulate();
        // The order matters: what the simulation step queued is handed over, then executed into
        // the update list, and the visuals are updated last from the result.
        dispatch.HandOver();
        dispatch.Execute(*scene.executor);
        scene.executor->GetUpdateList().MarkNewFrame();
        scene.executor->GetUpdateList().SetFraction(1.0f);
        scene.executor->GetUpdateList().ProcessNewFrame();
        Viz::Manager::Instance()->Update(kFrameTime);
    }
    // Built after the last simulated frame, so it starts from the terrain as the match left it.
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
    // front() is called just on lists that are not empty. Without a squad or a member the camera
    // looks at the origin.
    const Entity* lead = squad != nullptr && !squad->GetMemberIDs().empty()
                             ? world->GetEntityFromID(squad->GetMemberIDs().front())
                             : nullptr;
    const Math::Vector3f at = lead != nullptr ? lead->GetPosition() : Math::Vector3f{};
    // Rows 0 to 2 are the right, up and forward axes and row 3 is the eye, 45 above the target and
    // 45 behind it. Forward falls as fast as it advances, so the view passes through the target:
    // for a lead at 10, 0, 20 the eye is at 10, 45, -25.
    Math::Matrix4f transform;
    transform.SetRow3(0, {1.0f, 0.0f, 0.0f});
    transform.SetRow3(1, {0.0f, 0.70710678f, 0.70710678f});
    transform.SetRow3(2, {0.0f, -0.70710678f, 0.70710678f});
    transform.SetRow3(3, {at.x, at.y + 45.0f, at.z - 45.0f});
    // Height over width, 0.5625 here, not the more usual 1.78.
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
            // A copy, so setting the height for the blip does not move the entity.
            Math::Vector3f position = entity->GetPosition();
            position.y = 1.0f;
            blips->AddBlip(3, position, 0xFFD03030u);
        });
    scene.view = std::make_unique<GameView>(scene.context.get());
    scene.view->Setup(false, false, scene.context->GetAtmosphere());
    // One more update, now that the terrain visuals and the view have been added, before the first
    // draw.
    Viz::Manager::Instance()->Update(kFrameTime);

    // A warm-up frame (programs compiled, textures uploaded), then one counted frame.
    DrawGameView();
    // The device's counts keep running, so the frame's own figures are the difference between two
    // readings. Reading them after the warm-up keeps that frame out.
    const pm::DeviceCallCounts before = pm::Device::Instance()->GetCallCounts();
    DrawGameView();
    const pm::DeviceCallCounts after = pm::Device::Instance()->GetCallCounts();
    scene.drawCalls =
        (after.drawItems - before.drawItems) + (after.immediateDraws - before.immediateDraws);
    // Every three elements or vertices count as one triangle, as in a triangle list: 3000 elements
    // and 600 vertices give 1200.
    scene.triangles = ((after.drawItemElements - before.drawItemElements) +
                       (after.immediateVertices - before.immediateVertices)) /
                      3;
    scene.program = MakeRawProgram();
    if (scene.program == 0)
    {
        scene.reason = "the raw loop's program did not build";
        return false;
    }
    // The name must match the uniform in MakeRawProgram's vertex source.
    scene.transformAt = glGetUniformLocation(scene.program, "transform");
    MakeRawTriangles(scene);
    return true;
}

inline void StopScene(GameViewScene& scene)
{
    // A buffer exists only after the program was built, so this one test covers all three objects.
    // They are deleted while the device is still up.
    if (scene.buffer != 0)
    {
        glDeleteBuffers(1, &scene.buffer);
        glDeleteVertexArrays(1, &scene.array);
        glDeleteProgram(scene.program);
    }
    // The view goes before the context it was built on, and the context before the terrain, mirror
    // and match.
    scene.view.reset();
    scene.context.reset();
    if (scene.terrain != nullptr)
    {
        // The render state was built on the mirror, so it is detached before the mirror is freed.
        // The terrain belongs to the match, so this also has to come before the match is reset.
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
    // Flushed once the view and match have let go of their resources, and while the module and
    // device still run.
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
    // Shut down after everything above, since releasing textures and buffers needs a live device.
    pm::Device::Shutdown();
    pm::ShaderGlobals::Reset();
    // Puts every field back to its default, including ready and the terrain pointer, which no
    // longer points to anything valid once the match is gone.
    scene = GameViewScene();
}
