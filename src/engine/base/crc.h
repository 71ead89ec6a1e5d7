#pragma once

// CRC-32 (IEEE 802.3, reflected polynomial 0xEDB88320; the one of zlib and PNG) and the
// running checksum state the engine libraries pass around.

#include <cstddef>
#include <cstdint>

// The running checksum: `crc` of all bytes folded in so far and their count. Only `crc` is
// ever compared; a new state is {0, 0}.
struct CRC
{
    uint32_t crc = 0;
    uint32_t byteCount = 0;
};

// The CRC-32 of `length` bytes at `data`, continuing from `previous` (0 to start). Folding
// zero bytes returns `previous` unchanged, whatever the pointer; a null pointer with a
// non-zero length returns 0.
uint32_t CRC32Update(uint32_t previous, const void* data, size_t length);
