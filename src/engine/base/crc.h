#pragma once

// CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320; the one of zlib and PNG) and the
// running checksum state the engine libraries pass around. Machines compare these values with
// each other, so the bytes folded in and their order are fixed: values are folded as they lie
// in memory (little-endian), floats as their IEEE-754 bit pattern.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "engine/base/crc32kernels.h"

// The running checksum: `crc` of all bytes folded in so far and their count. Only `crc` is
// ever compared; a new state is {0, 0}.
struct CRC
{
    uint32_t crc = 0;
    uint32_t byteCount = 0;

    // Fold the 4 bytes (AddUInt32), the 2 bytes (AddUInt16) or the 1 byte (AddUInt8) at `data`
    // into `state` in memory order and return the new `crc`. A null `data` sets `crc` to 0;
    // `byteCount` grows by the width either way.
    static uint32_t AddUInt32(const void* data, CRC& state);
    static uint32_t AddUInt16(const void* data, CRC& state);
    static uint32_t AddUInt8(CRC& state, const void* data);
};

// Inline: sync tokens fold their values one by one.
inline uint32_t CRC::AddUInt32(const void* data, CRC& state)
{
    if (data == nullptr)
    {
        state.crc = 0;
    }
    else
    {
        uint32_t word;
        std::memcpy(&word, data, sizeof(word));  // little-endian: the first byte is the low one
        state.crc = CRC32Kernels::UpdateWord(state.crc, word);
    }
    state.byteCount += 4;
    return state.crc;
}

inline uint32_t CRC::AddUInt16(const void* data, CRC& state)
{
    if (data == nullptr)
    {
        state.crc = 0;
    }
    else
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        state.crc =
            CRC32Kernels::UpdateByte(CRC32Kernels::UpdateByte(state.crc, bytes[0]), bytes[1]);
    }
    state.byteCount += 2;
    return state.crc;
}

inline uint32_t CRC::AddUInt8(CRC& state, const void* data)
{
    state.crc = data != nullptr
                    ? CRC32Kernels::UpdateByte(state.crc, *static_cast<const uint8_t*>(data))
                    : 0;
    state.byteCount += 1;
    return state.crc;
}

// The CRC-32 of `length` bytes at `data`, continuing from `previous` (0 to start). Folding
// zero bytes returns `previous` unchanged, whatever the pointer; a null pointer with a
// non-zero length returns 0. Folding a buffer in pieces gives the value of folding it at once.
uint32_t CRC32Update(uint32_t previous, const void* data, size_t length);

// Folds the whole contents of `file` (open for binary reading) into `state`: seeks to the
// start and folds blocks of 4096 bytes until a read returns nothing. The file stays open, its
// position at the end. False when `file` is null or a read failed (what was read before the
// failure has been folded in).
bool CRCAddFile(CRC& state, std::FILE* file);
