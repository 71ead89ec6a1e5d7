/*
 * Moves a fetch request's keys into the job's cache base, and recognises such a request by a
 * checked cast.
 */
#include "shared/network/steam/steamcacheasyncjob.h"

namespace Net
{
SteamCacheAsyncJob::SteamCacheAsyncJob(std::string name, CacheFetchRequest& request)
    : CacheAsync(std::move(name), request.cache, std::move(request.keys))
{
}

CacheFetchRequest* SteamCacheAsyncJob::AsFetchRequest(const OwnedRequest& request)
{
    return dynamic_cast<CacheFetchRequest*>(request.get());
}
}  // namespace Net
