#include "kits/steam/online/onlinefriends.h"

#include <algorithm>

#include "kits/steam/online/onlineclient.h"
#include "kits/steam/online/onlinefriendsmodel.h"

namespace SteamKit::Online
{
namespace
{
// The EFriendFlags bit a relationship answers to.
int FlagOf(Protocol::Relationship relationship)
{
    switch (static_cast<EFriendRelationship>(relationship))
    {
        case k_EFriendRelationshipBlocked:
            return k_EFriendFlagBlocked;
        case k_EFriendRelationshipRequestRecipient:
            return k_EFriendFlagFriendshipRequested;
        case k_EFriendRelationshipFriend:
            return k_EFriendFlagImmediate;
        case k_EFriendRelationshipRequestInitiator:
            return k_EFriendFlagRequestingFriendship;
        case k_EFriendRelationshipIgnored:
            return k_EFriendFlagIgnored;
        case k_EFriendRelationshipIgnoredFriend:
            return k_EFriendFlagIgnoredFriend;
        case k_EFriendRelationshipNone:
            break;
    }
    return 0;
}
}  // namespace

const char* OnlineFriends::GetPersonaName()
{
    return m_client.GetIdentity().personaName.c_str();
}

EPersonaState OnlineFriends::GetPersonaState()
{
    return m_client.IsLoggedOn() ? k_EPersonaStateOnline : k_EPersonaStateOffline;
}

std::vector<CSteamID> OnlineFriends::Matching(int friendFlags) const
{
    std::vector<CSteamID> matching;
    for (CSteamID user : m_client.Friends().GetFriends())
    {
        const Protocol::FriendEntry* info = m_client.Friends().Find(user);
        if (info != nullptr && (FlagOf(info->relationship) & friendFlags) != 0)
        {
            matching.push_back(user);
        }
    }
    return matching;
}

int OnlineFriends::GetFriendCount(int friendFlags)
{
    return static_cast<int>(Matching(friendFlags).size());
}

CSteamID OnlineFriends::GetFriendByIndex(int index, int friendFlags)
{
    const std::vector<CSteamID> matching = Matching(friendFlags);
    return index >= 0 && static_cast<size_t>(index) < matching.size()
               ? matching[static_cast<size_t>(index)]
               : CSteamID();
}

EFriendRelationship OnlineFriends::GetFriendRelationship(CSteamID user)
{
    const Protocol::FriendEntry* info = m_client.Friends().Find(user);
    return info != nullptr ? static_cast<EFriendRelationship>(info->relationship)
                           : k_EFriendRelationshipNone;
}

EPersonaState OnlineFriends::GetFriendPersonaState(CSteamID user)
{
    if (user == m_client.GetIdentity().steamID && user.IsValid())
    {
        return GetPersonaState();
    }
    const Protocol::FriendEntry* info = m_client.Friends().Find(user);
    return info != nullptr && info->personaState == Protocol::kPersonaOnline
               ? k_EPersonaStateOnline
               : k_EPersonaStateOffline;
}

const char* OnlineFriends::GetFriendPersonaName(CSteamID user)
{
    if (user == m_client.GetIdentity().steamID && user.IsValid())
    {
        return GetPersonaName();
    }
    const Protocol::FriendEntry* info = m_client.Friends().Find(user);
    m_friendName = info != nullptr ? info->personaName : std::string();
    return m_friendName.c_str();
}

bool OnlineFriends::GetFriendGamePlayed(CSteamID user, FriendGameInfo_t* info)
{
    const Protocol::FriendEntry* known = m_client.Friends().Find(user);
    if (known == nullptr || known->appId == 0 || known->personaState == Protocol::kPersonaOffline)
    {
        return false;
    }
    if (info != nullptr)
    {
        *info = FriendGameInfo_t();
        info->m_gameID = known->appId;
    }
    return true;
}

int OnlineFriends::GetClanCount()
{
    return static_cast<int>(m_client.Friends().GetClans().size());
}

CSteamID OnlineFriends::GetClanByIndex(int index)
{
    const std::vector<Protocol::ClanEntry>& clans = m_client.Friends().GetClans();
    return index >= 0 && static_cast<size_t>(index) < clans.size()
               ? CSteamID(clans[static_cast<size_t>(index)].id)
               : CSteamID();
}

const char* OnlineFriends::GetClanName(CSteamID clan)
{
    m_clanName.clear();
    for (const Protocol::ClanEntry& info : m_client.Friends().GetClans())
    {
        if (info.id == clan.ToUint64())
        {
            m_clanName = info.name;
        }
    }
    return m_clanName.c_str();
}

const char* OnlineFriends::GetClanTag(CSteamID clan)
{
    m_clanTag.clear();
    for (const Protocol::ClanEntry& info : m_client.Friends().GetClans())
    {
        if (info.id == clan.ToUint64())
        {
            m_clanTag = info.tag;
        }
    }
    return m_clanTag.c_str();
}

bool OnlineFriends::GetClanMemberRank(CSteamID clan, uint32_t* rank)
{
    for (const Protocol::ClanEntry& info : m_client.Friends().GetClans())
    {
        if (info.id == clan.ToUint64())
        {
            if (rank != nullptr)
            {
                *rank = info.rank;
            }
            return true;
        }
    }
    return false;
}

bool OnlineFriends::RequestUserInformation(CSteamID user, bool /*requireNameOnly*/)
{
    return m_client.IsLoggedOn() && m_client.Friends().RequestUserInformation(user);
}

void OnlineFriends::SetPlayedWith(CSteamID user)
{
    if (!user.IsValid())
    {
        return;
    }
    std::erase(m_playedWith, user);
    m_playedWith.push_back(user);
}

void OnlineFriends::SetInGameVoiceSpeaking(CSteamID user, bool speaking)
{
    RecordInGameVoiceSpeaking(user, speaking);
    if (speaking)
    {
        m_speaking[user.ToUint64()] = true;
    }
    else
    {
        m_speaking.erase(user.ToUint64());
    }
}

bool OnlineFriends::IsSpeaking(CSteamID user) const
{
    return m_speaking.count(user.ToUint64()) != 0;
}

void OnlineFriends::ActivateGameOverlay(const char* dialog)
{
    RecordOfflineOverlayRequest(dialog, 0);
}

void OnlineFriends::ActivateGameOverlayToUser(const char* dialog, uint64_t steamID)
{
    RecordOfflineOverlayRequest(dialog, steamID);
}

void OnlineFriends::ActivateGameOverlayToWebPage(const char* url)
{
    RecordOfflineOverlayRequest(url, 0);
}

void OnlineFriends::ActivateGameOverlayInviteDialog(CSteamID lobby)
{
    RecordOfflineOverlayRequest("invite", lobby.ToUint64());
}
}  // namespace SteamKit::Online
