#pragma once

// The server a web-service job of the Steam service set talks to: kServiceHost names the HTTP
// side the online service announced at login; any other text is a host[:port] over plain
// http, taken only when it is a host name or address with an optional port 1 to 65535 and
// nothing that could change what the URL names (no path, user, query or blank).

#include <string>

namespace Net
{
inline constexpr const char* kServiceHost = "afl2online";

enum class ServiceHostResolution
{
    Resolved,
    NotAnnounced,  // kServiceHost while no online service announced its HTTP side
    Malformed,     // not a host[:port]
};

// The host[:port] `host` names, in `hostPort` when Resolved.
ServiceHostResolution ResolveServiceHost(const std::string& host, std::string& hostPort);
}  // namespace Net
