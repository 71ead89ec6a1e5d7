#pragma once

// The messages between the players of a running match ("MODM"): player-to-player data, kick
// votes, low frame-rate notices, departure notices and concession votes. A station or player
// named in a body is what the sender claims; receivers bind identities to the transport's
// sender.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/session/networkmessage.h"

using Net::kModChannel;

class ModMessage : public Net::NetworkMessage
{
public:
    enum Type : uint32_t
    {
        MODMT_PlayerData = 0,
        MODMT_KickVote = 1,
        MODMT_LowFrameRate = 2,
        MODMT_PlayerLeaving = 3,
        MODMT_Concede = 4,
    };
    static constexpr size_t kMaxPayloadBytes = 1024;

    struct PlayerData
    {
        uint32_t senderId = 0;
        std::vector<uint32_t> recipients;
        std::vector<uint8_t> payload;  // 1 to kMaxPayloadBytes bytes

        friend bool operator==(const PlayerData&, const PlayerData&) = default;
    };
    struct KickVote
    {
        uint64_t station = 0;  // the player voted on
        uint8_t reserved = 0;
        uint32_t vote = 0;  // 1 kick, 0 keep
        bool opensVote = false;

        friend bool operator==(const KickVote&, const KickVote&) = default;
    };
    struct PlayerLeaving
    {
        uint64_t station = 0;
        uint64_t userId = 0;
        uint8_t reason = 0;  // 1 leaves the match, 2 was voted out

        friend bool operator==(const PlayerLeaving&, const PlayerLeaving&) = default;
    };
    struct Concede
    {
        uint32_t playerId = 0;
        bool agree = false;

        friend bool operator==(const Concede&, const Concede&) = default;
    };

    ModMessage() = default;
    explicit ModMessage(const std::vector<uint8_t>& body) : NetworkMessage(body) {}

    uint32_t GetChannel() const override { return kModChannel; }
    int32_t GetTypeByte() const;

    // Building; player data is refused (false, nothing written) with an empty or over-long
    // payload or a recipient list over its limit.
    bool WritePlayerData(const PlayerData& data);
    void WriteKickVote(const KickVote& vote);
    void WriteLowFrameRate(uint64_t station);
    void WritePlayerLeaving(const PlayerLeaving& leaving);
    void WriteConcede(const Concede& concede);

    // Reading; false, the output untouched, unless the whole body of that type is there.
    bool ReadPlayerData(PlayerData& data) const;
    bool ReadKickVote(KickVote& vote) const;
    bool ReadLowFrameRate(uint64_t& station) const;
    bool ReadPlayerLeaving(PlayerLeaving& leaving) const;
    bool ReadConcede(Concede& concede) const;
};
