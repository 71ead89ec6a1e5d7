#pragma once

// Moves pixels between images and device textures: a new texture from an image (shrunk by the
// texture configuration's mip drop, every mip level filled), an image or a rectangle of one
// written into a mip level of a texture in the texture's bit layout, and a texture read back
// into an image, as stored or decoded from S3TC blocks. Works on either device back end
// through the texture's lock; main thread (or a loader thread holding the device's lock).

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/prismel/texture.h"
#include "shared/renderanim/image.h"

namespace ra
{
class TextureBuilder
{
public:
    // The part of an image to read: x, width, y, height in pixels.
    struct SourceRect
    {
        int32_t x = 0;
        int32_t width = 0;
        int32_t y = 0;
        int32_t height = 0;
    };

    static constexpr const char* kUnnamedTexture =
        "unnamed ra::TextureBuilder::Image2Texture texture";

    // A new texture of the image's size less the configured mip drop for its name, with every
    // mip level filled; null (with a message) when it cannot be made or filled. The working
    // image is the caller's own when it is RGBA32 and either `shrinkInPlace` is set or no
    // drop applies: it is then halved in place and ends at the size of the last level written.
    static std::unique_ptr<pm::Texture> Image2Texture(Image& image,
                                                      pm::Texture::TexelType texelType,
                                                      bool shrinkInPlace, int32_t usage);

    // The whole image into the mip level at (0, 0, 0).
    static bool UpdateTextureFromImage(const Image& image, int32_t mipLevel, pm::Texture& texture);

    // The source rectangle of the image into the region of the texture, converted to its
    // layout. False without a message for a pair of image kind and texture format it does not
    // convert, or a region or rectangle outside the level or image (the texture is then not
    // locked); false with a message when the lock fails.
    static bool LoadImageRegion(pm::Texture& texture, const Image& image, const SourceRect& source,
                                const pm::Texture::Region& region);

    // Mip 0 (slice 0) as a new image: RGBA32 for colour and grey texels, the S3TC kind for
    // block texels; null with a trace for other texel types.
    static std::unique_ptr<Image> Texture2Image(pm::Texture& texture);

    // The top level of a two-dimensional S3TC texture decoded into a new RGBA32 image; null
    // for any other texture or when it cannot be read.
    static std::unique_ptr<Image> DecompressTexture(pm::Texture& texture);

    // Creates a texture through the running device; a format the device does not support for
    // usage 0 is made with usage 3 (system memory) instead. Null without a device or on failure.
    static std::unique_ptr<pm::Texture> CreateDeviceTexture(const pm::Texture::Format& format,
                                                            std::string_view name, int32_t usage);
};
}  // namespace ra
