// The sample fonts through the program's typeface factory and renderer.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/prismel/device.h"
#include "shared/font/fontdb.h"
#include "shared/fontproxy/fontrenderimp.h"
#include "shared/fontproxy/fonttypefacefactoryfreetype.h"
#include "support/renderdevice.h"

namespace
{
// The database as the "Fonts" step makes it, over the running device.
void CreateSampleFontDB()
{
    ASSERT_TRUE(FontDB::Create());
    FontDB& fonts = *FontDB::Instance();
    // The renderer and the factory go in before the folder is loaded, because a load needs a
    // factory for the type that a definition names.
    fonts.SetRenderer(std::make_unique<FontRenderImp>());
    fonts.RegisterTypefaceFactory(std::make_unique<FontTypefaceFactoryFreeType>());
    ASSERT_TRUE(fonts.LoadFontFolder("DATA:Font"));
}

TEST(FontDBSampleTest, TheSampleFontsLoadAndMeasure)
{
    std::string reason;
    // Loading and measuring need no pixels, so the null device is enough.
    ASSERT_TRUE(testsupport::StartTestDevice(false, 800, 600, reason)) << reason;
    CreateSampleFontDB();
    FontDB& fonts = *FontDB::Instance();
    EXPECT_EQ(fonts.GetLoadedFontCount(), 2u);
    EXPECT_EQ(fonts.GetDefaultFontName(), "DebugFixedFont");  // first in the folder's order
    EXPECT_NE(fonts.FindTypeface("Default"), nullptr);
    EXPECT_GT(fonts.GetFontHeight("Default"), 0.0f);
    FontTextFormat format;
    format.position = format.layout = {0.0f, 1.0f, 0.0f, 1.0f};
    // The format names no font, so both measurements use the default one.
    const FontDB::Rect one = fonts.MeasureText(u"mmmm", format);
    const FontDB::Rect two = fonts.MeasureText(u"mmmm\nmmmm", format);
    EXPECT_GT(one.right - one.left, 0.0f);
    EXPECT_GT(two.bottom - two.top, one.bottom - one.top);
    // The database goes before the device it works over.
    FontDB::Destroy();
    testsupport::StopTestDevice();
}

// Text drawn on GL lights pixels only inside its measured rectangle.
TEST(FontDBSampleTest, DrawnTextLiesInItsMeasuredRectangle)
{
    AFL2_REQUIRE_GL(128, 64);
    CreateSampleFontDB();
    FontDB& fonts = *FontDB::Instance();
    pm::Device& device = *pm::Device::Instance();
    FontTextFormat format;
    format.SetFontName("DebugFixedFont");  // 12 pixels on any display
    // The text starts at pixel (32, 16), which leaves a margin to the left and above where stray
    // pixels would show.
    format.position = format.layout = {0.25f, 1.0f, 0.25f, 1.0f};
    // Red text on a black frame, so the red channel alone tells whether a pixel is lit.
    format.textColourTop = format.textColourBottom = 0xFFFF0000u;
    const FontDB::Rect bounds = fonts.MeasureText(u"HH", format);
    ASSERT_TRUE(device.BeginScene());
    device.Clear(pm::kClearColour, 0xFF000000u, 1.0f, 0);
    fonts.BeginRender();
    fonts.DrawText(format, u"HH");
    fonts.EndRender();
    device.EndScene();
    std::unique_ptr<pm::Device::FrameGrab> grab = device.GrabScreen();
    ASSERT_NE(grab, nullptr);
    int32_t inside = 0;
    int32_t outside = 0;
    for (int32_t row = 0; row < grab->height; ++row)
    {
        for (int32_t column = 0; column < grab->width; ++column)
        {
            const uint32_t pixel = grab->pixels[static_cast<size_t>(row * grab->width + column)];
            // Pixels of less than half red are passed over, so the faint edges of smoothed letters
            // do not count as lit.
            if (((pixel >> 16) & 0xFF) < 128)
            {
                continue;
            }
            // The first row of the grab is the bottom of the frame.
            const float x = (static_cast<float>(column) + 0.5f) / 128.0f;
            // Tests the centre of the pixel. Layout y runs downwards, so row 0 becomes 1 - 0.5 /
            // 64, about 0.992, just above the bottom edge.
            const float y = 1.0f - (static_cast<float>(row) + 0.5f) / 64.0f;
            const bool within =
                x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
            (within ? inside : outside) += 1;
        }
    }
    // Without this check an empty frame would pass, since it has no pixels outside either.
    EXPECT_GT(inside, 20);
    EXPECT_EQ(outside, 0);
    FontDB::Destroy();
    testsupport::StopTestDevice();
}
}  // namespace
