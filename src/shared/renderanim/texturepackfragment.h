#pragma once

// The warehouse resource of texture packs: a named resource that owns one device texture
// (a fragment's source texture or a page texture), and its resource type.

#include <cstdint>
#include <memory>

#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resourcetypeinfo.h"
#include "shared/renderanim/texturepack.h"

namespace ra
{
class TexturePack::Fragment : public Inv::NamedResource
{
public:
    // missingDefault: the warehouse's stand-in for a texture that could not be loaded.
    explicit Fragment(std::unique_ptr<pm::Texture> texture, bool missingDefault = false);
    ~Fragment() override;

    pm::Texture* GetTexture() const { return m_texture.get(); }
    // Takes over a new device texture; the old one is deleted.
    void ReplaceTexture(std::unique_ptr<pm::Texture> texture);
    bool IsMissingDefault() const { return m_missingDefault; }

private:
    std::unique_ptr<pm::Texture> m_texture;
    bool m_missingDefault;
};

// The resource type of texture-pack fragments: sources load as system-memory device textures;
// a texture that cannot be loaded stands as an 8 x 8 opaque magenta texture.
class TexturePackFragmentTypeInfo : public Inv::ResourceTypeInfo
{
public:
    static constexpr uint32_t kTypeId = 13;
    static constexpr uint32_t kMissingColour = 0xFFFF00FF;

    // The one descriptor of the kind, destroyed at exit.
    static TexturePackFragmentTypeInfo& Instance();
    // The file as a device texture of the usage (pm::Texture::kUsage*); null, with a content
    // message, for a name that is not a path under the data root, and null when it does not
    // load.
    static std::unique_ptr<pm::Texture> LoadTexture(const char* name, int32_t usage);

    uint32_t GetTypeId() const override { return kTypeId; }
    bool QueryTypeFlag() const override { return false; }
    bool CanDeferLoading() const override { return true; }
    Inv::NamedResource* GetDefaultResource(const char* name) override;
    Inv::NamedResource* LoadResource(const char* name) override;
    // Fragments are placed again through their pack (Rebuild): the resource is kept as it is,
    // with a trace.
    Inv::NamedResource* ReloadResource(Inv::NamedResource* resource) override;
};
}  // namespace ra
