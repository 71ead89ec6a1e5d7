/*
 * Answers questions about relationships and sends requests that change them. List queries read the
 * relationship cache, single look-ups go to the platform service, and requests become jobs handed
 * to the job driver. The account supplies the local user id, the connection state and names. When
 * it is not connected, a friend request turns at once into an event marked as not sent. The
 * answering requests also mark cached records, which the cache announces when it is next stepped.
 */
#include "shared/network/core/relationshipinternal.h"

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace Net
{
namespace
{
// The event type is chosen by the template argument. Its base class is constructed with 0 as the
// second argument, which is what marks the event as not sent.
template <class RequestEvent>
void DispatchNotSent(uint64_t senderID, uint64_t targetID, const std::u16string& targetName)
{
    RequestEvent event;
    event.senderId = senderID;
    event.targetId = targetID;
    event.targetName = targetName;
    ListenerRegistry::Instance().DispatchEvent(event);
}

// Accepts 1 to 4. The kinds 0 and 5 have lists in the cache too, but the one-status queries refuse
// them. The check also keeps the index used by CopyList in range.
bool IsListedStatus(int32_t status)
{
    return status >= RelationshipRecord::kRequestReceived && status <= RelationshipRecord::kIgnored;
}
}  // namespace

RelationshipInternal::RelationshipInternal(RelationshipService* service, AccountInterface* account,
                                           AsyncJobDriver* jobDriver)
    : m_service(service), m_account(account), m_jobDriver(jobDriver), m_cache(service)
{
}

void RelationshipInternal::RegisterCaches(AsyncJobDriver* cacheDriver)
{
    if (cacheDriver != nullptr)
    {
        // The driver receives the address of a member, so it must not step the cache after this
        // object is gone.
        cacheDriver->RegisterJob(&m_cache);
    }
}

bool RelationshipInternal::GetProfileUser(int32_t profileIndex, uint64_t& userID,
                                          bool* offline) const
{
    // Zeroed first, because AddFriend, AddFriendByName and SendRequest ignore the result and rely
    // on 0 when there is no user. On failure `offline` keeps the caller's value.
    userID = 0;
    ProfileInfo profile;
    if (m_account == nullptr || !m_account->GetProfileInfo(profileIndex, profile))
    {
        return false;
    }
    userID = profile.userID;
    if (offline != nullptr)
    {
        *offline = profile.offline;
    }
    return true;
}

bool RelationshipInternal::IsConnected() const
{
    return m_account != nullptr && m_account->IsConnected();
}

// Gives an empty name when there is no account object.
std::u16string RelationshipInternal::NameOf(uint64_t userID) const
{
    std::u16string name;
    if (m_account != nullptr)
    {
        m_account->GetUserNameByID(userID, name);
    }
    return name;
}

void RelationshipInternal::StartJob(OwnedJob job)
{
    if (job != nullptr && m_jobDriver != nullptr)
    {
        // The driver takes over the released pointer. Without a driver the job stays in the
        // OwnedJob parameter and goes with the call.
        m_jobDriver->AddJob(job.release());
    }
}

// Starts no fetch, so a user whose record has not arrived yet counts as having no relationship
// until something else loads the list.
int32_t RelationshipInternal::GetRelationship(uint64_t userID) const
{
    uint64_t localID = 0;
    if (userID == 0 || !GetProfileUser(0, localID) || localID == 0)
    {
        return 0;
    }
    const RelationshipRecord* record = FindCachedRelationship(localID, userID);
    if (record == nullptr || record->status == RelationshipRecord::kNone)
    {
        return 0;
    }
    // A record with status 3 gives kFriends; 1, 2, 4 and 5 all give kOtherRelationship.
    return record->status == RelationshipRecord::kFriend ? kFriends : kOtherRelationship;
}

void RelationshipInternal::SendNotification(uint64_t userID, int32_t kind, bool)
{
    if (kind == kNotifyFriendship)
    {
        AddFriend(0, userID);
    }
}

// Does not check the status, so callers must pass it through IsListedStatus first. With no entry,
// `out` stays as the caller left it, which here means cleared.
void RelationshipInternal::CopyList(uint64_t userID, int32_t status,
                                    std::vector<RelationshipRecord>& out)
{
    if (RelationshipCache::Entry* entry = m_cache.Find(userID))
    {
        out = entry->lists[static_cast<size_t>(status)];
    }
}

bool RelationshipInternal::GetAllRelationships(int32_t profileIndex,
                                               std::vector<RelationshipRecord>& out)
{
    out.clear();
    uint64_t userID = 0;
    if (profileIndex == -1 || !GetProfileUser(profileIndex, userID) || userID == 0 ||
        !IsConnected())
    {
        return false;
    }
    if (RelationshipCache::Entry* entry = m_cache.Find(userID))
    {
        for (const auto& list : entry->lists)
        {
            out.insert(out.end(), list.begin(), list.end());
        }
    }
    // True with an empty list can also mean that the entry is not there yet; the look-up above has
    // then queued it, and GetRelationshipEvent tells when the records arrive.
    return true;
}

bool RelationshipInternal::GetRelationships(int32_t profileIndex, int32_t status,
                                            std::vector<RelationshipRecord>& out)
{
    out.clear();
    if (!IsListedStatus(status))
    {
        return false;
    }
    uint64_t userID = 0;
    // A missing user or connection is not an error here: the answer stays true with an empty list.
    // Only a status outside 1 to 4 gives false.
    if (profileIndex != -1 && GetProfileUser(profileIndex, userID) && userID != 0 && IsConnected())
    {
        CopyList(userID, status, out);
    }
    return true;
}

bool RelationshipInternal::GetRelationshipsOfUser(uint64_t userID, int32_t status,
                                                  std::vector<RelationshipRecord>& out)
{
    out.clear();
    if (!IsListedStatus(status))
    {
        return false;
    }
    if (userID != 0 && IsConnected())
    {
        CopyList(userID, status, out);
    }
    return true;
}

// Goes to the service and not straight to the cache. FindRelationshipRecord below is the
// cache-based look-up. On false, what `out` holds is up to the service.
bool RelationshipInternal::FindRelationship(uint64_t userID, uint64_t otherID,
                                            RelationshipRecord& out)
{
    return m_service != nullptr && m_service->GetRelationship(userID, otherID, out);
}

bool RelationshipInternal::GetOnlineState(uint64_t userID, uint64_t otherID, int32_t& out)
{
    out = -1;
    RelationshipRecord record;
    if (!FindRelationship(userID, otherID, record))
    {
        return false;
    }
    // A found record can still carry -1, so true does not mean that the state is known.
    out = record.onlineState;
    return true;
}

bool RelationshipInternal::GetGroupMembership(uint64_t userID, uint64_t groupID,
                                              GroupMembershipRecord& out)
{
    return m_service != nullptr && m_service->GetGroupMembership(userID, groupID, out);
}

bool RelationshipInternal::FindRelationshipRecord(uint64_t userID, uint64_t otherID,
                                                  RelationshipRecord& out)
{
    if (userID == 0 || otherID == 0)
    {
        return false;
    }
    if (IsConnected())
    {
        const RelationshipCache::Entry* entry = m_cache.Find(userID);
        // An entry in the unknown state is treated like a missing one, so its empty lists are not
        // taken for an answer.
        if (entry != nullptr && entry->GetState() != kCacheStateUnknown)
        {
            for (const auto& list : entry->lists)
            {
                for (const RelationshipRecord& record : list)
                {
                    if (record.otherId == otherID)
                    {
                        out = record;
                        return true;
                    }
                }
            }
        }
    }
    // Resets the whole record, so a caller that reuses one does not see the status or online state
    // of an earlier pair.
    out = RelationshipRecord{};
    out.userId = userID;
    out.otherId = otherID;
    return false;
}

void RelationshipInternal::AddFriend(int32_t profileIndex, uint64_t friendID)
{
    if (profileIndex != 0 || friendID == 0)
    {
        return;
    }
    uint64_t userID = 0;
    GetProfileUser(0, userID);
    if (!IsConnected())
    {
        DispatchNotSent<AddFriendEvent>(userID, friendID, NameOf(friendID));
        return;
    }
    // A pending request between the two (status 2) is answered rather than sent again.
    RelationshipRecord record;
    // The result can be ignored: a fresh record has status 0, so a look-up that fails without
    // touching it leads to a new request.
    FindRelationship(userID, friendID, record);
    if (record.status == RelationshipRecord::kRequestSent)
    {
        AcceptFriend(0, friendID);
        return;
    }
    if (m_service != nullptr)
    {
        // Unlike the requests in SendRequest, a new friend request marks no cached record as
        // changed.
        StartJob(m_service->CreateAddFriendJob(userID, friendID, {}));
    }
}

void RelationshipInternal::AddFriendByName(int32_t profileIndex, const std::u16string& name)
{
    if (name.empty())
    {
        return;
    }
    uint64_t friendID = 0;
    if (m_account != nullptr)
    {
        m_account->GetUserIDByName(name, friendID);
    }
    if (friendID != 0)
    {
        // A known name continues as a request by id, with the profile check and the status 2 case
        // of AddFriend.
        AddFriend(profileIndex, friendID);
        return;
    }
    uint64_t userID = 0;
    GetProfileUser(profileIndex, userID);
    if (!IsConnected())
    {
        DispatchNotSent<AddFriendEvent>(userID, 0, name);
        return;
    }
    if (m_service != nullptr)
    {
        // Id 0 leaves the name as the only mark of the target. AddFriend does the reverse: it
        // passes the id and an empty name.
        StartJob(m_service->CreateAddFriendJob(userID, 0, name));
    }
}

void RelationshipInternal::AcceptFriend(int32_t profileIndex, uint64_t friendID)
{
    SendRequest(Request::kAccept, profileIndex, friendID);
}

void RelationshipInternal::DeclineFriend(int32_t profileIndex, uint64_t friendID)
{
    SendRequest(Request::kDecline, profileIndex, friendID);
}

void RelationshipInternal::IgnoreUser(int32_t profileIndex, uint64_t userID)
{
    SendRequest(Request::kIgnore, profileIndex, userID);
}

void RelationshipInternal::ClearRelationship(int32_t profileIndex, uint64_t userID)
{
    SendRequest(Request::kClear, profileIndex, userID);
}

// Common path of the four answering requests. Offline it raises the not-sent event and leaves the
// cache alone; connected it marks the pair first and then asks the service for a job.
void RelationshipInternal::SendRequest(Request request, int32_t profileIndex, uint64_t otherID)
{
    if (profileIndex != 0 || otherID == 0)
    {
        return;
    }
    uint64_t userID = 0;
    GetProfileUser(0, userID);
    if (!IsConnected())
    {
        const std::u16string name = NameOf(otherID);
        switch (request)
        {
            case Request::kAccept:
                DispatchNotSent<AcceptFriendEvent>(userID, otherID, name);
                break;
            case Request::kDecline:
                DispatchNotSent<DeclineFriendEvent>(userID, otherID, name);
                break;
            case Request::kIgnore:
                DispatchNotSent<IgnoreEvent>(userID, otherID, name);
                break;
            case Request::kClear:
                DispatchNotSent<ClearRelationshipEvent>(userID, otherID, name);
                break;
        }
        return;
    }
    // Comes before the service check, so a cached pair is announced as changed even when there is
    // no service to ask.
    m_cache.MarkChanged(userID, otherID);
    if (m_service == nullptr)
    {
        return;
    }
    switch (request)
    {
        case Request::kAccept:
            // Accepting and declining share one job; the last argument tells them apart.
            StartJob(m_service->CreateRespondFriendJob(userID, otherID, true));
            break;
        case Request::kDecline:
            StartJob(m_service->CreateRespondFriendJob(userID, otherID, false));
            break;
        case Request::kIgnore:
            StartJob(m_service->CreateIgnoreJob(userID, otherID));
            break;
        case Request::kClear:
            StartJob(m_service->CreateClearRelationshipJob(userID, otherID));
            break;
    }
}

bool RelationshipInternal::SetPresence(int32_t profileIndex, int32_t value)
{
    uint64_t userID = 0;
    bool offline = true;
    // GetProfileUser must run first, as it fills `offline` for the test that follows it.
    if (!GetProfileUser(profileIndex, userID, &offline) || offline || !IsConnected())
    {
        return false;
    }
    if (m_service != nullptr)
    {
        StartJob(m_service->Create_SetPresenceAsync(userID, value));
    }
    // True means that the profile was allowed to publish, not that a job was started: the service
    // may be null or may answer no job.
    return true;
}
}  // namespace Net
