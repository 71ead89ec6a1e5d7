/*
 * Checks PNG encoding and decoding in memory, the writer that puts a picture on disk, and texture
 * loading from PNG and TGA files. Pixels makes patterns that go out through the encoder and come
 * back through the reader, while RawPNG has libpng write pictures in other colour types, depths
 * and sizes, so that the reader is not tested against its own encoder alone. Pixels are 32-bit
 * words with alpha in the top byte, then red, green and blue. The last test starts a device, loads
 * the same picture from both file formats and expects the same mip chain from each.
 */
#include "engine/prismel/pngfile.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/util/tgaio.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
// A pattern whose four channels step by different amounts, so that swapped channels or a mixed-up
// row show in a comparison. Pixel 0 is 0x10204080 and pixel 1 is 0x11234587. The arithmetic is
// unsigned, so larger pictures simply wrap round.
std::vector<uint32_t> Pixels(int32_t width, int32_t height)
{
    std::vector<uint32_t> pixels;
    for (int32_t i = 0; i < width * height; ++i)
    {
        pixels.push_back(static_cast<uint32_t>(i) * 0x01030507u + 0x10204080u);
    }
    return pixels;
}

// The write callback libpng calls with each piece of output. The pointer registered through
// png_set_write_fn comes back from png_get_io_ptr and must be a vector of bytes; pieces arrive in
// file order, so appending them builds the file.
void Append(png_structp png, png_bytep data, png_size_t size)
{
    auto& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + size);
}

// A PNG in a colour type and depth of the caller's choice, written by libpng itself from rows of
// raw samples.
std::vector<uint8_t> RawPNG(uint32_t width, uint32_t height, int colourType, int depth,
                            const std::vector<std::vector<uint8_t>>& rows, bool interlaced = false,
                            const std::vector<png_color>& palette = {},
                            const std::vector<png_byte>& transparency = {})
{
    std::vector<uint8_t> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports an error by jumping back to this point, where setjmp then returns non-zero.
    // Both structs are freed and an empty file is returned; ADD_FAILURE marks the test as failed
    // but does not stop it.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng refused the test picture";
        return {};
    }
    png_set_write_fn(png, &out, Append, nullptr);
    png_set_IHDR(png, info, width, height, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // The palette and its transparency must be set before png_write_info, which writes the chunks
    // that stand ahead of the picture data.
    if (!palette.empty())
    {
        png_set_PLTE(png, info, palette.data(), static_cast<int>(palette.size()));
    }
    // One alpha for each palette entry from the first; entries beyond the end of the list stay
    // opaque. The last argument is a transparent colour for pictures without a palette, which is
    // not needed here.
    if (!transparency.empty())
    {
        png_set_tRNS(png, info, transparency.data(), static_cast<int>(transparency.size()),
                     nullptr);
    }
    png_write_info(png, info);
    std::vector<png_bytep> pointers;
    for (const auto& row : rows)
    {
        // png_write_image takes non-const row pointers, hence the cast. It needs one pointer for
        // each of the height rows at once, because an interlaced picture is written in several
        // passes over them.
        pointers.push_back(const_cast<png_bytep>(row.data()));
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

TEST(PNGFileTest, EncodedPicturesDecodeToTheSamePixels)
{
    // Sizes that are not square, and a single column, would show width and height being exchanged.
    const int32_t sizes[][2] = {{1, 1}, {3, 5}, {64, 2}, {1, 40}};
    for (const auto& size : sizes)
    {
        const std::vector<uint32_t> pixels = Pixels(size[0], size[1]);
        const std::vector<uint8_t> file = pm::EncodePNG(pixels.data(), size[0], size[1]);
        ASSERT_FALSE(file.empty());
        const std::optional<pm::PNGImage> image = pm::ReadPNG(file.data(), file.size());
        ASSERT_TRUE(image.has_value()) << size[0] << " x " << size[1];
        EXPECT_EQ(image->width, size[0]);
        EXPECT_EQ(image->height, size[1]);
        EXPECT_EQ(image->pixels, pixels);
    }
    // The array holds one pixel, so a refused size has to be turned down before pixels are read. A
    // refusal is an empty vector.
    const uint32_t one = 0;
    EXPECT_TRUE(pm::EncodePNG(&one, 0, 1).empty());
    EXPECT_TRUE(pm::EncodePNG(&one, 1, pm::kMaxPNGSide + 1).empty());
    EXPECT_TRUE(pm::EncodePNG(nullptr, 1, 1).empty());
}

TEST(PNGFileTest, EveryColourTypeBecomesColourWithAlpha)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint32_t> expected;
    };
    // Expected words are alpha, red, green, blue. The 2-bit grey byte 0x1B is 00 01 10 11 in
    // binary, samples 0 to 3, which widen in steps of 0x55 to 0x00, 0x55, 0xAA and 0xFF. The
    // palette row is the indices 1 and 0: entry 1 is 40, 50, 60 and has no transparency, giving
    // 0xFF28323C; entry 0 takes alpha 0x7F, giving 0x7F0A141E.
    const Case cases[] = {
        {"8-bit grey",
         RawPNG(2, 1, PNG_COLOR_TYPE_GRAY, 8, {{0x00, 0x80}}),
         {0xFF000000, 0xFF808080}},
        {"grey with alpha",
         RawPNG(1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {{0x40, 0x20}}),
         {0x20404040}},
        {"2-bit grey",
         RawPNG(4, 1, PNG_COLOR_TYPE_GRAY, 2, {{0x1B}}),
         {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"16-bit colour",
         RawPNG(1, 1, PNG_COLOR_TYPE_RGB, 16, {{0x12, 0x00, 0x34, 0x00, 0x56, 0x00}}),
         {0xFF123456}},
        {"palette with transparency",
         RawPNG(2, 1, PNG_COLOR_TYPE_PALETTE, 8, {{1, 0}}, false, {{10, 20, 30}, {40, 50, 60}},
                {0x7F}),
         {0xFF28323C, 0x7F0A141E}},
        {"interlaced colour with alpha",
         RawPNG(3, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8,
                {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
                 {13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
                true),
         {0x04010203, 0x08050607, 0x0C090A0B, 0x100D0E0F, 0x14111213, 0x18151617}},
    };
    for (const Case& c : cases)
    {
        const std::optional<pm::PNGImage> image = pm::ReadPNG(c.file.data(), c.file.size());
        ASSERT_TRUE(image.has_value()) << c.what;
        EXPECT_EQ(image->pixels, c.expected) << c.what;
    }
}

TEST(PNGFileTest, BadFilesAreRefused)
{
    const std::vector<uint32_t> pixels = Pixels(8, 8);
    const std::vector<uint8_t> good = pm::EncodePNG(pixels.data(), 8, 8);
    // Tries each shorter length from nothing up to one byte less than the file, so even a cut
    // within the closing chunk has to be noticed.
    for (size_t size = 0; size < good.size(); ++size)
    {
        EXPECT_FALSE(pm::ReadPNG(good.data(), size).has_value()) << "cut at " << size;
    }
    std::vector<uint8_t> flipped = good;
    flipped[flipped.size() / 2] ^= 0x55;  // inside the picture data: its checksum fails
    EXPECT_FALSE(pm::ReadPNG(flipped.data(), flipped.size()).has_value());
    std::vector<uint8_t> signature = good;
    signature[1] = 'Q';
    EXPECT_FALSE(pm::ReadPNG(signature.data(), signature.size()).has_value());
    const std::vector<uint8_t> garbage(500, 0xA5);
    EXPECT_FALSE(pm::ReadPNG(garbage.data(), garbage.size()).has_value());
    EXPECT_FALSE(pm::ReadPNG(nullptr, 0).has_value());
    // A valid picture wider than the limit: one grey row of 8193 pixels.
    const std::vector<uint8_t> wide =
        RawPNG(pm::kMaxPNGSide + 1, 1, PNG_COLOR_TYPE_GRAY, 8, {std::vector<uint8_t>(8193, 9)});
    // RawPNG returns nothing when it fails, and an empty file would be refused too; this makes
    // sure the refusal below is about the width.
    ASSERT_FALSE(wide.empty());
    EXPECT_FALSE(pm::ReadPNG(wide.data(), wide.size()).has_value());
}

TEST(PNGFileTest, WritesReplaceTheFileWhole)
{
    testsupport::TempFolder folder;
    // The file exists with other content first, so the write has to replace it rather than create
    // it.
    const std::string path = folder.Write("picture.png", "old");
    const std::vector<uint32_t> pixels = Pixels(4, 3);
    ASSERT_TRUE(pm::WritePNG(path, pixels.data(), 4, 3));
    const std::string bytes = testsupport::ReadFile(path);
    const std::optional<pm::PNGImage> image =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->pixels, pixels);
    // A width of zero cannot be encoded, and the file already at the path has to survive that
    // failure.
    EXPECT_FALSE(pm::WritePNG(path, pixels.data(), 0, 3));
    EXPECT_EQ(testsupport::ReadFile(path), bytes) << "a refused write leaves the file";
    EXPECT_FALSE(pm::WritePNG(folder / "no/such/folder/picture.png", pixels.data(), 4, 3));
}

TEST(PNGFileTest, PicturesLoadAsColourTexturesWithTheirChain)
{
    pm::DeviceOptionList options;
    ASSERT_TRUE(pm::Device::InspectDevices(options));
    ASSERT_TRUE(pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options, 0));
    pm::Device& device = *pm::Device::Instance();
    testsupport::TempFolder folder;
    // 4 x 2: the left half's four pixels average to 0x80402010 (rounded), the right's to white.
    const std::vector<uint32_t> pixels = {0x80402010, 0x80402010, 0xFFFFFFFF, 0xFFFFFFFF,
                                          0x7F3F1F0F, 0x81412111, 0xFFFFFFFF, 0xFFFFFFFF};
    const std::string png = folder / "picture.png";
    ASSERT_TRUE(pm::WritePNG(png, pixels.data(), 4, 2));
    // The extension is in capitals, so the load below also covers a path that is not in lower
    // case.
    const std::string tga = folder / "picture.TGA";
    ASSERT_TRUE(TGAIO::Save(tga, 4, 2, 32, pixels.size() * 4, pixels.data()));
    for (const std::string& path : {png, tga})
    {
        const std::unique_ptr<pm::Texture> whole = device.LoadTexture(path.c_str(), 0, 0);
        ASSERT_NE(whole, nullptr) << path;
        EXPECT_EQ(whole->GetFormat().texelType, pm::Texture::kTexelColour32Alpha);
        // 4 x 2 halves to 2 x 1 and then to 1 x 1, three levels.
        ASSERT_EQ(whole->GetLayout().mipLevels, 3);
        const std::vector<uint8_t> top = whole->GetLevelBytes(0, 0);
        ASSERT_EQ(top.size(), 32u);
        EXPECT_EQ(std::memcmp(top.data(), pixels.data(), 32), 0) << path;
        const std::vector<uint8_t> half = whole->GetLevelBytes(0, 1);
        // The left alphas 0x80, 0x80, 0x7F and 0x81 add up to 0x200, a quarter of which is 0x80;
        // the other channels work out the same way.
        const uint32_t expectedHalf[] = {0x80402010, 0xFFFFFFFF};
        ASSERT_EQ(half.size(), 8u);
        EXPECT_EQ(std::memcmp(half.data(), expectedHalf, 8), 0) << path;

        // Asking for one level to be dropped makes the 2 x 1 level the top one, so its bytes must
        // equal level 1 of the whole texture and two levels remain.
        const std::unique_ptr<pm::Texture> dropped = device.LoadTexture(path.c_str(), 1, 0);
        ASSERT_NE(dropped, nullptr);
        EXPECT_EQ(dropped->GetFormat().width, 2);
        EXPECT_EQ(dropped->GetFormat().height, 1);
        EXPECT_EQ(dropped->GetLayout().mipLevels, 2);
        EXPECT_EQ(dropped->GetLevelBytes(0, 0), half) << path;
    }
    // The textures belong to the loop body and are gone by now, before the device stops.
    testsupport::StopTestDevice();
}
}  // namespace
