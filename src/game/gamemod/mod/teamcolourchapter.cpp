/*
 * Packs a paint's colours into 32-bit numbers, one byte per component, so (255, 128, 0) becomes
 * 0xFF800000.
 */
#include "game/gamemod/mod/teamcolourchapter.h"

namespace
{
uint32_t Byte(float value)
{
    // The mask wraps instead of clamping: 256 gives 0.
    return static_cast<uint32_t>(static_cast<int32_t>(value)) & 0xFFu;
}
}  // namespace

uint32_t TeamColourInfo::ColourNumber() const
{
    return Byte(teamColour[0]) << 24 | Byte(teamColour[1]) << 16 | Byte(teamColour[2]) << 8;
}

uint32_t TeamColourInfo::SpecularNumber() const
{
    return Byte(teamSpecular[0]) << 24 | Byte(teamSpecular[1]) << 16 | Byte(teamSpecular[2]) << 8 |
           Byte(teamGloss * 255.0f);
}
