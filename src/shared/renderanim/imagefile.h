#pragma once

// Image files: TGA pictures read into images, and images written as TGA, JPEG or PNG files
// chosen by extension, ignoring case: ".tga" (RGBA32 as 32 bits, RGB888 as 24 bits), ".jpg" (a
// three-channel JPEG file of quality 100 with 4:2:0 chroma subsampling; alpha dropped) and
// ".png" (8-bit colour with alpha; RGB888 gets alpha 255). Paths may carry an alias. Files are
// written beside the old one and renamed over it.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/renderanim/image.h"

// A new RGBA32 image named with the path, or null (with the content message "Content
// Missing!") when the file is missing or no TGA picture we read. The caller owns the result.
Image* LoadTGAImage(const char* path);

// Writes by the path's extension; false, writing nothing, for any other extension or none.
bool SaveImageFile(const char* path, const Image& image);
// RGBA32 and RGB888 images only; false for any other kind.
bool SaveTGAImage(const Image& image, const char* path);
// RGBA32 and RGB888 images of at most 8192 pixels a side; false for any other kind or a write
// error.
bool SavePNGImage(const Image& image, const char* path);
// RGBA32 and RGB888 images (any other kind is a fatal stop); false when the JPEG library is
// unusable or the file cannot be written.
bool SaveJPEGImage(const char* path, const Image& image);

// Makes sure the JPEG library is usable. Once it has been found unusable it is never tried
// again in this process.
bool LoadJpegLibrary();
// Test hooks: forget the library's state as if the process had just started, with the library
// present or absent; and the number of times loading it has been tried.
void ResetJpegLibraryForTest(bool libraryPresent);
int32_t GetJpegLibraryLoadAttempts();

// A frame read back from the render device: 0xAARRGGBB pixels, row after row, the first row
// at the bottom.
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

// Writes a frame as an RGBA32 image; false, with a trace naming the reason, when nothing was
// written.
bool SaveImageFile(const std::string& path, const Image32& image);
// The bytes SaveImageFile writes for a frame to a ".tga" file.
std::vector<uint8_t> EncodeTGA(const Image32& image);
