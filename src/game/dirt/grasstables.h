#pragma once

// The grass manager's tables (grass.h): the blades with their texture rectangles in the blade
// page, the types with their entries as the type files give them, and the tuft shapes. Filled
// by the manager's rebuild; the drawing reads them.

#include <array>
#include <cstdint>
#include <string>

#include "engine/math/vector.h"
#include "engine/util/random.h"

namespace Dirt
{
constexpr uint32_t kMaxGrassBlades = 32;
constexpr uint32_t kMaxGrassEntries = 32;  // blade entries of a type
constexpr uint32_t kMaxGrassTufts = 6;     // tufts of an entry
constexpr uint32_t kMaxGrassHeights = 7;   // tuft heights of an entry
constexpr uint32_t kGrassVariants = 8;
constexpr uint32_t kGrassShapes = 2;

struct GrassBlade
{
    // The three textures: normal, crushed, burnt.
    static constexpr uint32_t kTextures = 3;

    std::string name;    // compared without regard to case
    uint32_t index = 0;  // in the manager's blades, set by each rebuild
    float scale = 1.0f;
    uint32_t tint = 0xFFFFFFFF;  // 0xAARRGGBB
    uint32_t tintVariation = 0;
    std::array<int32_t, kTextures> fragment{-1, -1, -1};  // -1: refused by the pack
    // The fragment's rectangle in its page: all u, then all v, widths, heights.
    std::array<float, kTextures> u{};
    std::array<float, kTextures> v{};
    std::array<float, kTextures> width{};
    std::array<float, kTextures> height{};
};

struct GrassType
{
    std::string name;
    std::array<const GrassBlade*, kMaxGrassEntries> blade{};  // null: not in the blades
    uint32_t bladeCount = 0;                                  // entries read
    std::array<uint32_t, kMaxGrassEntries> mesh{};            // tuft shape 0 or 1
    std::array<uint32_t, kMaxGrassEntries> tufts{};           // at most kMaxGrassTufts
    // File value x (1 / 255) x the type's scale.
    std::array<std::array<float, kMaxGrassHeights>, kMaxGrassEntries> height{};
};

// Two shapes of eight variants of three quads of four vertices, with each variant's offset
// and each quad's bottom edge, up and normal unit vectors. Built once by the manager.
struct GrassTuftShapes
{
    struct Quad
    {
        std::array<Math::Vector3f, 4> vertex;
        Math::Vector3f edge;    // vertex 0 to 1
        Math::Vector3f up;      // vertex 0 to 2
        Math::Vector3f normal;  // edge x up
    };
    struct Variant
    {
        std::array<Quad, 3> quads;
        Math::Vector3f offset;
    };
    std::array<std::array<Variant, kGrassVariants>, kGrassShapes> shapes;

    // Variant 0 of each shape is its base; the others turned and moved by draws of `random`.
    static GrassTuftShapes Build(Random& random);
};
}  // namespace Dirt
