/*
 * Reads the online service switches, hands the result to the Steam client, and later answers the
 * invitation to a lobby named on the command line. ParseOnlineServiceSwitches only checks text and
 * reports a reason, while ConfigureOnlineService acts on its answer and does the tracing.
 * StartupInvitation works in two steps that share its flags: Poll makes a single check with the
 * network manager, and OnInvitationEvent accepts a match invitation only after that check has
 * found a lobby.
 */
#include "game/game/src/app/onlineservicesetup.h"

#include <arpa/inet.h>

#include <cstdio>
#include <cstdlib>

#include "engine/debug/trace.h"
#include "game/game/src/app/appswitches.h"
#include "kits/steam/steamclient.h"
#include "shared/network/core/invitationevents.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "shared/network/internal/interfaces/networkmanager.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"

namespace
{
// The longest user name the service takes.
constexpr size_t kMaxUserNameBytes = 255;

// The digit test comes first because strtoul would also take a sign or leading spaces. With at
// most five digits the value cannot pass 99999, so the conversion never overflows and the range
// test refuses the rest, such as 70000.
bool ParsePort(const std::string& text, uint16_t& out)
{
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
    {
        return false;
    }
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 10);
    if (value == 0 || value > 65535)
    {
        return false;
    }
    out = static_cast<uint16_t>(value);
    return true;
}
}  // namespace

bool ParseOnlineServiceSwitches(const char* address, const char* user, OnlineServiceAddress& out,
                                std::string& error)
{
    error.clear();
    // No address is the ordinary offline start: false with an empty `error`. A user name without
    // an address is a mistake and gets a reason.
    if (address == nullptr)
    {
        if (user != nullptr)
        {
            error = "the switch 'onlineuser' is given without 'onlineservice'";
        }
        return false;
    }
    const std::string text = address;
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos)
    {
        error = "the switch 'onlineservice' wants ADDRESS:PORT (such as 127.0.0.1:41873), not '" +
                text + "'";
        return false;
    }
    const std::string host = text.substr(0, colon);
    // Serves the check alone; the host is passed on as the text that was given.
    in_addr parsed{};
    if (host != "localhost" && inet_pton(AF_INET, host.c_str(), &parsed) != 1)
    {
        error = "the switch 'onlineservice' has no IPv4 address in '" + text + "'";
        return false;
    }
    uint16_t port = 0;
    if (!ParsePort(text.substr(colon + 1), port))
    {
        error = "the switch 'onlineservice' has no port from 1 to 65535 in '" + text + "'";
        return false;
    }
    if (user == nullptr || *user == '\0')
    {
        error = "the switch 'onlineservice' needs the switch 'onlineuser' with a user name";
        return false;
    }
    const std::string name = user;
    if (name.size() > kMaxUserNameBytes)
    {
        error = "the switch 'onlineuser' has a name over 255 bytes";
        return false;
    }
    // `out` is written only after every check has passed, so a refused switch leaves no
    // half-filled address.
    out.host = host;
    out.port = port;
    out.user = name;
    return true;
}

bool ConfigureOnlineService()
{
    OnlineServiceAddress service;
    std::string error;
    if (!ParseOnlineServiceSwitches(AppSwitches::Get("onlineservice"),
                                    AppSwitches::Get("onlineuser"), service, error))
    {
        SteamKit::SetOnlineService("", 0, "");
        // An empty reason means that neither switch was given, and that start stays silent.
        if (!error.empty())
        {
            // Before the trace log opens: the line goes to the error output as well.
            dbTracef("APP -- Online service: %s; the program runs offline", error.c_str());
            std::fprintf(stderr, "afl2: online service: %s; the program runs offline\n",
                         error.c_str());
        }
        return false;
    }
    SteamKit::SetOnlineService(service.host, service.port, service.user);
    dbTracef("APP -- Online service: %s:%u, user %s", service.host.c_str(),
             static_cast<unsigned>(service.port), service.user.c_str());
    return true;
}

bool StartupInvitation::Poll(Net::NetworkManager* network, bool serviceConfigured)
{
    if (m_checked || network == nullptr)
    {
        return false;
    }
    // Until user 0 is logged in the pass ends with m_checked still false, so the next pass tries
    // again. Without a service there is no login to wait for.
    if (serviceConfigured)
    {
        const Net::AccountInterface* account = network->GetAccountInterface();
        if (account == nullptr || !account->IsLoggedIn(0))
        {
            return false;
        }
    }
    m_checked = true;
    // Kept because the event handler gets no manager of its own; the manager must live until the
    // invitation is answered.
    m_network = network;
    if (network->CheckForStartupInvitation())
    {
        dbTracef("APP -- joining the lobby named on the command line");
        m_asked = true;
    }
    // True says that the check was made, not that it found a lobby; m_asked holds that.
    return true;
}

void StartupInvitation::OnInvitationEvent(const Net::InvitationEvent& event)
{
    // The cast gives null for other kinds of invitation event, which the test below drops. Passing
    // that test requires m_asked, which is set only after m_network, so the pointer used further
    // down is not null.
    const auto* received = dynamic_cast<const Net::ExtendInvitationReceivedEvent*>(&event);
    if (!m_asked || m_answered || received == nullptr || received->failed ||
        received->answer != Net::kInvitationAccept ||
        received->details.type != Net::InvitationDetails::kTypeMatch)
    {
        return;
    }
    // Set before the reply goes out, so an event raised while replying cannot be answered a second
    // time.
    m_answered = true;
    if (Net::InvitationInterface* invitations = m_network->GetInvitationInterface())
    {
        invitations->ReplyToInvitation(received->details.type, received->details.group,
                                       Net::kInvitationAccept);
    }
}
