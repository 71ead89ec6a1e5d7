#pragma once

// Bounded copies into fixed character buffers, UTF-8 <-> UTF-16 conversion with a status,
// ASCII case-blind comparison, the DJB2 and FNV-1a name hashes and trimming of wide text.
// Printf-style formatting into buffers and strings is one level up, in
// shared/assist/stringformat.h.
//
// Every copy leaves its destination terminated; a null source counts as empty text.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ast
{
// Copies into fixed buffers. Nothing happens when destination and source are the same buffer.
void CopyString127(char (&destination)[128], const char* source);         // keeps <= 127
void FixedString128Assign(char (&destination)[128], const char* source);  // keeps <= 127
void CopyString255(char (&destination)[256], const char* source);         // keeps <= 255
void CopyStringBounded512(char (&destination)[512], const char* source);  // keeps <= 511
// Keeps at most size - 1 characters; nothing happens when size is 0. Overlap is allowed.
void CopyStringTruncated(char* destination, const char* source, size_t size);

// Appends to the text in the buffer with CopyStringTruncated at size (limit - length), so the
// text grows to at most limit - 1 characters; nothing is appended once it has `limit` (127,
// 255 or 511).
void AppendString127(char (&text)[128], const char* source);
void AppendString255(char (&text)[256], const char* source);
void AppendString511(char (&text)[512], const char* source);

// Conversions fail (false) on invalid data (bad UTF-8 sequences, lone surrogates) and, for
// the buffer forms, when the text and its terminator do not fit; a failed buffer conversion
// leaves an empty, terminated buffer (when it has room for the terminator at all). A null
// source converts to empty text.
bool Utf8ToWideBuffer(const char* utf8, char16_t* buffer, size_t length);  // length in units
bool WideToUtf8Buffer(const char16_t* wide, char* buffer, size_t size);    // size in bytes
// The output is left unchanged on failure.
bool Utf8ToWide(const std::string& utf8, std::u16string& wide);
bool WideToUtf8(const std::u16string& wide, std::string& utf8);
// The converted text; empty on failure.
std::u16string Utf8ToWideString(const std::string& utf8);
std::string WideToUtf8String(const std::u16string& wide);

// Equal ignoring the case of A to Z; every other byte must match exactly.
bool StringEqualNoCase(const char* a, const char* b);
// h = 5381, then h = h * 33 + c per byte, the byte taken as signed; null gives 5381.
uint32_t HashStringDJB2(const char* text);
// 32-bit FNV-1a: h = (h ^ byte) * 16777619 per byte, the byte taken as unsigned, continuing
// from `hash` (the offset basis to start), so a text hashed in pieces gives the value of
// hashing it at once.
constexpr uint32_t kFNV1aOffsetBasis = 2166136261u;
uint32_t HashStringFNV1a(std::string_view text, uint32_t hash = kFNV1aOffsetBasis);

// Without the leading, trailing or both kinds of spaces (U+0020 only).
std::u16string TrimLeftW(const std::u16string& text);
std::u16string TrimRightW(const std::u16string& text);
std::u16string TrimW(const std::u16string& text);
}  // namespace ast
