// fxplay <data> <effect> [--map <map>] [--at x y z | --path x0 y0 z0 x1 y1 z1] [--seconds s]
// [--camera ex ey ez tx ty tz] [--png <folder>] [--physics]: plays one effect of the data folder's
// effects at the point (x and z 0 and the ground's height under them by default) for the time (3 s
// by default) at 30 frames a second. With a path it is created at the first point and moved at an
// even speed to the second, reached at the end of the time (trails). The camera looks from
// above and behind the effect's point, or from the eye given to the target. With a map (a scenario
// file, a path in the data folder or on disk) the effects collide with its terrain, else with
// the effect manager's plane. Over the null device it prints each frame's counts and a summary;
// with --png it draws over the GL device (the map's ground, or the sky colour without one) and
// writes every frame as <folder>/<effect>_<frame>.png. Without an EGL device --png says so and
// succeeds, drawing nothing. Bad arguments, a missing effect or map: an error and exit code 1
// (2 for the usage). With --physics a physics world over the ground (the map's terrain, else a
// flat floor) runs beside the effects, so mesh particles in a physics-world environment become
// debris bodies, and the effect plays for 5 s at least; the summary then says how many were
// launched, how many were at rest after 5 s and how many impacts their contacts fired (with a
// map: the impacts name the map's terrain material under them).

#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "fxplay/effectplayer.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/heightmirrorphysics.h"
#include "game/dirt/terrain.h"
#include "game/dirt/terrainmaterial.h"
#include "game/simvis/debriscontacts.h"
#include "game/simvis/materialmanager.h"
#include "shared/fx/fxmanager.h"
#include "shared/havok/phyentity.h"
#include "shared/havok/physics/phyfxphyworldenv.h"
#include "shared/havok/physics/phyworld.h"
#include "terrainshot/groundscene.h"

namespace
{
struct Arguments
{
    std::string data;
    std::string effect;
    std::string map;
    std::string png;
    Math::Vector3f at{0.0f, 0.0f, 0.0f};
    bool atGiven = false;
    Math::Vector3f pathEnd{0.0f, 0.0f, 0.0f};
    bool pathGiven = false;
    Math::Vector3f eye{0.0f, 0.0f, 0.0f};
    Math::Vector3f target{0.0f, 0.0f, 0.0f};
    bool cameraGiven = false;
    float seconds = 3.0f;
    bool physics = false;
};

constexpr const char* kUsage =
    "usage: fxplay <data> <effect> [--map <map>] [--at x y z | --path x0 y0 z0 x1 y1 z1] "
    "[--seconds s] [--camera ex ey ez tx ty tz] [--png <folder>] [--physics]\n";

bool ReadFloat(const char* text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

// The three numbers of a point from the arguments at `first`.
bool ReadPoint(char** argv, int first, Math::Vector3f& out)
{
    return ReadFloat(argv[first], out.x) && ReadFloat(argv[first + 1], out.y) &&
           ReadFloat(argv[first + 2], out.z);
}

// False with the reason for arguments that do not make a run.
bool ReadArguments(int argc, char** argv, Arguments& out, std::string& error)
{
    if (argc < 3)
    {
        error = "the data folder and the effect are needed";
        return false;
    }
    out.data = argv[1];
    out.effect = argv[2];
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        const int remaining = argc - i - 1;
        if (option == "--map" && remaining >= 1)
        {
            out.map = argv[++i];
        }
        else if (option == "--physics")
        {
            out.physics = true;
        }
        else if (option == "--png" && remaining >= 1)
        {
            out.png = argv[++i];
        }
        else if (option == "--seconds" && remaining >= 1)
        {
            if (!ReadFloat(argv[++i], out.seconds) || out.seconds <= 0.0f || out.seconds > 600.0f)
            {
                error = std::string("--seconds wants a time above 0 and up to 600, not ") + argv[i];
                return false;
            }
        }
        else if (option == "--at" && remaining >= 3)
        {
            if (!ReadPoint(argv, i + 1, out.at))
            {
                error = "--at wants three numbers";
                return false;
            }
            out.atGiven = true;
            i += 3;
        }
        else if (option == "--path" && remaining >= 6)
        {
            if (!ReadPoint(argv, i + 1, out.at) || !ReadPoint(argv, i + 4, out.pathEnd))
            {
                error = "--path wants six numbers (the start and the end)";
                return false;
            }
            out.pathGiven = true;
            i += 6;
        }
        else if (option == "--camera" && remaining >= 6)
        {
            if (!ReadPoint(argv, i + 1, out.eye) || !ReadPoint(argv, i + 4, out.target))
            {
                error = "--camera wants six numbers (the eye and the target)";
                return false;
            }
            if (out.eye == out.target)
            {
                error = "--camera wants an eye apart from its target";
                return false;
            }
            out.cameraGiven = true;
            i += 6;
        }
        else
        {
            error = "unknown or incomplete option " + option;
            return false;
        }
    }
    if (out.effect.empty())
    {
        error = "the effect has no name";
        return false;
    }
    if (out.atGiven && out.pathGiven)
    {
        error = "--at and --path both place the effect: give one";
        return false;
    }
    return true;
}

std::string ScenarioPath(const std::string& data, const std::string& map)
{
    const std::filesystem::path inData = std::filesystem::path(data) / map;
    return std::filesystem::exists(inData) ? inData.string() : map;
}

// With --physics the debris is given the time to land and rest.
constexpr float kDebrisSeconds = 5.0f;
constexpr float kRestSpeed = 0.05f;  // m/s
constexpr float kRestSpin = 0.1f;    // rad/s

std::string FramePath(const std::string& folder, const std::string& effect, int32_t frame)
{
    char number[16];
    std::snprintf(number, sizeof(number), "_%03d.png", static_cast<int>(frame));
    return (std::filesystem::path(folder) / (effect + number)).string();
}

// The physics world of --physics over the ground, with the effects' debris joined to it and its
// contacts heard as impacts on the ground's materials; taken down (debris first) before the
// effects.
class PlayPhysics
{
public:
    PlayPhysics(const Dirt::HeightMirror* mirror, const TerrainMaterialInterface* material)
    {
        m_world = Phy::CreatePhysicsWorld();
        Phy::SetCurrentWorld(m_world);
        if (mirror != nullptr)
        {
            m_ground = std::make_unique<Dirt::HeightMirrorPhysicsTerrain>(*mirror);
        }
        m_materials = MaterialManager::Create();
        if (m_materials && m_ground != nullptr)
        {
            MaterialManager::Instance()->SetTerrainMaterials(material);
            Phy::SetCurrentTerrainMaterial(material);
        }
        Phy::SetTerrainPhysics(m_ground.get());
    }
    ~PlayPhysics()
    {
        m_contacts.reset();
        Phy::StopFXPhysicsIntegration();
        Phy::DestroyPhysicsWorld();
        Phy::SetCurrentWorld(nullptr);
        Phy::SetCurrentTerrainMaterial(nullptr);
        if (m_materials)
        {
            MaterialManager::Destroy();
        }
    }
    PlayPhysics(const PlayPhysics&) = delete;
    PlayPhysics& operator=(const PlayPhysics&) = delete;

    // After the effect manager started (the environment record and the hook go to it).
    bool Start()
    {
        if (m_world == nullptr || !Phy::StartFXPhysicsIntegration())
        {
            return false;
        }
        m_contacts = std::make_unique<SimVis::DebrisContacts>("debris");
        return m_contacts->Attach();
    }
    // After the effects' step: their requests, then the world's step and the contacts' frame.
    void Step()
    {
        if (FXManager* manager = FXManager::Instance())
        {
            manager->RunHooks();
        }
        m_world->Update(fxplay::kFrameSeconds);
        m_contacts->Update(fxplay::kFrameSeconds);
    }
    uint32_t Launched() const
    {
        const Phy::FXPhysicsIntegration* integration = Phy::GetFXPhysicsIntegration();
        return integration != nullptr ? integration->GetLaunchedCount() : 0;
    }
    // The debris bodies now barely moving.
    uint32_t AtRest() const
    {
        const Phy::FXPhysicsIntegration* integration = Phy::GetFXPhysicsIntegration();
        if (integration == nullptr)
        {
            return 0;
        }
        std::vector<Phy::FXPhysicsIntegration::DebrisBody> bodies;
        integration->CollectDebrisBodies(bodies);
        uint32_t resting = 0;
        for (const Phy::FXPhysicsIntegration::DebrisBody& debris : bodies)
        {
            Math::Vector3f velocity;
            Math::Vector3f spin;
            debris.body->GetLinearVelocity(velocity);
            debris.body->GetAngularVelocity(spin);
            if (Math::Length(velocity) < kRestSpeed && Math::Length(spin) < kRestSpin)
            {
                ++resting;
            }
        }
        return resting;
    }
    uint32_t Impacts() const { return m_contacts != nullptr ? m_contacts->GetImpactCount() : 0; }

private:
    Phy::World* m_world = nullptr;
    std::unique_ptr<Dirt::HeightMirrorPhysicsTerrain> m_ground;
    bool m_materials = false;  // this run made the material manager
    std::unique_ptr<SimVis::DebrisContacts> m_contacts;
};

// Plays the effect on the running device; the scene (GL with a map) draws the ground under it.
int Play(const Arguments& args, const Dirt::HeightMirror* mirror,
         const TerrainMaterialInterface* material, terrainshot::GroundScene* scene, bool pictures)
{
    fxplay::EffectPlayer player(mirror);
    std::string error;
    const Math::Camera camera = args.cameraGiven ? fxplay::MakeViewCamera(args.eye, args.target)
                                                 : fxplay::MakeEffectCamera(args.at);
    if (!player.Start(error))
    {
        std::fprintf(stderr, "fxplay: %s\n", error.c_str());
        return 1;
    }
    // Before the effect is read, so its physics-world environments are the physics layer's.
    std::unique_ptr<PlayPhysics> physics;
    if (args.physics)
    {
        physics = std::make_unique<PlayPhysics>(mirror, material);
        if (!physics->Start())
        {
            std::fprintf(stderr, "fxplay: the physics world did not start\n");
            return 1;
        }
    }
    if (!player.Create(args.effect, args.at, camera.GetPosition(), error))
    {
        std::fprintf(stderr, "fxplay: %s\n", error.c_str());
        return 1;
    }
    if (args.pathGiven)
    {
        player.SetPath({args.at, args.pathEnd, args.seconds});
    }
    fxplay::PeakCounts peak;
    const int32_t frames = fxplay::EffectPlayer::FramesFor(args.seconds);
    const int32_t restFrame = fxplay::EffectPlayer::FramesFor(kDebrisSeconds);
    uint32_t atRest = 0;
    for (int32_t i = 0; i < frames; ++i)
    {
        fxplay::FrameCounts counts;
        if (pictures)
        {
            terrainshot::Frame frame;
            const terrainshot::Overlay effect = [&]() { counts = player.Step(camera); };
            const bool drawn =
                scene != nullptr
                    ? scene->Draw(camera, frame,
                                  terrainshot::GroundScene::kWorldPass |
                                      terrainshot::GroundScene::kWaterPass,
                                  effect)
                    : terrainshot::DrawFrame(*pm::Device::Instance(), camera, frame, effect);
            const std::string path = FramePath(args.png, args.effect, i + 1);
            if (!drawn)
            {
                std::fprintf(stderr, "fxplay: frame %d was not drawn or not read back\n", i + 1);
                return 1;
            }
            if (!pm::WritePNG(path, frame.pixels.data(), frame.width, frame.height))
            {
                std::fprintf(stderr, "fxplay: %s cannot be written\n", path.c_str());
                return 1;
            }
        }
        else
        {
            counts = player.Step(camera);
        }
        if (physics != nullptr)
        {
            physics->Step();
            if (i + 1 == restFrame)
            {
                atRest = physics->AtRest();
            }
        }
        peak.Take(counts);
        std::printf("frame %d %.3f s: %d objects, %d batches, %d triangles, %d landed\n",
                    static_cast<int>(counts.frame), static_cast<double>(counts.seconds),
                    static_cast<int>(counts.objects), static_cast<int>(counts.batches),
                    static_cast<int>(counts.triangles), static_cast<int>(counts.landed));
    }
    std::printf(
        "effects: %s %.1f s, peak %d objects, %d batches, %d triangles, %d particles landed\n",
        args.effect.c_str(), static_cast<double>(args.seconds), static_cast<int>(peak.objects),
        static_cast<int>(peak.batches), static_cast<int>(peak.triangles),
        static_cast<int>(peak.landed));
    if (physics != nullptr)
    {
        std::printf("debris: %u bodies launched, %u at rest after %.0f s, %u impacts\n",
                    static_cast<unsigned>(physics->Launched()), static_cast<unsigned>(atRest),
                    static_cast<double>(kDebrisSeconds), static_cast<unsigned>(physics->Impacts()));
    }
    if (pictures)
    {
        std::printf("effect frames: %d written to %s\n", static_cast<int>(frames),
                    args.png.c_str());
    }
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!ReadArguments(argc, argv, args, error))
    {
        std::fprintf(stderr, "fxplay: %s\n", error.c_str());
        std::fprintf(stderr, "%s", kUsage);
        return 2;
    }
#ifdef AFL2_GENERATED_DATA
    const std::string generated = AFL2_GENERATED_DATA;
#else
    const std::string generated;
#endif
    if (!std::filesystem::is_directory(args.data) ||
        !terrainshot::MountData(std::filesystem::absolute(args.data).string(), generated))
    {
        std::fprintf(stderr, "fxplay: the data folder %s cannot be mounted\n", args.data.c_str());
        return 1;
    }
    if (args.physics)
    {
        args.seconds = std::max(args.seconds, kDebrisSeconds);
    }
    std::unique_ptr<Dirt::Terrain> terrain;
    if (!args.map.empty())
    {
        terrain = terrainshot::LoadScenarioTerrain(ScenarioPath(args.data, args.map), error);
        if (terrain == nullptr)
        {
            std::fprintf(stderr, "fxplay: %s\n", error.c_str());
            return 1;
        }
    }
    const bool pictures = !args.png.empty();
    if (pictures)
    {
        std::error_code made;
        std::filesystem::create_directories(args.png, made);
        if (!std::filesystem::is_directory(args.png))
        {
            std::fprintf(stderr, "fxplay: the folder %s cannot be made\n", args.png.c_str());
            return 1;
        }
        setenv("LP_NUM_THREADS", "2", 0);
    }
    std::string reason;
    if (!pm::StartOffscreenDevice(pictures, terrainshot::kWidth, terrainshot::kHeight, reason))
    {
        pm::Device::Shutdown();
        if (pictures)
        {
            std::printf("effect frames: skipped (%s)\n", reason.c_str());
            return 0;
        }
        std::fprintf(stderr, "fxplay: the null device does not start (%s)\n", reason.c_str());
        return 1;
    }
    int result = 1;
    {
        std::unique_ptr<terrainshot::GroundScene> scene;
        std::unique_ptr<Dirt::HeightMirror> mirror;
        const Dirt::HeightMirror* ground = nullptr;
        const TerrainMaterialInterface* material =
            terrain != nullptr ? terrain->GetMaterial() : nullptr;
        if (terrain != nullptr && pictures)
        {
            scene = std::make_unique<terrainshot::GroundScene>(std::move(terrain),
                                                               *pm::Device::Instance());
            ground = &scene->GetMirror();
        }
        else if (terrain != nullptr)
        {
            mirror = std::make_unique<Dirt::HeightMirror>(*terrain);
            ground = mirror.get();
        }
        if (!args.atGiven && !args.pathGiven && ground != nullptr)
        {
            args.at.y = ground->GetHeight(args.at.x, args.at.z);
        }
        result = Play(args, ground, material, scene.get(), pictures);
    }
    pm::Device::Shutdown();
    return result;
}
