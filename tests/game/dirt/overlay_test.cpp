// The terrain overlay: one tile per chunk, the play region in texels, the tiles painted from a
// byte map of the play area through a palette, and what happens when tiles cannot be made.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/prismel/texture.h"
#include "game/dirt/overlaytexture.h"
#include "support/tracecapture.h"
#include "terrainshaderfixtures.h"

namespace
{
using Dirt::OverlayTexture;

class OverlayTest : public terrainshadertest::DeviceTest
{
protected:
    // The colour of the overlay texel (x, z), from the tile that holds it.
    static uint32_t Texel(const OverlayTexture& overlay, int32_t x, int32_t z)
    {
        const int32_t w = static_cast<int32_t>(overlay.GetTileWidth());
        const int32_t h = static_cast<int32_t>(overlay.GetTileHeight());
        return overlay.GetTileTexels(x / w, z / h)[static_cast<size_t>((z % h) * w + x % w)];
    }
};

// A 256 x 256 world in 8 x 8 chunks: 64 tiles of 32 x 32 texels showing the checker; a play
// area of 200 x 200 lies on texels 28 to 227.
TEST_F(OverlayTest, TilesAndPlayRegion)
{
    OverlayTexture overlay(&Device());
    overlay.Create(256.0f, 256.0f, 8, 8);
    EXPECT_TRUE(overlay.IsAvailable());
    EXPECT_EQ(overlay.GetScaleX(), 1.0f);
    EXPECT_EQ(overlay.GetScaleZ(), 1.0f);
    EXPECT_EQ(overlay.GetTileWidth(), 32u);
    EXPECT_EQ(overlay.GetTileHeight(), 32u);
    EXPECT_EQ(overlay.GetRegion(), (Dirt::SampleRect{0, 255, 0, 255}));
    for (int32_t row = 0; row < 8; ++row)
    {
        for (int32_t column = 0; column < 8; ++column)
        {
            const pm::Texture* tile = overlay.GetTileTexture(column, row);
            ASSERT_NE(tile, nullptr);
            EXPECT_EQ(tile->GetFormat().width, 32);
            EXPECT_EQ(tile->GetFormat().height, 32);
        }
    }
    const std::vector<uint32_t>& texels = overlay.GetTileTexels(3, 5);
    ASSERT_EQ(texels.size(), 32u * 32u);
    EXPECT_EQ(texels[0], 0x80808080u);
    EXPECT_EQ(texels[1], 0u);
    EXPECT_EQ(texels[32], 0u);
    EXPECT_EQ(texels[33], 0x80808080u);
    const std::vector<uint8_t> bytes = overlay.GetTileTexture(3, 5)->GetBytes();
    ASSERT_EQ(bytes.size(), texels.size() * 4);
    EXPECT_EQ(std::memcmp(bytes.data(), texels.data(), bytes.size()), 0);
    for (const auto& [column, row] : {std::pair{-1, 0}, {0, -1}, {8, 0}, {0, 8}})
    {
        EXPECT_EQ(overlay.GetTileTexture(column, row), nullptr);
        EXPECT_TRUE(overlay.GetTileTexels(column, row).empty());
    }

    overlay.SetPlayRegion(256.0f, 256.0f, 200.0f, 200.0f);
    EXPECT_EQ(overlay.GetRegion(), (Dirt::SampleRect{28, 227, 28, 227}));
}

// Each texel of the play region takes the palette colour of its map cell, counted in cells
// from the region's corner (whatever the ratio of cells to texels, never past the map); the
// rim keeps 0x10000000. What is painted is what the tile textures hold.
TEST_F(OverlayTest, MapPaintsThePlayRegion)
{
    OverlayTexture overlay(&Device());
    overlay.Create(256.0f, 256.0f, 8, 8);
    overlay.SetPlayRegion(256.0f, 256.0f, 200.0f, 200.0f);
    std::vector<uint32_t> palette(256);
    for (uint32_t i = 0; i < palette.size(); ++i)
    {
        palette[i] = 0xFF000000u | (i << 8) | (255 - i);
    }
    // Map sizes against the region's 200 x 200 texels: equal, half, one and a half, uneven.
    const std::pair<uint32_t, uint32_t> sizes[] = {{200, 200}, {100, 100}, {300, 120}, {37, 251}};
    for (const auto& [width, height] : sizes)
    {
        SCOPED_TRACE(testing::Message() << width << " x " << height);
        std::vector<uint8_t> map(static_cast<size_t>(width) * height);
        for (uint32_t n = 0; n < height; ++n)
        {
            for (uint32_t m = 0; m < width; ++m)
            {
                map[static_cast<size_t>(n) * width + m] =
                    static_cast<uint8_t>((m * 7 + n * 13) % 251);
            }
        }
        ASSERT_TRUE(overlay.Update(map.data(), width, height, palette.data(),
                                   static_cast<uint32_t>(palette.size())));
        int32_t wrong = 0;
        for (int32_t z = 0; z < 256; ++z)
        {
            for (int32_t x = 0; x < 256; ++x)
            {
                uint32_t expected = OverlayTexture::kOutsideColour;
                if (x >= 28 && x <= 227 && z >= 28 && z <= 227)
                {
                    const auto m = static_cast<uint32_t>((x - 28) * width / 200);
                    const auto n = static_cast<uint32_t>((z - 28) * height / 200);
                    expected = palette[map[static_cast<size_t>(n) * width + m]];
                }
                wrong += Texel(overlay, x, z) != expected ? 1 : 0;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Texel(overlay, 28, 28), palette[map[0]]);  // the region's corner: cell 0
        EXPECT_EQ(Texel(overlay, 27, 100), OverlayTexture::kOutsideColour);
        EXPECT_EQ(Texel(overlay, 100, 228), OverlayTexture::kOutsideColour);
        const std::vector<uint8_t> bytes = overlay.GetTileTexture(7, 7)->GetBytes();
        EXPECT_EQ(std::memcmp(bytes.data(), overlay.GetTileTexels(7, 7).data(), bytes.size()), 0);
    }

    // Values past the palette paint the outside colour; nothing to paint from is refused.
    const std::vector<uint8_t> high(200 * 200, 200);
    ASSERT_TRUE(overlay.Update(high.data(), 200, 200, palette.data(), 100));
    EXPECT_EQ(Texel(overlay, 100, 100), OverlayTexture::kOutsideColour);
    EXPECT_FALSE(overlay.Update(nullptr, 200, 200, palette.data(), 256));
    EXPECT_FALSE(overlay.Update(high.data(), 0, 200, palette.data(), 256));
    EXPECT_FALSE(overlay.Update(high.data(), 200, 200, nullptr, 256));
}

// Tiles that cannot be made leave the overlay off with a trace (no stop); so does the terrain
// type overlay, which is not offered. Before Create nothing can be painted.
TEST_F(OverlayTest, FailuresLeaveTheOverlayOff)
{
    const std::vector<uint8_t> map(16, 0);
    const uint32_t palette[1] = {0xFFFF0000u};
    OverlayTexture overlay(&Device());
    EXPECT_FALSE(overlay.Update(map.data(), 4, 4, palette, 1));

    testsupport::TraceCapture trace("RENDERING -- ");
    overlay.Create(20000.0f, 256.0f, 1, 8);  // a tile 20000 texels wide
    EXPECT_FALSE(overlay.IsAvailable());
    EXPECT_EQ(overlay.GetTileTexture(0, 0), nullptr);
    EXPECT_FALSE(overlay.Update(map.data(), 4, 4, palette, 1));
    EXPECT_EQ(trace.Count("Couldn't build overlay texture"), 1u);

    overlay.DrawTerrainTypeOverlay();
    overlay.DrawTerrainTypeOverlay();
    EXPECT_EQ(trace.Count(), 2u);  // once

    // A later Create that can make its tiles turns it on.
    overlay.Create(64.0f, 64.0f, 2, 2);
    EXPECT_TRUE(overlay.IsAvailable());
    EXPECT_TRUE(overlay.Update(map.data(), 4, 4, palette, 1));

    // Without a device the sizes and texels are kept, and no tile texture is made.
    OverlayTexture headless(nullptr);
    headless.Create(64.0f, 64.0f, 2, 2);
    EXPECT_FALSE(headless.IsAvailable());
    EXPECT_EQ(headless.GetTileTexture(0, 0), nullptr);
    EXPECT_EQ(headless.GetTileTexels(1, 1).size(), 32u * 32u);
}
}  // namespace
