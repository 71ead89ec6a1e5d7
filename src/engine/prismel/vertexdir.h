#pragma once

// Unit directions packed into four bytes for vertex elements of the data type kDataBytes4:
// byte i = round((d_i * 0.5 + 0.5) * 255) for x, y and z in bytes 0, 1 and 2, and 255 in
// byte 3 (components clamped to -1 .. 1 first).
//
// How a shader reads such an element: the GL back end binds every kDataBytes4 element other
// than blend indices as GL_BGRA normalised unsigned bytes (glbackend.cpp), so the attribute
// arrives as (byte 2, byte 1, byte 0, byte 3) / 255: the direction is `attr.zyx * 2.0 - 1.0`.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/math/vector.h"

namespace pm
{
inline uint8_t Util_CompressVertexComponent(float value)
{
    const float clamped = std::isnan(value) ? 0.0f : std::clamp(value, -1.0f, 1.0f);
    return static_cast<uint8_t>(std::lround((clamped * 0.5f + 0.5f) * 255.0f));
}

// The four bytes in memory order, as one value to store at the element (memcpy, not shifts).
inline uint32_t Util_CompressVertexDir(const Math::Vector3f& direction)
{
    const uint8_t bytes[4] = {Util_CompressVertexComponent(direction.x),
                              Util_CompressVertexComponent(direction.y),
                              Util_CompressVertexComponent(direction.z), 255};
    uint32_t packed = 0;
    std::memcpy(&packed, bytes, sizeof(packed));
    return packed;
}
}  // namespace pm
