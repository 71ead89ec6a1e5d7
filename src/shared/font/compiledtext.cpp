/*
 * Turns a text and its format into coloured quads and rectangles, hands these to a renderer, and
 * answers measuring and hit-test queries on them. CompileTextLines fills the glyph and line
 * buffers by appending, so Clear has to run before it for each new text. CompileTextQuads then
 * needs those lines; it empties just the quad and rectangle buffers, so it can be repeated on the
 * same lines with other placement or colours. Until its last step a quad's colour fields hold
 * gradient positions, which the selection and caret builders read before the final colours replace
 * them. The submit, bounds and nearest-glyph methods work on the finished quads.
 */
#include "shared/font/compiledtext.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "engine/debug/trace.h"
#include "engine/util/resource/warehouse.h"
#include "shared/font/fonttypefacetypeinfo.h"
#include "shared/font/glyphcolour.h"
#include "shared/fontproxy/fontrender.h"

namespace
{
constexpr char16_t kTab = 9;
constexpr char16_t kLineFeed = 10;
constexpr char16_t kBlank = 32;
// Marks "no line yet" in the colour cache and the selection builder; a real line index starts at
// 0, so the first quad never matches it.
constexpr uint32_t kNoLine = std::numeric_limits<uint32_t>::max();

bool IsWhiteSpace(char16_t c)
{
    return c == kTab || c == kLineFeed || c == kBlank;
}

// Hangul, ideographs and their punctuation, full- and half-width forms: a line may break
// between any two of them.
bool IsIdeographic(char16_t c)
{
    // The ranges also take in the full-width blank 0x3000, which IsWhiteSpace does not count, so
    // it neither stretches in justified lines nor is skipped as white space when a break is
    // sought.
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3000 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFDC);
}

bool IsNoStartPunctuation(char16_t c)
{
    static constexpr char16_t kMarks[] = {0x0021, 0x0029, 0x002C, 0x002E, 0x003F, 0x3001, 0x3002,
                                          0x30FC, 0xFF01, 0xFF09, 0xFF1F, 0xFF70, 0xFF9E, 0xFF9F};
    return std::find(std::begin(kMarks), std::end(kMarks), c) != std::end(kMarks);
}

// One trace per process for a format value the layout does not know; it is laid out as 0.
void TraceUnknownOnce(std::atomic<bool>& traced, const char* what, int32_t value)
{
    // The exchange sets the flag and returns its old value in one atomic step, so of several
    // callers just the first one prints.
    if (!traced.exchange(true))
    {
        dbPrintf("FONT -- %s (%d), laid out as 0", what, value);
    }
}

// Separate flags, so that an unknown paragraph format does not silence the trace for an unknown
// alignment.
std::atomic<bool> g_paragraphTraced{false};
std::atomic<bool> g_alignmentTraced{false};

uint32_t CellHeight(const FontTypeface::Letter* letter)
{
    // A negative cell height is raised to 0 before the cast, which would otherwise turn it into a
    // huge unsigned number.
    return letter == nullptr ? 0u : static_cast<uint32_t>(std::max(letter->metrics.cellHeight, 0));
}

// Colours a quad from one top and bottom colour at the quad's gradient positions. Quads of one
// line mostly share their positions, so the last answer is kept for the line.
class FastColourQuery
{
public:
    FastColourQuery(uint32_t top, uint32_t bottom)
        : m_top(top),
          m_bottom(bottom),
          m_topF(FontColour::UnpackColour(top)),
          m_bottomF(FontColour::UnpackColour(bottom))
    {
    }

    // The caller passes the quad's own colour fields as the outputs, so both positions must be
    // read before either output is written. Writing top first and then reading the quad would take
    // a finished colour for a gradient position.
    void GetColours(const TextQuad& quad, const QuadSource& source, uint32_t& top, uint32_t& bottom)
    {
        const uint8_t topPosition = FontColour::GradientPosition(quad.topColour);
        const uint8_t bottomPosition = FontColour::GradientPosition(quad.bottomColour);
        // The cached answer is valid just for the same line and the same pair of positions. The
        // line starts as kNoLine, so the zeroed answers are never handed out for a real line.
        if (source.lineIndex != m_line || topPosition != m_topPosition ||
            bottomPosition != m_bottomPosition)
        {
            m_line = source.lineIndex;
            m_topPosition = topPosition;
            m_bottomPosition = bottomPosition;
            m_topAnswer = At(topPosition);
            m_bottomAnswer = At(bottomPosition);
        }
        top = m_topAnswer;
        bottom = m_bottomAnswer;
    }

private:
    uint32_t At(uint8_t position) const
    {
        // Position 0 gives back the packed top colour exactly as it came, without a trip through
        // the float form.
        if (position == 0)
        {
            return m_top;
        }
        return FontColour::LerpColour(m_bottomF, m_topF, static_cast<float>(position) / 255.0f,
                                      m_bottom);
    }

    uint32_t m_top;
    uint32_t m_bottom;
    FontColour::FloatColour m_topF;
    FontColour::FloatColour m_bottomF;
    uint32_t m_line = kNoLine;
    uint8_t m_topPosition = 0;
    uint8_t m_bottomPosition = 0;
    uint32_t m_topAnswer = 0;
    uint32_t m_bottomAnswer = 0;
};

// Glyphs in [start, end) take the selected colours, the others the normal ones.
class SelectionColourQuery
{
public:
    SelectionColourQuery(const FontTextFormat& format)
        : m_start(format.selectionStart),
          m_end(format.selectionEnd),
          m_normal(format.textColourTop, format.textColourBottom),
          m_selected(format.selectedTextColourTop, format.selectedTextColourBottom)
    {
    }

    void GetColours(const TextQuad& quad, const QuadSource& source, uint32_t& top, uint32_t& bottom)
    {
        // The end is exclusive: start 2 and end 5 select glyphs 2, 3 and 4, and equal ends select
        // nothing. BuildSelectionRects uses the same test, and the two must agree for coloured
        // glyphs and their background to match.
        const bool selected = source.glyphIndex >= m_start && source.glyphIndex < m_end;
        (selected ? m_selected : m_normal).GetColours(quad, source, top, bottom);
    }

private:
    uint32_t m_start;
    uint32_t m_end;
    FastColourQuery m_normal;
    FastColourQuery m_selected;
};

template <class Query>
void ApplyColourQuery(Query& query, std::vector<TextQuad>& quads,
                      const std::vector<QuadSource>& sources)
{
    // Relies on one source per quad at the same index. It replaces the gradient positions with
    // final colours, so it may run just once on a set of quads.
    for (size_t i = 0; i < quads.size(); ++i)
    {
        query.GetColours(quads[i], sources[i], quads[i].topColour, quads[i].bottomColour);
    }
}

float LineStep(const FontTextFormat& format, const FontTypeface& typeface, float sy)
{
    // The typeface's line height is in pixels and is scaled by sy; the two spacings are added as
    // they are, already fractions of the layout area.
    return static_cast<float>(typeface.GetLineHeight()) * sy + format.lineSpacingAbove +
           format.lineSpacingBelow;
}

float VerticalAlignOffset(const FontTextFormat& format, float step, size_t lineCount)
{
    if (format.paragraphFormat == FontTextFormat::kParagraphTop)
    {
        return 0.0f;
    }
    // Text taller than the layout has no free space rather than a negative amount, so it starts at
    // the top and runs over the bottom. With a layout from 0 to 1, a step of 0.25 and 2 lines, 0.5
    // is free: bottom alignment moves the text by 0.5, centring by 0.25.
    const float free = std::max(
        0.0f, (format.layout.bottom - format.layout.top) - static_cast<float>(lineCount) * step);
    switch (format.paragraphFormat)
    {
        case FontTextFormat::kParagraphBottom:
            return free;
        case FontTextFormat::kParagraphCentre:
            return free / 2.0f;
        default:
            TraceUnknownOnce(g_paragraphTraced, "Unknown paragraph format", format.paragraphFormat);
            return 0.0f;
    }
}

struct HorizontalPlacement
{
    float offset = 0.0f;
    float justifyExtra = 0.0f;  // added after every white-space glyph
};

HorizontalPlacement HorizontalAlignOffset(const FontTextFormat& format,
                                          const std::vector<GlyphEntry>& glyphs,
                                          const TextLine& line, float sx)
{
    HorizontalPlacement placement;
    if (format.horizontalAlignment == FontTextFormat::kAlignLeft)
    {
        return placement;
    }
    uint32_t sum = 0;
    uint32_t spaces = 0;
    // White space that ended a wrapped line belongs to that line, so it counts here both in the
    // width and in the number of blanks. Line feeds do not appear, as the line breakers leave them
    // out.
    for (uint32_t i = line.firstGlyph; i < line.firstGlyph + line.glyphCount; ++i)
    {
        sum += glyphs[i].advance;
        spaces += IsWhiteSpace(glyphs[i].character) ? 1u : 0u;
    }
    // Must choose the width the way CompileTextLines does for wrapping; otherwise lines would be
    // aligned in another width than they were broken for.
    const float available = format.wrapMode == FontTextFormat::kWrapWrapWidth
                                ? format.wrapWidth
                                : format.layout.right - format.layout.left;
    // Unlike the vertical case this may be negative: a right-aligned line that is too wide then
    // starts left of the rectangle, and a justified one has its blanks narrowed.
    const float free = available - static_cast<float>(sum) * sx;
    switch (format.horizontalAlignment)
    {
        case FontTextFormat::kAlignRight:
            placement.offset = free;
            break;
        case FontTextFormat::kAlignCentre:
            placement.offset = free / 2.0f;
            break;
        case FontTextFormat::kAlignJustify:
            // Without blanks there is nothing to stretch, and the test also avoids a division by
            // zero. For example, a width of 1.0, sx 0.01, advances totalling 80 and 4 blanks leave
            // 0.2 free, so 0.05 is added after each blank.
            if (spaces != 0)
            {
                placement.justifyExtra = free / static_cast<float>(spaces);
            }
            break;
        default:
            TraceUnknownOnce(g_alignmentTraced, "Unknown horizontal alignment",
                             format.horizontalAlignment);
            break;
    }
    return placement;
}

// A quad's squared distance to the point; 0 inside, edges included.
float SquaredDistance(const TextQuad& quad, float x, float y)
{
    // Each axis gives the signed gap to the nearer edge, or 0 between the edges; squaring drops
    // the sign. A point 3 left of and 4 above the quad gives 9 + 16 = 25.
    const float dx = x < quad.left ? x - quad.left : (x > quad.right ? x - quad.right : 0.0f);
    const float dy = y < quad.top ? y - quad.top : (y > quad.bottom ? y - quad.bottom : 0.0f);
    return dx * dx + dy * dy;
}
}  // namespace

void CompiledText::Clear()
{
    m_wrapLimit = 0;
    m_glyphs.clear();
    m_lines.clear();
    m_textQuads.clear();
    m_textSources.clear();
    m_shadowQuads.clear();
    m_shadowSources.clear();
    m_selectionRects.clear();
    m_caretRects.clear();
}

bool CompiledText::CompileTextLines(std::u16string_view text, const FontTextFormat& format,
                                    uint32_t layoutWidth, FontTypeface*& typeface)
{
    // Cleared first, so the caller holds null whenever this returns false.
    typeface = nullptr;
    // The name field may be filled to its last character without a terminator, so its length is
    // bounded by the field size.
    const std::string name(format.fontName,
                           strnlen(format.fontName, FontTextFormat::kFontNameSize));
    Inv::Resource* resource = nullptr;
    if (Inv::Warehouse::Instance().FindNamedResource(resource, name.c_str(),
                                                     FontTypefaceTypeInfo::Instance()))
    {
        // A resource whose data is not a FontTypeface gives null here and ends in the same failure
        // as a missing one.
        typeface = dynamic_cast<FontTypeface*>(resource->GetData());
    }
    if (typeface == nullptr)
    {
        dbPrintf("Cannot find unknown font (%s)", name.c_str());
        return false;
    }
    // Without a zero character, find returns npos and substr keeps the whole text.
    const size_t end = text.find(u'\0');
    BuildGlyphs(text.substr(0, end), *typeface);
    if (format.wrapMode == FontTextFormat::kWrapNone)
    {
        // The limit alone does not tell whether to wrap: 0 is stored here, but also for a wrapping
        // format without a usable width. Code that reads it has to look at the wrap mode too, as
        // BuildCaretRect does.
        m_wrapLimit = 0;
        BreakLines();
        return true;
    }
    const float width = format.wrapMode == FontTextFormat::kWrapWrapWidth
                            ? format.wrapWidth
                            : format.layout.right - format.layout.left;
    // The width is a fraction of the layout, while advances are whole pixels: 0.25 of an 800 pixel
    // layout gives a limit of 200.
    const float pixels = static_cast<float>(layoutWidth) * width;
    // A negative or unreadable width wraps at every glyph; the limit stays within 16 bits.
    m_wrapLimit = pixels > 0.0f ? static_cast<uint32_t>(std::min(pixels, 65535.0f)) : 0u;
    BreakLinesWrapped(m_wrapLimit);
    return true;
}

// Makes one glyph per 16-bit character, line feeds and undrawable characters included, so that a
// glyph index is also a position in the text. The caret, selection and nearest-glyph indices
// depend on this. A surrogate pair takes two glyphs.
void CompiledText::BuildGlyphs(std::u16string_view text, FontTypeface& typeface)
{
    m_glyphs.reserve(text.size());
    for (const char16_t original : text)
    {
        // A tab is drawn with the typeface's space character, but the glyph keeps the tab itself
        // so that it still counts as white space.
        const char16_t drawn =
            original == kTab ? typeface.GetSpecialChar(FontTypeface::kSpaceChar) : original;
        const FontTypeface::Letter* letter = typeface.GetLetter(drawn);
        if (letter == nullptr)
        {
            letter = typeface.GetLetter(typeface.GetSpecialChar(FontTypeface::kMissingChar));
        }
        GlyphEntry glyph;
        glyph.letter = letter;
        glyph.character = original;
        m_glyphs.push_back(glyph);
    }
    // A second pass, because an advance depends on the following letter as well; the last glyph is
    // measured with no follower.
    for (size_t i = 0; i < m_glyphs.size(); ++i)
    {
        const FontTypeface::Letter* next =
            i + 1 < m_glyphs.size() ? m_glyphs[i + 1].letter : nullptr;
        m_glyphs[i].advance = typeface.GetAdvance(m_glyphs[i].letter, next);
    }
}

// Splits at line feeds alone. The line feed belongs to no line, and an empty stretch makes none:
// "a", two line feeds and "b" give the lines {0, 1} and {3, 1}, so an empty line takes no height.
void CompiledText::BreakLines()
{
    uint32_t start = 0;
    const uint32_t count = static_cast<uint32_t>(m_glyphs.size());
    for (uint32_t i = 0; i < count; ++i)
    {
        if (m_glyphs[i].character == kLineFeed)
        {
            if (i > start)
            {
                m_lines.push_back({start, i - start});
            }
            start = i + 1;
        }
    }
    if (count > start)
    {
        m_lines.push_back({start, count - start});
    }
}

namespace
{
// Where a line that reached its width at glyph q (the line starts at s) ends, and where the
// next begins: after the last break opportunity before q, else q starts the next line; a
// single glyph wider than the line stays alone.
void FindLineBreak(const std::vector<GlyphEntry>& glyphs, uint32_t q, uint32_t s, uint32_t& end,
                   uint32_t& next)
{
    // Both results are always equal, so no glyph is lost between lines, and always greater than s,
    // which is what lets the loop in BreakLinesWrapped end. Here the first glyph already reaches
    // the limit, and moving it to the next line would repeat the same case forever.
    if (q == s)
    {
        end = next = q + 1;
        return;
    }
    // The search starts at q itself, so a blank that reaches the limit still closes its line. In
    // "ab cd" with s = 0 and q = 4, the blank at 2 is found: the line is glyphs 0 to 2 and the
    // next starts at 3. The glyph at s is not tried.
    for (uint32_t g = q; g > s; --g)
    {
        const char16_t c = glyphs[g].character;
        if (IsWhiteSpace(c))
        {
            end = next = g + 1;
            return;
        }
        if (!IsIdeographic(c))
        {
            continue;
        }
        // The last glyph before g that is not white space.
        uint32_t p = g;
        while (p > s && IsWhiteSpace(glyphs[p - 1].character))
        {
            --p;
        }
        if (p == s)
        {
            end = next = g + 1;
            return;
        }
        const char16_t before = glyphs[p - 1].character;
        if (before == u'(' || before == 0xFF08 || IsNoStartPunctuation(before))
        {
            continue;
        }
        end = next = g + 1;
        return;
    }
    // No place to break was found, so the word is cut before q.
    end = next = q;
}
}  // namespace

// Adds up advances until a line reaches the limit, then lets FindLineBreak choose the cut and
// resumes from there. Glyphs between the cut and i are measured again as part of the next line, so
// the sum has to restart at 0.
void CompiledText::BreakLinesWrapped(uint32_t limit)
{
    const uint32_t count = static_cast<uint32_t>(m_glyphs.size());
    uint32_t start = 0;
    uint32_t sum = 0;  // 32 bits: long lines must not wrap the running sum
    uint32_t i = 0;
    while (i < count)
    {
        if (m_glyphs[i].character == kLineFeed)
        {
            if (i > start)
            {
                m_lines.push_back({start, i - start});
            }
            start = ++i;
            sum = 0;
            continue;
        }
        sum += m_glyphs[i].advance;
        // Reaching the limit exactly is enough to break: with advances of 10 and a limit of 50,
        // the fifth glyph triggers it. A limit of 0 is met by any glyph, which puts each one on a
        // line of its own.
        if (sum >= limit)
        {
            uint32_t end = 0;
            uint32_t next = 0;
            FindLineBreak(m_glyphs, i, start, end, next);
            m_lines.push_back({start, end - start});
            start = i = next;
            sum = 0;
            continue;
        }
        ++i;
    }
    // The sum is 0 when the text ended right after a break or line feed, and no empty line is
    // added then.
    if (sum != 0)
    {
        m_lines.push_back({start, count - start});
    }
}

void CompiledText::EmitTextQuads(const FontTextFormat& format, const FontTypeface& typeface,
                                 float sx, float sy, float dx, float dy,
                                 std::vector<TextQuad>& quads,
                                 std::vector<QuadSource>& sources) const
{
    // The clip rectangle is one pixel wider than the position rectangle on each side, which leaves
    // room for the half-pixel shift of the quads.
    TextRect clip;
    clip.left = format.position.left - sx;
    clip.right = format.position.right + sx;
    clip.top = format.position.top - sy;
    clip.bottom = format.position.bottom + sy;

    const float step = LineStep(format, typeface, sy);
    // dx and dy move the whole text; the shadow pass uses them, and both passes are clipped to the
    // same rectangle.
    float y = format.yOffset + format.position.top + format.lineSpacingAbove +
              VerticalAlignOffset(format, step, m_lines.size()) + dy;
    for (uint32_t lineIndex = 0; lineIndex < m_lines.size(); ++lineIndex)
    {
        const TextLine& line = m_lines[lineIndex];
        const HorizontalPlacement placement = HorizontalAlignOffset(format, m_glyphs, line, sx);
        float x = format.position.left + placement.offset + dx + format.xOffset;
        for (uint32_t i = line.firstGlyph; i < line.firstGlyph + line.glyphCount; ++i)
        {
            const GlyphEntry& glyph = m_glyphs[i];
            if (const FontTypeface::Letter* letter = glyph.letter)
            {
                // Every glyph starts half a pixel before a whole pixel.
                TextQuad quad;
                // Just the quad is snapped, while x keeps its fraction, so rounding does not add
                // up along the line. A pen at pixel 10.3 with an offset of 2 gives 12.3, floored
                // to 12, and the quad starts at 11.5.
                quad.left = sx * (std::floor((x + sx * letter->xOffset) / sx) - 0.5f);
                quad.top = sy * (std::floor((y + sy * letter->yOffset) / sy) - 0.5f);
                quad.right = quad.left + sx * letter->width;
                quad.bottom = quad.top + sy * letter->height;
                quad.textureLeft = letter->textureLeft;
                quad.textureRight = letter->textureLeft + letter->textureWidth;
                quad.textureTop = letter->textureTop;
                quad.textureBottom = letter->textureTop + letter->textureHeight;
                // The unsnapped pen and line top are kept with the quad; the caret takes its
                // vertical position from lineTop.
                quad.penX = x;
                quad.lineTop = y;
                quad.letter = letter;
                // These are gradient positions rather than colours: 0 at the top of the glyph and
                // 255 at its bottom. ApplyColourQuery turns them into colours later.
                quad.topColour = FontColour::GradientColour(0);
                quad.bottomColour = FontColour::GradientColour(255);
                const bool outside = quad.right <= clip.left || quad.left >= clip.right ||
                                     quad.bottom <= clip.top || quad.top >= clip.bottom;
                const bool partly = quad.left < clip.left || quad.right > clip.right ||
                                    quad.top < clip.top || quad.bottom > clip.bottom;
                // Quads wholly inside skip the clipping. Dropped quads leave gaps, so a quad's
                // place in the vector is not its glyph index; the source pushed next to it records
                // that, and the two vectors must grow together.
                if (!outside && (!partly || FontColour::ClipTextQuad(clip, quad)))
                {
                    quads.push_back(quad);
                    sources.push_back({i, lineIndex});
                }
            }
            // The pen moves on even for glyphs that have no letter or were culled, so the rest of
            // the line keeps its place.
            x += static_cast<float>(glyph.advance) * sx;
            if (IsWhiteSpace(glyph.character))
            {
                x += placement.justifyExtra;
            }
        }
        y += step;
    }
}

bool CompiledText::CompileTextQuads(const FontTextFormat& format, FontTypeface& typeface, float sx,
                                    float sy)
{
    m_textQuads.clear();
    m_textSources.clear();
    m_shadowQuads.clear();
    m_shadowSources.clear();
    m_selectionRects.clear();
    m_caretRects.clear();

    EmitTextQuads(format, typeface, sx, sy, 0.0f, 0.0f, m_textQuads, m_textSources);
    if (format.shadow)
    {
        // One pixel right and down, black with the text's alpha.
        EmitTextQuads(format, typeface, sx, sy, sx, sy, m_shadowQuads, m_shadowSources);
        FastColourQuery shadow(format.textColourTop & 0xFF000000u,
                               format.textColourBottom & 0xFF000000u);
        ApplyColourQuery(shadow, m_shadowQuads, m_shadowSources);
    }
    // The selection and caret have to be built before the text quads are coloured, because they
    // read the gradient positions still stored in them.
    if (format.selection)
    {
        BuildSelectionRects(format);
    }
    if (format.caret)
    {
        BuildCaretRect(format, typeface, sx, sy);
    }
    if (format.selection)
    {
        SelectionColourQuery query(format);
        ApplyColourQuery(query, m_textQuads, m_textSources);
    }
    else
    {
        FastColourQuery query(format.textColourTop, format.textColourBottom);
        ApplyColourQuery(query, m_textQuads, m_textSources);
    }
    return true;
}

// Makes one rectangle per line that shows selected glyphs. Quads come in line order, so comparing
// with the last line seen is enough to know when to start a new one. Glyphs that were culled add
// nothing.
void CompiledText::BuildSelectionRects(const FontTextFormat& format)
{
    uint32_t currentLine = kNoLine;
    for (size_t i = 0; i < m_textQuads.size(); ++i)
    {
        const TextQuad& quad = m_textQuads[i];
        const QuadSource& source = m_textSources[i];
        if (source.glyphIndex < format.selectionStart || source.glyphIndex >= format.selectionEnd)
        {
            continue;
        }
        if (source.lineIndex == currentLine)
        {
            // A rectangle exists here because currentLine is changed only on the way to adding
            // one.
            TextRect& rect = m_selectionRects.back();
            rect.left = std::min(rect.left, quad.left);
            rect.right = std::max(rect.right, quad.right);
            rect.top = std::min(rect.top, quad.top);
            rect.bottom = std::max(rect.bottom, quad.bottom);
            continue;
        }
        currentLine = source.lineIndex;
        TextRect rect;
        rect.left = quad.left;
        rect.right = quad.right;
        rect.top = quad.top;
        rect.bottom = quad.bottom;
        // The colours come from the first selected quad of the line and are not blended again as
        // the rectangle grows.
        rect.topColour =
            FontColour::BlendColourPair(format.selectionColourTop, format.selectionColourBottom,
                                        FontColour::GradientPosition(quad.topColour));
        rect.bottomColour =
            FontColour::BlendColourPair(format.selectionColourTop, format.selectionColourBottom,
                                        FontColour::GradientPosition(quad.bottomColour));
        m_selectionRects.push_back(rect);
    }
}

void CompiledText::BuildCaretRect(const FontTextFormat& format, FontTypeface& typeface, float sx,
                                  float sy)
{
    // Tries the left edge of glyph k first, then the far side of glyph k - 1. The second case
    // serves a caret behind the last glyph, as with k = 3 in a text of three glyphs, or one whose
    // own glyph has no quad, such as a line feed.
    const uint32_t k = format.caretIndex;
    const TextQuad* found = nullptr;
    float x = 0.0f;
    for (size_t i = 0; i < m_textQuads.size() && found == nullptr; ++i)
    {
        if (m_textSources[i].glyphIndex == k)
        {
            found = &m_textQuads[i];
            x = found->left;
        }
    }
    if (found == nullptr && k > 0)
    {
        for (size_t i = 0; i < m_textQuads.size() && found == nullptr; ++i)
        {
            if (m_textSources[i].glyphIndex == k - 1)
            {
                found = &m_textQuads[i];
                // Uses the advance and not the quad's right edge, so a caret behind a blank stands
                // after the full width of the blank.
                x = found->left + static_cast<float>(m_glyphs[k - 1].advance) * sx;
            }
        }
    }
    if (found != nullptr)
    {
        TextRect rect;
        // The caret is two pixels wide, centred on x, and as high as the letter's cell rather than
        // the drawn glyph.
        rect.left = x - sx;
        rect.right = x + sx;
        rect.top = found->lineTop;
        rect.bottom = found->lineTop + sy * static_cast<float>(CellHeight(found->letter));
        rect.topColour =
            FontColour::BlendColourPair(format.caretColourTop, format.caretColourBottom,
                                        FontColour::GradientPosition(found->topColour));
        rect.bottomColour =
            FontColour::BlendColourPair(format.caretColourTop, format.caretColourBottom,
                                        FontColour::GradientPosition(found->bottomColour));
        m_caretRects.push_back(rect);
        return;
    }
    // An index that matches no quad gives no caret, except for index 0 when the text has no quads
    // at all.
    if (!m_textQuads.empty() || k != 0)
    {
        return;
    }
    // No text to stand on: the caret is placed and sized as on a lone "m".
    const FontTypeface::Letter* m = typeface.GetLetter(u'm');
    if (m == nullptr)
    {
        return;
    }
    CompiledText probe;
    probe.m_glyphs.push_back({m, typeface.GetAdvance(m, nullptr), u'm'});
    if (format.wrapMode == FontTextFormat::kWrapNone)
    {
        probe.BreakLines();
    }
    else
    {
        probe.BreakLinesWrapped(m_wrapLimit);
    }
    probe.EmitTextQuads(format, typeface, sx, sy, 0.0f, 0.0f, probe.m_textQuads,
                        probe.m_textSources);
    FontTextFormat probeFormat = format;
    probeFormat.caretIndex = 0;
    probe.BuildCaretRect(probeFormat, typeface, sx, sy);
    m_caretRects = probe.m_caretRects;
}

void CompiledText::SubmitText(FontRender& renderer, FontTypeface& typeface) const
{
    if (!m_selectionRects.empty())
    {
        renderer.DrawRects(m_selectionRects);
    }
    if (!m_caretRects.empty())
    {
        renderer.DrawRects(m_caretRects);
    }
    // Unlike the rectangles, the quads are handed over even when there are none.
    renderer.DrawQuads(typeface, m_shadowQuads);
    renderer.DrawQuads(typeface, m_textQuads);
}

// Measures the text quads alone; shadow, selection and caret do not count. Without quads the
// default rectangle is returned.
FontTextFormat::Rect CompiledText::TextBoundingRect(uint32_t layoutHeight) const
{
    FontTextFormat::Rect bounds;
    if (m_textQuads.empty())
    {
        return bounds;
    }
    bounds = {m_textQuads[0].left, m_textQuads[0].right, m_textQuads[0].top, m_textQuads[0].bottom};
    for (const TextQuad& quad : m_textQuads)
    {
        bounds.left = std::min(bounds.left, quad.left);
        bounds.right = std::max(bounds.right, quad.right);
        bounds.top = std::min(bounds.top, quad.top);
        bounds.bottom = std::max(bounds.bottom, quad.bottom);
    }
    // A whole number of letter heights.
    const uint32_t cell = CellHeight(m_textQuads.back().letter);
    // A zero cell or layout height would make the division below meaningless, so the bounds then
    // stay as measured.
    if (cell != 0 && layoutHeight != 0)
    {
        const float h = static_cast<float>(cell) / static_cast<float>(layoutHeight);
        // The small subtraction keeps a height that is already a whole multiple from being rounded
        // up by float error. With a cell of 20 and a layout height of 600, quads spanning 30
        // pixels are 1.5 cells, so the result is 2 cells, or 40 pixels.
        bounds.bottom = bounds.top + h * std::ceil((bounds.bottom - bounds.top) / h - 0.00001f);
    }
    return bounds;
}

bool CompiledText::NearestQuad(float x, float y, uint32_t& glyphIndex) const
{
    if (m_textQuads.empty())
    {
        return false;
    }
    size_t best = 0;
    float bestDistance = SquaredDistance(m_textQuads[0], x, y);
    // A distance of 0 means the point lies in or on a quad, and no later quad can be nearer, so
    // the search stops.
    for (size_t i = 1; i < m_textQuads.size() && bestDistance != 0.0f; ++i)
    {
        const float distance = SquaredDistance(m_textQuads[i], x, y);
        if (distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }
    // The answer is an index into the text, read from the source at the quad's place; glyphs that
    // gave no quad can never be returned.
    glyphIndex = m_textSources[best].glyphIndex;
    return true;
}
