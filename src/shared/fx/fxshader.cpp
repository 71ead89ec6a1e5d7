#include "shared/fx/fxshader.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"

#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtype.h"

FXShader::FXShader(Dictionary::Key name, uint32_t owner) : FXBase(name), m_owner(owner) {}

const char* FXShader::GetDefaultName(int32_t blendMode)
{
    switch (blendMode)
    {
        case kFXBlendAlpha:
            return "fxshader_alpha";
        case kFXBlendAdditive:
            return "fxshader_additive";
        case kFXBlendMultiply:
            return "fxshader_multiply";
        default:
            return "fxshader_none";
    }
}

FXShader* FXShader::CreateDefault(int32_t blendMode, uint32_t owner)
{
    return new FXShader(Dictionary::Instance().GetKey(GetDefaultName(blendMode)), owner);
}

FXBase* FXShader::Create(Dictionary::Key name, FXBase*)
{
    return new (std::nothrow) FXShader(name);
}

void FXShader::Attach(FXObjectManagerInterface* manager)
{
    if (manager != nullptr)
        manager->PrecacheType(this);
}

const FXClassInfo* FXShader::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

void FXShader::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    stats.bytes += sizeof(FXShader) - sizeof(FXBase);
}

namespace
{
constexpr std::array<const char*, 11> kBlendKeys{
    "fxshader_none",         "fxshader_additive",       "fxshader_additive_nofilter",
    "fxshader_alpha",        "fxshader_alpha_nofilter", "fxshader_alphaui",
    "fxshader_debug",        "fxshader_multiply",       "fxshader_depthadditive",
    "fxshader_displacement", "fxshader_batched",
};

const Reflect::DataAccessObjectFactory<FXShader, FXBase> g_shaderFactory;

// "Blend": "Resource" 1 and the name's blend key index under "BlendKeyIndex"; for a nameless
// shader "Resource" 0 and a 32-bit 0 under "Factory".
void WriteBlend(fx::ByteStreamAdapterExt& adapter, const void* object)
{
    const auto& shader = *static_cast<const FXShader*>(object);
    if (shader.GetName()[0] == '\0')
    {
        fx::WriteTaggedUInt8(adapter, "Resource", 0);
        fx::WriteTaggedUInt32(adapter, "Factory", 0);
        return;
    }
    fx::WriteTaggedUInt8(adapter, "Resource", 1);
    fx::WriteTaggedUInt8(adapter, "BlendKeyIndex", FXShader::GetBlendKeyIndex(shader.GetName()));
}

void ReadBlend(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t)
{
    if (fx::ReadTaggedUInt8(adapter) == 0)
    {
        fx::ReadTaggedUInt32(adapter);
        return;
    }
    const char* name = FXShader::GetBlendKeyName(fx::ReadTaggedUInt8(adapter));
    static_cast<FXShader*>(object)->SetName(Dictionary::Instance().GetKey(name));
}

// "TextureHandle": "Resource" 1 and the texture's path as an indexed path.
void WriteTexture(fx::ByteStreamAdapterExt& adapter, const void* object)
{
    fx::WriteTaggedUInt8(adapter, "Resource", 1);
    fx::WriteIndexedPath(adapter, static_cast<const FXShader*>(object)->GetTexture());
}

void ReadTexture(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t)
{
    if (fx::ReadTaggedUInt8(adapter) == 0)
    {
        fx::ReadTaggedUInt32(adapter);
        return;
    }
    static_cast<FXShader*>(object)->SetTexture(fx::ReadIndexedPath(adapter));
}

struct ShaderMeta
{
    FXVariantMetaProperty tileX{"TileX", ""};
    FXVariantMetaProperty tileY{"TileY", ""};
    FXTextureMetaProperty texture{"tex0", ""};
};

const ShaderMeta& Meta()
{
    static const ShaderMeta meta;
    return meta;
}
}  // namespace

const char* FXShader::GetBlendKeyName(uint8_t index)
{
    return index < kBlendKeys.size() ? kBlendKeys[index] : kBlendKeys[0];
}

uint8_t FXShader::GetBlendKeyIndex(const char* name)
{
    for (size_t i = 0; i < kBlendKeys.size(); ++i)
    {
        if (name != nullptr && std::strcmp(kBlendKeys[i], name) == 0)
            return static_cast<uint8_t>(i);
    }
    return 0;
}

const Reflect::FieldListTable& FXShader::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXShader prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(
            std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName, &g_shaderFactory));
        list.AddBasic("TileX", prototype, &FXShader::m_tileX);
        list.AddBasic("TileY", prototype, &FXShader::m_tileY);
        list.Add(std::make_unique<Reflect::DataAccessWrapped>("Blend", &WriteBlend, &ReadBlend));
        list.Add(std::make_unique<Reflect::DataAccessWrapped>("TextureHandle", &WriteTexture,
                                                              &ReadTexture));
        return made;
    }();
    return table;
}

void FXShader::SetTiles(float x, float y)
{
    m_tileX = x != 0.0f ? x : 1.0f;
    m_tileY = y != 0.0f ? y : 1.0f;
}

void FXShader::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const ShaderMeta& meta = Meta();
    int32_t tileX = 0;
    int32_t tileY = 0;
    LoadValue(reader, meta.tileX, tileX);
    LoadValue(reader, meta.tileY, tileY);
    SetTiles(static_cast<float>(tileX), static_cast<float>(tileY));
    LoadValue(reader, meta.texture, m_texture);
}
