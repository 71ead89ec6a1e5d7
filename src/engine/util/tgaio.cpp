/*
 * Converts between TGA bytes and rows of pixels in memory. Load reads a file and passes it to
 * Decode, which checks the header, has the adapter allocate an image, expands raw or run-length
 * data to 32-bit pixels through DecodePixels and turns bottom-up pictures over. Save goes the
 * other way and writes what Encode builds, an 18-byte header followed by the pixels unchanged. No
 * state is kept between calls.
 */
#include "engine/util/tgaio.h"

#include <cstring>
#include <string_view>

#include "engine/util/wholefile.h"

namespace
{
constexpr size_t kHeaderSize = 18;
constexpr uint8_t kTypeTrueColour = 2;
constexpr uint8_t kTypeTrueColourRle = 10;
constexpr uint8_t kOriginTop = 0x20;
constexpr uint8_t kOriginRight = 0x10;
// The largest file a read takes: the largest picture raw, with its header and ID field.
constexpr size_t kMaxFileBytes = kHeaderSize + 255 + size_t{TGAIO::kMaxSide} * TGAIO::kMaxSide * 4;

// Low byte first, whatever the host's byte order: 0x80 0x02 gives 640.
uint16_t ReadU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// Copies one file pixel of `depth` bytes to a 32-bit pixel.
void StorePixel(uint8_t* out, const uint8_t* in, size_t depth)
{
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
    // 24-bit files carry no alpha, so their pixels become opaque.
    out[3] = depth == 4 ? in[3] : 255;
}

// size counts the bytes after the ID field, and out must have room for count * 4 bytes. Bytes left
// over after the last pixel are ignored. On false, part of out may already be written.
bool DecodePixels(const uint8_t* in, size_t size, bool rle, size_t depth, size_t count,
                  uint8_t* out)
{
    size_t at = 0;
    size_t done = 0;
    if (!rle)
    {
        if (size < count * depth)
        {
            return false;
        }
        for (; done < count; ++done, at += depth)
        {
            StorePixel(out + done * 4, in + at, depth);
        }
        return true;
    }
    while (done < count)
    {
        if (at >= size)
        {
            return false;
        }
        const uint8_t packet = in[at++];
        // The low seven bits hold the length minus one, the high bit the kind. At 3 bytes per
        // pixel, 0x83 is followed by one pixel (3 bytes) repeated 4 times, and 0x03 by 4 separate
        // pixels (12 bytes).
        const size_t run = size_t{packet & 0x7Fu} + 1;
        if (run > count - done)
        {
            return false;  // a packet may not run past the picture
        }
        if ((packet & 0x80) != 0)
        {
            // at never exceeds size, so this subtraction cannot wrap.
            if (size - at < depth)
            {
                return false;
            }
            for (size_t i = 0; i < run; ++i)
            {
                StorePixel(out + (done + i) * 4, in + at, depth);
            }
            at += depth;
        }
        else
        {
            if (size - at < run * depth)
            {
                return false;
            }
            for (size_t i = 0; i < run; ++i, at += depth)
            {
                StorePixel(out + (done + i) * 4, in + at, depth);
            }
        }
        done += run;
    }
    return true;
}
}  // namespace

bool TGAIO::Decode(const uint8_t* bytes, size_t size, LoadAdapter& adapter)
{
    if (bytes == nullptr || size < kHeaderSize)
    {
        return false;
    }
    const uint8_t idLength = bytes[0];
    const uint8_t colourMapType = bytes[1];
    const uint8_t type = bytes[2];
    const uint32_t width = ReadU16(bytes + 12);
    const uint32_t height = ReadU16(bytes + 14);
    const uint8_t bits = bytes[16];
    const uint8_t descriptor = bytes[17];
    // These refusals come before AllocateImage, so the adapter is not touched by a bad header. The
    // side limits also keep the image at 2^30 bytes or less.
    if (colourMapType != 0 || (type != kTypeTrueColour && type != kTypeTrueColourRle) ||
        (bits != 24 && bits != 32) || (descriptor & kOriginRight) != 0 || width == 0 ||
        height == 0 || width > kMaxSide || height > kMaxSide)
    {
        return false;
    }
    const size_t start = kHeaderSize + idLength;
    // A file that ends right after the ID field passes here, but DecodePixels then fails because
    // count is at least 1.
    if (start > size)
    {
        return false;
    }
    const size_t count = size_t{width} * height;
    adapter.AllocateImage(width, height);
    uint8_t* pixels = adapter.GetPixels();
    // Bad pixel data shows up only after the allocation, so the image has to be released again.
    if (pixels == nullptr || !DecodePixels(bytes + start, size - start, type == kTypeTrueColourRle,
                                           bits / 8u, count, pixels))
    {
        adapter.ReleaseImage();
        return false;
    }
    if ((descriptor & kOriginTop) == 0)
    {
        // Stored bottom row first: turn it over.
        const size_t rowBytes = size_t{width} * 4;
        std::vector<uint8_t> row(rowBytes);
        // Swaps rows from the outside in: with height 5, rows 0 and 4, then 1 and 3, while row 2
        // stays. The zero-height check above keeps height - 1 from wrapping.
        for (size_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom)
        {
            std::memcpy(row.data(), pixels + top * rowBytes, rowBytes);
            std::memcpy(pixels + top * rowBytes, pixels + bottom * rowBytes, rowBytes);
            std::memcpy(pixels + bottom * rowBytes, row.data(), rowBytes);
        }
    }
    return true;
}

bool TGAIO::Load(const std::string& path, LoadAdapter& adapter)
{
    std::string contents;
    std::string error;
    if (util::ReadWholeFile(path, kMaxFileBytes, contents, error) != util::ReadResult::kOk)
    {
        return false;
    }
    return Decode(reinterpret_cast<const uint8_t*>(contents.data()), contents.size(), adapter);
}

std::vector<uint8_t> TGAIO::Encode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                   size_t byteCount, const void* pixels)
{
    // The side limit here is what the 16-bit header fields can hold, not kMaxSide.
    if ((bitsPerPixel != 24 && bitsPerPixel != 32) || width == 0 || height == 0 || width > 0xFFFF ||
        height > 0xFFFF || pixels == nullptr ||
        byteCount != size_t{width} * height * (bitsPerPixel / 8))
    {
        return {};
    }
    std::vector<uint8_t> bytes(kHeaderSize, 0);
    bytes[2] = kTypeTrueColour;
    bytes[12] = static_cast<uint8_t>(width & 0xFF);
    bytes[13] = static_cast<uint8_t>(width >> 8);
    bytes[14] = static_cast<uint8_t>(height & 0xFF);
    bytes[15] = static_cast<uint8_t>(height >> 8);
    bytes[16] = static_cast<uint8_t>(bitsPerPixel);
    // The top origin matches the row order handed in, so no flip is needed. The low bits give the
    // alpha depth: 0x28 for 32 bits, 0x20 for 24.
    bytes[17] = static_cast<uint8_t>(kOriginTop | (bitsPerPixel == 32 ? 8 : 0));
    const auto* data = static_cast<const uint8_t*>(pixels);
    bytes.insert(bytes.end(), data, data + byteCount);
    return bytes;
}

bool TGAIO::Save(const std::string& path, uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                 size_t byteCount, const void* pixels)
{
    const std::vector<uint8_t> bytes = Encode(width, height, bitsPerPixel, byteCount, pixels);
    // Empty can only mean refused arguments, since a valid result has at least the header.
    if (bytes.empty())
    {
        return false;
    }
    std::string error;
    return util::WriteFileReplacing(
        path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), error);
}
