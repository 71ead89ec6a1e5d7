#include "shared/userinterfaceproxies/textureinvtypeinfo.h"

#include <string>

#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "shared/renderanim/renderanim.h"
#include "shared/renderanim/textureset.h"
#include "shared/userinterfaceproxies/renderproxy.h"

namespace
{
class TextureTypeInfo : public Inv::ResourceTypeInfo
{
public:
    uint32_t GetTypeId() const override { return RenderProxy::kTextureTypeId; }
    bool QueryTypeFlag() const override { return false; }
    // UI textures are always loaded at once.
    bool CanDeferLoading() const override { return false; }
    // UI textures have no default: a texture that fails to load is a resource without one.
    Inv::NamedResource* GetDefaultResource(const char*) override { return nullptr; }
    void DestroyResource(Inv::NamedResource* resource) override { delete resource; }
    void PrepareToLoad(const char*) override {}

    // A name of the data files is placed under the data root unless it names it already; a
    // name that is not a safe relative texture name is reported and loads no texture.
    Inv::NamedResource* LoadResource(const char* name) override
    {
        std::string fullName = name != nullptr ? name : "";
        auto* resource = new RenderProxy::RPTexture();
        if (!ra::IsSafeTextureName(fullName))
        {
            ra::ReportUnsafeTextureName(fullName, "UI texture");
            resource->SetName(fullName.c_str());
            return resource;
        }
        if (!fs::HasAlias(fullName))
        {
            fs::SetAlias(fullName, ra::GetDataRoot());
        }
        resource->SetName(fullName.c_str());
        resource->SetTexture(ra::LoadDeviceTexture(fullName.c_str(), 0));
        return resource;
    }

    // Texture packs reload their pages; a UI texture stays as it is.
    Inv::NamedResource* ReloadResource(Inv::NamedResource* resource) override
    {
        dbTracef("texture pack handles reloading [%s]",
                 resource != nullptr ? resource->GetName() : "");
        return resource;
    }
};

TextureTypeInfo g_textureTypeInfo;
}  // namespace

namespace RenderProxy
{
Inv::ResourceTypeInfo& GetTextureTypeInfo()
{
    return g_textureTypeInfo;
}
}  // namespace RenderProxy
