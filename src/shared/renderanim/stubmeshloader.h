#pragma once

// The mesh registry's loader for one mesh family, forwarding to the family's chunk reader and
// writer. X names them: X::Object (the concrete mesh class, the only one it saves),
// X::kChunkId (the inner chunk id), and the static X::Load (reader, bag) and
// X::Save (writer, object).

#include <cstdint>
#include <memory>
#include <typeinfo>

#include "shared/renderanim/renderanim.h"

namespace ra
{
template <class X>
class StubMeshLoader : public MeshLoaderRegistry::Loader
{
public:
    uint32_t GetChunkId() const override { return X::kChunkId; }
    bool CanSave(const Mesh& object) const override
    {
        return typeid(object) == typeid(typename X::Object);
    }
    std::unique_ptr<Mesh> Load(fs::Chunky& reader, ObjectBag& bag) override
    {
        return X::Load(reader, bag);
    }
    void Save(fs::Chunky& writer, const Mesh& object) override
    {
        X::Save(writer, static_cast<const typename X::Object&>(object));
    }
};

// Registers the loaders of the four mesh families with the mesh registry, in this order:
// triangle meshes, mesh groups, mesh models, mesh model groups.
void RegisterMeshLoaders();
}  // namespace ra
