#pragma once

// The relationship service over Steam. Only the local user's relationships can be known: the
// fetch job fills the local user's cache entry from ISteamFriends (friends, pending requests
// both ways, blocked and ignored users, and the user's groups) and gives up every other
// user's. Between fetches Steam's persona-state callback keeps the friends' online states
// current. Presence is accepted and announced, but nothing is sent to Steam. The add, answer,
// ignore and clear requests are not supported (no job). Main thread: the callback runs inside
// SteamAPI_RunCallbacks, which the network manager's update calls.

#include <cstdint>
#include <memory>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/asyncjob.h"
#include "shared/network/core/cache.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamcacheasyncjob.h"

namespace Net
{
class RelationshipCache;
class RelationshipInternal;

class SteamRelationshipService : public RelationshipService
{
public:
    // The friends lists GetFriendCount walks: blocked, requests both ways, immediate friends,
    // ignored and ignored friends.
    static constexpr int kFriendFlags = k_EFriendFlagBlocked | k_EFriendFlagFriendshipRequested |
                                        k_EFriendFlagImmediate | k_EFriendFlagRequestingFriendship |
                                        k_EFriendFlagIgnored | k_EFriendFlagIgnoredFriend;

    // The friends object whose cache the callback updates; null: the network manager's.
    explicit SteamRelationshipService(RelationshipInternal* relationship = nullptr);
    ~SteamRelationshipService() override;

    OwnedJob CreateGetRelationshipJob(OwnedRequest request) override;
    using RelationshipService::Create_SetPresenceAsync;
    OwnedJob Create_SetPresenceAsync(uint64_t userID, int32_t value) override;
    OwnedJob Create_SetPresenceAsync(uint64_t userID, int32_t value, int32_t extra) override;
    OwnedJob Create_SetPresenceAsync(uint64_t userID, int32_t value, int32_t extra,
                                     int32_t extra2) override;
    // The friends object's cached record of the pair.
    bool GetRelationship(uint64_t ownerID, uint64_t otherID, RelationshipRecord& out) override;
    // The client knows the ranks of the local user's own clans only: another user, or a group
    // the local user is not in, answers false.
    bool GetGroupMembership(uint64_t userID, uint64_t groupID, GroupMembershipRecord& out) override;

    // The relationship status (RelationshipRecord::Status) of a Steam relationship; 0 for
    // none and any value Steam does not name.
    static int32_t StatusOf(EFriendRelationship relationship);
    // The online state of a user: 2 playing this game, 3 another one, else from the persona
    // state (0 offline, 1 online, busy, away or snoozing); -1 unknown. Needs SteamFriends.
    static int32_t OnlineStateOf(CSteamID user);

    // The persona-state callback: a name or relationship change asks for the user's
    // relationships; a status change moves the online state of a friend of the local user.
    void OnPersonaStateChange(const PersonaStateChange_t& change);

private:
    class Callbacks;

    RelationshipInternal* GetRelationshipInternal() const;

    RelationshipInternal* m_relationship;  // not owned; null: the network manager's
    std::unique_ptr<Callbacks> m_callbacks;
};

// Fetches the local user's relationships into the cache: one step, after which the job ends.
// It leaves its keys pending when Steam's friends interface is missing or another such job
// is still running. Its name is the relationship cache's fetch job name.
class SteamGetRelationshipAsync : public SteamCacheAsyncJob
{
public:
    // The request's cache is a RelationshipCache.
    explicit SteamGetRelationshipAsync(CacheFetchRequest& request);

    JobState Process() override;

private:
    RelationshipCache& m_relationships;
};

// Announces the presence (PresenceUpdatedEvent, success) in its one step.
class SteamSetPresenceAsync : public AsyncJob
{
public:
    SteamSetPresenceAsync() : AsyncJob("SteamSetPresenceAsync") {}

    JobState Process() override;
};
}  // namespace Net
