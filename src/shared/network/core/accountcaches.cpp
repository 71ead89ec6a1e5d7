/*
 * Caches account answers three ways: name to user ID, user ID to name, and user ID to status. When
 * a fetch succeeds, the two name caches mark the entry, store the pair in the opposite cache if
 * one is linked, and dispatch an event. Their Store methods do neither of the last two steps,
 * which keeps the caches from calling each other without end. A status answer is compared with the
 * state held for a friend and raises an event only when that state changes.
 */
#include "shared/network/core/accountcaches.h"

#include <cctype>

#include "engine/base/stringhelpers.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/relationshipcache.h"
#include "shared/network/core/relationshipevents.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
namespace
{
// The name as HashName reads it: UTF-8, each byte lower-cased.
std::string FoldName(const std::u16string& name)
{
    std::string bytes = ast::WideToUtf8String(name);
    for (char& c : bytes)
    {
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which UTF-8 bytes above 0x7F would be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return bytes;
}

// Account caches: 2 hours valid, a minute before a retry, 3 seconds between fetches.
constexpr int64_t kAccountLifetime = 7200;
constexpr int64_t kAccountRetry = 60;
constexpr int64_t kAccountInterval = 3;
}  // namespace

UserIDCache::UserIDCache(AccountService* service)
    : Cache("UserIDCache", kAccountLifetime, kAccountRetry, kAccountInterval), m_service(service)
{
}

// Multiplies by 33 and adds each byte, wrapping at 32 bits: "A" and "a" both give 5381 * 33 + 97 =
// 177670, and an empty name gives 5381. Bytes above 0x7F are added as negative numbers, 0xC3 as
// -61, and the explicit signed cast keeps that so where char is unsigned.
uint64_t UserIDCache::HashName(const std::u16string& name)
{
    uint32_t h = 5381;
    for (const char c : FoldName(name))
    {
        if (c == '\0')
        {
            break;
        }
        h = h * 33 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    }
    return h;
}

// Two names can share a hash, so the upper half of the key counts the earlier names that had it.
// The first name with hash 177670 gets that number as its key, the second 4294967296 + 177670.
// Keys thus depend on the order in which names arrive and mean nothing outside this cache.
uint64_t UserIDCache::KeyOf(const std::u16string& name)
{
    std::string folded = FoldName(name);
    if (const auto found = m_keys.find(folded); found != m_keys.end())
    {
        return found->second;
    }
    const auto hash = static_cast<uint32_t>(HashName(name));
    const uint64_t key = (static_cast<uint64_t>(m_hashUses[hash]++) << 32) | hash;
    m_keys.emplace(std::move(folded), key);
    return key;
}

UserIDCache::Entry* UserIDCache::Find(const std::u16string& name)
{
    auto* entry = static_cast<Entry*>(Cache::Find(KeyOf(name)));
    // A key cannot be turned back into a name, so the entry keeps the name as first asked for;
    // OnFetchSucceeded reads it from there.
    if (entry != nullptr && entry->name.empty())
    {
        entry->name = name;
    }
    return entry;
}

UserIDCache::Entry* UserIDCache::Store(const std::u16string& name, uint64_t userID)
{
    auto* entry = static_cast<Entry*>(Insert(KeyOf(name)));
    if (entry != nullptr)
    {
        entry->userID = userID;
        entry->name = name;
        // The call names the base class on purpose: the override would store into the linked name
        // cache and dispatch an event.
        Cache::OnFetchSucceeded(entry);
    }
    return entry;
}

void UserIDCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Cache::OnFetchSucceeded(entry);
    const auto& answered = *static_cast<Entry*>(entry);
    if (m_names != nullptr)
    {
        m_names->Store(answered.userID, answered.name);
    }
    ListenerRegistry::Instance().DispatchEvent(GetUserIDEvent(answered.name, answered.userID));
}

// The casts from CacheEntry to Entry in this class rely on entries being created with this type.
CacheEntry* UserIDCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

CacheAsync* UserIDCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &AccountService::CreateGetUserIDJob, *this, std::move(keys));
}

UserNameCache::UserNameCache(AccountService* service)
    : Cache("UserNameCache", kAccountLifetime, kAccountRetry, kAccountInterval), m_service(service)
{
}

// Answers only from a valid entry. On false, out is left unchanged.
bool UserNameCache::FindName(uint64_t userID, std::u16string& out)
{
    const Entry* entry = Find(userID);
    if (entry == nullptr || entry->GetState() != kCacheStateValid)
    {
        return false;
    }
    out = entry->name;
    return true;
}

UserNameCache::Entry* UserNameCache::Store(uint64_t userID, const std::u16string& name)
{
    auto* entry = static_cast<Entry*>(Insert(userID));
    if (entry != nullptr)
    {
        entry->name = name;
        Cache::OnFetchSucceeded(entry);
    }
    return entry;
}

void UserNameCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    Cache::OnFetchSucceeded(entry);
    const auto& answered = *static_cast<Entry*>(entry);
    if (m_ids != nullptr)
    {
        m_ids->Store(answered.name, answered.GetKey());
    }
    ListenerRegistry::Instance().DispatchEvent(GetUserNameEvent(answered.GetKey(), answered.name));
}

CacheEntry* UserNameCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

CacheAsync* UserNameCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &AccountService::CreateGetUserNameJob, *this,
                           std::move(keys));
}

UserStatusCache::UserStatusCache(AccountService* service)
    : Cache("UserStatusCache", 60, 60, 3), m_service(service)
{
}

UserStatusCache::Entry* UserStatusCache::Store(uint64_t userID, int32_t status)
{
    auto* entry = static_cast<Entry*>(Insert(userID));
    if (entry != nullptr)
    {
        entry->status = status;
        Cache::OnFetchSucceeded(entry);
    }
    return entry;
}

void UserStatusCache::OnFetchSucceeded(CacheEntry* entry)
{
    if (entry == nullptr)
    {
        return;
    }
    auto* answered = static_cast<Entry*>(entry);
    // The status is stored before the checks below, so it is kept for users who are not friends
    // and when no local user is found.
    Store(answered->GetKey(), answered->status);
    ProfileInfo local;
    if (m_account == nullptr || m_relationship == nullptr || !m_account->GetLocalUser(0, local))
    {
        return;
    }
    const uint64_t userID = answered->GetKey();
    const RelationshipRecord* record = m_relationship->FindCachedRelationship(local.userID, userID);
    if (record == nullptr || record->status != RelationshipRecord::kFriend)
    {
        return;
    }
    RelationshipCache& relationships = m_relationship->GetRelationshipCache();
    // The two numbers run opposite ways: an answered status of 0 means online and 1 offline, while
    // onlineState is 0 for offline. A friend held at 0 who answers 0 is set to 1 and announced;
    // the same answer again matches neither branch. The state is set before the event, so
    // listeners that read it see the new value.
    if (record->onlineState == 0 && answered->status == 0)
    {
        relationships.SetOnlineState(local.userID, userID, 1);
        ListenerRegistry::Instance().DispatchEvent(FriendOnlineReceivedEvent(userID));
    }
    else if (record->onlineState != 0 && answered->status == 1)
    {
        relationships.SetOnlineState(local.userID, userID, 0);
        ListenerRegistry::Instance().DispatchEvent(FriendOfflineReceivedEvent(userID));
    }
}

CacheEntry* UserStatusCache::CreateEntry(uint64_t key)
{
    return new Entry(key);
}

CacheAsync* UserStatusCache::CreateFetchJob(CacheKeyMap keys)
{
    return RequestFetchJob(m_service, &AccountService::CreateGetUserStatusJob, *this,
                           std::move(keys));
}
}  // namespace Net
