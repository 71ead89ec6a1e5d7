/*
 * Converts between PNG bytes and pixel arrays with libpng, entirely in memory. ReadPNG and
 * EncodePNG create and destroy the libpng structures, while Decode and Encode hold the setjmp and
 * do the actual conversion. A libpng error jumps back into Decode or Encode, which returns false,
 * and the outer function then cleans up and returns an empty result. WritePNG passes the encoded
 * bytes on to a whole-file write.
 */
#include "engine/prismel/pngfile.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <string_view>

#include "engine/util/wholefile.h"

namespace pm
{
namespace
{
// Ancillary chunks (profiles, compressed text) are refused above this size.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;

// libpng reports errors by a long jump back to the setjmp of the call; its warnings are dropped.
[[noreturn]] void OnPngError(png_structp png, png_const_charp /*message*/)
{
    // The value 1 makes the setjmp in Decode or Encode return non-zero, which is their failure
    // branch.
    png_longjmp(png, 1);
}

void OnPngWarning(png_structp /*png*/, png_const_charp /*message*/) {}

struct MemoryReader
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    size_t position = 0;
};

void ReadFromMemory(png_structp png, png_bytep out, png_size_t count)
{
    MemoryReader& reader = *static_cast<MemoryReader*>(png_get_io_ptr(png));
    // Compared with the bytes left, because position + count could wrap for a huge count. With
    // size 100 and position 90, a request for 20 exceeds the 10 left and fails before anything is
    // copied.
    if (count > reader.size - reader.position)
    {
        png_error(png, "truncated");
    }
    std::memcpy(out, reader.bytes + reader.position, count);
    reader.position += count;
}

void WriteToVector(png_structp png, png_bytep data, png_size_t count)
{
    auto& out = *static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out.insert(out.end(), data, data + count);
}

void FlushNothing(png_structp /*png*/) {}

// Decodes into `image`, whose storage outlives the long jump; only plain data lives in this
// frame. False on any failure.
bool Decode(png_structp png, png_infop info, MemoryReader& reader, PNGImage& image,
            std::vector<png_bytep>& rows)
{
    // Has to come before the other libpng calls here, since an error in them jumps to this point.
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        return false;
    }
    png_set_read_fn(png, &reader, ReadFromMemory);
    png_set_user_limits(png, kMaxPNGSide, kMaxPNGSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    const int colourType = png_get_color_type(png, info);
    if (width < 1 || height < 1 || width > static_cast<png_uint_32>(kMaxPNGSide) ||
        height > static_cast<png_uint_32>(kMaxPNGSide))
    {
        return false;
    }
    // Everything becomes 8-bit blue, green, red, alpha bytes: 0xAARRGGBB read little-endian.
    png_set_expand(png);
    // Keeps the high byte of a 16-bit sample: 0x12FF becomes 0x12.
    png_set_strip_16(png);
    if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
    {
        png_set_gray_to_rgb(png);
    }
    // Adds an opaque alpha byte only where the picture has none; alpha from the file, or from
    // transparency expanded above, is kept.
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // The row pointers below leave width * 4 bytes for each row, so a larger row size would make
    // libpng write past its row.
    if (png_get_rowbytes(png, info) != static_cast<size_t>(width) * 4u)
    {
        return false;
    }
    image.width = static_cast<int32_t>(width);
    image.height = static_cast<int32_t>(height);
    image.pixels.assign(static_cast<size_t>(width) * height, 0);
    rows.resize(height);
    for (png_uint_32 row = 0; row < height; ++row)
    {
        rows[row] =
            reinterpret_cast<png_bytep>(image.pixels.data() + static_cast<size_t>(row) * width);
    }
    png_read_image(png, rows.data());
    // Reads on to the end chunk, so a file cut off after its pixel data fails as well.
    png_read_end(png, nullptr);
    return true;
}

bool Encode(png_structp png, png_infop info, int32_t width, int32_t height,
            std::vector<uint8_t>& out, std::vector<png_bytep>& rows)
{
    if (setjmp(png_jmpbuf(png)) != 0)
    {
        return false;
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Swaps blue and red on the way out: pixel 0xFF112233 lies in little-endian memory as 33 22 11
    // FF and is stored as 11 22 33 FF.
    png_set_bgr(png);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    return true;
}
}  // namespace

std::optional<PNGImage> ReadPNG(const uint8_t* bytes, size_t size)
{
    // The size test comes first because the signature check reads 8 bytes. The reader below still
    // starts at byte 0, as libpng reads the signature itself.
    if (bytes == nullptr || size < 8 || png_sig_cmp(bytes, 0, 8) != 0)
    {
        return std::nullopt;
    }
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr)
    {
        return std::nullopt;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    MemoryReader reader{bytes, size, 0};
    PNGImage image;
    // Owned here and not in Decode, where the long jump would skip the destructors of vectors made
    // after the setjmp.
    std::vector<png_bytep> rows;
    const bool decoded = Decode(png, info, reader, image, rows);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!decoded)
    {
        return std::nullopt;
    }
    return image;
}

std::vector<uint8_t> EncodePNG(const uint32_t* pixels, int32_t width, int32_t height)
{
    if (pixels == nullptr || width < 1 || height < 1 || width > kMaxPNGSide || height > kMaxPNGSide)
    {
        return {};
    }
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
    if (png == nullptr)
    {
        return {};
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr)
    {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    std::vector<png_bytep> rows(static_cast<size_t>(height));
    for (int32_t row = 0; row < height; ++row)
    {
        // libpng reads the rows only; its interface is not const.
        rows[static_cast<size_t>(row)] = reinterpret_cast<png_bytep>(
            const_cast<uint32_t*>(pixels + static_cast<size_t>(row) * static_cast<size_t>(width)));
    }
    std::vector<uint8_t> out;
    const bool encoded = Encode(png, info, width, height, out, rows);
    png_destroy_write_struct(&png, &info);
    if (!encoded)
    {
        // An error can come after part of the file has reached out; clearing it keeps an empty
        // result as the sign of failure.
        out.clear();
    }
    return out;
}

bool WritePNG(const std::string& diskPath, const uint32_t* pixels, int32_t width, int32_t height)
{
    const std::vector<uint8_t> bytes = EncodePNG(pixels, width, height);
    if (bytes.empty())
    {
        return false;
    }
    std::string error;
    return util::WriteFileReplacing(
        diskPath, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()),
        error);
}
}  // namespace pm
