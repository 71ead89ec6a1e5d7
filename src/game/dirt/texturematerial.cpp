/*
 * Turns one base name into three suffixed texture paths and uses them in two ways: to load a
 * stand-alone material and to fill up to three texture packs. Both ways build the file name with
 * PackPath, so a pack index means the same texture kind everywhere. The warehouse reaches
 * materials through the type info, which hands out raw pointers from Create and takes them back in
 * DestroyResource. In the pack set, CreatePack must come first, since requests to an absent pack
 * are skipped; RequestTexture then leaves fragments pending until CommitAll, while FindOrAdd
 * commits what it adds at once.
 */
#include "game/dirt/texturematerial.h"

#include <exception>
#include <string>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/texture.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/texturepack.h"
#include "shared/renderanim/texturepackpagedesc.h"
#include "shared/renderanim/textureset.h"

namespace Dirt
{
namespace
{
// Material type ids follow the render layer's (texture sets are 13, type faces 14).
constexpr uint32_t kTextureMaterialTypeId = 15;
// A suffixed name longer than this names no file.
constexpr size_t kMaxPathLength = 259;
// Indexed by pack like kSuffixes, so the two tables must keep the same order.
constexpr const char* kPackHeadings[MaterialPackSet::kPackCount] = {
    "Diffuse Pack\n", "Specular Pack\n", "Bump Pack\n"};

// The texture of the name with the suffix; null when it does not load or the loader throws.
std::unique_ptr<pm::Texture> LoadSuffixed(const std::string& name, int32_t pack)
{
    const std::string path = MaterialPackSet::PackPath(pack, name);
    if (path.empty())
    {
        return nullptr;
    }
    try
    {
        // An exception from the loader becomes null below, so callers have one failure to test
        // for.
        return ra::LoadDeviceTexture(path.c_str(), 0);
    }
    catch (const std::exception& error)
    {
        dbTracef("RENDERING -- texture material '%s': %s", path.c_str(), error.what());
        return nullptr;
    }
}
}  // namespace

TextureMaterial* TextureMaterial::Create(const std::string& name)
{
    // Loaded before the material is allocated, so a failure leaves nothing to release.
    std::unique_ptr<pm::Texture> diffuse = LoadSuffixed(name, 0);
    if (diffuse == nullptr)
    {
        return nullptr;
    }
    auto* material = new TextureMaterial();
    material->m_diffuse = std::move(diffuse);
    // These two may stay null without failing the material; users of GetSpecular and GetNormalMap
    // must allow for that.
    material->m_specular = LoadSuffixed(name, 1);
    material->m_normalMap = LoadSuffixed(name, 2);
    // The name is kept without a suffix because Reload derives all three paths from it again.
    material->SetName(name.c_str());
    return material;
}

bool TextureMaterial::Reload()
{
    std::string path = GetName();
    if (!fs::HasAlias(path))
    {
        path = ra::GetDataRoot() + path;
    }
    fs::Canonicalize(path);
    bool any = false;
    int32_t pack = 0;
    // The order must follow kSuffixes, as `pack` counts along with it. It steps on even when a
    // load fails, so a missing specular texture does not shift the normal map to the wrong suffix.
    for (std::unique_ptr<pm::Texture>* texture : {&m_diffuse, &m_specular, &m_normalMap})
    {
        if (std::unique_ptr<pm::Texture> loaded = LoadSuffixed(path, pack++))
        {
            *texture = std::move(loaded);
            any = true;
        }
    }
    return any;
}

TextureMaterial::~TextureMaterial()
{
    // The textures are deleted here, where their full type is included; the header only declares
    // it.
    m_normalMap.reset();
    m_specular.reset();
    m_diffuse.reset();
}

TextureMaterialSetTypeInfo& TextureMaterialSetTypeInfo::Instance()
{
    static TextureMaterialSetTypeInfo instance;
    return instance;
}

uint32_t TextureMaterialSetTypeInfo::GetTypeId() const
{
    return kTextureMaterialTypeId;
}

bool TextureMaterialSetTypeInfo::QueryTypeFlag() const
{
    return false;
}

bool TextureMaterialSetTypeInfo::CanDeferLoading() const
{
    return false;
}

Inv::NamedResource* TextureMaterialSetTypeInfo::GetDefaultResource(const char* /*name*/)
{
    // The requested name plays no part. Each call makes a new material, and the result is null
    // when the default's own diffuse texture does not load.
    return TextureMaterial::Create(TextureMaterial::kDefaultName);
}

void TextureMaterialSetTypeInfo::DestroyResource(Inv::NamedResource* resource)
{
    delete resource;
}

void TextureMaterialSetTypeInfo::PrepareToLoad(const char* /*name*/) {}

Inv::NamedResource* TextureMaterialSetTypeInfo::LoadResource(const char* name)
{
    // The null test has to come first: Create takes a std::string, which cannot be built from a
    // null pointer.
    return name != nullptr ? TextureMaterial::Create(name) : nullptr;
}

Inv::NamedResource* TextureMaterialSetTypeInfo::ReloadResource(Inv::NamedResource* resource)
{
    // The material is refreshed in place and the same pointer goes back, so holders of the
    // resource stay valid. Reload's answer is dropped because a failed load simply keeps the old
    // texture.
    if (auto* material = dynamic_cast<TextureMaterial*>(resource))
    {
        material->Reload();
    }
    return resource;
}

MaterialPackSet::MaterialPackSet() = default;

MaterialPackSet::~MaterialPackSet() = default;

void MaterialPackSet::CreatePack(int32_t index, const TexturePackPageDesc& desc)
{
    if (index < 0 || index >= kPackCount)
    {
        return;
    }
    std::unique_ptr<ra::TexturePack>& pack = m_packs[static_cast<size_t>(index)];
    // The old pack goes before the new one is built, so the two never exist together. Pointers
    // taken earlier from GetPack for this index are dead from here on.
    pack.reset();
    const std::string name = "Dirt Material Pack [" + std::to_string(index) + "]";
    pack = std::make_unique<ra::TexturePack>(name.c_str(), desc);
}

bool MaterialPackSet::HasPack(int32_t index) const
{
    return GetPack(index) != nullptr;
}

const ra::TexturePack* MaterialPackSet::GetPack(int32_t index) const
{
    return index >= 0 && index < kPackCount ? m_packs[static_cast<size_t>(index)].get() : nullptr;
}

ra::TexturePack* MaterialPackSet::GetMutablePack(int32_t index)
{
    return index >= 0 && index < kPackCount ? m_packs[static_cast<size_t>(index)].get() : nullptr;
}

void MaterialPackSet::ClearAll()
{
    for (const std::unique_ptr<ra::TexturePack>& pack : m_packs)
    {
        if (pack != nullptr)
        {
            pack->Clear();
        }
    }
}

void MaterialPackSet::CollectTextures(std::vector<pm::Texture*>& out, bool excludeShared)
{
    for (const std::unique_ptr<ra::TexturePack>& pack : m_packs)
    {
        if (pack != nullptr)
        {
            pack->CollectTextures(out, excludeShared);
        }
    }
}

void MaterialPackSet::RequestTexture(const std::string& path, int32_t requestValue, bool immediate)
{
    for (int32_t i = 0; i < kPackCount; ++i)
    {
        ra::TexturePack* pack = m_packs[static_cast<size_t>(i)].get();
        const std::string packPath = PackPath(i, path);
        // An absent pack or a path too long with its suffix skips that pack alone; the others
        // still get their request.
        if (pack != nullptr && !packPath.empty())
        {
            pack->AcquireFragment(packPath.c_str(), requestValue, 0, immediate);
        }
    }
}

void MaterialPackSet::CommitAll()
{
    for (const std::unique_ptr<ra::TexturePack>& pack : m_packs)
    {
        if (pack != nullptr)
        {
            pack->CommitPending();
        }
    }
}

std::string MaterialPackSet::PackPath(int32_t index, const std::string& path)
{
    if (index < 0 || index >= kPackCount)
    {
        return {};
    }
    // The extension is the file name's own: a dot in a folder name is no extension.
    const size_t separator = path.find_last_of("/\\:");
    // "art/rock.dds" becomes "art/rock_dif.dds" for pack 0. In "art/v1.2/rock" the last dot lies
    // before the last separator, so the suffix goes to the end: "art/v1.2/rock_dif".
    const size_t dot = path.rfind('.');
    const bool hasExtension =
        dot != std::string::npos && (separator == std::string::npos || dot > separator);
    std::string out = path;
    out.insert(hasExtension ? dot : out.size(), kSuffixes[index]);
    // The limit counts the suffix: with four characters added, a path of 255 still passes and one
    // of 256 gives the empty string, which callers treat as no file.
    return out.size() <= kMaxPathLength ? out : std::string();
}

bool MaterialPackSet::FindOrAdd(const std::string& path, std::array<int32_t, kPackCount>& ids,
                                bool immediate)
{
    bool found = false;
    for (int32_t i = 0; i < kPackCount; ++i)
    {
        int32_t& id = ids[static_cast<size_t>(i)];
        // Set before any skip, so the caller's old value never survives for a pack that is absent.
        id = -1;
        ra::TexturePack* pack = m_packs[static_cast<size_t>(i)].get();
        const std::string packPath = PackPath(i, path);
        if (pack == nullptr || packPath.empty())
        {
            continue;
        }
        // Looking first spares a texture already held a second acquire and commit.
        id = pack->FindFragment(packPath.c_str());
        if (id >= 0)
        {
            found = true;
            continue;
        }
        id = pack->AcquireFragment(packPath.c_str(), 0, 0, immediate);
        if (id >= 0)
        {
            pack->CommitPending();
            // A new specular or bump fragment alone does not count. If the diffuse pack fails and
            // the others add theirs, the ids may be {-1, 4, 7} and the answer is still false; a
            // fragment already held counts in whichever pack it is.
            found = found || i == 0;
        }
    }
    return found;
}

void MaterialPackSet::AppendStats(std::string& text) const
{
    for (int32_t i = 0; i < kPackCount; ++i)
    {
        if (const ra::TexturePack* pack = m_packs[static_cast<size_t>(i)].get())
        {
            text += kPackHeadings[i];
            pack->AppendStatistics(text);
        }
    }
}
}  // namespace Dirt
