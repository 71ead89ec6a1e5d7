// ragdollplay <data> <map> [--at x z] [--png <folder>]: the sample soldier's ragdoll started
// from the standing pose of its skeleton (data/modelmake/soldier.lua) on the map's ground (a
// scenario file, a path in the data folder or on disk) at the point (a level spot of ash_fields by
// default), played at 30 frames a second until it froze and half a second more (6 s at most). It
// prints one line: when the ragdoll froze, since when every body had been slower than 0.7 m/s,
// and how many frames it played. With --png it draws every
// frame over the GL device (the map's ground, the ragdoll's boxes through the debug drawing) and
// writes it as <folder>/ragdoll_<frame>.png; without an EGL device it says so and succeeds, drawing
// nothing. Exit code 1 for a map or blueprint that does not load or a ragdoll that never froze, 2
// for the usage.

#include <stdlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "game/dirt/heightmirror.h"
#include "game/dirt/terrain.h"
#include "ragdollplay/ragdollplayer.h"
#include "shared/havok/animation/skeletonbinding.h"
#include "terrainshot/groundscene.h"

namespace
{
struct Arguments
{
    std::string data;
    std::string map;
    std::string png;
    float x = ragdollplay::kLevelSpotX;
    float z = ragdollplay::kLevelSpotZ;
};

constexpr const char* kUsage = "usage: ragdollplay <data> <map> [--at x z] [--png <folder>]\n";

bool ReadFloat(const char* text, float& out)
{
    char* end = nullptr;
    out = std::strtof(text, &end);
    return end != text && *end == '\0' && std::isfinite(out);
}

bool ReadArguments(int argc, char** argv, Arguments& out, std::string& error)
{
    if (argc < 3)
    {
        error = "the data folder and the map are needed";
        return false;
    }
    out.data = argv[1];
    out.map = argv[2];
    for (int i = 3; i < argc; ++i)
    {
        const std::string option = argv[i];
        const int remaining = argc - i - 1;
        if (option == "--png" && remaining >= 1)
        {
            out.png = argv[++i];
        }
        else if (option == "--at" && remaining >= 2)
        {
            if (!ReadFloat(argv[i + 1], out.x) || !ReadFloat(argv[i + 2], out.z))
            {
                error = "--at wants two numbers (x and z)";
                return false;
            }
            i += 2;
        }
        else
        {
            error = "unknown or incomplete option " + option;
            return false;
        }
    }
    return true;
}

std::string ScenarioPath(const std::string& data, const std::string& map)
{
    const std::filesystem::path inData = std::filesystem::path(data) / map;
    return std::filesystem::exists(inData) ? inData.string() : map;
}

int Report(const ragdollplay::RagdollRun& run, const std::string& folder)
{
    if (run.frozenAt < 0.0f)
    {
        std::printf("ragdoll: soldier did not freeze in %.0f s, %d frames\n",
                    static_cast<double>(ragdollplay::kMaxSeconds), static_cast<int>(run.frames));
        return 1;
    }
    std::printf("ragdoll: soldier fell and froze after %.2f s (slow from %.2f s), %d frames%s%s\n",
                static_cast<double>(run.frozenAt), static_cast<double>(run.settledAt),
                static_cast<int>(run.frames), folder.empty() ? "" : " written to ", folder.c_str());
    return 0;
}
}  // namespace

int main(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!ReadArguments(argc, argv, args, error))
    {
        std::fprintf(stderr, "ragdollplay: %s\n%s", error.c_str(), kUsage);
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
        std::fprintf(stderr, "ragdollplay: the data folder %s cannot be mounted\n",
                     args.data.c_str());
        return 1;
    }
    std::unique_ptr<Dirt::Terrain> terrain =
        terrainshot::LoadScenarioTerrain(ScenarioPath(args.data, args.map), error);
    if (terrain == nullptr)
    {
        std::fprintf(stderr, "ragdollplay: %s\n", error.c_str());
        return 1;
    }
    const std::shared_ptr<const Havok::ReferencePose> skeleton = ragdollplay::ReadSkeleton(
        std::string(AFL2_MODEL_DESCRIPTIONS) + "/soldier.lua", ragdollplay::kSoldierModel, error);
    if (skeleton == nullptr)
    {
        std::fprintf(stderr, "ragdollplay: %s\n", error.c_str());
        return 1;
    }
    ragdollplay::RagdollRun run;
    if (args.png.empty())
    {
        const Dirt::HeightMirror mirror(*terrain);
        if (!ragdollplay::PlayRagdollFrames(mirror, nullptr, ragdollplay::kSoldierBluePrint,
                                            skeleton, args.x, args.z, "", nullptr, run, error))
        {
            std::fprintf(stderr, "ragdollplay: %s\n", error.c_str());
            return 1;
        }
        return Report(run, "");
    }
    std::error_code made;
    std::filesystem::create_directories(args.png, made);
    if (!std::filesystem::is_directory(args.png))
    {
        std::fprintf(stderr, "ragdollplay: the folder %s cannot be made\n", args.png.c_str());
        return 1;
    }
    setenv("LP_NUM_THREADS", "2", 0);
    std::string reason;
    if (!pm::StartOffscreenDevice(true, terrainshot::kWidth, terrainshot::kHeight, reason))
    {
        pm::Device::Shutdown();
        std::printf("ragdoll frames: skipped (%s)\n", reason.c_str());
        return 0;
    }
    int result = 1;
    {
        terrainshot::GroundScene scene(std::move(terrain), *pm::Device::Instance());
        if (ragdollplay::PlayRagdollFrames(scene.GetMirror(), &scene,
                                           ragdollplay::kSoldierBluePrint, skeleton, args.x, args.z,
                                           args.png, nullptr, run, error))
        {
            result = Report(run, args.png);
        }
        else
        {
            std::fprintf(stderr, "ragdollplay: %s\n", error.c_str());
        }
    }
    pm::Device::Shutdown();
    return result;
}
