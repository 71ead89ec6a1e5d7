/*
 * Reports a plain instance's own size and address, without the mesh's memory.
 */
#include "shared/renderanim/meshinstance.h"

namespace ra
{
MeshInstanceMemoryReport& MeshInstance::GetMemoryUsage(MeshInstanceMemoryReport& report) const
{
    report.bytes = sizeof(MeshInstance);
    report.object = this;
    return report;
}
}  // namespace ra
