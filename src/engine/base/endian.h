#pragma once

// The byte order of fields in byte buffers: unsigned values of 1 to 8 bytes, least or most
// significant byte first, one byte at a time, so they work at any alignment and on any host
// order. Floats keep their bit pattern (NaN payloads included). These are the primitives of
// base::ByteReader and base::ByteWriter, through which formats read and write their fields;
// they check no bounds.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace base
{
// `width` bytes, 1 to 8, least significant first.
inline uint64_t ReadUIntLE(const uint8_t* src, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
    {
        value |= static_cast<uint64_t>(src[i]) << (8 * i);
    }
    return value;
}

inline void WriteUIntLE(uint8_t* dst, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
    {
        dst[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

// `width` bytes, 1 to 8, most significant first.
inline uint64_t ReadUIntBE(const uint8_t* src, size_t width)
{
    uint64_t value = 0;
    for (size_t i = 0; i < width; ++i)
    {
        value = (value << 8) | src[i];
    }
    return value;
}

inline void WriteUIntBE(uint8_t* dst, uint64_t value, size_t width)
{
    for (size_t i = 0; i < width; ++i)
    {
        dst[i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
    }
}

// The bits of a field's value and back: integers as they are (signed ones in two's complement),
// a bool as 0 or 1 (read back as true for any bit set), a float by its bit pattern.
template <typename T>
constexpr uint64_t ToFieldBits(T value)
{
    if constexpr (std::is_same_v<T, float>)
    {
        return std::bit_cast<uint32_t>(value);
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        return std::bit_cast<uint64_t>(value);
    }
    else
    {
        return static_cast<uint64_t>(value);
    }
}

template <typename T>
constexpr T FromFieldBits(uint64_t bits)
{
    if constexpr (std::is_same_v<T, float>)
    {
        return std::bit_cast<float>(static_cast<uint32_t>(bits));
    }
    else if constexpr (std::is_same_v<T, double>)
    {
        return std::bit_cast<double>(bits);
    }
    else if constexpr (std::is_same_v<T, bool>)
    {
        return bits != 0;
    }
    else
    {
        return static_cast<T>(bits);
    }
}

inline void WriteLE8(uint8_t* dst, uint8_t value)
{
    dst[0] = value;
}

inline void WriteLE16(uint8_t* dst, uint16_t value)
{
    WriteUIntLE(dst, value, 2);
}

inline void WriteLE32(uint8_t* dst, uint32_t value)
{
    WriteUIntLE(dst, value, 4);
}

inline void WriteLE64(uint8_t* dst, uint64_t value)
{
    WriteUIntLE(dst, value, 8);
}

inline uint8_t ReadLE8(const uint8_t* src)
{
    return src[0];
}

inline uint16_t ReadLE16(const uint8_t* src)
{
    return static_cast<uint16_t>(ReadUIntLE(src, 2));
}

inline uint32_t ReadLE32(const uint8_t* src)
{
    return static_cast<uint32_t>(ReadUIntLE(src, 4));
}

inline uint64_t ReadLE64(const uint8_t* src)
{
    return ReadUIntLE(src, 8);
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
