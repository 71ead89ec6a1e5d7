#pragma once

// The "ui" scene of rendershot, shared with its picture test: where everything is drawn and in
// which colours. The camera looks straight down on the ground: world x runs along the picture's
// columns and world z down its rows, one unit a pixel, the picture's top left at x = z = 0.

#include <array>
#include <cstdint>

namespace rendershot
{
inline constexpr int32_t kWidth = 1280;
inline constexpr int32_t kHeight = 720;
inline constexpr uint32_t kClearColour = 0xFF181C24u;

// A rectangle of the picture in pixels: left, top, width, height.
struct Rect
{
    int32_t x, y, width, height;
    int32_t CentreX() const { return x + width / 2; }
    int32_t CentreY() const { return y + height / 2; }
};

// The UI quad textures (their inside colours under a white border) and the quads: a grid of
// 4 x 3, quad i with texture i % 4; the last row modulated by a half grey vertex colour.
inline constexpr std::array<const char*, 4> kQuadTextures = {
    "art/ui/quad_red.tga", "art/ui/quad_green.tga", "art/ui/quad_blue.tga", "art/ui/quad_gold.tga"};
inline constexpr std::array<uint32_t, 4> kQuadInsideColours = {0xFFD03030u, 0xFF30B040u,
                                                               0xFF3050D0u, 0xFFE0B020u};
inline constexpr int32_t kQuadCount = 12;
inline constexpr int32_t kQuadColumns = 4;
inline constexpr uint32_t kModulatedColour = 0xFF808080u;

inline Rect QuadRect(int32_t index)
{
    return {40 + (index % kQuadColumns) * 180, 60 + (index / kQuadColumns) * 140, 160, 120};
}
inline uint32_t QuadVertexColour(int32_t index)
{
    return index >= 8 ? kModulatedColour : 0xFFFFFFFFu;
}

// The ribbon: a line of three points across the bottom of the picture.
inline constexpr const char* kRibbonTexture = "art/ui/ribbon.dds";
inline constexpr uint32_t kRibbonColour = 0xFF20C0D0u;
inline constexpr float kRibbonWidth = 40.0f;
inline constexpr std::array<std::array<float, 2>, 3> kRibbonPoints = {
    {{60.0f, 560.0f}, {640.0f, 650.0f}, {1220.0f, 560.0f}}};

// The texture pack's page (four 32 x 32 fragments in a 64 x 64 page) drawn as one quad.
inline constexpr std::array<const char*, 4> kFragmentTextures = {
    "art/fx/frag_orange.dds", "art/fx/frag_teal.dds", "art/fx/frag_violet.dds",
    "art/fx/frag_lime.dds"};
inline constexpr std::array<uint32_t, 4> kFragmentColours = {0xFFFF8621u, 0xFF10B2A5u, 0xFF9430D6u,
                                                             0xFFA5E331u};
inline constexpr Rect kPageRect = {860, 120, 256, 256};

// The screenshot stamp lands in the top-right corner.
inline constexpr int32_t kPlugWidth = 128;
inline constexpr int32_t kPlugHeight = 32;
}  // namespace rendershot
