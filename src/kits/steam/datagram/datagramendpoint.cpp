#include "kits/steam/datagram/datagramendpoint.h"

namespace SteamKit
{
std::string DatagramAddress::ToString() const
{
    return std::to_string(ip >> 24) + "." + std::to_string((ip >> 16) & 0xFF) + "." +
           std::to_string((ip >> 8) & 0xFF) + "." + std::to_string(ip & 0xFF) + ":" +
           std::to_string(port);
}
}  // namespace SteamKit
