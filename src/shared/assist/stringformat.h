#pragma once

// Printf-style formatting into fixed buffers and strings, with the system's extended forms
// (%I64d, %ls for UTF-16 text...; see engine/debug/format.h). Text that does not fit a buffer
// is truncated; the buffer always ends with a NUL. Each returns the characters written.

#include <cstddef>
#include <cstdint>
#include <string>

namespace ast
{
size_t FormatToBuffer32(char (&buffer)[32], const char* fmt, ...);
size_t FormatToBuffer128(char (&buffer)[128], const char* fmt, ...);
size_t FormatToBuffer256(char (&buffer)[256], const char* fmt, ...);
size_t FormatToPathBuffer(char (&buffer)[260], const char* fmt, ...);
size_t FormatString512(char (&buffer)[512], const char* fmt, ...);
// At most size - 1 characters (nothing, not even the NUL, when size is 0).
size_t FormatToBuffer(char* buffer, size_t size, const char* fmt, ...);
size_t FormatToBufferSized(char* buffer, size_t size, const char* fmt, ...);

// Replaces the text with the formatted one.
size_t StringFormat(std::string& text, const char* fmt, ...);
size_t StringAppendFormat(std::string& text, const char* fmt, ...);

// "[%08x:%08x]" of a 64-bit identifier given as its words: high word first.
void FormatHexPairW(std::u16string& text, uint32_t lowWord, uint32_t highWord);
}  // namespace ast
