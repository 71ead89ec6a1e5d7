#pragma once

// Packing floats into bytes: colours, skinning weights, decimal rounding, and the hue ramp of
// the world hint markers.

#include "engine/math/colour.h"

namespace Math
{
// Each channel, nominally 0 to 1, becomes the integer part of x * 255.99, then 255 when that is
// 255 or more and 0 when it is below 1 (NaN too).
Colour MakeColour(float red, float green, float blue, float alpha);

// Four weights packed by MakeColour's rule (weight 0 in the red byte, 1 in green, 2 in blue, 3
// in alpha), then corrected so that the four bytes add up to exactly 255: nothing set gives
// weight 0 all of it; a shortfall goes to the first non-zero byte in the order 0, 1, 2, 3; an
// excess is taken from the bytes in the order 3, 2, 1, 0.
Colour PackWeights255(float w0, float w1, float w2, float w3);

// x rounded to n decimals (n >= 0), halves away from zero: 1.25 at one decimal gives 1.3.
float RoundToDecimals(float x, int decimals);

// The RGB of a hue (turns, 0 to 1) at saturation 0.5 and lightness 0.5: channels between 0.25
// and 0.75.
void HueToColour(float hue, float& red, float& green, float& blue);
}  // namespace Math
