#include "shared/fontproxy/fontrenderimp.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/texture.h"
#include "support/renderdevice.h"
#include "support/tracecapture.h"

namespace
{
// A typeface of ready-made letters, one per page, that records which pages were drawn.
class PageTypeface : public FontTypeface
{
public:
    explicit PageTypeface(uint32_t pages) : m_letters(pages)
    {
        pm::Texture::Format format;
        format.width = 4;
        format.height = 4;
        format.texelType = pm::Texture::kTexelColour32Alpha;
        for (uint32_t page = 0; page < pages; ++page)
        {
            m_letters[page].pageIndex = page;
            m_pages.push_back(pm::Device::Instance()->CreateTexture(format, "page", 1));
        }
    }

    const Letter* GetLetter(uint16_t code) override
    {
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
        ASSERT_TRUE(pm::Device::Instance()->BeginScene());
    }
    void TearDown() override
    {
        pm::Device::Instance()->EndScene();
        testsupport::StopTestDevice();
    }

    static pm::DeviceCallCounts Counts() { return pm::Device::Instance()->GetCallCounts(); }
};

struct QuadRunCase
{
    const char* name;
    uint32_t pageCount;
    std::vector<uint32_t> quadPages;  // the page of each quad, in text order
    int32_t drawItems;
    std::vector<uint32_t> pagesDrawn;  // in draw order
};

TEST_F(FontRenderTest, QuadsAreDrawnPageByPageInBatches)
{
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
        EXPECT_EQ(after.drawItemElements - before.drawItemElements,
                  static_cast<int32_t>(c.quadPages.size() * 6));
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
    EXPECT_EQ(Counts().drawItemElements - before.drawItemElements, 12);
    EXPECT_EQ(typeface.m_pagesAsked, std::vector<uint32_t>{1});
}

TEST_F(FontRenderTest, RectsAreDrawnUntexturedInFours)
{
    PageTypeface typeface(1);
    FontRenderImp render;
    render.DrawQuads(typeface, {typeface.Quad(0)});
    const std::vector<TextRect> rects(5,
                                      TextRect{0.1f, 0.2f, 0.1f, 0.2f, 0xFF00FF00u, 0xFF0000FFu});
    const pm::DeviceCallCounts before = Counts();
    render.DrawRects(rects);
    const pm::DeviceCallCounts after = Counts();
    EXPECT_EQ(after.immediateDraws - before.immediateDraws, 2);
    EXPECT_EQ(after.immediateVertices - before.immediateVertices, 30);
    EXPECT_EQ(after.drawItems, before.drawItems);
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
    std::weak_ptr<FontRender::RenderData> watch = data;

    render.AddQuadsToRenderData(data, 7, typeface,
                                {typeface.Quad(0), typeface.Quad(1), typeface.Quad(0)});
    render.AddQuadsToRenderData(data, 7, typeface, {typeface.Quad(1)});
    render.AddRectsToRenderData(data, 3, {TextRect{}, TextRect{}});
    pm::DeviceCallCounts before = Counts();
    render.DrawRenderData(data);
    pm::DeviceCallCounts after = Counts();
    // (7, page 0), (7, page 1), (3, none)
    EXPECT_EQ(after.immediateDraws - before.immediateDraws, 3);
    EXPECT_EQ(after.immediateVertices - before.immediateVertices, 6 * 6);

    render.ClearRenderData(data);
    before = Counts();
    render.DrawRenderData(data);
    render.DrawRenderData(nullptr);
    render.AddRectsToRenderData(nullptr, 1, {TextRect{}});
    EXPECT_EQ(Counts().immediateDraws, before.immediateDraws);

    data.reset();
    EXPECT_TRUE(watch.expired());
}

TEST_F(FontRenderTest, ViewAndViewport)
{
    pm::Device& device = *pm::Device::Instance();
    pm::View half;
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
    EXPECT_FLOAT_EQ(x * m[0] + y * m[4] + m[12], 2 * x - 1);
    EXPECT_FLOAT_EQ(x * m[1] + y * m[5] + m[13], 1 - 2 * y);
    EXPECT_EQ(device.GetView().viewport[0], 320);
    EXPECT_EQ(device.GetView().viewport[3], 240);
    render.End();
    EXPECT_FLOAT_EQ(device.GetViewMatrix()[0], 1.0f);
    EXPECT_FLOAT_EQ(device.GetViewMatrix()[12], 0.0f);
    EXPECT_EQ(device.GetView().viewport[2], 320);
}

// Text drawn with the font shader on GL takes the page's coverage from its alpha and the
// colour from the vertices.
TEST(FontRenderGLTest, QuadDrawsThePageCoverage)
{
    AFL2_REQUIRE_GL(64, 64);
    pm::Device& device = *pm::Device::Instance();
    {
        // A page covered in its left half only.
        PageTypeface typeface(1);
        pm::Texture* page = const_cast<pm::Texture*>(typeface.GetPageTexture(0));
        pm::Texture::LockResult lock;
        ASSERT_TRUE(page->Lock(pm::Texture::Region{}, 1, lock));
        for (int32_t y = 0; y < 4; ++y)
        {
            for (int32_t x = 0; x < 4; ++x)
            {
                const uint32_t texel = x < 2 ? 0xFFFFFFFFu : 0x00FFFFFFu;
                std::memcpy(lock.data + y * lock.rowPitch + x * 4, &texel, 4);
            }
        }
        page->Unlock();

        TextQuad quad = typeface.Quad(0, 0.0f);
        quad.right = 1.0f;
        quad.top = 0.0f;
        quad.bottom = 1.0f;
        quad.topColour = quad.bottomColour = 0xFFFF0000u;
        FontRenderImp render;
        ASSERT_TRUE(device.BeginScene());
        device.Clear(1, 0xFF0000FFu, 1.0f, 0);
        render.Begin();
        const pm::DeviceCallCounts before = device.GetCallCounts();
        render.DrawQuads(typeface, {quad});
        EXPECT_EQ(device.GetCallCounts().refusedDraws, before.refusedDraws);
        EXPECT_EQ(device.GetCallCounts().drawItems, before.drawItems + 1);  // the font shader
        render.End();
        device.EndScene();

        std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
        ASSERT_NE(grab, nullptr);
        ASSERT_EQ(grab->width, 64);
        // Row 32 (rows counted from the bottom; the quad covers the frame): red over the left
        // half, the clear colour over the right (points away from where filtering blends).
        const uint32_t* row = grab->pixels.data() + 32 * 64;
        EXPECT_EQ(row[12] | 0xFF000000u, 0xFFFF0000u);
        EXPECT_EQ(row[16] | 0xFF000000u, 0xFFFF0000u);
        EXPECT_EQ(row[44] | 0xFF000000u, 0xFF0000FFu);
        EXPECT_EQ(row[48] | 0xFF000000u, 0xFF0000FFu);
    }
    testsupport::StopTestDevice();
}
}  // namespace

namespace
{
// The colour at the frame's centre.
uint32_t CentrePixel(pm::Device& device)
{
    std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
    if (grab == nullptr || grab->pixels.empty())
    {
        return 0;
    }
    return grab->pixels[static_cast<size_t>(grab->height / 2) * grab->width + grab->width / 2] |
           0xFF000000u;
}

// Batches of render data draw in key order, whatever order they were filled in; rectangles
// drawn after text are untextured.
TEST(FontRenderGLTest, RenderDataDrawsInKeyOrderAndRectsUntextured)
{
    AFL2_REQUIRE_GL(32, 32);
    pm::Device& device = *pm::Device::Instance();
    {
        const TextRect whole{0.0f, 1.0f, 0.0f, 1.0f, 0xFF00FF00u, 0xFF00FF00u};
        TextRect red = whole;
        red.topColour = red.bottomColour = 0xFFFF0000u;

        FontRenderImp render;
        FontRender::RenderDataHandle data = render.CreateRenderData();
        render.AddRectsToRenderData(data, 2, {whole});
        render.AddRectsToRenderData(data, 1, {red});
        ASSERT_TRUE(device.BeginScene());
        device.Clear(1, 0xFF000000u, 1.0f, 0);
        render.Begin();
        render.DrawRenderData(data);
        render.End();
        device.EndScene();
        EXPECT_EQ(CentrePixel(device), 0xFF00FF00u);

        PageTypeface typeface(1);
        ASSERT_TRUE(device.BeginScene());
        device.Clear(1, 0xFF000000u, 1.0f, 0);
        render.Begin();
        render.DrawQuads(typeface, {typeface.Quad(0, 0.0f)});  // an empty page: no coverage
        render.DrawRects({red});
        render.End();
        device.EndScene();
        EXPECT_EQ(CentrePixel(device), 0xFFFF0000u);
    }
    testsupport::StopTestDevice();
}
}  // namespace
