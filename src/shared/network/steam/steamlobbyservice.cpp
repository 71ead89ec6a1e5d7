/*
 * Settles who owns a Steam lobby, and reads and writes what the lobby advertises about itself.
 * Steam's own answer on ownership comes first; the advertised url or the owner recorded by
 * SteamService is used only when Steam names nobody. When ownership turns out to have moved,
 * ReportLobbyOwnerLost() either leaves the lobby or refreshes its record. Changes to the member
 * limit and to joinability go by the recorded owner, so a lobby must be known to SteamService as
 * the local user's before they reach Steam.
 */
#include "shared/network/steam/steamlobbyservice.h"

#include <string>

#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steamservice.h"

namespace Net
{
namespace
{
// Returns a temporary string. The c_str() calls on it in the traces stay valid because the
// temporary lives until the end of the whole trace statement.
std::string IDText(CSteamID id)
{
    return SteamService::SteamIDToString(id);
}

// The peer-to-peer channel a kind letter stands for.
uint32_t ChannelOfKindLetter(char kindLetter)
{
    switch (kindLetter)
    {
        case 'M':
            return SteamAddress::kChannelMatch;
        case 'P':
            return SteamAddress::kChannelParty;
        default:
            return SteamAddress::kChannelNone;
    }
}

// An address that names a Steam user: a Steam id, and a valid one. A socket address names no
// user, so it never settles an owner.
bool IsSteamUserAddress(const SteamAddress& address)
{
    return address.GetKind() == SteamAddress::kKindSteamID && address.IsValid();
}

// The owner the Steam service recorded for a known lobby; the nil id without one.
bool GetRecordedOwner(CSteamID lobby, CSteamID& owner)
{
    owner = CSteamID();
    SteamService* service = SteamService::Get();
    return service != nullptr && service->GetKnownLobbyOwner(lobby, owner);
}

// Goes by the record alone and does not ask Steam, so an unknown lobby counts as not local.
bool IsRecordedOwnerLocal(CSteamID lobby)
{
    CSteamID owner;
    return GetRecordedOwner(lobby, owner) && SteamService::IsLocalSteamID(owner);
}
}  // namespace

// The url is both input and output: it brings the advertised address, and is rewritten when the
// local user turns out to be the owner while the url does not say so. On false, owner is not set.
bool SteamLobbyService::GetLobbyOwner(CSteamID& owner, CSteamID lobby, char kindLetter,
                                      std::string& url)
{
    const SteamAddress advertised(url);
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    // Without the matchmaking interface the id is nil, which is handled below just like an owner
    // Steam does not know.
    const CSteamID steamOwner =
        matchmaking != nullptr ? matchmaking->GetLobbyOwner(lobby) : CSteamID();
    if (steamOwner.IsValid())
    {
        owner = steamOwner;
        // A url that names no Steam user cannot contradict Steam, so no change of owner is
        // reported for it.
        if (IsSteamUserAddress(advertised))
        {
            if (advertised.GetSteamID() == steamOwner)
            {
                return true;
            }
            dbTracef(
                "SteamLobbyService::GetLobbyOwner: owner of lobby is different from "
                "advertisement (lobby=%s, url=%s, owner=%s)",
                IDText(lobby).c_str(), url.c_str(), IDText(steamOwner).c_str());
            // Passes the advertised owner, who is the one that lost the lobby. If the url named
            // the local user, this leaves the lobby, yet the method still returns true with the
            // new owner.
            ReportLobbyOwnerLost(lobby, advertised.GetSteamID());
        }
        // Reached when the url names someone else or no Steam user at all. As the owner, the local
        // user publishes its own address: with kindLetter 'P' it carries the party channel, with
        // 'M' the match channel, and with any other letter kChannelNone.
        if (SteamService::IsLocalSteamID(steamOwner))
        {
            url = SteamAddress(steamOwner, ChannelOfKindLetter(kindLetter)).ToString();
            dbTracef(
                "SteamLobbyService::GetLobbyOwner: lobby ownership has been given to us "
                "(lobby=%s, url=%s, owner=%s)",
                IDText(lobby).c_str(), url.c_str(), IDText(steamOwner).c_str());
            // Steam accepts lobby data from the lobby's owner only, which is why this stays inside
            // the local branch.
            LobbyData::SetString(lobby, LobbyData::kKeyUrl, url);
        }
        return true;
    }

    // Steam knows the owner only of lobbies the user is in, so for a lobby merely found in a
    // search the advertised user is taken at its word.
    if (IsSteamUserAddress(advertised))
    {
        owner = advertised.GetSteamID();
        return true;
    }
    dbTracef("SteamLobbyService::GetLobbyOwner: lobby owner is not valid (lobby=%s, owner=%s)",
             IDText(lobby).c_str(), IDText(steamOwner).c_str());
    return false;
}

// Tells whether the local user still owns the lobby. A false result can mean two things: Steam
// named another owner and the lobby was left, or no owner could be settled and nothing was
// changed.
bool SteamLobbyService::RethinkLobbyOwner(CSteamID lobby)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    const CSteamID steamOwner =
        matchmaking != nullptr ? matchmaking->GetLobbyOwner(lobby) : CSteamID();
    if (steamOwner.IsValid())
    {
        if (SteamService::IsLocalSteamID(steamOwner))
        {
            return true;
        }
        dbTracef("SteamLobbyService::RethinkLobbyOwner: we have lost ownership of %s (owner=%s)",
                 IDText(lobby).c_str(), IDText(steamOwner).c_str());
        // Passing the local id selects the branch of ReportLobbyOwnerLost() that leaves the lobby
        // and drops its record.
        ReportLobbyOwnerLost(lobby, SteamService::GetLocalSteamID());
        return false;
    }

    CSteamID recorded;
    const bool known = GetRecordedOwner(lobby, recorded);
    // When Steam gives no answer, a record that names the local user is enough to keep the
    // ownership.
    if (known && SteamService::IsLocalSteamID(recorded))
    {
        return true;
    }
    dbTracef("SteamLobbyService::RethinkLobbyOwner: unable to determine owner of %s (was %s)",
             IDText(lobby).c_str(), known ? IDText(recorded).c_str() : "unknown");
    return false;
}

// The believedOwner is the former owner, not the new one. For example, if the url named user A and
// Steam now names B, A is passed: the lobby is left when A is the local user, otherwise only its
// record is updated.
void SteamLobbyService::ReportLobbyOwnerLost(CSteamID lobby, CSteamID believedOwner)
{
    SteamService* service = SteamService::Get();
    if (SteamService::IsLocalSteamID(believedOwner))
    {
        dbTracef("SteamLobbyService::ReportLobbyOwnerLost: we lost ownership - leaving %s",
                 IDText(lobby).c_str());
        if (ISteamMatchmaking* matchmaking = SteamMatchmaking())
        {
            matchmaking->LeaveLobby(lobby);
        }
        if (service != nullptr)
        {
            // The record goes together with the membership; left behind, it would still let
            // IsRecordedOwnerLocal() approve changes to a lobby the user is no longer in.
            service->RemoveKnownLobby(lobby);
        }
        return;
    }
    dbTracef("SteamLobbyService::ReportLobbyOwnerLost: ownership changed - updating %s (owner=%s)",
             IDText(lobby).c_str(), IDText(believedOwner).c_str());
    if (service != nullptr)
    {
        service->UpdateKnownLobby(lobby);
    }
}

// Writes kind only on success, so a caller's default survives both a missing text and one that
// stands for no known kind.
bool SteamLobbyService::GetAdvertisementType(CSteamID lobby, int32_t& kind)
{
    const std::string text = LobbyData::GetString(lobby, LobbyData::kKeyType);
    if (text.empty())
    {
        dbTracef("SteamLobbyService::GetAdvertisementType: no advertisement type for %s",
                 IDText(lobby).c_str());
        return false;
    }
    const int32_t found = LobbyData::KindFromText(text);
    if (found == kLobbyKindNone)
    {
        dbTracef("SteamLobbyService::GetAdvertisementType: unknown advertisement type for %s (%s)",
                 IDText(lobby).c_str(), text.c_str());
        return false;
    }
    kind = found;
    return true;
}

// The version is filled in as soon as the type could be read, even if the result is then false for
// a mismatch, so the caller can still see what was found. If the type could not be read, version
// stays untouched.
bool SteamLobbyService::CheckAdvertisedLobbyType(CSteamID lobby, int32_t expectedKind,
                                                 uint32_t expectedVersion, uint32_t& version)
{
    int32_t kind = kLobbyKindNone;
    if (!GetAdvertisementType(lobby, kind))
    {
        dbTracef("SteamLobbyService::CheckAdvertisedLobbyType: unable to determine type for %s",
                 IDText(lobby).c_str());
        return false;
    }
    int32_t found = 0;
    LobbyData::ReadInt(lobby, LobbyData::kKeyVersion, found);
    // The value is read as signed but compared as unsigned, so an advertised -1 becomes
    // 4294967295.
    version = static_cast<uint32_t>(found);
    // The type is compared first, so a lobby that differs in both is traced for its type alone.
    if (kind != expectedKind)
    {
        dbTracef(
            "SteamLobbyService::CheckAdvertisedLobbyType: unexpected type for %s (expected "
            "%d/%s, found %d/%s)",
            IDText(lobby).c_str(), expectedKind, LobbyData::KindText(expectedKind), kind,
            LobbyData::KindText(kind));
        return false;
    }
    if (version != expectedVersion)
    {
        dbTracef(
            "SteamLobbyService::CheckAdvertisedLobbyType: unexpected version for %s (expected "
            "%u, found %u)",
            IDText(lobby).c_str(), expectedVersion, version);
        return false;
    }
    return true;
}

bool SteamLobbyService::SetAdvertisementType(CSteamID lobby, int32_t kind)
{
    const char* text = LobbyData::KindText(kind);
    if (*text == '\0')
    {
        return false;  // never deletes the key for a kind without a text
    }
    return LobbyData::SetString(lobby, LobbyData::kKeyType, text);
}

// True means that the limit really changed. With a current limit of 4, asking for 6 gives true
// once Steam accepts it, while asking for 4 again gives false without a call to set it.
bool SteamLobbyService::SetLobbyMemberLimit(CSteamID lobby, int32_t limit)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr || !IsRecordedOwnerLocal(lobby))
    {
        return false;
    }
    const int32_t current = matchmaking->GetLobbyMemberLimit(lobby);
    if (current == limit)
    {
        return false;
    }
    if (!matchmaking->SetLobbyMemberLimit(lobby, limit))
    {
        dbTracef("SteamLobbyService::SetLobbyMemberLimit: failed to set %s limit to %d (was %d)",
                 IDText(lobby).c_str(), limit, current);
        return false;
    }
    dbTracef("SteamLobbyService::SetLobbyMemberLimit: set %s limit to %d (was %d)",
             IDText(lobby).c_str(), limit, current);
    return true;
}

// Unlike the member limit, the present state is not compared first, so setting the same value
// again still calls Steam and returns true if it is accepted.
bool SteamLobbyService::SetJoinable(CSteamID lobby, bool joinable)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr || !IsRecordedOwnerLocal(lobby))
    {
        return false;
    }
    const unsigned flag = joinable ? 1u : 0u;
    if (!matchmaking->SetLobbyJoinable(lobby, joinable))
    {
        dbTracef("SteamLobbyService::SetJoinable: failed to set %s joinable to %u",
                 IDText(lobby).c_str(), flag);
        return false;
    }
    dbTracef("SteamLobbyService::SetJoinable: set %s joinable to %u", IDText(lobby).c_str(), flag);
    return true;
}
}  // namespace Net
