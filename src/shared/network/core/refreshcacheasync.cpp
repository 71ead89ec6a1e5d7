#include "shared/network/core/refreshcacheasync.h"

#include <utility>

namespace Net
{
RefreshCacheAsync::RefreshCacheAsync(std::string name, std::string description,
                                     CacheFetchRequest& request)
    : CacheAsync(std::move(name), request.cache, std::move(request.keys)),
      m_description(std::move(description))
{
}

OwnedJob RefreshCacheAsync::Create(const char* name, const char* description, OwnedRequest request)
{
    auto* fetch = dynamic_cast<CacheFetchRequest*>(request.get());
    if (fetch == nullptr)
    {
        return nullptr;
    }
    return OwnedJob(new RefreshCacheAsync(name, description, *fetch));
}

JobState RefreshCacheAsync::Process()
{
    FinishRemaining(GetKeys(), GetCache());
    return kJobFinished;
}
}  // namespace Net
