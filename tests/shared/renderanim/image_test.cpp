/*
 * Checks the image classes and the functions that convert, quantize, shrink and fill them. Images
 * are allocated from a width, a height and a flag, filled through their pixel or raw data
 * pointers, passed to an operation and mostly compared as packed 32-bit values. ConvertImage and
 * CreateMipMap hand back new images that the caller owns. Bad input is answered in two ways: with
 * a quiet false or null, sometimes with a trace message, or with a fatal error whose text
 * FatalMessageOf returns.
 */
#include "shared/renderanim/image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "shared/renderanim/imageconvert.h"
#include "support/fatalmessage.h"
#include "support/tracecapture.h"

namespace
{
using testsupport::FatalMessageOf;
using Colour = Math::Colour;

// Splits the value from the low byte up, so 0x80FF4010 becomes {0x10, 0x40, 0xFF, 0x80}, with
// alpha last. The colour's Packed() gives the value back.
constexpr Colour Argb(uint32_t v)
{
    return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
            static_cast<uint8_t>(v >> 24)};
}

// Pixels are listed row by row. A list shorter than width * height leaves the rest at zero,
// because Allocate is called with the flag set; a longer list would write past the buffer.
std::unique_ptr<Image_RGBA32> Rgba(uint32_t width, uint32_t height,
                                   const std::vector<uint32_t>& pixels)
{
    auto image = std::make_unique<Image_RGBA32>();
    image->Allocate(width, height, true);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        image->GetPixels()[i] = Argb(pixels[i]);
    }
    return image;
}

std::vector<uint32_t> Packed(const Image& image)
{
    const auto& rgba = static_cast<const Image_RGBA32&>(image);
    std::vector<uint32_t> out;
    for (size_t i = 0; i < size_t{image.GetWidth()} * image.GetHeight(); ++i)
    {
        out.push_back(rgba.GetPixels()[i].Packed());
    }
    return out;
}

// Takes ownership of a raw result. The cast is not checked, so T must match the kind that was
// requested or be Image itself.
template <class T>
std::unique_ptr<T> Own(Image* image)
{
    return std::unique_ptr<T>(static_cast<T*>(image));
}
}  // namespace

TEST(Image, CreateImageMakesEveryKindWithItsElementSize)
{
    const std::vector<std::pair<int32_t, uint32_t>> kinds = {
        {IMAGETYPE_RGBA32, 4},  {IMAGETYPE_L8, 1},       {IMAGETYPE_PAL8, 1},
        {IMAGETYPE_FLOAT32, 4}, {IMAGETYPE_VECTOR2F, 8}, {IMAGETYPE_VECTOR4F, 16},
        {IMAGETYPE_RGB565, 2},  {IMAGETYPE_ARGB1555, 2}, {IMAGETYPE_ARGB4444, 2},
        {IMAGETYPE_RGB888, 3},
    };
    for (const auto& [kind, bytes] : kinds)
    {
        SCOPED_TRACE(kind);
        const std::unique_ptr<Image> image(CreateImage(kind));
        EXPECT_EQ(image->GetType(), kind);
        EXPECT_EQ(image->GetData(), nullptr);
        image->Allocate(3, 5, true);
        EXPECT_EQ(image->GetDataSize(), 15 * bytes);
        ASSERT_NE(image->GetData(), nullptr);
        EXPECT_EQ(image->GetData()[15 * bytes - 1], 0);
    }
    for (const int32_t bad : {3, 15, -1})
    {
        EXPECT_NE(
            FatalMessageOf([bad] { delete CreateImage(bad); }).find("Invalid image type specified"),
            std::string::npos)
            << bad;
    }
}

TEST(Image, PixelmapAllocateKeepsOrReplacesItsBuffer)
{
    Image_L8 image;
    image.Allocate(0, 5, true);
    EXPECT_EQ(image.GetData(), nullptr);
    EXPECT_EQ(image.GetDataSize(), 0u);

    image.Allocate(4, 4, false);
    image.GetPixels()[0] = 7;
    const uint8_t* first = image.GetData();
    image.Allocate(2, 2, false);  // smaller, flag false: kept, contents too
    EXPECT_EQ(image.GetData(), first);
    EXPECT_EQ(image.GetPixels()[0], 7);
    EXPECT_EQ(image.GetDataSize(), 4u);
    EXPECT_EQ(image.GetWidth(), 2u);
    image.Allocate(3, 1, false);  // 3 pixels, fewer than the 4 allocated: kept
    EXPECT_EQ(image.GetData(), first);
    image.Allocate(2, 1, true);  // smaller with the flag: replaced, zeroed
    EXPECT_EQ(image.GetAllocatedCount(), 2u);
    EXPECT_EQ(image.GetPixels()[0], 0);
    image.Allocate(8, 8, false);  // larger: replaced
    EXPECT_EQ(image.GetDataSize(), 64u);
    // The flag was false for this allocation, yet the last pixel is expected to be 0: a larger
    // replacement buffer is zeroed as well.
    EXPECT_EQ(image.GetPixels()[63], 0);
}

TEST(Image, ChunkmapHoldsAtLeastOneBlockAndKeepsLongerArrays)
{
    struct Case
    {
        uint32_t width, height;
        size_t blocks;
    };
    // The counts take whole 4 x 4 blocks along each side, with at least one: 9 x 13 gives 2 * 3 =
    // 6, and 2 x 2 gives 1.
    for (const Case c : {Case{2, 2, 1}, Case{1, 1, 1}, Case{8, 4, 2}, Case{9, 13, 6}})
    {
        Image_DXT5 image;
        image.Allocate(c.width, c.height, true);
        EXPECT_EQ(image.GetBlockCount(), c.blocks) << c.width << "x" << c.height;
        EXPECT_EQ(image.GetDataSize(), c.blocks * 16);
        EXPECT_EQ(image.GetWidth(), c.width);
    }
    Image_DXT1 image;
    image.Allocate(8, 8, true);
    image.Allocate(4, 4, false);
    // The block count reports the array that is held, still 4 blocks from 8 x 8, while the data
    // size reports what 4 x 4 uses: one DXT1 block of 8 bytes.
    EXPECT_EQ(image.GetBlockCount(), 4u);
    EXPECT_EQ(image.GetDataSize(), 8u);
    image.Allocate(4, 4, true);
    EXPECT_EQ(image.GetBlockCount(), 1u);

    testsupport::TraceCapture trace("Blt function not supported in Chunkmap images");
    Image_DXT1 other;
    EXPECT_FALSE(image.Blt(other, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(trace.Count(), 1u);
}

TEST(Image, BltCopiesRectanglesOfTheSameKindOnly)
{
    const auto source = Rgba(2, 2, {1, 2, 3, 4});
    auto target = Rgba(3, 3, std::vector<uint32_t>(9, 9));
    EXPECT_TRUE(target->Blt(*source, 0, 0, 1, 1, 0, 0));  // 0 x 0: the whole source
    EXPECT_EQ(Packed(*target), (std::vector<uint32_t>{9, 9, 9, 9, 1, 2, 9, 3, 4}));
    // The arguments run source x and y, target x and y, width, height. Source column 1, the values
    // 2 and 4, lands in target column 0, rows 0 and 1.
    EXPECT_TRUE(target->Blt(*source, 1, 0, 0, 0, 1, 2));
    EXPECT_EQ(Packed(*target), (std::vector<uint32_t>{2, 9, 9, 4, 1, 2, 9, 3, 4}));

    const std::vector<uint32_t> before = Packed(*target);
    struct Case
    {
        uint32_t sx, sy, dx, dy, w, h;
    };
    // The first four rectangles leave the source or the target by one pixel, on the right or at
    // the bottom. The last would pass a check that adds in 32 bits, since 0xFFFFFFFF + 2 wraps to
    // 1.
    for (const Case c : {Case{1, 0, 0, 0, 2, 1}, Case{0, 1, 0, 0, 1, 2}, Case{0, 0, 2, 0, 2, 1},
                         Case{0, 0, 0, 2, 1, 2}, Case{0xFFFFFFFFu, 0, 0, 0, 2, 1}})
    {
        EXPECT_FALSE(target->Blt(*source, c.sx, c.sy, c.dx, c.dy, c.w, c.h));
    }
    Image_RGBA32 empty;
    empty.Allocate(0, 5, true);
    auto column = Rgba(0, 5, {});
    EXPECT_TRUE(column->Blt(empty, 0, 0, 0, 0, 0, 0));

    testsupport::TraceCapture trace("Can only Blt images of same type");
    Image_L8 grey;
    grey.Allocate(2, 2, true);
    EXPECT_FALSE(target->Blt(grey, 0, 0, 0, 0, 0, 0));
    EXPECT_EQ(trace.Count(), 1u);
    // Covers the refused rectangles and the refused kind together: a refusal must not leave a
    // partial copy behind.
    EXPECT_EQ(Packed(*target), before);
}

TEST(Image, ConvertImageBetweenKinds)
{
    const auto rgba = Rgba(2, 1, {0x80FF4010, 0x01020304});

    const auto rgb = Own<Image_RGB888>(ConvertImage(IMAGETYPE_RGB888, *rgba));
    EXPECT_EQ(rgb->GetDataSize(), 6u);
    EXPECT_EQ(std::vector<uint8_t>(rgb->GetData(), rgb->GetData() + 6),
              (std::vector<uint8_t>{0xFF, 0x40, 0x10, 0x02, 0x03, 0x04}));
    EXPECT_EQ(Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, *rgb))),
              (std::vector<uint32_t>{0xFFFF4010, 0xFF020304}));

    const auto argb = Own<Image_ARGB4444>(ConvertImage(IMAGETYPE_ARGB4444, *rgba));
    // Each channel keeps its high four bits: 0x80, 0xFF, 0x40, 0x10 become 8, F, 4, 1. In the
    // second pixel each byte is below 0x10, so the result is 0.
    EXPECT_EQ(argb->GetPixels()[0].bits, 0x8F41);
    EXPECT_EQ(argb->GetPixels()[1].bits, 0x0000);

    Image_L8 grey;
    grey.Allocate(2, 1, true);
    grey.GetPixels()[0] = 0x7F;
    EXPECT_EQ(Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, grey))),
              (std::vector<uint32_t>{0xFF7F7F7F, 0xFF000000}));

    Image_Palette palette;
    palette.Allocate(2, 1, true);
    palette.GetPixels()[0] = 5;
    palette.GetPalette()[5] = Argb(0x11223344);
    // No pixel uses entry 255; it lets the 1024-byte comparison below notice a copy that stops
    // short of the last of the 256 four-byte entries. The second pixel keeps index 0.
    palette.GetPalette()[255] = Argb(0xAABBCCDD);
    EXPECT_EQ(Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, palette))),
              (std::vector<uint32_t>{0x11223344, palette.GetPalette()[0].Packed()}));
    const auto copy = Own<Image_Palette>(ConvertImage(IMAGETYPE_PAL8, palette));
    EXPECT_EQ(copy->GetPixels()[0], 5);
    EXPECT_EQ(std::memcmp(copy->GetPalette(), palette.GetPalette(), 1024), 0);
    // L8 receives the raw index 5, not the brightness of the colour behind it.
    const auto indices = Own<Image_L8>(ConvertImage(IMAGETYPE_L8, palette));
    EXPECT_EQ(indices->GetPixels()[0], 5);

    // Quiet refusals, then the fatal ones.
    EXPECT_EQ(ConvertImage(IMAGETYPE_L8, *rgba), nullptr);
    EXPECT_EQ(ConvertImage(IMAGETYPE_PAL8, grey), nullptr);
    Image_RGB565 sixteen;
    Image_Float32 floats;
    // Neither sixteen nor floats was allocated, so their refusals have to come from the type
    // alone.
    EXPECT_NE(FatalMessageOf([&] { delete ConvertImage(IMAGETYPE_RGBA32, sixteen); }).find("TBD"),
              std::string::npos);
    for (const auto& [target, source] :
         std::vector<std::pair<int32_t, const Image*>>{{IMAGETYPE_RGBA32, &floats},
                                                       {IMAGETYPE_RGB888, &grey},
                                                       {IMAGETYPE_ARGB4444, &grey},
                                                       {IMAGETYPE_FLOAT32, rgba.get()}})
    {
        EXPECT_NE(FatalMessageOf([&] { delete ConvertImage(target, *source); })
                      .find("Conversion not handled"),
                  std::string::npos)
            << target;
    }
}

TEST(Image, DecodesS3TCBlocks)
{
    // DXT1, four colours: pure red and pure blue, indices 0, 1, 2, 3 along the first row.
    Image_DXT1 dxt1;
    dxt1.Allocate(4, 4, true);
    // The two colours are stored low byte first: 0xF800 is red and 0x001F is blue. The first is
    // larger, which selects four colours. 0xE4 is 11 10 01 00 in binary and is read from the low
    // bits up, giving 0, 1, 2, 3.
    const uint8_t fourColour[8] = {0x00, 0xF8, 0x1F, 0x00, 0xE4, 0, 0, 0};
    std::memcpy(dxt1.GetData(), fourColour, 8);
    std::vector<uint32_t> decoded = Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, dxt1)));
    // Five-bit channels are shifted up without filling the low bits, so 31 becomes 248 (0xF8), not
    // 255.
    EXPECT_EQ(decoded[0], 0xFFF80000u);
    EXPECT_EQ(decoded[1], 0xFF0000F8u);
    EXPECT_EQ(decoded[2], 0xFFA60051u);  // trunc(248 - 248 * 0.33), trunc(248 * 0.33)
    EXPECT_EQ(decoded[3], 0xFF5400A3u);  // trunc(248 - 248 * 0.66), trunc(248 * 0.66)
    EXPECT_EQ(decoded[4], 0xFFF80000u);

    // Equal colours: three-colour mode, index 3 transparent black, index 2 the midpoint.
    const uint8_t threeColour[8] = {0xE0, 0x07, 0xE0, 0x07, 0x0E, 0, 0, 0};
    std::memcpy(dxt1.GetData(), threeColour, 8);
    decoded = Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, dxt1)));
    // 0x0E holds the indices 2, 3, 0, 0, so pixel 0 shows the midpoint of two equal greens and
    // pixel 1 the transparent entry. Six-bit green 63 becomes 252 (0xFC).
    EXPECT_EQ(decoded[0], 0xFF00FC00u);
    EXPECT_EQ(decoded[1], 0x00000000u);
    EXPECT_EQ(decoded[2], 0xFF00FC00u);

    // DXT3 of 2 x 2: explicit alphas of the first two rows, the rest of the block skipped.
    Image_DXT3 dxt3;
    dxt3.Allocate(2, 2, true);
    const uint8_t explicitAlpha[16] = {0x21, 0xFF, 0x43, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                       0x00, 0xF8, 0x00, 0xF8, 0,    0,    0,    0};
    std::memcpy(dxt3.GetData(), explicitAlpha, 16);
    decoded = Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, dxt3)));
    // Alpha nibbles are read low first, 0x21 giving 1 then 2, and moved to the high half: 0x10 and
    // 0x20. The second row starts at byte 2, where 0x43 gives 0x30 and 0x40.
    EXPECT_EQ(decoded, (std::vector<uint32_t>{0x10F80000, 0x20F80000, 0x30F80000, 0x40F80000}));

    // DXT5: both alpha modes.
    Image_DXT5 dxt5;
    dxt5.Allocate(4, 1, true);
    // a0 = 200 > a1 = 60: indices 0, 1, 2, 7 on the first row.
    const uint8_t eightAlphas[16] = {200,  60,   0x88, 0x0E, 0, 0, 0, 0,
                                     0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::memcpy(dxt5.GetData(), eightAlphas, 16);
    decoded = Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, dxt5)));
    // Three-bit indices are taken from the low bits of 0x0E88 upwards. Index 2 is (6 * 200 + 60) /
    // 7 = 180 (0xB4) and index 7 is (200 + 6 * 60) / 7 = 80 (0x50).
    EXPECT_EQ(decoded, (std::vector<uint32_t>{0xC8F80000, 0x3CF80000, 0xB4F80000, 0x50F80000}));
    // a0 = 10 <= a1 = 60: indices 2, 5, 6, 7.
    const uint8_t sixAlphas[16] = {10,   60,   0xAA, 0x0F, 0, 0, 0, 0,
                                   0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0};
    std::memcpy(dxt5.GetData(), sixAlphas, 16);
    decoded = Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, dxt5)));
    // Index 2 is (4 * 10 + 60) / 5 = 20 (0x14) and index 5 is (10 + 4 * 60) / 5 = 50 (0x32). In
    // this mode 6 and 7 stand for alpha 0 and 255.
    EXPECT_EQ(decoded, (std::vector<uint32_t>{0x14F80000, 0x32F80000, 0x00F80000, 0xFFF80000}));
}

TEST(Image, QuantizeToPaletteReproducesFewColoursExactly)
{
    const auto source = Rgba(2, 2, {0xFF0000FF, 0xFF00FF00, 0xFF0000FF, 0x80FF0000});
    Image_Palette palette;
    QuantizeToPalette(*source, palette, 256);
    ASSERT_EQ(palette.GetWidth(), 2u);
    std::vector<uint32_t> entries;
    for (int i = 0; i < 3; ++i)
    {
        entries.push_back(palette.GetPalette()[i].Packed());
    }
    // The test leaves the order of the palette entries open, so they are sorted before comparing.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<uint32_t>{0x80FF0000, 0xFF0000FF, 0xFF00FF00}));
    EXPECT_EQ(palette.GetPalette()[3].Packed(), 0u);  // not written
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(palette.GetPalette()[palette.GetPixels()[i]], source->GetPixels()[i]) << i;
    }
    EXPECT_EQ(palette.GetPixels()[0], palette.GetPixels()[2]);
    EXPECT_EQ(Packed(*Own<Image>(ConvertImage(IMAGETYPE_RGBA32, palette))), Packed(*source));

    // More colours than entries: every pixel still maps into a box that holds it.
    std::vector<uint32_t> ramp;
    for (uint32_t i = 0; i < 600; ++i)
    {
        // The product stays below 0xFFFFFF (599 * 7919 = 4743481), so the modulo changes nothing
        // and the 600 colours all differ.
        ramp.push_back(0xFF000000u | (i * 7919u) % 0xFFFFFFu);
    }
    const auto many = Rgba(600, 1, ramp);
    Image_Palette reduced;
    QuantizeToPalette(*many, reduced, 16);
    for (int i = 0; i < 600; ++i)
    {
        EXPECT_LT(reduced.GetPixels()[i], 16) << i;
    }

    Image_Palette empty;
    QuantizeToPalette(Image_RGBA32{}, empty, 256);
    EXPECT_EQ(empty.GetDataSize(), 0u);
}

TEST(Image, MipLevels)
{
    std::vector<uint32_t> pixels(24);
    for (uint32_t i = 0; i < 24; ++i)
    {
        // The largest byte is 4 * 23 = 92, so no byte carries into its neighbour.
        pixels[i] = 0x04040404u * i;
    }
    const auto even = Rgba(4, 6, pixels);
    const auto mip = Own<Image>(CreateMipMap(*even));
    ASSERT_EQ(mip->GetWidth(), 2u);
    ASSERT_EQ(mip->GetHeight(), 3u);
    // (0 + 1 + 4 + 5) * 4 / 4 = 10 per byte.
    EXPECT_EQ(Packed(*mip)[0], 0x0A0A0A0Au);

    EXPECT_NE(FatalMessageOf([] { delete CreateMipMap(*Rgba(5, 4, std::vector<uint32_t>(20))); })
                  .find("CreateMipMap only handles images with even width & height"),
              std::string::npos);
    testsupport::TraceCapture trace("CreateMipMap: Unsupported image type");
    Image_L8 grey;
    grey.Allocate(2, 2, true);
    EXPECT_EQ(CreateMipMap(grey), nullptr);
    EXPECT_EQ(trace.Count(), 1u);

    // In place on 5 x 3: row pairs averaged, odd column and odd row counted twice.
    auto odd = Rgba(5, 3,
                    {0x00, 0x04, 0x08, 0x0C, 0x10,  //
                     0x14, 0x18, 0x1C, 0x20, 0x24,  //
                     0x28, 0x2C, 0x30, 0x34, 0x38});
    const uint8_t* buffer = odd->GetData();
    // Odd sides round up, 5 x 3 to 3 x 2. The first result is (0x00 + 0x04 + 0x14 + 0x18) / 4 =
    // 0x0C, and the corner 0x38 is averaged with itself. Source and result share one buffer, so a
    // pixel must not be overwritten before its last read.
    CreateMipMapInPlace(*odd);
    EXPECT_EQ(odd->GetData(), buffer);
    ASSERT_EQ(odd->GetWidth(), 3u);
    ASSERT_EQ(odd->GetHeight(), 2u);
    EXPECT_EQ(odd->GetDataSize(), 24u);
    EXPECT_EQ(Packed(*odd),
              (std::vector<uint32_t>{0x0C, 0x14, (0x10 * 2 + 0x24 * 2) >> 2, 0x2A, 0x32, 0x38}));
    EXPECT_NE(FatalMessageOf([&] { CreateMipMapInPlace(grey); })
                  .find("CreateMipMap only handles IMAGETYPE_RGBA32"),
              std::string::npos);

    // Palette form: averaged colours map to the nearest entry, the lowest index on ties.
    Image_Palette palette;
    palette.Allocate(2, 2, true);
    palette.GetPalette()[1] = Argb(0xFF000000);
    palette.GetPalette()[2] = Argb(0xFFFFFFFF);
    palette.GetPalette()[3] = Argb(0xFF7F7F7F);
    const uint8_t indices[4] = {1, 2, 1, 2};
    std::memcpy(palette.GetData(), indices, 4);
    const auto small = Own<Image_Palette>(CreateMipMap(palette));
    // Black and white average to 127 (0x7F) with alpha 0xFF, which is exactly entry 3.
    EXPECT_EQ(small->GetPixels()[0], 3);
    EXPECT_EQ(std::memcmp(small->GetPalette(), palette.GetPalette(), 1024), 0);

    Image_RGBA32 tooSmall;
    // The mip of a 4 x 6 image needs 2 x 3, so a width of 1 is too small although the height fits.
    tooSmall.Allocate(1, 3, true);
    EXPECT_NE(FatalMessageOf([&] { templateGenerateMipMip(tooSmall, *even); })
                  .find("Destination image is too small."),
              std::string::npos);
}

TEST(Image, FillSetsEveryPixel)
{
    auto image = Rgba(3, 2, {});
    Fill(*image, Argb(0x12345678));
    EXPECT_EQ(Packed(*image), std::vector<uint32_t>(6, 0x12345678));
    Image_L8 grey;
    // The L8 image has no buffer here, so the refusal rests on its type and not on its size.
    EXPECT_NE(
        FatalMessageOf([&] { Fill(grey, Argb(0)); }).find("Fill only handles IMAGETYPE_RGBA32"),
        std::string::npos);
}
