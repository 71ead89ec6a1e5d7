// texmake: the description reader refuses bad descriptions, the painter's steps put their
// colours where they say, the encoders' files read back through our readers, and the build
// paints the sample textures its document lists, where the program finds them.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "dxtcompressor.h"
#include "engine/filesystem/archivemanager.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/ddsfile.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/configfile.h"
#include "engine/util/tgaio.h"
#include "shared/renderanim/imageconvert.h"
#include "textureencoder.h"
#include "texturepainter.h"

namespace
{
namespace stdfs = std::filesystem;

// A decoded picture: level 0 as 0xAARRGGBB pixels, top row first.
struct Picture
{
    // Signed sizes, so they compare directly with the int32_t sizes in the descriptions and case
    // tables.
    int32_t width = 0;
    int32_t height = 0;
    // Stays 1 for TGA and PNG, where Decode never sets it; the DDS branch overwrites it with the
    // file's level count.
    int32_t levels = 1;
    std::vector<uint32_t> pixels;

    // Pixels lie row by row, so (x, y) is at y * width + x. There is no range check, and a
    // negative coordinate would turn into a huge index through the casts, so probes must lie
    // inside the picture.
    uint32_t At(int32_t x, int32_t y) const
    {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
    }
};

// Receives what the TGA reader decodes: the reader asks for memory through AllocateImage, then
// writes to GetPixels, four bytes to a pixel. The size and the pixels stay readable here after the
// load.
class PixelsAdapter : public TGAIO::LoadAdapter
{
public:
    void AllocateImage(uint32_t width, uint32_t height) override
    {
        this->width = width;
        this->height = height;
        // Widening to size_t first keeps the product out of 32-bit arithmetic. The buffer starts
        // as zeros, so texels the reader doesn't write show up as transparent black.
        pixels.assign(size_t{width} * height * 4, 0);
    }
    // Drops the pixels only; width and height keep their last values.
    void ReleaseImage() override { pixels.clear(); }
    // An empty buffer is reported as null, so the reader can't be handed a pointer to no storage.
    uint8_t* GetPixels() override { return pixels.empty() ? nullptr : pixels.data(); }

    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
};

// Takes bytes in the order blue, green, red, alpha; count is in pixels, so bgra must hold 4 *
// count bytes. The bytes 21 86 FF 80 become 0x80FF8621, whatever the byte order of the machine.
std::vector<uint32_t> PackColours(const uint8_t* bgra, size_t count)
{
    std::vector<uint32_t> packed(count);
    for (size_t i = 0; i < count; ++i)
    {
        // Each byte is widened to uint32_t before its shift; left as a promoted int, an alpha of
        // 0x80 or more shifted by 24 would run into the sign bit.
        packed[i] = uint32_t{bgra[4 * i]} | uint32_t{bgra[4 * i + 1]} << 8 |
                    uint32_t{bgra[4 * i + 2]} << 16 | uint32_t{bgra[4 * i + 3]} << 24;
    }
    return packed;
}

// S3TC blocks of a w x h level through the image decoder.
std::vector<uint32_t> DecodeBlocks(pm::Texture::TexelType type, const uint8_t* blocks, size_t size,
                                   int32_t width, int32_t height)
{
    // Whatever is neither DXT1 nor DXT3 is taken as DXT5, so callers must pass one of those three
    // block types.
    std::unique_ptr<Image> image(CreateImage(type == pm::Texture::kTexelDXT1   ? IMAGETYPE_DXT1
                                             : type == pm::Texture::kTexelDXT3 ? IMAGETYPE_DXT3
                                                                               : IMAGETYPE_DXT5));
    image->Allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(height), true);
    // An ASSERT can't be used in a function that returns a value, so a wrong size is recorded here
    // and the code goes on.
    EXPECT_EQ(image->GetDataSize(), size);
    // As the check above doesn't stop the function, the smaller size bounds the copy: it neither
    // reads past the blocks nor writes past the image.
    std::memcpy(image->GetData(), blocks, std::min<size_t>(size, image->GetDataSize()));
    // The converted picture is a second image with its own owner; both are freed on return, after
    // PackColours has copied the texels out.
    std::unique_ptr<Image> rgba(ConvertImage(IMAGETYPE_RGBA32, *image));
    return PackColours(rgba->GetData(), size_t(width) * size_t(height));
}

// The extension comes with its dot, and whatever is not ".tga" or ".png" is read as DDS. A file
// its reader refuses gives nullopt, which the tests report as a failure.
std::optional<Picture> Decode(const std::vector<uint8_t>& bytes, const std::string& extension)
{
    Picture picture;
    if (extension == ".tga")
    {
        PixelsAdapter adapter;
        if (!TGAIO::Decode(bytes.data(), bytes.size(), adapter))
        {
            return std::nullopt;
        }
        picture.width = static_cast<int32_t>(adapter.width);
        picture.height = static_cast<int32_t>(adapter.height);
        // The adapter counts bytes and PackColours counts pixels, hence the division by 4.
        picture.pixels = PackColours(adapter.pixels.data(), adapter.pixels.size() / 4);
        return picture;
    }
    if (extension == ".png")
    {
        const std::optional<pm::PNGImage> png = pm::ReadPNG(bytes.data(), bytes.size());
        if (!png)
        {
            return std::nullopt;
        }
        picture.width = png->width;
        picture.height = png->height;
        // The PNG reader already hands out packed 32-bit pixels, so they are taken over without
        // PackColours.
        picture.pixels = png->pixels;
        return picture;
    }
    const std::optional<pm::DDSData> dds = pm::ReadDDS(bytes.data(), bytes.size());
    if (!dds)
    {
        return std::nullopt;
    }
    picture.width = dds->format.width;
    picture.height = dds->format.height;
    picture.levels = dds->levelCount;
    // Only the first level's texels are decoded; smaller levels are merely counted, through
    // levelCount.
    const pm::DDSLevelSpan span = pm::GetDDSLevelSpan(*dds, 0, 0);
    const uint8_t* level = dds->bytes.data() + span.offset;
    // The comparison leans on the order of the enumerators: types up to kTexelColour32Alpha are
    // taken as four-byte texels, and those after it as S3TC blocks. A type added to the enum must
    // land on the right side.
    picture.pixels =
        dds->format.texelType <= pm::Texture::kTexelColour32Alpha
            ? PackColours(level, span.size / 4)
            : DecodeBlocks(dds->format.texelType, level, span.size, picture.width, picture.height);
    return picture;
}

// A file that can't be opened gives an empty vector, not an error, because the stream is at its
// end at once; callers therefore check for empty before they compare or decode.
std::vector<uint8_t> ReadBytes(const stdfs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    // The streambuf iterators take the raw bytes; formatted stream iterators would skip bytes that
    // look like white space.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// What the image decoder makes of a colour that 5:6:5 holds exactly: it multiplies the top
// bits (8, 4, 8) instead of repeating them.
uint32_t As565Decoded(uint32_t argb)
{
    // Shifting down and up again clears the low three bits of red and blue and the low two of
    // green: 0xFFFF8621 becomes 0xFFF88420, as 0xFF gives 0xF8, 0x86 gives 0x84 and 0x21 gives
    // 0x20.
    const uint32_t r = ((argb >> 16) & 0xFF) >> 3 << 3;
    const uint32_t g = ((argb >> 8) & 0xFF) >> 2 << 2;
    const uint32_t b = (argb & 0xFF) >> 3 << 3;
    // Alpha passes through untouched, so a caller expecting a coarser alpha has to pass that alpha
    // in.
    return (argb & 0xFF000000u) | r << 16 | g << 8 | b;
}

// Compares the four channels one by one, alpha included, and a difference equal to the tolerance
// still passes. With tolerance 8, 0xFF8080FF is near 0xFF8880FF but not 0xFF8980FF; tolerance 0
// asks for equality.
bool Near(uint32_t a, uint32_t b, int tolerance)
{
    for (int shift = 0; shift < 32; shift += 8)
    {
        // Signed values let the difference go below zero; unsigned ones would wrap to a huge
        // number.
        const int ca = static_cast<int>((a >> shift) & 0xFF);
        const int cb = static_cast<int>((b >> shift) & 0xFF);
        if (std::abs(ca - cb) > tolerance)
        {
            return false;
        }
    }
    return true;
}

// Colours are compared as text so that a failed check prints them in hexadecimal. The text is ten
// characters and a terminator, which fits the buffer, and its digits are upper case, which the
// string literals in the tests rely on.
std::string Hex(uint32_t value)
{
    char text[16];
    std::snprintf(text, sizeof(text), "0x%08X", value);
    return text;
}

// Parses a text that must be accepted and returns all the textures it lists, which may be more
// than one. A refusal is recorded as a failure but doesn't stop the caller, so check the size
// before indexing the result.
std::vector<TextureDescription> ParseOne(const std::string& text)
{
    std::vector<TextureDescription> out;
    std::string error;
    EXPECT_TRUE(TextureDescription::Parse(text, "test", out, error)) << error;
    return out;
}

// A description of one texture with `fields` and `paint` spliced in.
std::string OneTexture(const std::string& fields, const std::string& paint)
{
    // Both parts go in as raw Lua: paint may hold several steps parted by commas, or nothing at
    // all, which the refusal test uses to get an empty step list.
    return "textures = { { " + fields + ", paint = { " + paint + " } } }";
}
}  // namespace

// Each text must be refused for the stated reason, and the refusal must leave the caller's vector
// as it was, so one bad description can't spoil entries already read.
TEST(TexmakeDescription, RefusesBadDescriptionsAndKeepsTheOutput)
{
    const std::string good = "file = 'a/b.tga', width = 4, height = 4";
    const std::string fill = "{ op = 'fill', colour = 0xFF000000 }";
    // The rest of this path is well formed, so its length alone is the reason for the refusal.
    const std::string longName(300, 'a');
    struct Case
    {
        std::string text;
        const char* error;  // a part of the error text
    };
    // Each text breaks one rule, so the error part shows which check fired. The two endless loops
    // must be stopped by the instruction and memory limits instead of hanging the test. The syntax
    // error is recognised by "test", the source name given to Parse. Sizes are tried just past
    // their bounds: width 0 and 4097, a stripe of 5 in a period of 4, a dome radius of 5 in a cell
    // of 8, whose half is 4.
    const Case cases[] = {
        {"x = 1", "no table 'textures'"},
        {"textures = {}", "1 to 256 entries"},
        {"textures = { 5 }", "must be a table"},
        {"this is not lua", "test"},
        {"while true do end", "instruction limit"},
        {"local t = {} local i = 0 while true do i = i + 1 t[i] = i end", "not enough memory"},
        {OneTexture(good + ", colr = 1", fill), "unknown field 'colr'"},
        {OneTexture("file = '../up.tga', width = 4, height = 4", fill), "not a relative"},
        {OneTexture("file = '/abs.tga', width = 4, height = 4", fill), "not a relative"},
        {OneTexture("file = 'a\\\\b.tga', width = 4, height = 4", fill), "not a relative"},
        {OneTexture("file = 'data:b.tga', width = 4, height = 4", fill), "not a relative"},
        {OneTexture("file = 'a//b.tga', width = 4, height = 4", fill), "not a relative"},
        {OneTexture("file = 'a/./b.tga', width = 4, height = 4", fill), "not a relative"},
        {OneTexture("file = 'a/b.bmp', width = 4, height = 4", fill), "not a relative"},
        {OneTexture("file = '" + longName + ".tga', width = 4, height = 4", fill), "'file'"},
        {OneTexture("file = 5, width = 4, height = 4", fill), "'file'"},
        {OneTexture("file = 'a.tga', width = 0, height = 4", fill), "'width'"},
        {OneTexture("file = 'a.tga', width = 4097, height = 4", fill), "'width'"},
        {OneTexture("file = 'a.tga', width = 4, height = 2.5", fill), "'height'"},
        {OneTexture("file = 'a.tga', width = '4', height = 4", fill), "'width'"},
        {OneTexture(good + ", format = 'dxt1'", fill), "belong to .dds"},
        {OneTexture("file = 'a.dds', width = 4, height = 4, format = 'bc7'", fill),
         "unknown format"},
        {OneTexture("file = 'a.dds', width = 6, height = 4, mips = true", fill), "powers of two"},
        {OneTexture(good, ""), "1 to 64 steps"},
        {OneTexture(good, "5"), "step 1: a step must be a table"},
        {OneTexture(good, "{ op = 'spray' }"), "unknown op 'spray'"},
        {OneTexture(good, "{ op = 'fill', colour = -1 }"), "'colour'"},
        {OneTexture(good, "{ op = 'fill', colour = 0x100000000 }"), "'colour'"},
        {OneTexture(good, "{ op = 'fill', colour = 'red' }"), "'colour'"},
        {OneTexture(good, "{ op = 'fill' }"), "'colour'"},
        {OneTexture(good, "{ op = 'stripes', period = 4, size = 5, colour = 0 }"), "'size'"},
        {OneTexture(good, "{ op = 'stripes', period = 4, size = 1, colour = 0, rows = 1 }"),
         "'rows'"},
        {OneTexture(good, "{ op = 'domes', size = 8, radius = 5, strength = 1 }"), "'radius'"},
        {"textures = { { " + good + ", paint = { " + fill + " } }, { " + good + ", paint = { " +
             fill + " } } }",
         "made twice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // The vector starts with a marked entry; if Parse cleared it or appended to it before
        // failing, the checks on size and name below would notice.
        std::vector<TextureDescription> out(1);
        out[0].file = "kept.tga";
        std::string error;
        EXPECT_FALSE(TextureDescription::Parse(c.text, "test", out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
        // Has to stop the test when it fails, as the next line indexes the vector.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0].file, "kept.tga");
    }
    std::vector<TextureDescription> out;
    std::string error;
    // 257 is one more than the 256 entries allowed. The description is a program, so a loop can
    // build the list.
    const std::string tooMany = "textures = {} for i = 1, 257 do textures[i] = { " + good +
                                ", paint = { " + fill + " } } end";
    EXPECT_FALSE(TextureDescription::Parse(tooMany, "test", out, error));
    EXPECT_FALSE(TextureDescription::ReadFile("/nonexistent/x.lua", out, error));
    // Neither the refused text nor the unreadable file may have added an entry.
    EXPECT_TRUE(out.empty());
}

// Gives the fields values that differ from one another, so that a field read into the wrong member
// is noticed.
TEST(TexmakeDescription, ReadsEveryField)
{
    // Descriptions may compute their values: grey(128) is 0xFF000000 + 128 * 0x10101, which is
    // 0xFF808080. The disc's centre has y = -2, so a centre outside the picture is accepted.
    const std::vector<TextureDescription> read = ParseOne(
        "local function grey(v) return 0xFF000000 + v * 0x10101 end\n"
        "textures = {\n"
        "  { file = 'art/x/a.dds', width = 64, height = 16, format = 'dxt5', mips = true,\n"
        "    paint = { { op = 'fill', colour = grey(128) },\n"
        "              { op = 'stripes', period = 8, size = 2, offset = 3, rows = true,\n"
        "                colour = 0x80FF0000 },\n"
        "              { op = 'disc', x = 4.5, y = -2, radius = 3.25, colour = 0 } } },\n"
        "  { file = 'b.png', width = 1, height = 1, paint = { { op = 'fill', colour = 0 } } },\n"
        "}\n");
    ASSERT_EQ(read.size(), 2u);
    const TextureDescription& a = read[0];
    EXPECT_EQ(a.file, "art/x/a.dds");
    EXPECT_EQ(a.width, 64);
    EXPECT_EQ(a.height, 16);
    EXPECT_EQ(a.encoding, TextureDescription::Encoding::DDS_DXT5);
    EXPECT_TRUE(a.mips);
    ASSERT_EQ(a.steps.size(), 3u);
    EXPECT_EQ(a.steps[0].colour, 0xFF808080u);
    EXPECT_EQ(a.steps[1].kind, PaintStep::Kind::Stripes);
    EXPECT_EQ(a.steps[1].period, 8);
    EXPECT_EQ(a.steps[1].size, 2);
    // The stripes' offset has no member of its own; it is kept in x.
    EXPECT_EQ(a.steps[1].x, 3);
    EXPECT_TRUE(a.steps[1].rows);
    EXPECT_EQ(a.steps[1].colour, 0x80FF0000u);
    EXPECT_FLOAT_EQ(a.steps[2].centreX, 4.5f);
    EXPECT_FLOAT_EQ(a.steps[2].centreY, -2.0f);
    EXPECT_FLOAT_EQ(a.steps[2].radius, 3.25f);
    // With no format given, the encoding follows from the file's extension, and mips stays off.
    EXPECT_EQ(read[1].encoding, TextureDescription::Encoding::PNG);
    EXPECT_FALSE(read[1].mips);
}

// Runs each paint text through the parser and the painter, then looks at single texels on both
// sides of an edge, where a shape one texel off would show.
TEST(TexmakePainter, StepsPutTheirColoursWhereTheySay)
{
    struct Probe
    {
        int32_t x, y;
        uint32_t colour;
    };
    struct Case
    {
        const char* paint;
        int32_t width, height;
        std::vector<Probe> probes;
    };
    // A is opaque and B half transparent. B must come back unchanged, which shows that these steps
    // store a colour with its alpha and don't blend it with what lies below.
    const uint32_t A = 0xFF112233u;
    const uint32_t B = 0x80445566u;
    // The rect from x = -1, 3 wide, covers columns 0 and 1 after clipping. Checker cells take the
    // first colour where x / 2 + y / 2 is even: (7, 3) gives 3 + 1 = 4. Stripes of period 4 with
    // offset 2 hit columns 2 and 6. Halfway along the gradient 0xFF and 0 meet at 127.5, which
    // rounds up to 0x80. For the disc, texel (4, 2) has its centre at (4.5, 2.5), about 1.58 from
    // (4, 4) and so outside the radius of 1.5.
    const Case cases[] = {
        {"{ op = 'fill', colour = 0xFF112233 }", 3, 2, {{0, 0, A}, {2, 1, A}}},
        // Clipped at the picture's edge; the rest keeps what was there (transparent black).
        {"{ op = 'rect', x = -1, y = 2, width = 3, height = 9, colour = 0xFF112233 }",
         4,
         4,
         {{0, 2, A}, {1, 3, A}, {2, 2, 0}, {0, 1, 0}}},
        {"{ op = 'border', size = 2, colour = 0xFF112233 }",
         6,
         6,
         {{1, 3, A}, {4, 4, A}, {2, 2, 0}, {3, 3, 0}}},
        {"{ op = 'checker', size = 2, colour = 0xFF112233, colour2 = 0x80445566 }",
         8,
         4,
         {{0, 0, A}, {1, 1, A}, {2, 0, B}, {0, 2, B}, {2, 2, A}, {7, 3, A}}},
        {"{ op = 'stripes', period = 4, size = 1, offset = 2, colour = 0xFF112233 }",
         8,
         2,
         {{2, 0, A}, {6, 1, A}, {3, 0, 0}, {0, 0, 0}}},
        {"{ op = 'stripes', period = 3, size = 2, rows = true, colour = 0xFF112233 }",
         2,
         6,
         {{0, 0, A}, {1, 1, A}, {0, 2, 0}, {0, 3, A}}},
        {"{ op = 'gradient', colour = 0xFF000000, colour2 = 0x00FF80FF }",
         5,
         1,
         {{0, 0, 0xFF000000u}, {4, 0, 0x00FF80FFu}, {2, 0, 0x80804080u}}},
        {"{ op = 'gradient', colour = 0xFF000000, colour2 = 0xFFFFFFFF, rows = true }",
         1,
         3,
         {{0, 0, 0xFF000000u}, {0, 1, 0xFF808080u}, {0, 2, 0xFFFFFFFFu}}},
        // A texel is inside when its centre is.
        {"{ op = 'disc', x = 4, y = 4, radius = 1.5, colour = 0xFF112233 }",
         8,
         8,
         {{3, 3, A}, {4, 4, A}, {4, 2, 0}, {2, 2, 0}}},
        // Later steps paint over earlier ones.
        {"{ op = 'fill', colour = 0x80445566 }, { op = 'rect', x = 1, y = 0, width = 1, "
         "height = 1, colour = 0xFF112233 }",
         2,
         1,
         {{0, 0, B}, {1, 0, A}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.paint);
        const std::vector<TextureDescription> read =
            ParseOne(OneTexture("file = 'p.tga', width = " + std::to_string(c.width) +
                                    ", height = " + std::to_string(c.height),
                                c.paint));
        ASSERT_EQ(read.size(), 1u);
        const std::unique_ptr<Image_RGBA32> image = TexturePainter::Paint(read[0]);
        // The index below uses c.width as the length of a row, so a picture of another width must
        // stop the test here.
        ASSERT_EQ(image->GetWidth(), static_cast<uint32_t>(c.width));
        for (const Probe& probe : c.probes)
        {
            const uint32_t found =
                image->GetPixels()[static_cast<size_t>(probe.y * c.width + probe.x)].Packed();
            EXPECT_EQ(Hex(found), Hex(probe.colour)) << "at " << probe.x << ", " << probe.y;
        }
    }
}

// A dome's normals lean away from its centre: red grows to the right, green towards the top of
// the picture; outside the dome the ground is flat.
TEST(TexmakePainter, DomesMakeNormalsThatLeanAwayFromTheirCentres)
{
    // One cell of 32 fills the picture, so there is a single dome, centred at (16, 16). Texel (0,
    // 0) is about 22 from there, well outside the radius of 12.
    const std::vector<TextureDescription> read =
        ParseOne(OneTexture("file = 'n.tga', width = 32, height = 32",
                            "{ op = 'domes', size = 32, radius = 12, strength = 1 }"));
    const std::unique_ptr<Image_RGBA32> image = TexturePainter::Paint(read[0]);
    const auto at = [&image](int x, int y) { return image->GetPixels()[y * 32 + x]; };
    // A flat normal points straight out of the picture: x and y of 0 are stored as 0x80 and z of 1
    // as 0xFF.
    EXPECT_EQ(Hex(at(0, 0).Packed()), "0xFF8080FF");
    EXPECT_EQ(Hex(at(31, 31).Packed()), "0xFF8080FF");
    // The probes come in mirrored pairs: the centres of columns 24 and 7 lie 8.5 to the right and
    // left of the dome's centre, and rows 24 and 7 do the same below and above. The limits 150 and
    // 106 are both 22 away from the neutral 128.
    EXPECT_GT(at(24, 16).red, 150);
    EXPECT_LT(at(7, 16).red, 106);
    EXPECT_GT(at(16, 7).green, 150);
    EXPECT_LT(at(16, 24).green, 106);
    EXPECT_GT(at(16, 16).blue, 250);
    // Blue falls as the surface gets steeper towards the rim: column 26 lies 10.5 from the centre,
    // column 20 only 4.5.
    EXPECT_LT(at(26, 16).blue, at(20, 16).blue);
}

TEST(TexmakePainter, MipChainHalvesToOneTexel)
{
    // The two steps fill the picture between them: white on the even columns, black on the odd
    // ones.
    const std::vector<TextureDescription> read =
        ParseOne(OneTexture("file = 'm.dds', width = 8, height = 2, mips = true",
                            "{ op = 'stripes', period = 2, size = 1, colour = 0xFFFFFFFF }, "
                            "{ op = 'stripes', period = 2, size = 1, offset = 1, colour = "
                            "0xFF000000 }"));
    // The painted picture is a temporary that dies at the end of this statement, so the chain must
    // own its images, the first level included.
    const auto chain = TexturePainter::MakeMipChain(*TexturePainter::Paint(read[0]));
    // A side that has reached 1 stays there while the other goes on halving, so the chain ends at
    // 1 x 1 and not when the shorter side runs out.
    const uint32_t sides[][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    ASSERT_EQ(chain.size(), std::size(sides));
    for (size_t i = 0; i < chain.size(); ++i)
    {
        EXPECT_EQ(chain[i]->GetWidth(), sides[i][0]);
        EXPECT_EQ(chain[i]->GetHeight(), sides[i][1]);
    }
    // White and black columns average to grey from the first halving on.
    EXPECT_TRUE(Near(chain[1]->GetPixels()[0].Packed(), 0xFF808080u, 1));
    // The mean of 255 and 0 is 127.5, so both 0x7F and 0x80 are accepted. The last level is held
    // to the same tolerance, so rounding must not add up from level to level.
    EXPECT_TRUE(Near(chain[3]->GetPixels()[0].Packed(), 0xFF808080u, 1));
}

// A block of one colour that 5:6:5 holds exactly decodes to it; other blocks come close; the
// alpha of DXT3 and DXT5 survives.
TEST(TexmakeDXT, BlocksDecodeToTheirColours)
{
    // Kind and type name the same format for the compressor and for the decoder; the two must
    // agree in every row.
    struct Case
    {
        DXTCompressor::Kind kind;
        pm::Texture::TexelType type;
        uint32_t colour;
        uint32_t expected;  // as the image decoder gives it back
    };
    // The first row's expected colour is written out, which also checks As565Decoded's rule
    // against a fixed number. DXT3 keeps four bits of alpha, so 0xFF is stored as 15 and comes
    // back as 0xF0; DXT5 gives back 0x80 exactly. The last row checks that transparent black stays
    // all zero.
    const Case cases[] = {
        {DXTCompressor::Kind::DXT1, pm::Texture::kTexelDXT1, 0xFFFF8621u, 0xFFF88420u},
        {DXTCompressor::Kind::DXT3, pm::Texture::kTexelDXT3, 0xFF10B2A5u,
         As565Decoded(0xF010B2A5u)},
        {DXTCompressor::Kind::DXT5, pm::Texture::kTexelDXT5, 0x809430D6u,
         As565Decoded(0x809430D6u)},
        {DXTCompressor::Kind::DXT5, pm::Texture::kTexelDXT5, 0x00000000u, 0x00000000u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(Hex(c.colour));
        // Sides 1 and 2 leave a block partly filled, 4 fills exactly one, and 12 needs three by
        // three, which tests the order of the blocks too.
        for (const uint32_t side : {1u, 2u, 4u, 12u})
        {
            Image_RGBA32 image;
            image.Allocate(side, side, true);
            for (uint32_t i = 0; i < side * side; ++i)
            {
                // The members are set in the order blue, green, red, alpha, so the lowest byte of
                // the packed colour goes first.
                image.GetPixels()[i] = {
                    static_cast<uint8_t>(c.colour), static_cast<uint8_t>(c.colour >> 8),
                    static_cast<uint8_t>(c.colour >> 16), static_cast<uint8_t>(c.colour >> 24)};
            }
            const std::vector<uint8_t> blocks = DXTCompressor::Compress(c.kind, image);
            // Rounds up to whole blocks: side 1 gives 1, side 12 gives 3 and so 9 blocks in all.
            const uint32_t blocksWide = (side + 3) / 4;
            ASSERT_EQ(blocks.size(), blocksWide * blocksWide * DXTCompressor::BlockBytes(c.kind));
            const std::vector<uint32_t> decoded =
                DecodeBlocks(c.type, blocks.data(), blocks.size(), static_cast<int32_t>(side),
                             static_cast<int32_t>(side));
            for (const uint32_t texel : decoded)
            {
                // Stops at the first wrong texel, so a bad block doesn't fill the log with one
                // message per texel.
                ASSERT_EQ(Hex(texel), Hex(c.expected)) << "side " << side;
            }
        }
    }
    // A block of four colours on a line in colour space, with four alphas: stb_dxt's choice,
    // close to every texel.
    Math::Colour texels[16];
    for (int i = 0; i < 16; ++i)
    {
        // The columns get v = 0, 80, 160 and 240, all within a byte. Green runs the other way,
        // 255, 175, 95 and 15, and alpha goes 255, 215, 175, 135. The even spacing suits a block's
        // two end colours and the two between them.
        const auto v = static_cast<uint8_t>((i % 4) * 80);
        texels[i] = {v, static_cast<uint8_t>(255 - v), 64, static_cast<uint8_t>(255 - v / 2)};
    }
    // A DXT5 block is 16 bytes: eight for alpha and eight for colour.
    uint8_t block[16];
    DXTCompressor::CompressBlock(DXTCompressor::Kind::DXT5, texels, block);
    const std::vector<uint32_t> decoded =
        DecodeBlocks(pm::Texture::kTexelDXT5, block, sizeof(block), 4, 4);
    for (int i = 0; i < 16; ++i)
    {
        // The tolerance of 12 leaves room for end colours rounded to 5:6:5 and for the low bits
        // the decoder leaves at zero.
        EXPECT_TRUE(Near(decoded[static_cast<size_t>(i)], texels[i].Packed(), 12))
            << i << ": " << Hex(decoded[static_cast<size_t>(i)]) << " for "
            << Hex(texels[i].Packed());
    }
}

// Each encoding's bytes read back through our readers with the description's size, levels
// and colour.
TEST(TexmakeEncoder, FilesReadBackThroughOurReaders)
{
    struct Case
    {
        const char* fields;
        int32_t levels;
        uint32_t expected;
    };
    // The 5 x 3 pictures catch rows padded or ordered wrongly. A full chain is counted from the
    // longer side: 16 x 4 goes 16, 8, 4, 2, 1 and has 5 levels, and 4 x 8 has 4. DXT1 comes back
    // opaque though the fill's alpha is 0x80, while DXT3 and DXT5 keep that alpha.
    const Case cases[] = {
        {"file = 'a.tga', width = 5, height = 3", 1, 0x80FF8621u},
        {"file = 'a.png', width = 5, height = 3", 1, 0x80FF8621u},
        {"file = 'a.dds', width = 5, height = 3", 1, 0x80FF8621u},
        {"file = 'a.dds', width = 16, height = 4, mips = true", 5, 0x80FF8621u},
        {"file = 'a.dds', width = 8, height = 8, format = 'dxt1', mips = true", 4, 0xFFF88420u},
        {"file = 'a.dds', width = 8, height = 8, format = 'dxt3'", 1, 0x80F88420u},
        {"file = 'a.dds', width = 4, height = 8, format = 'dxt5', mips = true", 4, 0x80F88420u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fields);
        const std::vector<TextureDescription> read =
            ParseOne(OneTexture(c.fields, "{ op = 'fill', colour = 0x80FF8621 }"));
        ASSERT_EQ(read.size(), 1u);
        const auto picture = TexturePainter::Paint(read[0]);
        std::vector<uint8_t> bytes;
        std::string error;
        ASSERT_TRUE(TextureEncoder::Encode(read[0], *picture, bytes, error)) << error;
        // Cutting the first character leaves the extension with its dot, which works because the
        // names in the table are one letter long.
        const std::optional<Picture> back = Decode(bytes, read[0].file.substr(1));
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->width, read[0].width);
        EXPECT_EQ(back->height, read[0].height);
        EXPECT_EQ(back->levels, c.levels);
        for (const uint32_t texel : back->pixels)
        {
            ASSERT_EQ(Hex(texel), Hex(c.expected));
        }
    }
    // A picture of another size than its description's is refused.
    const std::vector<TextureDescription> read = ParseOne(
        OneTexture("file = 'a.tga', width = 2, height = 2", "{ op = 'fill', colour = 0 }"));
    // One texel wider than the description says; the encoder must refuse it and say why, not write
    // a file whose header and pixels disagree.
    Image_RGBA32 other;
    other.Allocate(3, 2, true);
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_FALSE(TextureEncoder::Encode(read[0], other, bytes, error));
    EXPECT_FALSE(error.empty());
}

// The build paints what docs/formats/texmake.md lists, into the folder it names.
TEST(TexmakeData, TheBuildPaintsTheListedTextures)
{
    const uint32_t kWhite = 0xFFFFFFFFu;
    struct Probe
    {
        int32_t x, y;
        uint32_t colour;
    };
    // Levels is the count the file must hold, and tolerance is the largest difference allowed per
    // channel at each probe.
    struct Case
    {
        const char* file;
        int32_t width, height, levels;
        int tolerance;
        std::vector<Probe> probes;
    };
    // These share one layout: a white frame four texels wide round a plain inside. Columns 3 and 4
    // pin its left edge, and 59 and 60 its right one, since 64 - 4 = 60.
    const auto quad = [kWhite](const char* file, uint32_t inside)
    {
        return Case{file,
                    64,
                    64,
                    1,
                    0,
                    {{0, 0, kWhite},
                     {3, 32, kWhite},
                     {4, 32, inside},
                     {32, 32, inside},
                     {59, 59, inside},
                     {60, 59, kWhite}}};
    };
    // A 32 x 32 picture with a full chain has 6 levels: 32, 16, 8, 4, 2, 1. The colours are stored
    // in blocks, so the expected ones go through As565Decoded and can then be matched exactly.
    const auto fragment = [](const char* file, uint32_t colour)
    {
        return Case{file, 32, 32,
                    6,    0,  {{0, 0, As565Decoded(colour)}, {16, 16, As565Decoded(colour)}}};
    };
    // The cursors made here are all 48 x 48 with a single level and are matched exactly; only
    // their probes differ.
    const auto cursor = [](const char* file, std::vector<Probe> probes)
    { return Case{file, 48, 48, 1, 0, std::move(probes)}; };
    const uint32_t kRed = 0xFFD03030u;
    const uint32_t kEdge = 0xFF101010u;
    // Probes sit inside a shape and beside it, so both a missing shape and a flooded picture fail.
    // The bar in plug.tga is pinned at columns 7 and 8 and again at 119 and 120. Only tank_nrm.dds
    // has a tolerance: 8 covers a blue of 0xFF that the block decoder gives back as 0xF8, which is
    // 7 less.
    const Case cases[] = {
        {"art/plug.tga",
         128,
         32,
         1,
         0,
         {{0, 0, kWhite},
          {127, 31, kWhite},
          {5, 5, 0xFF1E3C78u},
          {7, 15, 0xFF1E3C78u},
          {8, 12, 0xFFF0C030u},
          {119, 19, 0xFFF0C030u},
          {120, 19, 0xFF1E3C78u}}},
        quad("art/ui/quad_red.tga", 0xFFD03030u),
        quad("art/ui/quad_green.tga", 0xFF30B040u),
        quad("art/ui/quad_blue.tga", 0xFF3050D0u),
        quad("art/ui/quad_gold.tga", 0xFFE0B020u),
        {"art/ui/ribbon.dds", 64, 16, 7, 0, {{0, 0, 0xFF20C0D0u}, {63, 15, 0xFF20C0D0u}}},
        fragment("art/fx/frag_orange.dds", 0xFFFF8621u),
        fragment("art/fx/frag_teal.dds", 0xFF10B2A5u),
        fragment("art/fx/frag_violet.dds", 0xFF9430D6u),
        fragment("art/fx/frag_lime.dds", 0xFFA5E331u),
        {"art/fx/fx_invisible.dds", 8, 8, 4, 0, {{0, 0, 0u}, {7, 7, 0u}}},
        {"art/test/tank_dif.dds",
         64,
         64,
         7,
         0,
         {{0, 0, As565Decoded(0xFF8C795Au)},
          {16, 0, As565Decoded(0xFF524931u)},
          {16, 16, As565Decoded(0xFF8C795Au)}}},
        {"art/test/tank_nrm.dds",
         64,
         64,
         7,
         8,
         {{0, 0, 0xFF8080FFu}, {32, 32, 0xFF8080FFu}, {63, 63, 0xFF8080FFu}}},
        {"art/test/tank_tem.tga",
         64,
         64,
         1,
         0,
         {{0, 0, kWhite},
          {7, 63, kWhite},
          {8, 0, 0xFF808080u},
          {32, 5, kWhite},
          {40, 5, 0xFF808080u}}},
        {"art/test/tank_tem_red.png",
         64,
         64,
         1,
         0,
         {{0, 0, 0xFFFF4040u}, {8, 0, 0xFFC02020u}, {39, 9, 0xFFFF4040u}}},
        {"UI/cursor/ui-noninteractive.tga",
         48,
         48,
         1,
         0,
         {{0, 0, 0u}, {24, 24, kWhite}, {30, 24, 0xFFC8C8C8u}, {27, 24, 0u}}},
        {"UI/cursor/ui-interactive.tga", 48, 48, 1, 0, {{33, 24, 0xFFE0B020u}, {29, 24, 0u}}},
        {"UI/cursor/ui-attack.tga",
         48,
         48,
         1,
         0,
         {{23, 5, 0xFFD03030u}, {37, 24, 0xFFD03030u}, {24, 24, 0u}, {47, 47, 0u}}},
        {"UI/cursor/ui-move.tga",
         48,
         48,
         1,
         0,
         {{30, 10, 0xFF30B040u}, {23, 30, 0xFFE8E8E8u}, {24, 40, 0xFF30B040u}, {10, 40, 0u}}},
        cursor("UI/cursor/crsr.tga",
               {{5, 5, 0xFFF0F0F0u}, {10, 20, 0xFFF0F0F0u}, {16, 37, 0xFFF0F0F0u}, {30, 30, 0u}}),
        cursor("UI/cursor/crsr_atk.tga", {{23, 6, kRed}, {28, 24, kRed}, {24, 24, 0u}}),
        cursor("UI/cursor/atk_melee.tga",
               {{12, 12, 0xFFE07020u}, {36, 12, 0xFFE07020u}, {24, 24, 0xFFE07020u}, {24, 12, 0u}}),
        cursor("UI/cursor/mv_dsbld.tga", {{24, 24, kRed}, {37, 24, kRed}, {30, 18, 0u}}),
        cursor("UI/cursor/cptr_pnt.tga",
               {{30, 10, 0xFF3070E0u}, {23, 30, 0xFFE8E8E8u}, {29, 40, 0xFF3070E0u}}),
        cursor("UI/cursor/cptr_pnt_dsbld.tga", {{30, 10, kRed}, {29, 40, kRed}}),
        cursor("UI/cursor/modal_build.tga",
               {{24, 10, 0xFFB8B8C0u}, {23, 30, 0xFFA06830u}, {8, 30, 0u}}),
        cursor("UI/cursor/crsr_lc.tga",
               {{16, 10, 0xFFE0C040u}, {24, 38, 0xFFE0C040u}, {24, 20, 0u}}),
        cursor("UI/cursor/crsr_hc.tga",
               {{24, 20, 0xFF30B040u}, {24, 38, 0xFF30B040u}, {10, 10, 0u}}),
        cursor("UI/cursor/grsn.tga",
               {{14, 30, 0xFFE8E0C8u}, {24, 10, 0xFFE8E0C8u}, {24, 32, kEdge}}),
        cursor("UI/cursor/grsn_dsbld.tga", {{14, 30, kRed}, {24, 32, kEdge}}),
        cursor("UI/cursor/ablty.tga", {{33, 24, 0xFF9430D6u}, {24, 24, kWhite}, {28, 28, 0u}}),
        cursor("UI/cursor/pickup.tga",
               {{24, 12, 0xFF20C0D0u}, {24, 33, 0xFF20C0D0u}, {16, 39, 0xFF20C0D0u}, {24, 36, 0u}}),
        cursor("UI/cursor/jumbo.tga",
               {{24, 8, 0xFFA5E331u}, {24, 25, 0xFFA5E331u}, {31, 36, 0xFFA5E331u}, {24, 37, 0u}}),
    };
    const stdfs::path root = AFL2_GENERATED_DATA;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const std::vector<uint8_t> bytes = ReadBytes(root / c.file);
        // ReadBytes gives nothing for a missing file, so this tells a texture that was not painted
        // from one that can't be decoded.
        ASSERT_FALSE(bytes.empty()) << "missing under " << root;
        const std::optional<Picture> picture =
            Decode(bytes, stdfs::path(c.file).extension().string());
        ASSERT_TRUE(picture.has_value());
        EXPECT_EQ(picture->width, c.width);
        EXPECT_EQ(picture->height, c.height);
        EXPECT_EQ(picture->levels, c.levels);
        for (const Probe& probe : c.probes)
        {
            const uint32_t found = picture->At(probe.x, probe.y);
            EXPECT_TRUE(Near(found, probe.colour, c.tolerance))
                << Hex(found) << " at " << probe.x << ", " << probe.y << ", not "
                << Hex(probe.colour);
        }
    }
}

// The cursor pictures are committed with the sample data too (every start needs the default
// one); they stay what texmake paints.
TEST(TexmakeData, TheCommittedCursorsAreThePaintedOnes)
{
    // The variable must be set by whoever runs the test. The check on the next line has to stop
    // the test, because a path can't be built from a null pointer.
    const char* sourceDir = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const stdfs::path committed = stdfs::path(sourceDir) / "data/GameAssets/Data/UI/cursor";
    const stdfs::path painted = stdfs::path(AFL2_GENERATED_DATA) / "UI/cursor";
    // These are the same names as the cursors in the table above; a new cursor has to be added to
    // both lists to be tested in both ways.
    for (const char* name :
         {"ui-noninteractive.tga", "ui-interactive.tga", "ui-attack.tga", "ui-move.tga", "crsr.tga",
          "crsr_atk.tga", "atk_melee.tga", "mv_dsbld.tga", "cptr_pnt.tga", "cptr_pnt_dsbld.tga",
          "modal_build.tga", "crsr_lc.tga", "crsr_hc.tga", "grsn.tga", "grsn_dsbld.tga",
          "ablty.tga", "pickup.tga", "jumbo.tga"})
    {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> bytes = ReadBytes(committed / name);
        // Without this check two missing files would both read as empty and compare as equal.
        ASSERT_FALSE(bytes.empty());
        // Whole files are compared, header included, so a change in how the TGA is encoded also
        // calls for committing the cursors again.
        EXPECT_EQ(bytes, ReadBytes(painted / name));
    }
}

// Run from data/ as make run does, the engine settings mount the build's textures under
// "DATA" beside the sample data.
TEST(TexmakeData, TheProgramFindsThemUnderData)
{
    const char* sourceDir = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    const stdfs::path data = stdfs::path(sourceDir) / "data";
    // lexically_relative only works on the text of the paths, so both are brought to their
    // canonical form first; otherwise a symbolic link or a ".." could make the same folder look
    // different.
    const stdfs::path relative = stdfs::weakly_canonical(AFL2_GENERATED_DATA)
                                     .lexically_relative(stdfs::weakly_canonical(data));
    // The settings name fixed folders relative to data/, so a build tree elsewhere can't be found
    // through them, and the test is skipped instead of failing.
    if (relative != "../build/release/data/GameAssets/Data" &&
        relative != "../build/test/data/GameAssets/Data")
    {
        GTEST_SKIP() << "this build tree (" << relative
                     << ") is none of the folders data/Lumenar.ini mounts";
    }
    ConfigFile settings;
    ASSERT_TRUE(settings.Load((data / "Lumenar.ini").string()));
    settings.SelectSection("");
    // Turns GetString's success flag and output argument into an optional, so a key that is absent
    // is kept apart from one with an empty value. It refers to settings, which must outlive the
    // mounting.
    const auto lookup = [&settings](const std::string& key) -> std::optional<std::string>
    {
        std::string value;
        if (!settings.GetString(key.c_str(), value))
        {
            return std::nullopt;
        }
        return value;
    };
    // The current folder belongs to the whole process, so it is remembered here and put back
    // below; later tests would otherwise run from data/.
    const stdfs::path previous = stdfs::current_path();
    stdfs::current_path(data);
    // The paths in the settings are relative to data/, so this has to follow the change of folder.
    // It is an EXPECT because an early return from here would leave the archives mounted and the
    // folder changed.
    EXPECT_TRUE(fs::ArchiveManager::MountFromSettings("DATA", lookup, std::nullopt, 100));
    std::string plug = "DATA:art/plug.tga";
    std::string sample = "DATA:config/camera.lua";
    // ConvertFromAlias rewrites its argument: after success plug holds the resolved path, which
    // the load below uses and the failure message prints.
    const bool foundPlug = fs::FilePath::ConvertFromAlias(plug);
    const bool foundSample = fs::FilePath::ConvertFromAlias(sample);
    PixelsAdapter adapter;
    // The load happens while the archives are mounted and data/ is still the current folder, since
    // the resolved path may depend on both. It is not tried when the name wasn't found.
    const bool loaded = foundPlug && TGAIO::Load(plug, adapter);
    // The mounts and the folder are undone before the remaining checks, so a failed ASSERT can
    // return without leaving anything behind for other tests.
    fs::ArchiveManager::Shutdown();
    stdfs::current_path(previous);
    EXPECT_TRUE(foundSample);
    ASSERT_TRUE(loaded) << plug;
    // The size that plug.tga has in the table of painted textures, which shows that the file found
    // is the painted one and not merely some readable picture.
    EXPECT_EQ(adapter.width, 128u);
    EXPECT_EQ(adapter.height, 32u);
}
