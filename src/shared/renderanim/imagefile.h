#pragma once

// Writing 32-bit pictures (0xAARRGGBB, row after row, the first row at the bottom as the
// render device reads frames back) to image files chosen by extension, ignoring case: ".tga"
// an uncompressed 32-bit TGA file with its origin at the bottom left, ".jpg" a JPEG file of
// quality 90 (libjpeg; alpha dropped). Any other extension, or none, is refused. Paths may
// carry an alias. A file that cannot be written completely is removed again.

#include <cstdint>
#include <string>
#include <vector>

struct Image32
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;

    bool IsValid() const
    {
        return width > 0 && height > 0 &&
               pixels.size() == static_cast<size_t>(width) * static_cast<size_t>(height);
    }
};

// False, with a trace naming the reason, when nothing was written.
bool SaveImageFile(const std::string& path, const Image32& image);
// The bytes SaveImageFile writes for a ".tga" file.
std::vector<uint8_t> EncodeTGA(const Image32& image);
