#include "shared/renderanim/imagefile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <jpeglib.h>

#include "engine/base/asciicase.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"

namespace
{
constexpr int kJpegQuality = 90;

bool WriteBytes(const std::string& diskPath, const std::vector<uint8_t>& bytes)
{
    {
        std::ofstream out(diskPath, std::ios::binary | std::ios::trunc);
        if (out && out.write(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<std::streamsize>(bytes.size())))
        {
            out.close();
            if (out)
            {
                return true;
            }
        }
    }
    std::error_code ignored;
    std::filesystem::remove(diskPath, ignored);
    return false;
}

std::vector<uint8_t> EncodeJPEG(const Image32& image)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(image.width);
    info.image_height = static_cast<JDIMENSION>(image.height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, kJpegQuality, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<uint8_t> row(static_cast<size_t>(image.width) * 3u);
    while (info.next_scanline < info.image_height)
    {
        // JPEG runs top down; the picture's first row is its bottom one.
        const size_t source = static_cast<size_t>(image.height) - 1u - info.next_scanline;
        for (int32_t x = 0; x < image.width; ++x)
        {
            const uint32_t p =
                image.pixels[source * static_cast<size_t>(image.width) + static_cast<size_t>(x)];
            row[static_cast<size_t>(x) * 3u + 0u] = static_cast<uint8_t>(p >> 16);
            row[static_cast<size_t>(x) * 3u + 1u] = static_cast<uint8_t>(p >> 8);
            row[static_cast<size_t>(x) * 3u + 2u] = static_cast<uint8_t>(p);
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> bytes(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return bytes;
}
}  // namespace

std::vector<uint8_t> EncodeTGA(const Image32& image)
{
    std::vector<uint8_t> bytes(18, 0);
    bytes[2] = 2;  // uncompressed true colour
    bytes[12] = static_cast<uint8_t>(image.width & 0xFF);
    bytes[13] = static_cast<uint8_t>((image.width >> 8) & 0xFF);
    bytes[14] = static_cast<uint8_t>(image.height & 0xFF);
    bytes[15] = static_cast<uint8_t>((image.height >> 8) & 0xFF);
    bytes[16] = 32;
    bytes[17] = 8;  // eight alpha bits, origin at the bottom left
    bytes.reserve(18 + image.pixels.size() * 4);
    for (const uint32_t p : image.pixels)
    {
        bytes.push_back(static_cast<uint8_t>(p));        // blue
        bytes.push_back(static_cast<uint8_t>(p >> 8));   // green
        bytes.push_back(static_cast<uint8_t>(p >> 16));  // red
        bytes.push_back(static_cast<uint8_t>(p >> 24));  // alpha
    }
    return bytes;
}

bool SaveImageFile(const std::string& path, const Image32& image)
{
    if (!image.IsValid() || image.width > 0xFFFF || image.height > 0xFFFF)
    {
        dbTracef("IMAGE -- '%s' not written: no picture or one too big", path.c_str());
        return false;
    }
    const std::string extension = fs::RetrieveExtension(path);
    const bool tga = base::EqualsNoCase(extension, "tga");
    const bool jpg = base::EqualsNoCase(extension, "jpg");
    if (!tga && !jpg)
    {
        dbTracef("IMAGE -- '%s' not written: unknown extension", path.c_str());
        return false;
    }
    std::string diskPath = path;
    if (fs::HasAlias(path) && !fs::FilePath::ConvertFromAlias(diskPath, fs::ByteStream::ModeWrite))
    {
        dbTracef("IMAGE -- '%s' not written: unknown folder", path.c_str());
        return false;
    }
    if (!WriteBytes(diskPath, tga ? EncodeTGA(image) : EncodeJPEG(image)))
    {
        dbTracef("IMAGE -- '%s' not written: write error", path.c_str());
        return false;
    }
    return true;
}
