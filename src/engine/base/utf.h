#pragma once

// UTF-8 <-> UTF-16 conversion. Code points above U+FFFF become surrogate pairs and pairs become
// four-byte UTF-8. Invalid input (lone surrogates, bad or truncated UTF-8 sequences, overlong
// forms, values above U+10FFFF) becomes U+FFFD, one per offending sequence.

#include <string>
#include <string_view>

namespace base
{
std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Appends the UTF-8 form of one code point (invalid ones as U+FFFD).
void AppendUtf8(std::string& out, char32_t codePoint);
}  // namespace base
