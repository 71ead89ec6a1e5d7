/*
 * Stores an image as a nested IMAG chunk and reads it back, with one function for each direction.
 * Both go through the chunks in the same order, attributes, data, then a possible palette, and
 * close each with PopChunk before the next opens, the folder last. The reader settles kind, sides
 * and exact byte count before it allocates, and reports a mismatch by throwing through Refuse.
 * Values pass through the chunk file's adapter, so the order of the reads must match the order of
 * the writes.
 */
#include "shared/renderanim/imagechunk.h"

#include <memory>
#include <string>

namespace
{
constexpr uint32_t kImageVersion = 1;
constexpr uint32_t kAttrVersion = 1;
constexpr uint32_t kDataVersion = 1;
constexpr uint32_t kPaletteFirstEntryVersion = 1;
constexpr uint32_t kPaletteVersion = 2;

[[noreturn]] void Refuse(const std::string& what)
{
    throw fs::Chunky::Exception("image chunk: " + what);
}

void CheckVersion(const fs::Chunky::ChunkHeader& header, uint32_t known)
{
    // The match must be exact: an older version is refused just like a newer one.
    if (header.GetVersion() != known)
    {
        Refuse("chunk " + header.GetId().ToString() + " version " +
               std::to_string(header.GetVersion()) + " is unknown");
    }
}

// The exact data bytes of a kind at a size, in 64 bits.
uint64_t DataSizeOf(int32_t kind, uint32_t width, uint32_t height)
{
    // One side is widened before the multiplication because the side limit allows results beyond
    // 32 bits: 16384 x 16384 pixels of 16 bytes make 4294967296 bytes, one more than uint32_t can
    // hold.
    const uint64_t pixels = uint64_t{width} * height;
    switch (kind)
    {
        case IMAGETYPE_L8:
        case IMAGETYPE_PAL8:
            return pixels;
        case IMAGETYPE_RGB565:
        case IMAGETYPE_ARGB1555:
        case IMAGETYPE_ARGB4444:
            return pixels * 2;
        case IMAGETYPE_RGB888:
            return pixels * 3;
        case IMAGETYPE_RGBA32:
        case IMAGETYPE_FLOAT32:
            return pixels * 4;
        case IMAGETYPE_VECTOR2F:
            return pixels * 8;
        case IMAGETYPE_VECTOR4F:
            return pixels * 16;
        default:
            break;
    }
    // Kinds without a case above are counted in blocks, so an unknown kind has to be refused
    // before the call. Ten blocks take 80 bytes as DXT1 and 160 as another kind.
    const uint64_t blocks =
        uint64_t{Image_DXT1::BlocksPerRow(width)} * Image_DXT1::BlockRows(height);
    return blocks * (kind == IMAGETYPE_DXT1 ? 8 : 16);
}
}  // namespace

Image* ReadImageChunk(fs::Chunky& chunky)
{
    const fs::Chunky::ChunkHeader folder = chunky.ReadFolderChunk("IMAG", kImageVersion);
    CheckVersion(folder, kImageVersion);

    CheckVersion(chunky.ReadDataChunk("ATTR", kAttrVersion), kAttrVersion);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    const int32_t kind = values.ReadInt32();
    const uint32_t width = values.ReadUInt32();
    const uint32_t height = values.ReadUInt32();
    chunky.PopChunk();
    if (!IsValidImageType(kind))
    {
        Refuse("kind " + std::to_string(kind) + " is unknown");
    }
    if (width > kMaxImageChunkSide || height > kMaxImageChunkSide)
    {
        Refuse("size " + std::to_string(width) + " x " + std::to_string(height) +
               " exceeds the limit");
    }
    const uint64_t dataSize = DataSizeOf(kind, width, height);

    const fs::Chunky::ChunkHeader data = chunky.ReadDataChunk("DATA", kDataVersion);
    CheckVersion(data, kDataVersion);
    // Comparing sizes before Allocate means that a small chunk claiming huge sides is refused
    // without reserving memory for them.
    if (data.GetSize() != dataSize)
    {
        Refuse("data of " + std::to_string(data.GetSize()) + " bytes, expected " +
               std::to_string(dataSize));
    }
    // The unique_ptr frees the image if a read below throws; release() at the end hands it to the
    // caller.
    std::unique_ptr<Image> image(CreateImage(kind));
    image->SetName(folder.GetName().c_str());
    image->Allocate(width, height, true);
    if (kind == IMAGETYPE_RGBA32)
    {
        // Colours are stored as 32-bit words 0xAARRGGBB, whose little-endian bytes are the
        // in-memory ones.
        auto& rgba = static_cast<Image_RGBA32&>(*image);
        const size_t count = size_t{width} * height;
        for (size_t i = 0; i < count; ++i)
        {
            // The word 0x80FF4020 gives blue 0x20, green 0x40, red 0xFF and alpha 0x80.
            const uint32_t word = values.ReadUInt32();
            rgba.GetPixels()[i] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                                   static_cast<uint8_t>(word >> 16),
                                   static_cast<uint8_t>(word >> 24)};
        }
    }
    else if (dataSize != 0)
    {
        values.ReadBytes(image->GetData(), static_cast<size_t>(dataSize));
    }
    chunky.PopChunk();

    fs::Chunky::ChunkHeader next;
    // Peeking leaves the next chunk unopened, so a palette image without a PAL8 chunk is accepted
    // and keeps the palette it had after Allocate.
    if (kind == IMAGETYPE_PAL8 && chunky.PeekNextChunk(next) && !next.IsFolder() &&
        next.GetId() == fs::ChunkId("PAL8"))
    {
        const fs::Chunky::ChunkHeader palette = chunky.ReadDataChunk("PAL8", kPaletteVersion);
        if (palette.GetVersion() != kPaletteFirstEntryVersion)
        {
            CheckVersion(palette, kPaletteVersion);
        }
        // Version 1 fills entry 0 and leaves the other 255 as they were.
        const size_t entries =
            palette.GetVersion() == kPaletteFirstEntryVersion ? 1 : Image_Palette::kPaletteSize;
        Math::Colour* colours = static_cast<Image_Palette&>(*image).GetPalette();
        for (size_t i = 0; i < entries; ++i)
        {
            const uint32_t word = values.ReadUInt32();
            colours[i] = {static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
                          static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
    return image.release();
}

void WriteImageChunk(fs::Chunky& chunky, const Image& image)
{
    // The folder stays open until the last PopChunk, so the chunks written below become its
    // children.
    chunky.WriteFolderChunkName("IMAG", kImageVersion, image.GetName());
    chunky.WriteDataChunk("ATTR", kAttrVersion);
    fs::ByteStreamAdapter& values = chunky.GetAdapter();
    values.WriteInt32(image.GetType());
    values.WriteUInt32(image.GetWidth());
    values.WriteUInt32(image.GetHeight());
    chunky.PopChunk();

    chunky.WriteDataChunk("DATA", kDataVersion);
    if (image.GetType() == IMAGETYPE_RGBA32)
    {
        const auto& rgba = static_cast<const Image_RGBA32&>(image);
        const size_t count = image.GetDataSize() / 4u;
        for (size_t i = 0; i < count; ++i)
        {
            // Packed() has to yield the same 0xAARRGGBB word that ReadImageChunk takes apart.
            values.WriteUInt32(rgba.GetPixels()[i].Packed());
        }
    }
    else if (image.GetDataSize() != 0)
    {
        values.WriteBytes(image.GetData(), image.GetDataSize());
    }
    chunky.PopChunk();

    if (image.GetType() == IMAGETYPE_PAL8)
    {
        chunky.WriteDataChunk("PAL8", kPaletteVersion);
        const Math::Colour* colours = static_cast<const Image_Palette&>(image).GetPalette();
        for (size_t i = 0; i < Image_Palette::kPaletteSize; ++i)
        {
            values.WriteUInt32(colours[i].Packed());
        }
        chunky.PopChunk();
    }
    chunky.PopChunk();
}
