/*
 * Holds relationship lists per owner on top of the generic Cache and turns cache activity into
 * listener events. Fetched records reach an Entry, and OnFetchSucceeded then raises the owner's
 * held-back events and the full answer. MarkChanged sets flags without telling anyone; the next
 * Process turns them into one event. CreateEntry makes the Entry objects that the casts from
 * CacheEntry rely on.
 */
#include "shared/network/core/relationshipcache.h"

#include <utility>

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/serviceinterface.h"

namespace Net
{
RelationshipCache::RelationshipCache(RelationshipService* service)
    : Cache("RelationshipCache", 180, 60, 3), m_service(service)
{
}

bool RelationshipCache::AddRelationship(int32_t kind, Entry& entry, uint64_t otherID,
                                        const std::u16string& name)
{
    // The kind indexes a fixed array of lists, so 0 to 5 pass, while -1 and 6 are refused before
    // anything is stored.
    if (kind < 0 || kind >= kKindCount)
    {
        return false;
    }
    RelationshipRecord record;
    record.userId = entry.GetKey();
    record.otherId = otherID;
    record.status = kind;
    record.onlineState = -1;
    record.changed = false;
    // No search for an earlier record: adding the same user twice under one kind leaves two
    // records in the list.
    entry.lists[static_cast<size_t>(kind)].push_back(record);
    if (m_names != nullptr)
    {
        m_names->Store(otherID, name);
    }
    if (m_ids != nullptr)
    {
        m_ids->Store(name, otherID);
    }
    return true;
}

void RelationshipCache::SetOnlineState(uint64_t ownerID, uint64_t otherID, int32_t state)
{
    Entry* entry = Find(ownerID);
    if (entry == nullptr)
    {
        return;
    }
    for (auto& list : entry->lists)
    {
        for (RelationshipRecord& record : list)
        {
            if (record.otherId == otherID)
            {
                record.onlineState = state;
                return;
            }
        }
    }
}

void RelationshipCache::MarkChanged(uint64_t ownerID, uint64_t otherID)
{
    // Looks in the map directly rather than through Find, so marking an unknown owner queues no
    // fetch.
    auto* entry = static_cast<Entry*>(UInt64MapFind(GetEntries(), ownerID));
    if (entry == nullptr)
    {
        return;
    }
    for (auto& list : entry->lists)
    {
        for (RelationshipRecord& record : list)
        {
            if (record.otherId == otherID)
            {
                record.changed = true;
                // Set only beside a matching record, so a request about a user without a record
                // announces nothing.
                m_changed = true;
            }
        }
    }
}

const RelationshipRecord* RelationshipCache::FindRecord(uint64_t ownerID, uint64_t otherID) const
{
    const auto* entry = static_cast<const Entry*>(UInt64MapFind(GetEntries(), ownerID));
    if (entry == nullptr)
    {
        return nullptr;
    }
    for (const auto& list : entry->lists)
    {
        for (const RelationshipRecord& record : list)
        {
            if (record.otherId == otherID)
            {
                return &record;
            }
        }
    }
    return nullptr;
}

void RelationshipCache::QueueEvent(uint64_t ownerID, std::unique_ptr<Event> event)
{
    if (event != nullptr)
    {
        m_queuedEvents[ownerID].push_back(std::move(event));
    }
}

JobState RelationshipCache::Process()
{
    const JobState state = Cache::Process();
    if (m_changed)
    {
        // Cleared before the dispatch: a handler that marks another record sets the flag again and
        // gets its event on the next step.
        m_changed = false;
        ListenerRegistry::Instance().DispatchEvent(RelationshipEvent(kRelationshipEventChanged, 1));
    }
    return state;
}

void RelationshipCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    // The lists are copied before the base class handles the entry and before handlers run. From
    // there on only this copy and its user id are used.
    GetRelationshipEvent answer;
    answer.userId = entry->GetKey();
    for (const auto& list : static_cast<Entry*>(entry)->lists)
    {
        answer.relationships.insert(answer.relationships.end(), list.begin(), list.end());
    }
    Cache::OnFetchSucceeded(entry);
    if (const auto queued = m_queuedEvents.find(answer.userId); queued != m_queuedEvents.end())
    {
        // Taken out first: a handler may queue again.
        const std::vector<std::unique_ptr<Event>> events = std::move(queued->second);
        m_queuedEvents.erase(queued);
        for (const auto& event : events)
        {
            ListenerRegistry::Instance().DispatchEvent(*event);
        }
    }
    ListenerRegistry::Instance().DispatchEvent(answer);
}

CacheEntry* RelationshipCache::CreateEntry(uint64_t key)
{
    // The type must stay Entry, because Find, MarkChanged, FindRecord and OnFetchSucceeded cast to
    // it without a check.
    return new Entry(key);
}

CacheAsync* RelationshipCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &RelationshipService::CreateGetRelationshipJob, *this,
                           std::move(keys));
}
}  // namespace Net
