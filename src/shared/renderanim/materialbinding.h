#pragma once

// Material bindings: what one drawn copy of a mesh-model part keeps beyond the shared mesh.
// A MaterialBinding holds, for one triangle mesh and its material, the per-instance parameter
// set of every shader script it has drawn with (its passes: "shadow", "depthprepass" and the
// material's own shader from the start, others made on first use and kept), the skinning
// palette "blendMatrix" (one Math::Matrix43f per bone of the mesh), the object-lighting block,
// the draw item it hands to the device, bone-driven float variables and texture overrides.
//
// A mesh model hands out one MaterialBindingList per instance, one binding per part in part
// order; the list's value operations write every binding's passes, and Render poses, lights and
// submits each binding. A binding list is used by one thread at a time (its owner); nothing here
// takes a lock or writes simulation state.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/prismel/device.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/refbase.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/shaderparamblock.h"

struct ViewDrawList;
struct LitObject;

namespace ra
{
class TriangleMesh;
struct MeshDrawRecord;
class TextureSetAliasTable;

// A float variable driven by a bone: target = scale x one translation component of the bone's
// matrix.
struct BonePositionBinding
{
    enum Component : int32_t
    {
        kX = 0,
        kY = 1,
        kZ = 2,
        kNone = 3,  // bound, never written
    };
    RunTimeStruct::Ref source;  // {"bone:<name>", 1, Math::Matrix43f} in the animation buffer
    RunTimeStruct::Ref target;  // {variable key, 1, float} in a pass block
    int32_t component = kNone;
    float scale = 1.0f;
};

class MaterialBinding
{
public:
    // Palettes above this many bones are reported; the binding keeps every bone all the same.
    static constexpr uint32_t kMaxSkinningBones = 55;

    // Builds the binding of one part: the three first passes, the palette (with a content
    // message for more than kMaxSkinningBones bones), the lighting block and the draw item.
    // `drawRecord` is the part's record of its mesh model (not owned; may be null: the whole
    // index set is drawn); its range is what the draw item draws.
    MaterialBinding(const TriangleMesh& mesh, const MeshDrawRecord* drawRecord);
    ~MaterialBinding();
    MaterialBinding(const MaterialBinding&) = delete;
    MaterialBinding& operator=(const MaterialBinding&) = delete;

    const TriangleMesh& GetMesh() const { return *m_mesh; }
    // Null for a mesh without a material.
    Material* GetMaterial() const;
    // The key of the material's name without its first 15 characters (INVALID for a name of 15
    // characters or fewer, or no material).
    Dictionary::Key GetMaterialKey() const { return m_materialKey; }
    // The material's own shader script key; INVALID without a shader.
    Dictionary::Key GetOwnScriptKey() const;

    // Passes, by shader-script key (sorted on lookup; one per key)
    // Null when no pass of that key was made.
    MaterialInstanceParams* FindPass(Dictionary::Key scriptKey);
    // The pass of the key, made (its values copied from the own pass) when missing.
    MaterialInstanceParams& GetOrCreatePass(Dictionary::Key scriptKey);
    size_t GetPassCount();

    // Blocks
    ShaderParamBlock& GetPaletteBlock() { return *m_palette; }
    ShaderParamBlock& GetLightingBlock() { return *m_lighting; }
    const pm::DrawItem& GetDrawItem() const { return m_item; }
    // The technique the draw item draws with ("default" unless set).
    void SetTechnique(Dictionary::Key technique) { m_item.technique = technique; }
    const MeshDrawRecord* GetDrawRecord() const { return m_drawRecord; }

    // Values: each writes every pass whose block has the variable (same key, type and, but for
    // arrays, one element) and answers true only when every pass took it.
    bool SetBool(const RunTimeStruct::Ref& variable, bool value);
    bool SetInt(const RunTimeStruct::Ref& variable, int32_t value);
    bool SetFloat(const RunTimeStruct::Ref& variable, float value);
    bool SetVector4(const RunTimeStruct::Ref& variable, const Math::Vector4f& value);
    bool SetVector4Array(const RunTimeStruct::Ref& variable, const Math::Vector4f* values,
                         uint32_t count);
    // Keeps the set and writes its texture into every pass's texture variable.
    bool SetTexture(const RunTimeStruct::Ref& variable, const Inv::RefBase& textureSet);
    // The texture set held for a variable key; an invalid reference when none.
    Inv::RefBase GetBoundTexture(Dictionary::Key variable);

    void AddBonePositionBinding(const BonePositionBinding& binding);
    const std::vector<BonePositionBinding>& GetBonePositionBindings() const
    {
        return m_boneBindings;
    }

    // One frame: palette, pass choice (`overrideShader` may be null), world matrix, bone-driven
    // values, lighting (`lit` may be null: the block keeps its values), then the draw item into
    // the list or, without one, to the running device.
    void Render(const LitObject* lit, const RunTimeStruct::Buffer& animation,
                const Math::Matrix4f& world, ViewDrawList* drawList,
                const Dictionary::Key* overrideShader);

private:
    using PassEntry = std::pair<Dictionary::Key, std::shared_ptr<MaterialInstanceParams>>;
    using TextureEntry = std::pair<Dictionary::Key, Inv::RefBase>;

    MaterialInstanceParams& AddPass(Dictionary::Key scriptKey);
    void SortPasses();
    template <class T>
    bool WriteAll(const RunTimeStruct::Ref& variable, const T& value);
    void RunBoneBindings(const RunTimeStruct::Buffer& animation, RunTimeStruct::Buffer& block);

    const TriangleMesh* m_mesh;          // not owned
    const MeshDrawRecord* m_drawRecord;  // not owned
    std::unique_ptr<ShaderParamBlock> m_palette;
    std::unique_ptr<ShaderParamBlock> m_lighting;
    pm::DrawItem m_item;
    std::vector<PassEntry> m_passes;
    bool m_passesUnsorted = false;
    std::vector<BonePositionBinding> m_boneBindings;
    std::vector<TextureEntry> m_textures;  // sorted by key value
    Dictionary::Key m_materialKey;
    Dictionary::Key m_ownScriptKey;
};

// The bindings of one mesh-model instance, one per part in part order.
class MaterialBindingList
{
public:
    // Appends a new binding of the part (what ra::MeshModel::CreateRenderItems calls).
    MaterialBinding& AddMaterialBinding(const MeshDrawRecord* drawRecord, const TriangleMesh& mesh);
    void Reserve(size_t count) { m_bindings.reserve(count); }
    size_t GetCount() const { return m_bindings.size(); }
    MaterialBinding& Get(size_t index) { return *m_bindings[index]; }
    const std::vector<std::shared_ptr<MaterialBinding>>& GetBindings() const { return m_bindings; }

    // Values into every binding; true only when every pass of every binding took the value
    // (every pass that can take it is written even after a failure).
    bool SetBool(const RunTimeStruct::Ref& variable, bool value);
    bool SetVector4(const RunTimeStruct::Ref& variable, const Math::Vector4f& value);
    bool SetInt(const RunTimeStruct::Ref& variable, int32_t value);
    bool SetVector4Array(const RunTimeStruct::Ref& variable, const Math::Vector4f* values,
                         uint32_t count);
    // Only the bindings of that material key; every binding for the key of "all_materials".
    bool SetFloat(const RunTimeStruct::Ref& variable, float value, Dictionary::Key materialKey);
    // False at once, nothing written, for an invalid reference.
    bool SetTexture(const RunTimeStruct::Ref& variable, const Inv::RefBase& textureSet);
    // Each binding's own material texture of that variable, through the alias table.
    void ApplyMaterialTexture(const RunTimeStruct::Ref& variable, TextureSetAliasTable& aliases);
    // Binds the variable of every binding whose material name without its first 15 characters
    // equals `materialName` (ignoring case) to a translation component ("positionX", "positionY",
    // "positionZ", ignoring case; any other name binds and never writes) of the bone's matrix.
    void BindBone(const char* materialName, const char* variableName, const char* boneName,
                  const char* componentName, float scale);

    void Render(const LitObject* lit, const RunTimeStruct::Buffer& animation,
                const Math::Matrix4f& world, ViewDrawList* drawList,
                const Dictionary::Key* overrideShader);

    // The first binding whose mesh is hit gives the hit point.
    bool IntersectSphere(const RunTimeStruct::Buffer& animation, const Math::Spheref& sphere,
                         Math::Vector3f& hit) const;
    bool IntersectRay(const RunTimeStruct::Buffer& animation, const Math::Rayf& ray,
                      Math::Vector3f& hit, bool precise) const;

private:
    std::vector<std::shared_ptr<MaterialBinding>> m_bindings;
};
}  // namespace ra
