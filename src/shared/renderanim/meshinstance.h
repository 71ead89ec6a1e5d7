#pragma once

// A mesh instance: what one drawn copy of a mesh keeps beyond the shared mesh resource. The
// base is the instance of a single triangle mesh and owns nothing; mesh groups and mesh model
// groups make instances of their own kinds (MeshGroupInstance, MeshInstanceModelGroup).
// Instances are made only by their mesh's CreateInstance and deleted by their owner through
// the virtual destructor. The mesh is not held: it outlives its instances. Main thread, or one
// thread at a time per instance.

#include <cstddef>
#include <cstdint>

namespace ra
{
class Mesh;
class MeshInstance;

// What an instance reports of its memory (not the mesh's report, MeshMemoryReport).
struct MeshInstanceMemoryReport
{
    size_t bytes = 0;
    const MeshInstance* object = nullptr;
};

class MeshInstance
{
public:
    // leafIndex: the index of the instance's first leaf mesh within the whole model instance.
    MeshInstance(Mesh* mesh, int32_t leafIndex) : m_mesh(mesh), m_leafIndex(leafIndex) {}
    virtual ~MeshInstance() = default;
    MeshInstance(const MeshInstance&) = delete;
    MeshInstance& operator=(const MeshInstance&) = delete;

    Mesh* GetMesh() const { return m_mesh; }
    int32_t GetLeafIndex() const { return m_leafIndex; }

    // Fills the record and returns it: the size of a plain instance and this instance.
    virtual MeshInstanceMemoryReport& GetMemoryUsage(MeshInstanceMemoryReport& report) const;

private:
    Mesh* m_mesh;
    int32_t m_leafIndex;
};
}  // namespace ra
