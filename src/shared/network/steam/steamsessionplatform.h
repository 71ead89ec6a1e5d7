#pragma once

// The session's view of its platform over Steam: the known lobbies of the running Steam service
// (their kind and owner), peer-to-peer addresses (a Steam id on a channel), the local user's id,
// and the Steam transport's closing of every connection of a channel. Without a running Steam
// service there are no lobbies; without a Steam user no local id.

#include <cstdint>
#include <memory>

#include "shared/network/session/sessionplatform.h"

namespace Net
{
class SteamTransport;

class SteamSessionPlatform final : public SessionPlatform
{
public:
    // `transport` (not owned; null: nothing to close) must outlive the platform.
    explicit SteamSessionPlatform(SteamTransport* transport) : m_transport(transport) {}

    bool IsValidLobbyId(uint64_t lobbyId) const override;
    int32_t GetLobbyKind(uint64_t lobbyId) const override;
    bool GetLobbyOwner(uint64_t lobbyId, uint64_t& ownerAccountId) const override;
    std::unique_ptr<Address> CreatePeerAddress(uint64_t accountId, uint8_t channel) const override;
    uint64_t GetLocalAccountId() const override;
    bool IsValidPeerAddress(const Address& address) const override;
    uint8_t GetPeerAddressChannel(const Address& address) const override;
    void ClosePeerConnections(uint8_t channel) override;

private:
    SteamTransport* m_transport;
};
}  // namespace Net
