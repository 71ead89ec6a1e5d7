#include "services/afl2online/namefolding.h"

#include <cstdint>

#include "engine/base/utf.h"

namespace Afl2Online
{
namespace
{
char32_t LowerCodePoint(char32_t c)
{
    if ((c >= U'A' && c <= U'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
    {
        return c + 0x20;
    }
    // Latin Extended-A: pairs of capital and small letter, the capital first, in two runs
    // whose pairs start on an even and on an odd code point.
    if ((c >= 0x100 && c <= 0x137 && c != 0x130) || (c >= 0x14A && c <= 0x177))
    {
        return c | 1;
    }
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E))
    {
        return (c & 1) != 0 ? c + 1 : c;
    }
    if (c == 0x178)
    {
        return 0xFF;
    }
    if ((c >= 0x391 && c <= 0x3A9 && c != 0x3A2) || (c >= 0x410 && c <= 0x42F))
    {
        return c + 0x20;
    }
    if (c >= 0x400 && c <= 0x40F)
    {
        return c + 0x50;
    }
    return c;
}

// The code point at `at` (moved past it); nothing for a malformed, overlong or surrogate
// sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, size_t& at)
{
    const auto lead = static_cast<uint8_t>(text[at]);
    size_t length = 0;
    char32_t c = 0;
    if (lead < 0x80)
    {
        ++at;
        return lead;
    }
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        c = lead & 0x1F;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        c = lead & 0x0F;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        c = lead & 0x07;
    }
    else
    {
        return std::nullopt;
    }
    if (text.size() - at < length)
    {
        return std::nullopt;
    }
    for (size_t i = 1; i < length; ++i)
    {
        const auto next = static_cast<uint8_t>(text[at + i]);
        if ((next & 0xC0) != 0x80)
        {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    const char32_t smallest = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < smallest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
    {
        return std::nullopt;
    }
    at += length;
    return c;
}
}  // namespace

std::optional<std::string> FoldName(std::string_view text)
{
    std::string folded;
    folded.reserve(text.size());
    size_t at = 0;
    while (at < text.size())
    {
        const std::optional<char32_t> c = DecodeUtf8(text, at);
        if (!c)
        {
            return std::nullopt;
        }
        base::AppendUtf8(folded, LowerCodePoint(*c));
    }
    return folded;
}
}  // namespace Afl2Online
