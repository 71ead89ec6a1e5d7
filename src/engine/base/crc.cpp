#include "engine/base/crc.h"

#include <array>

namespace
{
constexpr std::array<uint32_t, 256> MakeTable()
{
    std::array<uint32_t, 256> table = {};
    for (uint32_t n = 0; n < 256; ++n)
    {
        uint32_t c = n;
        for (int k = 0; k < 8; ++k)
        {
            c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        }
        table[n] = c;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kTable = MakeTable();
static_assert(kTable[1] == 0x77073096u);
}  // namespace

uint32_t CRC32Update(uint32_t previous, const void* data, size_t length)
{
    if (length == 0)
    {
        return previous;
    }
    if (data == nullptr)
    {
        return 0;
    }
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    uint32_t c = ~previous;
    while (length >= 8)
    {
        for (int i = 0; i < 8; ++i)
        {
            c = (c >> 8) ^ kTable[(c ^ bytes[i]) & 0xFFu];
        }
        bytes += 8;
        length -= 8;
    }
    while (length > 0)
    {
        c = (c >> 8) ^ kTable[(c ^ *bytes) & 0xFFu];
        ++bytes;
        --length;
    }
    return ~c;
}
