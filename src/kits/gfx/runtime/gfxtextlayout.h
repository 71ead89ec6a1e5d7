#pragma once

// The text of a text field as spans of one colour, and their layout into lines of glyph
// positions. Plain text is taken as written; a field that sets `html` reads
// <font color='#RRGGBB'>...</font> and <br>, and shows any other markup as written.

#include <cstdint>
#include <string>
#include <vector>

#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"

struct GFxTextSpan
{
    std::u16string text;
    uint32_t colour = 0xFFFFFFFFu;  // 0xAARRGGBB
};

// Splits `text` into spans. Line breaks are '\n' characters inside the spans ('<br>' under
// html becomes one). `baseColour` is the field's colour.
std::vector<GFxTextSpan> GFxParseFieldText(const std::u16string& text, bool html,
                                           uint32_t baseColour);

// One laid-out run: a span piece on one line. Positions are in the field's coordinates, the
// pen positions of each character on the baseline.
struct GFxLaidOutRun
{
    std::u16string text;
    uint32_t colour = 0xFFFFFFFFu;
    float baseline = 0.0f;
    std::vector<float> penX;  // one per UTF-16 unit
};

struct GFxTextLayoutParams
{
    const char* fontName = "";
    float size = 12.0f;
    GFxTextAlign align = GFxTextAlign::Left;
    bool wrap = false;
    float width = 0.0f;  // the field's box; 0 means no wrapping and alignment from 0
};

// Lays the spans out into lines; `glyphs` gives advances and metrics.
std::vector<GFxLaidOutRun> GFxLayoutText(const std::vector<GFxTextSpan>& spans,
                                         const GFxTextLayoutParams& params, GFxGlyphSource& glyphs);
