#pragma once

// The online service the program logs in to, from its switches: "onlineservice" with the
// service's address (ADDRESS:PORT, an IPv4 address or "localhost") and "onlineuser" with the
// user's name. Without "onlineservice" the program is offline as always; a bad address or port,
// or a missing user, is traced and leaves it offline.

#include <cstdint>
#include <string>

namespace Net
{
class NetworkManager;
}

struct OnlineServiceAddress
{
    std::string host;
    uint16_t port = 0;
    std::string user;
};

// Reads the two switch values (null: the switch is absent). True with `out` filled when both
// make a service to log in to; false otherwise, with the reason in `error` (empty when neither
// switch was given).
bool ParseOnlineServiceSwitches(const char* address, const char* user, OnlineServiceAddress& out,
                                std::string& error);

// Reads the switches and tells the Steam client the service to log in to; call before
// SteamAPI_Init. Traces what it set up, or why the program stays offline. True when a service
// was set.
bool ConfigureOnlineService();

// A lobby named on the command line ("+connect_lobby"): the network manager is asked once, as
// soon as the user is logged in to the online service (on the first pass when the program runs
// without one), and its invitation service then joins that lobby's match.
class StartupInvitation
{
public:
    // One pass; true on the pass that asked. Nothing without a network manager.
    bool Poll(Net::NetworkManager* network, bool serviceConfigured);
    bool IsChecked() const { return m_checked; }

private:
    bool m_checked = false;
};
