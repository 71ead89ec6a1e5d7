#pragma once

// A triangle mesh: one device vertex set, one device index set, one material (not owned) and
// a list of bones, each with its inverse bind matrix and the bound volume of the vertices it
// moves. Stored as a "TRIM" folder chunk (docs/formats/model.md), read and written by
// TriangleMeshLoad. After Prepare it turns an animation buffer of bone matrices (one
// Math::Matrix43f member per bone, named "bone:<name>") into the skinning palette "blendMatrix"
// of a parameter buffer, and answers bound, ray and sphere queries against the posed mesh.
//
// Read-only once prepared and shared by every instance of its model, except for the cache of
// palette copy lists (UpdateBlendMatrices) and the module's shared position scratch array
// (SkinPositions): main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/math/matrix.h"
#include "engine/math/obb.h"
#include "engine/math/shapes.h"
#include "engine/math/vector.h"
#include "engine/util/boundvolume.h"
#include "engine/util/dictionary.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/mesh.h"

namespace fs
{
class Chunky;
}

namespace ra
{
class ObjectBag;

class TriangleMesh : public Mesh
{
public:
    struct BoneRecord
    {
        Math::Matrix43f referenceTransform;  // kept with the file, not used otherwise
        Math::Matrix43f inverseBind;
        RunTimeStruct::Ref animationRef;  // set by Prepare: {matrix key, 1, Matrix43f}
        BoundVolume bounds;               // in the bone's own space
        Dictionary::Key nameKey;          // INVALID for an unnamed bone
        Dictionary::Key matrixKey;        // "bone:<name>"; INVALID for an unnamed bone
    };

    TriangleMesh();
    ~TriangleMesh() override;

    // Mesh
    // A plain MeshInstance of this mesh; the source is ignored.
    std::unique_ptr<MeshInstance> CreateInstance(int32_t leafIndex,
                                                 const MeshInstance* source) override;
    bool Prepare() override;
    uint32_t GetBoneCount() const override { return static_cast<uint32_t>(m_bones.size()); }
    const Dictionary::Key& GetBoneName(uint32_t index) const override;
    Dictionary::Key GetBoneMatrixKey(uint32_t index) const override;
    uint32_t GetMaterialCount() const override { return 1; }
    Material* GetMaterial(uint32_t index) const override;
    void SetMaterial(uint32_t index, Material* material) override;
    bool GetBounds(const RunTimeStruct::Buffer& animation, const MeshInstance* instance,
                   Math::OBBf& out) const override;
    uint32_t GetVertexCount() const override;
    void GetMemoryUsage(MeshMemoryReport& report) const override;

    // Debug boxes into the global debug-render frame: the mesh box red, each posed bone box
    // green.
    virtual void DebugDraw(const RunTimeStruct::Buffer& animation,
                           const Math::Matrix43f& world) const;
    // One volume per bone, or the mesh's own one when it has no bones.
    virtual uint32_t GetBoundVolumeCount() const;
    // With bones, the volume of bone `index`; without, the mesh's own volume for 0. An empty
    // volume for any other index.
    virtual const BoundVolume* GetBoundVolume(uint32_t index) const;

    // Queries against the posed mesh; true on a hit, with the hit point written. The palette
    // buffer receives the mesh's palette for the triangle-precise test (may be null: then only
    // unskinned meshes are tested precisely).
    bool IntersectRay(const RunTimeStruct::Buffer& animation, RunTimeStruct::Buffer* palette,
                      const Math::Rayf& ray, Math::Vector3f& hit, bool precise) const;
    bool IntersectSphere(const RunTimeStruct::Buffer& animation, const Math::Spheref& sphere,
                         Math::Vector3f& hit) const;
    // inverse bind x animated bone matrix x world, when the buffer holds the bone's matrix.
    bool GetBoneTransform(const RunTimeStruct::Buffer& animation, uint32_t bone,
                          const Math::Matrix43f& world, Math::Matrix43f& out) const;
    // Skinned vertex positions into the module's shared position scratch array (grown to the
    // vertex count when smaller), after the palette was brought up to date; false when no
    // positions could be made (no palette, no vertex set, no float position, or a vertex set
    // this thread holds locked).
    bool SkinPositions(const RunTimeStruct::Buffer& animation,
                       RunTimeStruct::Buffer* palette) const;
    // Writes palette entry i = inverse bind of bone i x the bone's animated matrix, for every
    // bone whose matrix the animation buffer holds and that the palette has room for; a bone
    // without a matrix gets the identity once, when the pair of layouts is first met.
    void UpdateBlendMatrices(const RunTimeStruct::Buffer& animation,
                             RunTimeStruct::Buffer& palette) const;
    // The pairs of layouts whose copy lists are kept (at most 16).
    size_t GetCopyListCount() const;

    // Contents, as the reader fills them and the writer takes them.
    pm::VertexBuffer* GetVertexSet() const { return m_vertices.get(); }
    pm::IndexBuffer* GetIndexSet() const { return m_indices.get(); }
    void SetVertexSet(std::unique_ptr<pm::VertexBuffer> vertices);
    void SetIndexSet(std::unique_ptr<pm::IndexBuffer> indices);
    std::vector<BoneRecord>& GetBones() { return m_bones; }
    const std::vector<BoneRecord>& GetBones() const { return m_bones; }
    BoundVolume& GetMeshBounds() { return m_bounds; }
    const BoundVolume& GetMeshBounds() const { return m_bounds; }

private:
    struct BlendBinding;
    struct CopyList;
    class BlendTable;

    // The bone's matrix from the animation buffer, premultiplied by its inverse bind matrix.
    bool PoseBone(const RunTimeStruct::Buffer& animation, const BoneRecord& bone,
                  Math::Matrix43f& out) const;

    std::unique_ptr<pm::VertexBuffer> m_vertices;
    std::unique_ptr<pm::IndexBuffer> m_indices;
    Material* m_material = nullptr;
    std::vector<BoneRecord> m_bones;
    BoundVolume m_bounds;
    std::unique_ptr<BlendTable> m_blend;  // changed by const queries (main thread)
};

// The matrix the reference names, when it is one Math::Matrix43f the buffer holds; false (out
// unchanged) otherwise.
bool RunTimeStructGetMatrix43f(Math::Matrix43f& out, const RunTimeStruct::Ref& ref,
                               const RunTimeStruct::Buffer& buffer);
// Each of the twelve floats strictly between -epsilon and epsilon becomes 0.
void Matrix43fZeroSmallValues(Math::Matrix43f& matrix, float epsilon);
// The key pair a triangle mesh keeps per bone: the name key and the key of "bone:<name>"
// (both INVALID for the invalid name).
void MakeBoneKeys(Dictionary::Key name, Dictionary::Key& nameKey, Dictionary::Key& matrixKey);

// The "TRIM" chunk of a triangle mesh.
struct TriangleMeshLoad
{
    using Object = TriangleMesh;
    static constexpr uint32_t kChunkId = 0x5452494D;  // "TRIM"
    static constexpr uint32_t kVersion = 7;

    // Reads the folder at the reader's position; the material is looked up by name in the bag
    // (an empty name: no material).
    // Throws (the container's exception or std::runtime_error) on anything it cannot read;
    // nothing is left behind.
    static std::unique_ptr<TriangleMesh> Load(fs::Chunky& reader, ObjectBag& bag);
    // The mesh must have its vertex and index sets (else fs::Chunky::Exception).
    static void Save(fs::Chunky& writer, const TriangleMesh& mesh);
};
}  // namespace ra
