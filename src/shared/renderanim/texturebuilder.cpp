/*
 * Moves pixels between images in memory and device textures. Going in, Image2Texture shrinks the
 * image by the configured drop, creates the texture and fills level after level through
 * UpdateTextureFromImage and LoadImageRegion, which picks a row converter for the pair of formats
 * and hands it to the shared loop LoadImageIntoTexture. Coming back, Texture2Image unpacks plain
 * texels or copies compressed blocks as they are, while DecompressTexture decodes blocks into
 * pixels. Failure shows as false or null, and a lock that was obtained is released before
 * returning.
 */
#include "shared/renderanim/texturebuilder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "engine/debug/content.h"
#include "engine/debug/fatal.h"
#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/imageconvert.h"
#include "shared/renderanim/textureconfig.h"

namespace ra
{
namespace
{
using pm::Texture;

constexpr int kContentTextures = 13;

// Side of a mip level, never below 1: a side of 256 is 32 at level 3, and a side of 4 is still 1
// at level 5. Levels from 31 up skip the shift, because shifting a 32-bit value by 32 or more is
// undefined.
int32_t LevelSide(int32_t side, int32_t mip)
{
    return std::max(1, mip >= 31 ? 0 : side >> mip);
}

// One 8-bit channel in a layout's bits at its shift.
uint32_t PackChannel(uint8_t value, uint8_t bits, uint8_t shift)
{
    // A channel the layout does not have adds no bits to the texel, and the shift below stays
    // under 32, where it is defined.
    if (bits == 0 || shift >= 32)
    {
        return 0;
    }
    // The top bits of the value survive: 200 in a 5-bit channel becomes 25, and at shift 11 it
    // adds 51200 to the texel.
    const uint32_t reduced = bits >= 8 ? value : static_cast<uint32_t>(value >> (8 - bits));
    return reduced << shift;
}

uint32_t PackColour(const Texture::Layout& layout, uint8_t red, uint8_t green, uint8_t blue,
                    uint8_t alpha)
{
    return PackChannel(red, layout.redBits, layout.redShift) |
           PackChannel(green, layout.greenBits, layout.greenShift) |
           PackChannel(blue, layout.blueBits, layout.blueShift) |
           PackChannel(alpha, layout.alphaBits, layout.alphaShift);
}

// The 8-bit value of a channel of a texel: v * m * 255 / (m * m) for the channel's mask m.
uint8_t UnpackChannel(uint32_t texel, uint8_t bits, uint8_t shift)
{
    if (bits == 0 || shift >= 32)
    {
        return 0;
    }
    const uint64_t mask = bits >= 32 ? 0xFFFFFFFFull : (uint64_t{1} << bits) - 1;
    const uint64_t value = (uint64_t{texel} >> shift) & mask;
    // Scales so that a full channel gives 255 again: with 5 bits the mask is 31, 25 comes back as
    // 205 and 31 as 255, while an 8-bit channel returns unchanged. The max keeps the divisor from
    // being zero.
    return static_cast<uint8_t>(value * mask * 255 / std::max<uint64_t>(1, mask * mask));
}

Math::Colour UnpackColour(const Texture::Layout& layout, uint32_t texel)
{
    Math::Colour colour;
    colour.red = UnpackChannel(texel, layout.redBits, layout.redShift);
    colour.green = UnpackChannel(texel, layout.greenBits, layout.greenShift);
    colour.blue = UnpackChannel(texel, layout.blueBits, layout.blueShift);
    // A layout with no alpha at all reads as opaque. UnpackChannel answers 0 for a channel without
    // bits, which would make the whole picture transparent.
    colour.alpha = layout.alphaBits == 0 && layout.alphaShift == 0
                       ? 255
                       : UnpackChannel(texel, layout.alphaBits, layout.alphaShift);
    return colour;
}

// A packed texel of 2, 3 or 4 bytes, little-endian (3 bytes: the low 16 bits, then the high 8).
template <size_t Bytes>
void StoreTexel(uint8_t* out, uint32_t texel)
{
    for (size_t i = 0; i < Bytes; ++i)
    {
        out[i] = static_cast<uint8_t>(texel >> (8 * i));
    }
}

uint32_t LoadTexel(const uint8_t* in, size_t bytes)
{
    // Inverse of StoreTexel for up to four bytes; bytes not read leave their bits zero. Building
    // the value by shifts makes the result independent of the processor's byte order.
    uint32_t texel = 0;
    for (size_t i = 0; i < bytes; ++i)
    {
        texel |= uint32_t{in[i]} << (8 * i);
    }
    return texel;
}

// Where an image's elements are and how they are counted.
struct SourceShape
{
    const uint8_t* data = nullptr;
    size_t elementBytes = 0;
    int32_t rowLength = 0;  // elements (blocks for S3TC) per row
    int32_t rowCount = 0;
    // Set for S3TC images; LoadImageIntoTexture then divides the source rectangle's origin by 4 to
    // count in blocks.
    bool blocks = false;
};

bool IsBlockKind(int32_t kind)
{
    return kind == IMAGETYPE_DXT1 || kind == IMAGETYPE_DXT3 || kind == IMAGETYPE_DXT5;
}

SourceShape ShapeOf(const Image& image, size_t elementBytes)
{
    SourceShape shape;
    shape.data = image.GetData();
    shape.elementBytes = elementBytes;
    shape.blocks = IsBlockKind(image.GetType());
    // Clamped before the cast, since a larger unsigned size would turn into a negative side.
    const auto width = static_cast<int32_t>(std::min<uint32_t>(image.GetWidth(), INT32_MAX));
    const auto height = static_cast<int32_t>(std::min<uint32_t>(image.GetHeight(), INT32_MAX));
    // A compressed image has at least one block each way, however small it is: a width of 64 gives
    // 16 blocks, a width of 2 gives 1.
    shape.rowLength = shape.blocks ? std::max(1, width / 4) : width;
    shape.rowCount = shape.blocks ? std::max(1, height / 4) : height;
    // Never trust more rows than the data holds.
    const uint64_t rowBytes = uint64_t{static_cast<uint32_t>(shape.rowLength)} * elementBytes;
    if (rowBytes == 0 || shape.data == nullptr)
    {
        // With no rows, the range check in LoadImageIntoTexture rejects the image before its data
        // pointer is used.
        shape.rowCount = 0;
    }
    else
    {
        // Example: 4000 bytes of data at 400 bytes a row count as 10 rows even when the image
        // claims a height of 12.
        shape.rowCount = static_cast<int32_t>(std::min<uint64_t>(
            static_cast<uint64_t>(shape.rowCount), image.GetDataSize() / rowBytes));
    }
    return shape;
}

// The one conversion loop: `convertRow(source, destination, columns)` turns a row of
// `columns` source elements into DestinationBytes-byte texels (or blocks).
template <size_t DestinationBytes, class ConvertRow>
bool LoadImageIntoTexture(Texture& texture, const SourceShape& source,
                          const TextureBuilder::SourceRect& rect, const Texture::Region& region,
                          ConvertRow convertRow)
{
    const Texture::Format& format = texture.GetFormat();
    const Texture::Layout& layout = texture.GetLayout();
    const int32_t levelWidth = LevelSide(format.width, region.mipLevel);
    const int32_t levelHeight = LevelSide(format.height, region.mipLevel);
    const int32_t levelDepth = LevelSide(format.depth, region.mipLevel);
    // A width or height of 0 reaches to the level's edge, as the device's locks read it.
    const int64_t width = region.width == 0 ? int64_t{levelWidth} - region.x : region.width;
    // The sums are done in 64 bits so that an offset plus a size cannot overflow before it is
    // compared with the level. In a level 64 high, y 16 with height 0 means the remaining 48 rows;
    // a depth of 0 means one slice.
    const int64_t height = region.height == 0 ? int64_t{levelHeight} - region.y : region.height;
    const int64_t depth = region.depth == 0 ? 1 : region.depth;
    if (region.x < 0 || region.y < 0 || region.z < 0 || width < 0 || height < 0 || depth < 0 ||
        region.x >= levelWidth || region.x + width > levelWidth || region.y >= levelHeight ||
        region.y + height > levelHeight || region.z >= levelDepth || region.z + depth > levelDepth)
    {
        return false;
    }
    // From here on columns and rows count elements, which are 4x4 blocks for a compressed texture.
    // The small levels still hold one block, so a 2x2 level has one column and one row.
    const bool blocks = pm::isDXT(format);
    const int64_t columns = blocks ? std::max<int64_t>(1, width / 4) : width;
    const int64_t rows = blocks ? std::max<int64_t>(1, height / 4) : height;
    // The rows read from the image, slice after slice, must lie inside it.
    const int64_t sourceX = source.blocks ? rect.x / 4 : rect.x;
    const int64_t sourceY = source.blocks ? rect.y / 4 : rect.y;
    // The slices follow one another in the image without a gap, so 4 slices of 8 rows need 32
    // source rows from sourceY on. This check and the one on the region come before the lock, so a
    // bad request never touches the texture.
    if (sourceX < 0 || sourceY < 0 || sourceX + columns > source.rowLength ||
        sourceY + rows * depth > source.rowCount)
    {
        return false;
    }
    Texture::LockResult lock;
    if (!texture.Lock(region, 1, lock))
    {
        dbPrintf("Unable to load image into texture format=%d bpt=%d\n", format.texelType,
                 static_cast<int32_t>(layout.bitsPerTexel));
        return false;
    }
    // DestinationBytes comes from the caller's choice of converter, not from the texture, so the
    // locked row pitch is the last check that a converted row fits. From the lock on, each way out
    // has to unlock.
    if (lock.data == nullptr ||
        static_cast<uint64_t>(columns) * DestinationBytes > static_cast<uint64_t>(lock.rowPitch))
    {
        // The texture's rows cannot hold what this conversion writes.
        texture.Unlock();
        return false;
    }
    // The step is a full image row, not the width of the rectangle, so the pixels beside the
    // rectangle are passed over. In an image 64 wide with 4-byte pixels, a rectangle at x 16
    // starts 64 bytes into its row and steps 256 bytes.
    const size_t sourceRowBytes = static_cast<size_t>(source.rowLength) * source.elementBytes;
    const uint8_t* from = source.data + static_cast<size_t>(sourceY) * sourceRowBytes +
                          static_cast<size_t>(sourceX) * source.elementBytes;
    for (int64_t slice = 0; slice < depth; ++slice)
    {
        // The destination starts anew at each slice pitch, which may include padding, while `from`
        // simply runs on into the next slice's rows.
        uint8_t* to = lock.data + static_cast<size_t>(slice) * static_cast<size_t>(lock.slicePitch);
        for (int64_t row = 0; row < rows; ++row)
        {
            convertRow(from, to, static_cast<size_t>(columns));
            from += sourceRowBytes;
            to += lock.rowPitch;
        }
    }
    texture.Unlock();
    return true;
}

// For pairs whose elements are alike byte for byte. Bytes has to equal the element size given to
// ShapeOf, or the copy would drift out of step with the source columns.
template <size_t Bytes>
auto CopyRow()
{
    return [](const uint8_t* from, uint8_t* to, size_t columns)
    { std::memcpy(to, from, columns * Bytes); };
}

// Source pixels as 0xAARRGGBB colours, packed into Bytes-byte texels of the layout.
template <size_t Bytes, class ReadPixel>
auto PackRow(const Texture::Layout& layout, size_t sourceBytes, ReadPixel readPixel)
{
    // The layout and the reader are captured by value, so the converter stays usable after this
    // function has returned. The layout's texel size should match Bytes, as LoadImageRegion
    // ensures by testing the bit count first.
    return [layout, sourceBytes, readPixel](const uint8_t* from, uint8_t* to, size_t columns)
    {
        for (size_t i = 0; i < columns; ++i)
        {
            const Math::Colour colour = readPixel(from + i * sourceBytes);
            StoreTexel<Bytes>(to + i * Bytes, PackColour(layout, colour.red, colour.green,
                                                         colour.blue, colour.alpha));
        }
    };
}

// The four bytes are taken in the member order of Math::Colour, which is blue, green, red, alpha,
// whatever order the name suggests. That is why such an image can be copied straight into a
// texture with blue at shift 0 and red at shift 16.
Math::Colour ReadRGBA32(const uint8_t* in)
{
    return Math::Colour{in[0], in[1], in[2], in[3]};
}
// One brightness byte becomes an opaque grey; used for L8 images going in and for grey textures
// coming back.
Math::Colour ReadGrey(const uint8_t* in)
{
    return Math::Colour{in[0], in[0], in[0], 255};
}
Math::Colour ReadRGB888(const uint8_t* in)
{
    return Math::Colour{in[2], in[1], in[0], 255};  // bytes red, green, blue
}

bool IsColourTexel(Texture::TexelType type)
{
    return type == Texture::kTexelColour32 || type == Texture::kTexelColour32Alpha;
}

// The default stands for DXT5, so this is meant to be called with one of the three block kinds
// only.
Texture::TexelType BlockTexelOf(int32_t kind)
{
    switch (kind)
    {
        case IMAGETYPE_DXT1:
            return Texture::kTexelDXT1;
        case IMAGETYPE_DXT3:
            return Texture::kTexelDXT3;
        default:
            return Texture::kTexelDXT5;
    }
}

// S3TC decoding with rounded interpolation.
Math::Colour Expand565(uint16_t value)
{
    // The fields move up without filling their low bits, so 0xFFFF decodes to 248 in red and blue
    // and 252 in green.
    return Math::Colour{static_cast<uint8_t>((value & 0x1F) << 3),
                        static_cast<uint8_t>(((value >> 5) & 0x3F) << 2),
                        static_cast<uint8_t>(((value >> 11) & 0x1F) << 3), 255};
}

uint8_t Mix(unsigned a, unsigned b, unsigned weightA, unsigned weightB, unsigned divisor)
{
    // Adding half the divisor rounds to the nearest value: one third of 248 gives 83, where plain
    // division would give 82. The two weights must add up to the divisor.
    return static_cast<uint8_t>((weightA * a + weightB * b + divisor / 2) / divisor);
}

// Builds the four colours that a block's 2-bit indices choose from. In DXT1 the order of the two
// stored colours is itself a signal: the first one greater means two blends at thirds, otherwise
// there is one halfway blend and a transparent black. DXT3 and DXT5 carry alpha separately, so
// their callers force the four-colour form.
std::array<Math::Colour, 4> DecodeColours(const uint8_t* block, bool fourColoursAlways)
{
    const auto c0 = static_cast<uint16_t>(block[0] | block[1] << 8);
    const auto c1 = static_cast<uint16_t>(block[2] | block[3] << 8);
    const Math::Colour a = Expand565(c0);
    const Math::Colour b = Expand565(c1);
    std::array<Math::Colour, 4> colours{a, b, {}, {}};
    auto lerp = [&](unsigned wa, unsigned wb, unsigned divisor)
    {
        return Math::Colour{Mix(a.blue, b.blue, wa, wb, divisor),
                            Mix(a.green, b.green, wa, wb, divisor),
                            Mix(a.red, b.red, wa, wb, divisor), 255};
    };
    if (fourColoursAlways || c0 > c1)
    {
        colours[2] = lerp(2, 1, 3);
        colours[3] = lerp(1, 2, 3);
    }
    else
    {
        colours[2] = Math::Colour{static_cast<uint8_t>((a.blue + b.blue) / 2),
                                  static_cast<uint8_t>((a.green + b.green) / 2),
                                  static_cast<uint8_t>((a.red + b.red) / 2), 255};
        colours[3] = Math::Colour{0, 0, 0, 0};
    }
    return colours;
}

// Alphas of the sixteen pixels (4 * row + column) of an interpolated alpha block.
std::array<uint8_t, 16> DecodeInterpolatedAlpha(const uint8_t* block)
{
    const unsigned a0 = block[0];
    const unsigned a1 = block[1];
    std::array<uint8_t, 8> table{static_cast<uint8_t>(a0), static_cast<uint8_t>(a1)};
    // The order of the two end values selects the table. 200 then 60 gives six blends, the first
    // being (6 * 200 + 60 + 3) / 7 = 180. 60 then 200 gives four blends, the first being 88, and
    // leaves room for exact 0 and 255.
    if (a0 > a1)
    {
        for (unsigned i = 1; i < 7; ++i)
        {
            table[i + 1] = static_cast<uint8_t>(((7 - i) * a0 + i * a1 + 3) / 7);
        }
    }
    else
    {
        for (unsigned i = 1; i < 5; ++i)
        {
            table[i + 1] = static_cast<uint8_t>(((5 - i) * a0 + i * a1 + 2) / 5);
        }
        table[6] = 0;
        table[7] = 255;
    }
    std::array<uint8_t, 16> alphas{};
    for (int half = 0; half < 2; ++half)
    {
        // The sixteen 3-bit indices lie in two groups of three bytes, and eight indices fill 24
        // bits exactly, so none crosses a group. Pixel 9 is in the second group, in bits 3 to 5.
        const uint8_t* bits = block + 2 + 3 * half;
        const uint32_t word = uint32_t{bits[0]} | uint32_t{bits[1]} << 8 | uint32_t{bits[2]} << 16;
        for (int i = 0; i < 8; ++i)
        {
            alphas[static_cast<size_t>(8 * half + i)] = table[(word >> (3 * i)) & 7];
        }
    }
    return alphas;
}

std::array<uint8_t, 16> DecodeExplicitAlpha(const uint8_t* block)
{
    std::array<uint8_t, 16> alphas{};
    for (int row = 0; row < 4; ++row)
    {
        const unsigned word = block[2 * row] | block[2 * row + 1] << 8;
        for (int column = 0; column < 4; ++column)
        {
            // Each row has two bytes, with its leftmost pixel in the lowest four bits. The four
            // bits become the high half of the alpha, so 15 gives 240.
            alphas[static_cast<size_t>(4 * row + column)] =
                static_cast<uint8_t>(((word >> (4 * column)) & 0xF) << 4);
        }
    }
    return alphas;
}

// Halves an RGBA32 image for the next level written.
void HalveWorkingImage(Image& image)
{
    CreateMipMapInPlace(image);
}
}  // namespace

// Makes a texture from an image, with the mip levels the device gives it. `working` is the image
// that gets halved: a temporary when one was made, otherwise the caller's own, whose pixels and
// size then change. Null means that no usable image, no texture or an incomplete set of levels
// resulted, and a partly filled texture is destroyed on the way out.
std::unique_ptr<Texture> TextureBuilder::Image2Texture(Image& image, Texture::TexelType texelType,
                                                       bool shrinkInPlace, int32_t usage)
{
    int32_t drop = MipDropForName(image.GetName(), TextureConfig::kTypeOther, GetTextureConfig());
    uint32_t width = image.GetWidth();
    uint32_t height = image.GetHeight();
    Image* working = &image;
    std::unique_ptr<Image> temporary;
    if (drop != 0)
    {
        if (image.GetType() == IMAGETYPE_RGBA32 && !shrinkInPlace)
        {
            if (width % 2 == 0 && height % 2 == 0)
            {
                temporary.reset(CreateMipMap(image));
            }
            else
            {
                // Odd sides cannot be halved into a new image: halve a copy in place.
                temporary.reset(ConvertImage(IMAGETYPE_RGBA32, image));
                CreateMipMapInPlace(*temporary);
            }
            // The first halving has already been done in making the copy, so one fewer is left for
            // the loop below. A 256x128 image with a drop of 2 becomes 128x64 here and 64x32
            // there.
            --drop;
            width = (width + 1) / 2;
            height = (height + 1) / 2;
            working = temporary.get();
        }
        else if (image.GetType() != IMAGETYPE_RGBA32)
        {
            if (!shrinkInPlace)
            {
                dbPrintf("Creating temporary image for texture downsizing. [%s]", image.GetName());
            }
            // The levels are halved as RGBA32, so an image of another kind is converted first. The
            // conversion keeps the size, which is why width, height and drop stay as they are in
            // this branch.
            temporary.reset(ConvertImage(IMAGETYPE_RGBA32, image));
            working = temporary.get();
        }
    }
    if (working == nullptr)
    {
        dbPrintf("Unable to create the texture of the requested type.");
        return nullptr;
    }
    // Stops as soon as one side reaches 1, even if part of the drop is left: 64x4 with a drop of 3
    // goes to 32x2, then 16x1, and stays there. Width and height are tracked alongside because the
    // texture's format is built from them.
    for (int32_t removed = 0; removed < drop && width != 1 && height != 1; ++removed)
    {
        HalveWorkingImage(*working);
        width = (width + 1) / 2;
        height = (height + 1) / 2;
    }

    const std::string name = image.GetName()[0] != '\0' ? image.GetName() : kUnnamedTexture;
    Texture::Format format;
    format.width = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
    format.height = static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX));
    format.depth = 1;
    format.dimension = height == 0 ? Texture::kDimension1D : Texture::kDimension2D;
    format.texelType = texelType;
    format.mipFlag = 0;
    std::unique_ptr<Texture> texture = CreateDeviceTexture(format, name, usage);
    if (texture == nullptr)
    {
        dbPrintf("Unable to create the texture of the requested type.");
        return nullptr;
    }
    if (image.GetName()[0] != '\0')
    {
        texture->SetName(image.GetName());
    }
    // The top level goes in before any further halving, since the halving destroys the larger
    // picture.
    if (!UpdateTextureFromImage(*working, 0, *texture))
    {
        dbPrintf("Unable to update the texture.");
        return nullptr;
    }
    // The count comes from the layout of the texture that was created, not from the format asked
    // for. Each pass halves once and fills one level, so the image and the level number must
    // advance together.
    for (int32_t level = 1; level < texture->GetLayout().mipLevels; ++level)
    {
        HalveWorkingImage(*working);
        if (!UpdateTextureFromImage(*working, level, *texture))
        {
            return nullptr;
        }
    }
    return texture;
}

// Fills a level from its top left corner with the whole image. The image may be smaller than the
// level but not larger, as LoadImageIntoTexture refuses a region that passes the level's edge.
bool TextureBuilder::UpdateTextureFromImage(const Image& image, int32_t mipLevel, Texture& texture)
{
    const auto width = static_cast<int32_t>(std::min<uint32_t>(image.GetWidth(), INT32_MAX));
    const auto height = static_cast<int32_t>(std::min<uint32_t>(image.GetHeight(), INT32_MAX));
    const SourceRect source{0, width, 0, height};
    Texture::Region region;
    region.width = width;
    region.height = height;
    region.depth = 0;
    region.mipLevel = mipLevel;
    region.last = -1;
    return LoadImageRegion(texture, image, source, region);
}

// Chooses the conversion from the image's kind, then from the texture's texel type and bit count.
// A pair without a converter answers false before the texture is locked. Where source and texture
// bytes agree, rows are copied whole; otherwise each pixel goes through Math::Colour and is packed
// by the layout's shifts.
bool TextureBuilder::LoadImageRegion(Texture& texture, const Image& image, const SourceRect& source,
                                     const Texture::Region& region)
{
    const Texture::Format& format = texture.GetFormat();
    const Texture::Layout& layout = texture.GetLayout();
    const Texture::TexelType type = format.texelType;
    const uint32_t bits = layout.bitsPerTexel;
    switch (image.GetType())
    {
        case IMAGETYPE_RGBA32:
        {
            if (!IsColourTexel(type))
            {
                return false;
            }
            const SourceShape shape = ShapeOf(image, 4);
            // Bit counts of 32 to 39 all come to four whole bytes. The shifts must match the
            // image's byte order as well; a 32-bit layout with other shifts takes the packing path
            // further down.
            if (bits >= 32 && bits <= 39 && layout.redShift == 16 && layout.greenShift == 8 &&
                layout.blueShift == 0 && layout.alphaShift == 24)
            {
                return LoadImageIntoTexture<4>(texture, shape, source, region, CopyRow<4>());
            }
            if (bits == 16)
            {
                return LoadImageIntoTexture<2>(texture, shape, source, region,
                                               PackRow<2>(layout, 4, ReadRGBA32));
            }
            if (bits == 24)
            {
                return LoadImageIntoTexture<3>(texture, shape, source, region,
                                               PackRow<3>(layout, 4, ReadRGBA32));
            }
            if (bits == 32)
            {
                return LoadImageIntoTexture<4>(texture, shape, source, region,
                                               PackRow<4>(layout, 4, ReadRGBA32));
            }
            return false;
        }
        case IMAGETYPE_L8:
        {
            const SourceShape shape = ShapeOf(image, 1);
            if (type == Texture::kTexelGrey8)
            {
                return LoadImageIntoTexture<1>(texture, shape, source, region, CopyRow<1>());
            }
            if (type == Texture::kTexelColour32 && bits == 24)
            {
                return LoadImageIntoTexture<3>(texture, shape, source, region,
                                               PackRow<3>(layout, 1, ReadGrey));
            }
            if (type == Texture::kTexelColour32 && bits == 32)
            {
                return LoadImageIntoTexture<4>(texture, shape, source, region,
                                               PackRow<4>(layout, 1, ReadGrey));
            }
            return false;
        }
        case IMAGETYPE_PAL8:
        {
            if (!IsColourTexel(type))
            {
                return false;
            }
            // The cast relies on the image type just tested. The reader keeps a bare pointer to
            // the palette, which is sound because the image outlives the load call; a one-byte
            // index can reach entries 0 to 255.
            const Math::Colour* palette = static_cast<const Image_Palette&>(image).GetPalette();
            auto readPalette = [palette](const uint8_t* in) { return palette[in[0]]; };
            const SourceShape shape = ShapeOf(image, 1);
            if (bits == 16)
            {
                return LoadImageIntoTexture<2>(texture, shape, source, region,
                                               PackRow<2>(layout, 1, readPalette));
            }
            if (bits == 32)
            {
                return LoadImageIntoTexture<4>(texture, shape, source, region,
                                               PackRow<4>(layout, 1, readPalette));
            }
            return false;
        }
        case IMAGETYPE_FLOAT32:
            if (type == Texture::kTexelFloat32 && bits >= 32 && bits <= 39)
            {
                return LoadImageIntoTexture<4>(texture, ShapeOf(image, 4), source, region,
                                               CopyRow<4>());
            }
            return false;
        case IMAGETYPE_VECTOR4F:
            if (type == Texture::kTexelVector4f && bits >= 128 && bits <= 135)
            {
                return LoadImageIntoTexture<16>(texture, ShapeOf(image, 16), source, region,
                                                CopyRow<16>());
            }
            return false;
        case IMAGETYPE_RGB888:
        {
            if (!IsColourTexel(type))
            {
                return false;
            }
            const SourceShape shape = ShapeOf(image, 3);
            // The image stores red first, so a straight copy needs red at shift 0 and blue at
            // shift 16. Any other 24-bit order is packed pixel by pixel.
            if (bits >= 24 && bits <= 31 && layout.redShift == 0 && layout.greenShift == 8 &&
                layout.blueShift == 16 && layout.alphaBits == 0)
            {
                return LoadImageIntoTexture<3>(texture, shape, source, region, CopyRow<3>());
            }
            if (bits == 24)
            {
                return LoadImageIntoTexture<3>(texture, shape, source, region,
                                               PackRow<3>(layout, 3, ReadRGB888));
            }
            if (bits == 32)
            {
                return LoadImageIntoTexture<4>(texture, shape, source, region,
                                               PackRow<4>(layout, 3, ReadRGB888));
            }
            return false;
        }
        case IMAGETYPE_DXT1:
            // Blocks go only into a texture of the same block kind.
            if (type != BlockTexelOf(IMAGETYPE_DXT1))
            {
                return false;
            }
            // A DXT1 block takes 8 bytes, and the other two kinds take 16. The block is the
            // element being copied here, so nothing is decoded.
            return LoadImageIntoTexture<8>(texture, ShapeOf(image, 8), source, region,
                                           CopyRow<8>());
        case IMAGETYPE_DXT3:
        case IMAGETYPE_DXT5:
            if (type != BlockTexelOf(image.GetType()))
            {
                return false;
            }
            return LoadImageIntoTexture<16>(texture, ShapeOf(image, 16), source, region,
                                            CopyRow<16>());
        default:
            return false;
    }
}

// Reads a texture back into a new image. Colour texels of 24 or 32 bits and grey texels come out
// as RGBA32, while S3TC textures come out in their own kind, still compressed; DecompressTexture
// is the way to pixels for those. The remaining formats, 16-bit colour among them, are traced and
// give null.
std::unique_ptr<Image> TextureBuilder::Texture2Image(Texture& texture)
{
    const Texture::Format& format = texture.GetFormat();
    const Texture::Layout& layout = texture.GetLayout();
    const char* name = texture.GetName().c_str();
    if (layout.mipLevels == 0)
    {
        dbTracef("BUILDER -- Invalid mipmap index for texture '%s'.", name);
        return nullptr;
    }
    if (format.dimension == Texture::kDimensionVolume && format.depth == 0)
    {
        dbTracef("BUILDER -- Invalid slice index for texture '%s'.", name);
        return nullptr;
    }
    const Texture::TexelType type = format.texelType;
    const int32_t width = std::max(1, format.width);
    const int32_t height = std::max(1, format.height);
    const bool colour =
        IsColourTexel(type) && (layout.bitsPerTexel == 24 || layout.bitsPerTexel == 32);
    if (colour || type == Texture::kTexelGrey8)
    {
        const size_t texelBytes = colour ? layout.bitsPerTexel / 8 : 1;
        Texture::Region region;
        region.depth = 1;
        Texture::LockResult lock;
        if (!texture.Lock(region, 0, lock))
        {
            return nullptr;
        }
        const size_t rowStep = static_cast<size_t>(lock.rowPitch) / texelBytes * texelBytes;
        if (lock.data == nullptr || rowStep < static_cast<size_t>(width) * texelBytes)
        {
            texture.Unlock();
            return nullptr;
        }
        auto image = std::make_unique<Image_RGBA32>();
        image->Allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(height), true);
        Math::Colour* pixels = image->GetPixels();
        for (int32_t y = 0; y < height; ++y)
        {
            const uint8_t* row = lock.data + static_cast<size_t>(y) * rowStep;
            for (int32_t x = 0; x < width; ++x)
            {
                const uint8_t* texel = row + static_cast<size_t>(x) * texelBytes;
                pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                       static_cast<size_t>(x)] =
                    colour ? UnpackColour(layout, LoadTexel(texel, texelBytes)) : ReadGrey(texel);
            }
        }
        texture.Unlock();
        return image;
    }
    if (type == Texture::kTexelVector4f)
    {
        dbTracef("BUILDER -- Unsupported texture format 'RGBAf' for texture '%s'.", name);
        return nullptr;
    }
    if (!pm::isDXT(format))
    {
        dbTracef("BUILDER -- Unknown/Unsupported texture format for texture '%s'.", name);
        return nullptr;
    }
    const int32_t kind = type == Texture::kTexelDXT1   ? IMAGETYPE_DXT1
                         : type == Texture::kTexelDXT3 ? IMAGETYPE_DXT3
                                                       : IMAGETYPE_DXT5;
    std::unique_ptr<Image> image(CreateImage(kind));
    image->Allocate(static_cast<uint32_t>(width), static_cast<uint32_t>(height), true);
    Texture::Region region;
    Texture::LockResult lock;
    if (!texture.Lock(region, 0, lock))
    {
        dbTracef("BUILDER -- Unable to lock texture '%s'.", name);
        return nullptr;
    }
    const size_t blockBytes = type == Texture::kTexelDXT1 ? 8 : 16;
    const size_t across = static_cast<size_t>(std::max(1, width / 4));
    const size_t down = static_cast<size_t>(std::max(1, height / 4));
    // Both ends are checked before copying: the texture's rows must hold a row of blocks, and the
    // image must hold all the rows. A 64x64 DXT1 picture needs 16 * 8 = 128 bytes a row and 2048
    // bytes in all.
    if (lock.data == nullptr || static_cast<size_t>(lock.rowPitch) < across * blockBytes ||
        image->GetDataSize() < across * down * blockBytes)
    {
        texture.Unlock();
        dbTracef("BUILDER -- Unable to lock texture '%s'.", name);
        return nullptr;
    }
    for (size_t row = 0; row < down; ++row)
    {
        // Block rows are packed tightly in the image but lie rowPitch apart in the texture, so
        // they cannot be copied in one piece.
        std::memcpy(image->GetData() + row * across * blockBytes,
                    lock.data + row * static_cast<size_t>(lock.rowPitch), across * blockBytes);
    }
    texture.Unlock();
    return image;
}

// Decodes a two-dimensional S3TC texture into RGBA32 pixels, block by block; other textures give
// null. The image is allocated before the lock, so a failed allocation has nothing to release.
std::unique_ptr<Image> TextureBuilder::DecompressTexture(Texture& texture)
{
    const Texture::Format& format = texture.GetFormat();
    if (!pm::isDXT(format) || format.dimension != Texture::kDimension2D)
    {
        return nullptr;
    }
    auto image = std::make_unique<Image_RGBA32>();
    image->Allocate(static_cast<uint32_t>(std::max(0, format.width)),
                    static_cast<uint32_t>(std::max(0, format.height)), true);
    if (image->GetPixels() == nullptr)
    {
        return nullptr;
    }
    Texture::Region region;
    Texture::LockResult lock;
    if (!texture.LockForRead(region, lock))
    {
        return nullptr;
    }
    const Texture::TexelType type = format.texelType;
    const size_t blockBytes = type == Texture::kTexelDXT1 ? 8 : 16;
    const int32_t width = format.width;
    const int32_t height = format.height;
    const int32_t across = width < 4 ? 1 : width / 4;
    const int32_t down = height < 4 ? 1 : height / 4;
    if (lock.data == nullptr ||
        static_cast<size_t>(lock.rowPitch) < static_cast<size_t>(across) * blockBytes)
    {
        texture.Unlock();
        return nullptr;
    }
    Math::Colour* pixels = image->GetPixels();
    for (int32_t by = 0; by < down; ++by)
    {
        const uint8_t* rowStart =
            lock.data + static_cast<size_t>(by) * static_cast<size_t>(lock.rowPitch);
        for (int32_t bx = 0; bx < across; ++bx)
        {
            const uint8_t* block = rowStart + static_cast<size_t>(bx) * blockBytes;
            // The colour part is the last 8 bytes of a block: offset 0 in an 8-byte DXT1 block and
            // offset 8 in the others, whose first 8 bytes hold alpha.
            const uint8_t* colourBlock = block + blockBytes - 8;
            const std::array<Math::Colour, 4> colours =
                DecodeColours(colourBlock, type != Texture::kTexelDXT1);
            std::array<uint8_t, 16> alphas{};
            if (type == Texture::kTexelDXT5)
            {
                alphas = DecodeInterpolatedAlpha(block);
            }
            else if (type == Texture::kTexelDXT3)
            {
                alphas = DecodeExplicitAlpha(block);
            }
            // Two bits per pixel, rows in order from the lowest bits: the pixel at row 2, column 3
            // uses bits 22 and 23.
            const uint32_t indices = LoadTexel(colourBlock + 4, 4);
            for (int32_t r = 0; r < 4; ++r)
            {
                for (int32_t c = 0; c < 4; ++c)
                {
                    const int32_t x = 4 * bx + c;
                    const int32_t y = 4 * by + r;
                    // A block always describes 16 pixels, so with a side under 4 some of them fall
                    // outside the image. A 2x2 texture keeps four pixels of its single block.
                    if (x >= width || y >= height)
                    {
                        continue;
                    }
                    Math::Colour colour = colours[(indices >> (8 * r + 2 * c)) & 3];
                    // DXT1 keeps the alpha of its colour table, 255 or 0; for the other kinds that
                    // value is a placeholder and the decoded alpha replaces it.
                    if (type != Texture::kTexelDXT1)
                    {
                        colour.alpha = alphas[static_cast<size_t>(4 * r + c)];
                    }
                    pixels[static_cast<size_t>(y) * static_cast<size_t>(width) +
                           static_cast<size_t>(x)] = colour;
                }
            }
        }
    }
    texture.Unlock();
    if (format.mipFlag != 0)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentTextures, texture.GetName().c_str(),
                              "Regenerating mip-maps!");
    }
    return image;
}

// Answers null while no device exists. Support is asked for with the default usage, whatever the
// caller wants; if the device declines the format, system usage replaces the caller's choice
// instead of the creation being given up.
std::unique_ptr<Texture> TextureBuilder::CreateDeviceTexture(const Texture::Format& format,
                                                             std::string_view name, int32_t usage)
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return nullptr;
    }
    if (!device->IsFormatSupported(format, Texture::kUsageDefault))
    {
        usage = Texture::kUsageSystem;
    }
    return device->CreateTexture(format, name, usage);
}
}  // namespace ra
