#pragma once

// The fetch job of a platform that has nothing to fetch for a cache: in one step it completes
// every entry of its request without data (Cache::OnFetchFinished: an entry that never held an
// answer becomes failed, a valid one stays valid), so that no entry waits for an answer that
// never comes. The plain advertisement and chat services answer their refresh requests with it.
// Main thread.

#include <string>

#include "shared/network/core/cache.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
class RefreshCacheAsync : public CacheAsync
{
public:
    // Takes over the request's keys; `description` says which operation made the job.
    RefreshCacheAsync(std::string name, std::string description, CacheFetchRequest& request);

    // The job for a fetch request, or no job for another kind of request (which goes with the
    // call) or when the network pool is exhausted.
    static OwnedJob Create(const char* name, const char* description, OwnedRequest request);

    JobState Process() override;

    const std::string& GetDescription() const { return m_description; }

private:
    std::string m_description;
};
}  // namespace Net
