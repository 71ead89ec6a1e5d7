/*
 * Splits an ordered list of mesh entries into runs that share one mesh, and opens the locked
 * buffers such a mesh is filled through. GroupMeshEntries works on sizes alone and touches no
 * device. OpenMeshBuffers makes and locks both sets from the totals it is given; after it returns
 * true the caller has to fill and unlock them.
 */
#include "game/dirt/chunkmeshgrouping.h"

#include <cstdio>

#include "engine/debug/trace.h"
#include "engine/prismel/device.h"
#include "engine/prismel/indexbuffer.h"
#include "engine/prismel/vertexbuffer.h"

namespace Dirt
{
std::vector<MeshEntryGroup> GroupMeshEntries(const std::vector<MeshEntrySize>& entries,
                                             const MeshGroupLimits& limits)
{
    std::vector<MeshEntryGroup> groups;
    MeshEntryGroup current;
    for (uint32_t i = 0; i < static_cast<uint32_t>(entries.size()); ++i)
    {
        const MeshEntrySize& entry = entries[i];
        // Summed in 64 bits, so a huge entry cannot wrap round and appear to fit.
        const uint64_t vertices = static_cast<uint64_t>(current.vertexTotal) + entry.vertices;
        // A group of 60000 vertices takes a like entry of 5000, as 65000 is within 65535; now
        // above 64000, it takes no more.
        const bool joins = current.count > 0 && entry.sameLookAsPrevious &&
                           current.vertexTotal <= MeshGroupLimits::kJoinTotal &&
                           current.indexTotal <= MeshGroupLimits::kJoinTotal &&
                           current.count < limits.maxEntries &&
                           vertices <= MeshGroupLimits::kMaxVertices;
        if (!joins)
        {
            if (current.count > 0)
            {
                groups.push_back(current);
            }
            current = MeshEntryGroup{i, 0, 0, 0};
        }
        ++current.count;
        current.vertexTotal += entry.vertices;
        current.indexTotal += entry.indices;
    }
    if (current.count > 0)
    {
        groups.push_back(current);
    }
    return groups;
}

bool OpenMeshBuffers(pm::Device* device, const std::vector<pm::VertexElement>& format,
                     const char* kind, uint32_t entries, uint32_t vertexTotal, uint32_t indexTotal,
                     MeshBuffers buffers, pm::Texture::LockResult& vertices,
                     pm::Texture::LockResult& indices)
{
    char description[96];
    std::snprintf(description, sizeof(description), "entries(%d) verts(%d), indices(%d)",
                  static_cast<int32_t>(entries), static_cast<int32_t>(vertexTotal),
                  static_cast<int32_t>(indexTotal));
    // MeshBuffers holds references, so this and the sets below land in the caller's own members
    // although the struct is passed by value.
    buffers.description = description;
    if (device == nullptr || vertexTotal == 0 || indexTotal == 0)
    {
        return false;
    }
    // The limit is 65536 vertices, numbered 0 to 65535.
    if (vertexTotal > MeshGroupLimits::kMaxVertices + 1)
    {
        // An entry too large for 16-bit indices: left undrawn rather than drawn wrong.
        dbTracef("RENDERING -- %s mesh of %u vertices not built: 16-bit indices reach 65536", kind,
                 vertexTotal);
        return false;
    }
    buffers.vertexSet = device->CreateVertexBuffer(format, static_cast<int32_t>(vertexTotal));
    buffers.indexSet = device->CreateIndexBuffer(static_cast<int32_t>(indexTotal));
    const bool locked =
        buffers.vertexSet && buffers.indexSet && buffers.vertexSet->LockAll(vertices);
    if (!locked || !buffers.indexSet->Lock(indices))
    {
        // Only the index lock failed here, so the vertex lock is undone before its set is
        // released.
        if (locked)
        {
            buffers.vertexSet->Unlock();
        }
        dbTracef("RENDERING -- %s mesh: no vertex or index set of %u vertices, %u indices", kind,
                 vertexTotal, indexTotal);
        buffers.vertexSet.reset();
        buffers.indexSet.reset();
        return false;
    }
    return true;
}
}  // namespace Dirt
