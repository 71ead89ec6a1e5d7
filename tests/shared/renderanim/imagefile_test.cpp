/*
 * Saves images as TGA, JPEG and PNG files in a temporary folder and checks the files by their
 * bytes, headers and decoded pixels. A gradient gives input with known values; TGA files are
 * loaded back by the code under test, while JPEG files are decoded by calling libjpeg directly.
 * Whether the JPEG library is loaded is state shared between tests, so the fixture resets it
 * before and after each one.
 */
#include "shared/renderanim/imagefile.h"

#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "engine/debug/fatalhandler.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/tgaio.h"
#include "shared/renderanim/imageconvert.h"
#include "support/contentcapture.h"
#include "support/tempfolder.h"

namespace
{
// Channels are stored blue, green, red, alpha: pixel (5, 3) gets blue 80, green 48, red 0xC0.
// Sides of up to 16 keep the ramps from wrapping, as 15 * 16 is 240.
std::unique_ptr<Image_RGBA32> Gradient(uint32_t width, uint32_t height, uint8_t alpha = 0x40)
{
    auto image = std::make_unique<Image_RGBA32>();
    image->Allocate(width, height, true);
    for (uint32_t y = 0; y < height; ++y)
    {
        for (uint32_t x = 0; x < width; ++x)
        {
            image->GetPixels()[y * width + x] = {static_cast<uint8_t>(x * 16),
                                                 static_cast<uint8_t>(y * 16), 0xC0, alpha};
        }
    }
    return image;
}

// A copy in a vector lets one EXPECT_EQ compare length and content together.
std::vector<uint8_t> DataOf(const Image& image)
{
    return {image.GetData(), image.GetData() + image.GetDataSize()};
}

// A JPEG file read back: its size, its components and sampling, and its pixels (RGB).
struct JpegFile
{
    // Stays false when the file cannot be opened and turns true only after the last row has been
    // read.
    bool ok = false;
    uint32_t width = 0, height = 0;
    int components = 0;
    int lumaSampling[2] = {};
    int chromaSampling[2] = {};
    std::vector<uint8_t> rgb;
};

JpegFile ReadJpeg(const std::string& path)
{
    JpegFile result;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        return result;
    }
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_decompress, which already reports
    // through it. The standard one ends the process on a fatal decoding error, so `ok` speaks only
    // of opening the file.
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    result.components = info.num_components;
    // The sampling factors are known once the header is read. Component 1 is read without a check,
    // so the file must have colour components.
    result.lumaSampling[0] = info.comp_info[0].h_samp_factor;
    result.lumaSampling[1] = info.comp_info[0].v_samp_factor;
    result.chromaSampling[0] = info.comp_info[1].h_samp_factor;
    result.chromaSampling[1] = info.comp_info[1].v_samp_factor;
    // Reading the header sets a default output colour space, so the choice of RGB has to come
    // after it and before decompression starts.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    // libjpeg fills in the output size when decompression starts, so the buffer cannot be sized
    // earlier.
    result.width = info.output_width;
    result.height = info.output_height;
    result.rgb.resize(size_t{result.width} * result.height * 3);
    // Each call reads one row and advances output_scanline, which also gives the row's place: with
    // a width of 16, row 2 starts at byte 2 * 16 * 3 = 96.
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = result.rgb.data() + size_t{info.output_scanline} * result.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    // The file is closed last because the decompressor still reads from it until it is finished.
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    std::fclose(file);
    result.ok = true;
    return result;
}

// Passing true to the reset makes the JPEG library available. The reset in TearDown matters to the
// test that passes false, whose failed load would otherwise be remembered by the next one. Each
// test gets its own fixture object and thus its own folder.
class ImageFile : public testing::Test
{
protected:
    void SetUp() override { ResetJpegLibraryForTest(true); }
    void TearDown() override { ResetJpegLibraryForTest(true); }

    testsupport::TempFolder m_folder;
};
}  // namespace

TEST_F(ImageFile, SaveImageFileChoosesTheWriterByExtension)
{
    const auto image = Gradient(4, 4);
    struct Case
    {
        const char* name;
        bool written;
        bool jpeg;
    };
    // Case does not matter and only the last extension counts, so "h.tga.png" becomes a PNG. An
    // unknown or absent extension, "jpeg" included, returns false and leaves no file behind.
    for (const Case c :
         {Case{"a.tga", true, false}, Case{"b.TGA", true, false}, Case{"c.JPG", true, true},
          Case{"d.jpg", true, true}, Case{"e.jpeg", false, false}, Case{"f.bmp", false, false},
          Case{"g", false, false}, Case{"h.tga.png", true, false}, Case{"i.PNG", true, false}})
    {
        SCOPED_TRACE(c.name);
        const std::string path = m_folder.File(c.name);
        EXPECT_EQ(SaveImageFile(path.c_str(), *image), c.written);
        EXPECT_EQ(std::filesystem::exists(path), c.written);
        if (c.written)
        {
            const std::string bytes = testsupport::ReadFile(path);
            // Guards the indexing below, and substr(1, 3), which throws if the string is empty.
            ASSERT_GE(bytes.size(), 2u);
            // The bytes are plain chars, which may be signed, so they are compared with char
            // literals and not with 0xFF.
            EXPECT_EQ(bytes[0] == '\xFF' && bytes[1] == '\xD8', c.jpeg);  // JPEG start marker
            EXPECT_EQ(bytes.substr(1, 3) == "PNG",
                      std::string(c.name).ends_with("PNG") || std::string(c.name).ends_with("png"));
        }
    }

    Image_L8 grey;
    grey.Allocate(2, 2, true);
    // The TGA path turns an 8-bit image down with a plain false, whereas SaveJPEGImage stops
    // fatally on the same kind.
    EXPECT_FALSE(SaveImageFile(m_folder.File("grey.tga").c_str(), grey));
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("grey.tga")));
}

TEST_F(ImageFile, TgaRoundTripsKeepPixelsAndBytes)
{
    const auto image = Gradient(5, 3);
    const std::string first = m_folder.File("first.tga");
    ASSERT_TRUE(SaveTGAImage(*image, first.c_str()));
    const std::unique_ptr<Image> loaded(LoadTGAImage(first.c_str()));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetType(), IMAGETYPE_RGBA32);
    EXPECT_STREQ(loaded->GetName(), first.c_str());
    EXPECT_EQ(DataOf(*loaded), DataOf(*image));
    const std::string second = m_folder.File("second.tga");
    ASSERT_TRUE(SaveTGAImage(*loaded, second.c_str()));
    EXPECT_EQ(testsupport::ReadFile(second), testsupport::ReadFile(first));

    // A 24-bit file keeps the colours of a red, green, blue image.
    Image_RGB888 rgb;
    rgb.Allocate(2, 1, true);
    rgb.GetPixels()[0] = {0x10, 0x20, 0x30};
    rgb.GetPixels()[1] = {0xFF, 0x00, 0x01};
    const std::string path24 = m_folder.File("rgb.tga");
    ASSERT_TRUE(SaveTGAImage(rgb, path24.c_str()));
    // Byte 16 of a TGA header is the number of bits per pixel.
    EXPECT_EQ(static_cast<uint8_t>(testsupport::ReadFile(path24)[16]), 24);
    const std::unique_ptr<Image> back(LoadTGAImage(path24.c_str()));
    ASSERT_NE(back, nullptr);
    const auto& rgba = static_cast<const Image_RGBA32&>(*back);
    // Loading widens the pixels to 32 bits with full alpha: 0x10, 0x20, 0x30 becomes 0xFF102030.
    EXPECT_EQ(rgba.GetPixels()[0].Packed(), 0xFF102030u);
    EXPECT_EQ(rgba.GetPixels()[1].Packed(), 0xFFFF0001u);
}

TEST_F(ImageFile, LoadingAMissingOrBadTgaLogsContentMissing)
{
    const std::string bad = m_folder.Write("bad.tga", "not a picture at all");
    for (const std::string& path : {m_folder.File("missing.tga"), bad})
    {
        // A new capture for each path starts the count at zero, so exactly one line per failed
        // load is expected.
        testsupport::ContentCapture content;
        EXPECT_EQ(LoadTGAImage(path.c_str()), nullptr);
        ASSERT_EQ(content.Count(), 1u) << path;
        EXPECT_NE(content.Lines()[0].find("[13] " + path + ": Content Missing!"), std::string::npos)
            << content.Lines()[0];
    }
}

TEST_F(ImageFile, FramesAreWrittenTopRowFirst)
{
    // Frames come bottom row first.
    const Image32 frame{1, 2, {0xFF000001, 0xFF000002}};
    const std::string path = m_folder.File("frame.tga");
    ASSERT_TRUE(SaveImageFile(path, frame));
    // The file must hold the encoder's output unchanged.
    const std::vector<uint8_t> encoded = EncodeTGA(frame);
    EXPECT_EQ(testsupport::ReadFile(path), std::string(encoded.begin(), encoded.end()));
    const std::unique_ptr<Image> loaded(LoadTGAImage(path.c_str()));
    ASSERT_NE(loaded, nullptr);
    // The frame's second value belongs to its top row, so it has to come out as the image's first
    // pixel.
    EXPECT_EQ(static_cast<const Image_RGBA32&>(*loaded).GetPixels()[0].Packed(), 0xFF000002u);
    // PNG files too hold the top row first.
    ASSERT_TRUE(SaveImageFile(m_folder.File("frame.png"), frame));
    const std::string png = testsupport::ReadFile(m_folder.File("frame.png"));
    const std::optional<pm::PNGImage> decoded =
        pm::ReadPNG(reinterpret_cast<const uint8_t*>(png.data()), png.size());
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->pixels, (std::vector<uint32_t>{0xFF000002, 0xFF000001}));
    // A frame without pixels is refused.
    EXPECT_FALSE(SaveImageFile(m_folder.File("empty.tga"), Image32{}));
}

TEST_F(ImageFile, JpegDropsAlphaAtFullQualityWithHalvedChroma)
{
    const auto image = Gradient(16, 8);
    const std::string path = m_folder.File("shot.jpg");
    ASSERT_TRUE(SaveJPEGImage(path.c_str(), *image));
    const JpegFile jpeg = ReadJpeg(path);
    ASSERT_TRUE(jpeg.ok);
    EXPECT_EQ(jpeg.width, 16u);
    EXPECT_EQ(jpeg.height, 8u);
    EXPECT_EQ(jpeg.components, 3);
    // Luma factors of 2 x 2 against 1 x 1 mean that one chroma sample serves a square of four
    // pixels.
    EXPECT_EQ(jpeg.lumaSampling[0], 2);
    EXPECT_EQ(jpeg.lumaSampling[1], 2);
    EXPECT_EQ(jpeg.chromaSampling[0], 1);
    EXPECT_EQ(jpeg.chromaSampling[1], 1);
    // Red is 0xC0 everywhere; green grows down the rows. Close, as the chroma is halved.
    for (uint32_t y = 0; y < 8; ++y)
    {
        // Looks at column 5 of each row; row 2 is read at byte 96 + 15 = 111.
        const uint8_t* pixel = jpeg.rgb.data() + size_t{y} * 16 * 3 + 5 * 3;
        EXPECT_NEAR(pixel[0], 0xC0, 12) << y;
        EXPECT_NEAR(pixel[1], y * 16, 12) << y;
    }

    // A 32-bit picture gives the very bytes of its 24-bit conversion.
    const std::unique_ptr<Image> converted(ConvertImage(IMAGETYPE_RGB888, *image));
    ASSERT_NE(converted, nullptr);
    const std::string convertedPath = m_folder.File("converted.jpg");
    ASSERT_TRUE(SaveJPEGImage(convertedPath.c_str(), *converted));
    EXPECT_EQ(testsupport::ReadFile(convertedPath), testsupport::ReadFile(path));

    Image_RGB888 rgb;
    rgb.Allocate(8, 8, true);
    ASSERT_TRUE(SaveJPEGImage(m_folder.File("rgb.jpg").c_str(), rgb));
    // Saving does not create missing parent folders.
    EXPECT_FALSE(SaveJPEGImage(m_folder.File("no/such/folder/x.jpg").c_str(), rgb));
    Image_L8 grey;
    grey.Allocate(2, 2, true);
    // While this object lives, a fatal stop throws FatalException and does not end the process, so
    // the message can be checked.
    dbFatal::ScopedThrowingHandler fatal;
    try
    {
        SaveJPEGImage(m_folder.File("grey.jpg").c_str(), grey);
        ADD_FAILURE() << "no fatal stop";
    }
    catch (const dbFatal::FatalException& e)
    {
        EXPECT_NE(std::string(e.what()).find("Conversion not handled"), std::string::npos);
    }
}

TEST_F(ImageFile, AnAbsentJpegLibraryIsTriedOnce)
{
    ResetJpegLibraryForTest(false);
    // This is the SSE control and status register, holding rounding and exception settings. The
    // failed saves must leave it unchanged.
    const unsigned controlBefore = _mm_getcsr();
    const auto image = Gradient(4, 4);
    // Three saves and the direct load below ask four times, yet only one attempt is counted: the
    // failure is remembered.
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(SaveImageFile(m_folder.File("x.jpg").c_str(), *image));
    }
    EXPECT_FALSE(LoadJpegLibrary());
    EXPECT_EQ(GetJpegLibraryLoadAttempts(), 1);
    EXPECT_EQ(_mm_getcsr(), controlBefore);
    EXPECT_FALSE(std::filesystem::exists(m_folder.File("x.jpg")));

    // The reset clears the remembered failure and the count, so the save makes one new attempt and
    // the following load reuses its result.
    ResetJpegLibraryForTest(true);
    EXPECT_TRUE(SaveImageFile(m_folder.File("y.jpg").c_str(), *image));
    EXPECT_TRUE(LoadJpegLibrary());
    EXPECT_EQ(GetJpegLibraryLoadAttempts(), 1);
}
