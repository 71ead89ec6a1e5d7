/*
 * Supplies the defaults for a plain mesh: its own name for whichever sub-mesh is asked, the owner
 * name handed back unchanged, an invalid bone key and a basic memory count.
 */
#include "shared/renderanim/mesh.h"

#include <cstring>

namespace ra
{
const char* Mesh::GetSubMeshName(uint32_t /*index*/) const
{
    return GetName();
}

const Dictionary::Key& Mesh::GetBoneName(uint32_t /*index*/) const
{
    // Static because the returned reference must outlive the call.
    static const Dictionary::Key invalid = Dictionary::Key::INVALID;
    return invalid;
}

const char* Mesh::GetSubMeshOwnerName(uint32_t /*index*/, const char* ownerName) const
{
    return ownerName;
}

void Mesh::GetMemoryUsage(MeshMemoryReport& report) const
{
    report.name = GetName();
    report.bytes = sizeof(Mesh) + std::strlen(GetName()) + 1 +
                   sizeof(CustomAttribute) * GetCustomAttributes().size();
}
}  // namespace ra
