#pragma once

// The relationship object's cache: for each local user, six relationship lists by kind (3 is a
// friend). Stepped by the network manager's cache driver. It also carries a changed flag that
// its next step announces, and events held back until an owner's relationships arrive.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/cache.h"
#include "shared/network/core/relationshipevents.h"

namespace Net
{
class Event;
class RelationshipService;
class UserIDCache;
class UserNameCache;

class RelationshipCache : public Cache
{
public:
    static constexpr int32_t kKindCount = 6;
    using Lists = std::array<std::vector<RelationshipRecord>, kKindCount>;

    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        Lists lists;  // index = relationship kind
    };

    explicit RelationshipCache(RelationshipService* service = nullptr);
    // The account caches that learn the names of added relationships; either may be null.
    void SetAccountCaches(UserNameCache* names, UserIDCache* ids)
    {
        m_names = names;
        m_ids = ids;
    }

    Entry* Find(uint64_t ownerID) { return static_cast<Entry*>(Cache::Find(ownerID)); }
    // Appends a record of the kind (0 to 5) about `otherID` to the entry, online state unknown,
    // and stores the pair (otherID, name) in the account caches. False for a kind out of range.
    bool AddRelationship(int32_t kind, Entry& entry, uint64_t otherID, const std::u16string& name);
    // Finds the owner's entry (queuing an unknown owner), then sets the online state of the
    // first record about `otherID`, lists in kind order.
    void SetOnlineState(uint64_t ownerID, uint64_t otherID, int32_t state);
    // Flags every record about `otherID` of a known owner as changed; the cache's next step
    // then raises one change event.
    void MarkChanged(uint64_t ownerID, uint64_t otherID);
    // The first record about `otherID` of a known owner, lists in kind order; null when none.
    // Queues nothing.
    const RelationshipRecord* FindRecord(uint64_t ownerID, uint64_t otherID) const;
    // Holds the event back until the owner's relationships next arrive.
    void QueueEvent(uint64_t ownerID, std::unique_ptr<Event> event);
    bool IsChanged() const { return m_changed; }

    // The framework step, then the change event when a record changed since the last one.
    JobState Process() override;
    // Delivers the owner's held-back events, then raises GetRelationshipEvent.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetRelationshipAsync"; }

private:
    RelationshipService* m_service;
    UserNameCache* m_names = nullptr;
    UserIDCache* m_ids = nullptr;
    bool m_changed = false;
    std::map<uint64_t, std::vector<std::unique_ptr<Event>>> m_queuedEvents;  // by owner id
};
}  // namespace Net
