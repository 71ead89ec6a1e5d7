/*
 * Holds the parameters of one spot of a lens flare (offset, scale, rotation and a shader) and the
 * bookkeeping that effect components share. One static set of metadata describes the parameters to
 * both the Lua loader and the property list, while a separate reflected field list names the
 * stored members. Loading fills the members first; PostLoad then supplies a default shader or
 * derives the blend values from the shader's name. Attach, Prepare and Release are passed on to
 * the shader when there is one.
 */
#include "shared/fx/fxcomponent.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "engine/velloc/velloc.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxregistration.h"

// FXComponent

void FXComponent::CollectReferences(std::vector<FXProperty*>& list)
{
    // Earlier contents are dropped, so the list ends up with this component's node properties
    // alone. The pointers refer to the component's own properties, and the list is empty until
    // properties have been built.
    list.clear();
    for (size_t i = 0; i < GetPropertyCount(); ++i)
    {
        FXProperty* property = GetProperty(i);
        if (property->GetNodeKind() != FXNodeKind::None)
            list.push_back(property);
    }
}

void FXComponent::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    // Only the part beyond FXBase is added here, since the call above accounts for the base.
    stats.bytes += sizeof(FXComponent) - sizeof(FXBase);
}

// FXLensFlareComponent

namespace
{
struct LensFlareComponentMeta
{
    FXFloatMetaProperty offset{"Offset",
                               "Offset, the position of the spot, 1.0 is where the light is, 0.0 "
                               "is the center of the screen, -1.0 is opposite the light",
                               -1.0f, 1.0f};
    FXFloatMetaProperty scale{"Scale", "Scale of the spot, in percentage of screen width", 0.0f,
                              1.0f};
    FXFloatMetaProperty rotation{
        "Rotation",
        "Rotation, the amount the spot rotates as it moves around, must be an integer number", 0.0f,
        16.0f};
    FXNodeMetaProperty shader{"Shader", "Name of shader"};
};

const LensFlareComponentMeta& Meta()
{
    // Built on the first call and kept until exit. It has to be static because the properties made
    // in BuildProperties keep pointers into it.
    static const LensFlareComponentMeta meta;
    return meta;
}

// The blend values a spot's shader name selects; a name not listed gives (0, 0).
struct ComponentBlend
{
    const char* name;
    float x;
    float y;
};
// Rows are matched by exact, case-sensitive name. The two rows with (0, 0) give the same result as
// a name that is not listed.
constexpr std::array<ComponentBlend, 8> kComponentBlends{{
    {"fxshader_alpha", 1.0f, -1.0f},
    {"fxshader_alpha_nofilter", 1.0f, -1.0f},
    {"fxshader_debug", 1.0f, -1.0f},
    {"fxshader_additive", 0.0f, 1.0f},
    {"fxshader_additive_nofilter", 0.0f, 1.0f},
    {"fxshader_depthadditive", 0.0f, 1.0f},
    {"fxshader_none", 0.0f, 0.0f},
    {"fxshader_multiply", 0.0f, 0.0f},
}};

const Reflect::DataAccessObjectFactory<FXLensFlareComponent, FXBase> g_lensFlareComponentFactory;
}  // namespace

FXLensFlareComponent::FXLensFlareComponent(Dictionary::Key name, uint32_t owner)
    : FXComponent(name, owner)
{
}

FXLensFlareComponent::~FXLensFlareComponent()
{
    m_shader = nullptr;
}

FXBase* FXLensFlareComponent::Create(Dictionary::Key name, FXBase*)
{
    // Gives null when memory runs out instead of throwing. The parent argument is ignored and the
    // owner value starts at 0.
    return new (std::nothrow) FXLensFlareComponent(name, 0);
}

const FXClassInfo* FXLensFlareComponent::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

const Reflect::FieldListTable& FXLensFlareComponent::FieldLists()
{
    // Filled once, on first use. The names are separate from the metadata's: the shader is
    // "FXShader" here but "Shader" in Lua, and the blend values appear only here.
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXLensFlareComponent prototype;
        Reflect::FieldList& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(
            kClassName, &g_lensFlareComponentFactory));
        list.AddBasic("Offset", prototype, &FXLensFlareComponent::m_offset);
        list.AddBasic("Scale", prototype, &FXLensFlareComponent::m_scale);
        list.AddBasic("Rotation", prototype, &FXLensFlareComponent::m_rotation);
        list.AddBasic("BlendVarsX", prototype, &FXLensFlareComponent::m_blendVarsX);
        list.AddBasic("BlendVarsY", prototype, &FXLensFlareComponent::m_blendVarsY);
        list.AddPointer("FXShader", prototype, &FXLensFlareComponent::m_shader);
        return made;
    }();
    return table;
}

void FXLensFlareComponent::Attach(FXObjectManagerInterface* manager)
{
    if (m_shader)
        m_shader->Attach(manager);
}

void FXLensFlareComponent::Prepare()
{
    FXComponent::Prepare();
    // The shader can be shared, so it is asked first whether it still needs preparing.
    if (m_shader && m_shader->NeedsPrepare())
        m_shader->Prepare();
}

void FXLensFlareComponent::Release()
{
    if (m_shader)
        m_shader->Release();
}

int32_t FXLensFlareComponent::CountTypes() const
{
    // The component counts as one: with a shader that counts 2 the result is 3, without a shader
    // it is 1.
    return 1 + (m_shader ? m_shader->CountTypes() : 0);
}

void FXLensFlareComponent::LoadFromLua(lua_State* state)
{
    // Without a state or an owning Velloc the members keep their present values.
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const LensFlareComponentMeta& meta = Meta();
    LoadValue(reader, meta.offset, m_offset);
    LoadValue(reader, meta.scale, m_scale);
    LoadValue(reader, meta.rotation, m_rotation);
    // This temporary property writes through to m_shader, so the named shader is in place before
    // CreateOwnFromLua takes it as its starting point below.
    FXShaderProperty<FXPtr<FXShader>> shader(&meta.shader, this, &m_shader);
    LoadValue(reader, meta.shader, shader);
    // A texture named beside the shader ("tex0") gives the component a shader of its own.
    if (FXPtr<FXShader> own = FXShader::CreateOwnFromLua(m_shader.Get(), state))
        m_shader = own;
}

void FXLensFlareComponent::BuildProperties()
{
    // Clearing first keeps a second call from doubling the list. The new properties point straight
    // at the members, so an edit through them changes the component itself.
    ClearProperties();
    const LensFlareComponentMeta& meta = Meta();
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.offset, &m_offset));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.scale, &m_scale));
    AddProperty(std::make_unique<FXMappedProperty<float>>(&meta.rotation, &m_rotation));
    AddProperty(std::make_unique<FXShaderProperty<FXPtr<FXShader>>>(&meta.shader, this, &m_shader));
}

void FXLensFlareComponent::PostLoad()
{
    // This branch returns before the lookup, leaving the blend values as they are.
    if (!m_shader)
    {
        // The owner value stays 0 (the component is not a 32-bit value): the default shader is
        // shared and written by name.
        m_shader = FXShader::CreateDefault(kFXBlendNone, 0);
        return;
    }
    const char* name = m_shader->GetName();
    const auto found = std::find_if(kComponentBlends.begin(), kComponentBlends.end(),
                                    [name](const ComponentBlend& row)
                                    { return std::strcmp(row.name, name) == 0; });
    // Values loaded from the reflected fields are replaced here. For example, "fxshader_additive"
    // gives (0, 1) and "fxshader_alpha" gives (1, -1).
    m_blendVarsX = found != kComponentBlends.end() ? found->x : 0.0f;
    m_blendVarsY = found != kComponentBlends.end() ? found->y : 0.0f;
}

void FXLensFlareComponent::AddMemoryStats(FXMemoryStats& stats) const
{
    // FXBase is called directly, not FXComponent, because the size difference on the next line
    // already spans both derived layers; going through FXComponent would count its part twice.
    FXBase::AddMemoryStats(stats);
    stats.bytes += sizeof(FXLensFlareComponent) - sizeof(FXBase);
    if (m_shader)
    {
        // The shader reports into its own local stats, which are then merged, so a shader held by
        // two components adds its bytes for each.
        FXMemoryStats shaderStats;
        m_shader->AddMemoryStats(shaderStats);
        stats.entries.insert(stats.entries.end(), shaderStats.entries.begin(),
                             shaderStats.entries.end());
        stats.bytes += shaderStats.bytes;
    }
}

FXShader* FXLensFlareComponent::GetShader() const
{
    return m_shader.Get();
}

void FXLensFlareComponent::SetShader(FXShader* shader)
{
    // Changes the reference alone; the blend values follow the new shader's name only when
    // PostLoad runs.
    m_shader = shader;
}
