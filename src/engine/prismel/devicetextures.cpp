// The device's texture operations: formats it makes, textures made, read from DDS, TGA and PNG
// files, and written as DDS.

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/base/asciicase.h"
#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/bytestream.h"
#include "engine/filesystem/filepath.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/ddsfile.h"
#include "engine/prismel/device.h"
#include "engine/prismel/pngfile.h"
#include "engine/prismel/texelcodec.h"
#include "engine/util/tgaio.h"
#include "engine/util/wholefile.h"

namespace pm
{
namespace
{
constexpr int kContentTextures = 13;
// Texture files larger than this are refused before they are read.
constexpr size_t kMaxTextureFileBytes = size_t{512} << 20;

bool IsKnownUsage(int32_t usage)
{
    return usage == Texture::kUsageDefault || usage == Texture::kUsageManaged ||
           usage == Texture::kUsageSystem;
}

// Missing and bad are kept apart because LoadTexture reports only the second as a content error.
enum class FileRead
{
    kRead,
    kMissing,  // no such file
    kBad,      // there, but unreadable or too large
};

// The whole file at a path that may carry an alias (archives too).
FileRead ReadTextureFile(const std::string& path, std::vector<uint8_t>& out)
{
    // Paths without an alias are read straight from disk; the others go through FilePath, which
    // resolves the alias.
    if (!fs::HasAlias(path))
    {
        std::string bytes;
        std::string error;
        const util::ReadResult result =
            util::ReadWholeFile(path, kMaxTextureFileBytes, bytes, error);
        if (result != util::ReadResult::kOk)
        {
            return result == util::ReadResult::kMissing ? FileRead::kMissing : FileRead::kBad;
        }
        out.assign(bytes.begin(), bytes.end());
        return FileRead::kRead;
    }
    fs::ByteStreamProxy stream = fs::FilePath::OpenStream(path, fs::ByteStream::ModeRead);
    if (!stream)
    {
        return FileRead::kMissing;
    }
    // The length is tested first, so a stream that is too large is never read into memory.
    return stream.Length() <= kMaxTextureFileBytes && stream.ReadRemaining(out) ? FileRead::kRead
                                                                                : FileRead::kBad;
}

// Lets the TGA decoder write into a PNGImage, so that TGA and PNG pictures share TextureFromPixels
// from there on.
class PixelLoadAdapter : public TGAIO::LoadAdapter
{
public:
    void AllocateImage(uint32_t width, uint32_t height) override
    {
        image.width = static_cast<int32_t>(width);
        image.height = static_cast<int32_t>(height);
        // Counts pixels of 4 bytes, not bytes. Widening before the multiplication keeps a large
        // width times height from wrapping at 32 bits.
        image.pixels.assign(static_cast<size_t>(width) * height, 0);
    }
    void ReleaseImage() override { image = PNGImage{}; }
    uint8_t* GetPixels() override
    {
        // Null tells the decoder there is no image to write to.
        return image.pixels.empty() ? nullptr : reinterpret_cast<uint8_t*>(image.pixels.data());
    }

    PNGImage image;
};

// Fills one level of one face with bytes of its size.
bool FillLevel(Texture& texture, int32_t face, int32_t level, const uint8_t* bytes, size_t size)
{
    Texture::Region region;
    region.face = face;
    region.mipLevel = level;
    Texture::LockResult lock;
    if (!texture.Lock(region, 1, lock))
    {
        return false;
    }
    std::memcpy(lock.data, bytes, size);
    texture.Unlock();
    return true;
}

// Drops top levels by starting further down the file's own chain; nothing is rescaled.
std::unique_ptr<Texture> TextureFromDDS(Device& device, const DDSData& data, int32_t mipDrop,
                                        const char* path)
{
    // At least one level stays: with 4 levels, a mipDrop of 9 becomes 3, and a negative one
    // becomes 0.
    const int32_t drop = std::clamp(mipDrop, 0, data.levelCount - 1);
    Texture::Format format = data.format;
    // The short side stops at 1: 256 x 64 with 7 levels dropped becomes 2 x 1, as 64 >> 7 is 0.
    format.width = std::max(1, format.width >> drop);
    format.height = std::max(1, format.height >> drop);
    // A whole chain stays whole below the dropped levels; a partial one keeps only its top.
    std::unique_ptr<Texture> texture = device.CreateTexture(format, path, Texture::kUsageManaged);
    if (texture == nullptr)
    {
        return nullptr;
    }
    for (int32_t face = 0; face < texture->GetFaceCount(); ++face)
    {
        // Bounded by the new texture's levels, not the file's. With 2 levels dropped, texture
        // level 0 takes the file's level 2.
        for (int32_t level = 0; level < texture->GetLayout().mipLevels; ++level)
        {
            const DDSLevelSpan span = GetDDSLevelSpan(data, face, level + drop);
            if (!FillLevel(*texture, face, level, data.bytes.data() + span.offset, span.size))
            {
                // A texture filled only in part is discarded, not returned.
                return nullptr;
            }
        }
    }
    return texture;
}

// A 32-bit colour texture with its whole mip chain from a picture, its top mipDrop levels
// dropped (never below 1 x 1).
std::unique_ptr<Texture> TextureFromPixels(Device& device, PNGImage image, int32_t mipDrop,
                                           const char* path)
{
    // Stops at 1 x 1 however large mipDrop is: 8 x 2 with 2 levels dropped goes to 4 x 1, then 2 x
    // 1.
    for (int32_t dropped = 0; dropped < mipDrop && (image.width > 1 || image.height > 1); ++dropped)
    {
        // Halve the pixels before the sizes: the call needs the dimensions the pixels still have.
        image.pixels = texel::HalveColour32(image.pixels, image.width, image.height);
        image.width = std::max(1, image.width / 2);
        image.height = std::max(1, image.height / 2);
    }
    Texture::Format format;
    format.width = image.width;
    format.height = image.height;
    format.texelType = Texture::kTexelColour32Alpha;
    format.mipFlag = 1;
    std::unique_ptr<Texture> texture = device.CreateTexture(format, path, Texture::kUsageManaged);
    if (texture == nullptr)
    {
        return nullptr;
    }
    for (int32_t level = 0; level < texture->GetLayout().mipLevels; ++level)
    {
        // Level 0 is the picture as it stands. Each later level is made from the one before and
        // replaces it, so only one level is held at a time.
        if (level > 0)
        {
            image.pixels = texel::HalveColour32(image.pixels, image.width, image.height);
            image.width = std::max(1, image.width / 2);
            image.height = std::max(1, image.height / 2);
        }
        if (!FillLevel(*texture, 0, level, reinterpret_cast<const uint8_t*>(image.pixels.data()),
                       image.pixels.size() * 4u))
        {
            return nullptr;
        }
    }
    return texture;
}

// The extension alone picks the decoder, whatever its case; the bytes are not probed. An unknown
// extension gives null, as a failed decode does.
std::unique_ptr<Texture> DecodeTextureFile(Device& device, const std::vector<uint8_t>& bytes,
                                           const std::string& extension, int32_t mipDrop,
                                           const char* path)
{
    if (base::EqualsNoCase(extension, "dds"))
    {
        const std::optional<DDSData> data = ReadDDS(bytes.data(), bytes.size());
        return data ? TextureFromDDS(device, *data, mipDrop, path) : nullptr;
    }
    if (base::EqualsNoCase(extension, "png"))
    {
        std::optional<PNGImage> image = ReadPNG(bytes.data(), bytes.size());
        return image ? TextureFromPixels(device, std::move(*image), mipDrop, path) : nullptr;
    }
    if (base::EqualsNoCase(extension, "tga"))
    {
        PixelLoadAdapter adapter;
        // The pixels are checked too, since TextureFromPixels needs a picture to build levels
        // from.
        if (!TGAIO::Decode(bytes.data(), bytes.size(), adapter) || adapter.image.pixels.empty())
        {
            return nullptr;
        }
        return TextureFromPixels(device, std::move(adapter.image), mipDrop, path);
    }
    return nullptr;
}
}  // namespace

// The same two tests that CreateTexture makes, so a format accepted here is not refused there.
bool Device::IsFormatSupported(const Texture::Format& format, int32_t usage) const
{
    return IsKnownUsage(usage) && IsValidTextureFormat(format);
}

std::unique_ptr<Texture> Device::CreateTexture(const Texture::Format& format, std::string_view name,
                                               int32_t usage)
{
    if (!IsKnownUsage(usage) || !IsValidTextureFormat(format))
    {
        return nullptr;
    }
    // Counted after the checks, so refused requests leave the number alone.
    m_texturesCreated.fetch_add(1);
    return std::make_unique<Texture>(format, name, usage);
}

// Null alone does not say why a load failed; exists does. It is false for an empty path or an
// absent file, and true for a file that is there but cannot be used.
std::unique_ptr<Texture> Device::LoadTexture(const char* path, int32_t mipDrop, int32_t /*flags*/,
                                             bool* exists)
{
    if (exists != nullptr)
    {
        *exists = false;
    }
    if (path == nullptr || *path == '\0')
    {
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    const FileRead read = ReadTextureFile(path, bytes);
    if (exists != nullptr)
    {
        *exists = read != FileRead::kMissing;
    }
    if (read == FileRead::kMissing)
    {
        // Callers try several names in turn: a file that is not there is not bad content.
        return nullptr;
    }
    std::unique_ptr<Texture> texture;
    if (read == FileRead::kRead)
    {
        texture = DecodeTextureFile(*this, bytes, fs::RetrieveExtension(path), mipDrop, path);
    }
    // Unreadable, oversized, undecodable and unknown files all end here with one note in the
    // content log.
    if (texture == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentTextures, path, "Content Missing!");
    }
    return texture;
}

bool Device::SaveTexture(const Texture& texture, const char* path)
{
    if (path == nullptr || *path == '\0')
    {
        return false;
    }
    DDSData data;
    data.format = texture.GetFormat();
    data.levelCount = texture.GetLayout().mipLevels;
    // Appends a face's whole mip chain before the next face, the order in which DDS stores cube
    // faces.
    for (int32_t face = 0; face < texture.GetFaceCount(); ++face)
    {
        for (int32_t level = 0; level < data.levelCount; ++level)
        {
            const std::vector<uint8_t> bytes = texture.GetLevelBytes(face, level);
            data.bytes.insert(data.bytes.end(), bytes.begin(), bytes.end());
        }
    }
    const std::vector<uint8_t> file = WriteDDS(data);
    std::string diskPath = path;
    // No bytes means the texture could not be written as DDS. Only a path with an alias is
    // converted; any other is used as it is.
    if (file.empty() || (fs::HasAlias(diskPath) &&
                         !fs::FilePath::ConvertFromAlias(diskPath, fs::ByteStream::ModeWrite)))
    {
        dbTracef("PRISMEL -- Unable to save texture [%s] as [%s]", texture.GetName().c_str(), path);
        return false;
    }
    std::string error;
    if (!util::WriteFileReplacing(
            diskPath, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
            error))
    {
        dbTracef("PRISMEL -- Unable to save texture [%s] as [%s]: %s", texture.GetName().c_str(),
                 path, error.c_str());
        return false;
    }
    return true;
}
}  // namespace pm
