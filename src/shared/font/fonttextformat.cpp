/*
 * Stores a font name in the format's fixed array, cutting long names.
 */
#include "shared/font/fonttextformat.h"

#include <cstring>

void FontTextFormat::SetFontName(const char* name)
{
    std::memset(fontName, 0, sizeof(fontName));
    if (name != nullptr)
    {
        // strncpy adds no terminator when it cuts; the cleared last byte supplies it.
        std::strncpy(fontName, name, kFontNameSize - 1);
    }
}
