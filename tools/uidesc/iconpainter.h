#pragma once

// Icons for stand-in movies: a square of one colour with a capital letter in the middle,
// drawn from a built-in 5 x 7 pixel font scaled up, in 0xAARRGGBB pixels (first row at the
// top).

#include <cstdint>
#include <string>
#include <vector>

struct IconEntry
{
    std::string name;  // the file name without ".png"
    char letter = 'A';
    uint32_t colour = 0xFF808080u;
};

inline constexpr int32_t kIconSide = 32;

// The pixels of an icon of kIconSide x kIconSide; the letter is white (a letter outside
// A..Z draws none).
std::vector<uint32_t> PaintIcon(char letter, uint32_t colour);

// Reads "name=L:RRGGBB" (a name of letters, digits and '_', a capital letter, six hex
// digits); false for anything else.
bool ParseIconEntry(const std::string& text, IconEntry& out);

// The icons `uidesc icons` writes when given none.
std::vector<IconEntry> DefaultIcons();
