#include "shared/network/core/relationshipinternal.h"

#include "shared/network/core/asyncjobdriver.h"

namespace Net
{
void RelationshipInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        cacheDriver->RegisterJob(&m_cache);
    }
}
}  // namespace Net
