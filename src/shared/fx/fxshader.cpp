/*
 * Binds effect shaders to renderer scripts and keeps the script variables, tile counts and texture
 * that go with each. Binding comes first: it sizes the variable buffer from the script's variable
 * list, and the property list is built from that same list. Values then reach the buffer either
 * from the properties or straight from a Lua table, both through one checked write. Preparing a
 * shader applies its properties and stores the texture pointer last. The rest of the code turns
 * shaders into a compact stream and back, with the shader name held as a table index and the
 * texture path relative to the effects root.
 */
#include "shared/fx/fxshader.h"

#include <array>
#include <cstring>
#include <memory>
#include <new>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/filesystem/pathutil.h"
#include "engine/prismel/device.h"
#include "engine/prismel/shader.h"
#include "engine/velloc/velloc.h"
#include "shared/fx/bytestream.h"
#include "shared/fx/fxbatchrenderer.h"
#include "shared/fx/fxlua.h"
#include "shared/fx/fxmanager.h"
#include "shared/fx/fxproperties.h"
#include "shared/fx/fxreflect.h"
#include "shared/fx/fxregistration.h"
#include "shared/fx/fxtype.h"
#include "shared/fx/fxvarproperty.h"

namespace
{
constexpr int kFXShaderContentCategory = 7;
// The one texture variable a shader fills by itself. Property building, applying, Lua loading and
// Prepare look it up under this key, so they must keep agreeing on it.
constexpr const char* kTextureKey = "tex0";
// Variable type codes of the renderer's scripts.
constexpr int32_t kScriptInt = 0;
constexpr int32_t kScriptFloat = 1;
constexpr int32_t kScriptColour = 2;
constexpr int32_t kScriptVector3 = 4;
constexpr int32_t kScriptTexture = 9;
constexpr int32_t kScriptBool = 10;
}  // namespace

// Only stores the name and owner. Binding is a separate step, which the creating functions run
// straight afterwards.
FXShader::FXShader(Dictionary::Key name, uint32_t owner) : FXBase(name), m_owner(owner) {}

FXShader::~FXShader()
{
    Unbind();
}

// Any blend mode outside the three named cases, including values that are out of range, ends up as
// "fxshader_none", so the result is never null.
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

// Builds a ready shader in a fixed order: bind, build properties from the bound script, set the
// texture, then apply. The caller receives a raw pointer, with the owner value recorded in the
// shader.
FXShader* FXShader::CreateDefault(int32_t blendMode, uint32_t owner)
{
    auto* shader = new FXShader(Dictionary::Instance().GetKey(GetDefaultName(blendMode)), owner);
    shader->BindByName();
    shader->BuildProperties();
    // With a "tex0" property the empty name goes into the property, and ApplyProperties below
    // passes it on to SetTexture. Without one, for example when binding failed, SetTexture is
    // called directly. Both ways the empty name becomes kMissingTexture.
    const size_t texture = shader->FindPropertyIndex(Dictionary::Instance().GetKey(kTextureKey));
    if (texture != kNoProperty)
    {
        FXVarValue empty;
        empty.SetString("");
        shader->GetProperty(texture)->SetValue(empty);
    }
    else
    {
        shader->SetTexture("");
    }
    shader->ApplyProperties();
    return shader;
}

// Allocates without throwing and returns null on failure. Unlike CreateDefault it builds no
// properties and sets no texture; values come later, for instance from LoadFromLua or the stream
// readers.
FXBase* FXShader::Create(Dictionary::Key name, FXBase*)
{
    auto* shader = new (std::nothrow) FXShader(name);
    if (shader != nullptr)
        shader->BindByName();
    return shader;
}

void FXShader::Attach(FXObjectManagerInterface* manager)
{
    if (manager != nullptr)
        manager->PrecacheType(this);
    // GetRenderShader is also null when the shader database has moved to another generation, so
    // attaching renews a stale binding as well as a missing one. A nameless shader is skipped, as
    // there is no script to look for.
    if (GetRenderShader() == nullptr && GetName()[0] != '\0')
        Bind(GetName());
}

void FXShader::Prepare()
{
    m_needsPrepare = false;
    // Applying comes before the texture lookup because a "tex0" property runs SetTexture, which
    // replaces m_textureHandle. Looked up earlier, the pointer would belong to the previous
    // handle.
    ApplyProperties();
    FXManager* manager = FXManager::Instance();
    const pm::Texture* texture =
        manager != nullptr ? manager->GetTexture(GetNameKey(), m_textureHandle) : nullptr;
    if (m_variables.IsSetUp())
    {
        // Writes the pointer itself, not the texture's contents. It goes around SetVariable so
        // that a script without "tex0" is passed over quietly instead of logging an error. Without
        // a manager a null pointer is stored.
        const RunTimeStruct::Ref ref(Dictionary::Instance().GetKey(kTextureKey), 1,
                                     RunTimeStruct::GetTypeInfo_pm_Texture());
        if (void* at = m_variables.GetVoidPtr(ref))
            std::memcpy(at, &texture, sizeof(texture));
    }
}

void FXShader::Release()
{
    Unbind();
    // Set here again because Unbind returns early when nothing is bound and would then leave the
    // flag as it was.
    m_needsPrepare = true;
}

void FXShader::Unbind()
{
    // Tests the raw member and not GetRenderShader, so a binding from an older database generation
    // is still cleared.
    if (m_renderShader == nullptr)
        return;
    m_variables.Reset();
    m_needsPrepare = true;
    m_renderShader = nullptr;
}

// Binding

bool FXShader::Bind(const char* scriptName)
{
    // The old binding goes before the lookup, so a failed Bind leaves the shader unbound and not
    // tied to its previous script.
    m_variables.Reset();
    m_renderShader = nullptr;
    pm::Device* device = pm::Device::Instance();
    const pm::Shader* shader =
        device != nullptr && scriptName != nullptr ? device->GetShader(scriptName) : nullptr;
    if (shader == nullptr)
    {
        dbTracef("FXShader: Shader '%s' not found.", scriptName != nullptr ? scriptName : "");
        return false;
    }
    m_renderShader = shader;
    // Remembered so that GetRenderShader can tell when the database has changed since this binding
    // and m_renderShader may no longer be used.
    m_databaseGeneration = pm::ShaderDatabase::Instance().GetGeneration();
    // Lays the buffer out for this script's variables. Values written under an earlier binding do
    // not carry over, so they have to be applied again after each Bind.
    pm::ShaderDatabase::Instance()
        .GetScriptVariableList(*shader->GetScriptKey())
        .SetupBuffer(kVariableMode, m_variables);
    return true;
}

// When the manager uses a texture pack and the batch renderer counts this shader as packed, the
// shared batched script is bound in place of the one with the shader's own name. The name itself
// stays unchanged, so code that tests GetName still sees the original blend.
bool FXShader::BindByName()
{
    const FXManager* manager = FXManager::Instance();
    if (manager != nullptr && manager->UsesTexturePack() && FXBatchRenderer::IsPackedShader(this))
        return Bind(kBatchedScript);
    return Bind(GetName());
}

// Gives the bound shader only while the database generation matches the one seen in Bind. After a
// change it returns null, and callers treat the shader as unbound until it is bound again.
const pm::Shader* FXShader::GetRenderShader() const
{
    if (m_renderShader == nullptr ||
        m_databaseGeneration != pm::ShaderDatabase::Instance().GetGeneration())
        return nullptr;
    return m_renderShader;
}

namespace
{
// The script's variables (none while unbound).
const pm::ShaderDatabase::VariableList* ScriptVariables(const pm::Shader* shader)
{
    // The result points into the database's own list, so callers use it at once and do not keep
    // it.
    if (shader == nullptr)
        return nullptr;
    return &pm::ShaderDatabase::Instance().GetScriptVariableList(*shader->GetScriptKey());
}

// Also serves as a way to fetch both tile keys: the callers in this code pass an empty key, ignore
// the result and use the two output values.
bool IsTileName(Dictionary::Key name, Dictionary::Key& tileX, Dictionary::Key& tileY)
{
    tileX = Dictionary::Instance().GetKey("TileX");
    tileY = Dictionary::Instance().GetKey("TileY");
    return name == tileX || name == tileY;
}

constexpr Math::Colour kWhite{255, 255, 255, 255};
}  // namespace

void FXShader::BuildProperties()
{
    // Works once per shader. TileX and TileY exist after the first call whatever the script holds,
    // so a later call stops here. The binding must therefore be in place before the first call, or
    // only those two properties are made.
    if (GetPropertyCount() != 0)
        return;
    Dictionary::Key tileXKey;
    Dictionary::Key tileYKey;
    IsTileName(Dictionary::Key(), tileXKey, tileYKey);
    bool tileX = false;
    bool tileY = false;
    if (const pm::ShaderDatabase::VariableList* list = ScriptVariables(GetRenderShader()))
    {
        for (auto it = list->BeginIterator(); it != list->EndIterator(); ++it)
        {
            const char* name = it->GetName();
            // The type code picks both the property type and its starting value: zero, false, an
            // empty name, or white for a colour. Variables with other codes get no property.
            switch (it->typeCode)
            {
                case kScriptInt:
                    tileX = tileX || it->name == tileXKey;
                    tileY = tileY || it->name == tileYKey;
                    AddProperty(std::make_unique<FXVarProperty<int32_t>>(name, 0));
                    break;
                case kScriptFloat:
                    AddProperty(std::make_unique<FXVarProperty<float>>(name, 0.0f));
                    break;
                case kScriptColour:
                    AddProperty(std::make_unique<FXVarProperty<Math::Colour>>(name, kWhite));
                    break;
                case kScriptVector3:
                    AddProperty(std::make_unique<FXVarProperty<Math::Vector3f>>(
                        name, Math::Vector3f{0.0f, 0.0f, 0.0f}));
                    break;
                case kScriptTexture:
                    AddProperty(std::make_unique<FXTextureVarProperty>(name, ""));
                    break;
                case kScriptBool:
                    AddProperty(std::make_unique<FXVarProperty<bool>>(name, false));
                    break;
                default:
                    break;
            }
        }
    }
    // The tile counts are kept in members even for scripts that do not declare them, so both
    // properties must exist. A script with only TileX still gets a TileY property here.
    if (!tileX)
        AddProperty(std::make_unique<FXVarProperty<int32_t>>("TileX", 0));
    if (!tileY)
        AddProperty(std::make_unique<FXVarProperty<int32_t>>("TileY", 0));
    // Stays false when the script declares neither tile variable. ApplyProperties then keeps TileX
    // and TileY in the members and does not write them to the script, which would log an unknown
    // variable.
    m_hasTileVariables = tileX || tileY;
}

// Copies each property's current value to where it is used: script variables, the tile members or
// the texture. The switch goes by the type of the value held, so the property list and the script
// must agree on types. It is run again by Prepare, so it may repeat work such as SetTexture.
void FXShader::ApplyProperties()
{
    Dictionary::Key tileXKey;
    Dictionary::Key tileYKey;
    IsTileName(Dictionary::Key(), tileXKey, tileYKey);
    const Dictionary::Key textureKey = Dictionary::Instance().GetKey(kTextureKey);
    for (size_t i = 0; i < GetPropertyCount(); ++i)
    {
        const FXProperty* property = GetProperty(i);
        const Dictionary::Key name = property->GetMetaProperty()->GetNameKey();
        FXVarValue value;
        property->GetValue(value);
        switch (value.GetType())
        {
            case VarType::Float:
                SetVariable(name, value.GetFloat());
                break;
            case VarType::Bool:
                SetVariable(name, value.GetBool());
                break;
            case VarType::Int:
                // A count of 0 means one tile in the member, while the script variable below gets
                // the raw number. TileX 0 gives m_tileX 1.0, and TileX 4 gives 4.0.
                if (name == tileXKey)
                    m_tileX = value.GetInt() != 0 ? static_cast<float>(value.GetInt()) : 1.0f;
                else if (name == tileYKey)
                    m_tileY = value.GetInt() != 0 ? static_cast<float>(value.GetInt()) : 1.0f;
                if (m_hasTileVariables)
                    SetVariable(name, value.GetInt());
                break;
            case VarType::Vector3:
            {
                const std::array<float, 3> v = value.GetVector();
                SetVariable(name, Math::Vector3f{v[0], v[1], v[2]});
                break;
            }
            case VarType::String:
                // Only "tex0" is the shader's texture; a script's other texture variables
                // belong to the pass that draws with it, which sets them itself.
                if (name == textureKey)
                    SetTexture(value.GetString());
                break;
            case VarType::Colour:
            {
                // The lowest byte is the first component. 0x80FF4020 unpacks to 0x20, 0x40, 0xFF,
                // 0x80. LoadFromLua unpacks in the same order, and the two must stay alike.
                const uint32_t packed = value.GetColour();
                SetVariable(name, Math::Colour{static_cast<uint8_t>(packed),
                                               static_cast<uint8_t>(packed >> 8),
                                               static_cast<uint8_t>(packed >> 16),
                                               static_cast<uint8_t>(packed >> 24)});
                break;
            }
            default:
                dbTracef("FXShader: The property '%s' is an unrecognized parameter of shader '%s'.",
                         property->GetMetaProperty()->GetName(), GetName());
                break;
        }
    }
}

// Variables

template <class T>
bool FXShader::WriteVariable(Dictionary::Key name, const RunTimeStruct::TypeInfo* type,
                             const T& value, const char* typeName)
{
    void* at = m_variables.GetVoidPtr(RunTimeStruct::Ref(name, 1, type));
    if (at == nullptr || type->size != sizeof(T))
    {
        const char* text = Dictionary::Instance().GetString(name);
        dbContent::LogMessage(dbContent::MT_Error, kFXShaderContentCategory, GetName(),
                              "FXShader::SetVariable( \"%s\", %s ) uses unknown variable.",
                              text != nullptr ? text : "", typeName);
        return false;
    }
    // Copied as bytes, so T must be trivially copyable, as the types of the overloads below are
    // meant to be plain values or a pointer.
    std::memcpy(at, &value, sizeof(T));
    return true;
}

bool FXShader::SetVariable(Dictionary::Key name, bool value)
{
    return WriteVariable(name, RunTimeStruct::GetTypeInfo_bool(), value, "bool");
}

bool FXShader::SetVariable(Dictionary::Key name, int32_t value)
{
    return WriteVariable(name, RunTimeStruct::GetTypeInfo_int(), value, "int");
}

bool FXShader::SetVariable(Dictionary::Key name, float value)
{
    return WriteVariable(name, RunTimeStruct::GetTypeInfo_float(), value, "float");
}

bool FXShader::SetVariable(Dictionary::Key name, const Math::Colour& value)
{
    return WriteVariable(name, RunTimeStruct::GetTypeInfo_MathPrim_Colour(), value,
                         "MathPrim::Colour");
}

bool FXShader::SetVariable(Dictionary::Key name, const Math::Vector3f& value)
{
    return WriteVariable(name, RunTimeStruct::GetTypeInfo_Math_Vector3f(), value, "Math::Vector3f");
}

bool FXShader::SetVariable(Dictionary::Key name, const pm::Texture* value)
{
    return WriteVariable(name, RunTimeStruct::GetTypeInfo_pm_Texture(), value, "pm::Texture");
}

void FXShader::SetTexture(const std::string& name)
{
    // An empty name stands for the missing-texture picture, so a shader without a texture still
    // asks the manager for one.
    std::string path = name.empty() ? std::string(kMissingTexture) : name;
    // A path that starts from a file system alias is used as it stands, cut to kMaxTexturePath
    // characters. Any other path is taken as relative to the effects root, which is the form
    // WriteTexture stores.
    if (fs::HasAlias(path))
    {
        if (path.size() > kMaxTexturePath)
            path.resize(kMaxTexturePath);
    }
    else
    {
        path = fs::AppendPath(FXManager::GetRoot(), path);
    }
    int32_t size = 0;
    const char* own = GetName();
    // The value handed to AddTexture depends on the shader's own name, so the name must be set
    // before the texture. Names not listed here, such as "fxshader_batched", pass 0.
    if (std::strcmp(own, "fxshader_alpha") == 0 ||
        std::strcmp(own, "fxshader_alpha_nofilter") == 0 || std::strcmp(own, "fxshader_debug") == 0)
        size = 1;
    else if (std::strcmp(own, "fxshader_additive") == 0 ||
             std::strcmp(own, "fxshader_additive_nofilter") == 0 ||
             std::strcmp(own, "fxshader_depthadditive") == 0)
        size = 2;
    else if (std::strcmp(own, "fxshader_multiply") == 0)
        size = 3;
    // The path is stored even if the request below fails. The handle, not the path, tells whether
    // a texture was found; WriteTexture checks it for that reason.
    m_texture = path;
    FXManager* manager = FXManager::Instance();
    m_textureHandle = manager != nullptr ? manager->AddTexture(path.c_str(), size) : -1;
    // Reached both when the manager refuses the texture and when there is no manager. Only in the
    // first case can the manager be told that a missing texture is pending.
    if (m_textureHandle == -1)
    {
        dbContent::LogMessage(dbContent::MT_Error, kFXShaderContentCategory, GetName(),
                              "Unable to find texture '%s' - is it missing?", path.c_str());
        if (manager != nullptr)
            manager->SetMissingTexturePending();
    }
}

const FXClassInfo* FXShader::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

void FXShader::AddMemoryStats(FXMemoryStats& stats) const
{
    FXBase::AddMemoryStats(stats);
    // The base call has already counted the FXBase part, so only the bytes FXShader adds to it are
    // counted here.
    stats.bytes += sizeof(FXShader) - sizeof(FXBase);
}

// Follows the same order as FXShader::CreateDefault, but under the fixed displacement name and
// with a texture chosen by the caller. A null texture name is treated as an empty one.
FXDisplacementShader* FXDisplacementShader::CreateDefault(const char* textureName, uint32_t owner)
{
    auto* shader = new FXDisplacementShader(Dictionary::Instance().GetKey(kShaderName), owner);
    shader->BindByName();
    shader->BuildProperties();
    const std::string texture = textureName != nullptr ? textureName : "";
    const size_t index = shader->FindPropertyIndex(Dictionary::Instance().GetKey(kTextureKey));
    if (index != kNoProperty)
    {
        FXVarValue value;
        value.SetString(texture);
        shader->GetProperty(index)->SetValue(value);
    }
    else
    {
        shader->SetTexture(texture);
    }
    shader->ApplyProperties();
    return shader;
}

FXBase* FXDisplacementShader::Create(Dictionary::Key name, FXBase*)
{
    auto* shader = new (std::nothrow) FXDisplacementShader(name);
    if (shader != nullptr)
        shader->BindByName();
    return shader;
}

const FXClassInfo* FXDisplacementShader::GetClassInfo() const
{
    return FindFXClassRecord(kClassName);
}

namespace
{
// The position in this table is what the stream stores, so reordering or inserting entries would
// change the meaning of data already written. New names belong at the end. Entry 0 is also the
// fallback for unknown names and indices.
constexpr std::array<const char*, 11> kBlendKeys{
    "fxshader_none",         "fxshader_additive",       "fxshader_additive_nofilter",
    "fxshader_alpha",        "fxshader_alpha_nofilter", "fxshader_alphaui",
    "fxshader_debug",        "fxshader_multiply",       "fxshader_depthadditive",
    "fxshader_displacement", "fxshader_batched",
};

// The field lists hold the addresses of these factories, so they live at namespace scope and not
// inside the functions that build the lists.
const Reflect::DataAccessObjectFactory<FXShader, FXBase> g_shaderFactory;
const Reflect::DataAccessObjectFactory<FXDisplacementShader, FXBase> g_displacementFactory;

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
        // Takes in the 32-bit value WriteBlend puts after a 0, so the next field is read from the
        // right position. The shader keeps its name and binding.
        fx::ReadTaggedUInt32(adapter);
        return;
    }
    const char* name = FXShader::GetBlendKeyName(fx::ReadTaggedUInt8(adapter));
    auto* shader = static_cast<FXShader*>(object);
    // The name has to be set first, because BindByName picks the script from it.
    shader->SetName(Dictionary::Instance().GetKey(name));
    shader->BindByName();
}

// "TextureHandle": "Resource" 1 and the texture's path as an indexed path, the effects root cut
// from its front ("" without a texture).
void WriteTexture(fx::ByteStreamAdapterExt& adapter, const void* object)
{
    const auto& shader = *static_cast<const FXShader*>(object);
    std::string path = shader.GetTextureHandle() >= 0 ? shader.GetTexture() : std::string();
    std::string root = FXManager::GetRoot();
    fs::BracketConvert(root);
    std::transform(root.begin(), root.end(), root.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string lowered = path;
    fs::BracketConvert(lowered);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The comparison ignores case, but the cut is made in the original path, so the rest keeps its
    // spelling. With the root "fx/", "FX/Smoke/a.tga" is written as "Smoke/a.tga". A path outside
    // the root is written whole.
    if (!root.empty() && lowered.compare(0, root.size(), root) == 0)
        path.erase(0, root.size());
    fx::WriteTaggedUInt8(adapter, "Resource", 1);
    fx::WriteIndexedPath(adapter, path);
}

void ReadTexture(fx::ByteStreamAdapterExt& adapter, void* object, uint32_t)
{
    if (fx::ReadTaggedUInt8(adapter) == 0)
    {
        fx::ReadTaggedUInt32(adapter);
        return;
    }
    // SetTexture puts the effects root back in front of a path without an alias and requests the
    // texture at once. An empty path, written for a shader without a texture, becomes
    // kMissingTexture.
    static_cast<FXShader*>(object)->SetTexture(fx::ReadIndexedPath(adapter));
}

// Descriptions for the values LoadFromLua reads without the help of the script's variable list:
// all three when unbound, the tile counts also when the bound script lacks them.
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
    // Indices of 11 and above give "fxshader_none", so a value from the stream cannot reach beyond
    // the table.
    return index < kBlendKeys.size() ? kBlendKeys[index] : kBlendKeys[0];
}

uint8_t FXShader::GetBlendKeyIndex(const char* name)
{
    for (size_t i = 0; i < kBlendKeys.size(); ++i)
    {
        if (name != nullptr && std::strcmp(kBlendKeys[i], name) == 0)
            return static_cast<uint8_t>(i);
    }
    // A null or unlisted name shares index 0 with "fxshader_none" and so reads back as that name.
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
        // "Blend" stands before "TextureHandle" because SetTexture looks at the shader's name,
        // which ReadBlend supplies.
        list.Add(std::make_unique<Reflect::DataAccessWrapped>("Blend", &WriteBlend, &ReadBlend));
        list.Add(std::make_unique<Reflect::DataAccessWrapped>("TextureHandle", &WriteTexture,
                                                              &ReadTexture));
        return made;
    }();
    return table;
}

const Reflect::FieldListTable& FXDisplacementShader::FieldLists()
{
    static const Reflect::FieldListTable table = []
    {
        Reflect::FieldListTable made;
        const FXDisplacementShader prototype;
        auto& list = made.CreateFieldList(4);
        list.Add(std::make_unique<Reflect::DataAccessFactoryReg<FXBase>>(kClassName,
                                                                         &g_displacementFactory));
        // Nests the whole FXShader list, so a field added there also becomes part of the
        // displacement shader's data.
        list.AddBaseList<FXShader>(FXShader::kClassName, prototype, FXShader::FieldLists());
        return made;
    }();
    return table;
}

// Zero becomes 1 on each axis, so the stored counts are never zero by this route: (0, 4) is kept
// as (1, 4).
void FXShader::SetTiles(float x, float y)
{
    m_tileX = x != 0.0f ? x : 1.0f;
    m_tileY = y != 0.0f ? y : 1.0f;
}

// Tells whether the Lua table sets at least one variable of the bound script. Stops at the first
// match; a null state, a state without an owner or an unbound shader gives false.
bool FXShader::TableNamesVariable(lua_State* state) const
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    const pm::ShaderDatabase::VariableList* list = ScriptVariables(GetRenderShader());
    if (owner == nullptr || list == nullptr)
        return false;
    FXVellocLuaReader reader(*owner);
    for (auto it = list->BeginIterator(); it != list->EndIterator(); ++it)
    {
        const FXVariantMetaProperty variable(it->GetName(), "");
        VarType type = VarType::Empty;
        if (FindPropertyTable(reader, variable, type))
        {
            // A successful FindPropertyTable leaves the reader inside the found table, so it has
            // to step out before returning.
            reader.Leave();
            return true;
        }
    }
    return false;
}

// Gives an effect its own shader when its table overrides script variables, so the shared one is
// not altered. An empty result means there is nothing to override or that allocation failed. The
// new shader takes only the shared one's name; its values come from the table and not from the
// shared shader.
FXPtr<FXShader> FXShader::CreateOwnFromLua(const FXShader* shared, lua_State* state)
{
    if (shared == nullptr || !shared->TableNamesVariable(state))
        return FXPtr<FXShader>();
    FXPtr<FXShader> own(static_cast<FXShader*>(Create(shared->GetNameKey(), nullptr)));
    if (!own)
        return own;
    own->SetOwner(kHeldByItsUser);
    own->LoadFromLua(state);
    return own;
}

// Writes the table's values straight into the variable buffer, without going through the
// properties. The bound script's list decides what is read, so the shader should be bound first;
// otherwise only the tile counts and texture name are taken.
void FXShader::LoadFromLua(lua_State* state)
{
    Velloc* owner = state != nullptr ? Velloc::FindOwner(state) : nullptr;
    if (owner == nullptr)
        return;
    FXVellocLuaReader reader(*owner);
    const ShaderMeta& meta = Meta();
    Dictionary::Key tileXKey;
    Dictionary::Key tileYKey;
    IsTileName(Dictionary::Key(), tileXKey, tileYKey);
    bool scriptTileX = false;
    bool scriptTileY = false;
    const pm::ShaderDatabase::VariableList* list = ScriptVariables(GetRenderShader());
    if (list == nullptr)
    {
        // Unbound: the tile grid and the texture name only.
        int32_t tileX = 0;
        int32_t tileY = 0;
        LoadValue(reader, meta.tileX, tileX);
        LoadValue(reader, meta.tileY, tileY);
        SetTiles(static_cast<float>(tileX), static_cast<float>(tileY));
        // Stores the name alone; no texture is requested and m_textureHandle stays as it was.
        LoadValue(reader, meta.texture, m_texture);
        return;
    }
    m_hasTileVariables = false;
    const Dictionary::Key textureKey = Dictionary::Instance().GetKey(kTextureKey);
    for (auto it = list->BeginIterator(); it != list->EndIterator(); ++it)
    {
        const FXVariantMetaProperty variable(it->GetName(), "");
        switch (it->typeCode)
        {
            case kScriptFloat:
            {
                float value = 0.0f;
                LoadValue(reader, variable, value);
                SetVariable(it->name, value);
                break;
            }
            case kScriptBool:
            {
                bool value = false;
                LoadValue(reader, variable, value);
                SetVariable(it->name, value);
                break;
            }
            case kScriptInt:
            {
                int32_t value = 0;
                LoadValue(reader, variable, value);
                // As in ApplyProperties, 0 counts as one tile in the member while the script
                // receives the number as read.
                const float tiles = value != 0 ? static_cast<float>(value) : 1.0f;
                if (it->name == tileXKey)
                {
                    m_tileX = tiles;
                    scriptTileX = true;
                }
                else if (it->name == tileYKey)
                {
                    m_tileY = tiles;
                    scriptTileY = true;
                }
                SetVariable(it->name, value);
                break;
            }
            case kScriptVector3:
            {
                Math::Vector3f value{0.0f, 0.0f, 0.0f};
                LoadValue(reader, variable, value);
                SetVariable(it->name, value);
                break;
            }
            case kScriptTexture:
            {
                // As in ApplyProperties: "tex0" only.
                if (it->name != textureKey)
                    break;
                // Starts empty, which SetTexture turns into kMissingTexture if the table supplies
                // no name.
                std::string value;
                LoadValue(reader, variable, value);
                SetTexture(value);
                break;
            }
            case kScriptColour:
            {
                uint32_t value = kWhite.Packed();
                LoadColourValue(reader, variable, value);
                SetVariable(it->name, Math::Colour{static_cast<uint8_t>(value),
                                                   static_cast<uint8_t>(value >> 8),
                                                   static_cast<uint8_t>(value >> 16),
                                                   static_cast<uint8_t>(value >> 24)});
                break;
            }
            default:
                break;
        }
    }
    // The script did not declare this tile count, so it is read from the table here and kept in
    // the member only. TileX 8 gives 8.0, and a value left at 0 gives 1.0. Each axis is handled
    // separately, since a script may declare just one.
    if (!scriptTileX)
    {
        int32_t tileX = 0;
        LoadValue(reader, meta.tileX, tileX);
        m_tileX = tileX != 0 ? static_cast<float>(tileX) : 1.0f;
    }
    if (!scriptTileY)
    {
        int32_t tileY = 0;
        LoadValue(reader, meta.tileY, tileY);
        m_tileY = tileY != 0 ? static_cast<float>(tileY) : 1.0f;
    }
}
