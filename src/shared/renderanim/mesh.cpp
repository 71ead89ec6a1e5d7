#include "shared/renderanim/mesh.h"

#include <cstring>

namespace ra
{
const char* Mesh::GetSubMeshName(uint32_t /*index*/) const
{
    return GetName();
}

const char* Mesh::GetSubMeshOwnerName(uint32_t /*index*/, const char* ownerName) const
{
    return ownerName;
}

void Mesh::GetMemoryUsage(MeshMemoryReport& report) const
{
    report.name = GetName();
    report.bytes = sizeof(Mesh) + std::strlen(GetName()) + 1;
}
}  // namespace ra
