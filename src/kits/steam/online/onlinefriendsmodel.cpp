#include "kits/steam/online/onlinefriendsmodel.h"

namespace SteamKit::Online
{
void OnlineFriendsModel::OnLoggedOn() {}
void OnlineFriendsModel::OnLoggedOff() {}
bool OnlineFriendsModel::OnNotice(const Bodies::Notice&)
{
    return false;
}
}  // namespace SteamKit::Online
