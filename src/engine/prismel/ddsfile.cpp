/*
 * Converts between the bytes of a DDS file and a DDSData, without touching a device. Reading takes
 * the whole header into unsigned integers, checks them, and then derives the format, the level
 * count and the number of level bytes to take. Writing checks the data against matching limits
 * before it puts out a single byte. Both directions and GetDDSLevelSpan size their levels through
 * LevelSize and FaceSize, so a change to the level layout belongs there.
 */
#include "engine/prismel/ddsfile.h"

#include <bit>
#include <span>

#include "engine/base/bytereader.h"
#include "engine/base/bytewriter.h"
#include "engine/prismel/texelcodec.h"

namespace pm
{
namespace
{
constexpr uint32_t kMagic = 0x20534444;  // "DDS "
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kPixelFormatSize = 32;

// Header flags
constexpr uint32_t kFlagCaps = 0x1, kFlagHeight = 0x2, kFlagWidth = 0x4, kFlagPitch = 0x8;
constexpr uint32_t kFlagPixelFormat = 0x1000, kFlagMipCount = 0x20000, kFlagLinearSize = 0x80000;
// Pixel format flags
constexpr uint32_t kPixelAlpha = 0x1, kPixelFourCC = 0x4, kPixelRGB = 0x40;
// Caps
constexpr uint32_t kCapsComplex = 0x8, kCapsTexture = 0x1000, kCapsMipMap = 0x400000;
// The face constant holds one bit for each of the six faces. ReadDDS compares the masked value
// with the whole constant, since a non-zero test would let through a cube map that holds a single
// face.
constexpr uint32_t kCaps2Cube = 0x200, kCaps2AllFaces = 0xFC00, kCaps2Volume = 0x200000;

// Puts the first character into the lowest byte, as a little-endian file has it: 'D', 'X', 'T',
// '1' gives 0x31545844. The step through uint8_t keeps a negative char from spreading its sign
// into the higher bytes.
constexpr uint32_t FourCC(char a, char b, char c, char d)
{
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) |
           static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8 |
           static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24;
}
constexpr uint32_t kFourCCDXT1 = FourCC('D', 'X', 'T', '1');
constexpr uint32_t kFourCCDXT3 = FourCC('D', 'X', 'T', '3');
constexpr uint32_t kFourCCDXT5 = FourCC('D', 'X', 'T', '5');

constexpr uint32_t kRedMask = 0x00FF0000, kGreenMask = 0x0000FF00, kBlueMask = 0x000000FF;
constexpr uint32_t kAlphaMask = 0xFF000000;

int32_t FaceCount(const Texture::Format& format)
{
    return format.dimension == Texture::kDimensionCube ? 6 : 1;
}

// Counts the halvings of the longer side down to 1: 256 x 64 has bit_width(256) = 9 levels. Both
// callers have checked by then that the sides are at least 1.
int32_t ChainLength(int32_t width, int32_t height)
{
    return static_cast<int32_t>(std::bit_width(static_cast<uint32_t>(std::max(width, height))));
}

size_t LevelSize(const Texture::Format& format, int32_t level)
{
    return texel::LevelByteSize(format.texelType, format.width >> level, format.height >> level, 1);
}

// Adds up the levels held, not the whole possible chain, so levelCount has to be set before the
// call.
size_t FaceSize(const DDSData& data)
{
    size_t total = 0;
    for (int32_t level = 0; level < data.levelCount; ++level)
    {
        total += LevelSize(data.format, level);
    }
    return total;
}

struct PixelFormat
{
    uint32_t flags = 0, fourCC = 0, bitCount = 0;
    uint32_t masks[4] = {0, 0, 0, 0};  // red, green, blue, alpha
};

// The texel type a pixel format stands for; -1 outside the subset.
Texture::TexelType TexelTypeOf(const PixelFormat& pixel)
{
    // The four-character code wins: with this flag set, the bit count and the masks are not looked
    // at.
    if ((pixel.flags & kPixelFourCC) != 0)
    {
        switch (pixel.fourCC)
        {
            case kFourCCDXT1:
                return Texture::kTexelDXT1;
            case kFourCCDXT3:
                return Texture::kTexelDXT3;
            case kFourCCDXT5:
                return Texture::kTexelDXT5;
            default:
                return -1;
        }
    }
    if ((pixel.flags & kPixelRGB) == 0 || pixel.bitCount != 32 || pixel.masks[0] != kRedMask ||
        pixel.masks[1] != kGreenMask || pixel.masks[2] != kBlueMask)
    {
        return -1;
    }
    if ((pixel.flags & kPixelAlpha) == 0)
    {
        return Texture::kTexelColour32;
    }
    return pixel.masks[3] == kAlphaMask ? Texture::kTexelColour32Alpha : -1;
}
}  // namespace

// Skips whole faces first, then the larger levels of the wanted face. A 4 x 4 cube map of 32-bit
// texels with three levels has 64 + 16 + 4 = 84 bytes a face, so face 2, level 1 starts at 168 +
// 64 = 232 and is 16 bytes long. Neither index is checked here; the caller keeps both within the
// data.
DDSLevelSpan GetDDSLevelSpan(const DDSData& data, int32_t face, int32_t level)
{
    DDSLevelSpan span;
    span.offset = FaceSize(data) * static_cast<size_t>(face);
    for (int32_t before = 0; before < level; ++before)
    {
        span.offset += LevelSize(data.format, before);
    }
    span.size = LevelSize(data.format, level);
    return span;
}

std::optional<DDSData> ReadDDS(const uint8_t* bytes, size_t size)
{
    if (bytes == nullptr)
    {
        return std::nullopt;
    }
    base::ByteReader reader(std::span<const uint8_t>(bytes, size));
    uint32_t magic = 0, headerSize = 0, flags = 0, height = 0, width = 0, pitch = 0, depth = 0;
    uint32_t mipCount = 0, pixelSize = 0, caps = 0, caps2 = 0;
    PixelFormat pixel;
    reader.ReadU32(magic);
    reader.ReadU32(headerSize);
    reader.ReadU32(flags);
    reader.ReadU32(height);
    reader.ReadU32(width);
    reader.ReadU32(pitch);
    reader.ReadU32(depth);
    reader.ReadU32(mipCount);
    reader.Skip(11 * 4);
    reader.ReadU32(pixelSize);
    reader.ReadU32(pixel.flags);
    reader.ReadU32(pixel.fourCC);
    reader.ReadU32(pixel.bitCount);
    for (uint32_t& mask : pixel.masks)
    {
        reader.ReadU32(mask);
    }
    reader.ReadU32(caps);
    reader.ReadU32(caps2);
    // With this skip the magic and the header add up to 4 + 124 = 128 bytes, where the first level
    // starts.
    reader.Skip(3 * 4);
    // One failure test stands for all the reads above, so a short header is refused here. The
    // sides are compared unsigned: 0xFFFFFFFF fails the upper limit instead of turning into -1 in
    // the casts below.
    if (reader.HasFailed() || magic != kMagic || headerSize != kHeaderSize ||
        pixelSize != kPixelFormatSize || width < 1 || height < 1 ||
        width > static_cast<uint32_t>(Texture::kMaxSide) ||
        height > static_cast<uint32_t>(Texture::kMaxSide) || (caps2 & kCaps2Volume) != 0)
    {
        return std::nullopt;
    }
    DDSData data;
    data.format.width = static_cast<int32_t>(width);
    data.format.height = static_cast<int32_t>(height);
    data.format.texelType = TexelTypeOf(pixel);
    if (data.format.texelType < 0)
    {
        return std::nullopt;
    }
    if ((caps2 & kCaps2Cube) != 0)
    {
        if ((caps2 & kCaps2AllFaces) != kCaps2AllFaces || width != height)
        {
            return std::nullopt;
        }
        data.format.dimension = Texture::kDimensionCube;
    }
    const int32_t chain = ChainLength(data.format.width, data.format.height);
    // A count of 0 means one level. The cap of 64 keeps the cast positive yet stays above the
    // chain length of any 32-bit side, so an absurd count is refused by the next test and not
    // trimmed to fit.
    data.levelCount = mipCount == 0 ? 1 : static_cast<int32_t>(std::min<uint32_t>(mipCount, 64));
    if (data.levelCount > chain)
    {
        return std::nullopt;
    }
    // A 1 x 1 picture holds its whole chain with one level, but gets no mip flag.
    data.format.mipFlag = data.levelCount == chain && chain > 1 ? 1 : 0;
    const size_t total = FaceSize(data) * static_cast<size_t>(FaceCount(data.format));
    std::span<const uint8_t> levels;
    if (!reader.Take(total, levels))
    {
        return std::nullopt;
    }
    data.bytes.assign(levels.begin(), levels.end());
    if (data.format.texelType == Texture::kTexelColour32)
    {
        // The fourth byte of an X8R8G8B8 texel is undefined: make it opaque.
        for (size_t at = 3; at < data.bytes.size(); at += 4)
        {
            data.bytes[at] = 0xFF;
        }
    }
    return data;
}

std::vector<uint8_t> WriteDDS(const DDSData& data)
{
    const Texture::Format& format = data.format;
    const bool cube = format.dimension == Texture::kDimensionCube;
    const bool compressed = texel::BlockBytes(format.texelType) != 0;
    // The byte count is compared last because FaceSize loops over levelCount and asks for sizes by
    // texel type, so both have to be within bounds first.
    if ((format.dimension != Texture::kDimension2D && !cube) || format.width < 1 ||
        format.height < 1 || format.width > Texture::kMaxSide ||
        format.height > Texture::kMaxSide || (cube && format.width != format.height) ||
        data.levelCount < 1 || data.levelCount > ChainLength(format.width, format.height) ||
        (!compressed && format.texelType != Texture::kTexelColour32 &&
         format.texelType != Texture::kTexelColour32Alpha) ||
        data.bytes.size() != FaceSize(data) * static_cast<size_t>(FaceCount(format)))
    {
        return {};
    }
    std::vector<uint8_t> out;
    base::ByteWriter writer(out);
    writer.WriteU32(kMagic);
    writer.WriteU32(kHeaderSize);
    uint32_t flags = kFlagCaps | kFlagHeight | kFlagWidth | kFlagPixelFormat;
    flags |= compressed ? kFlagLinearSize : kFlagPitch;
    flags |= data.levelCount > 1 ? kFlagMipCount : 0;
    writer.WriteU32(flags);
    writer.WriteU32(static_cast<uint32_t>(format.height));
    writer.WriteU32(static_cast<uint32_t>(format.width));
    // The bytes of the whole top level for block formats, of one row otherwise: a width of 256
    // gives 1024.
    writer.WriteU32(compressed ? static_cast<uint32_t>(LevelSize(format, 0))
                               : static_cast<uint32_t>(format.width) * 4u);
    writer.WriteU32(0);  // depth
    writer.WriteU32(static_cast<uint32_t>(data.levelCount));
    writer.WriteZeros(11 * 4);
    writer.WriteU32(kPixelFormatSize);
    if (compressed)
    {
        writer.WriteU32(kPixelFourCC);
        writer.WriteU32(format.texelType == Texture::kTexelDXT1   ? kFourCCDXT1
                        : format.texelType == Texture::kTexelDXT3 ? kFourCCDXT3
                                                                  : kFourCCDXT5);
        writer.WriteZeros(5 * 4);
    }
    else
    {
        writer.WriteU32(kPixelRGB | kPixelAlpha);
        writer.WriteU32(0);
        writer.WriteU32(32);
        writer.WriteU32(kRedMask);
        writer.WriteU32(kGreenMask);
        writer.WriteU32(kBlueMask);
        writer.WriteU32(kAlphaMask);
    }
    uint32_t caps = kCapsTexture;
    caps |= data.levelCount > 1 ? kCapsComplex | kCapsMipMap : 0;
    caps |= cube ? kCapsComplex : 0;
    writer.WriteU32(caps);
    writer.WriteU32(cube ? kCaps2Cube | kCaps2AllFaces : 0);
    writer.WriteZeros(3 * 4);
    writer.WriteBytes(data.bytes);
    return out;
}
}  // namespace pm
