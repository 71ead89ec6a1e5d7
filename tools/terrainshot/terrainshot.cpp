// terrainshot <data> <map> <out.png> [eye x y z] [target x y z]: draws the ground of a scenario
// off-screen through OpenGL at 1280 x 720 (the world view, then the water) with a sun and
// writes the frame as a PNG file. <map> is the scenario file, a path in the data folder or on
// disk. Without an EGL device it says so and succeeds, drawing nothing.

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "game/dirt/terrain.h"
#include "terrainshot/groundscene.h"

namespace
{
bool ReadVector(char** args, Math::Vector3f& out)
{
    char* end = nullptr;
    float values[3];
    for (int i = 0; i < 3; ++i)
    {
        values[i] = std::strtof(args[i], &end);
        if (end == args[i] || *end != '\0')
        {
            return false;
        }
    }
    out = {values[0], values[1], values[2]};
    return true;
}

std::string ScenarioPath(const std::string& data, const std::string& map)
{
    const std::filesystem::path inData = std::filesystem::path(data) / map;
    return std::filesystem::exists(inData) ? inData.string() : map;
}
}  // namespace

int main(int argc, char** argv)
{
    Math::Vector3f eye = terrainshot::kDefaultEye;
    Math::Vector3f target = terrainshot::kDefaultTarget;
    const bool ok = (argc == 4 || argc == 7 || argc == 10) &&
                    (argc < 7 || ReadVector(argv + 4, eye)) &&
                    (argc < 10 || ReadVector(argv + 7, target));
    if (!ok)
    {
        std::fprintf(stderr,
                     "usage: terrainshot <data> <map> <out.png> [eye x y z] [target x y z]\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string out = argv[3];
#ifdef AFL2_GENERATED_DATA
    const std::string generated = AFL2_GENERATED_DATA;
#else
    const std::string generated;
#endif
    if (!terrainshot::MountData(std::filesystem::absolute(data).string(), generated))
    {
        std::fprintf(stderr, "terrainshot: the data folder cannot be mounted\n");
        return 1;
    }
    std::string error;
    std::unique_ptr<Dirt::Terrain> terrain =
        terrainshot::LoadScenarioTerrain(ScenarioPath(data, argv[2]), error);
    if (terrain == nullptr)
    {
        std::fprintf(stderr, "terrainshot: %s\n", error.c_str());
        return 1;
    }

    setenv("LP_NUM_THREADS", "2", 0);
    std::string reason;
    if (!pm::StartOffscreenDevice(true, terrainshot::kWidth, terrainshot::kHeight, reason))
    {
        std::printf("ground picture: skipped (%s)\n", reason.c_str());
        pm::Device::Shutdown();
        return 0;
    }
    int result = 1;
    {
        terrainshot::GroundScene scene(std::move(terrain), *pm::Device::Instance());
        terrainshot::Frame frame;
        if (!scene.Draw(terrainshot::MakeCamera(eye, target), frame))
        {
            std::fprintf(stderr, "terrainshot: the frame was not drawn or not read back\n");
        }
        else if (!pm::WritePNG(out, frame.pixels.data(), frame.width, frame.height))
        {
            std::fprintf(stderr, "terrainshot: %s cannot be written\n", out.c_str());
        }
        else
        {
            std::printf("ground picture: %s (%d x %d, %d chunks, %d water chunks drawn)\n",
                        out.c_str(), frame.width, frame.height, scene.GetChunksDrawn(),
                        scene.GetWaterChunksDrawn());
            result = 0;
        }
    }
    pm::Device::Shutdown();
    return result;
}
