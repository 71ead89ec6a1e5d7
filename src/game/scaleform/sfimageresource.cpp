/*
 * Turns picture names into GImage objects held by warehouse resources. LoadResource splits the
 * aliased path, reads the candidate files through ReadPictureFile and hands the bytes to DecodeDDS
 * or DecodePNG; both answer a new image or null, and null lets the next candidate have its turn.
 * Each decoder returns a reference that the caller must take over, while a resource adds one of
 * its own.
 */
#include "game/scaleform/sfimageresource.h"

#include <optional>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/filesystem/filepath.h"
#include "engine/prismel/ddsfile.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/texture.h"

namespace
{
constexpr int kContentTypeUI = 14;

// The whole file at `path`; false when it does not open, is too large or reads short.
bool ReadPictureFile(const std::string& path, std::vector<uint8_t>& out)
{
    // Emptied first, so a failed open leaves no bytes of the file tried before.
    out.clear();
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream.IsOpen() || stream.Length() > GImageInvTypeInfo::kMaxFileBytes)
    {
        return false;
    }
    return stream.ReadRemaining(out);
}

// The caller receives the creation reference and fills `data`, which has to fit the format and the
// pitch given here.
GImage* MakeImage(GImage::Format format, uint32_t width, uint32_t height, uint32_t pitch)
{
    GImage* image = GFxNew<GImage>();
    image->format = format;
    image->width = width;
    image->height = height;
    image->pitch = pitch;
    return image;
}
}  // namespace

// Share adds a reference; the plain GFxPtr constructor used elsewhere takes over the one it is
// handed.
GImageNamedResource::GImageNamedResource(const char* name, GImage* image)
    : Inv::NamedResource(name), m_image(GFxPtr<GImage>::Share(image))
{
}

void GImageNamedResource::SetImage(GImage* image)
{
    m_image = GFxPtr<GImage>::Share(image);
}

GImageInvTypeInfo& GImageInvTypeInfo::Instance()
{
    static GImageInvTypeInfo instance;
    return instance;
}

Inv::NamedResource* GImageInvTypeInfo::GetDefaultResource(const char* name)
{
    // The local pointer holds the creation reference and drops it on return, which leaves the
    // resource's own.
    GFxPtr<GImage> image(MakeDefaultImage());
    return new GImageNamedResource(name, image.Get());
}

Inv::NamedResource* GImageInvTypeInfo::LoadResource(const char* name)
{
    const std::string requested = name != nullptr ? name : "";
    std::string alias;
    std::string folder;
    std::string baseName;
    std::string extension;
    GFxPtr<GImage> image;
    if (fs::SplitPath(requested, &alias, &folder, &baseName, &extension))
    {
        std::vector<uint8_t> bytes;
        // The extension is compared without regard to case, but the path is rebuilt with a
        // lower-case one: "Icon.DDS" is opened as "Icon.dds".
        if ((extension.empty() || base::EqualsNoCase(extension, ".dds")) &&
            ReadPictureFile(fs::MakePath(alias, folder, baseName, "dds"), bytes))
        {
            image = GFxPtr<GImage>(DecodeDDS(bytes.data(), bytes.size()));
        }
        // Without an extension this also runs when a DDS file was there but did not decode, not
        // just when it was absent.
        if (!image && (extension.empty() || base::EqualsNoCase(extension, ".png")) &&
            ReadPictureFile(fs::MakePath(alias, folder, baseName, "png"), bytes))
        {
            image = GFxPtr<GImage>(DecodePNG(bytes.data(), bytes.size()));
        }
    }
    // Also reached for a path that does not split and for an extension other than the two.
    if (!image)
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentTypeUI, requested.c_str(),
                              "Scaleform texture missing");
        return nullptr;
    }
    return new GImageNamedResource(requested.c_str(), image.Get());
}

GImage* GImageInvTypeInfo::DecodeDDS(const uint8_t* bytes, size_t size)
{
    const std::optional<pm::DDSData> dds = pm::ReadDDS(bytes, size);
    if (!dds.has_value() || dds->format.dimension != pm::Texture::kDimension2D)
    {
        return nullptr;
    }
    const pm::DDSLevelSpan top = pm::GetDDSLevelSpan(*dds, 0, 0);
    // A span that ends past the bytes held is refused before a pointer into them is formed.
    if (top.offset + top.size > dds->bytes.size())
    {
        return nullptr;
    }
    const uint8_t* level = dds->bytes.data() + top.offset;
    const uint32_t width = static_cast<uint32_t>(dds->format.width);
    // A height of zero counts as one row, which also keeps blockRows below from being a zero
    // divisor.
    const uint32_t height = static_cast<uint32_t>(dds->format.height > 0 ? dds->format.height : 1);
    GImage::Format format = GImage::ARGB8888;
    switch (dds->format.texelType)
    {
        case pm::Texture::kTexelDXT1:
            format = GImage::DXT1;
            break;
        case pm::Texture::kTexelDXT3:
            format = GImage::DXT3;
            break;
        case pm::Texture::kTexelDXT5:
            format = GImage::DXT5;
            break;
        case pm::Texture::kTexelColour32:
        case pm::Texture::kTexelColour32Alpha:
            break;
        default:
            return nullptr;
    }
    if (format != GImage::ARGB8888)
    {
        // DXT stores blocks of 4 x 4 pixels, so rows are counted rounded up and the pitch is bytes
        // per block row. A 64 x 64 DXT1 level has 2048 bytes in 16 block rows, a pitch of 128; a
        // height of 2 still has one block row.
        const uint32_t blockRows = (height + 3) / 4;
        GImage* image = MakeImage(format, width, height, top.size / blockRows);
        image->data.assign(level, level + top.size);
        return image;
    }
    // Texels are 32-bit words with red at bit 16, green 8, blue 0 and alpha 24 (bytes B, G,
    // R, A); pictures without alpha are opaque.
    const bool hasAlpha = dds->format.texelType == pm::Texture::kTexelColour32Alpha;
    // Widened before the multiplication, so that the product is not formed in 32 bits.
    const size_t count = static_cast<size_t>(width) * height;
    if (top.size < count * 4)
    {
        return nullptr;
    }
    GImage* image = MakeImage(GImage::ARGB8888, width, height, width * 4);
    image->data.resize(count * 4);
    for (size_t i = 0; i < count; ++i)
    {
        const uint8_t* texel = level + i * 4;
        uint8_t* pixel = image->data.data() + i * 4;
        // Red and blue change places: the texel bytes 10, 20, 30, 40 become 30, 20, 10, 40.
        pixel[0] = texel[2];
        pixel[1] = texel[1];
        pixel[2] = texel[0];
        pixel[3] = hasAlpha ? texel[3] : 255;
    }
    return image;
}

GImage* GImageInvTypeInfo::DecodePNG(const uint8_t* bytes, size_t size)
{
    const std::optional<pm::PNGImage> png = pm::ReadPNG(bytes, size);
    // Checked while still signed; a negative size cast to unsigned would become a huge one.
    if (!png.has_value() || png->width <= 0 || png->height <= 0)
    {
        return nullptr;
    }
    const uint32_t width = static_cast<uint32_t>(png->width);
    const uint32_t height = static_cast<uint32_t>(png->height);
    GImage* image = MakeImage(GImage::ARGB8888, width, height, width * 4);
    image->data.resize(png->pixels.size() * 4);
    for (size_t i = 0; i < png->pixels.size(); ++i)
    {
        const uint32_t argb = png->pixels[i];
        uint8_t* pixel = image->data.data() + i * 4;
        // The pixel is a word with alpha on top: 0x80FF4020 is written as the bytes FF, 40, 20,
        // 80.
        pixel[0] = static_cast<uint8_t>(argb >> 16);
        pixel[1] = static_cast<uint8_t>(argb >> 8);
        pixel[2] = static_cast<uint8_t>(argb);
        pixel[3] = static_cast<uint8_t>(argb >> 24);
    }
    return image;
}

GImage* GImageInvTypeInfo::MakeDefaultImage()
{
    GImage* image = MakeImage(GImage::ARGB8888, kDefaultSide, kDefaultSide, kDefaultSide * 4);
    // 8 x 8 pixels of 4 bytes: 256 bytes reserved once, so the loop's inserts do not regrow the
    // buffer.
    image->data.reserve(static_cast<size_t>(kDefaultSide) * kDefaultSide * 4);
    for (uint32_t i = 0; i < kDefaultSide * kDefaultSide; ++i)
    {
        image->data.insert(image->data.end(), {255, 0, 255, 255});
    }
    return image;
}
