/*
 * These tests send images of several kinds through TextureBuilder into managed textures and check
 * the bytes that arrive, then read textures back as images. Creating a texture from an image may
 * first halve it by the levels set for its folder, while updating an existing texture converts or
 * copies the pixels according to image kind and texel type. The fixture installs the folder
 * settings before each of its tests, and its helpers make textures and read their first texel.
 * Block-compressed data has its own path: it is copied whole in both directions and turned into
 * colours just by DecompressTexture. The last two tests do without the fixture because they
 * control the device themselves.
 */
#include "shared/renderanim/texturebuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/gl/glheaders.h"
#include "shared/renderanim/textureconfig.h"
#include "support/contentcapture.h"
#include "support/tracecapture.h"
#include "texturetestsupport.h"

namespace
{
using pm::Texture;
using ra::TextureBuilder;
using texturetest::SolidImage;

// "builder" drops 2 levels for names of any type, whatever their suffix says.
constexpr const char* kConfig = R"(
MipLevels_NumConfig = 1
MipLevels = {
    { directory = "builder", maxDropLevels = { {5}, {5}, {5}, {5}, {5}, {5}, {2} } },
}
)";

class TextureBuilderTest : public texturetest::TextureFixture
{
protected:
    // The base fixture is set up first and the configuration is applied after it, so each test
    // here begins with the drop levels of kConfig.
    void SetUp() override
    {
        TextureFixture::SetUp();
        UseConfig(kConfig);
    }

    // Texel types are plain numbers. As used below, 0 and 1 hold four colour bytes, 2 one grey
    // byte, 4 one float, 6 four floats, 7 DXT1 blocks and 9 DXT5 blocks. A device must be running,
    // since it creates the texture.
    static std::unique_ptr<Texture> Make(int32_t width, int32_t height, Texture::TexelType type,
                                         uint8_t mipFlag = 0)
    {
        Texture::Format format;
        format.width = width;
        format.height = height;
        format.texelType = type;
        format.mipFlag = mipFlag;
        return pm::Device::Instance()->CreateTexture(format, "made", Texture::kUsageManaged);
    }
    // The first texel of the top level as bytes.
    static std::vector<uint8_t> FirstTexel(const Texture& texture, size_t bytes)
    {
        // Held in a local because both iterators must come from the same vector. The caller must
        // not ask for more bytes than the level has.
        const std::vector<uint8_t> level = texture.GetBytes();
        return {level.begin(), level.begin() + static_cast<std::ptrdiff_t>(bytes)};
    }
};

TEST_F(TextureBuilderTest, ImageToTextureDropsConfiguredLevels)
{
    struct Case
    {
        const char* name;
        uint32_t width, height;
        // When set, the drop may work in the caller's own image, which is then smaller afterwards;
        // otherwise the image keeps its size.
        bool shrink;
        int32_t textureWidth, textureHeight;
        uint32_t imageWidth, imageHeight;  // the caller's image afterwards
    };
    // Two levels halve 512 to 256 and then 128. For 5 x 3 the first halving rounds down to 2 x 1,
    // and the side of 1 ends the drop after one level.
    const Case cases[] = {
        {"TexTest:builder/stone_dif", 512, 512, false, 128, 128, 512, 512},
        {"TexTest:builder/stone", 512, 512, true, 128, 128, 128, 128},
        {"TexTest:other/stone", 512, 512, false, 512, 512, 512, 512},
        {"TexTest:builder/odd", 5, 3, false, 2, 1, 5, 3},  // odd sides work on a copy
        {"TexTest:builder/thin", 8, 2, true, 4, 1, 4, 1},  // stops at a side of 1
    };
    for (const Case& c : cases)
    {
        // Made anew for each case, since a shrinking case changes its image.
        auto image = SolidImage(c.width, c.height, 0xFF224466, c.name);
        std::unique_ptr<Texture> texture = TextureBuilder::Image2Texture(*image, 1, c.shrink, 1);
        ASSERT_NE(texture, nullptr) << c.name;
        EXPECT_EQ(texture->GetFormat().width, c.textureWidth) << c.name;
        EXPECT_EQ(texture->GetFormat().height, c.textureHeight) << c.name;
        EXPECT_EQ(texture->GetName(), c.name);
        EXPECT_EQ(image->GetWidth(), c.imageWidth) << c.name;
        EXPECT_EQ(image->GetHeight(), c.imageHeight) << c.name;
        // The packed value has alpha in its top byte, so in memory the order is blue, green, red,
        // alpha. A solid colour stays the same however texels are averaged.
        EXPECT_EQ(FirstTexel(*texture, 4), (std::vector<uint8_t>{0x66, 0x44, 0x22, 0xFF}))
            << c.name;
    }
}

TEST_F(TextureBuilderTest, OtherKindsAreConvertedForTheDrop)
{
    auto grey = std::make_unique<Image_L8>();
    grey->Allocate(16, 16, true);
    std::memset(grey->GetData(), 0x80, grey->GetDataSize());
    grey->SetName("TexTest:builder/grey");
    // The capture must exist before the call, as it counts the messages sent during its life.
    testsupport::TraceCapture trace("Creating temporary image");
    std::unique_ptr<Texture> texture = TextureBuilder::Image2Texture(*grey, 1, false, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetFormat().width, 4);
    EXPECT_EQ(FirstTexel(*texture, 4), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0xFF}));
    // One temporary image serves both dropped levels; a count of 2 would mean a conversion for
    // each level.
    EXPECT_EQ(trace.Count(), 1u);
    EXPECT_EQ(grey->GetWidth(), 16u);
}

TEST_F(TextureBuilderTest, UnnamedImagesGiveTheFixedName)
{
    // No name is passed, so the texture falls back to a fixed text that still tells where it was
    // made.
    auto image = SolidImage(4, 4, 0xFF000000);
    std::unique_ptr<Texture> texture = TextureBuilder::Image2Texture(*image, 1, false, 1);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetName(), "unnamed ra::TextureBuilder::Image2Texture texture");
}

TEST_F(TextureBuilderTest, RegionsOutsideTheLevelOrImageAreRefusedUnlocked)
{
    std::unique_ptr<Texture> texture = Make(8, 8, 1);
    auto image = SolidImage(8, 8, 0xFFFFFFFF);
    struct Case
    {
        const char* what;
        // The order is x, width, y, height, unlike the region, which lists x, y, z before width,
        // height, depth and then the mip level.
        TextureBuilder::SourceRect source;
        Texture::Region region;
    };
    // Each row breaks one limit: the first reaches 6 + 4 = 10 in a level 8 wide, and the third
    // asks for 8 x 8 in level 1, which is 4 x 4. A check on the start alone would miss most of
    // these.
    const Case cases[] = {
        {"x + width beyond the level", {0, 4, 0, 4}, {6, 0, 0, 4, 4, 1, 0, 0, -1}},
        {"x at the level's edge", {0, 1, 0, 1}, {8, 0, 0, 1, 1, 1, 0, 0, -1}},
        {"beyond a smaller mip", {0, 8, 0, 8}, {0, 0, 0, 8, 8, 1, 1, 0, -1}},
        {"depth beyond", {0, 4, 0, 4}, {0, 0, 0, 4, 4, 2, 0, 0, -1}},
        {"negative x", {0, 4, 0, 4}, {-1, 0, 0, 4, 4, 1, 0, 0, -1}},
        {"source beyond the image", {6, 4, 0, 4}, {0, 0, 0, 4, 4, 1, 0, 0, -1}},
        {"source rows beyond the image", {0, 4, 6, 4}, {0, 0, 0, 4, 4, 1, 0, 0, -1}},
    };
    testsupport::TraceCapture trace;
    for (const Case& c : cases)
    {
        // Taken before the call: a lock for writing would raise the generation, so an equal value
        // shows that the refusal came before the lock.
        const uint32_t generation = texture->GetGeneration();
        EXPECT_FALSE(TextureBuilder::LoadImageRegion(*texture, *image, c.source, c.region))
            << c.what;
        EXPECT_EQ(texture->GetGeneration(), generation) << c.what;  // never locked to write
    }
    // Refusals are silent, so a caller learns of them from the return value alone.
    EXPECT_EQ(trace.Count(), 0u);
    // A region inside is written, at its place.
    const Texture::Region inside{4, 2, 0, 2, 2, 0, 0, 0, -1};
    ASSERT_TRUE(TextureBuilder::LoadImageRegion(*texture, *image, {0, 2, 0, 2}, inside));
    const std::vector<uint8_t> level = texture->GetBytes();
    // Row 2, column 4 of a level 8 wide is texel 20, the first one written. Its left neighbour,
    // texel 19, must stay 0, which would fail if the region were ignored and the whole image
    // copied.
    EXPECT_EQ(level[(2 * 8 + 4) * 4], 0xFF);
    EXPECT_EQ(level[(2 * 8 + 3) * 4], 0x00);
}

TEST_F(TextureBuilderTest, KindsConvertIntoTheTextureLayout)
{
    auto rgb = std::make_unique<Image_RGB888>();
    rgb->Allocate(4, 4, true);
    for (Colour_RGB888& pixel : std::span(rgb->GetPixels(), 16))
    {
        pixel = {0x11, 0x22, 0x33};
    }
    auto grey = std::make_unique<Image_L8>();
    grey->Allocate(4, 4, true);
    std::memset(grey->GetData(), 0x5A, grey->GetDataSize());
    auto palette = std::make_unique<Image_Palette>();
    palette->Allocate(4, 4, true);
    std::memset(palette->GetData(), 7, palette->GetDataSize());
    // A palette entry reaches the texture with its four bytes in this same order, whereas the
    // RGB888 pixels above come out with red and blue swapped in memory.
    palette->GetPalette()[7] = {0x01, 0x02, 0x03, 0x04};
    auto floats = std::make_unique<Image_Float32>();
    floats->Allocate(4, 4, true);
    floats->GetPixels()[0] = 1.5f;
    auto vectors = std::make_unique<Image_Vector4f>();
    vectors->Allocate(4, 4, true);
    vectors->GetPixels()[0] = {1.0f, 2.0f, 3.0f, 4.0f};
    auto rgba = SolidImage(4, 4, 0x80C0D0E0);

    // The expected bytes are taken from the images' own memory, so the comparison does not depend
    // on how the platform stores a float.
    std::vector<uint8_t> floatBytes(4), vectorBytes(16);
    std::memcpy(floatBytes.data(), floats->GetData(), 4);
    std::memcpy(vectorBytes.data(), vectors->GetData(), 16);
    struct Case
    {
        const char* what;
        // Not owned: the images above must outlive the table.
        const Image* image;
        Texture::TexelType type;
        bool accepted;
        std::vector<uint8_t> texel;
    };
    // The exact texel type decides, not just its size: grey is accepted by type 0 and refused by
    // type 1, although both have four bytes. Refused rows leave the texel empty, as it is not
    // compared.
    const Case cases[] = {
        {"RGB888 gets alpha 255", rgb.get(), 1, true, {0x33, 0x22, 0x11, 0xFF}},
        {"RGBA32 copied", rgba.get(), 0, true, {0xE0, 0xD0, 0xC0, 0x80}},
        {"grey copied", grey.get(), 2, true, {0x5A}},
        {"grey packed", grey.get(), 0, true, {0x5A, 0x5A, 0x5A, 0xFF}},
        {"palette packed", palette.get(), 1, true, {0x01, 0x02, 0x03, 0x04}},
        {"float copied", floats.get(), 4, true, floatBytes},
        {"vector copied", vectors.get(), 6, true, vectorBytes},
        {"grey into type 1", grey.get(), 1, false, {}},
        {"float into colour", floats.get(), 1, false, {}},
        {"RGBA32 into grey", rgba.get(), 2, false, {}},
        {"RGBA32 into S3TC", rgba.get(), 7, false, {}},
    };
    for (const Case& c : cases)
    {
        // A new texture for each case keeps an earlier result from passing for this one.
        std::unique_ptr<Texture> texture = Make(4, 4, c.type);
        ASSERT_NE(texture, nullptr) << c.what;
        EXPECT_EQ(TextureBuilder::UpdateTextureFromImage(*c.image, 0, *texture), c.accepted)
            << c.what;
        if (c.accepted)
        {
            EXPECT_EQ(FirstTexel(*texture, c.texel.size()), c.texel) << c.what;
        }
    }
}

// A DXT1 block of colours 0xF800 (red) and 0x001F (blue), every pixel index 2.
std::array<uint8_t, 8> RedBlueBlock()
{
    // The first colour is the larger number, which in DXT1 selects the mode with four colours.
    // Index 2 is then two thirds of the first colour and one third of the second.
    return {0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
}

TEST_F(TextureBuilderTest, BlocksGoOnlyIntoTheirKind)
{
    auto dxt1 = std::unique_ptr<Image>(CreateImage(IMAGETYPE_DXT1));
    // 8 x 8 pixels are 2 x 2 blocks of 4 x 4, so four blocks of 8 bytes, 32 bytes in all.
    dxt1->Allocate(8, 8, true);
    for (int i = 0; i < 4; ++i)
    {
        const std::array<uint8_t, 8> block = RedBlueBlock();
        std::memcpy(dxt1->GetData() + 8 * i, block.data(), 8);
        dxt1->GetData()[8 * i + 4] = static_cast<uint8_t>(i);  // tells the blocks apart
    }
    EXPECT_FALSE(TextureBuilder::UpdateTextureFromImage(*dxt1, 0, *Make(8, 8, 1)));
    // DXT5 is compressed too, but its blocks are 16 bytes long, so DXT1 blocks must not be copied
    // into it.
    EXPECT_FALSE(TextureBuilder::UpdateTextureFromImage(*dxt1, 0, *Make(8, 8, 9)));
    std::unique_ptr<Texture> texture = Make(8, 8, 7);
    ASSERT_TRUE(TextureBuilder::UpdateTextureFromImage(*dxt1, 0, *texture));

    std::unique_ptr<Image> back = TextureBuilder::Texture2Image(*texture);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetType(), IMAGETYPE_DXT1);
    EXPECT_EQ(back->GetDataSize(), 4u * 8u);
    // Equal bytes show that the blocks were neither decoded nor reordered on the way in and out.
    EXPECT_EQ(std::memcmp(back->GetData(), dxt1->GetData(), 32), 0);
}

TEST_F(TextureBuilderTest, TextureToImageByTexelType)
{
    std::unique_ptr<Texture> colour = Make(2, 2, 1);
    ASSERT_TRUE(TextureBuilder::UpdateTextureFromImage(*SolidImage(2, 2, 0x7F102030), 0, *colour));
    std::unique_ptr<Image> image = TextureBuilder::Texture2Image(*colour);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetType(), IMAGETYPE_RGBA32);
    // Pixel 3 is the last of the 2 x 2, so the read has to reach the second row.
    EXPECT_EQ(static_cast<Image_RGBA32&>(*image).GetPixels()[3].Packed(), 0x7F102030u);

    std::unique_ptr<Texture> grey = Make(2, 2, 2);
    auto greyImage = std::make_unique<Image_L8>();
    greyImage->Allocate(2, 2, true);
    // Just one pixel is set, so a value read from the wrong place shows. Grey 0x42 comes back in
    // all three colours, with alpha 255.
    greyImage->GetData()[1] = 0x42;
    ASSERT_TRUE(TextureBuilder::UpdateTextureFromImage(*greyImage, 0, *grey));
    image = TextureBuilder::Texture2Image(*grey);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(static_cast<Image_RGBA32&>(*image).GetPixels()[1].Packed(), 0xFF424242u);

    struct Case
    {
        Texture::TexelType type;
        const char* trace;
    };
    for (const Case c : {Case{6, "Unsupported texture format 'RGBAf'"},
                         Case{4, "Unknown/Unsupported texture format"}})
    {
        // Created inside the loop so that each type's count starts at 0. Both float types give
        // null, but each with its own message.
        testsupport::TraceCapture trace("BUILDER -- ");
        EXPECT_EQ(TextureBuilder::Texture2Image(*Make(4, 4, c.type)), nullptr);
        EXPECT_EQ(trace.Count(c.trace), 1u) << c.trace;
    }
}

TEST_F(TextureBuilderTest, DecompressDecodesWithRounding)
{
    // DXT1 2 x 2: red and blue four-colour block, index 2 = (2 red + blue + 1) / 3.
    std::unique_ptr<Texture> small = Make(2, 2, 7);
    ASSERT_NE(small, nullptr);
    Texture::LockResult lock;
    // The lock gives direct access to the stored block, and it has to be released before the
    // texture is decompressed.
    ASSERT_TRUE(small->Lock({}, 1, lock));
    const std::array<uint8_t, 8> block = RedBlueBlock();
    std::memcpy(lock.data, block.data(), 8);
    small->Unlock();
    std::unique_ptr<Image> image = TextureBuilder::DecompressTexture(*small);
    ASSERT_NE(image, nullptr);
    // A block covers 4 x 4 pixels even here, so the decoder must leave out the 12 pixels that lie
    // beyond the 2 x 2 image.
    EXPECT_EQ(image->GetWidth(), 2u);
    EXPECT_EQ(image->GetHeight(), 2u);
    // 0xF8 red, 0xF8 blue: (2 * 248 + 0 + 1) / 3 = 165, (0 + 248 + 1) / 3 = 83.
    for (uint32_t i = 0; i < 4; ++i)
    {
        // A full 5-bit channel of 31 decodes to 31 * 8 = 248, not 255. The mixed values 165 and 83
        // are 0xA5 and 0x53, and DXT1 in this mode gives alpha 255.
        EXPECT_EQ(static_cast<Image_RGBA32&>(*image).GetPixels()[i].Packed(), 0xFFA50053u);
    }

    // DXT5 4 x 4 with mips: alpha 200 and 100 (a0 > a1), every alpha index 2 = (6*200+100+3)/7.
    std::unique_ptr<Texture> alpha = Make(4, 4, 9, 1);
    ASSERT_NE(alpha, nullptr);
    ASSERT_TRUE(alpha->Lock({}, 1, lock));
    const std::array<uint8_t, 16> alphaBlock = {200,  100,  0x92, 0x24, 0x49, 0x92, 0x24, 0x49,
                                                0x00, 0xF8, 0x1F, 0x00, 0xAA, 0xAA, 0xAA, 0xAA};
    std::memcpy(lock.data, alphaBlock.data(), 16);
    alpha->Unlock();
    // Started after the block is written, so it counts just the messages of the decompression.
    testsupport::ContentCapture content;
    image = TextureBuilder::DecompressTexture(*alpha);
    ASSERT_NE(image, nullptr);
    // (1200 + 100 + 3) / 7 = 186, or 0xBA, with the colours as in the DXT1 case. Pixel 15 uses the
    // last index of both the alpha and the colour part.
    EXPECT_EQ(static_cast<Image_RGBA32&>(*image).GetPixels()[15].Packed(), 0xBAA50053u);
    EXPECT_EQ(content.Count("Regenerating mip-maps!"), 1u);

    // An uncompressed texture gives null rather than a plain copy, so callers must choose by texel
    // type.
    EXPECT_EQ(TextureBuilder::DecompressTexture(*Make(4, 4, 1)), nullptr);
}

TEST(TextureBuilderNoDeviceTest, CreationNeedsADevice)
{
    // An earlier test may have left a device running, so it is stopped first; creation must then
    // return null.
    testsupport::StopTestDevice();
    Texture::Format format;
    format.width = format.height = 4;
    EXPECT_EQ(TextureBuilder::CreateDeviceTexture(format, "none", 1), nullptr);
}

TEST(TextureBuilderGLTest, ImageReachesTheGLTexture)
{
    // Comes before the first texture is made, because the test reads the result back through GL
    // itself.
    AFL2_REQUIRE_GL(16, 16);
    auto image = SolidImage(8, 8, 0xFF336699);
    std::unique_ptr<Texture> texture = TextureBuilder::Image2Texture(*image, 1, false, 1);
    ASSERT_NE(texture, nullptr);
    const uint32_t name = texture->GetGLName();
    ASSERT_NE(name, 0u);
    std::vector<uint32_t> texels(64);
    // This format and type pair gives 32-bit values with alpha in the top byte, so they compare
    // directly with the packed colour. The call takes the texture by name, without binding, and
    // the buffer size in bytes, 64 * 4 = 256.
    glGetTextureImage(name, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      static_cast<GLsizei>(texels.size() * 4), texels.data());
    // Checked before the texels, since a failed read would leave the vector at its zeros and hide
    // the cause.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(texels[27], 0xFF336699u);
    std::unique_ptr<Image> back = TextureBuilder::Texture2Image(*texture);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(static_cast<Image_RGBA32&>(*back).GetPixels()[27].Packed(), 0xFF336699u);
    testsupport::StopTestDevice();
}
}  // namespace
