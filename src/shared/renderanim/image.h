#pragma once

// The in-memory picture: a named resource with a width, a height and a block of pixel data of
// one of the kinds below. Pixel maps hold one element per pixel, row after row, the first row
// at the top; block maps hold 4 x 4 S3TC blocks, max(1, width / 4) per row. Images are used by
// one thread at a time; their creator (or the caller that receives one) destroys them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/debug/fatal.h"
#include "engine/math/colour.h"
#include "engine/math/vector.h"
#include "engine/util/resource/namedresource.h"

enum ImageType : int32_t
{
    IMAGETYPE_RGBA32 = 0,
    IMAGETYPE_L8 = 1,
    IMAGETYPE_PAL8 = 2,
    // 3 is not a kind.
    IMAGETYPE_FLOAT32 = 4,
    IMAGETYPE_VECTOR2F = 5,
    IMAGETYPE_VECTOR4F = 6,
    IMAGETYPE_RGB565 = 7,
    IMAGETYPE_ARGB1555 = 8,
    IMAGETYPE_ARGB4444 = 9,
    IMAGETYPE_RGB888 = 10,
    IMAGETYPE_DXT1 = 11,
    IMAGETYPE_DXT3 = 12,
    IMAGETYPE_DXT5 = 13,
    IMAGETYPE_S3TC128_OTHER = 14,
};

// True for the codes CreateImage accepts.
bool IsValidImageType(int32_t kind);

// A 16-bit colour with the given bit counts of red, green, blue and alpha; kept as its 16 bits.
template <int R, int G, int B, int A>
struct Colour_RGBA16
{
    uint16_t bits = 0;
};
static_assert(sizeof(Colour_RGBA16<5, 6, 5, 0>) == 2);

// Three bytes: red, green, blue in that order.
struct Colour_RGB888
{
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
};
static_assert(sizeof(Colour_RGB888) == 3);

// An 8-byte S3TC colour block: two 5:6:5 colours, then sixteen 2-bit indices.
struct Chunk_S3TC_64
{
    uint8_t bytes[8] = {};
};
// A 16-byte S3TC block: an 8-byte alpha block, then a colour block.
struct Chunk_S3TC_128
{
    uint8_t bytes[16] = {};
};

class Image : public Inv::NamedResource
{
public:
    ~Image() override = default;

    // Gives the image storage for width x height pixels; `exactSize` forces a new buffer when
    // the new size is smaller than the one allocated. See each family for the rules.
    virtual void Allocate(uint32_t width, uint32_t height, bool exactSize) = 0;
    // Copies a rectangle of a source of the same kind to (dstX, dstY); a width or height of 0
    // means the source's. False, with nothing copied, when the kinds differ or it does not fit.
    virtual bool Blt(const Image& source, uint32_t srcX, uint32_t srcY, uint32_t dstX,
                     uint32_t dstY, uint32_t width, uint32_t height) = 0;

    int32_t GetType() const { return m_type; }
    uint32_t GetWidth() const { return m_width; }
    uint32_t GetHeight() const { return m_height; }
    uint32_t GetDataSize() const { return m_dataSize; }
    uint8_t* GetData() { return m_data; }
    const uint8_t* GetData() const { return m_data; }

protected:
    explicit Image(int32_t type) : m_type(type) {}

    int32_t m_type;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    uint32_t m_dataSize = 0;  // exact bytes of pixel or block data
    uint8_t* m_data = nullptr;

    friend void CreateMipMapInPlace(Image& image);
    friend void Fill(Image& image, const Math::Colour& colour);
};

// Prints the message shared by every pixel map's Blt of a foreign kind.
void ReportBltOfOtherType();
// Prints the message of a Blt on a block map.
void ReportBltOnChunkmap();

template <class Element, int32_t Kind>
class Image_Pixelmap : public Image
{
public:
    using ElementType = Element;
    static constexpr int32_t kKind = Kind;

    Image_Pixelmap() : Image(Kind) {}
    ~Image_Pixelmap() override
    {
        if (m_ownsBuffer)
        {
            std::free(m_buffer);
        }
    }

    // The buffer is replaced when none is owned, when the count grows, or when it shrinks and
    // `exactSize` is set; a replaced buffer starts zeroed, a kept one keeps its contents.
    void Allocate(uint32_t width, uint32_t height, bool exactSize) override
    {
        const uint64_t count = static_cast<uint64_t>(width) * height;
        const uint64_t bytes = count * sizeof(Element);
        if (bytes > UINT32_MAX)
        {
            // The data size is a 32-bit field; no image may exceed it.
            dbFatalf("Image too large to allocate");
        }
        const uint32_t newCount = static_cast<uint32_t>(count);
        if (!m_ownsBuffer || newCount > m_allocatedCount ||
            (newCount < m_allocatedCount && exactSize))
        {
            if (m_ownsBuffer)
            {
                std::free(m_buffer);
            }
            m_buffer = newCount == 0
                           ? nullptr
                           : static_cast<Element*>(std::calloc(newCount, sizeof(Element)));
            if (newCount != 0 && m_buffer == nullptr)
            {
                dbFatalf("Out of memory for an image");
            }
            m_ownsBuffer = true;
        }
        m_allocatedCount = newCount;
        m_width = width;
        m_height = height;
        m_dataSize = static_cast<uint32_t>(bytes);
        m_data = reinterpret_cast<uint8_t*>(m_buffer);
    }

    bool Blt(const Image& source, uint32_t srcX, uint32_t srcY, uint32_t dstX, uint32_t dstY,
             uint32_t width, uint32_t height) override
    {
        if (source.GetType() != Kind)
        {
            ReportBltOfOtherType();
            return false;
        }
        if (width == 0)
        {
            width = source.GetWidth();
        }
        if (height == 0)
        {
            height = source.GetHeight();
        }
        // Compared in 64 bits so that no sum wraps into range.
        if (uint64_t{srcX} + width > source.GetWidth() ||
            uint64_t{srcY} + height > source.GetHeight() || uint64_t{dstX} + width > m_width ||
            uint64_t{dstY} + height > m_height)
        {
            return false;
        }
        if (width == 0 || height == 0)
        {
            return true;  // an empty source: nothing to copy
        }
        const auto* from = reinterpret_cast<const Element*>(source.GetData());
        for (uint32_t i = 0; i < height; ++i)
        {
            std::memmove(m_buffer + (size_t{dstY} + i) * m_width + dstX,
                         from + (size_t{srcY} + i) * source.GetWidth() + srcX,
                         size_t{width} * sizeof(Element));
        }
        return true;
    }

    // Makes the image show `pixels` (width x height, owned by the caller), freeing the buffer
    // it owns.
    void AttachExternalPixels(Element* pixels, uint32_t width, uint32_t height)
    {
        if (m_ownsBuffer)
        {
            std::free(m_buffer);
        }
        m_ownsBuffer = false;
        m_buffer = pixels;
        m_allocatedCount = width * height;
        m_width = width;
        m_height = height;
        m_dataSize = static_cast<uint32_t>(uint64_t{width} * height * sizeof(Element));
        m_data = reinterpret_cast<uint8_t*>(m_buffer);
    }

    Element* GetPixels() { return m_buffer; }
    const Element* GetPixels() const { return m_buffer; }
    uint32_t GetAllocatedCount() const { return m_allocatedCount; }

private:
    Element* m_buffer = nullptr;
    uint32_t m_allocatedCount = 0;  // pixels of the last Allocate
    bool m_ownsBuffer = false;
};

using Image_RGBA32 = Image_Pixelmap<Math::Colour, IMAGETYPE_RGBA32>;
using Image_L8 = Image_Pixelmap<uint8_t, IMAGETYPE_L8>;
using Image_Float32 = Image_Pixelmap<float, IMAGETYPE_FLOAT32>;
using Image_Vector2f = Image_Pixelmap<Math::Vector2f, IMAGETYPE_VECTOR2F>;
using Image_Vector4f = Image_Pixelmap<Math::Vector4f, IMAGETYPE_VECTOR4F>;
using Image_RGB565 = Image_Pixelmap<Colour_RGBA16<5, 6, 5, 0>, IMAGETYPE_RGB565>;
using Image_ARGB1555 = Image_Pixelmap<Colour_RGBA16<5, 5, 5, 1>, IMAGETYPE_ARGB1555>;
using Image_ARGB4444 = Image_Pixelmap<Colour_RGBA16<4, 4, 4, 4>, IMAGETYPE_ARGB4444>;
using Image_RGB888 = Image_Pixelmap<Colour_RGB888, IMAGETYPE_RGB888>;

// Palette indices with 256 palette colours (zero when made). Blt copies indices only.
class Image_Palette : public Image_Pixelmap<uint8_t, IMAGETYPE_PAL8>
{
public:
    static constexpr size_t kPaletteSize = 256;

    Math::Colour* GetPalette() { return m_palette; }
    const Math::Colour* GetPalette() const { return m_palette; }

private:
    Math::Colour m_palette[kPaletteSize] = {};
};

// S3TC blocks of 4 x 4 pixels; the block array is always owned.
template <class Block, int32_t Kind, uint32_t BlockWidth, uint32_t BlockHeight>
class Image_Chunkmap : public Image
{
public:
    using BlockType = Block;
    static constexpr int32_t kKind = Kind;

    Image_Chunkmap() : Image(Kind) {}

    static uint32_t BlocksPerRow(uint32_t width)
    {
        return width / BlockWidth > 0 ? width / BlockWidth : 1;
    }
    static uint32_t BlockRows(uint32_t height)
    {
        return height / BlockHeight > 0 ? height / BlockHeight : 1;
    }

    // The array is resized to exactly the block count when `exactSize` is set or it holds
    // fewer; new blocks are zero. Width and height are kept as given.
    void Allocate(uint32_t width, uint32_t height, bool exactSize) override
    {
        const uint64_t blocks = uint64_t{BlocksPerRow(width)} * BlockRows(height);
        if (blocks * sizeof(Block) > UINT32_MAX)
        {
            dbFatalf("Image too large to allocate");
        }
        if (exactSize || m_blocks.size() < blocks)
        {
            m_blocks.resize(static_cast<size_t>(blocks));
        }
        m_width = width;
        m_height = height;
        m_dataSize = static_cast<uint32_t>(blocks * sizeof(Block));
        m_data = reinterpret_cast<uint8_t*>(m_blocks.data());
    }

    bool Blt(const Image&, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) override
    {
        ReportBltOnChunkmap();
        return false;
    }

    size_t GetBlockCount() const { return m_blocks.size(); }

private:
    std::vector<Block> m_blocks;
};

using Image_DXT1 = Image_Chunkmap<Chunk_S3TC_64, IMAGETYPE_DXT1, 4, 4>;
using Image_DXT3 = Image_Chunkmap<Chunk_S3TC_128, IMAGETYPE_DXT3, 4, 4>;
using Image_DXT5 = Image_Chunkmap<Chunk_S3TC_128, IMAGETYPE_DXT5, 4, 4>;
using Image_S3TC128Other = Image_Chunkmap<Chunk_S3TC_128, IMAGETYPE_S3TC128_OTHER, 4, 4>;

// A new empty image of the kind; an invalid kind is a fatal stop.
Image* CreateImage(int32_t kind);
// Sets every pixel of an RGBA32 image (other kinds: fatal stop).
void Fill(Image& image, const Math::Colour& colour);

// Mip levels: the destination gets the next level of the source, packed (w + 1) / 2 pixels a
// row; the destination must hold at least that size (else a fatal stop). The palette form
// writes the index of the palette entry nearest each averaged colour.
void templateGenerateMipMip(Image_RGBA32& destination, const Image_RGBA32& source);
void templateGenerateMipMip(Image_Palette& destination, const Image_Palette& source);
// A new half-size image of an even-sized RGBA32 or palette image (odd sizes: fatal stop;
// other kinds: a message and null).
Image* CreateMipMap(const Image& source);
// Replaces an RGBA32 image by its next level, keeping its buffer (other kinds: fatal stop).
void CreateMipMapInPlace(Image& image);
