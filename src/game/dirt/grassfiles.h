#pragma once

// The grass data files, Lua tables read as data (VellocSave::LoadLua, no libraries, bounded):
// a blade file "DATA:Art/Terrain_Textures/Grass/Blades/<name>.bdf" (its scale and two tints)
// and a type file "DATA:Art/Terrain_Textures/Grass/Types/<name>.gdf" (its scale and its blade
// entries). docs/formats/grass.md describes both.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Dirt
{
constexpr const char* kGrassBladeFolder = "DATA:Art/Terrain_Textures/Grass/Blades/";
constexpr const char* kGrassTypeFolder = "DATA:Art/Terrain_Textures/Grass/Types/";
constexpr const char* kGrassTextureFolder = "DATA:Art/Terrain_Textures/Grass/Blades/Textures/";

struct GrassBladeFile
{
    bool operator==(const GrassBladeFile&) const = default;

    float scale = 1.0f;          // 1 when the file has none
    uint32_t tint = 0xFFFFFFFF;  // 0xAARRGGBB; entries missing read as 255
    uint32_t tintVariation = 0;  // entries missing read as 0
};

struct GrassTypeFile
{
    struct Entry
    {
        bool operator==(const Entry&) const = default;

        std::string bladeName;
        uint32_t mesh = 0;   // 0 when absent
        uint32_t tufts = 0;  // 0 when absent; as the file has it (the manager holds it to 6)
        std::vector<float> heights;  // 0-255 scale, at most kMaxHeights
    };
    static constexpr size_t kMaxEntries = 32;
    static constexpr size_t kMaxHeights = 7;

    bool operator==(const GrassTypeFile&) const = default;

    float scale = 1.0f;  // 1 when the file has none
    // In table order up to the first entry that is not a table, at most kMaxEntries.
    std::vector<Entry> entries;
    // Every blade name the "blades" table lists, in the same walk but without the entry limit
    // (adding a type must see them all).
    std::vector<std::string> allBladeNames;
};

// From Lua text; nullopt when it does not run as data. `chunkName` names it in messages.
std::optional<GrassBladeFile> ParseGrassBladeFile(std::string_view text, const char* chunkName);
std::optional<GrassTypeFile> ParseGrassTypeFile(std::string_view text, const char* chunkName);
// From the data folders by blade or type name; nullopt when the file is missing or bad.
std::optional<GrassBladeFile> LoadGrassBladeFile(std::string_view bladeName);
std::optional<GrassTypeFile> LoadGrassTypeFile(std::string_view typeName);
std::string GrassBladePath(std::string_view bladeName);
std::string GrassTypePath(std::string_view typeName);
// The texture of a blade: 0 normal "_", 1 crushed "_crushed_", 2 burnt "_burnt_", then "01.dds",
// below the texture folder (the pack adds the folder).
std::string GrassBladeTextureName(std::string_view bladeName, uint32_t texture);
}  // namespace Dirt
