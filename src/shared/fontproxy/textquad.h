#pragma once

// The geometry the text layout hands to the font renderer: glyph quads that sample a letter's
// page, and untextured rectangles (selection, caret). Positions are fractions of the layout
// area (0..1 across and down, y downwards); colours 0xAARRGGBB.

#include <cstdint>

#include "shared/fontproxy/fonttypeface.h"

struct TextQuad
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    float textureLeft = 0.0f;
    float textureRight = 0.0f;
    float textureTop = 0.0f;
    float textureBottom = 0.0f;
    float penX = 0.0f;
    float lineTop = 0.0f;
    const FontTypeface::Letter* letter = nullptr;  // owned by the typeface
    // Until colouring, the top byte holds the edge's gradient position (0 top .. 255 bottom).
    uint32_t topColour = 0;
    uint32_t bottomColour = 0;
};

struct TextRect
{
    float left = 0.0f;
    float right = 0.0f;
    float top = 0.0f;
    float bottom = 0.0f;
    uint32_t topColour = 0;
    uint32_t bottomColour = 0;
};
