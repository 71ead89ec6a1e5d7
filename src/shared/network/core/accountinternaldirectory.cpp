// The account's user directory: names to ids and back.

#include "shared/network/core/accountinternal.h"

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
}  // namespace Net
