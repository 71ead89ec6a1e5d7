#pragma once

// The account object's caches: user ids by name, user names by id and user statuses. None of
// them is stepped, so none starts a fetch: their entries get values through the store
// operations and through each other (an answered name stores its id and the reverse).

#include <cstdint>
#include <map>
#include <string>

#include "shared/network/core/cache.h"

namespace Net
{
class AccountInterface;
class AccountService;
class RelationshipInternal;
class UserNameCache;

// Keyed by the user name. A name's key is its hash in the low word and, in the high word, how
// many other names with the same hash were asked before it, so that names sharing a hash keep
// their own entries.
class UserIDCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::u16string name;
        uint64_t userID = 0;
    };

    explicit UserIDCache(AccountService* service = nullptr);
    // The cache that an answered id stores its name in; may be null.
    void SetUserNameCache(UserNameCache* names) { m_names = names; }

    // The djb2 hash of the name's lower-cased UTF-8 bytes (5381 for an empty name).
    static uint64_t HashName(const std::u16string& name);
    // The entry of the name, created and queued when missing or stale. Null when the network
    // pool has no room.
    Entry* Find(const std::u16string& name);
    // A known mapping: the name's entry, created without queuing, valid with the id.
    Entry* Store(const std::u16string& name, uint64_t userID);

    // Stores the name in the user name cache and raises GetUserIDEvent.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetUserIDAsync"; }

private:
    // The key of the name, given out on first use.
    uint64_t KeyOf(const std::u16string& name);

    AccountService* m_service;
    UserNameCache* m_names = nullptr;
    std::map<std::string, uint64_t> m_keys;   // lower-cased UTF-8 name -> key
    std::map<uint32_t, uint32_t> m_hashUses;  // hash -> names given a key with it
};

// Keyed by the user id.
class UserNameCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        std::u16string name;
    };

    explicit UserNameCache(AccountService* service = nullptr);
    // The cache that an answered name stores its id in; may be null.
    void SetUserIDCache(UserIDCache* ids) { m_ids = ids; }

    Entry* Find(uint64_t userID) { return static_cast<Entry*>(Cache::Find(userID)); }
    // The user's name when his entry holds a valid one (nothing is fetched); false otherwise.
    bool FindName(uint64_t userID, std::u16string& out);
    // A known mapping: the id's entry, created without queuing, valid with the name.
    Entry* Store(uint64_t userID, const std::u16string& name);

    // Stores the id in the user id cache and raises GetUserNameEvent.
    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetUserNameAsync"; }

private:
    AccountService* m_service;
    UserIDCache* m_ids = nullptr;
};

// Keyed by the user id. An answered status of a friend of the local user moves the friend's
// online state and raises the friend's presence event.
class UserStatusCache : public Cache
{
public:
    class Entry : public CacheEntry
    {
    public:
        using CacheEntry::CacheEntry;

        int32_t status = 0;
    };

    explicit UserStatusCache(AccountService* service = nullptr);
    // Who the local user is and whose friend a user is; either may be null (no friend events).
    void SetOwners(const AccountInterface* account, RelationshipInternal* relationship)
    {
        m_account = account;
        m_relationship = relationship;
    }

    Entry* Find(uint64_t userID) { return static_cast<Entry*>(Cache::Find(userID)); }
    // A known status: the id's entry, created without queuing, valid with the status.
    Entry* Store(uint64_t userID, int32_t status);

    void OnFetchSucceeded(CacheEntry* entry) override;

protected:
    CacheEntry* CreateEntry(uint64_t key) override;
    CacheAsync* CreateFetchJob(CacheKeyMap keys) override;
    const char* GetFetchJobName() const override { return "GetUserIDAsync"; }

private:
    AccountService* m_service;
    const AccountInterface* m_account = nullptr;
    RelationshipInternal* m_relationship = nullptr;
};
}  // namespace Net
