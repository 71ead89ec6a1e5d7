#pragma once

// The ways of computing the CRC-32 behind CRC32Update. Every kernel gives the bits of the
// plain byte loop; they differ only in speed. Each takes the previous CRC-32 value (0 to
// start) and returns the CRC-32 continued over `length` bytes at a non-null `data`.

#include <array>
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
// The same with 512-bit registers (VPCLMULQDQ with AVX-512F), 256 bytes per step; a fold under
// 256 bytes goes through UpdateCarryless. Only call when HasWideCarryless() (which implies
// HasCarryless()).
bool HasWideCarryless();
uint32_t UpdateWideCarryless(uint32_t previous, const uint8_t* data, size_t length);

// The slicing tables: g_sliceTables[k][n] is the register after byte n followed by k zero
// bytes (g_sliceTables[0] is GetTable()).
extern const std::array<std::array<uint32_t, 256>, 8> g_sliceTables;

// The 4 bytes of `word` (low byte first) or its 1 byte through four or one tables: the
// sync-token values, folded one by one (inline: a sync token folds tens of thousands).
inline uint32_t UpdateWord(uint32_t previous, uint32_t word)
{
    const uint32_t c = ~previous ^ word;
    return ~(g_sliceTables[3][c & 0xFFu] ^ g_sliceTables[2][(c >> 8) & 0xFFu] ^
             g_sliceTables[1][(c >> 16) & 0xFFu] ^ g_sliceTables[0][c >> 24]);
}
inline uint32_t UpdateByte(uint32_t previous, uint8_t byte)
{
    const uint32_t c = ~previous;
    return ~((c >> 8) ^ g_sliceTables[0][(c ^ byte) & 0xFFu]);
}

// The fastest kernel this processor runs.
uint32_t UpdateFastest(uint32_t previous, const uint8_t* data, size_t length);
}  // namespace CRC32Kernels
