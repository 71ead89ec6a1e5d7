/*
 * Checks the reading and writing of DDS files, first in memory and then through a device. In
 * memory, generated texture data is written and read back, and single header fields of good files
 * are overwritten to see them refused. With a device, textures are saved to a scratch folder and
 * loaded again with some of their top levels dropped, and bad files must give no texture and one
 * content message. A failed read gives an empty optional, a failed write an empty vector.
 */
#include "engine/prismel/ddsfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/device.h"
#include "engine/prismel/texelcodec.h"
#include "support/contentcapture.h"
#include "support/renderdevice.h"
#include "support/tempfolder.h"

namespace
{
using pm::DDSData;
using pm::Texture;

// Builds data whose byte count fits its format: the levels of one face added up, times six for a
// cube. A DXT5 texture of 8 x 8 with four levels takes 64 + 16 + 16 + 16 = 112 bytes, since even
// the smallest level fills a whole block.
DDSData MakeData(Texture::TexelType type, int32_t dimension, int32_t width, int32_t height,
                 int32_t levels, uint8_t mipFlag)
{
    DDSData data;
    data.format.width = width;
    data.format.height = height;
    data.format.dimension = dimension;
    data.format.texelType = type;
    data.format.mipFlag = mipFlag;
    data.levelCount = levels;
    size_t face = 0;
    for (int32_t level = 0; level < levels; ++level)
    {
        face += pm::texel::LevelByteSize(type, width >> level, height >> level, 1);
    }
    data.bytes.resize(face * (dimension == Texture::kDimensionCube ? 6 : 1));
    for (size_t i = 0; i < data.bytes.size(); ++i)
    {
        // The step of 7 is odd, so any 256 bytes in a row all differ, and bytes that were shifted
        // or swapped on the way show up in the comparison.
        data.bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return data;
}

// Overwrites four bytes in the machine's own byte order, which matches the file's on little-endian
// machines. The caller must keep at + 4 within the file; memcpy makes the alignment of the target
// irrelevant.
void PutU32(std::vector<uint8_t>& file, size_t at, uint32_t value)
{
    std::memcpy(file.data() + at, &value, 4);
}

// Offsets of the header fields the bad-file cases change.
constexpr size_t kHeaderSizeAt = 4, kHeightAt = 12, kWidthAt = 16, kMipCountAt = 28;
constexpr size_t kPixelSizeAt = 76, kPixelFlagsAt = 80, kFourCCAt = 84, kBitCountAt = 88;
constexpr size_t kRedMaskAt = 92, kCaps2At = 112;

TEST(DDSFileTest, WrittenFilesReadBackAsTheyWere)
{
    struct Case
    {
        const char* what;
        DDSData data;
    };
    // The flag is 1 where the levels run down to 1 x 1 and 0 otherwise, and reading has to bring
    // it back. A full chain for 16 x 4 would have five levels; the last case keeps two.
    const Case cases[] = {
        {"DXT1 with its chain", MakeData(7, Texture::kDimension2D, 8, 8, 4, 1)},
        {"DXT3 of one level", MakeData(8, Texture::kDimension2D, 6, 10, 1, 0)},
        {"DXT5 cube with its chain", MakeData(9, Texture::kDimensionCube, 8, 8, 4, 1)},
        {"A8R8G8B8 of odd size", MakeData(1, Texture::kDimension2D, 5, 3, 1, 0)},
        {"A8R8G8B8 cut short", MakeData(1, Texture::kDimension2D, 16, 4, 2, 0)},
    };
    for (const Case& c : cases)
    {
        const std::vector<uint8_t> file = pm::WriteDDS(c.data);
        // The magic takes 4 bytes and the header 124; the texel bytes follow unchanged.
        ASSERT_EQ(file.size(), 128 + c.data.bytes.size()) << c.what;
        const std::optional<DDSData> read = pm::ReadDDS(file.data(), file.size());
        ASSERT_TRUE(read.has_value()) << c.what;
        EXPECT_EQ(read->format.width, c.data.format.width) << c.what;
        EXPECT_EQ(read->format.height, c.data.format.height) << c.what;
        EXPECT_EQ(read->format.dimension, c.data.format.dimension) << c.what;
        EXPECT_EQ(read->format.texelType, c.data.format.texelType) << c.what;
        EXPECT_EQ(read->format.mipFlag, c.data.format.mipFlag) << c.what;
        EXPECT_EQ(read->levelCount, c.data.levelCount) << c.what;
        EXPECT_EQ(read->bytes, c.data.bytes) << c.what;
    }
}

TEST(DDSFileTest, OpaqueColourFilesGetOpaqueTexels)
{
    DDSData data = MakeData(1, Texture::kDimension2D, 2, 2, 1, 0);
    std::vector<uint8_t> file = pm::WriteDDS(data);
    PutU32(file, kPixelFlagsAt, 0x40);  // colour without alpha: X8R8G8B8
    const std::optional<DDSData> read = pm::ReadDDS(file.data(), file.size());
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(read->format.texelType, Texture::kTexelColour32);
    for (size_t at = 0; at < read->bytes.size(); ++at)
    {
        // The texels lie in memory as blue, green, red, alpha, so every fourth byte is the alpha
        // that must read as 0xFF whatever the file holds there.
        EXPECT_EQ(read->bytes[at], at % 4 == 3 ? 0xFF : data.bytes[at]) << at;
    }
}

TEST(DDSFileTest, BadFilesAreRefused)
{
    const std::vector<uint8_t> good = pm::WriteDDS(MakeData(9, Texture::kDimension2D, 8, 8, 4, 1));
    const std::vector<uint8_t> goodCube =
        pm::WriteDDS(MakeData(7, Texture::kDimensionCube, 4, 4, 1, 0));
    ASSERT_TRUE(pm::ReadDDS(good.data(), good.size()).has_value());
    struct Case
    {
        const char* what;
        const std::vector<uint8_t>* base;
        size_t at;
        uint32_t value;
    };
    // Each case changes one field of a file that is otherwise good. An 8 x 8 chain ends after four
    // levels (8, 4, 2, 1), so 5 is one too many. The width of 2^31 and the level count of
    // 0xFFFFFFFF would turn negative in a signed 32-bit integer. The cube's 0x7C00 sets five of
    // the six face bits that make up 0xFC00.
    const Case cases[] = {
        {"bad magic", &good, 0, 0x20534445},
        {"header size 128", &good, kHeaderSizeAt, 128},
        {"pixel format size 0", &good, kPixelSizeAt, 0},
        {"width 0", &good, kWidthAt, 0},
        {"height above 8192", &good, kHeightAt, 8193},
        {"width of 2^31", &good, kWidthAt, 0x80000000u},
        {"more levels than the chain", &good, kMipCountAt, 5},
        {"a huge level count", &good, kMipCountAt, 0xFFFFFFFFu},
        {"a volume", &good, kCaps2At, 0x200000},
        {"a DX10 header", &good, kFourCCAt, 0x30315844},
        {"an unknown FourCC", &good, kFourCCAt, 0x32545844},
        {"neither FourCC nor colour", &good, kPixelFlagsAt, 0},
        {"a cube missing a face", &goodCube, kCaps2At, 0x200 | 0x7C00},
        {"an oblong cube", &goodCube, kHeightAt, 8},
    };
    for (const Case& c : cases)
    {
        std::vector<uint8_t> file = *c.base;
        PutU32(file, c.at, c.value);
        EXPECT_FALSE(pm::ReadDDS(file.data(), file.size()).has_value()) << c.what;
    }
    std::vector<uint8_t> colour = pm::WriteDDS(MakeData(1, Texture::kDimension2D, 4, 4, 1, 0));
    PutU32(colour, kBitCountAt, 24);
    EXPECT_FALSE(pm::ReadDDS(colour.data(), colour.size()).has_value()) << "24-bit colour";
    colour = pm::WriteDDS(MakeData(1, Texture::kDimension2D, 4, 4, 1, 0));
    // A8R8G8B8 keeps red in 0x00FF0000; a mask of 0xFF puts it where blue belongs.
    PutU32(colour, kRedMaskAt, 0xFF);
    EXPECT_FALSE(pm::ReadDDS(colour.data(), colour.size()).has_value()) << "swapped masks";
    // Every cut short of the last level's last byte.
    for (size_t size = 0; size < good.size(); ++size)
    {
        // The good file has 128 + 112 = 240 bytes, so the sizes run from 0 to 239, through the
        // header first and then through each level.
        EXPECT_FALSE(pm::ReadDDS(good.data(), size).has_value()) << "cut at " << size;
    }
    EXPECT_FALSE(pm::ReadDDS(nullptr, 0).has_value());
}

TEST(DDSFileTest, DataOutsideTheSubsetIsNotWritten)
{
    struct Case
    {
        const char* what;
        DDSData data;
    };
    DDSData shortBytes = MakeData(9, Texture::kDimension2D, 8, 8, 1, 0);
    shortBytes.bytes.pop_back();
    DDSData tooManyLevels = MakeData(9, Texture::kDimension2D, 8, 8, 4, 1);
    // The bytes still cover only four levels, and 8 x 8 has no fifth one.
    tooManyLevels.levelCount = 5;
    const Case cases[] = {
        {"grey texels", MakeData(2, Texture::kDimension2D, 4, 4, 1, 0)},
        {"float texels", MakeData(6, Texture::kDimension2D, 4, 4, 1, 0)},
        {"a one-dimensional texture", MakeData(1, Texture::kDimension1D, 4, 1, 1, 0)},
        {"a byte short", shortBytes},
        {"more levels than the chain", tooManyLevels},
    };
    for (const Case& c : cases)
    {
        EXPECT_TRUE(pm::WriteDDS(c.data).empty()) << c.what;
    }
}

// Loading and saving go through a device, so each test sets up the first one listed. The pointer
// is borrowed from the global instance and is valid until Shutdown. Textures held in a test's
// local variables are destroyed before TearDown runs.
class DeviceTextureFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pm::DeviceOptionList options;
        ASSERT_TRUE(pm::Device::InspectDevices(options));
        ASSERT_FALSE(pm::Device::GetDeviceList().empty());
        ASSERT_TRUE(
            pm::Device::Setup(pm::Device::GetDeviceList().front(), "DATA:Shaders", options, 0));
        device = pm::Device::Instance();
    }
    void TearDown() override { pm::Device::Shutdown(); }

    pm::Device* device = nullptr;
    testsupport::TempFolder folder;
};

TEST_F(DeviceTextureFileTest, SavedTexturesLoadWithTheirTopLevelsDropped)
{
    Texture::Format format;
    format.width = 16;
    format.height = 8;
    format.texelType = Texture::kTexelDXT5;
    format.mipFlag = 1;
    const std::unique_ptr<Texture> saved = device->CreateTexture(format, "saved", 1);
    ASSERT_NE(saved, nullptr);
    // One colour for each level of the full chain: 16 x 8, 8 x 4, 4 x 2, 2 x 1 and 1 x 1. A larger
    // texture would need more entries, as the level is used as the index.
    const uint32_t colours[] = {0xFF0000FF, 0x8000FF00, 0x40FF0000, 0xFFFFFFFF, 0x00000000};
    std::vector<std::vector<uint8_t>> levels;
    for (int32_t level = 0; level < saved->GetLayout().mipLevels; ++level)
    {
        // A different solid colour a level.
        const std::vector<uint8_t> block = pm::texel::EncodeSolid(9, colours[level]);
        std::vector<uint8_t> bytes;
        // A DXT5 block covers 4 x 4 texels in 16 bytes, so a solid level is one block repeated: 16
        // x 8 takes eight of them, 128 bytes, and 2 x 1 still takes one.
        while (bytes.size() < saved->GetLevelBytes(0, level).size())
        {
            bytes.insert(bytes.end(), block.begin(), block.end());
        }
        Texture::Region region;
        region.mipLevel = level;
        Texture::LockResult lock;
        ASSERT_TRUE(saved->Lock(region, 1, lock));
        std::memcpy(lock.data, bytes.data(), bytes.size());
        saved->Unlock();
        levels.push_back(bytes);
    }
    const std::string path = folder / "saved.dds";
    ASSERT_TRUE(device->SaveTexture(*saved, path.c_str()));

    struct Case
    {
        int32_t drop;
        int32_t width, height, levels;
    };
    // Dropping two levels of 16 x 8 leaves 4 x 2 with three levels. A drop of 9 stops at the last
    // level, and a negative one counts as none.
    const Case cases[] = {{0, 16, 8, 5}, {2, 4, 2, 3}, {4, 1, 1, 1}, {9, 1, 1, 1}, {-3, 16, 8, 5}};
    for (const Case& c : cases)
    {
        const std::unique_ptr<Texture> loaded = device->LoadTexture(path.c_str(), c.drop, 0);
        ASSERT_NE(loaded, nullptr) << c.drop;
        EXPECT_EQ(loaded->GetFormat().width, c.width) << c.drop;
        EXPECT_EQ(loaded->GetFormat().height, c.height) << c.drop;
        ASSERT_EQ(loaded->GetLayout().mipLevels, c.levels) << c.drop;
        // Worked out from the levels that remain, because the requested drop may be out of range:
        // for 9 it is 5 - 1 = 4, so the loaded level 0 must equal the saved level 4.
        const int32_t dropped = 5 - c.levels;
        for (int32_t level = 0; level < c.levels; ++level)
        {
            EXPECT_EQ(loaded->GetLevelBytes(0, level), levels[static_cast<size_t>(level + dropped)])
                << "drop " << c.drop << " level " << level;
        }
    }

    Texture::Format grey = format;
    grey.texelType = Texture::kTexelGrey8;
    // Grey texels are outside what WriteDDS accepts, so saving fails and must leave no content at
    // the path.
    const std::unique_ptr<Texture> unsaveable = device->CreateTexture(grey, "grey", 1);
    EXPECT_FALSE(device->SaveTexture(*unsaveable, (folder / "grey.dds").c_str()));
    EXPECT_FALSE(testsupport::ReadFile(folder / "grey.dds").size() > 0);
}

TEST_F(DeviceTextureFileTest, BadFilesGiveNoTextureAndOneContentMessage)
{
    // The right magic and then the first byte of the header size, as '|' is 124; the file ends
    // there.
    const std::string truncated = folder.Write("truncated.dds", std::string("DDS |", 5));
    const std::string garbage = folder.Write("garbage.png", std::string(300, '\x7f'));
    // A Targa header is 18 bytes long; with all of them zero it describes no image.
    const std::string badTarga = folder.Write("bad.tga", std::string(18, '\0'));
    const std::string unknown = folder.Write("picture.bmp", "BM");
    const std::string cases[] = {truncated, garbage, badTarga, unknown, folder / "missing.dds"};
    for (const std::string& path : cases)
    {
        // A new capture for each path starts its counts at zero, so messages from earlier files
        // are not included.
        testsupport::ContentCapture content;
        EXPECT_EQ(device->LoadTexture(path.c_str(), 0, 0), nullptr) << path;
        ASSERT_EQ(content.Count(), 1u) << path;
        EXPECT_EQ(content.Count("Content Missing!"), 1u) << path;
        // With one message in total, this and the count before it must have matched the same
        // message, which therefore names the file.
        EXPECT_EQ(content.Count(path), 1u) << path;
    }
}
}  // namespace
