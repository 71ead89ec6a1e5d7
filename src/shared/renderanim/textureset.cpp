/*
 * Loads device textures from files, wraps them in texture sets for the warehouse and writes them
 * back. Loading by resource name runs from LoadResource through the name check and LoadTextureSet
 * to LoadDeviceTexture, which picks the file candidates and the mip drop. Failures on that way end
 * as null. A reload reads the file again but pours the texels into the existing device texture, so
 * pointers to it stay valid. The name check works on the text alone and must come before the load,
 * which takes its path as given.
 */
#include "shared/renderanim/textureset.h"

#include <array>
#include <exception>
#include <stdexcept>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/device.h"
#include "shared/renderanim/imagefile.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/texturebuilder.h"
#include "shared/renderanim/textureconfig.h"

namespace ra
{
namespace
{
constexpr int kContentTextures = 13;
constexpr size_t kMaxPathLength = 259;
constexpr uint32_t kMissingColour = 0xFFFF00FF;  // opaque magenta
constexpr int32_t kDefaultSide = 8;

// Whether the texture can take over the other's contents: same format, level by level.
bool SameShape(const pm::Texture& a, const pm::Texture& b)
{
    const pm::Texture::Format& fa = a.GetFormat();
    const pm::Texture::Format& fb = b.GetFormat();
    // The level count is compared too, because CopyContents asks the target for every level the
    // source has.
    return fa.width == fb.width && fa.height == fb.height && fa.depth == fb.depth &&
           fa.dimension == fb.dimension && fa.texelType == fb.texelType &&
           a.GetLayout().mipLevels == b.GetLayout().mipLevels;
}

// Every level of every face of `source` copied into `target` (of the same shape).
bool CopyContents(pm::Texture& target, const pm::Texture& source)
{
    for (int32_t face = 0; face < source.GetFaceCount(); ++face)
    {
        for (int32_t level = 0; level < source.GetLayout().mipLevels; ++level)
        {
            pm::Texture::Region region;
            // The same region serves as source and target, since both textures have one shape;
            // only the level and face are set.
            region.mipLevel = level;
            region.face = face;
            if (!target.CopyRegion(source, region, region))
            {
                return false;
            }
        }
    }
    return true;
}
}  // namespace

TextureSet::TextureSet(std::unique_ptr<pm::Texture> texture, std::string fileName)
    : m_texture(std::move(texture)), m_fileName(std::move(fileName))
{
}

TextureSet::~TextureSet() = default;

void TextureSet::SetTexture(std::unique_ptr<pm::Texture> texture)
{
    m_texture = std::move(texture);
}

TextureSetTypeInfo& TextureSetTypeInfo::Instance()
{
    static TextureSetTypeInfo instance;
    return instance;
}

uint32_t TextureSetTypeInfo::GetTypeId() const
{
    return kTypeId;
}

bool TextureSetTypeInfo::QueryTypeFlag() const
{
    return true;
}

bool TextureSetTypeInfo::CanDeferLoading() const
{
    return true;
}

Inv::NamedResource* TextureSetTypeInfo::GetDefaultResource(const char* name)
{
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr || name == nullptr)
    {
        return nullptr;
    }
    pm::Texture::Format format;
    format.width = kDefaultSide;
    format.height = kDefaultSide;
    format.dimension = pm::Texture::kDimension2D;
    format.texelType = pm::Texture::kTexelDXT5;
    format.mipFlag = 1;
    std::unique_ptr<pm::Texture> texture =
        device->CreateTexture(format, name, pm::Texture::kUsageManaged);
    if (texture == nullptr)
    {
        return nullptr;
    }
    const uint32_t colour = kMissingColour;
    texture->ResetContents(&colour);
    // The name is stored as the file name as well, which gives ReloadResource a path to try for a
    // texture that was missing at first.
    std::unique_ptr<TextureSet> set = MakeNamedTextureSet(name, std::move(texture));
    set->SetName(name);
    // Ownership passes to the caller as a raw pointer; DestroyResource is the matching delete.
    return set.release();
}

void TextureSetTypeInfo::DestroyResource(Inv::NamedResource* resource)
{
    delete resource;
}

void TextureSetTypeInfo::PrepareToLoad(const char*) {}

Inv::NamedResource* TextureSetTypeInfo::LoadResource(const char* name)
{
    if (name == nullptr)
    {
        return nullptr;
    }
    // LoadDeviceTexture does not check the name itself, so a refused one has to stop here.
    if (!IsSafeTextureName(name))
    {
        ReportUnsafeTextureName(name, nullptr);
        return nullptr;
    }
    std::unique_ptr<TextureSet> set;
    try
    {
        set = LoadTextureSet(name);
    }
    catch (const std::exception& error)
    {
        dbTracef("RENDER ANIM -- %s: %s", name, error.what());
        return nullptr;
    }
    if (set == nullptr)
    {
        return nullptr;
    }
    set->SetName(name);
    return set.release();
}

Inv::NamedResource* TextureSetTypeInfo::ReloadResource(Inv::NamedResource* resource)
{
    auto* set = dynamic_cast<TextureSet*>(resource);
    // A null resource, one of another type and a set made by MakeTextureSet, which has no file
    // name, all come back untouched.
    if (set == nullptr || set->GetFileName().empty())
    {
        return resource;
    }
    std::string path;
    if (!ResolveDataPath(path, set->GetFileName()))
    {
        return resource;
    }
    std::unique_ptr<pm::Texture> loaded = LoadDeviceTexture(path.c_str(), 0);
    if (loaded == nullptr)
    {
        return resource;
    }
    pm::Texture* current = set->GetTexture();
    // With no texture in the set there is no pointer to preserve, so the loaded one simply moves
    // in.
    if (current == nullptr)
    {
        set->SetTexture(std::move(loaded));
        return resource;
    }
    // The texture object stays (shader buffers point at it); it takes the new texels.
    if (!SameShape(*current, *loaded) || !CopyContents(*current, *loaded))
    {
        dbTracef("RENDER ANIM -- '%s' reloaded with another format: the old texture is kept",
                 set->GetFileName().c_str());
    }
    return resource;
}

std::unique_ptr<pm::Texture> LoadDeviceTexture(const char* path, int32_t flags)
{
    if (path == nullptr || path[0] == '\0')
    {
        return nullptr;
    }
    const int32_t drop = MipDropForName(path, -1, GetTextureConfig());
    // A drop this large means that the texture is not to be loaded at all, so the file is not even
    // looked for and no message is written.
    if (drop >= TextureConfig::kMaxDrop)
    {
        return nullptr;
    }
    pm::Device* device = pm::Device::Instance();
    if (device == nullptr)
    {
        return nullptr;
    }
    std::string name(path);
    // A path that already has an alias is used as it stands; only a path without one is cut to the
    // limit and placed under the data root.
    if (!fs::HasAlias(name))
    {
        name.resize(std::min(name.size(), kMaxPathLength));
        fs::SetAlias(name, GetDataRoot());
    }
    static constexpr std::array<const char*, 3> kExtensions = {"dds", "tga", "png"};
    const std::string extension = fs::RetrieveExtension(name);
    bool found = false;
    // "wall" is tried as wall.dds, wall.tga and wall.png until one loads. "wall.tga" skips the
    // first and last round and is tried once, unchanged. "wall.bmp" leaves the candidate empty in
    // all three rounds, so no file is opened and the missing note follows.
    for (const char* candidateExtension : kExtensions)
    {
        std::string candidate;
        if (extension.empty())
        {
            candidate = name + "." + candidateExtension;
        }
        else if (fs::EqualsNoCase(extension, candidateExtension))
        {
            candidate = name;
        }
        if (candidate.empty())
        {
            continue;
        }
        // The device reports a file that is there but cannot be read.
        bool exists = false;
        if (std::unique_ptr<pm::Texture> texture =
                device->LoadTexture(candidate.c_str(), drop, flags, &exists))
        {
            return texture;
        }
        // One existing file among the candidates is enough to suppress the missing note below, as
        // the device has reported that file already.
        found = found || exists;
    }
    if (!found)
    {
        dbContent::LogMessage(dbContent::MT_Note, kContentTextures, name.c_str(),
                              "Content Missing!");
    }
    return nullptr;
}

bool SaveTextureToFile(pm::Texture& texture, const char* path)
{
    if (path == nullptr)
    {
        return false;
    }
    // Only this branch hands the texture to the device as it is; the others need its texels as an
    // image first, and a failure to get them throws instead of returning false.
    if (fs::EqualsNoCase(fs::RetrieveExtension(path), "dds"))
    {
        pm::Device* device = pm::Device::Instance();
        return device != nullptr && device->SaveTexture(texture, path);
    }
    std::unique_ptr<Image> image = TextureBuilder::Texture2Image(texture);
    if (image == nullptr)
    {
        throw std::runtime_error("Unable to convert texture to an image!");
    }
    return SaveImageFile(path, *image);
}

std::unique_ptr<TextureSet> MakeTextureSet(std::unique_ptr<pm::Texture> texture)
{
    return std::make_unique<TextureSet>(std::move(texture), std::string());
}

std::unique_ptr<TextureSet> LoadTextureSet(const char* name)
{
    std::unique_ptr<pm::Texture> texture = LoadDeviceTexture(name, 0);
    if (texture == nullptr)
    {
        return nullptr;
    }
    // A null name never gets this far, since LoadDeviceTexture answers null for it; the string is
    // built from a valid pointer.
    return std::make_unique<TextureSet>(std::move(texture), name);
}

std::unique_ptr<TextureSet> MakeNamedTextureSet(const char* name,
                                                std::unique_ptr<pm::Texture> texture)
{
    return std::make_unique<TextureSet>(std::move(texture), name != nullptr ? name : "");
}

bool IsSafeTextureName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxPathLength)
    {
        return false;
    }
    for (const char c : name)
    {
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // refused as control characters.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        {
            return false;
        }
    }
    std::string_view rest = name;
    if (fs::HasAlias(name))
    {
        const std::string alias = fs::RetrieveAlias(name);
        const std::string rootAlias = fs::RetrieveAlias(GetDataRoot());
        // An empty root alias must refuse the name by itself, since there is then nothing the
        // name's alias could rightly match.
        if (rootAlias.empty() || !fs::EqualsNoCase(alias, rootAlias))
        {
            return false;
        }
        // The extra one is the separator after the alias: a four-letter alias takes five
        // characters off, leaving the part relative to the root.
        rest.remove_prefix(alias.size() + 1);
    }
    // This runs on what follows the alias, so a bare alias is refused as empty, and a colon still
    // present would mean a drive or a second alias.
    if (rest.empty() || fs::IsSeparator(rest.front()) || rest.find(':') != std::string_view::npos)
    {
        return false;
    }
    // Only a whole part equal to ".." refuses the name: "fx/../wall" fails, while "fx/wall..old"
    // passes.
    return fs::ForEachPathPart(rest, [](std::string_view part) { return part != ".."; });
}

void ReportUnsafeTextureName(std::string_view name, const char* source)
{
    // A string_view need not end in a null character, so the length is passed along with the text.
    // The cap keeps an overlong name, itself a reason for refusal, to its first 259 bytes in the
    // message.
    const int length = static_cast<int>(std::min(name.size(), kMaxPathLength));
    dbContent::LogMessage(dbContent::MT_Error, kContentTextures, source,
                          "Texture name '%.*s' is not a path under the data root", length,
                          name.data());
}
}  // namespace ra
