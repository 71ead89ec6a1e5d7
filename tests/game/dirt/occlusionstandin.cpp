// Weak stand-ins for the device's occlusion queries, so that the mesh tests and benchmarks link
// before the device has them: no query is made (CreateOcclusionQuery answers null), and a
// query's answer is never in. The device's own definitions take their place once linked.
#include <memory>

#include "engine/prismel/device.h"
#include "engine/prismel/occlusionquery.h"

namespace pm
{
__attribute__((weak)) OcclusionQuery::OcclusionQuery() = default;
__attribute__((weak)) OcclusionQuery::~OcclusionQuery() = default;

__attribute__((weak)) std::unique_ptr<OcclusionQuery> Device::CreateOcclusionQuery()
{
    return nullptr;
}

__attribute__((weak)) bool Device::GetOcclusionQueryResult(OcclusionQuery&, bool& anySamplesPassed)
{
    anySamplesPassed = false;
    return false;
}
}  // namespace pm
