#include "engine/base/crc32kernels.h"

#include <array>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace
{
using Table = std::array<uint32_t, 256>;

constexpr std::array<Table, 8> MakeTables()
{
    std::array<Table, 8> tables = {};
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
        {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        tables[0][n] = c;
    }
    // tables[k][n]: the register after byte n followed by k zero bytes.
    for (size_t k = 1; k < tables.size(); ++k)
    {
        for (uint32_t n = 0; n < 256; ++n)
        {
            const uint32_t c = tables[k - 1][n];
            tables[k][n] = (c >> 8) ^ tables[0][c & 0xFFu];
        }
    }
    return tables;
}

}  // namespace

constexpr std::array<Table, 8> CRC32Kernels::g_sliceTables = MakeTables();

namespace
{
constexpr const std::array<Table, 8>& kTables = CRC32Kernels::g_sliceTables;
static_assert(kTables[0][1] == 0x77073096u);
static_assert(kTables[0][255] == 0x2D02EF8Du);

// The kernels below work on the register: the CRC-32 value inverted.
uint32_t BytewiseRegister(uint32_t c, const uint8_t* data, size_t length)
{
    const Table& table = kTables[0];
    for (size_t i = 0; i < length; ++i)
    {
        c = (c >> 8) ^ table[(c ^ data[i]) & 0xFFu];
    }
    return c;
}

uint32_t SlicedRegister(uint32_t c, const uint8_t* data, size_t length)
{
    while (length >= 8)
    {
        uint64_t word;
        std::memcpy(&word, data, sizeof(word));  // little-endian: byte 0 is the low byte
        const uint32_t lo = static_cast<uint32_t>(word) ^ c;
        const uint32_t hi = static_cast<uint32_t>(word >> 32);
        c = kTables[7][lo & 0xFFu] ^ kTables[6][(lo >> 8) & 0xFFu] ^
            kTables[5][(lo >> 16) & 0xFFu] ^ kTables[4][lo >> 24] ^ kTables[3][hi & 0xFFu] ^
            kTables[2][(hi >> 8) & 0xFFu] ^ kTables[1][(hi >> 16) & 0xFFu] ^ kTables[0][hi >> 24];
        data += 8;
        length -= 8;
    }
    if (length >= 4)
    {
        uint32_t word;
        std::memcpy(&word, data, sizeof(word));
        c ^= word;
        c = kTables[3][c & 0xFFu] ^ kTables[2][(c >> 8) & 0xFFu] ^ kTables[1][(c >> 16) & 0xFFu] ^
            kTables[0][c >> 24];
        data += 4;
        length -= 4;
    }
    return BytewiseRegister(c, data, length);
}

// Shorter folds go through the sliced kernel: setting up the lanes costs more than it gains.
constexpr size_t kCarrylessMinimum = 64;
constexpr size_t kWideCarrylessMinimum = 256;

#if defined(__x86_64__)
#define AFL2_CARRYLESS __attribute__((target("pclmul,sse4.1")))

AFL2_CARRYLESS inline __m128i Load(const uint8_t* p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// a times the constant pair k, folded forward onto b.
AFL2_CARRYLESS inline __m128i Fold(__m128i a, __m128i k, __m128i b)
{
    const __m128i low = _mm_clmulepi64_si128(a, k, 0x00);
    const __m128i high = _mm_clmulepi64_si128(a, k, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), b);
}

// The four 128-bit lanes of CarrylessRegister, each holding the fold of 16 bytes so far, with
// the next 64 bytes to fold at `data`: the lanes' fold of the 64 bytes after the first,
// continued over `length` more bytes (a multiple of 16), merged into one, then reduced to 32
// bits (Barrett reduction). The constants are powers of x modulo the polynomial, bit-reflected:
// x^(4*128+32) and x^(4*128-32) for the 512-bit step, x^(128+32) and x^(128-32) for the 128-bit
// step, x^64 for the 64-bit step, and the polynomial with its quotient for the reduction.
AFL2_CARRYLESS inline uint32_t FinishCarryless(__m128i x0, __m128i x1, __m128i x2, __m128i x3,
                                               const uint8_t* data, size_t length)
{
    const __m128i fold512 = _mm_set_epi64x(0x01C6E41596, 0x0154442BD4);
    const __m128i fold128 = _mm_set_epi64x(0x00CCAA009E, 0x01751997D0);
    const __m128i fold64 = _mm_set_epi64x(0, 0x0163CD6124);
    const __m128i barrett = _mm_set_epi64x(0x01F7011641, 0x01DB710641);
    const __m128i low32Mask = _mm_setr_epi32(-1, 0, -1, 0);

    while (length >= 64)
    {
        x0 = Fold(x0, fold512, Load(data));
        x1 = Fold(x1, fold512, Load(data + 16));
        x2 = Fold(x2, fold512, Load(data + 32));
        x3 = Fold(x3, fold512, Load(data + 48));
        data += 64;
        length -= 64;
    }

    x0 = Fold(x0, fold128, x1);
    x0 = Fold(x0, fold128, x2);
    x0 = Fold(x0, fold128, x3);
    while (length >= 16)
    {
        x0 = Fold(x0, fold128, Load(data));
        data += 16;
        length -= 16;
    }

    // 128 bits to 64.
    __m128i t = _mm_clmulepi64_si128(x0, fold128, 0x10);
    x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), t);
    t = _mm_srli_si128(x0, 4);
    x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, low32Mask), fold64, 0x00);
    x0 = _mm_xor_si128(x0, t);

    // 64 bits to 32.
    t = _mm_clmulepi64_si128(_mm_and_si128(x0, low32Mask), barrett, 0x10);
    t = _mm_clmulepi64_si128(_mm_and_si128(t, low32Mask), barrett, 0x00);
    x0 = _mm_xor_si128(x0, t);
    return static_cast<uint32_t>(_mm_extract_epi32(x0, 1));
}

// Folds `length` bytes (at least 64, a multiple of 16) into the register by carry-less
// multiplication: four 128-bit lanes are folded forward 64 bytes at a time (FinishCarryless).
AFL2_CARRYLESS uint32_t CarrylessRegister(uint32_t c, const uint8_t* data, size_t length)
{
    const __m128i x0 = _mm_xor_si128(Load(data), _mm_cvtsi32_si128(static_cast<int>(c)));
    return FinishCarryless(x0, Load(data + 16), Load(data + 32), Load(data + 48), data + 64,
                           length - 64);
}

// The same with 512-bit registers (VPCLMULQDQ), each four 128-bit lanes: four registers are
// folded forward 256 bytes at a time (by x^(2048+32) and x^(2048-32)), merged into one by the
// 512-bit step, whose four lanes FinishCarryless takes on. `length` is at least 256, a multiple
// of 16.
#define AFL2_WIDE_CARRYLESS __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

AFL2_WIDE_CARRYLESS inline __m512i LoadWide(const uint8_t* p)
{
    return _mm512_loadu_si512(p);
}

AFL2_WIDE_CARRYLESS inline __m512i FoldWide(__m512i a, __m512i k, __m512i b)
{
    const __m512i low = _mm512_clmulepi64_epi128(a, k, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(a, k, 0x11);
    return _mm512_ternarylogic_epi64(low, high, b, 0x96);  // low ^ high ^ b
}

AFL2_WIDE_CARRYLESS uint32_t WideCarrylessRegister(uint32_t c, const uint8_t* data, size_t length)
{
    const __m512i fold2048 =
        _mm512_set_epi64(0x01322D1430, 0x011542778A, 0x01322D1430, 0x011542778A, 0x01322D1430,
                         0x011542778A, 0x01322D1430, 0x011542778A);
    const __m512i fold512 =
        _mm512_set_epi64(0x01C6E41596, 0x0154442BD4, 0x01C6E41596, 0x0154442BD4, 0x01C6E41596,
                         0x0154442BD4, 0x01C6E41596, 0x0154442BD4);

    __m512i z0 = _mm512_xor_si512(LoadWide(data),
                                  _mm512_zextsi128_si512(_mm_cvtsi32_si128(static_cast<int>(c))));
    __m512i z1 = LoadWide(data + 64);
    __m512i z2 = LoadWide(data + 128);
    __m512i z3 = LoadWide(data + 192);
    data += 256;
    length -= 256;
    while (length >= 256)
    {
        z0 = FoldWide(z0, fold2048, LoadWide(data));
        z1 = FoldWide(z1, fold2048, LoadWide(data + 64));
        z2 = FoldWide(z2, fold2048, LoadWide(data + 128));
        z3 = FoldWide(z3, fold2048, LoadWide(data + 192));
        data += 256;
        length -= 256;
    }
    z0 = FoldWide(z0, fold512, z1);
    z0 = FoldWide(z0, fold512, z2);
    z0 = FoldWide(z0, fold512, z3);
    // The lanes apart through memory (the extracting intrinsics warn in some compilers).
    alignas(64) uint8_t lanes[64];
    _mm512_store_si512(lanes, z0);
    return FinishCarryless(Load(lanes), Load(lanes + 16), Load(lanes + 32), Load(lanes + 48), data,
                           length);
}
#undef AFL2_WIDE_CARRYLESS
#undef AFL2_CARRYLESS

bool DetectCarryless()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
}

bool DetectWideCarryless()
{
    __builtin_cpu_init();
    return DetectCarryless() && __builtin_cpu_supports("avx512f") &&
           __builtin_cpu_supports("vpclmulqdq");
}

// Read during static initialisation of other files they may still be false; the sliced kernel
// then answers, with the same bits.
const bool g_hasCarryless = DetectCarryless();
const bool g_hasWideCarryless = DetectWideCarryless();
#endif
}  // namespace

namespace CRC32Kernels
{
const uint32_t* GetTable()
{
    return kTables[0].data();
}

uint32_t UpdateBytewise(uint32_t previous, const uint8_t* data, size_t length)
{
    return ~BytewiseRegister(~previous, data, length);
}

uint32_t UpdateSliced(uint32_t previous, const uint8_t* data, size_t length)
{
    return ~SlicedRegister(~previous, data, length);
}

bool HasCarryless()
{
#if defined(__x86_64__)
    return g_hasCarryless;
#else
    return false;
#endif
}

uint32_t UpdateCarryless(uint32_t previous, const uint8_t* data, size_t length)
{
    uint32_t c = ~previous;
#if defined(__x86_64__)
    if (length >= kCarrylessMinimum)
    {
        const size_t folded = length & ~static_cast<size_t>(15);
        c = CarrylessRegister(c, data, folded);
        data += folded;
        length -= folded;
    }
#endif
    return ~SlicedRegister(c, data, length);
}

bool HasWideCarryless()
{
#if defined(__x86_64__)
    return g_hasWideCarryless;
#else
    return false;
#endif
}

uint32_t UpdateWideCarryless(uint32_t previous, const uint8_t* data, size_t length)
{
#if defined(__x86_64__)
    if (length >= kWideCarrylessMinimum)
    {
        const size_t folded = length & ~static_cast<size_t>(15);
        const uint32_t c = WideCarrylessRegister(~previous, data, folded);
        return ~SlicedRegister(c, data + folded, length - folded);
    }
#endif
    return UpdateCarryless(previous, data, length);
}

uint32_t UpdateFastest(uint32_t previous, const uint8_t* data, size_t length)
{
    if (length >= kWideCarrylessMinimum && HasWideCarryless())
    {
        return UpdateWideCarryless(previous, data, length);
    }
    if (length >= kCarrylessMinimum && HasCarryless())
    {
        return UpdateCarryless(previous, data, length);
    }
    return UpdateSliced(previous, data, length);
}
}  // namespace CRC32Kernels
