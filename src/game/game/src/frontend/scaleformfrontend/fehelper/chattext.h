#pragma once

// The text rules shared by the chat movies: every line a chat movie shows passes
// EscapeChatText first, so that no player's name or text is read as markup by the movie's
// text fields.

#include <string>
#include <string_view>

// Replaces every `character` of `text` by `replacement`; the scan resumes just behind each
// inserted replacement, so the replacement itself is never scanned again.
void ReplaceAllChar(std::u16string& text, char16_t character, std::u16string_view replacement);

// Escapes the markup characters of a chat text in place: "&" first, then "<", ">" and "/"
// ("&amp;", "&lt;", "&gt;", "&#47;"). A typed "&lt;" therefore shows as written.
void EscapeChatText(std::u16string& text);
