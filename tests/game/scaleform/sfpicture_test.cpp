// The UI's pictures on the GL device (llvmpipe), 1024 x 768: display lists drawn by the UI
// renderer, and the test card played by the runtime and driven through its widgets, read back.
// Skipped with the reason when there is no EGL device.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "engine/prismel/offscreenstart.h"
#include "engine/prismel/pngfile.h"
#include "game/scaleform/sfbutton.h"
#include "game/scaleform/sfcalls.h"
#include "game/scaleform/sffontglue.h"
#include "game/scaleform/sfmovie.h"
#include "game/scaleform/sfmovieloader.h"
#include "game/scaleform/sfprogressbar.h"
#include "game/scaleform/sfrenderer.h"
#include "game/scaleform/sfrendertarget.h"
#include "game/scaleform/uirenderresources.h"
#include "kits/gfx/gfx.h"
#include "kits/gfx/gfxmoviedata.h"
#include "kits/gfx/runtime/gfxmoviedefimpl.h"
#include "kits/gfx/uidesc/uidescription.h"
#include "shared/renderanim/screenshot.h"
#include "shared/userinterfaceproxies/renderproxy.h"
#include "support/uipicture.h"

namespace
{
constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;
constexpr uint32_t kClearColour = 0xFF202020u;
constexpr const char* kDataSource = "sfpicture-data";

using testsupport::Channel;
using testsupport::Near;

GFxDisplayQuad Rectangle(float left, float top, float right, float bottom, uint32_t colour)
{
    GFxDisplayQuad quad;
    quad.corners[0] = {left, top};
    quad.corners[1] = {right, top};
    quad.corners[2] = {right, bottom};
    quad.corners[3] = {left, bottom};
    quad.colour = colour;
    return quad;
}

// A picture of 16 x 16 texels, each texel a different colour (memory order R, G, B, A).
GImageInfo* MakePicture()
{
    auto* image = GFxNew<GImage>();
    image->format = GImage::ARGB8888;
    image->width = 16;
    image->height = 16;
    image->pitch = 64;
    image->data.resize(size_t{16} * 64);
    for (uint32_t y = 0; y < 16; ++y)
    {
        for (uint32_t x = 0; x < 16; ++x)
        {
            uint8_t* texel = &image->data[y * 64 + x * 4];
            texel[0] = static_cast<uint8_t>(x * 16 + 8);
            texel[1] = static_cast<uint8_t>(y * 16 + 8);
            texel[2] = static_cast<uint8_t>(200 - x * 4);
            texel[3] = 255;
        }
    }
    return GFxNew<GImageInfo>(image, "picture");
}

// The texel (x, y) of MakePicture as 0xAARRGGBB.
uint32_t PictureTexel(uint32_t x, uint32_t y)
{
    return 0xFF000000u | ((x * 16 + 8) << 16) | ((y * 16 + 8) << 8) | (200 - x * 4);
}

class SFPictureTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* root = std::getenv("AFL2_SOURCE_DIR");
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(fs::FilePath::AddAlias("DATA", kDataSource,
                                           std::string(root) + "/data/GameAssets/Data", 0));
        // A fixed rasteriser thread count (the caller's when it pins one): the same bytes
        // every time.
        AFL2_REQUIRE_GL_THREADS("2", kWidth, kHeight);
        RenderProxy::Init();
        glyphs = GFxPtr<SFFontGlue>(GFxNew<SFFontGlue>());
        renderer = GFxPtr<SFRenderer>(GFxNew<SFRenderer>(glyphs.Get()));
        list.viewport.bufferWidth = kWidth;
        list.viewport.bufferHeight = kHeight;
        list.viewport.width = kWidth;
        list.viewport.height = kHeight;
        list.backgroundAlpha = 0.0f;
    }
    void TearDown() override
    {
        renderer.Reset();
        glyphs.Reset();
        RenderProxy::Shutdown();
        pm::Device::Shutdown();
        fs::FilePath::RemoveAlias("DATA", kDataSource);
    }

    // Draws the list over the clear colour and reads the frame back.
    void Draw()
    {
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, kClearColour, 1.0f, 0);
        renderer->Draw(list);
        device.EndScene();
        frame = device.GrabScreen();
        ASSERT_NE(frame, nullptr);
        ASSERT_EQ(frame->width, kWidth);
        ASSERT_EQ(frame->height, kHeight);
    }
    // The pixel at (x, y), y downwards.
    uint32_t At(int32_t x, int32_t y) const
    {
        return frame->pixels[static_cast<size_t>(kHeight - 1 - y) * kWidth + x];
    }
    // Pixels inside / outside the rectangle that are near the colour.
    void CountNear(uint32_t colour, const GFxRect& box, int& inside, int& outside,
                   int tolerance = 40) const
    {
        inside = 0;
        outside = 0;
        for (int32_t y = 0; y < kHeight; ++y)
        {
            for (int32_t x = 0; x < kWidth; ++x)
            {
                if (!Near(At(x, y), colour, tolerance))
                {
                    continue;
                }
                const auto fx = static_cast<float>(x);
                const auto fy = static_cast<float>(y);
                const bool in =
                    fx >= box.left && fx < box.right && fy >= box.top && fy < box.bottom;
                ++(in ? inside : outside);
            }
        }
    }

    GFxPtr<SFFontGlue> glyphs;
    GFxPtr<SFRenderer> renderer;
    GFxDisplayList list;
    std::unique_ptr<pm::Device::FrameGrab> frame;
};

TEST_F(SFPictureTest, FlatQuadsShowTheirColoursWhereTheyLie)
{
    list.AddQuad(Rectangle(100, 100, 300, 200, 0xFFFF0000u));
    list.AddQuad(Rectangle(500, 400, 600, 700, 0xFF00FF00u));
    // Half transparent blue over the red's right half.
    list.AddQuad(Rectangle(200, 100, 400, 200, 0x800000FFu));
    // A fill colour as the default calls give it: multipliers 0, the colour as offsets.
    GFxDisplayQuad fill = Rectangle(700, 100, 800, 200, 0xFFFFFFFFu);
    fill.cxform.mul[0] = fill.cxform.mul[1] = fill.cxform.mul[2] = 0.0f;
    fill.cxform.add[0] = 10.0f;
    fill.cxform.add[1] = 200.0f;
    fill.cxform.add[2] = 30.0f;
    list.AddQuad(fill);
    Draw();
    EXPECT_EQ(renderer->GetLastStats().offsetDraws, 0);
    struct Probe
    {
        int32_t x, y;
        uint32_t colour;
    };
    const Probe probes[] = {
        {150, 150, 0xFFFF0000u},  // red alone
        {550, 550, 0xFF00FF00u},  // green
        {250, 150, 0xFF7F0080u},  // blue over red at 50 %
        {350, 150, 0xFF101090u},  // blue over the clear colour
        {50, 50, kClearColour},   // nothing
        {300, 150, 0xFF101090u},  // the red's right edge is exclusive
        {750, 150, 0xFF0AC81Eu},  // the fill's offsets
    };
    for (const Probe& p : probes)
    {
        EXPECT_TRUE(Near(At(p.x, p.y), p.colour, 2))
            << p.x << "," << p.y << ": " << std::hex << At(p.x, p.y);
    }
}

TEST_F(SFPictureTest, ScissorCutsQuadsAndViewport)
{
    const int32_t box = list.AddScissor({50, 60, 150, 160});
    GFxDisplayQuad cut = Rectangle(0, 0, 400, 400, 0xFFFFFF00u);
    cut.scissor = box;
    list.AddQuad(cut);
    list.viewport.flags = GFxViewport::UseScissorRect;
    list.viewport.scissorLeft = 0;
    list.viewport.scissorTop = 0;
    list.viewport.scissorWidth = 700;
    list.viewport.scissorHeight = 768;
    list.AddQuad(Rectangle(650, 300, 800, 400, 0xFF00FFFFu));
    Draw();
    int inside = 0;
    int outside = 0;
    CountNear(0xFFFFFF00u, {50, 60, 150, 160}, inside, outside);
    EXPECT_EQ(inside, 100 * 100);
    EXPECT_EQ(outside, 0);
    CountNear(0xFF00FFFFu, {650, 300, 700, 400}, inside, outside);
    EXPECT_EQ(inside, 50 * 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(renderer->GetLastStats().quads, 2);
}

// Tints of the picture: a multiplicative transform (tint x picture, also with multipliers
// above 1) and the additive tint of the default movie calls (multipliers 1, offsets c - 255:
// clamp(p + c - 255)).
TEST_F(SFPictureTest, TintedPicturesFollowTheirColourTransform)
{
    GFxPtr<GImageInfo> picture(MakePicture());
    struct TintCase
    {
        const char* name;
        uint32_t tint;  // 0xRRGGBB
        bool additive;
        float scale;      // multipliers: scale x tint / 255
        int shaderDraws;  // with the colour-transform shader
    };
    const TintCase cases[] = {
        {"multiply orange", 0xFF8040, false, 1.0f, 0}, {"multiply white", 0xFFFFFF, false, 1.0f, 0},
        {"multiply dark", 0x204060, false, 1.0f, 0},   {"double", 0xFFFFFF, false, 2.0f, 1},
        {"double orange", 0xFF8040, false, 2.0f, 1},   {"add orange", 0xFF8040, true, 1.0f, 1},
        {"add white", 0xFFFFFF, true, 1.0f, 0},        {"add grey", 0xA0A0A0, true, 1.0f, 1},
    };
    for (const TintCase& c : cases)
    {
        list.Clear();
        list.viewport.bufferWidth = kWidth;
        list.viewport.bufferHeight = kHeight;
        GFxDisplayQuad quad = Rectangle(320, 240, 336, 256, 0xFFFFFFFFu);
        quad.image = picture.Get();
        quad.textureId = picture->GetTextureId();
        const float tint[3] = {static_cast<float>((c.tint >> 16) & 0xFF),
                               static_cast<float>((c.tint >> 8) & 0xFF),
                               static_cast<float>(c.tint & 0xFF)};
        for (int i = 0; i < 3; ++i)
        {
            quad.cxform.mul[i] = c.additive ? 1.0f : c.scale * tint[i] / 255.0f;
            quad.cxform.add[i] = c.additive ? tint[i] - 255.0f : 0.0f;
        }
        list.AddQuad(quad);
        Draw();
        for (uint32_t y = 0; y < 16; ++y)
        {
            for (uint32_t x = 0; x < 16; ++x)
            {
                const uint32_t texel = PictureTexel(x, y);
                uint32_t expected = 0xFF000000u;
                for (int i = 0; i < 3; ++i)
                {
                    const int shift = 16 - 8 * i;
                    const int p = Channel(texel, shift);
                    const int t = static_cast<int>(tint[i]);
                    const int value =
                        c.additive
                            ? std::clamp(p + t - 255, 0, 255)
                            : std::min(255, static_cast<int>(std::lround(
                                                c.scale * static_cast<float>(p * t) / 255.0f)));
                    expected |= static_cast<uint32_t>(value) << shift;
                }
                const uint32_t got =
                    At(static_cast<int32_t>(320 + x), static_cast<int32_t>(240 + y));
                ASSERT_TRUE(Near(got, expected, 2)) << c.name << " texel " << x << "," << y << ": "
                                                    << std::hex << got << " expected " << expected;
            }
        }
        EXPECT_EQ(renderer->GetLastStats().offsetDraws, c.shaderDraws) << c.name;
    }
}

// Two pictures with different offsets in one list: two draws of the offset shader, each with
// its own vertices and offset.
TEST_F(SFPictureTest, OffsetDrawsInOneListKeepTheirOwnOffsets)
{
    GFxPtr<GImageInfo> picture(MakePicture());
    const float offsets[2][3] = {{-40.0f, 0.0f, 0.0f}, {0.0f, -100.0f, 30.0f}};
    for (int k = 0; k < 2; ++k)
    {
        const auto left = static_cast<float>(100 + 50 * k);
        GFxDisplayQuad quad = Rectangle(left, 100, left + 16, 116, 0xFFFFFFFFu);
        quad.image = picture.Get();
        for (int i = 0; i < 3; ++i)
        {
            quad.cxform.add[i] = offsets[k][i];
        }
        list.AddQuad(quad);
    }
    Draw();
    EXPECT_EQ(renderer->GetLastStats().offsetDraws, 2);
    for (int k = 0; k < 2; ++k)
    {
        for (uint32_t y = 0; y < 16; y += 5)
        {
            for (uint32_t x = 0; x < 16; x += 5)
            {
                const uint32_t texel = PictureTexel(x, y);
                uint32_t expected = 0xFF000000u;
                for (int i = 0; i < 3; ++i)
                {
                    const int shift = 16 - 8 * i;
                    const int value =
                        std::clamp(Channel(texel, shift) + static_cast<int>(offsets[k][i]), 0, 255);
                    expected |= static_cast<uint32_t>(value) << shift;
                }
                const uint32_t got =
                    At(static_cast<int32_t>(100 + 50 * k + x), static_cast<int32_t>(100 + y));
                EXPECT_TRUE(Near(got, expected, 2)) << k << ": " << x << "," << y << " " << std::hex
                                                    << got << " expected " << expected;
            }
        }
    }
}

// Past the most typefaces made, a size of a font made already is scaled from the nearest
// size; a font never made gets the kit's stand-in metrics.
TEST_F(SFPictureTest, SizesPastTheFaceLimitScaleTheNearestFace)
{
    GFxGlyphSource& source = *glyphs;
    for (size_t i = 0; i < SFFontGlue::kMaxFaces; ++i)
    {
        ASSERT_GT(source.GetAdvance("DebugFixedFont", static_cast<float>(8 + i), 0, U'W'), 0.0f);
    }
    EXPECT_EQ(glyphs->GetFaceCount(), SFFontGlue::kMaxFaces);
    const float at16 = source.GetAdvance("DebugFixedFont", 16.0f, 0, U'W');
    EXPECT_NEAR(source.GetAdvance("DebugFixedFont", 16.4f, 0, U'W'), at16, 0.01f);  // made
    EXPECT_NEAR(source.GetAdvance("DebugFixedFont", 200.0f, 0, U'W'),
                source.GetAdvance("DebugFixedFont", 64.0f, 0, U'W') * 200.0f / 64.0f, 0.01f);
    EXPECT_EQ(glyphs->GetFaceCount(), SFFontGlue::kMaxFaces);
    // The kit's fixed-pitch stand-in: 0.6 of the size.
    EXPECT_FLOAT_EQ(source.GetAdvance("Default", 20.0f, 0, U'W'), 12.0f);
}

TEST_F(SFPictureTest, TextPixelsLieInsideTheTextBox)
{
    const GFxRect box{200, 300, 420, 340};
    GFxGlyphRun run;
    run.fontName = "DejaVu Sans";
    run.size = 24.0f;
    run.colour = 0xFFFF2020u;
    run.origin = {204, 330};
    run.text = u"Ashfall WWWWWWWWWWWWWWWW";  // runs past the box's right edge
    run.scissor = list.AddScissor(box);
    list.AddGlyphRun(run);
    Draw();
    ASSERT_GT(glyphs->GetFaceCount(), 0u);
    int inside = 0;
    int outside = 0;
    CountNear(0xFFFF2020u, box, inside, outside);
    EXPECT_GT(inside, 200);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(renderer->GetLastStats().glyphs, 8);
    EXPECT_GT(renderer->GetLastStats().culled, 0);  // the letters past the box's edge
}

TEST_F(SFPictureTest, BatchesFollowTexturesAndKeepTheDrawingOrder)
{
    std::vector<GFxPtr<GImageInfo>> pictures;
    pictures.reserve(3);
    for (int i = 0; i < 3; ++i)
    {
        pictures.emplace_back(MakePicture());
    }
    // Side by side, alternating textures: one batch per texture.
    for (int i = 0; i < 30; ++i)
    {
        GFxDisplayQuad quad = Rectangle(static_cast<float>(i * 20), 10,
                                        static_cast<float>(i * 20 + 16), 26, 0xFFFFFFFFu);
        quad.image = pictures[static_cast<size_t>(i % 3)].Get();
        list.AddQuad(quad);
    }
    Draw();
    EXPECT_EQ(renderer->GetLastStats().batches, 3);
    EXPECT_EQ(renderer->GetTextureCount(), 3u);
    // The UI render proxy is left as it was found: drawing at once, or gathering.
    RenderProxy::Data* proxy = RenderProxy::Instance();
    EXPECT_EQ(proxy->batchKind, RenderProxy::kBatchImmediate);
    RenderProxy::Flush(proxy);
    Draw();
    EXPECT_EQ(proxy->batchKind, RenderProxy::kBatchIdle);
    EXPECT_TRUE(proxy->vertices.empty());

    // Overlapping: picture 0, a red flat fill over it, picture 0 again on top. The top one
    // cannot join the first batch: three draws, the picture on top.
    list.Clear();
    list.viewport.bufferWidth = kWidth;
    list.viewport.bufferHeight = kHeight;
    GFxDisplayQuad under = Rectangle(100, 100, 116, 116, 0xFFFFFFFFu);
    under.image = pictures[0].Get();
    list.AddQuad(under);
    list.AddQuad(Rectangle(100, 100, 116, 116, 0xFFFF0000u));
    list.AddQuad(under);
    Draw();
    EXPECT_EQ(renderer->GetLastStats().batches, 3);
    EXPECT_TRUE(Near(At(105, 107), PictureTexel(5, 7), 2)) << std::hex << At(105, 107);
}

TEST_F(SFPictureTest, TwoDrawsGiveTheSameBytes)
{
    GFxPtr<GImageInfo> picture(MakePicture());
    GFxDisplayQuad quad = Rectangle(10, 10, 300, 200, 0xC0FFFFFFu);
    quad.image = picture.Get();
    quad.corners[1] = {320, 40};  // not a rectangle: the texels are filtered
    quad.cxform.add[0] = 30.0f;
    list.AddQuad(quad);
    GFxGlyphRun run;
    run.fontName = "DejaVu Sans";
    run.size = 18.0f;
    run.origin = {40, 260};
    run.text = u"Two equal draws";
    list.AddGlyphRun(run);
    Draw();
    const std::vector<uint32_t> first = frame->pixels;
    Draw();
    EXPECT_TRUE(first == frame->pixels);
}
TEST_F(SFPictureTest, TheScreenshotOfTheFrameShowsItsUI)
{
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sfpicture-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    ASSERT_TRUE(fs::FilePath::AddAlias("SCREEN", kDataSource, folder.string(), 0));
    list.AddQuad(Rectangle(600, 500, 700, 560, 0xFF3080F0u));
    Draw();
    EXPECT_TRUE(TakeScreenshot("SCREEN:ui_frame.png", false, false));
    fs::FilePath::RemoveAlias("SCREEN", kDataSource);
    std::ifstream file(folder / "ui_frame.png", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
    std::filesystem::remove_all(folder);
    const std::optional<pm::PNGImage> png = pm::ReadPNG(bytes.data(), bytes.size());
    ASSERT_TRUE(png.has_value());
    ASSERT_EQ(png->width, kWidth);
    ASSERT_EQ(png->height, kHeight);
    const auto pixel = [&png](int32_t x, int32_t y)
    { return png->pixels[static_cast<size_t>(y) * kWidth + x]; };
    EXPECT_TRUE(Near(pixel(650, 530), 0xFF3080F0u, 2)) << std::hex << pixel(650, 530);
    EXPECT_TRUE(Near(pixel(650, 400), kClearColour, 2)) << std::hex << pixel(650, 400);
}
// Font names as the font mapping gives them: fonts of the font folder, families, and names
// that fall back to the default family.
TEST_F(SFPictureTest, FontNamesResolveThroughTheFontDefinitions)
{
    struct FontCase
    {
        const char* name;
        bool fixedPitch;
        bool fallback;  // measures as the fallback family
    };
    const FontCase cases[] = {
        {"Default", false, true},           // DATA:Font/Default.fnt: DejaVu Sans
        {"DebugFixedFont", true, false},    // DATA:Font/DebugFixedFont.fnt: DejaVu Sans Mono
        {"DejaVu Sans Mono", true, false},  // a family
        {"NoSuchFont", false, true},
        {"../Default", false, true},  // never a path
        {"", false, true},
    };
    GFxGlyphSource& source = *glyphs;
    const float fallbackW = source.GetAdvance(SFFontGlue::kFallbackFamily, 12.0f, 0, U'W');
    ASSERT_GT(fallbackW, 0.0f);
    for (const FontCase& c : cases)
    {
        const float i = source.GetAdvance(c.name, 12.0f, 0, U'i');
        const float w = source.GetAdvance(c.name, 12.0f, 0, U'W');
        EXPECT_GT(i, 0.0f) << c.name;
        EXPECT_EQ(i == w, c.fixedPitch) << c.name;
        EXPECT_EQ(w == fallbackW, c.fallback) << c.name;
        const float big = source.GetAdvance(c.name, 24.0f, 0, U'W');
        EXPECT_NEAR(big, 2.0f * w, 2.0f) << c.name;
        const GFxFontMetrics metrics = source.GetMetrics(c.name, 12.0f, 0);
        EXPECT_GT(metrics.ascent, 0.0f) << c.name;
        EXPECT_GE(metrics.lineHeight, metrics.ascent + metrics.descent) << c.name;
    }
    // Sizes beyond the largest made are scaled from it.
    EXPECT_NEAR(source.GetAdvance("Default", 128.0f, 0, U'W'),
                2.0f * source.GetAdvance("Default", 64.0f, 0, U'W'), 2.0f);
}
// The test card through the whole kit: read from its description by the movie loader, played
// by the runtime, drawn by the renderer of the render configuration, written as a PNG and
// read back.
class TestCardPictureTest : public SFPictureTest
{
protected:
    void SetUp() override
    {
        SFPictureTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
        {
            return;
        }
        folder = std::filesystem::temp_directory_path() /
                 ("sfpicture-card-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        ASSERT_TRUE(fs::FilePath::AddAlias("SCREEN", kDataSource, folder.string(), 0));
        ASSERT_TRUE(SFMovieLoader::Create(
            "english", MakeUIDescriptionParser(
                           [](const std::shared_ptr<const GFxMovieData>& data, const char* url)
                           { return GFxNew<GFxMovieDefImpl>(*data, url != nullptr ? url : ""); })));
        GFxLoader* loader = SFMovieLoader::GetLoader();
        loader->SetRenderConfig(
            GFxPtr<GFxRenderConfig>(GFxNew<GFxRenderConfig>(renderer.Get(), glyphs.Get())).Get());
        GFxPtr<GFxMovieDef> definition(SFMovieLoader::CreateMovieDef("ui/movies/test_card"));
        ASSERT_TRUE(definition);
        view = GFxPtr<GFxMovieView>(definition->CreateInstance(true));
        ASSERT_TRUE(view);
        testsupport::ShowWholeFrame(*view, kWidth, kHeight);
    }
    void TearDown() override
    {
        view.Reset();
        SFMovieLoader::Destroy();
        fs::FilePath::RemoveAlias("SCREEN", kDataSource);
        if (const char* keep = std::getenv("AFL2_KEEP_PICTURES"); keep != nullptr && *keep != 0)
        {
            std::printf("test card picture: %s\n", (folder / "test_card.png").c_str());
        }
        else if (!folder.empty())
        {
            std::filesystem::remove_all(folder);
        }
        SFPictureTest::TearDown();
    }

    void DrawCard()
    {
        pm::Device& device = *pm::Device::Instance();
        ASSERT_TRUE(device.BeginScene());
        device.Clear(pm::kClearColour | pm::kClearDepth, kClearColour, 1.0f, 0);
        view->Display();
        device.EndScene();
        // The picture as a PNG file, read back as the checks see it.
        ASSERT_TRUE(TakeScreenshot("SCREEN:test_card.png", false, false));
        std::ifstream file(folder / "test_card.png", std::ios::binary);
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)),
                                         std::istreambuf_iterator<char>());
        const std::optional<pm::PNGImage> png = pm::ReadPNG(bytes.data(), bytes.size());
        ASSERT_TRUE(png.has_value());
        ASSERT_EQ(png->width, kWidth);
        ASSERT_EQ(png->height, kHeight);
        frame = std::make_unique<pm::Device::FrameGrab>();
        frame->width = kWidth;
        frame->height = kHeight;
        frame->pixels.resize(png->pixels.size());
        for (int32_t y = 0; y < kHeight; ++y)
        {
            std::copy_n(png->pixels.begin() + static_cast<ptrdiff_t>(y) * kWidth, kWidth,
                        frame->pixels.begin() + static_cast<ptrdiff_t>(kHeight - 1 - y) * kWidth);
        }
    }

    GFxPtr<GFxMovieView> view;
    std::filesystem::path folder;
};

// The card's colours, as its description gives them.
constexpr uint32_t kButtonUp = 0xFF2F6FB0u;
constexpr uint32_t kButtonDown = 0xFF1B3F66u;
constexpr uint32_t kBarFill = 0xFF3FB04Au;
constexpr uint32_t kBarBack = 0xFF20262Eu;
constexpr uint32_t kSubtitle = 0xFFB8C4D0u;
constexpr GFxRect kSubtitleBox{32, 72, 672, 96};
constexpr GFxRect kPictureBox{32, 128, 160, 256};

// The button through the game's movie and its button widget: a press through the view raises
// the FSCommand that reaches the SFButton, whose press shows "/down".
TEST_F(TestCardPictureTest, TheButtonWidgetShowsDownAfterAPress)
{
    SFMovie movie(view.Get(), "ui/movies/test_card");
    auto* button = new SFButton(&movie, "/button_ok");
    movie.AddBoundWidget(button);
    struct PressCount
    {
        void Press(SFWidget*, const char*) { ++count; }
        int count = 0;
    } presses;
    button->SetPressDelegate(SFWidget::Press_Press, {&presses, &PressCount::Press});
    movie.Update(1.0f / 30.0f);
    DrawCard();
    EXPECT_TRUE(Near(At(220, 192), kButtonUp, 2)) << std::hex << At(220, 192);
    view->HandleEvent(GFxEvent::Mouse(GFxEvent::MouseMove, 300, 192));
    view->HandleEvent(GFxEvent::Mouse(GFxEvent::MouseDown, 300, 192, 0));
    movie.Update(1.0f / 30.0f);
    EXPECT_EQ(presses.count, 1);
    DrawCard();
    EXPECT_TRUE(Near(At(220, 192), kButtonDown, 2)) << std::hex << At(220, 192);
}

// The card's bar as a progress bar widget at 0.5: its colour at 25 % of the bar, the
// background at 75 %.
TEST_F(TestCardPictureTest, ABarAtHalfShowsItsColourOnTheLeftHalf)
{
    SFMovie movie(view.Get(), "ui/movies/test_card");
    auto* bar = new SFProgressBar(&movie, "/bar");
    movie.AddBoundWidget(bar);
    bar->SetProgress(0.5f);
    DrawCard();
    EXPECT_TRUE(Near(At(200 + 100, 276), kBarFill, 2)) << std::hex << At(300, 276);
    EXPECT_TRUE(Near(At(200 + 300, 276), kBarBack, 2)) << std::hex << At(500, 276);
}

TEST_F(TestCardPictureTest, TextPixelsLieInsideTheirTextBox)
{
    DrawCard();
    int inside = 0;
    int outside = 0;
    CountNear(kSubtitle, kSubtitleBox, inside, outside, 6);
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
}

// The picture tinted: by its widget's colour transform (tint x picture) and by the additive
// tint of the default calls (clamp(p + c - 255)), against the untinted picture.
TEST_F(TestCardPictureTest, ATintedPictureFollowsItsTint)
{
    DrawCard();
    const std::vector<uint32_t> plain = frame->pixels;
    const auto plainAt = [&plain](int32_t x, int32_t y)
    { return plain[static_cast<size_t>(kHeight - 1 - y) * kWidth + x]; };
    // The picture's widget: its colour transform (tint, 0) multiplies, the default call's
    // tint adds.
    SFMovie movie(view.Get(), "ui/movies/test_card");
    SFWidget* picture = movie.AddBoundWidget(new SFWidget(&movie, "/picture"));
    const uint32_t tint = 0xFFC08040u;
    const double t[3] = {0xC0, 0x80, 0x40};
    for (const bool additive : {false, true})
    {
        if (additive)
        {
            SFCallTintMovieClipColor("/picture", picture, tint);
        }
        else
        {
            picture->SetColourTransform(tint, 0);
        }
        DrawCard();
        int checked = 0;
        const auto boxLeft = static_cast<int32_t>(kPictureBox.left);
        const auto boxTop = static_cast<int32_t>(kPictureBox.top);
        const auto boxRight = static_cast<int32_t>(kPictureBox.right);
        const auto boxBottom = static_cast<int32_t>(kPictureBox.bottom);
        for (int32_t y = boxTop + 2; y < boxBottom - 2; y += 5)
        {
            for (int32_t x = boxLeft + 2; x < boxRight - 2; x += 5)
            {
                const uint32_t p = plainAt(x, y);
                uint32_t expected = 0xFF000000u;
                for (int i = 0; i < 3; ++i)
                {
                    const int shift = 16 - 8 * i;
                    const int c = Channel(p, shift);
                    const int k = static_cast<int>(t[i]);
                    const int value =
                        additive ? std::clamp(c + k - 255, 0, 255) : (c * k + 127) / 255;
                    expected |= static_cast<uint32_t>(value) << shift;
                }
                ASSERT_TRUE(Near(At(x, y), expected, 2))
                    << (additive ? "additive " : "multiplied ") << x << "," << y << ": " << std::hex
                    << At(x, y) << " expected " << expected << " from " << p;
                ++checked;
            }
        }
        EXPECT_GT(checked, 400);
    }
}

TEST_F(TestCardPictureTest, TwoDrawsOfTheCardGiveTheSameBytes)
{
    DrawCard();
    const std::vector<uint32_t> first = frame->pixels;
    view->Advance(1.0f / 30.0f, 2);
    DrawCard();
    EXPECT_TRUE(first == frame->pixels);
}
// A render texture shown in the card: its labelled checker until the texture is filled, then
// the texture.
TEST_F(TestCardPictureTest, ARenderTextureShowsItsCheckerUntilFilled)
{
    pm::Texture::Format format;
    format.width = 8;
    format.height = 8;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<pm::Texture> texture =
        pm::Device::Instance()->CreateTexture(format, "radar", pm::Texture::kUsageManaged);
    ASSERT_NE(texture, nullptr);
    const uint32_t colour = 0xFFC03070u;
    texture->ResetContents(&colour);
    SFRenderTextureRegistry& registry = SFRenderTextureRegistry::Instance();
    const GFxMovieDef* definition = view->GetMovieDef();
    ASSERT_TRUE(registry.Register(definition, "radar", texture.get(), true));
    GFxPtr<GImageInfo> picture(registry.FindImage(definition, "radar"));
    ASSERT_TRUE(picture);

    GFxDisplayQuad quad = Rectangle(700, 500, 764, 564, 0xFFFFFFFFu);
    quad.image = picture.Get();
    quad.textureId = picture->GetTextureId();
    list.AddQuad(quad);
    Draw();
    // Below the label band: the checker's squares of 8 pixels.
    const int32_t y = 500 + static_cast<int32_t>(SFRenderTextureRegistry::kLabelHeight) + 12;
    const uint32_t dark = At(703, y - (y - 500) % 16 + 3);   // an even row of squares
    const uint32_t light = At(711, y - (y - 500) % 16 + 3);  // the next square
    EXPECT_TRUE(Near(dark, 0xFF606060u, 2)) << std::hex << dark;
    EXPECT_TRUE(Near(light, 0xFFA0A0A0u, 2)) << std::hex << light;

    registry.MarkFilled(texture.get());
    Draw();
    EXPECT_TRUE(Near(At(703, y), colour, 2)) << std::hex << At(703, y);
    EXPECT_TRUE(Near(At(711, 503), colour, 2)) << std::hex << At(711, 503);

    // A texture its owner is about to delete is forgotten: the checker shows again.
    registry.ForgetTexture(texture.get());
    EXPECT_EQ(registry.FindFilledTexture(picture->GetTextureId()), nullptr);
    registry.MarkFilled(texture.get());  // a late mark finds nothing of it
    EXPECT_EQ(registry.FindFilledTexture(picture->GetTextureId()), nullptr);
    texture.reset();
    Draw();
    const uint32_t again = At(703, y - (y - 500) % 16 + 3);
    EXPECT_TRUE(Near(again, 0xFF606060u, 2)) << std::hex << again;
    registry.Unregister(definition, "radar");
}
// A texture the device draws into holds its rows bottom up: registered so, it shows the right
// way up (its last rows at the top); registered plainly, as its rows lie.
TEST_F(TestCardPictureTest, ABottomUpRenderTextureShowsTheRightWayUp)
{
    pm::Texture::Format format;
    format.width = 8;
    format.height = 8;
    format.texelType = pm::Texture::kTexelColour32Alpha;
    std::unique_ptr<pm::Texture> texture =
        pm::Device::Instance()->CreateTexture(format, "scene", pm::Texture::kUsageManaged);
    ASSERT_NE(texture, nullptr);
    const uint32_t first = 0xFF2040C0u;  // rows 0 to 3
    const uint32_t last = 0xFFC04020u;   // rows 4 to 7
    std::vector<uint8_t> bytes(8 * 8 * 4);
    for (size_t i = 0; i < 64; ++i)
    {
        const uint32_t texel = i < 32 ? first : last;
        for (size_t b = 0; b < 4; ++b)
        {
            bytes[i * 4 + b] = static_cast<uint8_t>(texel >> (8 * b));
        }
    }
    ASSERT_TRUE(texture->Upload(bytes.data(), bytes.size()));
    SFRenderTextureRegistry& registry = SFRenderTextureRegistry::Instance();
    const GFxMovieDef* definition = view->GetMovieDef();
    for (const bool bottomUp : {true, false})
    {
        SCOPED_TRACE(bottomUp);
        ASSERT_TRUE(registry.Register(definition, "scene", texture.get(), true, bottomUp));
        registry.MarkFilled(texture.get());
        GFxPtr<GImageInfo> picture(registry.FindImage(definition, "scene"));
        ASSERT_TRUE(picture);
        bool reported = !bottomUp;
        EXPECT_EQ(registry.FindFilledTexture(picture->GetTextureId(), &reported), texture.get());
        EXPECT_EQ(reported, bottomUp);
        list.Clear();
        GFxDisplayQuad quad = Rectangle(700, 500, 764, 564, 0xFFFFFFFFu);
        quad.image = picture.Get();
        quad.textureId = picture->GetTextureId();
        list.AddQuad(quad);
        Draw();
        EXPECT_TRUE(Near(At(732, 508), bottomUp ? last : first, 2)) << std::hex << At(732, 508);
        EXPECT_TRUE(Near(At(732, 556), bottomUp ? first : last, 2)) << std::hex << At(732, 556);
    }
    registry.ForgetTexture(texture.get());
    registry.Unregister(definition, "scene");
}
// The shared render resources: made only on a GL device, installed on the loader that exists
// at start-up or later through InstallRenderConfig, taken off again at shutdown.
TEST(UIRenderResourcesTest, HeadlessMakesNothingToDrawWith)
{
    ASSERT_EQ(pm::Device::Instance(), nullptr);
    GFxLoader loader;
    UIRenderResources::Startup();
    EXPECT_TRUE(UIRenderResources::IsStarted());
    EXPECT_EQ(UIRenderResources::GetRenderer(), nullptr);
    EXPECT_EQ(UIRenderResources::GetGlyphSource(), nullptr);
    ASSERT_NE(loader.GetRenderConfig(), nullptr);
    EXPECT_EQ(loader.GetRenderConfig()->GetRenderer(), nullptr);
    UIRenderResources::Shutdown();
    EXPECT_FALSE(UIRenderResources::IsStarted());
}

TEST_F(SFPictureTest, RenderResourcesAreInstalledOnTheLoader)
{
    {
        GFxLoader early;
        UIRenderResources::Startup();
        ASSERT_NE(UIRenderResources::GetRenderer(), nullptr);
        ASSERT_NE(early.GetRenderConfig(), nullptr);
        EXPECT_EQ(early.GetRenderConfig()->GetRenderer(), UIRenderResources::GetRenderer());
        EXPECT_EQ(early.GetRenderConfig()->GetGlyphSource(), UIRenderResources::GetGlyphSource());
        UIRenderResources::Shutdown();
        EXPECT_EQ(early.GetRenderConfig(), nullptr);
    }
    // A loader made after start-up gets them when asked.
    UIRenderResources::Startup();
    GFxLoader late;
    EXPECT_EQ(late.GetRenderConfig(), nullptr);
    UIRenderResources::InstallRenderConfig(&late);
    ASSERT_NE(late.GetRenderConfig(), nullptr);
    EXPECT_EQ(late.GetRenderConfig()->GetRenderer(), UIRenderResources::GetRenderer());
    UIRenderResources::InstallRenderConfig(nullptr);  // nothing
    UIRenderResources::Shutdown();
    EXPECT_EQ(UIRenderResources::GetRenderer(), nullptr);
}
}  // namespace
