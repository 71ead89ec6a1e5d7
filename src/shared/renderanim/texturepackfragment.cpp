#include "shared/renderanim/texturepackfragment.h"

#include <exception>
#include <utility>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/prismel/texture.h"
#include "shared/renderanim/image.h"
#include "shared/renderanim/texturebuilder.h"
#include "shared/renderanim/textureset.h"

namespace ra
{
namespace
{
constexpr uint32_t kMissingSide = 8;
}  // namespace

TexturePack::Fragment::Fragment(std::unique_ptr<pm::Texture> texture, bool missingDefault)
    : m_texture(std::move(texture)), m_missingDefault(missingDefault)
{
}

TexturePack::Fragment::~Fragment() = default;

void TexturePack::Fragment::ReplaceTexture(std::unique_ptr<pm::Texture> texture)
{
    // Pointers handed out by GetTexture before this call dangle afterwards.
    m_texture = std::move(texture);
}

TexturePackFragmentTypeInfo& TexturePackFragmentTypeInfo::Instance()
{
    static TexturePackFragmentTypeInfo instance;
    return instance;
}

std::unique_ptr<pm::Texture> TexturePackFragmentTypeInfo::LoadTexture(const char* name,
                                                                      int32_t usage)
{
    if (name == nullptr || !IsSafeTextureName(name))
    {
        // The report takes a string_view, which cannot be built from a null pointer, hence the
        // empty text.
        ReportUnsafeTextureName(name != nullptr ? name : "", "texture pack");
        return nullptr;
    }
    try
    {
        return LoadDeviceTexture(name, usage);
    }
    catch (const std::exception& error)
    {
        // The exception ends here, so callers need to handle only null.
        dbTracef("TEXTUREPACK -- %s: %s", name, error.what());
        return nullptr;
    }
}

Inv::NamedResource* TexturePackFragmentTypeInfo::GetDefaultResource(const char* name)
{
    Image_RGBA32 image;
    image.Allocate(kMissingSide, kMissingSide, true);
    Math::Colour magenta;
    magenta.red = 0xFF;
    magenta.blue = 0xFF;
    magenta.alpha = 0xFF;
    Fill(image, magenta);
    std::unique_ptr<pm::Texture> texture = TextureBuilder::Image2Texture(
        image, pm::Texture::kTexelColour32, false, pm::Texture::kUsageSystem);
    if (texture == nullptr)
    {
        return nullptr;
    }
    texture->SetName(name != nullptr ? name : "");
    return new TexturePack::Fragment(std::move(texture), true);
}

Inv::NamedResource* TexturePackFragmentTypeInfo::LoadResource(const char* name)
{
    std::unique_ptr<pm::Texture> texture = LoadTexture(name, pm::Texture::kUsageSystem);
    if (texture == nullptr)
    {
        return nullptr;
    }
    auto* fragment = new TexturePack::Fragment(std::move(texture));
    // The name cannot be null here, because LoadTexture has already answered null for such a name.
    fragment->SetName(name);
    return fragment;
}

Inv::NamedResource* TexturePackFragmentTypeInfo::ReloadResource(Inv::NamedResource* resource)
{
    dbTracef("TEXTUREPACK -- %s: fragments are reloaded through their texture pack (Rebuild).",
             resource != nullptr ? resource->GetName() : "unknown");
    return resource;
}
}  // namespace ra
