/*
 * Converts between UTF-8 and UTF-16 one code point at a time, without ever failing: what cannot be
 * decoded becomes U+FFFD and the loop goes on. Utf8ToUtf16 repeats DecodeUtf8, which moves the
 * shared position forward by at least one byte per call, so the loop ends. Utf16ToUtf8 joins
 * surrogate pairs itself and leaves the encoding, and the replacement of lone surrogates, to
 * AppendUtf8.
 */
#include "engine/base/utf.h"

#include <cstdint>

namespace base
{
namespace
{
constexpr char32_t kReplacement = 0xFFFD;

bool IsSurrogate(char32_t c)
{
    return c >= 0xD800 && c <= 0xDFFF;
}

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// Decodes one code point at utf8[pos] and advances pos past it. A bad sequence yields
// kReplacement and advances past its longest prefix that could start a valid sequence.
char32_t DecodeUtf8(std::string_view utf8, size_t& pos)
{
    // The caller guarantees pos < utf8.size(). The unsigned type matters for the range tests
    // below, as a signed char would make bytes from 80 up negative.
    const auto lead = static_cast<unsigned char>(utf8[pos++]);
    if (lead < 0x80)
    {
        return lead;
    }
    int length = 0;
    char32_t value = 0;
    char32_t minimum = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        value = lead & 0x1F;
        minimum = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        value = lead & 0x0F;
        minimum = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        value = lead & 0x07;
        minimum = 0x10000;
    }
    else
    {
        return kReplacement;
    }
    for (int i = 1; i < length; ++i)
    {
        // The byte that breaks the sequence is not consumed: E2 82 41 gives one U+FFFD, and the
        // next call decodes 41 as 'A'.
        if (pos >= utf8.size() || !IsContinuation(static_cast<unsigned char>(utf8[pos])))
        {
            return kReplacement;
        }
        value = (value << 6) | (static_cast<unsigned char>(utf8[pos]) & 0x3F);
        ++pos;
        // Reject overlong, surrogate and too-large forms as soon as the second byte shows them.
        if (i == 1)
        {
            // With two bytes read, low and high are the smallest and largest code points the
            // remaining bytes can still give. E0 80 allows 0 to 3F, below the minimum 800, so it
            // is overlong; ED A0 starts at D800, a surrogate; F4 90 starts at 110000, too large.
            // Later bytes cannot leave the accepted range, so one check is enough.
            const char32_t shift = static_cast<char32_t>(6 * (length - 2));
            const char32_t low = value << shift;
            const char32_t high = low | ((char32_t{1} << shift) - 1);
            if (high < minimum || IsSurrogate(low) || low > 0x10FFFF)
            {
                --pos;  // the byte may start the next sequence
                return kReplacement;
            }
        }
    }
    return value;
}
}  // namespace

void AppendUtf8(std::string& out, char32_t c)
{
    if (IsSurrogate(c) || c > 0x10FFFF)
    {
        c = kReplacement;
    }
    if (c < 0x80)
    {
        out.push_back(static_cast<char>(c));
    }
    else if (c < 0x800)
    {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else if (c < 0x10000)
    {
        // U+20AC gives E2 82 AC: the top 4 bits, then two groups of 6.
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
    else
    {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    std::u16string out;
    // Enough for any input: no byte yields more than one unit, and a four-byte sequence yields
    // two.
    out.reserve(utf8.size());
    size_t pos = 0;
    while (pos < utf8.size())
    {
        const char32_t c = DecodeUtf8(utf8, pos);
        if (c < 0x10000)
        {
            out.push_back(static_cast<char16_t>(c));
        }
        else
        {
            // U+1F600 leaves F600, whose upper ten bits 3D give D83D and lower ten bits 200 give
            // DE00.
            const char32_t v = c - 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (v >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (v & 0x3FF)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    std::string out;
    out.reserve(utf16.size());
    for (size_t i = 0; i < utf16.size(); ++i)
    {
        const char32_t c = utf16[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
        {
            // The increment consumes the low half too; without it the loop would meet it again as
            // a lone surrogate.
            const char32_t low = utf16[++i];
            AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
        }
        else
        {
            AppendUtf8(out, c);  // lone surrogates become U+FFFD
        }
    }
    return out;
}
}  // namespace base
