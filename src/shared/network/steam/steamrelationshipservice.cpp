/*
 * Keeps the local user's Steam relationships in the relationship cache. A fetch request becomes a
 * one-step job that rebuilds the local user's entry from the friends and clan lists, while
 * persona-state callbacks ask the cache for the changed user or move a single friend's online
 * state. Both paths translate Steam's values with the same static functions, and both trace a
 * friend only when that friend's state turns into playing this game. Clan ranks are asked from
 * Steam directly, and presence requests end in an event alone.
 */
#include "shared/network/steam/steamrelationshipservice.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/utf.h"
#include "engine/debug/trace.h"
#include "kits/steam/steamfriends.h"
#include "kits/steam/steamuser.h"
#include "kits/steam/steamutils.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/relationshipcache.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// The persona changes that ask for the user's relationships again, and those that move an
// online state.
constexpr int32_t kRefetchChanges =
    k_EPersonaChangeName | k_EPersonaChangeRelationshipChanged | k_EPersonaChangeNameFirstSet;
// One change can carry bits of both masks, so they are tested separately and both actions may
// follow from a single callback.
constexpr int32_t kStatusChanges = k_EPersonaChangeStatus | k_EPersonaChangeComeOnline |
                                   k_EPersonaChangeGoneOffline | k_EPersonaChangeGamePlayed;
// The online state of a friend playing this game.
constexpr int32_t kOnlineInThisGame = 2;

// The trace of a friend whose online state became "playing this game".
void TraceSeenInThisGame(const std::u16string& name)
{
    dbTracef("NET -- Online: friend %s seen online in this game", base::Utf16ToUtf8(name).c_str());
}
}  // namespace

// Ties the Steam callback to the life of the service: CCallback registers when it is constructed
// and unregisters when it is destroyed. The service owns this object, so no persona change reaches
// a service that is gone.
class SteamRelationshipService::Callbacks
{
public:
    explicit Callbacks(SteamRelationshipService* service)
        : m_service(service), m_personaStateChange(this, &Callbacks::OnPersonaStateChange)
    {
    }

private:
    void OnPersonaStateChange(PersonaStateChange_t* change)
    {
        m_service->OnPersonaStateChange(*change);
    }

    SteamRelationshipService* m_service;
    // Declared after m_service, so the pointer is set before the callback is registered.
    CCallback<Callbacks, PersonaStateChange_t> m_personaStateChange;
};

SteamRelationshipService::SteamRelationshipService(RelationshipInternal* relationship)
    : m_relationship(relationship), m_callbacks(std::make_unique<Callbacks>(this))
{
}

// Defined here because unique_ptr needs the complete Callbacks type to delete it, and the header
// only declares that type.
SteamRelationshipService::~SteamRelationshipService() = default;

// The object given to the constructor wins. Without one the manager is asked anew at each call,
// and the answer is null while there is no manager, so callers must test it.
RelationshipInternal* SteamRelationshipService::GetRelationshipInternal() const
{
    if (m_relationship != nullptr)
    {
        return m_relationship;
    }
    NetworkManagerInternal* manager = NetworkManagerInternal::Get();
    return manager != nullptr ? manager->GetRelationship() : nullptr;
}

// Several Steam values fold into one: blocked, ignored and ignored friend all give kIgnored. The
// fetch job leaves out a user whose answer is kNone.
int32_t SteamRelationshipService::StatusOf(EFriendRelationship relationship)
{
    switch (relationship)
    {
        case k_EFriendRelationshipRequestRecipient:
            return RelationshipRecord::kRequestReceived;
        case k_EFriendRelationshipRequestInitiator:
            return RelationshipRecord::kRequestSent;
        case k_EFriendRelationshipFriend:
            return RelationshipRecord::kFriend;
        case k_EFriendRelationshipBlocked:
        case k_EFriendRelationshipIgnored:
        case k_EFriendRelationshipIgnoredFriend:
            return RelationshipRecord::kIgnored;
        default:
            return RelationshipRecord::kNone;
    }
}

// The game is looked at before the persona state: a friend who is away but has this game running
// gives 2, not 1. Both callers treat -1 as no news and do not store it.
int32_t SteamRelationshipService::OnlineStateOf(CSteamID user)
{
    ISteamFriends* friends = SteamFriends();
    if (friends == nullptr)
    {
        return -1;
    }
    AppId_t appID = 0;
    FriendGameInfo_t game;
    // A Steam game ID keeps the app ID in its low 24 bits and the type and mod above them, so only
    // a value that fits in 24 bits is a plain app. A larger one, such as a mod, leaves appID at 0
    // and the persona state decides.
    if (friends->GetFriendGamePlayed(user, &game) && game.m_gameID <= 0xFFFFFFu)
    {
        appID = game.m_gameID;
    }
    if (appID != 0)
    {
        if (ISteamUtils* utils = SteamUtils())
        {
            return appID == utils->GetAppID() ? 2 : 3;
        }
    }
    switch (friends->GetFriendPersonaState(user))
    {
        case k_EPersonaStateOffline:
            return 0;
        case k_EPersonaStateOnline:
        case k_EPersonaStateBusy:
        case k_EPersonaStateAway:
        case k_EPersonaStateSnooze:
            return 1;
        default:
            return -1;
    }
}

OwnedJob SteamRelationshipService::CreateGetRelationshipJob(OwnedRequest request)
{
    const CacheFetchRequest* fetch = SteamCacheAsyncJob::AsFetchRequest(request);
    // The job's constructor casts the cache to RelationshipCache without a check, so its type is
    // tested here. Any other request gets no job.
    if (fetch == nullptr || dynamic_cast<RelationshipCache*>(&fetch->cache) == nullptr)
    {
        return nullptr;
    }
    return SteamCacheAsyncJob::CreateFor<SteamGetRelationshipAsync>(std::move(request));
}

// The three overloads make the same job. Their arguments are unnamed because the job takes none of
// them.
OwnedJob SteamRelationshipService::Create_SetPresenceAsync(uint64_t, int32_t)
{
    return std::make_unique<SteamSetPresenceAsync>();
}

OwnedJob SteamRelationshipService::Create_SetPresenceAsync(uint64_t, int32_t, int32_t)
{
    return std::make_unique<SteamSetPresenceAsync>();
}

OwnedJob SteamRelationshipService::Create_SetPresenceAsync(uint64_t, int32_t, int32_t, int32_t)
{
    return std::make_unique<SteamSetPresenceAsync>();
}

bool SteamRelationshipService::GetRelationship(uint64_t ownerID, uint64_t otherID,
                                               RelationshipRecord& out)
{
    RelationshipInternal* relationship = GetRelationshipInternal();
    return relationship != nullptr && relationship->FindRelationshipRecord(ownerID, otherID, out);
}

bool SteamRelationshipService::GetGroupMembership(uint64_t userID, uint64_t groupID,
                                                  GroupMembershipRecord& out)
{
    ISteamFriends* friends = SteamFriends();
    uint32_t rank = 0;
    // The order matters: Steam is asked for a rank only once the interface exists and userID is
    // the local user. On false, out is left as it was.
    if (friends == nullptr || !SteamService::IsLocalSteamID(CSteamID(userID)) ||
        !friends->GetClanMemberRank(CSteamID(groupID), &rank))
    {
        return false;
    }
    out = {userID, groupID, rank};
    return true;
}

void SteamRelationshipService::OnPersonaStateChange(const PersonaStateChange_t& change)
{
    RelationshipInternal* relationship = GetRelationshipInternal();
    if (SteamFriends() == nullptr || relationship == nullptr)
    {
        return;
    }
    if ((change.m_nChangeFlags & kRefetchChanges) != 0)
    {
        relationship->GetRelationshipCache().Find(change.m_ulSteamID);
    }
    if ((change.m_nChangeFlags & kStatusChanges) == 0)
    {
        return;
    }
    const int32_t state = OnlineStateOf(CSteamID(change.m_ulSteamID));
    if (state == -1)
    {
        return;
    }
    const uint64_t localID = SteamService::GetLocalSteamID().ToUint64();
    // This record is read before SetOnlineState runs, so it still holds the old state that the
    // trace test compares with. A user who is not a cached friend of the local user is left alone.
    RelationshipRecord record;
    if (GetRelationship(localID, change.m_ulSteamID, record) &&
        record.status == RelationshipRecord::kFriend)
    {
        // A stored 1 followed by a 2 is traced; a stored 2 followed by another 2 is not.
        if (state == kOnlineInThisGame && record.onlineState != kOnlineInThisGame)
        {
            std::u16string name;
            SteamService::PersonaNameToWide(
                name, SteamFriends()->GetFriendPersonaName(CSteamID(change.m_ulSteamID)),
                CSteamID(change.m_ulSteamID));
            TraceSeenInThisGame(name);
        }
        relationship->GetRelationshipCache().SetOnlineState(localID, change.m_ulSteamID, state);
    }
}

// ---------------------------------------------------------------------------------------------

SteamGetRelationshipAsync::SteamGetRelationshipAsync(CacheFetchRequest& request)
    : SteamCacheAsyncJob("GetRelationshipAsync", request),
      m_relationships(static_cast<RelationshipCache&>(request.cache))
{
}

// Rebuilds the entry instead of merging into it, so a friend who was removed disappears simply
// because Steam no longer lists them.
JobState SteamGetRelationshipAsync::Process()
{
    ISteamFriends* friends = SteamFriends();
    if (friends == nullptr ||
        (GetDriver() != nullptr && GetDriver()->IsJobRunning(GetName().c_str(), this)))
    {
        return kJobFinished;
    }
    // Only the local user's entry can be answered; every other one is given up.
    const uint64_t localID = SteamService::GetLocalSteamID().ToUint64();
    RelationshipCache::Entry* kept = nullptr;
    // The keys are moved out and the job's map is then cleared, because a moved-from map has no
    // promised content. From here on each entry has to be answered through the cache.
    const CacheKeyMap keys = std::move(GetKeys());
    GetKeys().clear();
    for (const auto& [key, entry] : keys)
    {
        if (kept == nullptr && key == localID)
        {
            kept = static_cast<RelationshipCache::Entry*>(entry);
            continue;
        }
        m_relationships.OnFetchFailed(entry);
    }
    if (kept == nullptr)
    {
        return kJobFinished;
    }
    // The friends already seen in this game, so that only a change is traced.
    std::vector<uint64_t> inThisGame;
    for (const RelationshipRecord& record :
         kept->lists[static_cast<size_t>(RelationshipRecord::kFriend)])
    {
        if (record.onlineState == kOnlineInThisGame)
        {
            inThisGame.push_back(record.otherId);
        }
    }
    // The lists may be emptied only after the loop above has saved which friends were in this
    // game.
    for (auto& list : kept->lists)
    {
        list.clear();
    }

    // The count and the index must use the same flags, since the index runs over the list that
    // those flags select.
    const int friendCount = friends->GetFriendCount(SteamRelationshipService::kFriendFlags);
    for (int index = 0; index < friendCount; ++index)
    {
        const CSteamID other =
            friends->GetFriendByIndex(index, SteamRelationshipService::kFriendFlags);
        const int32_t status =
            SteamRelationshipService::StatusOf(friends->GetFriendRelationship(other));
        const int32_t state = SteamRelationshipService::OnlineStateOf(other);
        const char* name = friends->GetFriendPersonaName(other);
        if (!other.IsValid() || status == RelationshipRecord::kNone)
        {
            continue;
        }
        std::u16string wide;
        SteamService::PersonaNameToWide(wide, name, other);
        // The state is written to the last record of the list, so this must directly follow a
        // successful add. With -1 the new record keeps the state it was created with.
        if (m_relationships.AddRelationship(status, *kept, other.ToUint64(), wide) && state != -1)
        {
            kept->lists[static_cast<size_t>(status)].back().onlineState = state;
            if (status == RelationshipRecord::kFriend && state == kOnlineInThisGame &&
                std::find(inThisGame.begin(), inThisGame.end(), other.ToUint64()) ==
                    inThisGame.end())
            {
                TraceSeenInThisGame(wide);
            }
        }
    }

    // Groups join the same entry under kGroup and get no online state.
    const int clanCount = friends->GetClanCount();
    for (int index = 0; index < clanCount; ++index)
    {
        const CSteamID clan = friends->GetClanByIndex(index);
        const char* name = friends->GetClanName(clan);
        friends->GetClanTag(clan);
        if (clan.IsValid())
        {
            std::u16string wide;
            SteamService::PersonaNameToWide(wide, name, clan);
            m_relationships.AddRelationship(RelationshipRecord::kGroup, *kept, clan.ToUint64(),
                                            wide);
        }
    }
    // Reported last, when friends and groups are both in the entry.
    m_relationships.OnFetchSucceeded(kept);
    return kJobFinished;
}

// ---------------------------------------------------------------------------------------------

JobState SteamSetPresenceAsync::Process()
{
    ListenerRegistry::Instance().DispatchEvent(PresenceUpdatedEvent(true));
    return kJobFinished;
}
}  // namespace Net
