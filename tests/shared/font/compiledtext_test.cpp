/*
 * Checks how a string becomes positioned glyph quads, selection and caret rectangles, and draw
 * calls. The fixture puts a fake typeface with known metrics into the warehouse, and a test
 * changes m_format, runs Compile and reads the results from m_text. Compiling takes two passes in
 * a fixed order: lines first, which also finds the typeface, then quads. The format carries over
 * from case to case inside a test, so loops set again what a case depends on. Two tests need no
 * typeface and check colour blending and quad clipping directly.
 */
#include "shared/font/compiledtext.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/util/resource/warehouse.h"
#include "fakefont.h"
#include "shared/font/fonttypefacetypeinfo.h"
#include "shared/font/glyphcolour.h"
#include "support/tracecapture.h"

namespace
{
using fonttest::FakeTypeface;
using fonttest::RecordingRender;

constexpr uint32_t kLayoutSide = 100;  // pixels: one pixel is 0.01
constexpr float kPixel = 0.01f;
constexpr float kAdvance = 0.08f;  // 8 pixels
// A twentieth of a pixel: loose enough for float rounding, yet tight enough to notice the
// half-pixel shift of 0.005 that the quads carry.
constexpr float kTolerance = 0.0005f;

class TextLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The unique_ptr keeps the typeface until the warehouse has accepted it. If the assertion
        // fails, SetUp returns before release() and the typeface is still freed.
        auto typeface = std::make_unique<FakeTypeface>("Fake");
        ASSERT_NE(Inv::Warehouse::Instance().AddResource(typeface.get(),
                                                         FontTypefaceTypeInfo::Instance()),
                  nullptr);
        m_typeface = typeface.release();
        m_format.SetFontName("Fake");
        // Rectangles are given as left, right, top, bottom. The position is what glyphs are
        // clipped to; the layout is what they are wrapped and aligned in.
        m_format.position = {0.0f, 1.0f, 0.0f, 1.0f};
        m_format.layout = {0.0f, 1.0f, 0.0f, 1.0f};
    }
    void TearDown() override
    {
        // The compiled glyphs hold pointers to letters, so they are dropped before the flush lets
        // the typeface go.
        m_text.Clear();
        Inv::Warehouse::Instance().Flush(FontTypefaceTypeInfo::Instance());
    }

    // Lines, then quads, of the text in the format (layout 100 x 100 pixels by default).
    bool Compile(std::u16string_view text, uint32_t layoutSide = kLayoutSide)
    {
        const uint32_t layoutWidth = layoutSide;
        // Lets a test compile again and again without results of the last text remaining.
        m_text.Clear();
        FontTypeface* typeface = nullptr;
        // On failure the typeface may still be null, and the quad pass below dereferences it.
        if (!m_text.CompileTextLines(text, m_format, layoutWidth, typeface))
        {
            return false;
        }
        EXPECT_EQ(typeface, m_typeface);
        // The layout is square, so one pixel size serves both axes: 0.01 for 100 pixels, and 1/64,
        // which a float holds exactly, for 64.
        const float pixel = 1.0f / static_cast<float>(layoutSide);
        return m_text.CompileTextQuads(m_format, *typeface, pixel, pixel);
    }
    // Gives one pen position per quad, in quad order. Line feeds and glyphs clipped away have no
    // quad, so an index here matches the character index only for text without either.
    std::vector<float> PenPositions() const
    {
        std::vector<float> pens;
        for (const TextQuad& quad : m_text.GetTextQuads())
        {
            pens.push_back(quad.penX);
        }
        return pens;
    }

    // Not owned: the warehouse holds the typeface after SetUp.
    FakeTypeface* m_typeface = nullptr;
    FontTextFormat m_format;
    CompiledText m_text;
};

// The amount is the weight of the first colour: 0 gives c2 and 255 gives c1. In the last case red
// 0xFF falls to 0x80 and alpha 0x80 to 0x40, so alpha is weighted like the other channels.
TEST(GlyphColour, BlendPackedColour)
{
    struct Case
    {
        uint32_t c1, c2;
        uint8_t amount;
        uint32_t expected;
    };
    const Case cases[] = {
        {0x12345678, 0x9ABCDEF0, 0, 0x9ABCDEF0},    // c2 bit for bit
        {0x12345678, 0x9ABCDEF0, 255, 0x12345678},  // c1 bit for bit
        {0xFFFFFFFF, 0xFF000000, 128, 0xFF808080},  // trunc(128 / 255 x 255.99) = 128
        {0x80FF0000, 0x00000000, 128, 0x40800000},  // alpha blends too
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FontColour::BlendPackedColour(c.c1, c.c2, c.amount), c.expected)
            << std::hex << c.c1 << " " << c.c2 << " " << std::dec << int{c.amount};
    }
    EXPECT_EQ(FontColour::LerpColour({}, {}, 1.0f, 0x01020304), 0x01020304u);
}

TEST(GlyphColour, ClipTextQuad)
{
    struct Case
    {
        const char* name;
        TextQuad quad;  // left, right, top, bottom, u0, u1, v0, v1
        TextRect clip;
        bool kept;
        float left, right, top, bottom, u0, u1, v0, v1;
        uint8_t topPosition, bottomPosition;
    };
    // Top and bottom colours run from alpha 0 to 255, so the colour at a cut edge tells how far
    // down the quad it lies. A cut at a quarter gives trunc(63.75) = 63, at half 127 and at three
    // quarters 191.
    const TextQuad unit{0, 2, 0, 2, 0, 1, 0, 1, 0, 0, nullptr, 0x00000000, 0xFF000000};
    // With no width there is no horizontal share to work out, and dividing by the width would be a
    // division by zero. Such a quad is kept whole when it lies inside the clip, and dropped when
    // the clip's top at 1 cuts its rows 0 to 2.
    const TextQuad line{1, 1, 0, 2, 0, 1, 0, 1, 0, 0, nullptr, 0x00000000, 0xFF000000};
    const Case cases[] = {
        {"half left", unit, {1, 10, -1, 10}, true, 1, 2, 0, 2, 0.5f, 1, 0, 1, 0, 255},
        {"half right", unit, {-1, 1, -1, 10}, true, 0, 1, 0, 2, 0, 0.5f, 0, 1, 0, 255},
        {"top half", unit, {-1, 10, 1, 10}, true, 0, 2, 1, 2, 0, 1, 0.5f, 1, 127, 255},
        {"bottom half", unit, {-1, 10, -1, 1}, true, 0, 2, 0, 1, 0, 1, 0, 0.5f, 0, 127},
        {"quarter top and bottom",
         unit,
         {-1, 10, 0.5f, 1.5f},
         true,
         0,
         2,
         0.5f,
         1.5f,
         0,
         1,
         0.25f,
         0.75f,
         63,
         191},
        {"inside", unit, {-1, 10, -1, 10}, true, 0, 2, 0, 2, 0, 1, 0, 1, 0, 255},
        {"zero width inside", line, {0, 10, -1, 10}, true, 1, 1, 0, 2, 0, 1, 0, 1, 0, 255},
        {"zero width outside", line, {0, 10, 1, 10}, false, 1, 1, 0, 2, 0, 1, 0, 1, 0, 255},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TextQuad quad = c.quad;
        ASSERT_EQ(FontColour::ClipTextQuad(c.clip, quad), c.kept);
        const float got[] = {quad.left,       quad.right,        quad.top,
                             quad.bottom,     quad.textureLeft,  quad.textureRight,
                             quad.textureTop, quad.textureBottom};
        const float want[] = {c.left, c.right, c.top, c.bottom, c.u0, c.u1, c.v0, c.v1};
        // Runs for dropped quads too, so a quad that is refused must keep its old values.
        for (size_t i = 0; i < 8; ++i)
        {
            EXPECT_FLOAT_EQ(got[i], want[i]) << "value " << i;
        }
        EXPECT_EQ(FontColour::GradientPosition(quad.topColour), c.topPosition);
        EXPECT_EQ(FontColour::GradientPosition(quad.bottomColour), c.bottomPosition);
    }
}

TEST_F(TextLayout, LinesAndWrapping)
{
    struct Case
    {
        const char16_t* text;
        int32_t wrapMode;
        float wrapWidth;  // fraction of the 100-pixel layout width
        std::vector<std::pair<uint32_t, uint32_t>> lines;
    };
    // A wrap width of 0.4 is 40 pixels, or five glyphs of 8. Reaching the limit already counts:
    // four glyphs take 32 pixels, and the fifth "a" of "aaaaaa" makes 40 and starts the next line.
    // Line feeds belong to no line but keep their index, so in "ab\ncd" the second line starts at
    // 3. Empty lines give no entry.
    const Case cases[] = {
        {u"", 0, 0, {}},
        {u"ab\n", 0, 0, {{0, 2}}},
        {u"\n\n", 0, 0, {}},
        {u"ab\ncd", 0, 0, {{0, 2}, {3, 2}}},
        {u"aaaa bbbb", 2, 0.4f, {{0, 5}, {5, 4}}},  // the blank crossing the limit ends it
        {u"aaa\tbbbb", 2, 0.4f, {{0, 4}, {4, 4}}},  // a tab is a break too
        {u"aaaaaa", 2, 0.4f, {{0, 4}, {4, 2}}},     // no break: the glyph starts a line
        {u"W", 2, 0.4f, {{0, 1}}},                  // one glyph wider than the line
        {u"aW", 2, 0.4f, {{0, 1}, {1, 1}}},
        {u"aaaa\u4E00", 2, 0.4f, {{0, 5}}},          // a break after an ideograph
        {u"aaa(\u4E00", 2, 0.4f, {{0, 4}, {4, 1}}},  // but not after "(" and an ideograph
        {u"ab\n\ncd", 1, 0.0f, {{0, 1}, {1, 1}, {4, 1}, {5, 1}}},  // mode 1: layout width 0
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::u16string(c.text).size());
        m_format.wrapMode = c.wrapMode;
        m_format.wrapWidth = c.wrapWidth;
        // Mode 1 wraps at the layout's width and mode 2 at wrapWidth, so the case's width goes
        // where its mode looks for it. The other modes need the full layout back after a mode 1
        // case.
        m_format.layout.right = c.wrapMode == 1 ? c.wrapWidth : 1.0f;
        ASSERT_TRUE(Compile(c.text));
        std::vector<std::pair<uint32_t, uint32_t>> lines;
        for (const TextLine& line : m_text.GetLines())
        {
            lines.emplace_back(line.firstGlyph, line.glyphCount);
        }
        EXPECT_EQ(lines, c.lines);
    }
}

TEST_F(TextLayout, LongLineSumsDoNotWrapAround)
{
    // 8,200 glyphs of 8 pixels pass 65,535 pixels at glyph 8,191.
    m_format.wrapMode = FontTextFormat::kWrapWrapWidth;
    // The limit is the whole 65,535 pixels. 8,191 glyphs take 65,528 and fit; one more makes
    // 65,536, which a 16-bit sum would turn into 0, and the line would not end there.
    m_format.wrapWidth = 1.0f;
    m_text.Clear();
    FontTypeface* typeface = nullptr;
    // Runs the line pass alone, as the line breaks are all that is checked.
    ASSERT_TRUE(m_text.CompileTextLines(std::u16string(8200, u'a'), m_format, 65535, typeface));
    ASSERT_EQ(m_text.GetLines().size(), 2u);
    EXPECT_EQ(m_text.GetLines()[0].glyphCount, 8191u);
    EXPECT_EQ(m_text.GetLines()[1].firstGlyph, 8191u);
}

TEST_F(TextLayout, TabsAndMissingCharactersAtAnyPosition)
{
    // The tab and the missing character each come first once and last once, so special handling at
    // either end of the text is covered.
    for (const std::u16string text : {u"\tx\u2603", u"\u2603x\t"})
    {
        ASSERT_TRUE(Compile(text));
        const auto& glyphs = m_text.GetGlyphs();
        ASSERT_EQ(glyphs.size(), 3u);
        for (size_t i = 0; i < 3; ++i)
        {
            // A tab is drawn with the space letter, and a character the typeface lacks with the
            // question mark.
            const char16_t expected = text[i] == u'\t' ? u' ' : (text[i] == u'x' ? u'x' : u'?');
            EXPECT_EQ(glyphs[i].letter->code, expected) << i;
        }
    }
    // The space character draws tabs; they still justify.
    m_typeface->SetSpecialChar(FontTypeface::kSpaceChar, u'_');
    m_format.horizontalAlignment = FontTextFormat::kAlignJustify;
    m_format.layout.right = 0.5f;
    ASSERT_TRUE(Compile(u"a\tb"));
    EXPECT_EQ(m_text.GetGlyphs()[1].letter->code, u'_');
    // "a", the tab and "b" take 0.24 of 0.5, and the free 0.26 goes to the tab, so "b" ends at the
    // right edge. What counts as a blank is therefore decided by the character in the text, not by
    // the letter drawn for it.
    EXPECT_NEAR(PenPositions()[2], 0.5f - kAdvance, kTolerance);
}

TEST_F(TextLayout, HorizontalAlignment)
{
    struct Case
    {
        int32_t alignment;
        const char16_t* text;
        std::vector<float> pens;
    };
    // "a b" is 0.24 wide in a layout 0.5 wide: 0.26 free.
    const Case cases[] = {
        {FontTextFormat::kAlignLeft, u"a b", {0.0f, 0.08f, 0.16f}},
        {FontTextFormat::kAlignRight, u"a b", {0.26f, 0.34f, 0.42f}},
        {FontTextFormat::kAlignCentre, u"a b", {0.13f, 0.21f, 0.29f}},
        {FontTextFormat::kAlignJustify, u"a b", {0.0f, 0.08f, 0.42f}},
        {FontTextFormat::kAlignJustify, u"ab", {0.0f, 0.08f}},  // nothing to spread over
        {9, u"a b", {0.0f, 0.08f, 0.16f}},                      // unknown: laid out as left
    };
    testsupport::TraceCapture traces("Unknown horizontal alignment");
    m_format.layout.right = 0.5f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.alignment);
        m_format.horizontalAlignment = c.alignment;
        ASSERT_TRUE(Compile(c.text));
        const std::vector<float> pens = PenPositions();
        ASSERT_EQ(pens.size(), c.pens.size());
        for (size_t i = 0; i < pens.size(); ++i)
        {
            EXPECT_NEAR(pens[i], c.pens[i], kTolerance) << i;
        }
    }
    ASSERT_TRUE(Compile(u"a b"));  // traced once, not on every layout
    // The format still has alignment 9 from the last case, so the compile above is a second layout
    // with an unknown value. The upper bound also holds when the message was already traced
    // earlier in the same process.
    EXPECT_LE(traces.Count(), 1u);
}

TEST_F(TextLayout, ParagraphFormat)
{
    struct Case
    {
        int32_t paragraph;
        const char16_t* text;
        float firstLineTop;
    };
    // A line steps 0.2; the layout rectangle is 1 high.
    const Case cases[] = {
        {FontTextFormat::kParagraphTop, u"a", 0.0f},
        {FontTextFormat::kParagraphBottom, u"a", 0.8f},
        {FontTextFormat::kParagraphCentre, u"a", 0.4f},
        {FontTextFormat::kParagraphBottom, u"a\na\na\na\na\na", 0.0f},  // taller: at the top
        {FontTextFormat::kParagraphCentre, u"a\na\na\na\na\na", 0.0f},
        {7, u"a", 0.0f},  // unknown: laid out as the top
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.paragraph);
        m_format.paragraphFormat = c.paragraph;
        ASSERT_TRUE(Compile(c.text));
        ASSERT_FALSE(m_text.GetTextQuads().empty());
        // lineTop is compared because the quad's own top carries the half-pixel shift.
        EXPECT_NEAR(m_text.GetTextQuads()[0].lineTop, c.firstLineTop, kTolerance);
    }
}

TEST_F(TextLayout, GlyphsAreSnappedAndClippedToThePosition)
{
    // Ten pixels wide: the clip rectangle ends at 0.11; the second glyph is cut there and the
    // third, wholly outside, is not drawn, hit or given the caret.
    m_format.position = {0.0f, 0.1f, 0.0f, 1.0f};
    ASSERT_TRUE(Compile(u"aaa"));
    const auto& quads = m_text.GetTextQuads();
    // The third glyph would span 0.155 to 0.235, past the clip edge at 0.11, which is one pixel
    // beyond the position's right side.
    ASSERT_EQ(quads.size(), 2u);
    EXPECT_NEAR(quads[0].left, -0.005f, kTolerance);  // half a pixel before a whole pixel
    EXPECT_NEAR(quads[0].right, 0.075f, kTolerance);
    EXPECT_NEAR(quads[1].left, 0.075f, kTolerance);
    EXPECT_NEAR(quads[1].right, 0.11f, kTolerance);
    EXPECT_NEAR(quads[1].textureLeft, 0.25f, kTolerance);
    // Of the glyph's width of 0.08, 0.035 is left, so the same share, 0.4375, of its 0.125 texture
    // width remains. Without this the whole letter would be squeezed into the cut quad.
    EXPECT_NEAR(quads[1].textureRight, 0.25f + 0.125f * (0.035f / 0.08f), kTolerance);
    // Starts at an index the text does not have, so a result that was not written would show.
    uint32_t hit = 9;
    ASSERT_TRUE(m_text.NearestQuad(0.5f, 0.05f, hit));
    EXPECT_EQ(hit, 1u);
    m_format.caret = true;
    // Index 3 is the place after the third glyph, which has no quad for the caret to stand on.
    m_format.caretIndex = 3;
    ASSERT_TRUE(Compile(u"aaa"));
    EXPECT_TRUE(m_text.GetCaretRects().empty());
}

TEST_F(TextLayout, ClippedGlyphsKeepTheirGradientOnScreen)
{
    m_format.textColourTop = 0xFFFF0000;
    m_format.textColourBottom = 0xFF0000FF;
    // Cut at the bottom only: the top keeps the top colour, the bottom is part-way.
    m_format.position = {0.0f, 1.0f, 0.0f, 0.1f};
    ASSERT_TRUE(Compile(u"a"));
    ASSERT_EQ(m_text.GetTextQuads().size(), 1u);
    EXPECT_EQ(m_text.GetTextQuads()[0].topColour, 0xFFFF0000u);
    const uint32_t cutBottom = m_text.GetTextQuads()[0].bottomColour;
    EXPECT_NE(cutBottom, 0xFF0000FFu);
    // The glyph runs from -0.005 for 0.16, and the clip ends at 0.11, one pixel below the
    // position. That is 0.115 / 0.16 = 0.71875 of its height, and trunc(0.71875 x 255) = 183.
    EXPECT_EQ(cutBottom, FontColour::BlendColourPair(0xFFFF0000, 0xFF0000FF, 183));
    // Cut at the top only: the bottom colour is unchanged.
    m_format.position = {0.0f, 1.0f, 0.1f, 1.0f};
    m_format.yOffset = -0.1f;
    ASSERT_TRUE(Compile(u"a"));
    ASSERT_EQ(m_text.GetTextQuads().size(), 1u);
    EXPECT_NE(m_text.GetTextQuads()[0].topColour, 0xFFFF0000u);
    EXPECT_EQ(m_text.GetTextQuads()[0].bottomColour, 0xFF0000FFu);
}

TEST_F(TextLayout, SelectionGivesOneRectanglePerLine)
{
    // The end is exclusive, and both ends count characters, line feeds included: 1 to 5 covers
    // "b", "c", the line feed and "d", but not "e".
    m_format.selection = true;
    m_format.selectionStart = 1;
    m_format.selectionEnd = 5;
    m_format.selectionColourTop = 0xFF00FF00;
    m_format.selectionColourBottom = 0xFF00FF00;
    ASSERT_TRUE(Compile(u"abc\nde"));
    const auto& rects = m_text.GetSelectionRects();
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_NEAR(rects[0].left, 0.075f, kTolerance);  // "bc"
    EXPECT_NEAR(rects[0].right, 0.235f, kTolerance);
    EXPECT_NEAR(rects[1].left, -0.005f, kTolerance);  // "d": the line feed is in no line
    EXPECT_NEAR(rects[1].right, 0.075f, kTolerance);
    EXPECT_EQ(rects[0].topColour, 0xFF00FF00u);
    // Glyphs 1, 2 and 4 take the selected colours (black), 0 and 5 the text colours.
    std::vector<uint32_t> colours;
    for (const TextQuad& quad : m_text.GetTextQuads())
    {
        colours.push_back(quad.topColour);
    }
    // Six characters give five colours, as the line feed has no quad: "a" and "e" in the text
    // colour, the three between them in the selected one.
    EXPECT_EQ(colours,
              (std::vector<uint32_t>{0xFFFFFFFF, 0xFF000000, 0xFF000000, 0xFF000000, 0xFFFFFFFF}));
}

// The caret is centred on the left edge of the glyph at its index, or on the right edge of the
// last glyph when the index equals the length: 0.16 - 0.005 = 0.155 for "ab". Past the length
// there is none. Aligned right in a layout of 0.5, the "m" of an empty text starts at 0.42, which
// gives 0.415.
TEST_F(TextLayout, Caret)
{
    struct Case
    {
        const char16_t* text;
        int32_t alignment;
        uint32_t index;
        bool shown;
        float x;  // the caret's centre
    };
    const Case cases[] = {
        {u"", FontTextFormat::kAlignLeft, 0, true, -0.005f},    // on a lone "m"
        {u"", FontTextFormat::kAlignRight, 0, true, 0.415f},    // the "m" is aligned too
        {u"\n", FontTextFormat::kAlignLeft, 0, true, -0.005f},  // no quads at all
        {u"", FontTextFormat::kAlignLeft, 1, false, 0.0f},
        {u"ab", FontTextFormat::kAlignLeft, 0, true, -0.005f},
        {u"ab", FontTextFormat::kAlignLeft, 2, true, 0.155f},  // after the last glyph
        {u"ab", FontTextFormat::kAlignLeft, 5, false, 0.0f},
    };
    m_format.caret = true;
    m_format.layout.right = 0.5f;
    for (const Case& c : cases)
    {
        // Names the case by text length and caret index, since the message is a narrow string and
        // the text is UTF-16.
        SCOPED_TRACE(std::to_string(std::u16string(c.text).size()) + " " + std::to_string(c.index));
        m_format.horizontalAlignment = c.alignment;
        m_format.caretIndex = c.index;
        ASSERT_TRUE(Compile(c.text));
        const auto& carets = m_text.GetCaretRects();
        ASSERT_EQ(carets.size(), c.shown ? 1u : 0u);
        if (c.shown)
        {
            EXPECT_NEAR((carets[0].left + carets[0].right) / 2.0f, c.x, kTolerance);
            EXPECT_NEAR(carets[0].right - carets[0].left, 2.0f * kPixel, kTolerance);
            EXPECT_NEAR(carets[0].bottom - carets[0].top, 0.16f, kTolerance);  // a cell high
            EXPECT_EQ(carets[0].topColour, 0xFF808080u);
        }
    }
}

TEST_F(TextLayout, HitTestPrefersTheNearerThenTheEarlierGlyph)
{
    // On a 64-pixel layout every edge is exact: "a" spans -0.5 .. 7.5 pixels, "b" 7.5 .. 15.5,
    // and the second line's "c" lies 4 pixels below "a" (rows -0.5 .. 15.5, 19.5 .. 35.5).
    ASSERT_TRUE(Compile(u"ab\nc", 64));
    struct Case
    {
        float x, y;  // pixels
        uint32_t glyph;
    };
    // At y = 17.5 both rows are 2 pixels away and the earlier glyph wins; at 18 the distances are
    // 2.5 and 1.5. The glyph found is a character index, so "c" is 3, after the line feed at 2.
    const Case cases[] = {
        {7.5f, 4.0f, 0},                      // on the shared edge: the earlier
        {3.0f, 17.5f, 0},                     // halfway between the lines: the earlier
        {3.0f, 18.0f, 3},                     // nearer to the second line
        {10.0f, 4.0f, 1},  {40.0f, 8.0f, 1},  // nearest to the right
        {-9.0f, -9.0f, 0},
    };
    for (const Case& c : cases)
    {
        uint32_t glyph = 9;
        ASSERT_TRUE(m_text.NearestQuad(c.x / 64.0f, c.y / 64.0f, glyph));
        EXPECT_EQ(glyph, c.glyph) << c.x << ", " << c.y;
    }
    ASSERT_TRUE(Compile(u""));
    uint32_t glyph = 9;
    // Empty text has no quads, so there is nothing to be nearest to.
    EXPECT_FALSE(m_text.NearestQuad(0.0f, 0.0f, glyph));
}

TEST_F(TextLayout, SubmitDrawsRectanglesAndShadowUnderTheText)
{
    m_format.shadow = true;
    m_format.selection = true;
    m_format.selectionEnd = 1;
    m_format.caret = true;
    m_format.textColourTop = 0x80FFFFFF;
    m_format.textColourBottom = 0x40FFFFFF;
    ASSERT_TRUE(Compile(u"ab"));
    RecordingRender render;
    m_text.SubmitText(render, *m_typeface);
    // Later calls are drawn over earlier ones, so the order is part of the result: a shadow
    // submitted after the text would cover it.
    ASSERT_EQ(render.calls.size(), 4u);
    EXPECT_EQ(render.calls[0].kind, "rects");  // selection
    EXPECT_EQ(render.calls[1].kind, "rects");  // caret
    EXPECT_EQ(render.calls[2].kind, "quads");  // shadow
    EXPECT_EQ(render.calls[3].kind, "quads");  // text
    const TextQuad& shadow = render.calls[2].quads.at(0);
    const TextQuad& text = render.calls[3].quads.at(0);
    EXPECT_NEAR(shadow.left - text.left, kPixel, kTolerance);
    EXPECT_NEAR(shadow.top - text.top, kPixel, kTolerance);
    // The shadow is black but takes its alpha from the text, separately for top and bottom, so
    // text that fades out has a shadow that fades with it.
    EXPECT_EQ(shadow.topColour, 0x80000000u);
    EXPECT_EQ(shadow.bottomColour, 0x40000000u);
}

TEST_F(TextLayout, BoundingRectIsWholeLetterHeights)
{
    ASSERT_TRUE(Compile(u"a\nbb"));
    const FontTextFormat::Rect bounds = m_text.TextBoundingRect(kLayoutSide);
    EXPECT_NEAR(bounds.left, -0.005f, kTolerance);
    // The widest line decides: "bb" is 0.16 wide and starts half a pixel to the left.
    EXPECT_NEAR(bounds.right, 0.155f, kTolerance);
    EXPECT_NEAR(bounds.top, -0.005f, kTolerance);
    // 0.36 high (two lines 0.2 apart) is 2.25 letters: three letter heights.
    EXPECT_NEAR(bounds.bottom, -0.005f + 3 * 0.16f, kTolerance);
    ASSERT_TRUE(Compile(u""));
    const FontTextFormat::Rect none = m_text.TextBoundingRect(kLayoutSide);
    EXPECT_EQ(none.right - none.left, 0.0f);
}

TEST_F(TextLayout, UnknownFontFails)
{
    testsupport::TraceCapture traces("Cannot find unknown font (Nope)");
    m_format.SetFontName("Nope");
    // The line pass fails on the font name, so Compile returns before it checks or uses the
    // typeface.
    EXPECT_FALSE(Compile(u"a"));
    EXPECT_EQ(traces.Count(), 1u);
}
}  // namespace
