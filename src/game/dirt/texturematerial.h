#pragma once

// A texture material: the diffuse ("_dif"), specular ("_spc") and normal ("_nrm") textures of
// one base name, a named warehouse resource. No material is made without its diffuse texture;
// a reload keeps a texture whose new load fails. The texture packs the splat and strip
// compositors draw from are held by a material pack set. Main thread.

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/resourcetypeinfo.h"

namespace pm
{
class Texture;
}

namespace ra
{
class TexturePack;
}

struct TexturePackPageDesc;  // namespace ra

namespace Dirt
{
class TextureMaterial final : public Inv::NamedResource
{
public:
    static constexpr const char* kDefaultName = "data:art/terrain_textures/splats/default_splat";

    // Null when the diffuse texture of the name does not load.
    static TextureMaterial* Create(const std::string& name);
    // Loads the three textures again; each replaces the old one only when it loads. False
    // when none did.
    bool Reload();

    const pm::Texture* GetDiffuse() const { return m_diffuse.get(); }
    const pm::Texture* GetSpecular() const { return m_specular.get(); }
    const pm::Texture* GetNormalMap() const { return m_normalMap.get(); }
    ~TextureMaterial() override;

private:
    TextureMaterial() = default;
    std::unique_ptr<pm::Texture> m_diffuse;
    std::unique_ptr<pm::Texture> m_specular;
    std::unique_ptr<pm::Texture> m_normalMap;
};

// The warehouse kind of texture materials.
class TextureMaterialSetTypeInfo final : public Inv::ResourceTypeInfo
{
public:
    static TextureMaterialSetTypeInfo& Instance();
    uint32_t GetTypeId() const override;
    bool QueryTypeFlag() const override;
    bool CanDeferLoading() const override;
    // The material kDefaultName.
    Inv::NamedResource* GetDefaultResource(const char* name) override;
    void DestroyResource(Inv::NamedResource* resource) override;
    void PrepareToLoad(const char* name) override;
    Inv::NamedResource* LoadResource(const char* name) override;
    Inv::NamedResource* ReloadResource(Inv::NamedResource* resource) override;
};

// The diffuse, specular and bump texture packs of a compositor (pack 0 always, 1 and 2 with
// specular on); a texture goes into each pack under the pack's suffix.
class MaterialPackSet
{
public:
    static constexpr int32_t kPackCount = 3;
    static constexpr const char* kSuffixes[kPackCount] = {"_dif", "_spc", "_nrm"};

    MaterialPackSet();
    ~MaterialPackSet();
    MaterialPackSet(const MaterialPackSet&) = delete;
    MaterialPackSet& operator=(const MaterialPackSet&) = delete;

    // Replaces pack `index` (0 to 2; others are ignored) with a new pack "Dirt Material Pack
    // [index]" of the page description.
    void CreatePack(int32_t index, const TexturePackPageDesc& desc);
    bool HasPack(int32_t index) const;
    const ra::TexturePack* GetPack(int32_t index) const;
    // For the lookups that build waiting fragments; null like GetPack.
    ra::TexturePack* GetMutablePack(int32_t index);
    // Every pack emptied (its pages stay).
    void ClearAll();
    // The page textures of every existing pack (`excludeShared` passed on).
    void CollectTextures(std::vector<pm::Texture*>& out, bool excludeShared);
    // Asks every pack for the texture under its suffix (the largest request kept); placed by
    // the next CommitAll. `immediate` loads the sources now rather than with the warehouse's
    // deferred loads (for users that read sizes and places at once).
    void RequestTexture(const std::string& path, int32_t requestValue, bool immediate = false);
    void CommitAll();
    // The path as pack `index` holds it: the suffix before the extension.
    static std::string PackPath(int32_t index, const std::string& path);
    // The three ids of the texture (-1 where a pack is absent or cannot add it); true when a
    // pack held it already or the diffuse pack added it.
    bool FindOrAdd(const std::string& path, std::array<int32_t, kPackCount>& ids,
                   bool immediate = false);
    void AppendStats(std::string& text) const;

private:
    std::array<std::unique_ptr<ra::TexturePack>, kPackCount> m_packs;
};
}  // namespace Dirt
