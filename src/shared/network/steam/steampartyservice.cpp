/*
 * Translates between a party's description and the keys of its Steam lobby: SetLobbyData writes
 * them on the hosting side and GetLobbyData rebuilds the description from them on a reader's side,
 * so a changed key or format has to be changed in both. The Create_ methods only build jobs; those
 * for hosting and updating hold a reference to this service and call SetLobbyData through it, so
 * the service must outlive them. The methods that act on a running party get just its ID and look
 * up its session or lobby through Logic().
 */
#include "shared/network/steam/steampartyservice.h"

#include <cstdint>
#include <string>

#include "engine/debug/trace.h"
#include "kits/steam/steamapps.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partyinternal.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/session/session.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steampartyjobs.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// The network manager's party object as the service asks it.
class ManagerPartyLogic : public SteamPartyService::PartyLogic
{
public:
    // On false both out parameters stay as the caller set them. True means only that the party is
    // known: either pointer may still be null, so callers check them as well.
    bool GetPartySession(uint64_t partyID, SessionManager*& sessions, Session*& session) override
    {
        PartyInternal* party = Party();
        if (party == nullptr || party->FindContext(partyID) == nullptr)
        {
            return false;
        }
        sessions = party->GetServices().sessions;
        session = party->GetSession(partyID);
        return true;
    }
    bool GetPartyLobby(uint64_t partyID, uint64_t& lobbyID) override
    {
        PartyInternal* party = Party();
        const PartyContext* context = party != nullptr ? party->FindContext(partyID) : nullptr;
        // Stricter than GetPartySession: a known party whose context has no description yet also
        // answers false, because the lobby ID is stored in the description.
        if (context == nullptr || context->info == nullptr)
        {
            return false;
        }
        lobbyID = context->info->advertisement.advertisementID;
        return true;
    }
    void CompleteHostMigration(uint64_t partyID, const std::string& url) override
    {
        if (PartyInternal* party = Party())
        {
            party->CompleteHostMigration(partyID, url);
        }
    }

private:
    static PartyInternal* Party()
    {
        // Looked up on every call and never cached, so no pointer outlasts the manager or its
        // party object; null when either is absent.
        NetworkManagerInternal* manager = NetworkManagerInternal::Get();
        return manager != nullptr ? manager->GetParty() : nullptr;
    }
};
}  // namespace

SteamPartyService::PartyLogic& SteamPartyService::Logic()
{
    // One stateless instance, built on first use and shared by all services. A logic installed in
    // m_logic takes precedence and is not owned here, so it must stay alive until it is replaced.
    static ManagerPartyLogic manager;
    return m_logic != nullptr ? *m_logic : manager;
}

OwnedJob SteamPartyService::Create_HostPartyAsync(PartyInfo& party, bool& success)
{
    return OwnedJob(new SteamHostPartyAsync(party, success, *this));
}

OwnedJob SteamPartyService::Create_LeavePartyAsync(uint64_t partyID, uint64_t lobbyID)
{
    return OwnedJob(new SteamLeavePartyAsync(partyID, lobbyID));
}

OwnedJob SteamPartyService::Create_UpdatePartyAdvertisementAsync(PartyInfo& party)
{
    return OwnedJob(new SteamUpdatePartyAdvertisementAsync(party, *this));
}

OwnedJob SteamPartyService::Create_JoinPartyAsync(const PartyAdvertisement& target, int32_t& result)
{
    // Gets no service reference, unlike hosting and updating: joining reports a result code and
    // writes no lobby data.
    return OwnedJob(new SteamJoinPartyAsync(target, result));
}

void SteamPartyService::AddPartyVoiceRecipients(uint64_t partyID, uint64_t,
                                                const PartyJoinData& station)
{
    ChangeVoiceRecipients(partyID, station, true);
}

void SteamPartyService::RemovePartyVoiceRecipients(uint64_t partyID, uint64_t,
                                                   const PartyJoinData& station)
{
    ChangeVoiceRecipients(partyID, station, false);
}

void SteamPartyService::ChangeVoiceRecipients(uint64_t partyID, const PartyJoinData& station,
                                              bool add)
{
    if (station.station.isLocal)
    {
        return;  // this machine never hears itself
    }
    SessionManager* sessions = nullptr;
    Session* session = nullptr;
    if (!Logic().GetPartySession(partyID, sessions, session) || sessions == nullptr ||
        session == nullptr)
    {
        return;
    }
    // Recipients are kept per user, while the station ID is the same for all of them: a station 3
    // with two members leads to two calls, both with 3.
    for (const PartyMemberInfo& member : station.station.members)
    {
        if (add)
        {
            sessions->AddVoiceRecipient(session, member.userID, station.station.stationID);
        }
        else
        {
            // The argument order differs from AddVoiceRecipient: here the user comes before the
            // session.
            sessions->RemoveVoiceRecipient(member.userID, session, station.station.stationID);
        }
    }
}

void SteamPartyService::MigratePartyHost(uint64_t partyID, uint64_t, uint32_t newHostPeer,
                                         const std::string& newHostAddress)
{
    SessionManager* sessions = nullptr;
    Session* session = nullptr;
    if (!Logic().GetPartySession(partyID, sessions, session) || session == nullptr)
    {
        return;
    }
    // The session takes a 16-bit peer number, so only the low half is passed on: 0x00010002 would
    // arrive as 2. The session moves before the party logic is told, because CompleteHostMigration
    // announces the move as done.
    session->Migrate(newHostAddress, static_cast<uint16_t>(newHostPeer & 0xFFFFu));
    Logic().CompleteHostMigration(partyID, newHostAddress);
}

void SteamPartyService::SetPartyJoinable(uint64_t partyID, bool joinable)
{
    uint64_t lobby = 0;
    // For an unknown party, or one without description, no Steam call is made and the request is
    // dropped.
    if (Logic().GetPartyLobby(partyID, lobby))
    {
        SteamLobbyService::SetJoinable(CSteamID(lobby), joinable);
    }
}

bool SteamPartyService::SetLobbyData(const PartyInfo& party)
{
    const PartyAdvertisement& advertisement = party.advertisement;
    const CSteamID lobby(advertisement.advertisementID);
    // A party whose lobby was not created has no usable ID here, so the check comes before the
    // first key is written.
    if (SteamMatchmaking() == nullptr || !lobby.IsValid())
    {
        return false;
    }
    // The results are joined with |= and not with ||, which would skip the remaining writes after
    // the first success. The answer is therefore true if a single key was written, even when
    // others were not.
    bool written = LobbyData::SetInt(lobby, LobbyData::kKeyVersion,
                                     static_cast<int32_t>(LobbyData::kPartyVersion));
    written |= LobbyData::SetID(lobby, LobbyData::kKeyPartyID, advertisement.partyID);
    written |= LobbyData::SetString(lobby, LobbyData::kKeyUrl, advertisement.url);
    written |= LobbyData::SetBytes(lobby, LobbyData::kKeyServiceBlob,
                                   std::string_view(advertisement.serviceBlob));
    written |= LobbyData::SetInt(lobby, LobbyData::kKeyMaxPlayerCount,
                                 static_cast<int32_t>(advertisement.maxPlayerCount));
    written |= LobbyData::SetFlag(lobby, LobbyData::kKeyIsBastion, advertisement.isBastion);
    written |= LobbyData::WriteModIdentity(lobby, advertisement.compatibility);
    if (ISteamApps* apps = SteamApps())
    {
        // Describes the local user's account, not the party, so it has no field in the
        // advertisement, and GetLobbyData does not read it back.
        written |= LobbyData::SetFlag(lobby, LobbyData::kKeyIsVACBanned, apps->BIsVACBanned());
    }
    // A slot's number is its place in the list, the number readers ask for.
    for (uint32_t at = 0; at < advertisement.slots.size(); ++at)
    {
        written |= LobbyData::WritePartySlot(lobby, at, advertisement.slots[at]);
    }
    return written;
}

bool SteamPartyService::GetLobbyData(CSteamID lobby, PartyInfo& party)
{
    uint32_t version = 0;
    // Nothing in the party has been touched when this check fails. The later failures come after
    // the address was overwritten, so a caller must not use the party after false.
    if (SteamMatchmaking() == nullptr ||
        !CheckAdvertisedLobbyType(lobby, kLobbyKindParty, LobbyData::kPartyVersion, version))
    {
        return false;
    }
    PartyAdvertisement& advertisement = party.advertisement;
    // Read ahead of the other fields because GetLobbyOwner below is given the address along with
    // the lobby.
    LobbyData::ReadString(lobby, LobbyData::kKeyUrl, advertisement.url);
    CSteamID owner;
    if (!GetLobbyOwner(owner, lobby, 'P', advertisement.url))
    {
        dbTracef(
            "SteamPartyService::GetLobbyData: unable to determine lobby owner for party "
            "(lobby=%s)",
            SteamService::SteamIDToString(lobby).c_str());
        return false;
    }
    if (SteamService::IsLocalSteamID(owner))
    {
        return false;  // the host never reads its own party back
    }

    advertisement.version = version;
    LobbyData::ReadID(lobby, LobbyData::kKeyPartyID, advertisement.partyID);
    LobbyData::ReadBytes(lobby, LobbyData::kKeyServiceBlob, advertisement.serviceBlob);
    // Starts at 0 so that a key that yields no number ends in the "no slots" branch below.
    int32_t maxPlayerCount = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyMaxPlayerCount, maxPlayerCount);
    LobbyData::ReadFlag(lobby, LobbyData::kKeyIsBastion, advertisement.isBastion);
    LobbyData::ReadModIdentity(lobby, advertisement.compatibility);

    // The number comes from another machine and sizes the slot list, so both ends are checked
    // before the cast: -1 would turn into 4294967295 slots.
    if (maxPlayerCount <= 0 || maxPlayerCount > LobbyData::kMaxSlotCount)
    {
        dbTracef("SteamPartyService::GetLobbyData: advertisement has no slots (%s)",
                 SteamService::SteamIDToString(lobby).c_str());
        // Only the lobby ID and the address are reset; the party ID, blob and other fields read
        // above keep their new values.
        advertisement.advertisementID = ~uint64_t{0};
        advertisement.url.clear();
        return false;
    }
    const auto count = static_cast<uint32_t>(maxPlayerCount);
    advertisement.maxPlayerCount = count;
    advertisement.slots.resize(count);
    // Uses the writer's numbering: a player count of 4 reads key groups 0 to 3 into the list
    // places of the same number.
    for (uint32_t slot = 0; slot < count; ++slot)
    {
        LobbyData::ReadPartySlot(lobby, slot, advertisement.slots[slot]);
    }
    // Stored last, so that this read puts the lobby's ID into the advertisement only after every
    // check has passed.
    advertisement.advertisementID = lobby.ToUint64();
    return true;
}
}  // namespace Net
