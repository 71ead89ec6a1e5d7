/*
 * Exercises TGA reading and writing with byte arrays built in memory and with files in a temporary
 * folder. Header and Cat assemble a file image, Decode passes it to the reader, and BufferAdapter
 * receives the size and pixels for a test to compare. The expected pixels are four bytes each with
 * the top row first, whatever the depth, packing or origin of the input. The last test ties the
 * same builders to the fuzz corpus on disk, so changing the encoder's output or a builder means
 * writing the seeds again.
 */
#include "engine/util/tgaio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "support/tempfolder.h"

namespace
{
// Holds what a read delivers.
class BufferAdapter : public TGAIO::LoadAdapter
{
public:
    void AllocateImage(uint32_t width, uint32_t height) override
    {
        // Counted and not cleared by ReleaseImage, so zero proves that a load failed before it
        // asked for an image.
        ++allocations;
        this->width = width;
        this->height = height;
        // Four bytes a pixel are reserved whatever the file's depth. Widening to size_t first
        // keeps the product from wrapping in 32 bits. The 0xCD fill is a marker: a byte the
        // decoder fails to write stays 0xCD and breaks the comparison, where a zero fill could
        // pass for black.
        pixels.assign(size_t{width} * height * 4, 0xCD);
        held = true;
    }
    void ReleaseImage() override
    {
        pixels.clear();
        held = false;
    }
    // Null before an allocation and after a release, so pixels can be reached only while the image
    // is held.
    uint8_t* GetPixels() override { return held ? pixels.data() : nullptr; }

    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> pixels;
    // False after a refused file, whether the refusal came before the allocation or a release
    // followed it.
    bool held = false;
    int allocations = 0;
};

// Builds the 18-byte TGA header followed by idLength filler bytes. Sizes are stored low byte
// first: 16385 is 0x4001 and becomes 0x01, 0x40. Bytes not set here stay zero, among them the
// colour-map type at offset 1.
std::vector<uint8_t> Header(uint8_t type, uint16_t width, uint16_t height, uint8_t bits,
                            uint8_t descriptor, uint8_t idLength = 0)
{
    std::vector<uint8_t> h(18, 0);
    h[0] = idLength;
    h[2] = type;
    h[12] = static_cast<uint8_t>(width);
    h[13] = static_cast<uint8_t>(width >> 8);
    h[14] = static_cast<uint8_t>(height);
    h[15] = static_cast<uint8_t>(height >> 8);
    h[16] = bits;
    h[17] = descriptor;
    for (uint8_t i = 0; i < idLength; ++i)
    {
        h.push_back('x');
    }
    return h;
}

// The first part is taken by value and extended, so a caller's vector is left as it was.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

bool Decode(const std::vector<uint8_t>& bytes, BufferAdapter& adapter)
{
    return TGAIO::Decode(bytes.data(), bytes.size(), adapter);
}

// A 2 x 2 picture, top row first, as 32-bit blue, green, red, alpha.
const std::vector<uint8_t> kExpected = {
    1, 2,  3,  4,  5,  6,  7,  8,  // top row
    9, 10, 11, 12, 13, 14, 15, 16,
};
// The same without alpha (alpha read as 255).
const std::vector<uint8_t> kExpected24 = {
    1, 2, 3, 255, 5, 6, 7, 255, 9, 10, 11, 255, 13, 14, 15, 255,
};
}  // namespace

TEST(TGAIO, ReadsRawAndRunLengthPicturesOfBothDepthsAndOrigins)
{
    // Descriptor bit 0x20 says that the top row comes first, and the low four bits give the alpha
    // depth, so 0x28 is top first with 8 alpha bits. With 0x08 or 0x00 the bottom row is first,
    // which is why those files list 9 onwards before 1.
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
        // Null for the one file that holds a different picture; the loop then compares with a list
        // of its own.
        const std::vector<uint8_t>* expected;
    };
    const std::vector<Case> cases = {
        {"raw 32 top", Cat(Header(2, 2, 2, 32, 0x28), kExpected), &kExpected},
        {"raw 32 bottom",
         Cat(Header(2, 2, 2, 32, 0x08), {9, 10, 11, 12, 13, 14, 15, 16, 1, 2, 3, 4, 5, 6, 7, 8}),
         &kExpected},
        {"raw 24 top with id field",
         Cat(Header(2, 2, 2, 24, 0x20, 3), {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15}),
         &kExpected24},
        {"raw 24 bottom", Cat(Header(2, 2, 2, 24, 0x00), {9, 10, 11, 13, 14, 15, 1, 2, 3, 5, 6, 7}),
         &kExpected24},
        // Raw packets, one pixel each and one of two.
        {"rle 32 raw packets",
         Cat(Header(10, 2, 2, 32, 0x28),
             {0x01, 1, 2, 3, 4, 5, 6, 7, 8, 0x00, 9, 10, 11, 12, 0x00, 13, 14, 15, 16}),
         &kExpected},
        // A run packet crossing a row, then a raw pixel; bottom origin.
        {"rle 24 run across rows bottom",
         Cat(Header(10, 2, 2, 24, 0x00), {0x80, 9, 10, 11, 0x00, 13, 14, 15, 0x81, 1, 2, 3}),
         nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BufferAdapter adapter;
        ASSERT_TRUE(Decode(c.file, adapter));
        EXPECT_EQ(adapter.width, 2u);
        EXPECT_EQ(adapter.height, 2u);
        if (c.expected != nullptr)
        {
            EXPECT_EQ(adapter.pixels, *c.expected);
        }
        else
        {
            // A packet's low seven bits plus one give its pixel count. 0x80 and 0x00 therefore
            // give one pixel each, 9, 10, 11 and 13, 14, 15, which fill the bottom row. 0x81
            // repeats 1, 2, 3 twice and fills the top row, which is delivered first.
            const std::vector<uint8_t> expected = {1, 2,  3,  255, 1,  2,  3,  255,
                                                   9, 10, 11, 255, 13, 14, 15, 255};
            EXPECT_EQ(adapter.pixels, expected);
        }
    }
}

TEST(TGAIO, RefusesMalformedFilesWithoutReadingPastThem)
{
    // A valid file of 18 + 16 = 34 bytes. The truncated cases are cut from it, at 17 and 33 bytes,
    // so the missing byte is the only thing wrong with them.
    const std::vector<uint8_t> raw = Cat(Header(2, 2, 2, 32, 0x28), kExpected);
    struct Case
    {
        const char* name;
        std::vector<uint8_t> file;
    };
    // The packet cases break one count each. 0x84 announces five pixels in a picture of four, and
    // 0x02 three in a picture of two. 0x81 fills two of four pixels and then the data ends. 0x83
    // has three of its four value bytes, and 0x03 needs twelve bytes but has six. The too-wide
    // file carries all its pixel data, so that shortage is not what gets it refused.
    std::vector<Case> cases = {
        {"empty", {}},
        {"short header", std::vector<uint8_t>(raw.begin(), raw.begin() + 17)},
        {"raw data short by one byte", std::vector<uint8_t>(raw.begin(), raw.end() - 1)},
        {"id field past the end", Header(2, 2, 2, 32, 0x28, 40)},
        {"colour-mapped", Cat(Header(1, 2, 2, 32, 0x28), kExpected)},
        {"grey", Cat(Header(3, 2, 2, 32, 0x28), kExpected)},
        {"16 bits", Cat(Header(2, 2, 2, 16, 0x20), kExpected)},
        {"right-to-left", Cat(Header(2, 2, 2, 32, 0x38), kExpected)},
        {"zero width", Header(2, 0, 2, 32, 0x28)},
        {"too wide", Cat(Header(2, 16385, 1, 32, 0x28), std::vector<uint8_t>(16385 * 4, 0))},
        {"rle run past the picture", Cat(Header(10, 2, 2, 32, 0x28), {0x84, 1, 2, 3, 4})},
        {"rle raw packet past the picture",
         Cat(Header(10, 2, 1, 24, 0x20), {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9})},
        {"rle packet header missing", Cat(Header(10, 2, 2, 32, 0x28), {0x81, 1, 2, 3, 4})},
        {"rle run value short", Cat(Header(10, 2, 2, 32, 0x28), {0x83, 1, 2, 3})},
        {"rle raw packet short", Cat(Header(10, 2, 2, 24, 0x28), {0x03, 1, 2, 3, 4, 5, 6})},
    };
    // Index 4 is the colour-mapped entry, so an entry inserted before it must move this index too.
    // Header leaves the byte at offset 1 zero, hence the patch by hand.
    cases[4].file[1] = 1;  // a colour map
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BufferAdapter adapter;
        EXPECT_FALSE(Decode(c.file, adapter));
        EXPECT_FALSE(adapter.held);
    }
}

TEST(TGAIO, SaveThenLoadGivesThePixelsBackAndRefusesBadArguments)
{
    testsupport::TempFolder folder;
    const std::vector<uint8_t> rgb = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15};
    // The 24-bit row saves three bytes a pixel and expects four back, with alpha filled in as 255.
    for (const auto& [bits, pixels, expected] :
         {std::tuple{32u, kExpected, kExpected}, std::tuple{24u, rgb, kExpected24}})
    {
        SCOPED_TRACE(bits);
        const std::string path = folder.File("p" + std::to_string(bits) + ".tga");
        ASSERT_TRUE(TGAIO::Save(path, 2, 2, bits, pixels.size(), pixels.data()));
        const std::string file = testsupport::ReadFile(path);
        // The saved file is exactly the header and the pixels: no id field, no run-length packing
        // and no footer.
        ASSERT_EQ(file.size(), 18 + pixels.size());
        EXPECT_EQ(static_cast<uint8_t>(file[17]) & 0x20, 0x20);  // top-left origin
        BufferAdapter adapter;
        ASSERT_TRUE(TGAIO::Load(path, adapter));
        EXPECT_EQ(adapter.pixels, expected);
    }

    const std::string bad = folder.File("bad.tga");
    // Eight bytes are the right amount for 2 x 2 at 16 bits, so it is the depth that is refused
    // here and not the size.
    EXPECT_FALSE(TGAIO::Save(bad, 2, 2, 16, 8, kExpected.data()));
    EXPECT_FALSE(TGAIO::Save(bad, 2, 2, 32, kExpected.size() - 1, kExpected.data()));
    EXPECT_FALSE(TGAIO::Save(bad, 0, 2, 32, 0, kExpected.data()));
    EXPECT_FALSE(TGAIO::Save(bad, 2, 2, 32, kExpected.size(), nullptr));
    EXPECT_FALSE(TGAIO::Save(folder.File("no/such/folder/x.tga"), 2, 2, 32, kExpected.size(),
                             kExpected.data()));
    // A refused save must not leave an empty or partial file behind.
    EXPECT_TRUE(folder.FilesStartingWith("bad").empty());

    BufferAdapter adapter;
    EXPECT_FALSE(TGAIO::Load(folder.File("missing.tga"), adapter));
    EXPECT_EQ(adapter.allocations, 0);
}

// The fuzz target's seeds are written by the tests' own builders; with AFL2_WRITE_FUZZ_SEEDS
// set they are written instead.
TEST(TGAIO, FuzzSeedsAreTheBuildersBytes)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    // Fatal, because a null pointer must not reach the path constructor below.
    ASSERT_NE(source, nullptr);
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    // The run-length seed holds both packet kinds: 0x81 is a run of two pixels and 0x01 is two raw
    // pixels.
    const std::vector<std::pair<const char*, std::vector<uint8_t>>> seeds = {
        {"raw32.tga", TGAIO::Encode(2, 2, 32, kExpected.size(), kExpected.data())},
        {"raw24bottom.tga",
         Cat(Header(2, 2, 2, 24, 0x00), {9, 10, 11, 13, 14, 15, 1, 2, 3, 5, 6, 7})},
        {"rle32.tga",
         Cat(Header(10, 2, 2, 32, 0x28), {0x81, 1, 2, 3, 4, 0x01, 9, 10, 11, 12, 13, 14, 15, 16})},
    };
    for (const auto& [file, bytes] : seeds)
    {
        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus/fuzz_tga" / file;
        // In write mode the comparison is skipped, so only a second run without the variable
        // checks what was stored.
        if (write)
        {
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. A missing
        // seed file reads as an empty vector, which differs from the builder's bytes and so fails
        // the test.
        const std::vector<uint8_t> stored((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << path;
    }
}
