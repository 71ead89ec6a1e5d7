#include "shared/renderanim/screenshot.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/imagefile.h"
#include "support/tempfolder.h"

namespace
{
// An RGBA32 image of w x h pixels, all `colour` (0xAARRGGBB).
std::unique_ptr<Image_RGBA32> Solid(uint32_t w, uint32_t h, uint32_t colour)
{
    auto image = std::make_unique<Image_RGBA32>();
    image->Allocate(w, h, true);
    for (uint32_t i = 0; i < w * h; ++i)
    {
        image->GetPixels()[i] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8),
                                 static_cast<uint8_t>(colour >> 16),
                                 static_cast<uint8_t>(colour >> 24)};
    }
    return image;
}

// Each case stamps a solid overlay on a solid 4 x 3 picture and lists the pixels it changes.
struct StampCase
{
    const char* name;
    uint32_t overlayWidth;
    uint32_t overlayHeight;
    uint32_t overlayColour;
    uint32_t expectedColour;        // of a stamped pixel
    std::vector<uint32_t> stamped;  // indices into the top-down picture
};

TEST(ScreenshotOverlayTest, StampsTheTopRightAndCutsAtTheEdges)
{
    constexpr uint32_t kPicture = 0x80402010u;  // alpha 0x80 must survive
    const std::vector<StampCase> cases = {
        // 2 x 1 in a 4-wide picture: the last two columns of the top row.
        {"narrower", 2, 1, 0xFFFFFFFFu, 0x80FEFEFEu, {2, 3}},
        // wider than the picture: cut at its width, from column 0.
        {"wider", 6, 1, 0xFF000000u, 0x80000000u, {0, 1, 2, 3}},
        // taller than the picture: cut at its height.
        {"taller", 1, 5, 0xFFFFFFFFu, 0x80FEFEFEu, {3, 7, 11}},
        // half alpha mixes both: red (0xFF * 0x80 >> 8) + (0x40 * 0x7F >> 8) = 0x7F + 0x1F.
        {"half alpha", 1, 1, 0x80FFFFFFu, 0x809E8E86u, {3}},
        // no alpha keeps the picture, save the rounding of its share.
        {"clear", 1, 1, 0x00FFFFFFu, 0x803F1F0Fu, {3}},
    };
    for (const StampCase& c : cases)
    {
        const auto overlay = Solid(c.overlayWidth, c.overlayHeight, c.overlayColour);
        std::vector<uint32_t> picture(12, kPicture);
        StampOverlay(*overlay, picture.data(), 4, 3);
        std::vector<uint32_t> expected(12, kPicture);
        for (uint32_t index : c.stamped)
        {
            expected[index] = c.expectedColour;
        }
        EXPECT_EQ(picture, expected) << c.name;
    }
}

class ScreenshotManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::FilePath::AddAlias("SCREEN", "screenshot-test", m_screens.Path(), 0);
        fs::FilePath::AddAlias("DATA", "screenshot-test", m_data.Path(), 100);
        ScreenshotManager::DestroyInstance();
    }
    void TearDown() override
    {
        pm::Device::SetReadBackHook({});
        ScreenshotManager::DestroyInstance();
        fs::FilePath::RemoveAlias("DATA", "screenshot-test");
        fs::FilePath::RemoveAlias("SCREEN", "screenshot-test");
    }
    // Frames of w x h whose pixel (x, y from the bottom) is 0xFF000000 | y << 12 | x.
    void HookFrames(int32_t w, int32_t h)
    {
        pm::Device::SetReadBackHook(
            [w, h](pm::Device::FrameGrab& out)
            {
                out.width = w;
                out.height = h;
                out.pixels.resize(static_cast<size_t>(w) * h);
                for (int32_t y = 0; y < h; ++y)
                {
                    for (int32_t x = 0; x < w; ++x)
                    {
                        out.pixels[static_cast<size_t>(y) * w + x] =
                            0xFF000000u | static_cast<uint32_t>(y) << 12 | static_cast<uint32_t>(x);
                    }
                }
                return true;
            });
    }
    // The saved picture's pixel at (x, y from the top) as 0xAARRGGBB.
    static uint32_t PixelAt(const Image_RGBA32& image, uint32_t x, uint32_t y)
    {
        return image.GetPixels()[size_t{y} * image.GetWidth() + x].Packed();
    }
    void WritePlug(uint32_t w, uint32_t h, uint32_t colour)
    {
        std::filesystem::create_directories(m_data.File("art"));
        ASSERT_TRUE(SaveTGAImage(*Solid(w, h, colour), m_data.File("art/plug.tga").c_str()));
    }

    testsupport::TempFolder m_screens;
    testsupport::TempFolder m_data;
};

// Without the overlay flag, or without the overlay file, the file holds the grab, upright.
TEST_F(ScreenshotManagerTest, WithoutOverlayTheFileEqualsTheGrab)
{
    HookFrames(5, 3);
    ASSERT_TRUE(TakeScreenshot("SCREEN:plain.tga", true, false));  // no plug.tga yet
    WritePlug(2, 2, 0xFFFFFFFFu);
    ScreenshotManager::DestroyInstance();
    ASSERT_TRUE(TakeScreenshot("SCREEN:flagoff.tga", false, false));
    for (const char* name : {"SCREEN:plain.tga", "SCREEN:flagoff.tga"})
    {
        const std::unique_ptr<Image> saved(LoadTGAImage(name));
        ASSERT_NE(saved, nullptr) << name;
        const auto& image = static_cast<const Image_RGBA32&>(*saved);
        ASSERT_EQ(image.GetWidth(), 5u);
        ASSERT_EQ(image.GetHeight(), 3u);
        for (uint32_t y = 0; y < 3; ++y)
        {
            for (uint32_t x = 0; x < 5; ++x)
            {
                EXPECT_EQ(PixelAt(image, x, y), 0xFF000000u | (2 - y) << 12 | x) << name;
            }
        }
    }
}

// The overlay lands in the top-right corner of the picture as it is seen.
TEST_F(ScreenshotManagerTest, OverlayLandsTopRight)
{
    WritePlug(2, 1, 0xFFFFFFFFu);
    HookFrames(5, 3);
    ASSERT_TRUE(TakeScreenshot("SCREEN:stamped.tga", true, false));
    const std::unique_ptr<Image> saved(LoadTGAImage("SCREEN:stamped.tga"));
    ASSERT_NE(saved, nullptr);
    const auto& image = static_cast<const Image_RGBA32&>(*saved);
    EXPECT_EQ(PixelAt(image, 3, 0), 0xFFFEFEFEu);
    EXPECT_EQ(PixelAt(image, 4, 0), 0xFFFEFEFEu);
    EXPECT_EQ(PixelAt(image, 2, 0), 0xFF002002u);  // beside it: the grab's top row
    EXPECT_EQ(PixelAt(image, 4, 1), 0xFF001004u);  // below it
}

// An empty folder numbers from 0; the folder is searched once, later numbers count on.
TEST_F(ScreenshotManagerTest, NumbersFromAnEmptyFolder)
{
    EXPECT_EQ(GetNextScreenshotName(), "screen:vantor00000.jpg");
    m_screens.Write("vantor00007.jpg", "x");
    EXPECT_EQ(GetNextScreenshotName(), "screen:vantor00001.jpg");
}

// A ".tga" name (the movie capture's frames) writes a 32-bit picture.
TEST_F(ScreenshotManagerTest, TgaFramesHold32Bits)
{
    HookFrames(4, 4);
    ASSERT_TRUE(TakeScreenshot("SCREEN:moviecap_01_00002.tga", false, false));
    const std::string bytes = testsupport::ReadFile(m_screens.File("moviecap_01_00002.tga"));
    ASSERT_GT(bytes.size(), 18u);
    EXPECT_EQ(static_cast<uint8_t>(bytes[16]), 32u);
}

// Halving writes half the size; a failed grab or write is false and writes nothing.
TEST_F(ScreenshotManagerTest, HalvesAndFails)
{
    HookFrames(1280, 720);
    ASSERT_TRUE(TakeScreenshot("SCREEN:half.tga", false, true));
    const std::unique_ptr<Image> half(LoadTGAImage("SCREEN:half.tga"));
    ASSERT_NE(half, nullptr);
    EXPECT_EQ(half->GetWidth(), 640u);
    EXPECT_EQ(half->GetHeight(), 360u);

    EXPECT_FALSE(TakeScreenshot("SCREEN:shot.bmp", false, false));
    pm::Device::SetReadBackHook({});
    EXPECT_FALSE(TakeScreenshot("SCREEN:none.tga", false, false));
    EXPECT_FALSE(std::filesystem::exists(m_screens.File("none.tga")));
    EXPECT_FALSE(std::filesystem::exists(m_screens.File("shot.bmp")));
}
}  // namespace
