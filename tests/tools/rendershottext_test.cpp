// The picture of rendershot's "text" scene: runs the tool, lays the same texts out with the font
// database on the null device, and checks the written PNG against that layout and against the
// places the scene puts its debug frame and statistics graph.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kits/movie/testpattern.h"
#include "rendershot/textscene.h"
#include "rendershotrun.h"
#include "shared/font/compiledtext.h"
#include "shared/font/fontdb.h"
#include "shared/fontproxy/fontrenderimp.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "support/renderdevice.h"

namespace
{
namespace scene = rendershot::text;
using testsupport::Near;

// A rectangle in pixel units (edges, not pixel indexes).
struct Box
{
    double left = 0, top = 0, right = 0, bottom = 0;

    // Whether the pixel's centre lies inside, the box grown by `grow` pixels on every side
    // (a centre on an edge counts as inside: the layout puts edges on half pixels).
    bool Holds(int32_t column, int32_t row, double grow = 0.0) const
    {
        const double x = column + 0.5;
        const double y = row + 0.5;
        const double g = grow + kEdge;
        return x >= left - g && x <= right + g && y >= top - g && y <= bottom + g;
    }
    static constexpr double kEdge = 0.001;
    Box Moved(double dx, double dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

Box ToPixels(double left, double top, double right, double bottom)
{
    return {left * rendershot::kWidth, top * rendershot::kHeight, right * rendershot::kWidth,
            bottom * rendershot::kHeight};
}

// What the font database lays out for one label.
struct LabelLayout
{
    Box measured;  // MeasureText
    std::vector<Box> selections;
    std::vector<Box> carets;
    size_t glyphs = 0;
};

// The labels laid out as the tool lays them out, on a null device of the picture's size.
std::vector<LabelLayout> LayOutLabels()
{
    std::vector<LabelLayout> layouts;
    std::string reason;
    if (!testsupport::StartTestDevice(false, rendershot::kWidth, rendershot::kHeight, reason) ||
        !FontDB::Create())
    {
        ADD_FAILURE() << reason;
        return layouts;
    }
    FontDB& fonts = *FontDB::Instance();
    fonts.SetRenderer(std::make_unique<FontRenderImp>());
    fonts.RegisterTypefaceFactory(std::make_unique<FontTypefaceFactoryFreeType>());
    fonts.LoadFontFolder("DATA:Font");
    const int32_t width = fonts.GetLayoutWidth();
    const int32_t height = fonts.GetLayoutHeight();
    for (const scene::Label& label : scene::kLabels)
    {
        const std::u16string_view text(label.text);
        const FontTextFormat format =
            scene::MakeLabelFormat(label, static_cast<uint32_t>(text.size()), width, height);
        LabelLayout layout;
        const FontDB::Rect m = fonts.MeasureText(text, format);
        layout.measured =
            ToPixels(double{m.left}, double{m.top}, double{m.right}, double{m.bottom});
        CompiledText compiled;
        FontTypeface* typeface = nullptr;
        if (compiled.CompileTextLines(text, format, static_cast<uint32_t>(width), typeface) &&
            typeface != nullptr)
        {
            compiled.CompileTextQuads(format, *typeface, 1.0f / static_cast<float>(width),
                                      1.0f / static_cast<float>(height));
            layout.glyphs = compiled.GetTextQuads().size();
            for (const TextRect& r : compiled.GetSelectionRects())
            {
                layout.selections.push_back(
                    ToPixels(double{r.left}, double{r.top}, double{r.right}, double{r.bottom}));
            }
            for (const TextRect& r : compiled.GetCaretRects())
            {
                layout.carets.push_back(
                    ToPixels(double{r.left}, double{r.top}, double{r.right}, double{r.bottom}));
            }
        }
        layouts.push_back(layout);
    }
    FontDB::Destroy();
    testsupport::StopTestDevice();
    return layouts;
}

int32_t Brightness(uint32_t colour)
{
    return static_cast<int32_t>(((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF));
}

// Brighter than the clear colour: text (or selection, or caret) drawn there.
bool Lit(uint32_t colour)
{
    return Brightness(colour) > Brightness(scene::kClearColour) + 24;
}

// Clearly darker than the clear colour: shadow.
bool Dark(uint32_t colour)
{
    return Brightness(colour) < Brightness(scene::kClearColour) - 60;
}

// The clear colour under black of the graph's background alpha.
uint32_t Darkened(uint32_t colour)
{
    uint32_t result = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8)
    {
        const uint32_t channel = (colour >> shift) & 0xFF;
        result |= (channel * (255 - scene::kGraphBackgroundAlpha) + 127) / 255 << shift;
    }
    return result;
}

// The tool runs once for all the checks below.
class RendershotTextTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        s_folder = new testsupport::TempFolder();
        const std::string path = s_folder->File("render_text.png");
        s_printed = new std::string(testsupport::RunRendershot("text", path));
        s_picture = new std::optional<pm::PNGImage>(testsupport::ReadPicture(path));
        s_layouts = new std::vector<LabelLayout>(LayOutLabels());
    }
    static void TearDownTestSuite()
    {
        delete s_layouts;
        delete s_picture;
        delete s_printed;
        delete s_folder;
    }
    void SetUp() override
    {
        const std::string& printed = *s_printed;
        if (printed.find("text: skipped (no EGL device: ") != std::string::npos)
        {
            GTEST_SKIP() << printed;
        }
        ASSERT_NE(printed.find("text: SCREEN:render_text.png, 2 fonts, "), std::string::npos)
            << printed;
        ASSERT_NE(printed.find("exit 0\n"), std::string::npos) << printed;
        ASSERT_TRUE(s_picture->has_value());
        ASSERT_EQ((*s_picture)->width, rendershot::kWidth);
        ASSERT_EQ((*s_picture)->height, rendershot::kHeight);
        ASSERT_EQ(s_layouts->size(), scene::kLabels.size());
    }
    static uint32_t At(int32_t column, int32_t row)
    {
        const pm::PNGImage& picture = **s_picture;
        return picture.pixels[static_cast<size_t>(row) * picture.width + column];
    }
    static const LabelLayout& Layout(size_t label) { return (*s_layouts)[label]; }
    // Calls act(column, row, colour) for every pixel of the scene's text area.
    template <class Act>
    static void ForTextArea(Act act)
    {
        const rendershot::Rect area = scene::kTextArea;
        for (int32_t row = area.y; row < area.y + area.height; ++row)
        {
            for (int32_t column = area.x; column < area.x + area.width; ++column)
            {
                act(column, row, At(column, row));
            }
        }
    }

    static inline testsupport::TempFolder* s_folder = nullptr;
    static inline std::string* s_printed = nullptr;
    static inline std::optional<pm::PNGImage>* s_picture = nullptr;
    static inline std::vector<LabelLayout>* s_layouts = nullptr;
};

TEST_F(RendershotTextTest, LinePrintsTheCounts)
{
    size_t glyphs = 0;
    for (size_t i = 0; i < scene::kLabels.size(); ++i)
    {
        glyphs += Layout(i).glyphs;
    }
    unsigned printedGlyphs = 0;
    unsigned pages = 0;
    int primitives = 0;
    const size_t at = s_printed->find("text: SCREEN:render_text.png, 2 fonts, ");
    ASSERT_EQ(std::sscanf(s_printed->c_str() + at,
                          "text: SCREEN:render_text.png, 2 fonts, %u glyphs on %u pages, %d debug",
                          &printedGlyphs, &pages, &primitives),
              3)
        << *s_printed;
    EXPECT_EQ(printedGlyphs, glyphs);
    EXPECT_GE(pages, 2u);  // each font has a page of its own
    EXPECT_EQ(primitives, scene::kDebugPrimitives);
}

// Every pixel the texts light lies in its label's measured rectangle (one pixel allowed); the
// caret may stand beside it.
TEST_F(RendershotTextTest, GlyphsOnlyInsideTheMeasuredRectangles)
{
    std::vector<int32_t> inside(scene::kLabels.size(), 0);
    int32_t outside = 0;
    ForTextArea(
        [&](int32_t column, int32_t row, uint32_t colour)
        {
            if (!Lit(colour))
            {
                return;
            }
            bool placed = false;
            for (size_t i = 0; i < scene::kLabels.size() && !placed; ++i)
            {
                if (Layout(i).measured.Holds(column, row, 1.0))
                {
                    ++inside[i];
                    placed = true;
                }
                for (const Box& caret : Layout(i).carets)
                {
                    placed = placed || caret.Holds(column, row, 1.0);
                }
            }
            if (!placed && ++outside <= 5)
            {
                ADD_FAILURE() << "lit outside the measured text at " << column << ", " << row;
            }
        });
    for (size_t i = 0; i < inside.size(); ++i)
    {
        EXPECT_GT(inside[i], 100) << "label " << i;
    }
    EXPECT_EQ(outside, 0);
}

// The shadow: dark pixels only within the measured rectangles moved one pixel right and down,
// and nearly all of them one pixel right and down of a lit pixel.
TEST_F(RendershotTextTest, ShadowOnePixelRightAndDown)
{
    for (size_t i = 0; i < scene::kLabels.size(); ++i)
    {
        const Box shadow = Layout(i).measured.Moved(1.0, 1.0);
        int32_t dark = 0;
        int32_t belowRightOfLit = 0;
        int32_t aboveLeftOfLit = 0;
        int32_t stray = 0;
        ForTextArea(
            [&](int32_t column, int32_t row, uint32_t colour)
            {
                if (!Dark(colour) || !Layout(i).measured.Holds(column, row, 3.0))
                {
                    return;
                }
                ++dark;
                stray += shadow.Holds(column, row, 1.0) ? 0 : 1;
                belowRightOfLit += Lit(At(column - 1, row - 1)) ? 1 : 0;
                aboveLeftOfLit += Lit(At(column + 1, row + 1)) ? 1 : 0;
            });
        EXPECT_GT(dark, 30) << "label " << i;
        EXPECT_EQ(stray, 0) << "label " << i;
        EXPECT_GT(belowRightOfLit * 10, dark * 8) << "label " << i;
        EXPECT_GT(belowRightOfLit, 2 * aboveLeftOfLit) << "label " << i;
    }
}

// The selected characters stand on the selection colour; it is nowhere else.
TEST_F(RendershotTextTest, SelectionBackground)
{
    const LabelLayout& layout = Layout(0);
    ASSERT_EQ(layout.selections.size(), 1u);
    const Box& selection = layout.selections[0];
    EXPECT_GT(selection.right - selection.left, 20.0);
    int32_t pixels = 0;
    int32_t background = 0;
    int32_t cleared = 0;
    int32_t elsewhere = 0;
    ForTextArea(
        [&](int32_t column, int32_t row, uint32_t colour)
        {
            const bool isSelection = Near(colour, scene::kSelectionColour, 4);
            if (selection.Holds(column, row, -0.5))
            {
                ++pixels;
                background += isSelection ? 1 : 0;
                cleared += Near(colour, scene::kClearColour, 4) ? 1 : 0;
            }
            else if (isSelection && !selection.Holds(column, row, 0.5))
            {
                ++elsewhere;
            }
        });
    EXPECT_GT(background * 10, pixels * 3) << background << " of " << pixels;
    EXPECT_EQ(cleared, 0);
    EXPECT_EQ(elsewhere, 0);
}

// The caret: two columns of the caret colour down the line after the last character (its
// first and last rows clear of the letters, which are drawn over it), nothing beside, above or
// below them.
TEST_F(RendershotTextTest, CaretColumns)
{
    const LabelLayout& layout = Layout(0);
    ASSERT_EQ(layout.carets.size(), 1u);
    const Box& caret = layout.carets[0];
    EXPECT_NEAR(caret.right - caret.left, 2.0, 0.01);
    EXPECT_GE(caret.left, layout.measured.right - 2.0);
    // The pixels whose centres lie in the caret (edges on half pixels taken as drawn).
    const auto first = static_cast<int32_t>(std::ceil(caret.left - 0.5 - Box::kEdge));
    const auto top = static_cast<int32_t>(std::ceil(caret.top - 0.5 - Box::kEdge));
    const auto end = static_cast<int32_t>(std::ceil(caret.bottom - 0.5 - Box::kEdge));
    ASSERT_GT(end - top, 8);
    const auto isCaret = [](int32_t column, int32_t row, int tolerance = 4)
    { return Near(At(column, row), scene::kCaretColour, tolerance); };
    int32_t shown = 0;
    for (int32_t row = top - 1; row <= end; ++row)
    {
        const bool inside = row >= top && row < end;
        for (int32_t column = first; column < first + 2; ++column)
        {
            shown += inside && isCaret(column, row) ? 1 : 0;
            if (!inside || row == top || row == end - 1)
            {
                EXPECT_EQ(isCaret(column, row), inside) << column << ", " << row;
            }
        }
        EXPECT_FALSE(isCaret(first - 1, row, 40)) << row;
        EXPECT_FALSE(isCaret(first + 2, row, 40)) << row;
    }
    EXPECT_GE(shown, end - top) << "of " << 2 * (end - top);
}

// The graph's box is the clear colour darkened by its background where no line passes (the
// upper fifth: both channels stay below 60 % of their maximum), and only there.
TEST_F(RendershotTextTest, GraphBoxDarkened)
{
    const rendershot::Rect box = scene::kGraphBox;
    EXPECT_EQ(box.x, rendershot::kWidth * 75 / 100);
    EXPECT_EQ(box.x + box.width, rendershot::kWidth * 95 / 100);
    const uint32_t darkened = Darkened(scene::kClearColour);
    for (int32_t tenth = 1; tenth <= 9; ++tenth)
    {
        const int32_t column = box.x + box.width * tenth / 10;
        for (int32_t row = box.y + 4; row < box.y + box.height / 5; row += 5)
        {
            EXPECT_TRUE(Near(At(column, row), darkened, 3))
                << column << ", " << row << std::hex << ": 0x" << At(column, row);
        }
        EXPECT_TRUE(Near(At(column, box.y - 3), scene::kClearColour)) << column;
    }
    EXPECT_TRUE(Near(At(box.x - 10, box.CentreY()), scene::kClearColour));
    EXPECT_TRUE(Near(At(box.x + box.width + 4, box.CentreY()), scene::kClearColour));
}

// The debug frame: the filled cube and the sphere in their colours at their centres, the
// outline's lines around them, and both labels where they were put.
TEST_F(RendershotTextTest, DebugFrame)
{
    const rendershot::Rect cube = scene::kCubeSquare;
    EXPECT_TRUE(Near(At(cube.CentreX(), cube.CentreY()), scene::kCubeColour));
    EXPECT_TRUE(Near(At(cube.x + 5, cube.y + 5), scene::kCubeColour));
    EXPECT_TRUE(Near(At(scene::kSphereX, scene::kSphereZ), scene::kSphereColour));
    const auto radius = static_cast<int32_t>(scene::kSphereRadius);
    EXPECT_TRUE(Near(At(scene::kSphereX + radius - 6, scene::kSphereZ), scene::kSphereColour));
    // Corners of the disc's bounding square lie outside it.
    EXPECT_FALSE(
        Near(At(scene::kSphereX + radius - 6, scene::kSphereZ - radius + 6), scene::kSphereColour));

    const rendershot::Rect area = scene::kDebugArea;
    int32_t outline = 0;
    for (int32_t row = area.y - 1; row <= area.y + 1; ++row)
    {
        outline += Near(At(area.x + 30, row), scene::kLineColour, 8) ? 1 : 0;
    }
    EXPECT_EQ(outline, 1);

    // Labels: lit pixels within a line below and right of where each was put.
    const auto litIn = [](int32_t left, int32_t top, int32_t width, int32_t height)
    {
        int32_t lit = 0;
        for (int32_t row = top; row < top + height; ++row)
        {
            for (int32_t column = left; column < left + width; ++column)
            {
                lit += Lit(At(column, row)) ? 1 : 0;
            }
        }
        return lit;
    };
    const int32_t labelTop = area.y + area.height + 24 - 8;
    EXPECT_GT(litIn(area.x, labelTop, 200, 16), 100) << "the 2D label";
    EXPECT_EQ(litIn(area.x, labelTop - 12, 200, 10), 0) << "above the 2D label";
    const int32_t worldX = scene::kSphereX - radius;
    const int32_t worldY = scene::kSphereZ + radius + 8;
    EXPECT_GT(litIn(worldX, worldY, 48, 16), 40) << "the 3D label";
    EXPECT_EQ(litIn(worldX - 20, worldY, 18, 16), 0) << "left of the 3D label";
}
// The movie's frame at 1.5 s fills its rectangle texel for texel: its blocks read 45, its bars
// keep their colours, and the clear colour begins at the next pixel out.
TEST_F(RendershotTextTest, MovieFrameShown)
{
    EXPECT_NE(s_printed->find(", movie frame 45 decoded (pattern matches)\n"), std::string::npos)
        << *s_printed;
    const rendershot::Rect r = scene::kMovieRect;
    std::vector<uint32_t> region;
    for (int32_t row = r.y; row < r.y + r.height; ++row)
    {
        for (int32_t column = r.x; column < r.x + r.width; ++column)
        {
            region.push_back(At(column, row));
        }
    }
    const int32_t pitch = r.width * 4;
    EXPECT_EQ(movie::ReadFrameNumber(region.data(), r.width, r.height, pitch), scene::kMovieFrame);
    EXPECT_LE(movie::BarError(region.data(), r.width, r.height, pitch), scene::kMovieBarTolerance);
    for (const auto& [column, row] :
         {std::pair{r.x - 1, r.CentreY()}, std::pair{r.x + r.width, r.CentreY()},
          std::pair{r.CentreX(), r.y - 1}, std::pair{r.CentreX(), r.y + r.height}})
    {
        EXPECT_TRUE(Near(At(column, row), scene::kClearColour)) << column << ", " << row;
    }
}
}  // namespace
