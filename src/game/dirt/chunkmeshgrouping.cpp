#include "game/dirt/chunkmeshgrouping.h"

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
        const uint64_t vertices = static_cast<uint64_t>(current.vertexTotal) + entry.vertices;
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
}  // namespace Dirt
