#include "kits/steam/online/onlinefriendsmodel.h"

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/steamcallbacks.h"

namespace SteamKit::Online
{
namespace
{
using Protocol::FrameKind;

bool IsUserID(uint64_t id)
{
    const CSteamID user(id);
    return user.IsValid() && user.GetAccountType() == CSteamID::kAccountTypeIndividual;
}

void PostChange(uint64_t user, uint32_t flags)
{
    if (flags == 0)
    {
        return;
    }
    PersonaStateChange_t change;
    change.m_ulSteamID = user;
    change.m_nChangeFlags = static_cast<int32_t>(flags);
    SteamKit::PostCallback(change);
}

// The service's persona states: offline or online; anything else is refused.
bool IsKnownState(uint32_t state)
{
    return state == Protocol::kPersonaOffline || state == Protocol::kPersonaOnline;
}
}  // namespace

void OnlineFriendsModel::OnLoggedOn()
{
    OnlineClient* client = &m_client;
    std::vector<uint8_t> body;
    Protocol::WriteBody(body, Protocol::GetFriendsRequest{});
    m_client.Call(
        FrameKind::GetFriends, body,
        [this, client](const CallOutcome& outcome)
        {
            if (outcome.kind != CallOutcome::Kind::Answered)
            {
                return;
            }
            Protocol::GetFriendsAnswer answer;
            bool sound = Protocol::ReadBody(outcome.body, answer);
            std::set<uint64_t> listed;
            for (const Protocol::FriendEntry& entry : answer.friends)
            {
                sound = sound && IsUserID(entry.id) && IsKnownState(entry.personaState) &&
                        listed.insert(entry.id).second;
            }
            if (!sound)
            {
                client->RefuseAnswer(0);
                return;
            }
            // Users no longer in the list keep what is known of them, without the tie.
            for (auto& [id, known] : m_users)
            {
                if (listed.count(id) == 0 && known.relationship != Protocol::Relationship::None)
                {
                    known.relationship = Protocol::Relationship::None;
                    PostChange(id, k_EPersonaChangeRelationshipChanged);
                }
            }
            for (const Protocol::FriendEntry& entry : answer.friends)
            {
                Learn(entry, 0);
            }
            m_clans = answer.clans;
            RebuildFriendList();
        });
}

void OnlineFriendsModel::OnLoggedOff()
{
    m_asked.clear();
    for (auto& [id, known] : m_users)
    {
        if (known.personaState != Protocol::kPersonaOffline)
        {
            known.personaState = Protocol::kPersonaOffline;
            known.appId = 0;
            PostChange(id, k_EPersonaChangeGoneOffline | k_EPersonaChangeStatus);
        }
    }
}

bool OnlineFriendsModel::OnNotice(Protocol::NoticeType type, std::span<const uint8_t> body)
{
    if (type == Protocol::NoticeType::FriendshipRequest)
    {
        Protocol::FriendshipRequestNotice notice;
        if (!Protocol::ReadBody(body, notice) || !IsUserID(notice.fromId))
        {
            return false;
        }
        Protocol::FriendEntry entry;
        auto known = m_users.find(notice.fromId);
        if (known != m_users.end())
        {
            entry = known->second;
        }
        entry.id = notice.fromId;
        entry.personaName = notice.personaName;
        entry.relationship = Protocol::Relationship::RequestRecipient;
        Learn(entry, 0);
        RebuildFriendList();
        return true;
    }
    if (type != Protocol::NoticeType::PersonaChanged)
    {
        return false;
    }
    Protocol::PersonaChangedNotice notice;
    if (!Protocol::ReadBody(body, notice) || !IsUserID(notice.userId) ||
        !IsKnownState(notice.personaState))
    {
        return false;
    }
    Protocol::FriendEntry entry;
    entry.id = notice.userId;
    entry.relationship = notice.relationship;
    entry.personaState = notice.personaState;
    entry.appId = notice.personaState == Protocol::kPersonaOffline ? 0 : notice.appId;
    entry.personaName = notice.personaName;
    Learn(entry, notice.changeFlags);
    RebuildFriendList();
    return true;
}

bool OnlineFriendsModel::RequestUserInformation(CSteamID user)
{
    const uint64_t id = user.ToUint64();
    if (!IsUserID(id) || m_users.count(id) != 0 || m_asked.count(id) != 0)
    {
        return false;
    }
    std::vector<uint8_t> body;
    if (!Protocol::WriteBody(body, Protocol::RequestUserInformationRequest{id}))
    {
        return false;
    }
    OnlineClient* client = &m_client;
    const uint32_t sent = m_client.Call(
        FrameKind::RequestUserInformation, body,
        [this, client, id](const CallOutcome& outcome)
        {
            m_asked.erase(id);
            if (outcome.kind != CallOutcome::Kind::Answered)
            {
                return;
            }
            Protocol::RequestUserInformationAnswer answer;
            if (!Protocol::ReadBody(outcome.body, answer) || (answer.found && answer.userId != id))
            {
                client->RefuseAnswer(0);
                return;
            }
            if (!answer.found)
            {
                return;  // no such user: nothing to tell
            }
            Protocol::FriendEntry entry;
            auto known = m_users.find(id);
            if (known != m_users.end())
            {
                entry = known->second;
            }
            entry.id = id;
            entry.personaName = answer.personaName;
            // The asker waits for one change even when the name was known.
            Learn(entry, k_EPersonaChangeName);
            RebuildFriendList();
        });
    if (sent == 0)
    {
        return false;
    }
    m_asked.insert(id);
    return true;
}

const Protocol::FriendEntry* OnlineFriendsModel::Find(CSteamID user) const
{
    auto it = m_users.find(user.ToUint64());
    return it != m_users.end() ? &it->second : nullptr;
}

void OnlineFriendsModel::Learn(const Protocol::FriendEntry& entry, uint32_t flags)
{
    auto it = m_users.find(entry.id);
    if (it == m_users.end())
    {
        flags |= k_EPersonaChangeName | k_EPersonaChangeNameFirstSet;
        if (entry.personaState != Protocol::kPersonaOffline)
        {
            flags |= k_EPersonaChangeStatus | k_EPersonaChangeComeOnline;
        }
        if (entry.appId != 0)
        {
            flags |= k_EPersonaChangeGamePlayed;
        }
        if (entry.relationship != Protocol::Relationship::None)
        {
            flags |= k_EPersonaChangeRelationshipChanged;
        }
        m_users[entry.id] = entry;
        PostChange(entry.id, flags);
        return;
    }
    Protocol::FriendEntry& known = it->second;
    if (known.personaName != entry.personaName)
    {
        flags |= k_EPersonaChangeName;
    }
    if (known.personaState != entry.personaState)
    {
        flags |= k_EPersonaChangeStatus;
        flags |= entry.personaState == Protocol::kPersonaOffline ? k_EPersonaChangeGoneOffline
                                                                 : k_EPersonaChangeComeOnline;
    }
    if (known.appId != entry.appId)
    {
        flags |= k_EPersonaChangeGamePlayed;
    }
    if (known.relationship != entry.relationship)
    {
        flags |= k_EPersonaChangeRelationshipChanged;
    }
    known = entry;
    PostChange(entry.id, flags);
}

void OnlineFriendsModel::RebuildFriendList()
{
    m_friends.clear();
    for (const auto& [id, known] : m_users)
    {
        if (known.relationship != Protocol::Relationship::None)
        {
            m_friends.push_back(CSteamID(id));
        }
    }
}
}  // namespace SteamKit::Online
