// Screenshots over the null device's read-back hook: tile order, names, the assembled
// picture, the image files' bytes and the failures.
#include "game/gameengine/ui/tiledscreenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/cameramanager.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/screenshot.h"
#include "support/tempfolder.h"

namespace
{
// Takes screenshots of made-up frames, so that a written file can be compared byte for byte with
// the encoding of a known picture. The hook counts read-backs and answers the k-th with a pattern
// holding k, so the pixels of a file tell which frame it came from and in what order the tiles
// were taken. The fixture sets up the shared camera manager, options, alias and numbering before
// each of its tests and removes the hook, alias and manager afterwards. The rectangle test at the
// end needs none of this and checks corner positions only.
constexpr int32_t kTileWidth = 3;
// Differs from the width, so swapped axes or a wrong row stride would change the compared bytes.
constexpr int32_t kTileHeight = 2;

// Frame k (counting from 0) is filled with 0xFF000000 | k << 16 | y << 8 | x.
Image32 Pattern(int32_t k)
{
    Image32 image{kTileWidth, kTileHeight, {}};
    for (int32_t y = 0; y < kTileHeight; ++y)
    {
        for (int32_t x = 0; x < kTileWidth; ++x)
        {
            // Frame 1 at x = 2, y = 1 gives 0xFF010102. The frame number has eight bits below the
            // alpha byte, just enough for the 256 frames of the largest case, whose last k is 255.
            image.pixels.push_back(0xFF000000u | static_cast<uint32_t>(k) << 16 |
                                   static_cast<uint32_t>(y) << 8 | static_cast<uint32_t>(x));
        }
    }
    return image;
}

// Converts the characters to unsigned bytes, so values from 0x80 up, such as the 0xFF that opens a
// JPEG, compare correctly.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    const std::string text = testsupport::ReadFile(path);
    return std::vector<uint8_t>(text.begin(), text.end());
}

class ScreenshotTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ra::CameraManager::Create();
        // Get returns a reference to options shared by all tests. Some tests change
        // individualTiles, and the tile order test relies on its default.
        TiledScreenshotOptions::Get() = TiledScreenshotOptions{};
        fs::FilePath::AddAlias("SCREEN", "test", m_folder.Path(), 0);
        // Forgets the number reached by an earlier test. Files that a test writes after this point
        // still count, so the folder is not read here.
        ResetScreenshotNumbering();
    }
    void TearDown() override
    {
        // The hook's lambda holds the fixture's this pointer and must be gone before the fixture
        // is.
        pm::Device::SetReadBackHook({});
        fs::FilePath::RemoveAlias("SCREEN");
        ra::CameraManager::Destroy();
    }
    // Installs the pattern hook; frames from `failAt` on cannot be read back.
    void Hook(int32_t failAt = 1 << 30)
    {
        pm::Device::SetReadBackHook(
            [this, failAt](pm::Device::FrameGrab& out)
            {
                // Counted before the failure check, so a failed read-back counts as well: with
                // failAt 2, frames 0 and 1 succeed, frame 2 fails and the count ends at 3.
                const int32_t k = m_frames++;
                if (k >= failAt)
                {
                    return false;
                }
                const Image32 image = Pattern(k);
                out.width = image.width;
                out.height = image.height;
                out.pixels = image.pixels;
                return true;
            });
    }
    testsupport::TempFolder m_folder;
    int32_t m_frames = 0;
};

// N = 2 with "shot.tga": four tiles in row order, each file the TGA of its frame.
TEST_F(ScreenshotTest, IndividualTilesInOrder)
{
    Hook();
    std::vector<Math::Rect2f> viewports;
    // Keeps the viewport of each tile's camera, in the order the tiles are rendered.
    const TileRenderer render = [&viewports](const Math::Camera& camera, const Math::Frustum&)
    { viewports.push_back(camera.GetViewportRect()); };
    ASSERT_TRUE(TakeTiledScreenshot(render, 2, m_folder.File("shot.tga")));
    const char* names[] = {"shot_Row00_Col00.tga", "shot_Row00_Col01.tga", "shot_Row01_Col00.tga",
                           "shot_Row01_Col01.tga"};
    for (int32_t k = 0; k < 4; ++k)
    {
        EXPECT_EQ(ReadBytes(m_folder.File(names[k])), EncodeTGA(Pattern(k))) << names[k];
    }
    ASSERT_EQ(viewports.size(), 4u);
    // The rectangle holds the x range, then the y range. Tile 1 is row 0, column 1: x from 0.5 to
    // 1 and y from 0 to 0.5. Tile 2 is row 1, column 0.
    EXPECT_EQ(viewports[1], (Math::Rect2f{0.5f, 1.0f, 0.0f, 0.5f}));
    EXPECT_EQ(viewports[2], (Math::Rect2f{0.0f, 0.5f, 0.5f, 1.0f}));
    EXPECT_EQ(ra::CameraManager::Instance()->GetCurrentCamera().GetViewportRect(),
              (Math::Rect2f{0.0f, 1.0f, 0.0f, 1.0f}));  // the copy was popped
    // Row and column go before the extension, padded to two digits, and the alias in front is
    // kept.
    EXPECT_EQ(TiledScreenshotTileName("screen:big.jpg", 3, 12), "screen:big_Row03_Col12.jpg");
}

// The assembled picture puts tile (r, c) at x = w c, y = h (N - 1 - r).
TEST_F(ScreenshotTest, AssembledPicture)
{
    Hook();
    TiledScreenshotOptions::Get().individualTiles = false;
    // An empty renderer is accepted; the frames come from the hook either way.
    ASSERT_TRUE(TakeTiledScreenshot({}, 2, m_folder.File("big.tga")));
    Image32 expected{2 * kTileWidth, 2 * kTileHeight, {}};
    expected.pixels.resize(static_cast<size_t>(expected.width) *
                           static_cast<size_t>(expected.height));
    for (int32_t r = 0; r < 2; ++r)
    {
        for (int32_t c = 0; c < 2; ++c)
        {
            const Image32 tile = Pattern(r * 2 + c);
            for (int32_t y = 0; y < kTileHeight; ++y)
            {
                for (int32_t x = 0; x < kTileWidth; ++x)
                {
                    // Row 0 lands in the rows with the higher y. For r = 0, c = 1, x = y = 0 this
                    // is (2 * 1 + 0) * 6 + 3 + 0 = 15.
                    const int32_t at =
                        (kTileHeight * (1 - r) + y) * expected.width + kTileWidth * c + x;
                    const int32_t from = y * kTileWidth + x;
                    expected.pixels[static_cast<size_t>(at)] =
                        tile.pixels[static_cast<size_t>(from)];
                }
            }
        }
    }
    EXPECT_EQ(ReadBytes(m_folder.File("big.tga")), EncodeTGA(expected));

    // With one tile the picture is the frame itself.
    m_frames = 0;
    ASSERT_TRUE(TakeTiledScreenshot({}, 1, m_folder.File("one.tga")));
    EXPECT_EQ(ReadBytes(m_folder.File("one.tga")), EncodeTGA(Pattern(0)));
    // The upper-case extension must select JPEG too. Its compression is lossy, so only the first
    // byte is compared, not the pixels.
    ASSERT_TRUE(TakeTiledScreenshot({}, 1, m_folder.File("one.JPG")));
    EXPECT_EQ(ReadBytes(m_folder.File("one.JPG"))[0], 0xFF);  // a JPEG start marker
}

// Tile counts are clamped to 1..16; failures are never reported as success.
TEST_F(ScreenshotTest, CountsAndFailures)
{
    struct Case
    {
        int32_t tiles;
        int32_t failAt;
        const char* name;
        bool individual;
        bool ok;
        int32_t frames;
    };
    // Counts 0 and -5 become 1 and take one frame; 40 becomes 16 and takes 16 * 16 = 256. Without
    // an extension the assembled picture fails only after all four frames are read, while
    // individual tiles stop at the first file that can't be written.
    const Case cases[] = {
        {0, 1 << 30, "zero.tga", false, true, 1},    {-5, 1 << 30, "negative.tga", false, true, 1},
        {40, 1 << 30, "many.tga", true, true, 256},  {2, 1 << 30, "noextension", false, false, 4},
        {2, 1 << 30, "noextension", true, false, 1}, {2, 2, "broken.tga", false, false, 3},
        {3, 0, "none.tga", true, false, 1},
    };
    for (const Case& c : cases)
    {
        m_frames = 0;
        Hook(c.failAt);
        TiledScreenshotOptions::Get().individualTiles = c.individual;
        EXPECT_EQ(TakeTiledScreenshot({}, c.tiles, m_folder.File(c.name)), c.ok) << c.name;
        EXPECT_EQ(m_frames, c.frames) << c.name;
        // Only the assembled picture is stored under the given name; individual tiles have row and
        // column names, so this check would say nothing about them.
        if (!c.individual)
        {
            EXPECT_EQ(std::filesystem::exists(m_folder.File(c.name)), c.ok) << c.name;
        }
    }
    pm::Device::SetReadBackHook({});
    EXPECT_FALSE(TakeTiledScreenshot({}, 1, m_folder.File("unhooked.tga")));
}

// Plain screenshots: false without read-back; unnamed ones count on from the folder.
TEST_F(ScreenshotTest, NumberedScreenshots)
{
    EXPECT_FALSE(TakeScreenshot(m_folder.File("plain.tga"), false, false));
    // The highest number decides, not the count of files: 11 leads to 12. A name without digits,
    // like "vantorabc.jpg", is passed over.
    m_folder.Write("vantor00011.jpg", "x");
    m_folder.Write("vantor00003.jpg", "x");
    m_folder.Write("vantorabc.jpg", "x");
    Hook();
    ASSERT_TRUE(TakeScreenshot("", true, false));
    EXPECT_TRUE(std::filesystem::exists(m_folder.File("vantor00012.jpg")));
    EXPECT_EQ(GetNextScreenshotName(), "screen:vantor00013.jpg");
    ASSERT_TRUE(TakeScreenshot(m_folder.File("plain.tga"), false, false));
    // Frame 0 went into vantor00012.jpg, so this file holds frame 1. The refused call at the top
    // took no frame, as no hook was set yet.
    EXPECT_EQ(ReadBytes(m_folder.File("plain.tga")), EncodeTGA(Pattern(1)));
    // PNG is written too; an extension of no format we write is refused
    EXPECT_TRUE(TakeScreenshot(m_folder.File("plain.png"), false, false));
    EXPECT_FALSE(TakeScreenshot(m_folder.File("plain.bmp"), false, false));
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("plain.bmp")));
}

TEST(ScreenRectangleTest, CornersAndTheEmptyRectangle)
{
    Math::Vector3f corners[5];
    EXPECT_FALSE(BuildScreenRectangle(ScreenRectangle::Empty(), corners));
    EXPECT_EQ(DrawScreenRectangle(ScreenRectangle::Empty(), 0xFFFFFFFFu, 0x40FFFFFFu), 0);
    // The edges map from 0..1 to -1..1, with y turned over, and are then moved by 0.001. The first
    // x edge gives 2 * 0.75 - 1 + 0.001 = 0.501 and the second 2 * 0.25 - 1 - 0.001 = -0.501. The
    // edges are not sorted, so the swapped pair stays swapped.
    ASSERT_TRUE(BuildScreenRectangle({0.75f, 0.25f, 0.0f, 1.0f}, corners));  // drawn as given
    EXPECT_FLOAT_EQ(corners[0].x, 0.501f);
    EXPECT_FLOAT_EQ(corners[1].x, -0.501f);
    EXPECT_FLOAT_EQ(corners[0].y, 0.999f);
    EXPECT_FLOAT_EQ(corners[2].y, -0.999f);
    // The fifth corner repeats the first, which closes the outline.
    EXPECT_EQ(corners[4].x, corners[0].x);
    EXPECT_EQ(corners[3].z, 1.0f);
    EXPECT_EQ(DrawScreenRectangle({0.1f, 0.2f, 0.3f, 0.4f}, 0xFFFFFFFFu, 0x40FFFFFFu), 2);
}
}  // namespace
