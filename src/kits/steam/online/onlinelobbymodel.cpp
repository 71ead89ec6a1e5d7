#include "kits/steam/online/onlinelobbymodel.h"

namespace SteamKit::Online
{
void OnlineLobbyModel::Forget(bool) {}
bool OnlineLobbyModel::OnNotice(const Bodies::Notice&)
{
    return false;
}
}  // namespace SteamKit::Online
