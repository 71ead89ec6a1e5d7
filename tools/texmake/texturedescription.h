#pragma once

// What a texture description file says: a list of pictures, each with its output file, size,
// encoding and the paint steps that make it (docs/formats/texmake.md). Reading checks every
// field against its limits and refuses the whole file on the first fault.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct PaintStep
{
    enum class Kind
    {
        Fill,      // every texel: colour
        Rect,      // x, y, width, height (clipped to the picture): colour
        Border,    // a frame `size` texels wide along the edges: colour
        Checker,   // squares of `size`: colour at the top left, colour2 beside it
        Stripes,   // columns (or rows when `rows`) x .. x + size - 1 of every `period`: colour
        Gradient,  // colour at the left (top when `rows`) to colour2 at the other edge
        Disc,      // texels whose centres lie within `radius` of (centreX, centreY): colour
        Domes,     // a tangent-space normal map of one dome per cell of `size` texels
    };

    Kind kind = Kind::Fill;
    uint32_t colour = 0xFF000000u;
    uint32_t colour2 = 0xFF000000u;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t size = 1;
    int32_t period = 1;
    float centreX = 0.0f;  // Disc: in texels from the top left corner of the picture
    float centreY = 0.0f;
    float radius = 0.0f;
    float strength = 1.0f;  // Domes: the dome's height over its radius
    bool rows = false;
};

struct TextureDescription
{
    enum class Encoding
    {
        TGA,        // 32-bit, top row first
        PNG,        // 8-bit RGBA
        DDS_ARGB8,  // A8R8G8B8
        DDS_DXT1,
        DDS_DXT3,
        DDS_DXT5,
    };

    // Limits of what a description may ask for.
    static constexpr int32_t kMaxSide = 4096;
    static constexpr size_t kMaxTextures = 256;
    static constexpr size_t kMaxSteps = 64;
    static constexpr size_t kMaxFileName = 259;
    static constexpr size_t kMaxFileBytes = 1u << 20;

    std::string file;  // relative to the output folder, '/' separated
    int32_t width = 0;
    int32_t height = 0;
    Encoding encoding = Encoding::TGA;
    bool mips = false;  // the full chain (DDS only)
    std::vector<PaintStep> steps;

    // Runs `text` (Lua, no libraries, bounded time and memory) and reads its table
    // "textures". False with `error` set, and `out` untouched, on any fault.
    static bool Parse(std::string_view text, const char* chunkName,
                      std::vector<TextureDescription>& out, std::string& error);
    // The same over a file on disk (at most kMaxFileBytes).
    static bool ReadFile(const std::string& path, std::vector<TextureDescription>& out,
                         std::string& error);

    // A relative path of letters, digits, '_', '-' and '.', parts separated by '/', no part
    // empty, "." or "..", at most kMaxFileName bytes, ending in ".tga", ".png" or ".dds".
    static bool IsSafeOutputName(std::string_view name);
};
