/*
 * Translates between the session layer's plain 64-bit ids and generic addresses and the Steam
 * types behind them. Lobby queries go to the Steam service on each call and fall back to a neutral
 * answer (no kind, or false) when it is not running; nothing is cached here. Address queries test
 * the dynamic type first, so an address of another platform gives false or no channel.
 */
#include "shared/network/steam/steamsessionplatform.h"

#include "shared/network/steam/steamaddress.h"
#include "shared/network/steam/steamservice.h"
#include "shared/network/steam/steamtransport.h"

namespace Net
{
bool SteamSessionPlatform::IsValidLobbyId(uint64_t lobbyId) const
{
    return CSteamID(lobbyId).IsValid();
}

int32_t SteamSessionPlatform::GetLobbyKind(uint64_t lobbyId) const
{
    const SteamService* service = SteamService::Get();
    if (service == nullptr)
    {
        return kLobbyKindNone;
    }
    const int32_t kind = service->GetKnownLobbyKind(CSteamID(lobbyId));
    // Any kind other than these three is flattened to none, so callers can switch on match,
    // automatch and party alone.
    return kind == kLobbyKindMatch || kind == kLobbyKindAutomatch || kind == kLobbyKindParty
               ? kind
               : kLobbyKindNone;
}

bool SteamSessionPlatform::GetLobbyOwner(uint64_t lobbyId, uint64_t& ownerAccountId) const
{
    const SteamService* service = SteamService::Get();
    CSteamID owner;
    // On false the caller's ownerAccountId is left untouched, so the result must be checked before
    // it is read.
    if (service == nullptr || !service->GetKnownLobbyOwner(CSteamID(lobbyId), owner) ||
        owner.GetAccountType() != CSteamID::kAccountTypeIndividual)
    {
        return false;
    }
    ownerAccountId = owner.ToUint64();
    return true;
}

std::unique_ptr<Address> SteamSessionPlatform::CreatePeerAddress(uint64_t accountId,
                                                                 uint8_t channel) const
{
    return std::make_unique<SteamAddress>(CSteamID(accountId), channel);
}

uint64_t SteamSessionPlatform::GetLocalAccountId() const
{
    const CSteamID local = SteamService::GetLocalSteamID();
    return local.IsValid() ? local.ToUint64() : 0;
}

bool SteamSessionPlatform::IsValidPeerAddress(const Address& address) const
{
    const auto* steam = dynamic_cast<const SteamAddress*>(&address);
    return steam != nullptr && steam->GetKind() == SteamAddress::kKindSteamID &&
           steam->GetSteamID().IsValid();
}

uint8_t SteamSessionPlatform::GetPeerAddressChannel(const Address& address) const
{
    // The channel a Steam-id address names; its peers' own addresses are made on it, and the
    // transport sends Steam packets only on a match or party channel.
    const auto* steam = dynamic_cast<const SteamAddress*>(&address);
    // The range test comes before the narrowing: a channel of 0x141 would otherwise be cut to 0x41
    // and pass for a different one.
    if (steam == nullptr || steam->GetKind() != SteamAddress::kKindSteamID ||
        steam->GetChannel() > 0xFF)
    {
        return kChannelNone;
    }
    return static_cast<uint8_t>(steam->GetChannel());
}

void SteamSessionPlatform::ClosePeerConnections(uint8_t channel)
{
    if (m_transport != nullptr)
    {
        m_transport->ReceiveClosePackets(channel);
    }
}
}  // namespace Net
