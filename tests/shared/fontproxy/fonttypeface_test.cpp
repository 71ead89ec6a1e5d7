/*
 * Checks FreeType typefaces against installed DejaVu fonts: which definitions are refused, what a
 * letter's cell holds in its 256 by 256 page, and when another page is opened. The fixture starts
 * a test device, and Make turns a Lua table into a typeface through the factory; the tests then
 * compare letters, page texels and the factory's glyph load count. A TraceCapture has to exist
 * before the call whose messages it counts. The last two tests do without the fixture: one needs
 * the device to be absent, the other checks only the size arithmetic.
 */
#include "shared/fontproxy/fonttypefacefreetype.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "engine/velloc/velloc.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
constexpr const char* kPath = "Data:Font/Test.fnt";

// A null device with a display 1200 pixels high: unlocked sizes double.
class FontTypefaceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body but not TearDown, so StopTestDevice is then
        // called after a start that did not succeed.
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 1600, 1200, reason)) << reason;
    }
    void TearDown() override { testsupport::StopTestDevice(); }

    // A typeface from the "font" table of the Lua text; null when the factory refuses it.
    std::unique_ptr<FontTypefaceFreeType> Make(const std::string& table)
    {
        // The Lua state ends with this call, so the typeface must have taken what it needs from
        // the table before Create returns.
        Velloc definition;
        EXPECT_TRUE(definition.RunString(("font = " + table).c_str()));
        EXPECT_TRUE(definition.PushTable("font"));
        std::unique_ptr<FontTypeface> made = m_factory.Create("Test", kPath, definition);
        return std::unique_ptr<FontTypefaceFreeType>(
            static_cast<FontTypefaceFreeType*>(made.release()));
    }

    // googletest builds a new fixture for each test, so the load count belongs to one test. The
    // factory outlives typefaces made in a test body and is destroyed after TearDown has stopped
    // the device.
    FontTypefaceFactoryFreeType m_factory;
};

// The alpha of a page texel; every texel keeps its colour bits white.
uint32_t Texel(const pm::Texture& page, uint32_t x, uint32_t y)
{
    const std::vector<uint8_t> bytes = page.GetBytes();
    uint32_t texel = 0;
    // Rows follow each other without padding, four bytes a texel: with a side of 256, texel (3, 2)
    // starts at byte (2 * 256 + 3) * 4 = 2060. The whole 32-bit value is returned; callers shift
    // by 24 for the alpha.
    std::memcpy(&texel, bytes.data() + (size_t{y} * FontTypefaceFreeType::kPageSide + x) * 4, 4);
    return texel;
}

struct DefinitionCase
{
    const char* name;
    const char* table;
    int32_t pixelSize;  // 0: refused
    const char* trace;  // in the trace of a refused definition
};

TEST_F(FontTypefaceTest, DefinitionsGiveSizeOrAreRefused)
{
    // At 1200 rows the factor is 1200 / 600 = 2 and the product is cut, not rounded: 7.9 gives
    // 15.8 and so 15, 0.4 gives 0.8 and so 0, which is refused, and 51 gives 102, above the limit.
    // The cell has a limit of its own, so 90 pixels passes the first check and fails the second.
    // NaN compares false with both bounds and 1e30 does not fit an int32_t, so both have to be
    // turned away before the conversion to a whole number.
    const std::vector<DefinitionCase> cases = {
        {"scaled per 600 rows", R"({ name = "DejaVu Sans", sizeDefault = 12 })", 24, ""},
        {"locked", R"({ name = "DejaVu Sans", sizeDefault = 12, sizeLock = true })", 12, ""},
        {"bold", R"({ name = "DejaVu Sans Mono", bold = true, sizeDefault = 7.9 })", 15, ""},
        {"no size", R"({ name = "DejaVu Sans" })", 0,
         "Failed to read font size, Test:Data:Font/Test.fnt"},
        {"size not a number", R"({ name = "DejaVu Sans", sizeDefault = "big" })", 0,
         "Failed to read font size"},
        {"below a pixel", R"({ name = "DejaVu Sans", sizeDefault = 0.4 })", 0, "outside 1..100"},
        {"above 100 pixels", R"({ name = "DejaVu Sans", sizeDefault = 51 })", 0, "outside 1..100"},
        // The face's cell (ascent + descent) is what a letter needs: 100 at 85 pixels, 106 at 90.
        {"cell of 100 pixels", R"({ name = "DejaVu Sans", sizeDefault = 42.5 })", 85, ""},
        {"cell taller than 100 pixels", R"({ name = "DejaVu Sans", sizeDefault = 45 })", 0,
         "Font cell of 106 pixels is taller than 100, Test:Data:Font/Test.fnt"},
        {"not a number", R"({ name = "DejaVu Sans", sizeDefault = 0/0, sizeLock = true })", 0,
         "outside 1..100"},
        {"huge", R"({ name = "DejaVu Sans", sizeDefault = 1e30 })", 0, "outside 1..100"},
        {"substituted family", R"({ name = "No Such Family Here", sizeDefault = 12 })", 0,
         "Font face (No Such Family Here) is not installed"},
        {"no name", R"({ sizeDefault = 12 })", 0, "is not installed"},
    };
    for (const DefinitionCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        testsupport::TraceCapture trace;
        std::unique_ptr<FontTypefaceFreeType> typeface = Make(c.table);
        if (c.pixelSize == 0)
        {
            EXPECT_EQ(typeface, nullptr);
            EXPECT_EQ(trace.Count(c.trace), 1u);
            continue;
        }
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->GetFaceMetrics().pixelSize, c.pixelSize);
        EXPECT_TRUE(typeface->IsValid());
        EXPECT_STREQ(typeface->GetName(), "Test");
        EXPECT_EQ(typeface->GetDefinitionPath(), kPath);
        const FontTypefaceFreeType::FaceMetrics& metrics = typeface->GetFaceMetrics();
        EXPECT_GE(metrics.cellHeight, c.pixelSize);
        EXPECT_EQ(typeface->GetLineHeight(), metrics.cellHeight + metrics.lineGap);
        // A typeface that is taken can draw its letters.
        EXPECT_NE(typeface->GetLetter(typeface->GetSpecialChar(FontTypeface::kMissingChar)),
                  nullptr);
    }
}

struct SpecialCharCase
{
    const char* name;
    const char* keys;
    uint16_t missing;
    uint16_t space;
};

TEST_F(FontTypefaceTest, SpecialCharactersFromTheDefinition)
{
    // The first byte is widened as a signed char: Lua's decimal escape \233 is 0xE9, or -23, which
    // becomes 0xFFE9 in 16 bits.
    const std::vector<SpecialCharCase> cases = {
        {"defaults", "", u'?', u' '},
        {"empty missing", R"(missingChar = "",)", u'?', u' '},
        {"underscore for tabs", R"(spaceChar = "_",)", u'?', u'_'},
        {"first byte only", R"(missingChar = "#x", spaceChar = "..",)", u'#', u'.'},
        {"high byte sign-extended", R"(missingChar = "\233",)", 0xFFE9, u' '},
    };
    for (const SpecialCharCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FontTypefaceFreeType> typeface =
            Make(std::string("{ name = \"DejaVu Sans\", sizeDefault = 10, ") + c.keys + " }");
        ASSERT_NE(typeface, nullptr);
        EXPECT_EQ(typeface->GetSpecialChar(FontTypeface::kMissingChar), c.missing);
        EXPECT_EQ(typeface->GetSpecialChar(FontTypeface::kSpaceChar), c.space);
        EXPECT_EQ(typeface->GetSpecialChar(2), 0);
    }
}

TEST_F(FontTypefaceTest, LetterIsRasterisedOnceIntoItsPage)
{
    std::unique_ptr<FontTypefaceFreeType> typeface =
        Make(R"({ name = "DejaVu Sans Mono", sizeDefault = 12 })");
    ASSERT_NE(typeface, nullptr);
    const int32_t cellHeight = typeface->GetFaceMetrics().cellHeight;

    // Counted from here because making the typeface may already have loaded glyphs.
    const uint32_t loadsBefore = m_factory.GetGlyphLoadCount();
    const FontTypeface::Letter* letter = typeface->GetLetter(u'A');
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(m_factory.GetGlyphLoadCount(), loadsBefore + 1);  // measured and drawn from one load
    const uint32_t loadsAfter = m_factory.GetGlyphLoadCount();
    EXPECT_EQ(typeface->GetLetter(u'A'), letter);
    EXPECT_EQ(m_factory.GetGlyphLoadCount(), loadsAfter);

    // A cell of advance x cell height with the Windows-style metrics.
    const int32_t advance = letter->metrics.advanceX;
    EXPECT_GT(advance, 0);
    EXPECT_EQ(letter->code, u'A');
    EXPECT_EQ(letter->width, advance);
    EXPECT_EQ(letter->height, cellHeight);
    const FontTypeface::LetterMetrics expected{advance, cellHeight, advance, cellHeight,
                                               0,       0,          advance, 0};
    // One byte compare covers all the fields, which works as long as LetterMetrics has no padding.
    EXPECT_EQ(std::memcmp(&letter->metrics, &expected, sizeof(expected)), 0);
    EXPECT_EQ(typeface->GetAdvance(letter, nullptr), advance);
    EXPECT_EQ(typeface->GetAdvance(nullptr, letter), 0);
    EXPECT_FLOAT_EQ(letter->textureWidth * 256.0f, static_cast<float>(advance));
    EXPECT_FLOAT_EQ(letter->textureHeight * 256.0f, static_cast<float>(cellHeight));

    // Its coverage lies in its cell of page 0, white; the border stays clear.
    ASSERT_EQ(letter->pageIndex, 0u);
    ASSERT_EQ(typeface->GetPageCount(), 1u);
    const pm::Texture* page = typeface->GetPageTexture(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetFormat().texelType, pm::Texture::kTexelColour32Alpha);
    EXPECT_EQ(typeface->GetPageChannel(0), 3);
    EXPECT_EQ(typeface->GetPageTexture(1), nullptr);
    // Texture coordinates are fractions of the 256-texel side. Multiplying by a power of two is
    // exact in float, so the cast back to whole texels loses nothing.
    const auto left = static_cast<uint32_t>(letter->textureLeft * 256.0f);
    const auto top = static_cast<uint32_t>(letter->textureTop * 256.0f);
    uint32_t covered = 0;
    // The border is two texels wide to the right and below, so the loop runs that far past the
    // cell.
    for (uint32_t y = 0; y < letter->height + 2u; ++y)
    {
        for (uint32_t x = 0; x < letter->width + 2u; ++x)
        {
            const uint32_t texel = Texel(*page, left + x, top + y);
            const bool inCell = x < letter->width && y < letter->height;
            if (inCell)
            {
                EXPECT_EQ(texel & 0x00FFFFFFu, 0x00FFFFFFu);
                covered += (texel >> 24) > 128 ? 1 : 0;
            }
            else
            {
                EXPECT_EQ(texel, 0u);
            }
        }
    }
    EXPECT_GT(covered, 10u);

    // A blank has a cell but no coverage.
    const FontTypeface::Letter* blank = typeface->GetLetter(u' ');
    ASSERT_NE(blank, nullptr);
    // The face is monospaced, so the blank has the same advance as the A.
    EXPECT_EQ(blank->width, advance);
}

// Each letter's cell holds the coverage FreeType renders for that character, placed at the
// glyph's bearing below the ascent, whatever was made before it.
TEST_F(FontTypefaceTest, CellsHoldFreeTypesCoverageOfTheirCharacter)
{
    std::unique_ptr<FontTypefaceFreeType> typeface =
        Make(R"({ name = "DejaVu Sans", sizeDefault = 9 })");
    ASSERT_NE(typeface, nullptr);
    const FontTypefaceFreeType::FaceMetrics& metrics = typeface->GetFaceMetrics();
    std::string file;
    int32_t faceIndex = 0;
    ASSERT_TRUE(m_factory.FindFaceFile("DejaVu Sans", false, file, faceIndex));
    FT_Face face = nullptr;
    ASSERT_EQ(FT_New_Face(m_factory.GetLibrary(), file.c_str(), faceIndex, &face), 0);
    // Takes the face once opening has succeeded, so a failed ASSERT further down still closes it.
    // Its library belongs to the fixture's factory, which lives longer.
    const std::unique_ptr<FT_FaceRec, decltype(&FT_Done_Face)> owned(face, FT_Done_Face);
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(metrics.pixelSize)), 0);

    // The string ends with Ag again, so two letters are compared once more after others have been
    // drawn.
    for (const char16_t code : std::u16string(u"Ag,W\u00e9@Ag"))
    {
        SCOPED_TRACE(static_cast<int>(code));
        const FontTypeface::Letter* letter = typeface->GetLetter(code);
        ASSERT_NE(letter, nullptr);
        ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_RENDER), 0);
        const FT_GlyphSlot glyph = face->glyph;
        // bitmap_top counts rows upwards from the baseline, the cell counts down from the ascent:
        // an ascent of 17 and a bitmap_top of 13 put the first bitmap row in row 4 of the cell.
        // The next FT_Load_Char reuses the slot, so it is read within this turn.
        const int32_t glyphTop = metrics.ascent - glyph->bitmap_top;
        const pm::Texture* page = typeface->GetPageTexture(letter->pageIndex);
        ASSERT_NE(page, nullptr);
        const std::vector<uint8_t> bytes = page->GetBytes();
        const auto left = static_cast<int32_t>(letter->textureLeft * 256.0f);
        const auto top = static_cast<int32_t>(letter->textureTop * 256.0f);
        int32_t unlike = 0;
        for (int32_t y = 0; y < letter->height; ++y)
        {
            for (int32_t x = 0; x < letter->width; ++x)
            {
                const int32_t row = y - glyphTop;
                const int32_t column = x - glyph->bitmap_left;
                // Cell texels outside the glyph's bitmap must be 0. Rows are stepped by pitch,
                // which can be larger than the width.
                const uint32_t expected =
                    row >= 0 && row < static_cast<int32_t>(glyph->bitmap.rows) && column >= 0 &&
                            column < static_cast<int32_t>(glyph->bitmap.width)
                        ? glyph->bitmap.buffer[row * glyph->bitmap.pitch + column]
                        : 0u;
                const size_t alpha = (static_cast<size_t>(top + y) * 256 + left + x) * 4 + 3;
                unlike += bytes[alpha] != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(unlike, 0);
    }
}

struct FailedLetterCase
{
    const char* name;
    const char* table;
    uint16_t code;
    const char* trace;
};

// A letter that cannot be made is reported once and not tried again.
TEST_F(FontTypefaceTest, FailedLetterIsReportedOnce)
{
    // 0x01C4 is a wide digraph. At 80 locked pixels the face's cell is 94 rows, within the limit,
    // so the typeface is made and the failure comes only with this letter's width.
    const std::vector<FailedLetterCase> cases = {
        {"not in the face", R"({ name = "DejaVu Sans", sizeDefault = 10 })", 0xFFFF,
         "Unable to determine texture size for letter (0xffff) of font (Test)."},
        // A face whose cell is taller than 100 rows is refused whole (see the definitions).
        {"cell wider than 100 columns",
         R"({ name = "DejaVu Sans", sizeDefault = 80, sizeLock = true })", 0x01C4,
         "Letter (0x01c4) of font (Test) is too big to be rasterized."},
    };
    for (const FailedLetterCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::unique_ptr<FontTypefaceFreeType> typeface = Make(c.table);
        ASSERT_NE(typeface, nullptr);
        // Made after the typeface, so the total below counts just what the two GetLetter calls
        // report.
        testsupport::TraceCapture trace;
        EXPECT_EQ(typeface->GetLetter(c.code), nullptr);
        const uint32_t loads = m_factory.GetGlyphLoadCount();
        EXPECT_EQ(typeface->GetLetter(c.code), nullptr);
        EXPECT_EQ(trace.Count(c.trace), 1u);
        EXPECT_EQ(trace.Count(), 1u);
        EXPECT_EQ(m_factory.GetGlyphLoadCount(), loads);
        EXPECT_EQ(typeface->GetPageCount(), 0u);
    }
}

TEST_F(FontTypefaceTest, FullPageOpensTheNextAndEarlierPagesAreTriedFirst)
{
    // Cells 96 rows high with the border: two rows of letters per page.
    std::unique_ptr<FontTypefaceFreeType> typeface =
        Make(R"({ name = "DejaVu Sans", sizeDefault = 80, sizeLock = true })");
    ASSERT_NE(typeface, nullptr);
    // The steps below depend on this height: 94 rows and 2 of border make 96, two rows of letters
    // take 192 of the 256, and a third would end at 288. A face with other metrics needs other
    // steps.
    ASSERT_EQ(typeface->GetFaceMetrics().cellHeight, 94);
    struct Step
    {
        char16_t code;
        uint32_t page;
    };
    // Six wide letters fill both rows of page 0 too far for a seventh; a comma still fits.
    const std::vector<Step> steps = {{u'm', 0}, {u'@', 0}, {u'w', 0}, {u'O', 0}, {u'Q', 0},
                                     {u'D', 0}, {u'G', 1}, {u',', 0}, {u'H', 1}};
    for (const Step& step : steps)
    {
        SCOPED_TRACE(static_cast<char>(step.code));
        const FontTypeface::Letter* letter = typeface->GetLetter(step.code);
        ASSERT_NE(letter, nullptr);
        EXPECT_EQ(letter->pageIndex, step.page);
    }
    EXPECT_EQ(typeface->GetPageCount(), 2u);
    EXPECT_NE(typeface->GetPageTexture(0), typeface->GetPageTexture(1));
}

TEST(FontTypefaceNoDeviceTest, LetterWithoutADeviceHasNoPage)
{
    // There is no device here. The typeface is made all the same, since a page texture is first
    // needed when a letter is drawn.
    FontTypefaceFactoryFreeType factory;
    Velloc definition;
    ASSERT_TRUE(definition.RunString(R"(font = { name = "DejaVu Sans", sizeDefault = 10 })"));
    ASSERT_TRUE(definition.PushTable("font"));
    std::unique_ptr<FontTypeface> typeface = factory.Create("Test", kPath, definition);
    ASSERT_NE(typeface, nullptr);
    testsupport::TraceCapture trace;
    EXPECT_EQ(typeface->GetLetter(u'A'), nullptr);
    // One failure leaves two messages, one for the page and one for the letter that wanted it.
    EXPECT_EQ(trace.Count("Unable to allocate texture page"), 1u);
    EXPECT_EQ(trace.Count("Unable to allocate texture space for letter (0x0041) of font (Test)."),
              1u);
}

TEST(FontTypefaceSizeTest, ScaledPixelSize)
{
    struct Case
    {
        float sizeDefault;
        bool sizeLock;
        int32_t displayHeight;
        int32_t pixels;
    };
    // Unlocked sizes are scaled by height / 600 and cut: 10 * 768 / 600 = 12.8 gives 12. A locked
    // 100.9 still passes, as 100, while 0.99 is cut to 0. 60 at 1200 rows would be 120, which is
    // out of range and gives 0.
    const std::vector<Case> cases = {
        {12.0f, false, 600, 12}, {12.0f, false, 1200, 24}, {12.0f, true, 1200, 12},
        {10.0f, false, 768, 12}, {100.9f, true, 600, 100}, {0.99f, true, 600, 0},
        {-5.0f, true, 600, 0},   {60.0f, false, 1200, 0},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(FontTypefaceFactoryFreeType::ScaledPixelSize(c.sizeDefault, c.sizeLock,
                                                               c.displayHeight),
                  c.pixels)
            << c.sizeDefault << " " << c.sizeLock << " " << c.displayHeight;
    }
}
}  // namespace
