/*
 * Copies, appends, converts, hashes, compares and trims text. The fixed-buffer copies and appends
 * go through CopyFixed and AppendFixed, which take the buffer size from the array type and leave
 * the writing of characters and terminator to CopyStringTruncated. Conversions go through
 * ConvertUtf8 and ConvertWide, which assign their output only on success; both the buffer forms
 * and the string forms rely on that. No state is kept between calls.
 */
#include "engine/base/stringhelpers.h"

#include <cstring>
#include <string_view>

#include "engine/base/asciicase.h"
#include "engine/base/utf.h"

namespace
{
template <size_t Size>
void CopyFixed(char (&destination)[Size], const char* source)
{
    if (destination != source)
    {
        ast::CopyStringTruncated(destination, source, Size);
    }
}

// The bounded scan keeps a buffer without a terminator from being read past Size. With limit 127
// and 120 characters present, the copy gets size 7: at most 6 more characters and the terminator,
// 126 characters in all.
template <size_t Size>
void AppendFixed(char (&text)[Size], const char* source, size_t limit)
{
    const size_t length = strnlen(text, Size);
    if (length < limit)
    {
        ast::CopyStringTruncated(text + length, source, limit - length);
    }
}

// The existing converters replace bad input with U+FFFD; input is valid exactly when the
// conversion converts back to the same text.
bool ConvertUtf8(std::string_view utf8, std::u16string& wide)
{
    // A byte FF becomes U+FFFD, which converts back as EF BF BD and so differs from the input. A
    // real U+FFFD in the input survives the round trip and is accepted.
    std::u16string converted = base::Utf8ToUtf16(utf8);
    if (base::Utf16ToUtf8(converted) != utf8)
    {
        return false;
    }
    wide = std::move(converted);
    return true;
}

bool ConvertWide(std::u16string_view wide, std::string& utf8)
{
    std::string converted = base::Utf16ToUtf8(wide);
    if (base::Utf8ToUtf16(converted) != wide)
    {
        return false;
    }
    utf8 = std::move(converted);
    return true;
}

constexpr char16_t kSpace = u' ';
}  // namespace

namespace ast
{
void CopyString127(char (&destination)[128], const char* source)
{
    CopyFixed(destination, source);
}

void FixedString128Assign(char (&destination)[128], const char* source)
{
    CopyFixed(destination, source);
}

void CopyString255(char (&destination)[256], const char* source)
{
    CopyFixed(destination, source);
}

void CopyStringBounded512(char (&destination)[512], const char* source)
{
    CopyFixed(destination, source);
}

void CopyStringTruncated(char* destination, const char* source, size_t size)
{
    if (size == 0)
    {
        return;
    }
    // Measured before anything is written, because with overlapping buffers the move may overwrite
    // the source and its terminator. At most size - 1 source bytes are read.
    const size_t length = source != nullptr ? strnlen(source, size - 1) : 0;
    if (length > 0)
    {
        std::memmove(destination, source, length);
    }
    destination[length] = '\0';
}

void AppendString127(char (&text)[128], const char* source)
{
    AppendFixed(text, source, 127);
}

void AppendString255(char (&text)[256], const char* source)
{
    AppendFixed(text, source, 255);
}

void AppendString511(char (&text)[512], const char* source)
{
    AppendFixed(text, source, 511);
}

bool Utf8ToWideBuffer(const char* utf8, char16_t* buffer, size_t length)
{
    if (length == 0)
    {
        return false;
    }
    // Written before the conversion so that each failure below leaves empty text.
    buffer[0] = u'\0';
    std::u16string wide;
    if (utf8 != nullptr && (!ConvertUtf8(utf8, wide) || wide.size() >= length))
    {
        return false;
    }
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
    buffer[wide.size()] = u'\0';
    return true;
}

bool WideToUtf8Buffer(const char16_t* wide, char* buffer, size_t size)
{
    if (size == 0)
    {
        return false;
    }
    buffer[0] = '\0';
    std::string utf8;
    // One byte is kept for the terminator: size 3 takes two bytes of text, while three bytes fail
    // as a whole instead of being cut.
    if (wide != nullptr && (!ConvertWide(wide, utf8) || utf8.size() >= size))
    {
        return false;
    }
    std::memcpy(buffer, utf8.data(), utf8.size());
    buffer[utf8.size()] = '\0';
    return true;
}

bool Utf8ToWide(const std::string& utf8, std::u16string& wide)
{
    return ConvertUtf8(utf8, wide);
}

bool WideToUtf8(const std::u16string& wide, std::string& utf8)
{
    return ConvertWide(wide, utf8);
}

std::u16string Utf8ToWideString(const std::string& utf8)
{
    std::u16string wide;
    // The status can be dropped: a failed conversion leaves wide as it was, which is empty.
    ConvertUtf8(utf8, wide);
    return wide;
}

std::string WideToUtf8String(const std::u16string& wide)
{
    std::string utf8;
    ConvertWide(wide, utf8);
    return utf8;
}

bool StringEqualNoCase(const char* a, const char* b)
{
    return base::EqualsNoCase(a != nullptr ? a : "", b != nullptr ? b : "");
}

uint32_t HashStringDJB2(const char* text)
{
    uint32_t hash = 5381;
    if (text == nullptr)
    {
        return hash;
    }
    for (const char* c = text; *c != '\0'; ++c)
    {
        // The cast gives the same hash whether plain char is signed or not: byte E9 adds -23,
        // which wraps modulo 2^32.
        const int32_t byte = static_cast<signed char>(*c);
        hash = hash * 33u + static_cast<uint32_t>(byte);
    }
    return hash;
}

uint32_t HashStringFNV1a(std::string_view text, uint32_t hash)
{
    for (const char c : text)
    {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return hash;
}

std::u16string TrimLeftW(const std::u16string& text)
{
    const size_t first = text.find_first_not_of(kSpace);
    // Empty or all-space text gives npos, and substr(npos) would throw.
    return first == std::u16string::npos ? std::u16string() : text.substr(first);
}

std::u16string TrimRightW(const std::u16string& text)
{
    const size_t last = text.find_last_not_of(kSpace);
    return last == std::u16string::npos ? std::u16string() : text.substr(0, last + 1);
}

std::u16string TrimW(const std::u16string& text)
{
    return TrimLeftW(TrimRightW(text));
}
}  // namespace ast
