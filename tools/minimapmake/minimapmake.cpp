// minimapmake <data> <map> <out.png>: paints the minimap picture of a scenario and writes it as
// a PNG file. <map> is the scenario file, a path in the data folder or on disk. The picture has
// one pixel per impass cell of the play area (256 x 256 for the sample maps): row 0 is the
// play area's +z edge and column 0 its -x edge, so north is up as the minimap shows it.
//
// The picture is a shaded relief: each pixel takes a colour between a dark ash (the lowest
// ground) and a pale ash (the highest), lit by a light from the north-west (-x, +z) through
// the terrain's normal; cells under standing water are tinted blue; cells that land units
// cannot enter (the impass map's land bit, generated from the terrain by the game's rule with
// its default tuning and without the scenario's override layer) are drawn at 45 % brightness,
// the outermost ring of the play area among them. The picture of the sample map Ash Fields is
// made with
//
//     build/<dir>/tools/minimapmake data/GameAssets/Data Maps/FreeForAll/ash_fields.scenario
//         data/GameAssets/Data/Maps/FreeForAll/ash_fields_mm.png
//
// (one command line)
//
// and kept in the repository; make it again when the map's terrain changes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/math/vector.h"
#include "engine/prismel/pngfile.h"
#include "game/dirt/terrain.h"
#include "game/gamemod/mod/impassmap.h"
#include "game/gamemod/mod/impassterrain.h"
#include "terrainshot/groundscene.h"

namespace
{
// The colours, 0xRRGGBB: the lowest and the highest ground, and standing water.
constexpr float kLow[3] = {74.0f, 70.0f, 58.0f};
constexpr float kHigh[3] = {190.0f, 182.0f, 164.0f};
constexpr float kWater[3] = {46.0f, 90.0f, 122.0f};
constexpr float kWaterMix = 0.6f;
constexpr float kAmbient = 0.55f;
constexpr float kDiffuse = 0.45f;
constexpr float kImpassable = 0.45f;
// Water shallower than this does not tint.
constexpr float kWaterDepth = 0.05f;

// The terrain as the impass map reads it.
class TerrainHeights final : public ImpassTerrain
{
public:
    explicit TerrainHeights(const Dirt::Terrain& terrain) : m_terrain(terrain) {}
    float GetHeight(float x, float z) const override { return m_terrain.GetHeight(x, z); }
    bool IsWater(float x, float z) const override
    {
        return m_terrain.GetWaterHeight(x, z) > m_terrain.GetHeight(x, z);
    }
    float GetWaterHeight(float x, float z) const override { return m_terrain.GetWaterHeight(x, z); }

private:
    const Dirt::Terrain& m_terrain;
};

std::string ScenarioPath(const std::string& data, const std::string& map)
{
    const std::filesystem::path inData = std::filesystem::path(data) / map;
    return std::filesystem::exists(inData) ? inData.string() : map;
}

uint32_t Pack(const float rgb[3])
{
    uint32_t pixel = 0xFF000000u;
    for (int i = 0; i < 3; ++i)
    {
        const auto channel = static_cast<uint32_t>(std::clamp(rgb[i], 0.0f, 255.0f) + 0.5f);
        pixel |= std::min(channel, 255u) << (16 - 8 * i);
    }
    return pixel;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::fprintf(stderr, "usage: minimapmake <data> <map> <out.png>\n");
        return 2;
    }
    const std::string data = argv[1];
    const std::string out = argv[3];
    if (!terrainshot::MountData(std::filesystem::absolute(data).string(), std::string()))
    {
        std::fprintf(stderr, "minimapmake: the data folder cannot be mounted\n");
        return 1;
    }
    std::string error;
    const std::unique_ptr<Dirt::Terrain> terrain =
        terrainshot::LoadScenarioTerrain(ScenarioPath(data, argv[2]), error);
    if (terrain == nullptr)
    {
        std::fprintf(stderr, "minimapmake: %s\n", error.c_str());
        return 1;
    }

    const float playWidth = terrain->GetPlayWidth();
    const float playLength = terrain->GetPlayLength();
    const TerrainHeights heights(*terrain);
    ImpassMap impass;
    impass.Generate(playWidth, playLength, &heights, false);
    const int32_t width = impass.GetWidth();
    const int32_t height = impass.GetHeight();
    if (width <= 0 || height <= 0)
    {
        std::fprintf(stderr, "minimapmake: the scenario has no play area\n");
        return 1;
    }

    // The cell centres and their ground, for the height range.
    const float cellWidth = playWidth / static_cast<float>(width);
    const float cellLength = playLength / static_cast<float>(height);
    const auto centreX = [&](int32_t x)
    { return -playWidth * 0.5f + (static_cast<float>(x) + 0.5f) * cellWidth; };
    const auto centreZ = [&](int32_t y)
    { return -playLength * 0.5f + (static_cast<float>(y) + 0.5f) * cellLength; };
    float lowest = 1.0e30f;
    float highest = -1.0e30f;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            const float ground = terrain->GetHeight(centreX(x), centreZ(y));
            lowest = std::min(lowest, ground);
            highest = std::max(highest, ground);
        }
    }
    const float range = highest - lowest;

    Math::Vector3f light = {-1.0f, 1.5f, 1.0f};
    const float lightLength = std::sqrt(light.x * light.x + light.y * light.y + light.z * light.z);
    light = {light.x / lightLength, light.y / lightLength, light.z / lightLength};

    std::vector<uint32_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height));
    int32_t blocked = 0;
    for (int32_t row = 0; row < height; ++row)
    {
        const int32_t y = height - 1 - row;  // row 0 is the +z edge
        for (int32_t x = 0; x < width; ++x)
        {
            const float wx = centreX(x);
            const float wz = centreZ(y);
            Math::Vector3f normal;
            const float ground = terrain->GetHeightAndNormal(wx, wz, normal);
            const float t = range > 0.0f ? (ground - lowest) / range : 0.5f;
            const float lit =
                std::max(0.0f, normal.x * light.x + normal.y * light.y + normal.z * light.z);
            float shade = kAmbient + kDiffuse * lit;
            if ((impass.GetCell(x, y) & ImpassMap::kLand) != 0)
            {
                shade *= kImpassable;
                ++blocked;
            }
            const bool wet = terrain->GetWaterHeight(wx, wz) > ground + kWaterDepth;
            float rgb[3];
            for (int i = 0; i < 3; ++i)
            {
                float channel = kLow[i] + (kHigh[i] - kLow[i]) * t;
                if (wet)
                {
                    channel += (kWater[i] - channel) * kWaterMix;
                }
                rgb[i] = channel * shade;
            }
            pixels[static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(x)] =
                Pack(rgb);
        }
    }
    if (!pm::WritePNG(out, pixels.data(), width, height))
    {
        std::fprintf(stderr, "minimapmake: %s cannot be written\n", out.c_str());
        return 1;
    }
    std::printf("minimap picture: %s (%d x %d, heights %.2f to %.2f, %d impassable cells)\n",
                out.c_str(), width, height, static_cast<double>(lowest),
                static_cast<double>(highest), blocked);
    return 0;
}
