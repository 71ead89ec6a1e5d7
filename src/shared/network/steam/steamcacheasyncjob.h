#pragma once

// The base of the Steam jobs that answer a cache's fetch request: the job's name and the keys
// of the request (CacheAsync), taken from the request a service operation was handed. The set
// of keys goes with the job; keys the job has not answered when it ends are completed without
// data (Finish). Main thread.

#include <memory>
#include <string>
#include <utility>

#include "shared/network/core/cache.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
class SteamCacheAsyncJob : public CacheAsync
{
public:
    SteamCacheAsyncJob(std::string name, CacheFetchRequest& request);
    ~SteamCacheAsyncJob() override = default;

    // The fetch request `request` is, or null for another request (or none).
    static CacheFetchRequest* AsFetchRequest(const OwnedRequest& request);

    // A new job of type Job made from the fetch request (Job's constructor takes the request
    // first, then `arguments`); no job for another kind of request. The request is consumed.
    template <class Job, class... Arguments>
    static OwnedJob CreateFor(OwnedRequest request, Arguments&&... arguments)
    {
        CacheFetchRequest* fetch = AsFetchRequest(request);
        if (fetch == nullptr)
        {
            return nullptr;
        }
        return OwnedJob(new Job(*fetch, std::forward<Arguments>(arguments)...));
    }

protected:
    // Completes every key still held without data (the cache decides what that means).
    void Finish() { FinishRemaining(GetKeys(), GetCache()); }
};
}  // namespace Net
