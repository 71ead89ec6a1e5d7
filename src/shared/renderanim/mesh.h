#pragma once

// The mesh interface of the render-animation layer: every mesh family (triangle meshes, mesh
// groups, mesh models and their groups) derives from it. A named resource, deleted through its
// virtual destructor by whoever owns it (an object bag, a model). Bones are numbered by their
// place in the mesh; a bone's matrix key names the member of an animation buffer that holds its
// current matrix. Queries are const and main-thread; every family answers them, the defaults
// are those of a mesh with nothing in it.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "engine/math/obb.h"
#include "engine/util/dictionary.h"
#include "engine/util/resource/namedresource.h"
#include "engine/util/runtimestruct.h"
#include "shared/renderanim/material.h"
#include "shared/renderanim/meshinstance.h"
#include "shared/renderanim/meshloadutil.h"

namespace pm
{
class IndexBuffer;
class VertexBuffer;
}  // namespace pm

namespace ra
{
// What a mesh reports of its memory: its name, a byte count, the device sets it uses (sets of
// pointers, so a set shared by several meshes counts once) and its material's textures.
struct MeshMemoryReport
{
    std::string name;
    size_t bytes = 0;
    std::set<const pm::VertexBuffer*> vertexBuffers;
    std::set<const pm::IndexBuffer*> indexBuffers;
    TextureRefSet ownTextures;     // held by this material alone
    TextureRefSet sharedTextures;  // held by other references too
};

// A named resource with an attribute list.
class Mesh : public Inv::NamedResource, public CustomAttributeBaseObject
{
public:
    using Inv::NamedResource::NamedResource;
    ~Mesh() override = default;

    // A new instance of this mesh whose first leaf mesh has the index leafIndex within the
    // model instance. A container passes `source`, an existing instance of the same mesh, on
    // to its parts; other kinds ignore it. Null for a mesh that is only instanced as a part of
    // another (the default).
    virtual std::unique_ptr<MeshInstance> CreateInstance(int32_t /*leafIndex*/,
                                                         const MeshInstance* /*source*/)
    {
        return nullptr;
    }

    // Sub-meshes: one, named after the mesh, for a plain mesh.
    virtual uint32_t GetSubMeshCount() const { return 1; }
    virtual const char* GetSubMeshName(uint32_t index) const;
    virtual const char* GetSubMeshOwnerName(uint32_t index, const char* ownerName) const;

    // Readies the mesh for drawing after it was read; true when it can be used.
    virtual bool Prepare() { return true; }

    // Bones (none by default)
    virtual uint32_t GetBoneCount() const { return 0; }
    // Dictionary::Key::INVALID past the last bone.
    virtual const Dictionary::Key& GetBoneName(uint32_t index) const;
    virtual Dictionary::Key GetBoneMatrixKey(uint32_t /*index*/) const
    {
        return Dictionary::Key::INVALID;
    }

    // Materials (not owned; none by default)
    virtual uint32_t GetMaterialCount() const { return 0; }
    virtual Material* GetMaterial(uint32_t /*index*/) const { return nullptr; }
    virtual void SetMaterial(uint32_t /*index*/, Material* /*material*/) {}

    // The box around the mesh posed by the bone matrices of the animation buffer; false when
    // the mesh has none to give (the default).
    virtual bool GetBounds(const RunTimeStruct::Buffer& /*animation*/,
                           const MeshInstance* /*instance*/, Math::OBBf& /*out*/) const
    {
        return false;
    }
    virtual uint32_t GetVertexCount() const { return 0; }
    // Sets the report's name and byte count (the bare mesh, its name and its attributes).
    virtual void GetMemoryUsage(MeshMemoryReport& report) const;
};
}  // namespace ra
