#pragma once

// Invitations over Steam are invitations to a Steam lobby: a match, party or chat channel
// lobby. The service turns Steam's invitation callbacks (an invitation that arrived, a friend's
// lobby chosen in the overlay) and a lobby named on the command line ("+connect_lobby") into
// invitations for the invitation object, sends the local user's invitations into lobbies he is
// in, and carries out his answer: it reads the lobby, leaves the current match and parties,
// and joins the match, party or channel the lobby stands for. Main thread.

#include <cstdint>
#include <memory>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamid.h"
#include "kits/steam/steamtypes.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/invitationdetails.h"

namespace Net
{
class SteamInvitationService : public InvitationService
{
public:
    static constexpr const char* kConnectLobbyOption = "+connect_lobby";

    // Registers the two callbacks for the service's life.
    SteamInvitationService();
    ~SteamInvitationService() override;

    // InvitationService
    OwnedJob Create_ExtendInvitationAsync(const InvitationDetails& invitation) override;
    OwnedJob Create_ReplyToInvitationAsync(const InvitationDetails& invitation,
                                           int32_t answer) override;
    // Only the first call reads "+connect_lobby": decimal digits naming a lobby id in 64 bits
    // start an accepted invitation without inviter; anything else is refused, traced.
    bool CheckForStartupInvitation() override;
    void SetInvitationObject(InvitationInternal* owner) override { m_owner = owner; }
    InvitationInternal* GetInvitationObject() const { return m_owner; }

    // Starts the job that reads the lobby and reports the invitation (`accepted`: the user
    // already chose to join it); false without an invitation object.
    bool StartReceivedInvitation(CSteamID lobby, CSteamID inviter, bool accepted);
    // Reports an invitation to the invitation object, usable or not (the group is the lobby
    // or the chat channel, the invitee the local user).
    void HandleInvitationReceived(CSteamID inviter, uint64_t group, int32_t type, int32_t subtype,
                                  bool accepted);
    void HandleInvalidInvitation(CSteamID inviter, uint64_t group, bool accepted);

private:
    class Callbacks;

    void OnGameLobbyJoinRequested(GameLobbyJoinRequested_t* record);
    void OnLobbyInvite(LobbyInvite_t* record);

    std::unique_ptr<Callbacks> m_callbacks;
    bool m_startupChecked = false;
    InvitationInternal* m_owner = nullptr;  // not owned
};
}  // namespace Net
