#pragma once

// Little-endian reads and writes of fixed-size values into and out of byte buffers, one byte
// at a time, so they work at any alignment and on any host order. Floats keep their bit
// pattern (NaN payloads included).

#include <bit>
#include <cstdint>

namespace base
{
inline void WriteLE8(uint8_t* dst, uint8_t value)
{
    dst[0] = value;
}

inline void WriteLE16(uint8_t* dst, uint16_t value)
{
    dst[0] = static_cast<uint8_t>(value);
    dst[1] = static_cast<uint8_t>(value >> 8);
}

inline void WriteLE32(uint8_t* dst, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
    {
        dst[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline void WriteLE64(uint8_t* dst, uint64_t value)
{
    for (int i = 0; i < 8; ++i)
    {
        dst[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

inline uint8_t ReadLE8(const uint8_t* src)
{
    return src[0];
}

inline uint16_t ReadLE16(const uint8_t* src)
{
    return static_cast<uint16_t>(src[0] | (src[1] << 8));
}

inline uint32_t ReadLE32(const uint8_t* src)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        value |= static_cast<uint32_t>(src[i]) << (8 * i);
    }
    return value;
}

inline uint64_t ReadLE64(const uint8_t* src)
{
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
    {
        value |= static_cast<uint64_t>(src[i]) << (8 * i);
    }
    return value;
}

inline void WriteLEi8(uint8_t* dst, int8_t value)
{
    WriteLE8(dst, static_cast<uint8_t>(value));
}

inline void WriteLEi16(uint8_t* dst, int16_t value)
{
    WriteLE16(dst, static_cast<uint16_t>(value));
}

inline void WriteLEi32(uint8_t* dst, int32_t value)
{
    WriteLE32(dst, static_cast<uint32_t>(value));
}

inline void WriteLEi64(uint8_t* dst, int64_t value)
{
    WriteLE64(dst, static_cast<uint64_t>(value));
}

inline int8_t ReadLEi8(const uint8_t* src)
{
    return static_cast<int8_t>(ReadLE8(src));
}

inline int16_t ReadLEi16(const uint8_t* src)
{
    return static_cast<int16_t>(ReadLE16(src));
}

inline int32_t ReadLEi32(const uint8_t* src)
{
    return static_cast<int32_t>(ReadLE32(src));
}

inline int64_t ReadLEi64(const uint8_t* src)
{
    return static_cast<int64_t>(ReadLE64(src));
}

inline void WriteLEFloat(uint8_t* dst, float value)
{
    WriteLE32(dst, std::bit_cast<uint32_t>(value));
}

inline void WriteLEDouble(uint8_t* dst, double value)
{
    WriteLE64(dst, std::bit_cast<uint64_t>(value));
}

inline float ReadLEFloat(const uint8_t* src)
{
    return std::bit_cast<float>(ReadLE32(src));
}

inline double ReadLEDouble(const uint8_t* src)
{
    return std::bit_cast<double>(ReadLE64(src));
}
}  // namespace base
