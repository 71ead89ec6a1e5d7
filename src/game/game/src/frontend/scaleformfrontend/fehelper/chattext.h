#pragma once

// The text rules shared by the chat movies: every line a chat movie shows passes
// EscapeChatText first, so that no player's name or text is read as markup by the movie's
// text fields.

#include <cstddef>
#include <string>
#include <string_view>

// Replaces every `character` of `text` by `replacement`; the scan resumes just behind each
// inserted replacement, so the replacement itself is never scanned again.
void ReplaceAllChar(std::u16string& text, char16_t character, std::u16string_view replacement);

// Escapes the markup characters of a chat text in place: "&" first, then "<", ">" and "/"
// ("&amp;", "&lt;", "&gt;", "&#47;"). A typed "&lt;" therefore shows as written.
void EscapeChatText(std::u16string& text);

// The size of the buffers FormatWide256 writes: 255 characters and the terminator.
inline constexpr size_t kWide256 = 256;

// printf-style formatting of a wide text into `buffer`, always terminated; output beyond 255
// characters is cut. Conversions: %s and %ls a const char16_t* (null writes nothing), %d and %i
// an int, %u an unsigned int, %c a character (passed as an int), %% a percent sign; any other
// "%" is written as it stands. Answers the number of characters written.
size_t FormatWide256(char16_t (&buffer)[kWide256], const char16_t* format, ...);
