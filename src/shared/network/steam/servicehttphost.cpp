/*
 * Turns a configured server name into the host[:port] that requests use. The reserved service name
 * is replaced by the endpoint the online service announced, and other text is checked character by
 * character and passed on unchanged. The output is written only on success.
 */
#include "shared/network/steam/servicehttphost.h"

#include <cstddef>
#include <cstdint>

#include "kits/steam/online/onlineservice.h"

namespace Net
{
namespace
{
constexpr size_t kMaxHostLength = 253;

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
           c == '-';
}

// A host name or IPv4 address, then an optional ":port" (1 to 65535); nothing that could
// change what the URL names (no path, user, query or blank).
bool IsHostPort(const std::string& text)
{
    const size_t colon = text.find(':');
    // Without a colon, substr takes the whole text as the host. A second colon lands in the port
    // and fails the digit test.
    const std::string host = text.substr(0, colon);
    if (host.empty() || host.size() > kMaxHostLength)
    {
        return false;
    }
    for (const char c : host)
    {
        if (!IsHostCharacter(c))
        {
            return false;
        }
    }
    if (colon == std::string::npos)
    {
        return true;
    }
    const std::string port = text.substr(colon + 1);
    // Five digits at most keep the value below 100000, so the sum cannot overflow; 65536 and 0 are
    // caught by the range test at the end.
    if (port.empty() || port.size() > 5)
    {
        return false;
    }
    uint32_t value = 0;
    for (const char c : port)
    {
        if (c < '0' || c > '9')
        {
            return false;
        }
        value = value * 10 + uint32_t(c - '0');
    }
    return value >= 1 && value <= 65535;
}
}  // namespace

ServiceHostResolution ResolveServiceHost(const std::string& host, std::string& hostPort)
{
    // Has to come before the syntax check, because the reserved name would itself pass as an
    // ordinary host name.
    if (host == kServiceHost)
    {
        std::string address;
        uint16_t port = 0;
        if (!SteamKit::Online::GetServiceHttpEndpoint(address, port) || address.empty() ||
            port == 0)
        {
            return ServiceHostResolution::NotAnnounced;
        }
        hostPort = address + ":" + std::to_string(port);
        return ServiceHostResolution::Resolved;
    }
    if (!IsHostPort(host))
    {
        return ServiceHostResolution::Malformed;
    }
    hostPort = host;
    return ServiceHostResolution::Resolved;
}
}  // namespace Net
