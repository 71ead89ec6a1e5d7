#pragma once

// The network manager's friends object: it owns the relationship cache. Without a platform
// relationship service nobody is a friend and no notification goes out.

#include <cstdint>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/core/relationshipcache.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
class AsyncJobDriver;
class RelationshipService;

class RelationshipInternal : public RelationshipInterface, public NetworkMemoryPool
{
public:
    // The service may be null.
    explicit RelationshipInternal(RelationshipService* service = nullptr) : m_cache(service) {}

    int32_t GetRelationship(uint64_t) const override { return 0; }
    void SendNotification(uint64_t, int32_t, bool) override {}

    // The record of the pair held in the cache, or null; starts no fetch.
    const RelationshipRecord* FindRelationship(uint64_t localID, uint64_t otherID) const
    {
        return m_cache.FindRecord(localID, otherID);
    }
    RelationshipCache& GetRelationshipCache() { return m_cache; }
    // Hands the cache to the driver that steps it (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    RelationshipCache m_cache;
};
}  // namespace Net
