#pragma once

// The ways of computing the CRC-32 behind CRC32Update. Every kernel gives the bits of the
// plain byte loop; they differ only in speed. Each takes the previous CRC-32 value (0 to
// start) and returns the CRC-32 continued over `length` bytes at a non-null `data`.

#include <cstddef>
#include <cstdint>

namespace CRC32Kernels
{
// The 256-entry table of the reflected polynomial 0xEDB88320 (entry 1 is 0x77073096).
const uint32_t* GetTable();

// One table look-up, a shift and two XORs per byte.
uint32_t UpdateBytewise(uint32_t previous, const uint8_t* data, size_t length);
// Eight bytes per step through eight tables.
uint32_t UpdateSliced(uint32_t previous, const uint8_t* data, size_t length);

// Carry-less multiplication folding (x86-64 PCLMULQDQ with SSE4.1), 64 bytes per step; the
// tail under 16 bytes goes through UpdateSliced. Only call when HasCarryless().
bool HasCarryless();
uint32_t UpdateCarryless(uint32_t previous, const uint8_t* data, size_t length);

// The 4 bytes of `word` (low byte first) or its 1 byte through four or one tables: the
// sync-token values, folded one by one.
uint32_t UpdateWord(uint32_t previous, uint32_t word);
uint32_t UpdateByte(uint32_t previous, uint8_t byte);

// The fastest kernel this processor runs.
uint32_t UpdateFastest(uint32_t previous, const uint8_t* data, size_t length);
}  // namespace CRC32Kernels
