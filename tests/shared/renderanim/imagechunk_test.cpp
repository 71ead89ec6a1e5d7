/*
 * Sends images through the "IMAG" chunk writer and reader in memory and checks both what survives
 * and what the reader refuses. Samples and hand-built chunks become byte vectors through one
 * helper that runs a callback on a Chunky over a RamStream; a second helper attaches such bytes to
 * a fresh stream and reads an image from them. The tests compare fields and bytes, expect the
 * stream's exception for malformed input, and compare the writer's output with seed files on disk.
 * Bytes are read with the same platform value they were written with.
 */
#include "shared/renderanim/imagechunk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/filesystem/ramstream.h"

namespace
{
using fs::Chunky;
using Bytes = std::vector<uint8_t>;

// Returns a copy of what the callback wrote, so the result outlives the local stream. The Chunky
// has its own scope and is gone before the buffer is read, so nothing can still write to the
// stream while the bytes are copied.
Bytes Write(const std::function<void(Chunky&)>& write, int32_t platform = Chunky::kPlatformNative)
{
    fs::RamStream stream;
    // ASSERT_TRUE cannot stand here: on failure it returns without a value, which a function
    // returning Bytes does not allow.
    EXPECT_TRUE(stream.Open(0));
    {
        Chunky chunky(stream, platform);
        write(chunky);
    }
    return {stream.GetBuffer(), stream.GetBuffer() + stream.GetBufferLength()};
}

Bytes WriteImage(const Image& image, int32_t platform = Chunky::kPlatformNative)
{
    return Write([&](Chunky& chunky) { WriteImageChunk(chunky, image); }, platform);
}

// Takes ownership of the raw pointer that ReadImageChunk returns. An exception from the reader
// passes straight through, which the test of malformed chunks relies on. The stream is attached to
// the caller's bytes, so these must live until the call ends.
std::unique_ptr<Image> ReadImage(const Bytes& bytes, int32_t platform = Chunky::kPlatformNative)
{
    fs::RamStream stream;
    EXPECT_TRUE(stream.Attach(bytes.data(), bytes.size()));
    Chunky chunky(stream, platform);
    return std::unique_ptr<Image>(ReadImageChunk(chunky));
}

// An image of the kind whose data bytes count up from `seed`.
std::unique_ptr<Image> Sample(int32_t kind, uint32_t width, uint32_t height, uint8_t seed = 1)
{
    std::unique_ptr<Image> image(CreateImage(kind));
    image->SetName("mask");
    image->Allocate(width, height, true);
    // With seed 1 the bytes run 1, 8, 15 and so on, and wrap at 256: byte 37 is 1 + 259 = 260,
    // stored as 4. As 7 is odd, 256 bytes pass before the pattern repeats, so a shifted or swapped
    // byte shows. An image of size 0 x 0 leaves the loop unentered.
    for (uint32_t i = 0; i < image->GetDataSize(); ++i)
    {
        image->GetData()[i] = static_cast<uint8_t>(seed + i * 7);
    }
    // The cast below holds only for this kind, for which CreateImage makes an Image_Palette. The
    // palette is filled separately from the pixel data.
    if (kind == IMAGETYPE_PAL8)
    {
        Math::Colour* palette = static_cast<Image_Palette&>(*image).GetPalette();
        for (int i = 0; i < 256; ++i)
        {
            // Entry 1 becomes 1, 254, 3, 0x5B, so channels that change places are noticed.
            palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 3,
                          static_cast<uint8_t>(i ^ 0x5A)};
        }
    }
    return image;
}

// An "IMAG" chunk written by hand: ATTR with the given values, DATA of `dataBytes` bytes.
Bytes Handmade(int32_t kind, uint32_t width, uint32_t height, size_t dataBytes,
               const std::function<void(Chunky&)>& extra = {})
{
    // Nothing here checks that the values fit together; callers pass mismatched ones on purpose.
    // Each chunk opened must be popped, and whatever `extra` writes lands after DATA but still
    // inside the folder.
    return Write(
        [&](Chunky& chunky)
        {
            chunky.WriteFolderChunkName("IMAG", 1, "hand");
            chunky.WriteDataChunk("ATTR", 1);
            chunky.GetAdapter().WriteInt32(kind);
            chunky.GetAdapter().WriteUInt32(width);
            chunky.GetAdapter().WriteUInt32(height);
            chunky.PopChunk();
            chunky.WriteDataChunk("DATA", 1);
            const Bytes data(dataBytes, 0x42);
            // With no bytes the DATA chunk still exists, only without content. The call is skipped
            // because data() of an empty vector may be null.
            if (!data.empty())
            {
                chunky.GetAdapter().WriteBytes(data.data(), data.size());
            }
            chunky.PopChunk();
            // The default is an empty std::function, and calling that would throw
            // std::bad_function_call.
            if (extra)
            {
                extra(chunky);
            }
            chunky.PopChunk();
        });
}
}  // namespace

// Besides comparing fields, each case writes the image it has read once more and expects identical
// bytes, which also catches differences in anything the field checks leave out.
TEST(ImageChunk, EveryKindRoundTripsToTheSameBytes)
{
    struct Case
    {
        int32_t kind;
        uint32_t width, height;
    };
    // The sizes include edge cases: a DXT3 image smaller than its 4 x 4 block, an RGB888 image
    // whose 9-byte rows are no multiple of four, and an image with no pixels at all.
    const std::vector<Case> cases = {
        {IMAGETYPE_RGBA32, 3, 2},   {IMAGETYPE_L8, 5, 1},
        {IMAGETYPE_PAL8, 2, 3},     {IMAGETYPE_FLOAT32, 1, 2},
        {IMAGETYPE_VECTOR2F, 2, 2}, {IMAGETYPE_VECTOR4F, 1, 1},
        {IMAGETYPE_RGB565, 2, 1},   {IMAGETYPE_ARGB1555, 1, 3},
        {IMAGETYPE_ARGB4444, 2, 2}, {IMAGETYPE_RGB888, 3, 3},
        {IMAGETYPE_DXT1, 8, 4},     {IMAGETYPE_DXT3, 2, 2},
        {IMAGETYPE_DXT5, 4, 8},     {IMAGETYPE_S3TC128_OTHER, 4, 4},
        {IMAGETYPE_RGBA32, 0, 0},
    };
    for (const int32_t platform : {Chunky::kPlatformNative, Chunky::kPlatformSwapped})
    {
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << "kind " << c.kind << " platform " << platform);
            const auto image = Sample(c.kind, c.width, c.height);
            const Bytes first = WriteImage(*image, platform);
            const auto read = ReadImage(first, platform);
            // This must stop the test on failure, since the palette cast further down depends on
            // the kind; the later assertion on the data size likewise keeps memcmp within both
            // buffers.
            ASSERT_EQ(read->GetType(), c.kind);
            EXPECT_STREQ(read->GetName(), "mask");
            EXPECT_EQ(read->GetWidth(), c.width);
            EXPECT_EQ(read->GetHeight(), c.height);
            ASSERT_EQ(read->GetDataSize(), image->GetDataSize());
            // An empty image may have null data, which memcmp must not be given even for a length
            // of zero.
            if (image->GetDataSize() != 0)
            {
                EXPECT_EQ(std::memcmp(read->GetData(), image->GetData(), image->GetDataSize()), 0);
            }
            if (c.kind == IMAGETYPE_PAL8)
            {
                // 1024 bytes are the 256 palette entries of four bytes each.
                EXPECT_EQ(std::memcmp(static_cast<Image_Palette&>(*read).GetPalette(),
                                      static_cast<Image_Palette&>(*image).GetPalette(), 1024),
                          0);
            }
            EXPECT_EQ(WriteImage(*read, platform), first);
        }
    }
}

TEST(ImageChunk, ReadsTheFirstPaletteEntryOfAnOldPaletteChunk)
{
    const Bytes bytes = Handmade(IMAGETYPE_PAL8, 2, 1, 2,
                                 [](Chunky& chunky)
                                 {
                                     // Version 1 of this chunk holds a single 32-bit colour. It
                                     // becomes entry 0, and the other entries keep their initial
                                     // zero.
                                     chunky.WriteDataChunk("PAL8", 1);
                                     chunky.GetAdapter().WriteUInt32(0x80112233);
                                     chunky.PopChunk();
                                 });
    const auto image = ReadImage(bytes);
    const auto& palette = static_cast<const Image_Palette&>(*image);
    EXPECT_EQ(palette.GetPixels()[1], 0x42);
    EXPECT_EQ(palette.GetPalette()[0].Packed(), 0x80112233u);
    EXPECT_EQ(palette.GetPalette()[1].Packed(), 0u);

    // Without a palette chunk the palette stays as made.
    const auto bare = ReadImage(Handmade(IMAGETYPE_PAL8, 1, 1, 1));
    EXPECT_EQ(static_cast<const Image_Palette&>(*bare).GetPalette()[0].Packed(), 0u);
}

TEST(ImageChunk, RefusesMalformedChunksByTheContainerException)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
    };
    const Bytes good = WriteImage(*Sample(IMAGETYPE_L8, 4, 4));
    // Most cases break one rule and keep the rest right. The 16385-wide L8 image has its full
    // 16385 bytes, so only the side is at fault, one above the largest. A 2 x 2 RGB888 image needs
    // 12 bytes, hence 11 and 13. A DXT5 block takes 16 bytes, so 8 is the size of a DXT1 block.
    std::vector<Case> cases = {
        {"kind 3", Handmade(3, 1, 1, 4)},
        {"kind 15", Handmade(15, 1, 1, 4)},
        {"kind -1", Handmade(-1, 1, 1, 4)},
        {"too wide", Handmade(IMAGETYPE_L8, 16385, 1, 16385)},
        {"too high", Handmade(IMAGETYPE_L8, 1, 16385, 16385)},
        // 65536 x 65536 x 4 wraps to 0 in 32 bits.
        {"size that wraps", Handmade(IMAGETYPE_RGBA32, 65536, 65536, 0)},
        // 16384 x 16384 x 16 bytes is 4 GiB, 0 in 32 bits.
        {"largest sides, empty data", Handmade(IMAGETYPE_VECTOR4F, 16384, 16384, 0)},
        {"data too short", Handmade(IMAGETYPE_RGB888, 2, 2, 11)},
        {"data too long", Handmade(IMAGETYPE_RGB888, 2, 2, 13)},
        {"dxt data of the wrong block size", Handmade(IMAGETYPE_DXT5, 4, 4, 8)},
        {"palette chunk short", Handmade(IMAGETYPE_PAL8, 1, 1, 1,
                                         [](Chunky& chunky)
                                         {
                                             // Four bytes are enough for a version 1 palette but
                                             // not for version 2.
                                             chunky.WriteDataChunk("PAL8", 2);
                                             chunky.GetAdapter().WriteUInt32(1);
                                             chunky.PopChunk();
                                         })},
        {"palette chunk of an unknown version", Handmade(IMAGETYPE_PAL8, 1, 1, 1,
                                                         [](Chunky& chunky)
                                                         {
                                                             // The length is that of a full palette, so the
                                                             // version alone is wrong.
                                                             chunky.WriteDataChunk("PAL8", 3);
                                                             const Bytes all(1024, 0);
                                                             chunky.GetAdapter().WriteBytes(
                                                                 all.data(), all.size());
                                                             chunky.PopChunk();
                                                         })},
        {"no DATA", Write(
                        [](Chunky& chunky)
                        {
                            // ATTR describes a valid 1 x 1 image, and the folder closes without
                            // any DATA.
                            chunky.WriteFolderChunk("IMAG", 1);
                            chunky.WriteDataChunk("ATTR", 1);
                            chunky.GetAdapter().WriteInt32(IMAGETYPE_L8);
                            chunky.GetAdapter().WriteUInt32(1);
                            chunky.GetAdapter().WriteUInt32(1);
                            chunky.PopChunk();
                            chunky.PopChunk();
                        })},
        {"short ATTR", Write(
                           [](Chunky& chunky)
                           {
                               chunky.WriteFolderChunk("IMAG", 1);
                               chunky.WriteDataChunk("ATTR", 1);
                               // Only the kind is written; width and height are missing.
                               chunky.GetAdapter().WriteInt32(IMAGETYPE_L8);
                               chunky.PopChunk();
                               chunky.PopChunk();
                           })},
        {"another folder", Write(
                               [](Chunky& chunky)
                               {
                                   chunky.WriteFolderChunk("MESH", 1);
                                   chunky.PopChunk();
                               })},
        {"empty", {}},
        {"garbage", Bytes(64, 0xA5)},
    };
    // The cuts lose the last byte, half the chunk, and all but ten bytes. The 16 pixel bytes alone
    // make `good` longer than ten, so the iterators stay in range.
    for (size_t cut : {good.size() - 1, good.size() / 2, size_t{10}})
    {
        cases.push_back({"truncated", Bytes(good.begin(), good.begin() + static_cast<long>(cut))});
    }
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(ReadImage(c.bytes), fs::ByteStream::Exception);
    }
}

// The fuzz target's seeds are what the writer writes; with AFL2_WRITE_FUZZ_SEEDS set they are
// written instead.
TEST(ImageChunk, FuzzSeedsAreTheWritersBytes)
{
    const char* source = std::getenv("AFL2_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    // Only the variable's presence counts; even an empty value turns writing on.
    const bool write = std::getenv("AFL2_WRITE_FUZZ_SEEDS") != nullptr;
    const std::vector<std::pair<const char*, Bytes>> seeds = {
        {"rgba32.chunk", WriteImage(*Sample(IMAGETYPE_RGBA32, 3, 2))},
        {"palette.chunk", WriteImage(*Sample(IMAGETYPE_PAL8, 2, 2))},
        {"dxt1.chunk", WriteImage(*Sample(IMAGETYPE_DXT1, 8, 4))},
        {"rgb888.chunk", WriteImage(*Sample(IMAGETYPE_RGB888, 1, 3))},
    };
    for (const auto& [file, bytes] : seeds)
    {
        const std::filesystem::path path =
            std::filesystem::path(source) / "fuzz/corpus/fuzz_imagechunk" / file;
        // In this mode files are overwritten and not compared, so checking them takes another run
        // without the variable.
        if (write)
        {
            std::filesystem::create_directories(path.parent_path());
            // The temporary stream closes, and so flushes, at the end of this statement.
            std::ofstream(path, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()),
                       static_cast<std::streamsize>(bytes.size()));
            continue;
        }
        std::ifstream in(path, std::ios::binary);
        // The extra parentheses keep this from being parsed as a function declaration. A file that
        // cannot be opened gives an empty vector, and the comparison then fails with the path.
        const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(stored, bytes) << path;
    }
}
