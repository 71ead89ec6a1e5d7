/*
 * Fits the base cache to the automatch maps: its times, its entry, its fetch job and the event
 * that follows an answer.
 */
#include "shared/network/core/automatchmapcache.h"

#include <utility>

#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
AutomatchMapCache::AutomatchMapCache(AutomatchService* service)
    : Cache("AutomatchMapCache", 7200, 60, 3), m_service(service)
{
}

void AutomatchMapCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    // The base completes the entry first, so a listener that reads the cache during the event
    // finds it valid and no longer pending.
    Cache::OnFetchSucceeded(entry);
    ListenerRegistry::Instance().DispatchEvent(
        GetAutomatchMapsEvent(static_cast<Entry*>(entry)->maps));
}

CacheEntry* AutomatchMapCache::CreateEntry(uint64_t)
{
    return new Entry(0);
}

CacheAsync* AutomatchMapCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &AutomatchService::CreateGetAutomatchMapsJob, *this,
                           std::move(keys));
}
}  // namespace Net
