#pragma once

// Reading and writing PNG pictures through libpng. Pictures in memory are 0xAARRGGBB pixels, top
// row first. Every colour type and depth PNG has is read (palettes, grey and 16-bit samples are
// expanded to 8-bit colour with alpha); what is written is 8-bit colour with alpha.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pm
{
struct PNGImage
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;  // 0xAARRGGBB, top row first
};

// Sides of a picture that is read or written are at most this many pixels.
inline constexpr int32_t kMaxPNGSide = 8192;

// Null for a malformed or truncated file or one with a side above kMaxPNGSide.
std::optional<PNGImage> ReadPNG(const uint8_t* bytes, size_t size);
// The file's bytes; empty for no pixels, a side outside 1 to kMaxPNGSide or a libpng failure.
std::vector<uint8_t> EncodePNG(const uint32_t* pixels, int32_t width, int32_t height);
// Writes the picture to a disk path through a temporary file renamed over it; false, nothing
// written, on a bad picture or a write error.
bool WritePNG(const std::string& diskPath, const uint32_t* pixels, int32_t width, int32_t height);
}  // namespace pm
