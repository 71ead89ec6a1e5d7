/*
 * Turns a painted picture into the bytes of a TGA, PNG or DDS file. Encode first checks the
 * picture's size against the description, then picks a writer; the DDS forms go through EncodeDDS,
 * which joins the levels into one buffer before writing the header and data. An empty result from
 * a writer counts as failure and becomes an error message.
 */
#include "textureencoder.h"

#include <cstring>

#include "dxtcompressor.h"
#include "engine/prismel/ddsfile.h"
#include "engine/prismel/pngfile.h"
#include "engine/util/tgaio.h"
#include "texturepainter.h"

namespace
{
using Encoding = TextureDescription::Encoding;

// Only EncodeDDS calls this, so in practice the default case stands for DDS_ARGB8.
pm::Texture::TexelType TexelTypeOf(Encoding encoding)
{
    switch (encoding)
    {
        case Encoding::DDS_DXT1:
            return pm::Texture::kTexelDXT1;
        case Encoding::DDS_DXT3:
            return pm::Texture::kTexelDXT3;
        case Encoding::DDS_DXT5:
            return pm::Texture::kTexelDXT5;
        default:
            return pm::Texture::kTexelColour32Alpha;
    }
}

// One level's bytes in the device's layout: B, G, R, A texels or S3TC blocks.
void AppendLevel(Encoding encoding, const Image_RGBA32& level, std::vector<uint8_t>& out)
{
    // The image's memory is copied unchanged, so its texel layout is the layout in the file.
    if (encoding == Encoding::DDS_ARGB8)
    {
        const uint8_t* bytes = level.GetData();
        out.insert(out.end(), bytes, bytes + level.GetDataSize());
        return;
    }
    const DXTCompressor::Kind kind = encoding == Encoding::DDS_DXT1   ? DXTCompressor::Kind::DXT1
                                     : encoding == Encoding::DDS_DXT3 ? DXTCompressor::Kind::DXT3
                                                                      : DXTCompressor::Kind::DXT5;
    const std::vector<uint8_t> blocks = DXTCompressor::Compress(kind, level);
    out.insert(out.end(), blocks.begin(), blocks.end());
}

bool EncodeDDS(const TextureDescription& description, const Image_RGBA32& picture,
               std::vector<uint8_t>& out, std::string& error)
{
    pm::DDSData data;
    data.format.width = description.width;
    data.format.height = description.height;
    data.format.texelType = TexelTypeOf(description.encoding);
    if (description.mips)
    {
        // Levels are appended largest first with nothing between them. An 8 x 4 picture gives 8 x
        // 4, 4 x 2, 2 x 1 and 1 x 1, so levelCount is 4. A 1 x 1 picture has a single level and
        // mipFlag stays 0.
        const auto chain = TexturePainter::MakeMipChain(picture);
        for (const auto& level : chain)
        {
            AppendLevel(description.encoding, *level, data.bytes);
        }
        data.levelCount = static_cast<int32_t>(chain.size());
        data.format.mipFlag = chain.size() > 1 ? 1 : 0;
    }
    else
    {
        AppendLevel(description.encoding, picture, data.bytes);
    }
    out = pm::WriteDDS(data);
    if (out.empty())
    {
        error = "the DDS writer refused the texture";
        return false;
    }
    return true;
}
}  // namespace

bool TextureEncoder::Encode(const TextureDescription& description, const Image_RGBA32& picture,
                            std::vector<uint8_t>& out, std::string& error)
{
    // The PNG buffer below is sized from the picture but encoded with the description's sides, so
    // a mismatch could read past its end.
    if (picture.GetWidth() != static_cast<uint32_t>(description.width) ||
        picture.GetHeight() != static_cast<uint32_t>(description.height))
    {
        error = "the picture's size differs from the description's";
        return false;
    }
    switch (description.encoding)
    {
        case Encoding::TGA:
            out = TGAIO::Encode(picture.GetWidth(), picture.GetHeight(), 32, picture.GetDataSize(),
                                picture.GetData());
            break;
        case Encoding::PNG:
        {
            // Widening to size_t before multiplying keeps the product out of 32-bit arithmetic.
            std::vector<uint32_t> pixels(size_t{picture.GetWidth()} * picture.GetHeight());
            for (size_t i = 0; i < pixels.size(); ++i)
            {
                pixels[i] = picture.GetPixels()[i].Packed();
            }
            out = pm::EncodePNG(pixels.data(), description.width, description.height);
            break;
        }
        default:
            // EncodeDDS sets its own error, so the shared check for an empty result below serves
            // TGA and PNG only.
            return EncodeDDS(description, picture, out, error);
    }
    if (out.empty())
    {
        error = std::string("the ") + Describe(description.encoding) + " writer refused it";
        return false;
    }
    return true;
}

const char* TextureEncoder::Describe(Encoding encoding)
{
    switch (encoding)
    {
        case Encoding::TGA:
            return "TGA 32-bit";
        case Encoding::PNG:
            return "PNG RGBA";
        case Encoding::DDS_ARGB8:
            return "DDS A8R8G8B8";
        case Encoding::DDS_DXT1:
            return "DDS DXT1";
        case Encoding::DDS_DXT3:
            return "DDS DXT3";
        case Encoding::DDS_DXT5:
            return "DDS DXT5";
    }
    // Only a value outside the enumeration gets here.
    return "?";
}
