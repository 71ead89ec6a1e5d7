#pragma once

// A packed 32-bit colour; its bytes lie in memory as blue, green, red, alpha.

#include <cstdint>

namespace Math
{
struct Colour
{
    uint8_t blue = 0;
    uint8_t green = 0;
    uint8_t red = 0;
    uint8_t alpha = 0;

    // The 32-bit value whose little-endian bytes are the ones above (0xAARRGGBB).
    constexpr uint32_t Packed() const
    {
        return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 |
               static_cast<uint32_t>(red) << 16 | static_cast<uint32_t>(alpha) << 24;
    }
    friend constexpr bool operator==(const Colour&, const Colour&) = default;
};
static_assert(sizeof(Colour) == 4);
}  // namespace Math
