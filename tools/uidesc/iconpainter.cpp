/*
 * Draws the capital-letter icons pixel by pixel and reads the texts that ask for them. PaintIcon
 * fills a square with the colour and stamps a built-in glyph over its middle. ParseIconEntry turns
 * one text into an IconEntry whose letter and colour fit PaintIcon, and DefaultIcons gives a ready
 * list of such entries.
 */
#include "iconpainter.h"

#include <charconv>

namespace
{
constexpr int32_t kGlyphWidth = 5;
constexpr int32_t kGlyphHeight = 7;
constexpr int32_t kScale = 3;

// Rows top to bottom, the leftmost pixel in bit 4.
constexpr uint8_t kGlyphs[26][kGlyphHeight] = {
    {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // A
    {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E},  // B
    {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E},  // C
    {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E},  // D
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F},  // E
    {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10},  // F
    {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F},  // G
    {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11},  // H
    {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E},  // I
    {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C},  // J
    {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11},  // K
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F},  // L
    {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11},  // M
    {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11},  // N
    {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // O
    {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10},  // P
    {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D},  // Q
    {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11},  // R
    {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E},  // S
    {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04},  // T
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E},  // U
    {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04},  // V
    {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A},  // W
    {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11},  // X
    {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04},  // Y
    {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F},  // Z
};

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}
}  // namespace

std::vector<uint32_t> PaintIcon(char letter, uint32_t colour)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(kIconSide) * kIconSide, colour);
    if (letter < 'A' || letter > 'Z')
    {
        return pixels;
    }
    const uint8_t* glyph = kGlyphs[letter - 'A'];
    // The enlarged glyph is 15 x 21 pixels, so in a 32-pixel square left is 17 / 2 = 8 and top is
    // 11 / 2 = 5; the odd pixel goes to the right and the bottom.
    const int32_t left = (kIconSide - kGlyphWidth * kScale) / 2;
    const int32_t top = (kIconSide - kGlyphHeight * kScale) / 2;
    for (int32_t row = 0; row < kGlyphHeight * kScale; ++row)
    {
        for (int32_t column = 0; column < kGlyphWidth * kScale; ++column)
        {
            // Each glyph pixel covers three columns: columns 0 to 2 read bit 4, columns 12 to 14
            // read bit 0.
            const int32_t bit = kGlyphWidth - 1 - column / kScale;
            if ((glyph[row / kScale] >> bit) & 1)
            {
                pixels[static_cast<size_t>(top + row) * kIconSide +
                       static_cast<size_t>(left + column)] = 0xFFFFFFFFu;
            }
        }
    }
    return pixels;
}

bool ParseIconEntry(const std::string& text, IconEntry& out)
{
    const size_t equals = text.find('=');
    // The exact length is tested before text[equals + 2] is read, which keeps that index in range.
    // For "ok=O:3FB04A", equals is 2 and the size must be 11.
    if (equals == std::string::npos || equals == 0 || equals > 32 || text.size() != equals + 9 ||
        text[equals + 2] != ':')
    {
        return false;
    }
    for (size_t i = 0; i < equals; ++i)
    {
        if (!IsNameCharacter(text[i]))
        {
            return false;
        }
    }
    const char letter = text[equals + 1];
    if (letter < 'A' || letter > 'Z')
    {
        return false;
    }
    uint32_t rgb = 0;
    const char* first = text.data() + equals + 3;
    const char* last = text.data() + text.size();
    // from_chars takes no "0x" prefix and stops at the first character that is no hex digit, so
    // "12G456" ends early and is refused by end != last. Six digits cannot overflow 32 bits.
    const auto [end, code] = std::from_chars(first, last, rgb, 16);
    if (code != std::errc() || end != last)
    {
        return false;
    }
    for (const char* c = first; c != last; ++c)
    {
        if (*c == '+' || *c == '-')
        {
            return false;
        }
    }
    // Written only after the last check, so a refused text leaves out untouched. The text carries
    // no alpha, so the top byte is set to opaque.
    out.name = text.substr(0, equals);
    out.letter = letter;
    out.colour = 0xFF000000u | rgb;
    return true;
}

std::vector<IconEntry> DefaultIcons()
{
    return {
        {"ok", 'O', 0xFF3FB04Au},
        {"cancel", 'X', 0xFFC83C3Cu},
        {"info", 'I', 0xFF2F6FB0u},
        {"warning", 'W', 0xFFD0A040u},
    };
}
