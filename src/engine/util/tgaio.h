#pragma once

// Reading and writing TGA picture files, the subset described in docs/formats/tga.md:
// uncompressed (type 2) and run-length encoded (type 10) true-colour pictures of 24 or 32 bits,
// with the origin at the top or the bottom left. Pixels handed in and out are rows from the top
// down, bytes blue, green, red (and alpha for 32 bits).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class TGAIO
{
public:
    // Sides of a picture that is read are at most this many pixels.
    static constexpr uint32_t kMaxSide = 16384;

    // What a read fills: it asks for an image of the file's size, then for its pixels, to
    // which it writes width x height 32-bit pixels (blue, green, red, alpha), top row first.
    class LoadAdapter
    {
    public:
        virtual ~LoadAdapter() = default;
        virtual void AllocateImage(uint32_t width, uint32_t height) = 0;
        virtual void ReleaseImage() = 0;
        // Null when no image is held.
        virtual uint8_t* GetPixels() = 0;
    };

    // Reads the file at `path` (a disk path). False for a missing, unreadable or malformed
    // file; then the adapter holds no image.
    static bool Load(const std::string& path, LoadAdapter& adapter);
    // The same over bytes in memory.
    static bool Decode(const uint8_t* bytes, size_t size, LoadAdapter& adapter);

    // Writes an uncompressed picture of 24 or 32 bits per pixel with its origin at the top
    // left; `byteCount` must be width x height x bits / 8. The file is written beside the old
    // one and renamed over it. False, with nothing written, on a bad argument or a write error.
    static bool Save(const std::string& path, uint32_t width, uint32_t height,
                     uint32_t bitsPerPixel, size_t byteCount, const void* pixels);
    // The bytes Save writes; empty on a bad argument.
    static std::vector<uint8_t> Encode(uint32_t width, uint32_t height, uint32_t bitsPerPixel,
                                       size_t byteCount, const void* pixels);
};
