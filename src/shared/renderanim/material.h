#pragma once

// Materials: one shader of the render device bound to the values and textures a model file gives
// it. The shader's variable list (pm::ShaderDatabase) describes three kinds of storage, all owned
// by the material:
// - the main block: the per-material variables (mode 0) of the material's own shader;
// - per-shader blocks: for another shader script drawing with this material, a block of that
//   script's per-material layout, filled once from the main block by variable name and cached
//   (later value changes do not reach a block already made);
// - the instance defaults: the per-instance variables (mode 1), copied into every per-instance
//   parameter set made for a mesh instance.
//
// A material whose shader the device does not know has no shader and empty variable lists: it
// loads (its values are read and dropped), draws nothing, and its load reports the unknown
// shader once. A material is made by LoadMaterialChunk and owned by the render model that read
// it. Main thread; blocks are numbered through the parameter-block registry (atomic).
//
// The chunk format is in docs/formats/material.md.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/filesystem/chunky.h"
#include "engine/math/matrix.h"
#include "engine/math/vector.h"
#include "engine/prismel/devicetypes.h"
#include "engine/prismel/shader.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/shaderparamblock.h"

namespace pm
{
class Texture;
}

namespace ra
{
class ObjectBag;

// A texture variable of the material's shader and the texture set it holds.
struct MaterialTextureEntry
{
    Dictionary::Key key;
    Inv::RefBase texture;    // invalid until a texture is set
    RunTimeStruct::Ref ref;  // the variable: its key, one element, the texture type
};

// A per-instance parameter set made for one shader script (the caller owns it).
struct MaterialInstanceParams
{
    // The script's per-instance variables, starting from the material's instance defaults.
    std::unique_ptr<ShaderParamBlock> block;
    // The running device's handle of the vertex format as the script reads it
    // (pm::Device::GetVertexDeclaration); 0 without a device or vertex elements.
    uint32_t deviceHandle = 0;
    // The "World" variable of the block's layout; empty when the layout has none.
    RunTimeStruct::Ref world;
};

// Texture references ordered by the warehouse record they hold (one entry per record).
struct TextureRefOrder
{
    bool operator()(const Inv::RefBase& a, const Inv::RefBase& b) const;
};
using TextureRefSet = std::set<Inv::RefBase, TextureRefOrder>;

class Material : public Inv::NamedResource
{
public:
    // The largest value a 'VAR' chunk may hold, in bytes.
    static constexpr uint32_t kMaxValueSize = 1024;

    // Names the material and binds the shader of that name (none when the device has none).
    Material(const char* materialName, const char* shaderName);
    ~Material() override;

    // Shader
    const pm::Shader* GetShader() const { return m_shader; }
    // Null without a shader.
    const char* GetShaderName() const;
    // The shader name the material was made with, also when the device has no such shader.
    const std::string& GetRequestedShaderName() const { return m_requestedShaderName; }
    // The shader's script key; the invalid key without a shader.
    Dictionary::Key GetScriptKey() const { return m_scriptKey; }
    // The variables of the own script (an empty list without a shader).
    const pm::ShaderDatabase::VariableList& GetVariables() const { return *m_variables; }

    // Values: written into the main block's variable of that name and type, else into the
    // instance defaults'; false when neither has one.
    bool SetVariable(Dictionary::Key key, int32_t value);
    bool SetVariable(Dictionary::Key key, float value);
    bool SetVariable(Dictionary::Key key, const Math::Vector2f& value);
    bool SetVariable(Dictionary::Key key, const Math::Vector3f& value);
    bool SetVariable(Dictionary::Key key, const Math::Vector4f& value);
    bool SetVariable(Dictionary::Key key, const Math::Matrix4f& value);
    bool SetVariable(Dictionary::Key key, bool value);
    bool SetVariable(Dictionary::Key key, const pm::Texture* value);
    const RunTimeStruct::Buffer& GetInstanceDefaults() const { return m_instanceDefaults; }
    // The per-material values of the own script (the main block's buffer).
    const RunTimeStruct::Buffer& GetMaterialValues() const { return *m_mainBlock->buffer; }

    // Textures
    // Holds the texture set in the texture variable of that key and writes its device texture
    // there. False, and no change, for an invalid reference or a key that is no texture
    // variable of the shader.
    bool SetTexture(Dictionary::Key key, const Inv::RefBase& texture);
    // The texture variable's reference (released first); false when the key is no texture
    // variable.
    bool GetTexture(Dictionary::Key key, Inv::RefBase& out) const;
    // The valid texture references: those other references share into `shared`, the rest into
    // `own`.
    void CollectTextures(TextureRefSet& own, TextureRefSet& shared) const;

    // Parameter sets
    // The per-material block for a shader script: the main block for the own script key (the
    // invalid key without a shader), else the cached block of that script, made on first
    // request. The material keeps it.
    ShaderParamBlock* GetShaderParamBlock(Dictionary::Key scriptKey);
    // A new per-instance set of the script for a mesh of that vertex format, holding the
    // material's instance defaults.
    MaterialInstanceParams CreateInstanceParams(
        Dictionary::Key scriptKey, const std::vector<pm::VertexElement>& vertexElements) const;

private:
    struct ShaderBlockEntry
    {
        Dictionary::Key scriptKey;
        std::unique_ptr<ShaderParamBlock> block;
    };

    void BindShader(Dictionary::Key shaderName);
    template <class T>
    bool WriteValue(Dictionary::Key key, const RunTimeStruct::TypeInfo* type, const T& value);
    // Entries sorted by key value, unsigned ascending; null when absent.
    MaterialTextureEntry* FindTexture(Dictionary::Key key);
    const MaterialTextureEntry* FindTexture(Dictionary::Key key) const;
    MaterialTextureEntry& FindOrInsertTexture(Dictionary::Key key);

    std::string m_requestedShaderName;
    const pm::Shader* m_shader = nullptr;
    Dictionary::Key m_scriptKey;
    const pm::ShaderDatabase::VariableList* m_variables = nullptr;  // never null
    std::vector<MaterialTextureEntry> m_textures;                   // sorted by key
    std::unique_ptr<ShaderParamBlock> m_mainBlock;                  // never null
    std::vector<ShaderBlockEntry> m_shaderBlocks;                   // sorted by script key
    RunTimeStruct::Buffer m_instanceDefaults;
    RunTimeStruct::Copier m_instanceCopier;  // each per-instance variable onto itself
};

// Reads an 'MTRL' folder chunk at the reader's position: the material named by the folder, its
// shader from 'INFO', then its 'VAR' values (chunks of other ids are passed over). Textures are
// taken from the bag's texture references by exact name, else from the warehouse. Throws
// std::runtime_error (the chunk reader's exceptions among them) for a malformed chunk or a value
// that does not fit the shader's variable; a half-read material is destroyed.
std::unique_ptr<Material> LoadMaterialChunk(fs::Chunky& reader, ObjectBag& bag);
// Reads one 'VAR' chunk into the material. Names the shader lacks and textures that do not load
// are content messages; the load goes on.
void LoadMaterialVariable(fs::Chunky& reader, Material& material, ObjectBag& bag);
// Writes the material as the 'MTRL' folder LoadMaterialChunk reads: its name, its shader's
// 'INFO' and one 'VAR' per variable of the shader (per-material values from the main block,
// per-instance values from the instance defaults, textures by their texture set's name).
void WriteMaterialChunk(fs::Chunky& writer, const Material& material);
}  // namespace ra
