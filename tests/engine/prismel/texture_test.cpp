/*
 * Exercises the engine's textures through their public interface, both with a device that has no
 * GL and with a real GL context. Helpers build formats, fill levels with repeatable bytes, read
 * them back through locks or straight from GL, and decode S3TC in two independent ways. The tests
 * then compare the texture's own bytes, what GL holds and the decoded colours. Format, region and
 * refused-copy tests start no device, while the others must start one first and stop it at the
 * end. GL readbacks have to run on the thread that owns the context.
 */
#include "engine/prismel/texture.h"

// Must come before the GL header, which declares the function prototypes only when this is
// defined; without it the direct gl calls below would not compile.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/prismel/texelcodec.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/imageconvert.h"
#include "support/renderdevice.h"

// The GL driver keeps thread-local storage in blocks that LeakSanitizer's tracking of dynamic
// TLS misreads at some heap layouts (its old-glibc header guess), crashing its scan at exit
// after every test has passed. Without that tracking dynamic TLS is simply not scanned, which
// can only report more leaks, never fewer.
extern "C" const char* __asan_default_options();
// The AddressSanitizer runtime finds this hook by its exact unmangled name, hence the C linkage.
// The returned text has to outlive the call, which a string literal does.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

namespace
{
using pm::Texture;

// Parameter of the tests that run twice. With kNull no GL exists, so those tests expect a GL name
// of 0 and check only the bytes the texture itself keeps.
enum class BackEnd
{
    kNull,
    kGL
};

// GoogleTest appends this to the test's name, so it has to be unique for each parameter and hold
// only letters, digits and underscores.
std::string BackEndName(const ::testing::TestParamInfo<BackEnd>& info)
{
    return info.param == BackEnd::kGL ? "GL" : "Null";
}

// Starts the device on the back end of the test (the GL one skips without EGL).
#define USE_BACK_END(backEnd)                                                                   \
    do                                                                                          \
    {                                                                                           \
        if ((backEnd) == BackEnd::kGL)                                                          \
        {                                                                                       \
            AFL2_REQUIRE_GL(16, 16);                                                            \
        }                                                                                       \
        else                                                                                    \
        {                                                                                       \
            std::string afl2Reason;                                                             \
            ASSERT_TRUE(testsupport::StartTestDevice(false, 16, 16, afl2Reason)) << afl2Reason; \
        }                                                                                       \
    } while (false)

// The defaults give a flat 2D texture with a single level; a mipFlag of 1 asks for the chain down
// to 1 x 1. Nothing is checked here, so the tables can also build formats that must be refused.
Texture::Format MakeFormat(Texture::TexelType type, int32_t width, int32_t height,
                           int32_t dimension = Texture::kDimension2D, int32_t depth = 1,
                           uint8_t mipFlag = 0)
{
    Texture::Format format;
    format.width = width;
    format.height = height;
    format.depth = depth;
    format.dimension = dimension;
    format.texelType = type;
    format.mipFlag = mipFlag;
    return format;
}

// Builds the texture directly rather than through the device, which lets tests without a device
// use it. An invalid format gives null instead of reaching the constructor.
std::unique_ptr<Texture> Make(const Texture::Format& format)
{
    if (!pm::IsValidTextureFormat(format))
    {
        return nullptr;
    }
    return std::make_unique<Texture>(format, "test texture", Texture::kUsageManaged);
}

// Bytes of a level that GL can hold exactly: floats for the float types, any bytes otherwise.
std::vector<uint8_t> Pattern(Texture::TexelType type, size_t size, uint32_t seed)
{
    std::vector<uint8_t> bytes(size);
    // Random bytes could form NaNs, which a driver need not hand back bit for bit. Small multiples
    // of 0.25 are exact in a float: seed 3 gives 0.75, 1.0, 1.25 and so on.
    if (type == Texture::kTexelFloat32 || type == Texture::kTexelVector4f)
    {
        for (size_t at = 0; at + 4 <= size; at += 4)
        {
            const float value = static_cast<float>(at / 4 + seed) * 0.25f;
            std::memcpy(bytes.data() + at, &value, 4);
        }
        return bytes;
    }
    // The same seed gives the same bytes on each run, so a failure can be repeated. The arithmetic
    // wraps at 32 bits, which is well defined for unsigned values.
    uint32_t state = seed * 2654435761u + 1u;
    for (uint8_t& byte : bytes)
    {
        state = state * 1664525u + 1013904223u;
        // The top byte is used because the low bits of such a sequence repeat after very few
        // steps.
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Overwrites a whole level, since a region with zero extents covers all of it. The single memcpy
// takes the rows as tightly packed, and bytes must not be larger than the level; callers size it
// with GetLevelBytes.
bool WriteLevel(Texture& texture, int32_t face, int32_t level, const std::vector<uint8_t>& bytes)
{
    Texture::Region region;
    region.face = face;
    region.mipLevel = level;
    Texture::LockResult lock;
    if (!texture.Lock(region, 1, lock))
    {
        return false;
    }
    std::memcpy(lock.data, bytes.data(), bytes.size());
    texture.Unlock();
    return true;
}

// Goes through a read lock rather than GetLevelBytes, so the lock path itself is tested. A refused
// lock gives an empty vector, which then fails the caller's comparison with the bytes it wrote.
std::vector<uint8_t> ReadLevel(Texture& texture, int32_t face, int32_t level)
{
    Texture::Region region;
    region.face = face;
    region.mipLevel = level;
    Texture::LockResult lock;
    if (!texture.LockForRead(region, lock))
    {
        return {};
    }
    // The lock result carries pitches but no total size, so the size is worked out from the
    // level's own dimensions. For S3TC this counts whole blocks: a 6 x 6 DXT1 level takes 2 * 2 *
    // 8 = 32 bytes.
    const size_t size =
        pm::texel::LevelByteSize(texture.GetFormat().texelType, texture.GetLevelWidth(level),
                                 texture.GetLevelHeight(level), texture.GetLevelDepth(level));
    std::vector<uint8_t> bytes(lock.data, lock.data + size);
    texture.Unlock();
    return bytes;
}

GLenum GLTarget(const Texture& texture)
{
    switch (texture.GetFormat().dimension)
    {
        case Texture::kDimensionCube:
            return GL_TEXTURE_CUBE_MAP;
        case Texture::kDimension1D:
            return GL_TEXTURE_1D;
        case Texture::kDimensionVolume:
            return GL_TEXTURE_3D;
        default:
            return GL_TEXTURE_2D;
    }
}

// The bytes the GL texture holds for a level of a face, in the texture's own texel layout.
std::vector<uint8_t> ReadGLLevel(Texture& texture, int32_t face, int32_t level)
{
    const GLuint name = texture.GetGLName();
    const Texture::TexelType type = texture.GetFormat().texelType;
    const GLsizei width = texture.GetLevelWidth(level);
    const GLsizei height = texture.GetLevelHeight(level);
    const GLsizei depth = texture.GetLevelDepth(level);
    std::vector<uint8_t> bytes(pm::texel::LevelByteSize(type, width, height, depth));
    const GLsizei size = static_cast<GLsizei>(bytes.size());
    // With the default alignment of 4, GL would pad the 7-byte rows of a grey level 7 wide to 8
    // bytes, and the result would no longer match the tightly packed level.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    if (pm::texel::BlockBytes(type) != 0)
    {
        // Reads the stored blocks without decoding them. For a cube map the z offset picks the
        // face, and a depth of 1 limits the read to that face; a flat texture has face 0.
        glGetCompressedTextureSubImage(name, level, 0, 0, face, width, height, 1, size,
                                       bytes.data());
    }
    else
    {
        // This pair packs a texel as the 32-bit word 0xAARRGGBB, so on a little-endian machine the
        // bytes lie as blue, green, red, alpha, the order the texture keeps. The branches below
        // replace it for the grey and float types.
        GLenum format = GL_BGRA, dataType = GL_UNSIGNED_INT_8_8_8_8_REV;
        if (type == Texture::kTexelGrey8)
        {
            format = GL_RED;
            dataType = GL_UNSIGNED_BYTE;
        }
        else if (type == Texture::kTexelFloat32)
        {
            format = GL_RED;
            dataType = GL_FLOAT;
        }
        else if (type == Texture::kTexelVector4f)
        {
            format = GL_RGBA;
            dataType = GL_FLOAT;
        }
        // The z offset means a face for a cube map but a slice for a volume. A volume is therefore
        // read from slice 0 over its full depth, and a cube one face at a time.
        glGetTextureSubImage(name, level, 0, 0, GLTarget(texture) == GL_TEXTURE_CUBE_MAP ? face : 0,
                             width, height, depth, format, dataType, size, bytes.data());
    }
    // GL reports failures only through its error flag. Without this check a failed read would
    // leave the buffer zeroed and look like a mere content mismatch.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return bytes;
}

// Pixels 0xAARRGGBB of the top level as GL samples them.
std::vector<uint32_t> ReadGLColours(Texture& texture)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(texture.GetLevelWidth(0)) *
                                 static_cast<size_t>(texture.GetLevelHeight(0)));
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Asking for an uncompressed format makes GL decode S3TC itself, so for those types the result
    // shows the driver's own decoding and not the stored blocks.
    glGetTextureImage(texture.GetGLName(), 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                      static_cast<GLsizei>(pixels.size() * 4), pixels.data());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    return pixels;
}

// The top level of an S3TC texture decoded by the image decoder, as 0xAARRGGBB pixels.
std::vector<uint32_t> DecodeWithImageDecoder(Texture& texture)
{
    const Texture::Format& format = texture.GetFormat();
    std::unique_ptr<Image> blocks;
    if (format.texelType == Texture::kTexelDXT1)
    {
        blocks = std::make_unique<Image_DXT1>();
    }
    else if (format.texelType == Texture::kTexelDXT3)
    {
        blocks = std::make_unique<Image_DXT3>();
    }
    else
    {
        // Any type other than DXT1 and DXT3 lands here, so callers must pass an S3TC texture.
        blocks = std::make_unique<Image_DXT5>();
    }
    blocks->Allocate(static_cast<uint32_t>(format.width), static_cast<uint32_t>(format.height),
                     true);
    const std::vector<uint8_t> bytes = texture.GetLevelBytes(0, 0);
    // A size mismatch is reported but does not end the function, so the copy below takes the
    // smaller of the two sizes and cannot overrun either buffer.
    EXPECT_EQ(bytes.size(), blocks->GetDataSize());
    std::memcpy(blocks->GetData(), bytes.data(),
                std::min<size_t>(bytes.size(), blocks->GetDataSize()));
    // The converted image comes back as a raw pointer and is owned here from now on. The cast
    // below relies on the requested type being RGBA32.
    std::unique_ptr<Image> decoded(ConvertImage(IMAGETYPE_RGBA32, *blocks));
    std::vector<uint32_t> pixels;
    const auto* colours = static_cast<const Image_RGBA32&>(*decoded).GetPixels();
    for (uint32_t i = 0; i < decoded->GetWidth() * decoded->GetHeight(); ++i)
    {
        pixels.push_back(colours[i].Packed());
    }
    return pixels;
}

// The S3TC decoding GL follows: 5:6:5 channels widened by repeating their top bits, colours 2
// and 3 at thirds (DXT1 with c0 <= c1: the half and transparent black), alpha 4-bit widened
// the same way (DXT3) or interpolated at sevenths or fifths (DXT5).
uint32_t ReferenceTexel(Texture::TexelType type, const uint8_t* block, int32_t x, int32_t y)
{
    // A DXT1 block is 8 bytes of colour alone. DXT3 and DXT5 blocks are 16 bytes, with 8 bytes of
    // alpha ahead of the same colour layout.
    const uint8_t* colourBlock = type == Texture::kTexelDXT1 ? block : block + 8;
    // Block fields are little-endian; building them from single bytes keeps the result independent
    // of the host's byte order and of alignment.
    const auto read16 = [](const uint8_t* at) { return static_cast<uint32_t>(at[0] | at[1] << 8); };
    const uint32_t c0 = read16(colourBlock), c1 = read16(colourBlock + 2);
    const auto expand = [](uint32_t c)
    {
        const uint32_t r = (c >> 11) & 31, g = (c >> 5) & 63, b = c & 31;
        // Repeating the top bits maps the full range onto 0 to 255: a red of 31 becomes 248 | 7 =
        // 255 and 0 stays 0, where a plain shift would stop at 248.
        return std::array<uint32_t, 3>{r << 3 | r >> 2, g << 2 | g >> 4, b << 3 | b >> 2};
    };
    const std::array<uint32_t, 3> e0 = expand(c0), e1 = expand(c1);
    // Each texel has a 2-bit index, row by row from the lowest bits. Texel x = 1, y = 2 is number
    // 9, so its index sits at bits 18 and 19.
    const uint32_t index =
        (read16(colourBlock + 4) | read16(colourBlock + 6) << 16) >> (2 * (4 * y + x)) & 3;
    std::array<uint32_t, 3> rgb{};
    uint32_t alpha = 255;
    // The order of the two end colours picks the mode, but only in DXT1. The other types use four
    // colours even when c0 <= c1, because their alpha is stored separately.
    const bool fourColours = type != Texture::kTexelDXT1 || c0 > c1;
    for (size_t channel = 0; channel < 3; ++channel)
    {
        const uint32_t a = e0[channel], b = e1[channel];
        // Adding 1 before dividing by 3 rounds to the nearest value. With ends of 255 and 0 the
        // four colours are 255, 0, 170 and 85; in the three-colour mode index 2 gives 127 and
        // index 3 gives 0.
        const uint32_t values[4] = {a, b, fourColours ? (2 * a + b + 1) / 3 : (a + b) / 2,
                                    fourColours ? (a + 2 * b + 1) / 3 : 0};
        rgb[channel] = values[index];
    }
    if (!fourColours && index == 3)
    {
        alpha = 0;
    }
    if (type == Texture::kTexelDXT3)
    {
        // Two texels share a byte, the even one in the low half. Texel 9 is the high half of byte
        // 4, and a nibble of 8 widens to 0x88.
        const uint32_t nibble = (block[(4 * y + x) / 2] >> (4 * ((4 * y + x) % 2))) & 15;
        alpha = nibble << 4 | nibble;
    }
    else if (type == Texture::kTexelDXT5)
    {
        const uint32_t a0 = block[0], a1 = block[1];
        // The sixteen 3-bit codes fill 48 bits and cross byte borders: the code of texel 2 takes
        // bits 6 to 8. Joining the six bytes into one integer first lets a single shift fetch any
        // of them.
        uint64_t bits = 0;
        for (int i = 0; i < 6; ++i)
        {
            bits |= static_cast<uint64_t>(block[2 + i]) << (8 * i);
        }
        const uint32_t code = static_cast<uint32_t>(bits >> (3 * (4 * y + x))) & 7;
        if (code < 2)
        {
            alpha = code == 0 ? a0 : a1;
        }
        else if (a0 > a1)
        {
            // Codes 2 to 7 step from a0 towards a1 in sevenths, and the 3 rounds to nearest. With
            // a0 = 255 and a1 = 0, code 2 gives (6 * 255 + 3) / 7 = 219 and code 7 gives 36.
            alpha = ((8 - code) * a0 + (code - 1) * a1 + 3) / 7;
        }
        else
        {
            // Here a0 <= a1, also when they are equal, so only codes 2 to 5 interpolate, and 6 and
            // 7 are fixed at 0 and 255. With a0 = 0 and a1 = 255, code 2 gives 257 / 5 = 51 and
            // code 5 gives 204.
            alpha = code == 6 ? 0 : code == 7 ? 255 : ((6 - code) * a0 + (code - 1) * a1 + 2) / 5;
        }
    }
    return alpha << 24 | rgb[0] << 16 | rgb[1] << 8 | rgb[2];
}

// The top level of an S3TC texture decoded by the reference above.
std::vector<uint32_t> DecodeWithReference(Texture& texture)
{
    const Texture::TexelType type = texture.GetFormat().texelType;
    const int32_t width = texture.GetLevelWidth(0), height = texture.GetLevelHeight(0);
    const std::vector<uint8_t> bytes = texture.GetLevelBytes(0, 0);
    const size_t blockBytes = pm::texel::BlockBytes(type);
    // Rounded up, because a partly used block is stored whole: a width of 6 takes 2 blocks.
    const int32_t across = (width + 3) / 4;
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < height; ++y)
    {
        for (int32_t x = 0; x < width; ++x)
        {
            // In a texture 6 wide, pixel (5, 4) lies in block 1 * 2 + 1 = 3, at texel (1, 0) of
            // it. Texels of a block beyond the level's edge are never visited, so the result holds
            // exactly width * height pixels.
            const size_t block = static_cast<size_t>((y / 4) * across + x / 4);
            pixels.push_back(ReferenceTexel(type, bytes.data() + block * blockBytes, x % 4, y % 4));
        }
    }
    return pixels;
}

// Whether every channel of two 0xAARRGGBB pixels differs by at most `tolerance`.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        // The channels are converted to int before subtracting; unsigned values would wrap, and
        // 0x10 against 0x20 would look like a huge difference instead of -16.
        const int difference =
            static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance)
        {
            return false;
        }
    }
    return true;
}

struct FormatCase
{
    const char* what;
    Texture::Format format;
    bool valid;
};

// Shared by the format check and the device test, so both must agree on each row. Most rows sit
// just beyond or just on a limit. The last two are a pair: 8192 * 8192 * 16 bytes is exactly 1 GiB
// and passes, while the mip chain adds about a third more and is refused, so the size limit counts
// the levels together.
const FormatCase kFormatCases[] = {
    {"8192 wide colour", MakeFormat(0, 8192, 4), true},
    {"a side above 8192", MakeFormat(1, 8193, 4), false},
    {"no width", MakeFormat(1, 0, 4), false},
    {"no height in 2D", MakeFormat(1, 4, 0), false},
    {"negative height", MakeFormat(1, 4, -1), false},
    {"texel type 3", MakeFormat(3, 4, 4), false},
    {"texel type 5", MakeFormat(5, 4, 4), false},
    {"texel type 10", MakeFormat(10, 4, 4), false},
    {"texel type -1", MakeFormat(-1, 4, 4), false},
    {"depth 2 in 2D", MakeFormat(1, 4, 4, Texture::kDimension2D, 2), false},
    {"depth 0 in 2D counts as 1", MakeFormat(1, 4, 4, Texture::kDimension2D, 0), true},
    {"dimension 4", MakeFormat(1, 4, 4, 4), false},
    {"1D of height 0", MakeFormat(2, 64, 0, Texture::kDimension1D), true},
    {"1D of height 2", MakeFormat(2, 64, 2, Texture::kDimension1D), false},
    {"square cube", MakeFormat(9, 16, 16, Texture::kDimensionCube), true},
    {"oblong cube", MakeFormat(9, 16, 8, Texture::kDimensionCube), false},
    {"volume", MakeFormat(2, 16, 16, Texture::kDimensionVolume, 16), true},
    {"volume side above 2048", MakeFormat(2, 16, 16, Texture::kDimensionVolume, 2049), false},
    {"S3TC volume", MakeFormat(7, 16, 16, Texture::kDimensionVolume, 4), false},
    {"S3TC of 1 x 1", MakeFormat(7, 1, 1), true},
    {"1 GiB of float colour", MakeFormat(6, 8192, 8192), true},
    {"1 GiB of float colour and its chain", MakeFormat(6, 8192, 8192, Texture::kDimension2D, 1, 1),
     false},
};

TEST(TextureFormatTest, FormatsBeyondTheLimitsAreRefused)
{
    for (const FormatCase& c : kFormatCases)
    {
        EXPECT_EQ(pm::IsValidTextureFormat(c.format), c.valid) << c.what;
    }
}

TEST(TextureFormatTest, LayoutsAndLevelCounts)
{
    struct Case
    {
        Texture::TexelType type;
        int32_t width, height;
        uint8_t mipFlag;
        uint32_t bits;
        int32_t levels;
        size_t topBytes;
        const char* name;
    };
    // Level counts follow the larger side, halved and rounded down to 1: 16 x 8 has 5 levels, and
    // 5 x 3 has 3 (5 x 3, 2 x 1, 1 x 1). Without the mip flag there is one. For S3TC the top level
    // counts whole blocks, so a 1 x 1 DXT5 level still takes 16 bytes.
    const Case cases[] = {
        {0, 16, 8, 1, 32, 5, 16 * 8 * 4, "RGBA8"},
        {1, 5, 3, 1, 32, 3, 5 * 3 * 4, "RGBA8"},
        {2, 7, 1, 0, 8, 1, 7, "R8"},
        {4, 2, 2, 1, 32, 2, 16, "R32F"},
        {6, 3, 3, 0, 128, 1, 3 * 3 * 16, "RGBAf"},
        {7, 6, 6, 1, 4, 3, 2 * 2 * 8, "DXT1"},
        {8, 8, 4, 0, 8, 1, 2 * 16, "DXT3"},
        {9, 1, 1, 1, 8, 1, 16, "DXT5"},
    };
    for (const Case& c : cases)
    {
        const std::unique_ptr<Texture> texture =
            Make(MakeFormat(c.type, c.width, c.height, Texture::kDimension2D, 1, c.mipFlag));
        ASSERT_NE(texture, nullptr) << c.type;
        EXPECT_EQ(texture->GetLayout().bitsPerTexel, c.bits) << c.type;
        EXPECT_EQ(texture->GetLayout().mipLevels, c.levels) << c.type;
        EXPECT_EQ(texture->GetLevelBytes(0, 0).size(), c.topBytes) << c.type;
        // Levels count from 0, so this index is one past the last; the call must answer with no
        // bytes.
        EXPECT_TRUE(texture->GetLevelBytes(0, c.levels).empty()) << c.type;
        EXPECT_STREQ(pm::GetTexelTypeAsString(c.type), c.name);
    }
    // The shifts describe a texel as the word 0xAARRGGBB, the packing that the colour comparisons
    // in these tests rely on.
    const Texture::Layout colour = pm::GetTextureLayout(MakeFormat(1, 4, 4));
    EXPECT_EQ(colour.redShift, 16);
    EXPECT_EQ(colour.greenShift, 8);
    EXPECT_EQ(colour.blueShift, 0);
    EXPECT_EQ(colour.alphaShift, 24);
    EXPECT_STREQ(pm::GetTexelTypeAsString(3), "unknown");
    EXPECT_TRUE(pm::isDXT(MakeFormat(8, 4, 4)));
    EXPECT_FALSE(pm::isDXT(MakeFormat(6, 4, 4)));
}

TEST(TextureRegionTest, RegionsOutsideTheLevelAreRefused)
{
    // 12 x 8 with mips: levels 12 x 8, 6 x 4, 3 x 2, 1 x 1.
    const Texture::Format colour = MakeFormat(1, 12, 8, Texture::kDimension2D, 1, 1);
    const Texture::Format blocks = MakeFormat(9, 12, 8, Texture::kDimension2D, 1, 1);
    const Texture::Format cube = MakeFormat(1, 8, 8, Texture::kDimensionCube);
    using R = Texture::Region;
    struct Case
    {
        const char* what;
        Texture::Format format;
        R region;
        bool valid;
    };
    // A region lists x, y, z, then width, height, depth, then mip level and face. Block regions
    // must start on a multiple of 4 and have sides that are multiples of 4, unless they end at the
    // level's edge: on the 6 x 4 level, x = 4 with width 2 passes, while width 2 at x = 0 of the
    // top level does not.
    const Case cases[] = {
        {"the whole top level", colour, R{}, true},
        {"a box inside", colour, R{2, 3, 0, 10, 5, 1, 0, 0, -1}, true},
        {"one column past the right", colour, R{2, 0, 0, 11, 1, 1, 0, 0, -1}, false},
        {"starting on the right edge", colour, R{12, 0, 0, 0, 0, 0, 0, 0, -1}, false},
        {"negative x", colour, R{-1, 0, 0, 2, 2, 1, 0, 0, -1}, false},
        {"negative width", colour, R{0, 0, 0, -2, 2, 1, 0, 0, -1}, false},
        {"depth 2 of a flat level", colour, R{0, 0, 0, 1, 1, 2, 0, 0, -1}, false},
        {"the last level", colour, R{0, 0, 0, 1, 1, 1, 3, 0, -1}, true},
        {"a level past the last", colour, R{0, 0, 0, 0, 0, 0, 4, 0, -1}, false},
        {"a second face of a flat texture", colour, R{0, 0, 0, 0, 0, 0, 0, 1, -1}, false},
        {"the sixth cube face", cube, R{0, 0, 0, 0, 0, 0, 0, 5, -1}, true},
        {"a seventh cube face", cube, R{0, 0, 0, 0, 0, 0, 0, 6, -1}, false},
        {"blocks on the grid", blocks, R{4, 4, 0, 8, 4, 1, 0, 0, -1}, true},
        {"blocks off the grid", blocks, R{2, 0, 0, 4, 4, 1, 0, 0, -1}, false},
        {"blocks of width 2 inside", blocks, R{0, 0, 0, 2, 4, 1, 0, 0, -1}, false},
        {"a block cut by the level's edge", blocks, R{4, 0, 0, 2, 4, 1, 1, 0, -1}, true},
        {"the 3 x 2 level whole", blocks, R{0, 0, 0, 0, 0, 0, 2, 0, -1}, true},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(pm::IsValidLockRegion(c.format, c.region), c.valid) << c.what;
        const std::unique_ptr<Texture> texture = Make(c.format);
        Texture::LockResult lock;
        // The stand-alone check and the lock itself must give the same answer, so callers can test
        // a region beforehand.
        ASSERT_EQ(texture->Lock(c.region, 1, lock), c.valid) << c.what;
        if (c.valid)
        {
            // Even a lock for reading is refused while another is held. The first lock stays in
            // force after the refusal and still has to be released.
            EXPECT_FALSE(texture->LockForRead(R{}, lock)) << "one lock at a time: " << c.what;
            texture->Unlock();
        }
    }
}

TEST(TextureRegionTest, LockPointsAtTheRegionWithTheLevelsPitches)
{
    const std::unique_ptr<Texture> colour = Make(MakeFormat(1, 12, 8));
    Texture::LockResult whole, box;
    ASSERT_TRUE(colour->Lock(Texture::Region{}, 0, whole));
    colour->Unlock();
    ASSERT_TRUE(colour->Lock(Texture::Region{3, 2, 0, 4, 4, 1, 0, 0, -1}, 1, box));
    colour->Unlock();
    EXPECT_EQ(whole.rowPitch, 48);
    EXPECT_EQ(whole.slicePitch, 48 * 8);
    // Box rows use the pitch of the level, not of the box: (3, 2) lies two rows of 48 bytes and
    // three texels of 4 bytes in, at byte 108.
    EXPECT_EQ(box.data - whole.data, 2 * 48 + 3 * 4);

    const std::unique_ptr<Texture> blocks = Make(MakeFormat(8, 12, 8));
    ASSERT_TRUE(blocks->Lock(Texture::Region{}, 0, whole));
    blocks->Unlock();
    ASSERT_TRUE(blocks->Lock(Texture::Region{8, 4, 0, 4, 4, 1, 0, 0, -1}, 0, box));
    blocks->Unlock();
    EXPECT_EQ(whole.rowPitch, 3 * 16);
    // For S3TC the pitch is a row of blocks, here 3 blocks of 16 bytes. Texel (8, 4) starts block
    // row 1, column 2, so its offset is 48 + 32 = 80.
    EXPECT_EQ(box.data - whole.data, 48 + 2 * 16);
}

class TextureBackEndTest : public ::testing::TestWithParam<BackEnd>
{
protected:
    // Runs even when a test body ends early on a failed assertion or a skip, so the next test can
    // start its own back end. Textures local to the body are already destroyed by then, while the
    // device still exists.
    void TearDown() override { testsupport::StopTestDevice(); }
};

INSTANTIATE_TEST_SUITE_P(BackEnds, TextureBackEndTest,
                         ::testing::Values(BackEnd::kNull, BackEnd::kGL), BackEndName);

struct Shape
{
    Texture::TexelType type;
    int32_t dimension;
    int32_t width, height, depth;
};

// Sizes are chosen for their edges: odd widths give rows that are not multiples of 4 bytes, and
// S3TC sides such as 6 and 10 leave partly used blocks. The 1D shape has height 0, and the cubes
// and the volume cover faces and slices.
const Shape kEveryTexelType[] = {
    {0, Texture::kDimension2D, 12, 8, 1},  {1, Texture::kDimension2D, 5, 3, 1},
    {2, Texture::kDimension2D, 7, 5, 1},   {4, Texture::kDimension2D, 6, 6, 1},
    {6, Texture::kDimension2D, 3, 4, 1},   {7, Texture::kDimension2D, 12, 8, 1},
    {8, Texture::kDimension2D, 6, 10, 1},  {9, Texture::kDimension2D, 16, 4, 1},
    {1, Texture::kDimensionCube, 4, 4, 1}, {9, Texture::kDimensionCube, 8, 8, 1},
    {2, Texture::kDimension1D, 9, 0, 1},   {1, Texture::kDimensionVolume, 4, 2, 3},
};

TEST_P(TextureBackEndTest, LockRoundTripsEveryTexelTypeOnEveryLevel)
{
    // On failure or a skip the macro returns from the function it stands in, so it has to be used
    // directly in the test body and before any texture is used.
    USE_BACK_END(GetParam());
    for (const Shape& shape : kEveryTexelType)
    {
        SCOPED_TRACE(testing::Message()
                     << "type " << shape.type << " dimension " << shape.dimension);
        const std::unique_ptr<Texture> texture = Make(
            MakeFormat(shape.type, shape.width, shape.height, shape.dimension, shape.depth, 1));
        ASSERT_NE(texture, nullptr);
        // Two passes: the second checks that a changed copy reaches GL again.
        for (uint32_t pass = 0; pass < 2; ++pass)
        {
            const uint32_t generation = texture->GetGeneration();
            for (int32_t face = 0; face < texture->GetFaceCount(); ++face)
            {
                for (int32_t level = 0; level < texture->GetLayout().mipLevels; ++level)
                {
                    // The seed differs for each pass, face and level (pass 1, face 5, level 3
                    // gives 153), so data that ends up in the wrong face or level, or is left over
                    // from the first pass, shows as a mismatch.
                    const std::vector<uint8_t> bytes =
                        Pattern(shape.type, texture->GetLevelBytes(face, level).size(),
                                pass * 100 + static_cast<uint32_t>(face * 10 + level));
                    ASSERT_TRUE(WriteLevel(*texture, face, level, bytes));
                    EXPECT_EQ(ReadLevel(*texture, face, level), bytes);
                }
            }
            // The generation must grow with writing, since it is how a change to the contents can
            // be noticed.
            EXPECT_GT(texture->GetGeneration(), generation);
            if (GetParam() == BackEnd::kNull)
            {
                EXPECT_EQ(texture->GetGLName(), 0u);
                continue;
            }
            ASSERT_NE(texture->GetGLName(), 0u);
            // GL is read only after all faces and levels are written, so an upload of one level
            // that damages another is caught too.
            for (int32_t face = 0; face < texture->GetFaceCount(); ++face)
            {
                for (int32_t level = 0; level < texture->GetLayout().mipLevels; ++level)
                {
                    EXPECT_EQ(ReadGLLevel(*texture, face, level),
                              texture->GetLevelBytes(face, level))
                        << "face " << face << " level " << level;
                }
            }
        }
    }
}

TEST(TextureGLTest, S3TCSamplesAsTheImageDecoderDecodes)
{
    AFL2_REQUIRE_GL(16, 16);
    for (Texture::TexelType type : {Texture::kTexelDXT1, Texture::kTexelDXT3, Texture::kTexelDXT5})
    {
        for (uint32_t seed : {1u, 2u, 3u})
        {
            // Random blocks: both DXT1 modes, every alpha index.
            const std::unique_ptr<Texture> texture = Make(MakeFormat(type, 8, 8));
            // An 8 x 8 level is four blocks, so each seed checks 64 texels against both decoders.
            ASSERT_TRUE(WriteLevel(*texture, 0, 0,
                                   Pattern(type, texture->GetLevelBytes(0, 0).size(), seed)));
            const std::vector<uint32_t> sampled = ReadGLColours(*texture);
            const std::vector<uint32_t> reference = DecodeWithReference(*texture);
            const std::vector<uint32_t> decoded = DecodeWithImageDecoder(*texture);
            ASSERT_EQ(sampled.size(), reference.size());
            ASSERT_EQ(sampled.size(), decoded.size());
            for (size_t i = 0; i < sampled.size(); ++i)
            {
                // One step of tolerance leaves room for drivers that round the interpolated
                // colours differently from the reference.
                ASSERT_TRUE(Near(sampled[i], reference[i], 1))
                    << "type " << type << " seed " << seed << " texel " << i << std::hex << ": GL "
                    << sampled[i] << ", reference " << reference[i];
                // The image decoder widens channels and 4-bit alpha by shifting only and
                // interpolates at 0.33 and 0.66 truncated: it stays within 16 of GL.
                ASSERT_TRUE(Near(sampled[i], decoded[i], 16))
                    << "type " << type << " seed " << seed << " texel " << i << std::hex << ": GL "
                    << sampled[i] << ", image decoder " << decoded[i];
            }
        }
    }
    testsupport::StopTestDevice();
}

TEST_P(TextureBackEndTest, RegionCopiesMoveTexelsAndBlocks)
{
    USE_BACK_END(GetParam());
    struct Case
    {
        Texture::TexelType type;
        Texture::Region from;
        Texture::Region to;
    };
    using R = Texture::Region;
    // The cases cover a plain box, a whole mip level given by zero extents (level 1 of 16 x 16 is
    // 8 x 8), an odd-sized box that ends at the page's bottom edge (25 + 7 = 32), a run of blocks,
    // and a single 4 x 4 level placed in the last block of the page. Destination extents are
    // written out because the row check below reads them.
    const Case cases[] = {
        {1, R{4, 4, 0, 8, 8, 1, 0, 0, -1}, R{8, 12, 0, 8, 8, 1, 0, 0, -1}},
        {1, R{0, 0, 0, 0, 0, 0, 1, 0, -1}, R{24, 0, 0, 8, 8, 1, 0, 0, -1}},
        {2, R{3, 1, 0, 5, 7, 1, 0, 0, -1}, R{0, 25, 0, 5, 7, 1, 0, 0, -1}},
        {9, R{4, 8, 0, 8, 4, 1, 0, 0, -1}, R{16, 4, 0, 8, 4, 1, 0, 0, -1}},
        {7, R{0, 0, 0, 0, 0, 0, 2, 0, -1}, R{28, 28, 0, 4, 4, 1, 0, 0, -1}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const std::unique_ptr<Texture> source =
            Make(MakeFormat(c.type, 16, 16, Texture::kDimension2D, 1, 1));
        const std::unique_ptr<Texture> page = Make(MakeFormat(c.type, 32, 32));
        for (int32_t level = 0; level < source->GetLayout().mipLevels; ++level)
        {
            ASSERT_TRUE(WriteLevel(*source, 0, level,
                                   Pattern(c.type, source->GetLevelBytes(0, level).size(),
                                           static_cast<uint32_t>(level + 1))));
        }
        // Asking for the names first makes both GL textures exist before the copy, so the copy has
        // to update a texture GL already holds and not just feed a first upload.
        if (GetParam() == BackEnd::kGL)
        {
            ASSERT_NE(source->GetGLName(), 0u);
            ASSERT_NE(page->GetGLName(), 0u);
        }
        ASSERT_TRUE(page->CopyRegion(*source, c.from, c.to));

        // Row by row (block rows for S3TC), the copied bytes sit where the regions say.
        Texture::LockResult from, to;
        ASSERT_TRUE(source->LockForRead(c.from, from));
        const int32_t sourcePitch = from.rowPitch;
        source->Unlock();
        ASSERT_TRUE(page->LockForRead(c.to, to));
        page->Unlock();
        const bool blocks = pm::texel::BlockBytes(c.type) != 0;
        const int32_t width = c.to.width, height = c.to.height;
        // Only the copied part of each row is compared, as the rest of the pitch belongs to
        // neighbouring texels. A DXT5 region 8 wide gives 2 blocks of 16 = 32 bytes, and a grey
        // one 5 wide gives 5.
        const size_t rowBytes =
            blocks ? static_cast<size_t>((width + 3) / 4) * pm::texel::BlockBytes(c.type)
                   : static_cast<size_t>(width) * pm::texel::TexelBytes(c.type);
        const int32_t rows = blocks ? (height + 3) / 4 : height;
        for (int32_t row = 0; row < rows; ++row)
        {
            EXPECT_EQ(
                std::memcmp(to.data + row * to.rowPitch, from.data + row * sourcePitch, rowBytes),
                0)
                << "row " << row;
        }
        if (GetParam() == BackEnd::kGL)
        {
            // Compares the whole page, so texels outside the destination that GL changed by
            // mistake are found as well.
            EXPECT_EQ(ReadGLLevel(*page, 0, 0), page->GetLevelBytes(0, 0));
        }
    }
}

TEST(TextureCopyTest, CopiesThatCannotBeMadeChangeNothing)
{
    const std::unique_ptr<Texture> source = Make(MakeFormat(1, 16, 16));
    const std::unique_ptr<Texture> blocks = Make(MakeFormat(9, 16, 16));
    const std::unique_ptr<Texture> page = Make(MakeFormat(1, 32, 32));
    ASSERT_TRUE(WriteLevel(*source, 0, 0, Pattern(1, 16 * 16 * 4, 7)));
    using R = Texture::Region;
    struct Case
    {
        const char* what;
        const Texture* from;
        R fromRegion;
        R toRegion;
    };
    // Each case breaks one rule. The regions of the copy onto itself do not overlap, yet it is
    // refused all the same. The outside cases overrun by a little: 14 + 4 exceeds 16, and 30 + 4
    // exceeds 32. The source was made without mips, so its level 1 does not exist.
    const Case cases[] = {
        {"sizes differ", source.get(), R{0, 0, 0, 4, 4, 1, 0, 0, -1},
         R{0, 0, 0, 4, 5, 1, 0, 0, -1}},
        {"texel types differ", blocks.get(), R{0, 0, 0, 4, 4, 1, 0, 0, -1},
         R{0, 0, 0, 4, 4, 1, 0, 0, -1}},
        {"onto itself", page.get(), R{0, 0, 0, 4, 4, 1, 0, 0, -1}, R{8, 8, 0, 4, 4, 1, 0, 0, -1}},
        {"source outside its level", source.get(), R{14, 0, 0, 4, 4, 1, 0, 0, -1},
         R{0, 0, 0, 4, 4, 1, 0, 0, -1}},
        {"destination outside its level", source.get(), R{0, 0, 0, 4, 4, 1, 0, 0, -1},
         R{30, 0, 0, 4, 4, 1, 0, 0, -1}},
        {"a level the source lacks", source.get(), R{0, 0, 0, 1, 1, 1, 1, 0, -1},
         R{0, 0, 0, 1, 1, 1, 0, 0, -1}},
    };
    // Taken before the refused copies, so the checks at the end can show that neither the bytes
    // nor the generation moved.
    const std::vector<uint8_t> before = page->GetLevelBytes(0, 0);
    const uint32_t generation = page->GetGeneration();
    for (const Case& c : cases)
    {
        EXPECT_FALSE(page->CopyRegion(*c.from, c.fromRegion, c.toRegion)) << c.what;
    }
    Texture::LockResult lock;
    ASSERT_TRUE(page->Lock(R{}, 1, lock));
    // The regions and types fit here, which leaves the held lock as the sole reason for the
    // refusal.
    EXPECT_FALSE(
        page->CopyRegion(*source, R{0, 0, 0, 4, 4, 1, 0, 0, -1}, R{0, 0, 0, 4, 4, 1, 0, 0, -1}))
        << "while locked";
    page->Unlock();
    EXPECT_EQ(page->GetLevelBytes(0, 0), before);
    // A lock for writing counts as a change even though nothing was written under it; the refused
    // copies add nothing.
    EXPECT_EQ(page->GetGeneration(), generation + 1) << "only the lock for writing";
}

TEST_P(TextureBackEndTest, ResetFillsEveryTexelOfEveryLevel)
{
    USE_BACK_END(GetParam());
    struct Case
    {
        Texture::TexelType type;
        uint32_t colour;
        std::vector<uint8_t> texel;  // uncompressed: the bytes of each texel
    };
    const auto floatBytes = [](std::vector<float> values)
    {
        std::vector<uint8_t> bytes(values.size() * 4);
        std::memcpy(bytes.data(), values.data(), bytes.size());
        return bytes;
    };
    // Colours are given as 0xAARRGGBB, so 0x80102030 is stored as 30 20 10 80. The grey value 0x66
    // is the green byte but also the mean of the three channels, so this row does not tell the two
    // apart. Pure green leaves a single float at 0, and four floats are stored red first.
    const Case cases[] = {
        {1, 0xFFFF00FF, {0xFF, 0x00, 0xFF, 0xFF}},
        {0, 0x80102030, {0x30, 0x20, 0x10, 0x80}},
        {2, 0xFF336699, {0x66}},
        {4, 0xFF00FF00, floatBytes({0.0f})},
        {6, 0x00FF0000, floatBytes({1.0f, 0.0f, 0.0f, 0.0f})},
        {7, 0xFFFF00FF, {}},
        {7, 0x00000000, {}},
        {8, 0x80FF00FF, {}},
        {9, 0x40FF00FF, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " colour " << std::hex << c.colour);
        const std::unique_ptr<Texture> texture =
            Make(MakeFormat(c.type, 8, 8, Texture::kDimension2D, 1, 1));
        texture->ResetContents(&c.colour);
        if (!c.texel.empty())
        {
            for (int32_t level = 0; level < texture->GetLayout().mipLevels; ++level)
            {
                const std::vector<uint8_t> bytes = texture->GetLevelBytes(0, level);
                // Steps through the level one texel at a time, so a fill that stops early or
                // drifts out of step is reported with its byte offset.
                for (size_t at = 0; at < bytes.size(); at += c.texel.size())
                {
                    ASSERT_TRUE(std::equal(c.texel.begin(), c.texel.end(),
                                           bytes.begin() + static_cast<std::ptrdiff_t>(at)))
                        << "level " << level << " byte " << at;
                }
            }
            continue;
        }
        // Solid blocks decode to the colour, its alpha quantised by the block kind; DXT1 keeps
        // only opaque or transparent black.
        uint32_t expected = c.colour;
        // DXT1 has no partial alpha: a colour with alpha of 128 or more is expected fully opaque,
        // and one below that as 0 in all channels.
        if (c.type == Texture::kTexelDXT1)
        {
            expected = (c.colour >> 24) >= 128 ? (c.colour | 0xFF000000u) : 0u;
        }
        // DXT3 keeps 4 bits of alpha: 0x80 is stored as 8 and widens back to 0x88, which is 8
        // away. DXT5 stores its end alphas in full bytes, so 1 is enough there.
        const int tolerance = c.type == Texture::kTexelDXT3 ? 8 : 1;
        // Without GL there is no driver to decode the blocks, so the reference decoder stands in
        // for it.
        const std::vector<uint32_t> decoded =
            GetParam() == BackEnd::kGL ? ReadGLColours(*texture) : DecodeWithReference(*texture);
        for (uint32_t pixel : decoded)
        {
            ASSERT_TRUE(Near(pixel, expected, tolerance)) << std::hex << pixel;
        }
        const std::vector<uint8_t> top = texture->GetLevelBytes(0, 0);
        // Level 3 of an 8 x 8 chain is 1 x 1 and still holds one whole block, which must equal the
        // first block of the top level because a solid fill is the same everywhere.
        const std::vector<uint8_t> last = texture->GetLevelBytes(0, 3);
        EXPECT_TRUE(std::equal(last.begin(), last.end(), top.begin())) << "the 1 x 1 level";
    }
    const std::unique_ptr<Texture> zeros = Make(MakeFormat(1, 4, 4));
    const uint32_t white = 0xFFFFFFFF;
    // The texture is filled with white first, so that the reset with a null colour has something
    // to clear; a new texture might already be zero.
    zeros->ResetContents(&white);
    zeros->ResetContents(nullptr);
    EXPECT_EQ(zeros->GetLevelBytes(0, 0), std::vector<uint8_t>(64, 0));
}
TEST_P(TextureBackEndTest, TheDeviceMakesOnlyFormatsWithinItsLimits)
{
    USE_BACK_END(GetParam());
    pm::Device& device = *pm::Device::Instance();
    for (const FormatCase& c : kFormatCases)
    {
        EXPECT_EQ(device.IsFormatSupported(c.format, Texture::kUsageDefault), c.valid) << c.what;
        // The large valid formats are not made: their limits are what is checked.
        if (!c.valid || c.format.width * std::max(1, c.format.height) <= 4096)
        {
            // Refused formats are tried whatever their size, since they must come back as null.
            // Valid ones are made only up to 4096 texels per slice, which leaves out 8192 x 4 and
            // the 1 GiB format. A height of 0 counts as 1 in that product.
            const std::unique_ptr<Texture> texture = device.CreateTexture(c.format, c.what, 1);
            EXPECT_EQ(texture != nullptr, c.valid) << c.what;
        }
    }
    const Texture::Format small = MakeFormat(1, 4, 4);
    // Read after the table above has made its textures, so that only the loops below count: the
    // refused usages must add nothing and the three accepted ones add 3.
    const int32_t madeBefore = device.GetCallCounts().texturesCreated;
    for (int32_t usage : {-1, 2, 4})
    {
        EXPECT_FALSE(device.IsFormatSupported(small, usage)) << usage;
        EXPECT_EQ(device.CreateTexture(small, "usage", usage), nullptr) << usage;
    }
    for (int32_t usage : {Texture::kUsageDefault, Texture::kUsageManaged, Texture::kUsageSystem})
    {
        const std::unique_ptr<Texture> texture = device.CreateTexture(small, "named", usage);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetUsage(), usage);
        EXPECT_EQ(texture->GetName(), "named");
    }
    // Only the textures made are counted.
    EXPECT_EQ(device.GetCallCounts().texturesCreated, madeBefore + 3);
}

TEST(TextureGLTest, TexturesMadeOrDroppedOnOtherThreadsMeetGLOnTheContextsThread)
{
    AFL2_REQUIRE_GL(16, 16);
    Texture::Format format;
    format.width = 8;
    format.height = 8;
    format.texelType = Texture::kTexelColour32Alpha;
    std::vector<uint32_t> pixels(64);
    for (size_t i = 0; i < pixels.size(); ++i)
    {
        // Blue is i, green 2i and red 3i. At i = 63 red reaches 189, so no channel carries into
        // the next, and all 64 pixels differ, which exposes swapped or shifted texels.
        pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x030201u);
    }

    // A loader thread makes and fills a texture; the context's thread uploads it.
    std::unique_ptr<Texture> loaded;
    // Starts at a value other than the expected 0, so the check below passes only if the loader
    // really got as far as asking for the name.
    uint32_t nameOnLoader = 1;
    std::thread loader(
        [&]
        {
            loaded = pm::Device::Instance()->CreateTexture(format, "loaded", 1);
            Texture::LockResult lock;
            if (loaded != nullptr && loaded->Lock(Texture::Region{}, 1, lock))
            {
                std::memcpy(lock.data, pixels.data(), pixels.size() * 4);
                loaded->Unlock();
                nameOnLoader = loaded->GetGLName();
            }
        });
    // Waiting for the thread to end is what makes its writes to loaded and nameOnLoader visible
    // here without a lock.
    loader.join();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(nameOnLoader, 0u) << "no GL names off the context's thread";
    // The first request on the context's thread creates the GL texture and uploads the pixels the
    // loader left in the texture's own copy.
    const GLuint name = loaded->GetGLName();
    ASSERT_NE(name, 0u);
    std::vector<uint32_t> uploaded(64);
    glGetTextureImage(name, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, 64 * 4, uploaded.data());
    EXPECT_EQ(uploaded, pixels);

    // Dropped on another thread, its name waits for the context's thread.
    std::thread dropper([&] { loaded.reset(); });
    dropper.join();
    // The texture object is gone, but its GL name must still exist: the dropping thread has no
    // current context, so it cannot delete the name itself.
    EXPECT_EQ(glIsTexture(name), GL_TRUE);
    const std::unique_ptr<Texture> next = pm::Device::Instance()->CreateTexture(format, "next", 1);
    ASSERT_NE(next->GetGLName(), 0u);
    // By now the work done for the next texture must have deleted the waiting name. The check also
    // needs the new texture to have a different name, because a reused one would count as a
    // texture again.
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    testsupport::StopTestDevice();
}
}  // namespace
