#pragma once

// The network manager's friends object. It answers who is whose friend, who asked whom, who
// is ignored and who is online from its relationship cache, and asks the platform's
// relationship service to add, answer, ignore and clear relationships and to publish the
// player's presence. While the account is not connected nothing is asked: the request's
// event goes to the listeners at once, not sent. Without a platform relationship service
// nobody is a friend and no request goes out. Main thread.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/core/networkmemorypool.h"
#include "shared/network/core/relationshipcache.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"

namespace Net
{
class AccountInterface;
class AsyncJobDriver;

class RelationshipInternal : public RelationshipInterface, public NetworkMemoryPool
{
public:
    // Any may be null: without an account nobody is signed in or connected; without a job
    // driver the service's jobs are dropped.
    explicit RelationshipInternal(RelationshipService* service = nullptr,
                                  AccountInterface* account = nullptr,
                                  AsyncJobDriver* jobDriver = nullptr);

    // The HUD's questions about the local user.
    int32_t GetRelationship(uint64_t userID) const override;
    // kNotifyFriendship adds the user as a friend; other kinds send nothing.
    void SendNotification(uint64_t userID, int32_t kind, bool flag) override;

    // The relationships, from the cache (a look-up queues a fetch of a missing or stale
    // entry). GetAllRelationships needs a signed-in, connected profile; the one-status forms
    // answer true for any status 1 to 4, cached or not.
    bool GetAllRelationships(int32_t profileIndex, std::vector<RelationshipRecord>& out) override;
    bool GetRelationships(int32_t profileIndex, int32_t status,
                          std::vector<RelationshipRecord>& out) override;
    bool GetRelationshipsOfUser(uint64_t userID, int32_t status,
                                std::vector<RelationshipRecord>& out) override;
    // Asks the relationship service's look-up.
    bool FindRelationship(uint64_t userID, uint64_t otherID, RelationshipRecord& out) override;
    bool GetOnlineState(uint64_t userID, uint64_t otherID, int32_t& out) override;
    // Asks the relationship service; false without one.
    bool GetGroupMembership(uint64_t userID, uint64_t groupID, GroupMembershipRecord& out) override;

    // The requests; only profile 0 makes them, and never about user 0. Adding a user whose
    // record has status 2 accepts instead. The answering requests mark the pair's records
    // changed, which the cache announces on its next step.
    void AddFriendByName(int32_t profileIndex, const std::u16string& name) override;
    void AddFriend(int32_t profileIndex, uint64_t friendID) override;
    void AcceptFriend(int32_t profileIndex, uint64_t friendID) override;
    void DeclineFriend(int32_t profileIndex, uint64_t friendID) override;
    void IgnoreUser(int32_t profileIndex, uint64_t userID) override;
    void ClearRelationship(int32_t profileIndex, uint64_t userID) override;
    // Asks for a presence job when the profile is signed in online and connected.
    bool SetPresence(int32_t profileIndex, int32_t value) override;

    // The relationship service's look-up: the first record about `otherID` in the user's
    // answered entry, lists in status order. Without one (or not connected) `out` becomes the
    // pair with status 0 and the answer is false; either id 0 leaves `out` untouched.
    bool FindRelationshipRecord(uint64_t userID, uint64_t otherID, RelationshipRecord& out);
    // The cached record of the pair, or null; starts no fetch.
    const RelationshipRecord* FindCachedRelationship(uint64_t userID, uint64_t otherID) const
    {
        return m_cache.FindRecord(userID, otherID);
    }
    RelationshipCache& GetRelationshipCache() { return m_cache; }
    // Hands the cache to the driver that steps it (not owned); null does nothing.
    void RegisterCaches(AsyncJobDriver* cacheDriver);

private:
    enum class Request
    {
        kAccept,
        kDecline,
        kIgnore,
        kClear,
    };

    // The user id of the profile (0 when it has none) and whether one is selected after a
    // login.
    bool GetProfileUser(int32_t profileIndex, uint64_t& userID, bool* offline = nullptr) const;
    bool IsConnected() const;
    std::u16string NameOf(uint64_t userID) const;
    // Hands the job to the job driver (null does nothing).
    void StartJob(OwnedJob job);
    void SendRequest(Request request, int32_t profileIndex, uint64_t otherID);
    void CopyList(uint64_t userID, int32_t status, std::vector<RelationshipRecord>& out);

    RelationshipService* m_service;  // the service set's; not owned
    AccountInterface* m_account;     // not owned
    AsyncJobDriver* m_jobDriver;     // not owned
    RelationshipCache m_cache;
};
}  // namespace Net
