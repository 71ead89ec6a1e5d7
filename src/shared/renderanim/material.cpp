/*
 * Keeps the values a material gives to its shader's variables, reads them from and writes them to
 * 'MTRL' chunks, and makes the parameter blocks drawn with them. BindShader lays out two stores
 * from the shader's variable list: the main block for per-material variables and the instance
 * defaults for per-instance ones. LoadMaterialChunk then passes each 'VAR' chunk to
 * LoadMaterialVariable, which checks it against that list before SetVariable or SetTexture writes
 * to whichever store has the variable. GetShaderParamBlock and CreateInstanceParams copy the
 * stored values by name into blocks for other scripts and for single instances, so values should
 * be set before those are called. The type codes in ReadValue, LoadMaterialVariable, FloatCountOf
 * and WriteMaterialChunk have to agree.
 */
#include "shared/renderanim/material.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/debug/content.h"
#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/util/resource/warehouse.h"
#include "shared/renderanim/objectbag.h"
#include "shared/renderanim/textureset.h"

namespace ra
{
namespace
{
// Content types of the content log.
constexpr int kContentMaterials = 11;
constexpr int kContentTextures = 13;

// The one type code whose chunk size is the length of a name instead of the size of the stored
// value.
constexpr int32_t kTypeTexture = 9;
// Names in material chunks are read into buffers of this many characters.
constexpr size_t kNameBufferSize = 80;

// A material is an 'MTRL' folder holding one 'INFO' chunk with the shader name, which has to come
// first, and then one 'VAR' chunk for each stored value.
const fs::ChunkId kMaterialChunk("MTRL");
const fs::ChunkId kInfoChunk("INFO");
const fs::ChunkId kVariableChunk("VAR");

// The variables of a script; the empty list for the invalid key, so a material without a
// shader never takes another script's variables.
const pm::ShaderDatabase::VariableList& VariablesOf(Dictionary::Key scriptKey)
{
    // Static because the result is a reference and BindShader keeps its address in m_variables for
    // the life of the material.
    static const pm::ShaderDatabase::VariableList kNone;
    return scriptKey.IsValid() ? pm::ShaderDatabase::Instance().GetScriptVariableList(scriptKey)
                               : kNone;
}

// The reference of a variable: empty for a type code without a type.
RunTimeStruct::Ref RefOf(const pm::ShaderDatabase::VariableList::Variable& variable)
{
    const RunTimeStruct::TypeInfo* type = pm::ShaderDatabase::TypeInfoOfCode(variable.typeCode);
    if (type == nullptr)
    {
        return {};
    }
    // The count is that of the whole variable, so copiers built from these references cover
    // arrays, while WriteValue and WriteMaterialChunk use a count of 1.
    return {variable.name, static_cast<uint32_t>(variable.count), type};
}

ShaderParamRegistry& Registry()
{
    return *ShaderParamRegistry::Create();
}

// The sort order of m_textures and m_shaderBlocks. Searches and inserts both have to use it, or
// the binary searches miss entries that are there.
bool KeyBefore(Dictionary::Key a, Dictionary::Key b)
{
    return a.GetValue() < b.GetValue();
}

// The device texture a texture set reference holds; null while it has none.
const pm::Texture* DeviceTextureOf(const Inv::RefBase& texture)
{
    // The cast gives null both for a reference without resource data and for data that is not a
    // TextureSet, so the one test covers both.
    const auto* set = dynamic_cast<const TextureSet*>(texture.GetResourceData());
    return set != nullptr ? set->GetTexture() : nullptr;
}

// One value of a 'VAR' chunk as it was read: the first `size` bytes of `bytes`, the rest zero.
struct VariableValue
{
    // Zeroed so that bytes the chunk does not supply have a fixed value.
    std::array<uint8_t, Material::kMaxValueSize> bytes{};

    template <class T>
    T As() const
    {
        // Also ensures that the 16 floats ReadValue copies for type code 8 fit, since As is used
        // with Matrix4f.
        static_assert(sizeof(T) <= Material::kMaxValueSize);
        T value;
        // Copied rather than cast, because a byte array guarantees neither the alignment nor the
        // type that reading through a T pointer needs.
        std::memcpy(&value, bytes.data(), sizeof(T));
        return value;
    }
    // The texture name: the bytes up to the first zero.
    std::string Text(uint32_t size) const
    {
        // The size must not exceed kMaxValueSize, which LoadMaterialVariable checks before it
        // reads. A name that fills all its bytes needs no closing zero: size 5 with the bytes of
        // "stone" gives "stone".
        const auto end = std::find(bytes.begin(), bytes.begin() + size, uint8_t{0});
        return {bytes.begin(), end};
    }
};

// Reads the value of a type code from the chunk (the type's fields, or `size` plain bytes).
void ReadValue(fs::ByteStreamAdapter& in, int32_t typeCode, uint32_t size, VariableValue& out)
{
    // Only the default case uses the chunk's size; the other cases read what their type needs.
    // Type code 4, for example, reads 3 floats and fills the first 12 bytes. Whether the size fits
    // the shader's variable is checked later by LoadMaterialVariable.
    float floats[16] = {};
    size_t floatCount = 0;
    switch (typeCode)
    {
        case 0:
        {
            const int32_t value = in.ReadInt32();
            std::memcpy(out.bytes.data(), &value, sizeof(value));
            return;
        }
        case 1:
            floatCount = 1;
            break;
        case 3:
            floatCount = 2;
            break;
        case 4:
            floatCount = 3;
            break;
        case 5:
            floatCount = 4;
            break;
        case 8:
            floatCount = 16;
            break;
        case 10:
            // Stored as exactly 0 or 1, which LoadMaterialVariable turns back into a bool by
            // comparing with zero.
            out.bytes[0] = in.ReadBool() ? 1 : 0;
            return;
        default:  // a texture name, or the bytes of a type without a value here
            // Writes straight into the fixed array, so the caller must have limited the size
            // already.
            in.ReadBytes(out.bytes.data(), size);
            return;
    }
    in.ReadArray(floats, floatCount);
    std::memcpy(out.bytes.data(), floats, floatCount * sizeof(float));
}

// "Material variable [<name>] has differing <what>." (names are at most 79 characters).
[[noreturn]] void ThrowDiffering(const char* name, const char* what)
{
    throw std::runtime_error(std::string("Material variable [") + name + "] has differing " + what +
                             ".");
}

// The texture of that name: from the bag's texture references (exact name, first match), else
// from the warehouse. Invalid when it loads from neither; names that would leave the data root
// are refused.
Inv::RefBase FindTextureSet(const std::string& name, ObjectBag& bag, const char* source)
{
    // The bag comes first, so a texture it holds under this name is used in place of one the
    // warehouse would load.
    for (const Inv::RefBase& ref : bag.GetTextureRefs())
    {
        if (name == ref.GetName())
        {
            return ref;
        }
    }
    if (!IsSafeTextureName(name))
    {
        ReportUnsafeTextureName(name, source);
        // The invalid reference makes LoadMaterialVariable log the failed texture and leave the
        // variable as it was.
        return {};
    }
    // Loaded at once: the value written into the buffer is the texture the set holds now.
    return Inv::RefBase(Inv::Warehouse::Instance().GetResource(
        name.c_str(), TextureSetTypeInfo::Instance(), Inv::Warehouse::kGetImmediate));
}
}  // namespace

bool TextureRefOrder::operator()(const Inv::RefBase& a, const Inv::RefBase& b) const
{
    // std::less gives a total order even for pointers to unrelated objects, which the plain
    // operator does not promise. Two references to the same resource compare as equivalent, so an
    // ordered set keeps one of them.
    return std::less<const Inv::Resource*>{}(a.GetResource(), b.GetResource());
}

// Construction

Material::Material(const char* materialName, const char* shaderName)
    : Inv::NamedResource(materialName),
      m_requestedShaderName(shaderName != nullptr ? shaderName : "")
{
    BindShader(Dictionary::Instance().GetKey(shaderName));
}

Material::~Material() = default;

// Runs once, from the constructor. Without a device or a matching shader, m_variables still points
// to the empty list, so the loops over it need no null test.
void Material::BindShader(Dictionary::Key shaderName)
{
    pm::Device* device = pm::Device::Instance();
    m_shader = device != nullptr ? device->GetShader(shaderName) : nullptr;
    m_scriptKey = m_shader != nullptr ? *m_shader->GetScriptKey() : Dictionary::Key();
    m_variables = &VariablesOf(m_scriptKey);

    const auto textureCount =
        std::count_if(m_variables->BeginIterator(), m_variables->EndIterator(),
                      [](const auto& variable) { return variable.typeCode == kTypeTexture; });
    // Room for all texture variables at once, so the inserts below do not reallocate.
    m_textures.reserve(static_cast<size_t>(textureCount));
    for (auto it = m_variables->BeginIterator(); it != m_variables->EndIterator(); ++it)
    {
        const RunTimeStruct::Ref ref = RefOf(*it);
        if (ref.IsEmpty())
        {
            dbTracef("RENDER ANIM -- Unsupported type for material variable %s in shader %s.",
                     it->GetName(), m_shader != nullptr ? m_shader->GetNameString() : "(none)");
            // A skipped variable gets no texture entry and no place in the instance copier; the
            // remaining variables are still bound.
            continue;
        }
        if (it->typeCode == kTypeTexture)
        {
            // Each texture variable gets an entry here, before any texture is known. SetTexture
            // only fills existing entries, so this decides which keys it accepts.
            MaterialTextureEntry& entry = FindOrInsertTexture(it->name);
            entry.texture.Release();
            entry.ref = RunTimeStruct::Ref(it->name, 1, RunTimeStruct::GetTypeInfo_pm_Texture());
        }
        if (it->mode == pm::Shader::kPerInstance)
        {
            // Source and target are the same reference because the copier matches by name:
            // CreateInstanceParams copies from the instance defaults into blocks of a different
            // layout.
            m_instanceCopier.AddRef(ref, ref);
        }
    }
    m_variables->SetupBuffer(pm::Shader::kPerInstance, m_instanceDefaults);
    // The block has to exist before the defaults can be written into its buffer, and both have to
    // be done before the first SetVariable call.
    m_mainBlock = NewShaderParamBlock(Registry(), m_variables->GetLayout(pm::Shader::kPerMaterial));
    // The shader's defaults (diffuseColour 1, 1, 1, 1) until the file gives values.
    m_variables->SetupBuffer(pm::Shader::kPerMaterial, *m_mainBlock->buffer);
}

const char* Material::GetShaderName() const
{
    // Null when no shader was found. The name the file asked for stays in m_requestedShaderName,
    // and that is the one WriteMaterialChunk saves.
    return m_shader != nullptr ? m_shader->GetNameString() : nullptr;
}

// Values

template <class T>
bool Material::WriteValue(Dictionary::Key key, const RunTimeStruct::TypeInfo* type, const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>);
    const RunTimeStruct::Ref ref(key, 1, type);
    // The per-material buffer is searched first and the instance defaults second;
    // WriteMaterialChunk looks in the same order. Blocks already made for other scripts or
    // instances are copies and do not see the new value.
    void* at = m_mainBlock->buffer->GetVoidPtr(ref);
    if (at == nullptr)
    {
        at = m_instanceDefaults.GetVoidPtr(ref);
    }
    if (at == nullptr)
    {
        // The variable is in neither layout, so nothing was written.
        return false;
    }
    // T is the stored type itself (a texture is stored as its pointer).
    std::memcpy(at, &value, sizeof(T));  // NOLINT(bugprone-sizeof-expression)
    return true;
}

bool Material::SetVariable(Dictionary::Key key, int32_t value)
{
    return WriteValue(key, RunTimeStruct::GetTypeInfo_int(), value);
}

bool Material::SetVariable(Dictionary::Key key, float value)
{
    return WriteValue(key, RunTimeStruct::GetTypeInfo_float(), value);
}

bool Material::SetVariable(Dictionary::Key key, const Math::Vector2f& value)
{
    return WriteValue(key, RunTimeStruct::GetTypeInfo_Math_Vector2f(), value);
}

bool Material::SetVariable(Dictionary::Key key, const Math::Vector3f& value)
{
    return WriteValue(key, RunTimeStruct::GetTypeInfo_Math_Vector3f(), value);
}

bool Material::SetVariable(Dictionary::Key key, const Math::Vector4f& value)
{
    return WriteValue(key, RunTimeStruct::GetTypeInfo_Math_Vector4f(), value);
}

bool Material::SetVariable(Dictionary::Key key, const Math::Matrix4f& value)
{
    return WriteValue(key, RunTimeStruct::GetTypeInfo_Math_Matrix4f(), value);
}

bool Material::SetVariable(Dictionary::Key key, bool value)
{
    // A pointer unrelated to pm::Texture would convert to bool and choose this overload without an
    // error, so texture values have to be passed as pm::Texture pointers.
    return WriteValue(key, RunTimeStruct::GetTypeInfo_bool(), value);
}

bool Material::SetVariable(Dictionary::Key key, const pm::Texture* value)
{
    return WriteValue(key, RunTimeStruct::GetTypeInfo_pm_Texture(), value);
}

// Textures

MaterialTextureEntry* Material::FindTexture(Dictionary::Key key)
{
    // Casting const away is valid because this overload is only called on a material that is not
    // const; the search itself stays in one place.
    return const_cast<MaterialTextureEntry*>(std::as_const(*this).FindTexture(key));
}

const MaterialTextureEntry* Material::FindTexture(Dictionary::Key key) const
{
    const auto at = std::lower_bound(m_textures.begin(), m_textures.end(), key,
                                     [](const MaterialTextureEntry& entry, Dictionary::Key k)
                                     { return KeyBefore(entry.key, k); });
    // lower_bound gives the first entry not before the key, which may belong to a larger key,
    // hence the equality test.
    return at != m_textures.end() && at->key == key ? &*at : nullptr;
}

MaterialTextureEntry& Material::FindOrInsertTexture(Dictionary::Key key)
{
    const auto at = std::lower_bound(m_textures.begin(), m_textures.end(), key,
                                     [](const MaterialTextureEntry& entry, Dictionary::Key k)
                                     { return KeyBefore(entry.key, k); });
    if (at != m_textures.end() && at->key == key)
    {
        return *at;
    }
    MaterialTextureEntry entry;
    entry.key = key;
    // Inserting at the found place keeps the vector sorted. The returned reference holds until the
    // next insert, which may move the entries.
    return *m_textures.insert(at, std::move(entry));
}

bool Material::SetTexture(Dictionary::Key key, const Inv::RefBase& texture)
{
    // An invalid reference is refused before the entry is touched, so a failed call keeps the
    // earlier texture.
    if (!texture.IsValid())
    {
        return false;
    }
    MaterialTextureEntry* entry = FindTexture(key);
    if (entry == nullptr)
    {
        return false;
    }
    // The entry keeps the reference because the buffer gets only the bare device texture pointer,
    // which GetTexture, CollectTextures and WriteMaterialChunk could not turn back into a named
    // resource. That pointer is null while the set has no device texture.
    entry->texture = texture;
    // The variable may be missing from both layouts (a per-instance texture of another
    // script's list): the reference is kept all the same.
    SetVariable(key, DeviceTextureOf(entry->texture));
    return true;
}

bool Material::GetTexture(Dictionary::Key key, Inv::RefBase& out) const
{
    // Emptied first, so a caller that reuses one reference never sees the previous texture after a
    // false result.
    out.Release();
    const MaterialTextureEntry* entry = FindTexture(key);
    if (entry == nullptr)
    {
        return false;
    }
    out = entry->texture;
    // True means that the texture variable exists, not that it has a texture: the reference may
    // still be invalid, so WriteMaterialChunk tests both.
    return true;
}

void Material::CollectTextures(TextureRefSet& own, TextureRefSet& shared) const
{
    // Adds to both sets without clearing them, so one pair can gather the textures of several
    // materials.
    for (const MaterialTextureEntry& entry : m_textures)
    {
        if (entry.texture.IsValid())
        {
            (entry.texture.IsShared() ? shared : own).insert(entry.texture);
        }
    }
}

// Parameter sets

ShaderParamBlock* Material::GetShaderParamBlock(Dictionary::Key scriptKey)
{
    // The material's own script uses the main block itself, so later SetVariable calls show up
    // there. Any other script gets a block of its own, made at the first request and returned
    // again after that.
    if (scriptKey == m_scriptKey)
    {
        return m_mainBlock.get();
    }
    const auto at = std::lower_bound(m_shaderBlocks.begin(), m_shaderBlocks.end(), scriptKey,
                                     [](const ShaderBlockEntry& entry, Dictionary::Key k)
                                     { return KeyBefore(entry.scriptKey, k); });
    if (at != m_shaderBlocks.end() && at->scriptKey == scriptKey)
    {
        return at->block.get();
    }
    const pm::ShaderDatabase::VariableList& variables = VariablesOf(scriptKey);
    RunTimeStruct::Copier copier;
    copier.Reserve(variables.GetCount());
    for (auto it = variables.BeginIterator(); it != variables.EndIterator(); ++it)
    {
        const RunTimeStruct::Ref ref = RefOf(*it);
        copier.AddRef(ref, ref);
    }
    std::unique_ptr<ShaderParamBlock> block =
        NewShaderParamBlock(Registry(), variables.GetLayout(pm::Shader::kPerMaterial));
    // Takes over the current values of the variables both scripts share by name. This happens
    // once, when the block is made; later changes go to the main block only.
    copier.Copy(*m_mainBlock->buffer, *block->buffer);
    // Taken before the move empties the unique_ptr. The block lives on the heap, so the pointer
    // stays good when later inserts shift the entries of m_shaderBlocks.
    ShaderParamBlock* made = block.get();
    m_shaderBlocks.insert(at, ShaderBlockEntry{scriptKey, std::move(block)});
    return made;
}

MaterialInstanceParams Material::CreateInstanceParams(
    Dictionary::Key scriptKey, const std::vector<pm::VertexElement>& vertexElements) const
{
    MaterialInstanceParams params;
    if (pm::Device* device = pm::Device::Instance(); device != nullptr)
    {
        // Without a device the handle keeps its initial value, and the parameter block is made all
        // the same.
        params.deviceHandle = device->GetVertexDeclaration(vertexElements, scriptKey);
    }
    std::vector<RunTimeStruct::Ref> refs;
    params.block = NewInstanceParamBlock(refs, VariablesOf(scriptKey), Registry());
    // Fills the new block with the material's per-instance values. The copier was built from the
    // material's own script, while the block follows the layout of the requested one.
    m_instanceCopier.Copy(m_instanceDefaults, *params.block->buffer);
    const Dictionary::Key world = Dictionary::Instance().GetKey("World");
    for (const RunTimeStruct::Ref& ref : refs)
    {
        if (ref.GetName() == world)
        {
            // Found once here so that the owner can write the world matrix without searching by
            // name. It stays as initialised when the script has no such variable.
            params.world = ref;
            break;
        }
    }
    return params;
}

// Reading

std::unique_ptr<Material> LoadMaterialChunk(fs::Chunky& reader, ObjectBag& bag)
{
    // Each chunk opened has its own PopChunk: the one below closes 'INFO', and the last one closes
    // this folder after its remaining chunks are read.
    const fs::Chunky::ChunkHeader folder = reader.ReadFolderChunk(kMaterialChunk, 1);
    reader.ReadDataChunk(kInfoChunk, 1);
    char shaderName[kNameBufferSize];
    reader.GetAdapter().ReadString(shaderName, sizeof(shaderName));
    reader.PopChunk();

    // The constructor binds the shader and sets its defaults, so the variables read below replace
    // defaults, and those the file leaves out keep them. If a variable throws, the unique_ptr
    // frees the material.
    auto material = std::make_unique<Material>(folder.GetName().c_str(), shaderName);
    if (material->GetShader() == nullptr)
    {
        // Said once here; its values are read and dropped without a message each.
        dbContent::LogMessage(dbContent::MT_Error, kContentMaterials, material->GetName(),
                              "Material shader '%s' not found: the material draws nothing!",
                              shaderName);
    }
    fs::Chunky::ChunkHeader next;
    while (reader.PeekNextChunk(next))
    {
        if (next.IsFolder() || !(next.GetId() == kVariableChunk))
        {
            // Folders and chunks with other ids are passed over, so extra data in the folder does
            // not stop the load.
            reader.SkipNextChunk();
            continue;
        }
        LoadMaterialVariable(reader, *material, bag);
    }
    reader.PopChunk();
    return material;
}

void LoadMaterialVariable(fs::Chunky& reader, Material& material, ObjectBag& bag)
{
    reader.ReadDataChunk(kVariableChunk, 1);
    fs::ByteStreamAdapter& in = reader.GetAdapter();
    char name[kNameBufferSize];
    in.ReadString(name, sizeof(name));
    const int32_t typeCode = in.ReadInt32();
    const uint32_t size = in.ReadUInt32();
    // Checked before the value is read, because ReadValue may write this many bytes into a fixed
    // array.
    if (size > Material::kMaxValueSize)
    {
        throw std::runtime_error("Unable to load material variable!");
    }
    VariableValue value;
    ReadValue(in, typeCode, size, value);
    // Closed before the checks, so the early returns below leave the reader at the next chunk.
    reader.PopChunk();

    if (material.GetShader() == nullptr)
    {
        return;  // its load said so once
    }
    const char* shaderName = material.GetShaderName();
    const Dictionary::Key key = Dictionary::Instance().GetKey(name);
    const pm::ShaderDatabase::VariableList::Variable* variable =
        material.GetVariables().FindVariable(key);
    if (variable == nullptr)
    {
        dbContent::LogMessage(dbContent::MT_Error, kContentMaterials, shaderName,
                              "Material variable '%s' not found!", name);
        // An unknown name costs just this one value, while the type and size differences below
        // throw and end the load of the whole material.
        return;
    }
    if (variable->typeCode != typeCode)
    {
        ThrowDiffering(name, "type");
    }
    // Textures are exempt because their size is the length of the name: "stone" gives 5, whatever
    // the stored pointer takes.
    if (typeCode != kTypeTexture && variable->GetSizeInBytes() != size)
    {
        ThrowDiffering(name, "size");
    }
    // The type code equals the variable's own by now, so each case passes the type that is stored
    // for it.
    switch (typeCode)
    {
        case 0:
            material.SetVariable(key, value.As<int32_t>());
            break;
        case 1:
            material.SetVariable(key, value.As<float>());
            break;
        case 3:
            material.SetVariable(key, value.As<Math::Vector2f>());
            break;
        case 4:
            material.SetVariable(key, value.As<Math::Vector3f>());
            break;
        case 5:
            material.SetVariable(key, value.As<Math::Vector4f>());
            break;
        case 8:
            material.SetVariable(key, value.As<Math::Matrix4f>());
            break;
        case 10:
            material.SetVariable(key, value.bytes[0] != 0);
            break;
        case kTypeTexture:
        {
            const std::string textureName = value.Text(size);
            // An empty name, or a texture the shader does not use, loads nothing. The entry keeps
            // its invalid reference, and WriteMaterialChunk then writes no chunk for it.
            if (textureName.empty() || !material.GetShader()->UsesTexture(key))
            {
                break;
            }
            const Inv::RefBase texture = FindTextureSet(textureName, bag, shaderName);
            if (!texture.IsValid())
            {
                dbContent::LogMessage(dbContent::MT_Error, kContentTextures, shaderName,
                                      "Material variable '%s' unable to load texture '%s'!", name,
                                      textureName.c_str());
                break;
            }
            material.SetTexture(key, texture);
            break;
        }
        default:  // no value of this type is kept
            break;
    }
}

// Writing

namespace
{
// Floats stored for a value of the type code; 0 for codes stored otherwise.
size_t FloatCountOf(int32_t typeCode)
{
    // The counterpart of the float counts in ReadValue; a type added to one needs the same count
    // in the other.
    switch (typeCode)
    {
        case 1:
            return 1;
        case 3:
            return 2;
        case 4:
            return 3;
        case 5:
            return 4;
        case 8:
            return 16;
        default:
            return 0;
    }
}

// Writes name, type code and size in the order LoadMaterialVariable reads them. The chunk is left
// open: the caller adds the value and pops it.
void WriteVariableHeader(fs::Chunky& writer, const char* name, int32_t typeCode, uint32_t size)
{
    writer.WriteDataChunk(kVariableChunk, 1);
    fs::ByteStreamAdapter& out = writer.GetAdapter();
    out.WriteString(name);
    out.WriteInt32(typeCode);
    out.WriteUInt32(size);
}
}  // namespace

void WriteMaterialChunk(fs::Chunky& writer, const Material& material)
{
    writer.WriteFolderChunkName(kMaterialChunk, 1, material.GetName());
    writer.WriteDataChunk(kInfoChunk, 1);
    writer.GetAdapter().WriteString(material.GetRequestedShaderName());
    writer.PopChunk();

    // A material whose shader was not found has the empty list here, so its folder gets the 'INFO'
    // chunk alone.
    const pm::ShaderDatabase::VariableList& variables = material.GetVariables();
    for (auto it = variables.BeginIterator(); it != variables.EndIterator(); ++it)
    {
        const RunTimeStruct::TypeInfo* type = pm::ShaderDatabase::TypeInfoOfCode(it->typeCode);
        if (type == nullptr)
        {
            continue;
        }
        if (it->typeCode == kTypeTexture)
        {
            Inv::RefBase texture;
            if (!material.GetTexture(it->name, texture) || !texture.IsValid())
            {
                continue;
            }
            const std::string textureName = texture.GetName();
            WriteVariableHeader(writer, it->GetName(), it->typeCode,
                                static_cast<uint32_t>(textureName.size()));
            // No closing zero is written; the size in the header marks the end of the name, and
            // VariableValue::Text stops there.
            writer.GetAdapter().WriteBytes(textureName.data(), textureName.size());
            writer.PopChunk();
            continue;
        }
        // The first element only, as the reader keeps it.
        const RunTimeStruct::Ref ref(it->name, 1, type);
        const void* value = material.GetMaterialValues().GetVoidPtr(ref);
        if (value == nullptr)
        {
            value = material.GetInstanceDefaults().GetVoidPtr(ref);
        }
        if (value == nullptr)
        {
            // Variables held in neither store have no value in the material and get no chunk.
            continue;
        }
        WriteVariableHeader(writer, it->GetName(), it->typeCode, it->GetSizeInBytes());
        fs::ByteStreamAdapter& out = writer.GetAdapter();
        if (it->typeCode == 0)
        {
            int32_t integer = 0;
            // Copied out because the buffer hands back an untyped address.
            std::memcpy(&integer, value, sizeof integer);
            out.WriteInt32(integer);
        }
        else if (it->typeCode == 10)
        {
            // Read as a byte, so that any value other than zero counts as true.
            out.WriteBool(*static_cast<const uint8_t*>(value) != 0);
        }
        else
        {
            float floats[16] = {};
            const size_t count = FloatCountOf(it->typeCode);
            std::memcpy(floats, value, count * sizeof(float));
            out.WriteArray(floats, count);
        }
        writer.PopChunk();
    }
    writer.PopChunk();
}
}  // namespace ra
