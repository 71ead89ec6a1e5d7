/*
 * Converts between run-time text and the packed 32-bit value.
 */
#include "engine/util/fourletterid.h"

#include <cstring>

bool FourLetterID::FromString(const char* text, FourLetterID& out)
{
    if (text == nullptr || std::strlen(text) != 4)
    {
        return false;
    }
    out = FourLetterID(Pack(text[0], text[1], text[2], text[3]));
    return true;
}

std::string FourLetterID::ToString() const
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i)
    {
        // Shifts of 24, 16, 8 and 0 undo Pack: for 0x534B424B, i = 1 shifts by 16 and gives 0x4B,
        // 'K'.
        const auto byte = static_cast<unsigned char>(m_value >> (24 - 8 * i));
        if (byte >= 0x20 && byte < 0x7F)
        {
            text[static_cast<size_t>(i)] = static_cast<char>(byte);
        }
    }
    return text;
}
