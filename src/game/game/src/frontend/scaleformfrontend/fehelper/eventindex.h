#pragma once

// Numbers in the argument texts of movie events ("OnClickTab", "OnClickPlayCinematic"...),
// read the way the screens' movies write them: decimal, as "%d" and atoi read them.

#include <cstdint>

namespace FEHelper
{
// The number at the start of `text`: leading blanks, an optional sign and decimal digits;
// whatever follows is ignored. A text without a number (null, empty, a word) reads 0, the
// meaning a failed "%d" read has for these events. False, `out` unchanged, for a number
// beyond 32 bits.
bool ReadEventIndex(const char* text, int32_t& out);
}  // namespace FEHelper
