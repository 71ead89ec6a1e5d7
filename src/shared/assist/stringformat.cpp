/*
 * Formats two 32-bit words as bracketed hexadecimal UTF-16 text, high word first.
 */
#include "shared/assist/stringformat.h"

#include "engine/base/utf.h"

namespace ast
{
void FormatHexPairW(std::u16string& text, uint32_t lowWord, uint32_t highWord)
{
    // The text has 19 characters, so it fits with its terminator.
    char buffer[24];
    db::FormatTo(buffer, sizeof(buffer), "[%08x:%08x]", highWord, lowWord);
    text = base::Utf8ToUtf16(buffer);
}
}  // namespace ast
