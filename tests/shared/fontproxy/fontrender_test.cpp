/*
 * Tests how the renderer turns quads and rectangles into device draws: batches by texture page,
 * quads without a letter, stored render data, and the view between Begin and End. The tests that
 * count draws use PageTypeface on a null device and compare the device's counters before and after
 * a call, so earlier draws do not matter. The last test draws one letter of a real typeface on GL
 * and examines the grabbed pixels. Drawing happens inside an open scene, and typefaces own
 * textures, so they must be gone before the device stops.
 */
#include "shared/fontproxy/fontrenderimp.h"

#include <gtest/gtest.h>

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
// A typeface of ready-made letters, one per page, that records which pages were drawn.
class PageTypeface : public FontTypeface
{
public:
    // Needs a running device to create the textures. The letters are sized once here and the list
    // never grows, so the pointers that GetLetter and Quad give out stay good as long as the
    // typeface lives.
    explicit PageTypeface(uint32_t pages) : m_letters(pages)
    {
        pm::Texture::Format format;
        format.width = 4;
        format.height = 4;
        format.texelType = pm::Texture::kTexelColour32Alpha;
        for (uint32_t page = 0; page < pages; ++page)
        {
            m_letters[page].pageIndex = page;
            // Each page gets a texture of its own, so quads of different pages cannot share a
            // draw.
            m_pages.push_back(pm::Device::Instance()->CreateTexture(format, "page", 1));
        }
    }

    const Letter* GetLetter(uint16_t code) override
    {
        // The code doubles as the page number, and a code past the last page has no letter.
        return code < m_letters.size() ? &m_letters[code] : nullptr;
    }
    uint16_t GetAdvance(const Letter*, const Letter*) const override { return 1; }
    uint16_t GetLineHeight() const override { return 1; }
    const std::string& GetDefinitionPath() const override { return m_path; }
    bool IsValid() override { return true; }
    uint16_t GetSpecialChar(int32_t) const override { return 0; }
    void SetSpecialChar(int32_t, uint16_t) override {}
    uint32_t GetPageCount() const override { return static_cast<uint32_t>(m_pages.size()); }
    const pm::Texture* GetPageTexture(uint32_t page) const override
    {
        // The renderer asks for a texture when it starts on a page, so this list shows the order
        // in which pages are drawn. It is mutable because this method is const.
        m_pagesAsked.push_back(page);
        return page < m_pages.size() ? m_pages[page].get() : nullptr;
    }
    int32_t GetPageChannel(uint32_t) const override { return 3; }

    // A quad of the letter of page `page`.
    TextQuad Quad(uint32_t page, float left = 0.1f)
    {
        TextQuad quad;
        quad.left = left;
        quad.right = left + 0.1f;
        quad.top = 0.1f;
        quad.bottom = 0.2f;
        quad.textureRight = 1.0f;
        quad.textureBottom = 1.0f;
        // The quad names its page only through the letter's pageIndex. The index is not checked,
        // so the page must be below the count given to the constructor.
        quad.letter = &m_letters[page];
        quad.topColour = quad.bottomColour = 0xFFFFFFFFu;
        return quad;
    }

    mutable std::vector<uint32_t> m_pagesAsked;

private:
    std::vector<Letter> m_letters;
    std::vector<std::unique_ptr<pm::Texture>> m_pages;
    std::string m_path;
};

class FontRenderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        ASSERT_TRUE(testsupport::StartTestDevice(false, 640, 480, reason)) << reason;
        // Opened here so that the tests can draw at once; TearDown closes it before the device
        // stops.
        ASSERT_TRUE(pm::Device::Instance()->BeginScene());
    }
    void TearDown() override
    {
        pm::Device::Instance()->EndScene();
        testsupport::StopTestDevice();
    }

    // Returns a copy, so counts taken before a draw are not changed by it.
    static pm::DeviceCallCounts Counts() { return pm::Device::Instance()->GetCallCounts(); }
};

struct QuadRunCase
{
    const char* name;
    uint32_t pageCount;
    std::vector<uint32_t> quadPages;  // the page of each quad, in text order
    // One item for each started group of 64 quads on a page.
    int32_t drawItems;
    // Each page once, in the order in which it first appears among the quads.
    std::vector<uint32_t> pagesDrawn;  // in draw order
};

TEST_F(FontRenderTest, QuadsAreDrawnPageByPageInBatches)
{
    // Quads are grouped by page before they are cut into batches. Pages {2, 0, 2, 1, 0} give the
    // order 2, 0, 1 with batches of 2, 2 and 1 quads, hence 3 items. With 65 quads on one page the
    // batches hold 64 and 1, but the page's texture is asked for only once.
    const std::vector<QuadRunCase> cases = {
        {"empty", 1, {}, 0, {}},
        {"64 quads", 1, std::vector<uint32_t>(64, 0), 1, {0}},
        {"65 quads", 1, std::vector<uint32_t>(65, 0), 2, {0}},
        {"alternating", 2, {0, 1, 0, 1, 0, 1}, 2, {0, 1}},
        {"first page first", 3, {2, 0, 2, 1, 0}, 3, {2, 0, 1}},
        // More pages than a fixed set of 128 holds.
        {"page 200", 201, {200, 3, 200}, 2, {200, 3}},
    };
    for (const QuadRunCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new typeface for each case, so its list of pages asked for starts empty.
        PageTypeface typeface(c.pageCount);
        std::vector<TextQuad> quads;
        for (uint32_t page : c.quadPages)
        {
            quads.push_back(typeface.Quad(page));
        }
        FontRenderImp render;
        const pm::DeviceCallCounts before = Counts();
        render.DrawQuads(typeface, quads);
        const pm::DeviceCallCounts after = Counts();
        EXPECT_EQ(after.drawItems - before.drawItems, c.drawItems);
        // A quad is two triangles, so it takes 6 elements: 65 quads make 390, however they are
        // batched.
        EXPECT_EQ(after.drawItemElements - before.drawItemElements,
                  static_cast<int32_t>(c.quadPages.size() * 6));
        // Shows that the device accepted the draws and did not merely receive them.
        EXPECT_EQ(after.refusedDraws, before.refusedDraws);
        EXPECT_EQ(typeface.m_pagesAsked, c.pagesDrawn);
    }
}

TEST_F(FontRenderTest, QuadsWithoutALetterAreSkipped)
{
    PageTypeface typeface(2);
    std::vector<TextQuad> quads = {typeface.Quad(0), typeface.Quad(1), typeface.Quad(1)};
    quads[0].letter = nullptr;
    FontRenderImp render;
    const pm::DeviceCallCounts before = Counts();
    render.DrawQuads(typeface, quads);
    // Two quads of 6 elements remain. Page 0 is not even asked for its texture, because its only
    // quad has no letter.
    EXPECT_EQ(Counts().drawItemElements - before.drawItemElements, 12);
    EXPECT_EQ(typeface.m_pagesAsked, std::vector<uint32_t>{1});
}

TEST_F(FontRenderTest, RectsAreDrawnUntexturedInFours)
{
    PageTypeface typeface(1);
    FontRenderImp render;
    // A textured draw comes first, so the rectangles have to be drawn correctly after the state
    // for text has been set.
    render.DrawQuads(typeface, {typeface.Quad(0)});
    const std::vector<TextRect> rects(5,
                                      TextRect{0.1f, 0.2f, 0.1f, 0.2f, 0xFF00FF00u, 0xFF0000FFu});
    const pm::DeviceCallCounts before = Counts();
    render.DrawRects(rects);
    const pm::DeviceCallCounts after = Counts();
    // Five rectangles go out as 4 and 1, which makes 2 draws, and with 6 vertices each they make
    // 30. They are immediate draws, so the count of draw items must not move.
    EXPECT_EQ(after.immediateDraws - before.immediateDraws, 2);
    EXPECT_EQ(after.immediateVertices - before.immediateVertices, 30);
    EXPECT_EQ(after.drawItems, before.drawItems);
    // An empty list makes no draw at all.
    render.DrawRects({});
    EXPECT_EQ(Counts().immediateDraws, after.immediateDraws);
}

TEST_F(FontRenderTest, RenderDataKeepsBatchesOfKeyAndTexture)
{
    PageTypeface typeface(2);
    FontRenderImp render;
    EXPECT_FALSE(render.IsRenderDataValid(nullptr));
    FontRender::RenderDataHandle data = render.CreateRenderData();
    ASSERT_TRUE(render.IsRenderDataValid(data));
    // Watches the data without owning it, to find out at the end whether the renderer kept a
    // reference.
    std::weak_ptr<FontRender::RenderData> watch = data;

    render.AddQuadsToRenderData(data, 7, typeface,
                                {typeface.Quad(0), typeface.Quad(1), typeface.Quad(0)});
    // Same key and same page as a batch that exists already, so this quad joins it and does not
    // start a fourth batch.
    render.AddQuadsToRenderData(data, 7, typeface, {typeface.Quad(1)});
    render.AddRectsToRenderData(data, 3, {TextRect{}, TextRect{}});
    pm::DeviceCallCounts before = Counts();
    render.DrawRenderData(data);
    pm::DeviceCallCounts after = Counts();
    // (7, page 0), (7, page 1), (3, none)
    EXPECT_EQ(after.immediateDraws - before.immediateDraws, 3);
    // Four quads and two rectangles of 6 vertices each, 36 in all.
    EXPECT_EQ(after.immediateVertices - before.immediateVertices, 6 * 6);

    // Clearing removes the batches. Drawing the emptied data, drawing a null handle and adding to
    // a null handle must all pass without a draw.
    render.ClearRenderData(data);
    before = Counts();
    render.DrawRenderData(data);
    render.DrawRenderData(nullptr);
    render.AddRectsToRenderData(nullptr, 1, {TextRect{}});
    EXPECT_EQ(Counts().immediateDraws, before.immediateDraws);

    // This was the last strong reference, so the data goes with it unless the renderer holds
    // another.
    data.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(FontRenderTest, ViewAndViewport)
{
    pm::Device& device = *pm::Device::Instance();
    pm::View half;
    // The upper right quarter of the 640 x 480 display, in pixels. As fractions the left edge is
    // 320 / 640 = 0.5, the right (320 + 320) / 640 = 1 and the bottom 240 / 480 = 0.5. The top
    // keeps its default of 0.
    half.viewport[0] = 320;
    half.viewport[2] = 320;
    half.viewport[3] = 240;
    device.SetView(half);

    FontRenderImp render;
    const FontRender::Viewport viewport = render.GetViewport();
    EXPECT_FLOAT_EQ(viewport.left, 0.5f);
    EXPECT_FLOAT_EQ(viewport.right, 1.0f);
    EXPECT_FLOAT_EQ(viewport.top, 0.0f);
    EXPECT_FLOAT_EQ(viewport.bottom, 0.5f);

    // Inside the bracket layout fractions map onto the view: (0, 0) top left, (1, 1) bottom
    // right; the viewport is kept. End puts the view back.
    render.Begin();
    const float* m = device.GetViewMatrix();
    const float x = 0.25f, y = 0.75f;
    // Multiplies the row vector (x, y, 0, 1) by the matrix. For (0.25, 0.75) both results are
    // -0.5; y is flipped because layout runs downwards while clip space runs upwards.
    EXPECT_FLOAT_EQ(x * m[0] + y * m[4] + m[12], 2 * x - 1);
    EXPECT_FLOAT_EQ(x * m[1] + y * m[5] + m[13], 1 - 2 * y);
    EXPECT_EQ(device.GetView().viewport[0], 320);
    EXPECT_EQ(device.GetView().viewport[3], 240);
    render.End();
    // The scale is 1 and the offset 0 again, where the bracket had 2 and -1.
    EXPECT_FLOAT_EQ(device.GetViewMatrix()[0], 1.0f);
    EXPECT_FLOAT_EQ(device.GetViewMatrix()[12], 0.0f);
    EXPECT_EQ(device.GetView().viewport[2], 320);
}

// Text drawn with the font shader on GL covers the letter's shape in the vertex colour.
TEST(FontRenderGLTest, LetterDrawsItsCoverage)
{
    AFL2_REQUIRE_GL(64, 64);
    pm::Device& device = *pm::Device::Instance();
    {
        // The inner block makes the typeface and its textures go before the device is stopped
        // below.
        FontTypefaceFactoryFreeType factory;
        Velloc definition;
        ASSERT_TRUE(definition.RunString(
            R"(font = { name = "DejaVu Sans", sizeDefault = 40, sizeLock = true })"));
        // Create reads its settings from the table on top, so "font" has to be pushed first.
        ASSERT_TRUE(definition.PushTable("font"));
        std::unique_ptr<FontTypeface> typeface = factory.Create("Test", "Test.fnt", definition);
        ASSERT_NE(typeface, nullptr);
        const FontTypeface::Letter* letter = typeface->GetLetter(u'H');
        ASSERT_NE(letter, nullptr);

        TextQuad quad;
        quad.left = 0.0f;
        quad.top = 0.0f;
        // The quad is as large in pixels as the letter is in its texture, on a target of 64 x 64,
        // so the letter is drawn without scaling.
        quad.right = static_cast<float>(letter->width) / 64.0f;
        quad.bottom = static_cast<float>(letter->height) / 64.0f;
        quad.textureLeft = letter->textureLeft;
        quad.textureTop = letter->textureTop;
        // A letter stores the origin and size of its texture area, while a quad takes the edges.
        quad.textureRight = letter->textureLeft + letter->textureWidth;
        quad.textureBottom = letter->textureTop + letter->textureHeight;
        quad.letter = letter;
        quad.topColour = quad.bottomColour = 0xFFFF0000u;

        FontRenderImp render;
        ASSERT_TRUE(device.BeginScene());
        device.Clear(1, 0xFF000000u, 1.0f, 0);
        render.Begin();
        const pm::DeviceCallCounts before = device.GetCallCounts();
        render.DrawQuads(*typeface, {quad});
        EXPECT_EQ(device.GetCallCounts().refusedDraws, before.refusedDraws);
        EXPECT_EQ(device.GetCallCounts().drawItems, before.drawItems + 1);  // the font shader
        render.End();
        device.EndScene();

        std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
        ASSERT_NE(grab, nullptr);
        int32_t red = 0, other = 0;
        for (uint32_t pixel : grab->pixels)
        {
            const uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
            // Only strongly red pixels count as covered. Smoothed edges of 200 or less fall into
            // neither count, while green or blue above 30 would mean that the text was not drawn
            // in the vertex colour.
            red += (r > 200 && g < 30 && b < 30) ? 1 : 0;
            other += (g > 30 || b > 30) ? 1 : 0;
        }
        // An "H" of 40 pixels: two stems and a bar, far from filling its cell.
        EXPECT_GT(red, 60);
        // If the quad were filled without regard to the letter's shape, the whole cell would be
        // red, which is twice this limit.
        EXPECT_LT(red, static_cast<int32_t>(letter->width) * letter->height / 2);
        EXPECT_EQ(other, 0);
    }
    testsupport::StopTestDevice();
}
}  // namespace
