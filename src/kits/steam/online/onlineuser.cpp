#include "kits/steam/online/onlineuser.h"

#include "kits/steam/online/onlineclient.h"

namespace SteamKit::Online
{
bool OnlineUser::BLoggedOn()
{
    return m_client.IsLoggedOn();
}

CSteamID OnlineUser::GetSteamID()
{
    return m_client.GetIdentity().steamID;
}
}  // namespace SteamKit::Online
