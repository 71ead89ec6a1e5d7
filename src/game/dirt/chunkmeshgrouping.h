#pragma once

// How the splat and strip chunk meshes batch their entries: entries in stacking order are
// walked and neighbours that share their textures go into one mesh (one vertex and one 16-bit
// index set, one draw) while the mesh is small enough. Both kinds of chunk mesh group with
// this routine.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/prismel/texture.h"

namespace pm
{
class Device;
class IndexBuffer;
class VertexBuffer;
struct VertexElement;
}  // namespace pm

namespace Dirt
{
// One entry as the grouping sees it.
struct MeshEntrySize
{
    uint32_t vertices = 0;
    uint32_t indices = 0;
    bool sameLookAsPrevious = false;  // the textures (and signs) of the entry before it
};

// A run of entries that becomes one mesh.
struct MeshEntryGroup
{
    uint32_t first = 0;  // index of its first entry
    uint32_t count = 0;
    uint32_t vertexTotal = 0;
    uint32_t indexTotal = 0;
};

struct MeshGroupLimits
{
    // An entry joins while the group's totals are still at most these.
    static constexpr uint32_t kJoinTotal = 64000;
    // A group never takes an entry that would carry its vertices past the 16-bit index range.
    static constexpr uint32_t kMaxVertices = 65535;
    uint32_t maxEntries = UINT32_MAX;  // splats: the shader's per-splat array size
};

// The groups of the entries in order: an entry joins the current group when it looks like the
// entry before it, the group's vertex and index totals are both at most kJoinTotal, the group
// holds fewer than maxEntries entries and the vertex total stays within kMaxVertices;
// otherwise it starts a new group. An entry of more than kMaxVertices vertices is a group of
// its own (which no 16-bit index set can draw).
std::vector<MeshEntryGroup> GroupMeshEntries(const std::vector<MeshEntrySize>& entries,
                                             const MeshGroupLimits& limits);

// The buffers of one built mesh, as both kinds keep them.
struct MeshBuffers
{
    std::unique_ptr<pm::VertexBuffer>& vertexSet;
    std::unique_ptr<pm::IndexBuffer>& indexSet;
    std::string& description;  // "entries(%d) verts(%d), indices(%d)"
};

// Sets the mesh's description, then makes its vertex set of the format and its 16-bit index
// set on the device and locks both for filling. False, with both sets reset, when there is no
// device, the mesh is empty, it has more vertices than 16-bit indices reach, or a set cannot be
// made or locked (the last two traced with `kind`, "Splat" or "Strip").
bool OpenMeshBuffers(pm::Device* device, const std::vector<pm::VertexElement>& format,
                     const char* kind, uint32_t entries, uint32_t vertexTotal, uint32_t indexTotal,
                     MeshBuffers buffers, pm::Texture::LockResult& vertices,
                     pm::Texture::LockResult& indices);
}  // namespace Dirt
