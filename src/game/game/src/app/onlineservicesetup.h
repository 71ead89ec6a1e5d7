#pragma once

// The online service the program logs in to, from its switches: "onlineservice" with the
// service's address (ADDRESS:PORT, an IPv4 address or "localhost") and "onlineuser" with the
// user's name. Without "onlineservice" the program is offline as always; a bad address or port,
// or a missing user, is traced and leaves it offline.

#include <cstdint>
#include <string>

#include "shared/network/core/listener.h"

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
// without one). The invitation it makes of it arrives already chosen by the user; the first
// such match invitation after the check is answered with acceptance, and the invitation
// service then joins that lobby's match.
class StartupInvitation : public Net::InvitationListener
{
public:
    // One pass; true on the pass that asked. Nothing without a network manager.
    bool Poll(Net::NetworkManager* network, bool serviceConfigured);
    bool IsChecked() const { return m_checked; }
    bool IsAnswered() const { return m_answered; }

    // Net::InvitationListener
    void OnInvitationEvent(const Net::InvitationEvent& event) override;

private:
    Net::NetworkManager* m_network = nullptr;
    bool m_checked = false;
    bool m_asked = false;  // the check found a lobby
    bool m_answered = false;
};
