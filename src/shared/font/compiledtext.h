#pragma once

// Text layout: a wide text and a FontTextFormat become lines of glyphs, then one quad per
// glyph snapped to whole pixels, aligned, culled and clipped to the position rectangle, with
// an optional drop shadow, selection rectangles and caret, coloured by a vertical two-colour
// gradient, and handed to the font renderer. It also measures laid-out text and finds the
// glyph nearest to a point. Positions are fractions of the layout area; sx and sy are one
// pixel across and down (1 / layout width, 1 / layout height).
//
// The buffers are reused by every layout (emptied, not freed). Not thread-safe: the font
// database runs every layout under its lock.

#include <cstdint>
#include <string_view>
#include <vector>

#include "shared/font/fonttextformat.h"
#include "shared/fontproxy/fonttypeface.h"
#include "shared/fontproxy/textquad.h"

class FontRender;

struct GlyphEntry
{
    const FontTypeface::Letter* letter = nullptr;  // owned by the typeface; null: none drawn
    uint32_t advance = 0;                          // pixels
    // The text's own character: line feeds, blanks and tabs are found by it even when the
    // typeface draws them with another letter.
    char16_t character = 0;
};

struct TextLine
{
    uint32_t firstGlyph = 0;
    uint32_t glyphCount = 0;
};

// Where a quad came from; one per quad, in step with the quad vector.
struct QuadSource
{
    uint32_t glyphIndex = 0;
    uint32_t lineIndex = 0;
};

class CompiledText
{
public:
    // Empties every buffer (keeping its capacity).
    void Clear();

    // The typeface named by the format (printed "Cannot find unknown font (%s)" and false
    // when none is loaded), the glyphs of the text (up to its first zero, if any) and its
    // lines, broken at the format's wrapping width measured in layoutWidth pixels.
    bool CompileTextLines(std::u16string_view text, const FontTextFormat& format,
                          uint32_t layoutWidth, FontTypeface*& typeface);
    // The quads of the compiled lines, shadow, selection and caret, coloured. Always true.
    bool CompileTextQuads(const FontTextFormat& format, FontTypeface& typeface, float sx, float sy);
    // Selection, caret, shadow, then text.
    void SubmitText(FontRender& renderer, FontTypeface& typeface) const;
    // The text quads' bounds, the height rounded up to whole letter heights.
    FontTextFormat::Rect TextBoundingRect(uint32_t layoutHeight) const;
    // The glyph index of the quad nearest to the point (the first on ties); false without quads.
    bool NearestQuad(float x, float y, uint32_t& glyphIndex) const;

    const std::vector<GlyphEntry>& GetGlyphs() const { return m_glyphs; }
    const std::vector<TextLine>& GetLines() const { return m_lines; }
    const std::vector<TextQuad>& GetTextQuads() const { return m_textQuads; }
    const std::vector<QuadSource>& GetTextSources() const { return m_textSources; }
    const std::vector<TextQuad>& GetShadowQuads() const { return m_shadowQuads; }
    const std::vector<TextRect>& GetSelectionRects() const { return m_selectionRects; }
    const std::vector<TextRect>& GetCaretRects() const { return m_caretRects; }

private:
    void BuildGlyphs(std::u16string_view text, FontTypeface& typeface);
    void BreakLines();
    void BreakLinesWrapped(uint32_t limit);
    void EmitTextQuads(const FontTextFormat& format, const FontTypeface& typeface, float sx,
                       float sy, float dx, float dy, std::vector<TextQuad>& quads,
                       std::vector<QuadSource>& sources) const;
    void BuildSelectionRects(const FontTextFormat& format);
    void BuildCaretRect(const FontTextFormat& format, FontTypeface& typeface, float sx, float sy);

    // The wrapping limit of the format in pixels (0: no wrapping).
    uint32_t m_wrapLimit = 0;
    std::vector<GlyphEntry> m_glyphs;
    std::vector<TextLine> m_lines;
    std::vector<TextQuad> m_textQuads;
    std::vector<QuadSource> m_textSources;
    std::vector<TextQuad> m_shadowQuads;
    std::vector<QuadSource> m_shadowSources;
    std::vector<TextRect> m_selectionRects;
    std::vector<TextRect> m_caretRects;
};
