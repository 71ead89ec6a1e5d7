#include "shared/network/core/newsinternal.h"

#include "shared/network/core/asyncjobdriver.h"

namespace Net
{
void NewsInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        cacheDriver->RegisterJob(&m_news);
        cacheDriver->RegisterJob(&m_tips);
        cacheDriver->RegisterJob(&m_onlineStats);
    }
}
}  // namespace Net
