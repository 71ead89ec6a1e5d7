// The account's user directory: names to ids and back, the local user and its profiles.

#include "shared/network/core/accountinternal.h"

#include <vector>

namespace Net
{
bool AccountInternal::GetUserIDByName(const std::u16string& name, uint64_t& out)
{
    out = 0;
    const UserIDCache::Entry* entry = m_userIDs.Find(name);
    if (entry == nullptr || entry->GetState() == kCacheStateUnknown)
    {
        return false;
    }
    out = entry->userID;
    return true;
}

bool AccountInternal::GetUserNameByID(uint64_t userID, std::u16string& out)
{
    out.clear();
    const UserNameCache::Entry* entry = m_userNames.Find(userID);
    if (entry == nullptr || entry->GetState() == kCacheStateUnknown)
    {
        return false;
    }
    out = entry->name;
    return true;
}

bool AccountInternal::GetLocalUserID(int32_t controller, uint64_t& out) const
{
    if (LocalNetworkUserStandsIn(controller))
    {
        out = m_localNetworkUser.userID;
        return true;
    }
    if (controller != 0 || !IsLoggedIn(0) || m_profileRecord == nullptr)
    {
        return false;
    }
    out = m_profileRecord->info.userID;
    return true;
}

void AccountInternal::GetProfileInfoForUser(uint64_t userID, ProfileInfo& out) const
{
    out = ProfileInfo();
    if (const CacheEntry* entry = Cache::UInt64MapFind(m_userNames.GetEntries(), userID);
        entry != nullptr && entry->GetState() != kCacheStateUnknown)
    {
        out.name = static_cast<const UserNameCache::Entry*>(entry)->name;
    }
    out.userID = userID;
    std::vector<ProfileInfo> profiles;
    GetLocalProfiles(profiles);
    for (const ProfileInfo& profile : profiles)
    {
        if (profile.userID == userID)
        {
            out = profile;
        }
    }
}

void AccountInternal::RenameLocalUser(const std::u16string& name)
{
    if (IsLoggedIn(0) && m_loginRecord != nullptr && !m_loginRecord->info.account.profiles.empty())
    {
        m_loginRecord->info.account.profiles.front().name = name;
    }
    if (IsProfileSelected(0) && m_profileRecord != nullptr)
    {
        m_profileRecord->info.name = name;
    }
}
}  // namespace Net
