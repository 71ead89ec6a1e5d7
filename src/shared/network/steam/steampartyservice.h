#pragma once

// The Steam party service: a party advertised in a private Steam lobby of kind "party" whose
// data carry the party's description and one key group per slot (docs/formats/lobbydata.md).
// It makes the jobs that host, join, leave and republish that lobby (steampartyjobs.h), sets
// the lobby's joinable flag, keeps the voice recipients of the party's session in step with
// its stations and completes a host migration. Main thread.

#include <cstdint>
#include <string>

#include "kits/steam/steamid.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/steam/steamlobbyservice.h"

namespace Net
{
class PartyInfo;
class Session;
class SessionManager;

class SteamPartyService : public PartyService, public SteamLobbyService
{
public:
    using PartyService::operator new;
    using PartyService::operator delete;

    // What the service asks of the party logic. The network manager's party object answers
    // unless a test installs its own (SetPartyLogic).
    class PartyLogic
    {
    public:
        virtual ~PartyLogic() = default;
        // The party's session and the session manager that owns it; false for an unknown
        // party.
        virtual bool GetPartySession(uint64_t partyID, SessionManager*& sessions,
                                     Session*& session) = 0;
        // The lobby of the party's description; false for an unknown party or one without
        // description.
        virtual bool GetPartyLobby(uint64_t partyID, uint64_t& lobbyID) = 0;
        // The party's session has moved to `url`: the description takes it and is
        // republished.
        virtual void CompleteHostMigration(uint64_t partyID, const std::string& url) = 0;
    };

    // Null: the network manager's party object again.
    void SetPartyLogic(PartyLogic* logic) { m_logic = logic; }

    // PartyService
    OwnedJob Create_HostPartyAsync(PartyInfo& party, bool& success) override;
    OwnedJob Create_LeavePartyAsync(uint64_t partyID, uint64_t lobbyID) override;
    OwnedJob Create_UpdatePartyAdvertisementAsync(PartyInfo& party) override;
    OwnedJob Create_JoinPartyAsync(const PartyAdvertisement& target, int32_t& result) override;
    // Nothing for the local station; each user of another station hears, respectively stops
    // hearing, this machine through the party's session at the station's peer (an unknown
    // party is passed over).
    void AddPartyVoiceRecipients(uint64_t partyID, uint64_t lobbyID,
                                 const PartyJoinData& station) override;
    void RemovePartyVoiceRecipients(uint64_t partyID, uint64_t lobbyID,
                                    const PartyJoinData& station) override;
    // For a known party: its session migrates to the new host, and the party takes the address.
    void MigratePartyHost(uint64_t partyID, uint64_t lobbyID, uint32_t newHostPeer,
                          const std::string& newHostAddress) override;
    // The joinable flag of a known party's lobby.
    void SetPartyJoinable(uint64_t partyID, bool joinable) override;

    // The party lobby writer: "version", "partyID", "url", "serviceBlob", "maxPlayerCount",
    // "isBastion", the build identity, "isVACBanned" (with the apps interface), then every
    // slot's key group. The member limit set at creation stays. Answers whether any key was
    // written.
    bool SetLobbyData(const PartyInfo& party);

    // Reads a party lobby (kind 3, version 9) into the party's advertisement: false without the
    // matchmaking interface, for another kind or version, when the owner cannot be settled
    // (traced), for a lobby the local user owns, or when it has no slots (traced; then the
    // lobby id is all ones and the address empty). The slots are rebuilt from their keys.
    static bool GetLobbyData(CSteamID lobby, PartyInfo& party);

private:
    PartyLogic& Logic();
    // Adds (true) or removes the station's users as voice recipients.
    void ChangeVoiceRecipients(uint64_t partyID, const PartyJoinData& station, bool add);

    PartyLogic* m_logic = nullptr;
};
}  // namespace Net
