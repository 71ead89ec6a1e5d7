#pragma once

// The lobby's set-up messages ("SMSG"): the host's start countdown and the start record that
// makes every machine start the match, and the clients' stop requests and acknowledgements.
// Receivers dispatch on the type byte and take the sender from the transport; a user id in the
// body is only what the sender claims.

#include <array>
#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/session/networkmessage.h"

using Net::kSetupChannel;

class SetupMessage : public Net::NetworkMessage
{
public:
    enum Type : uint32_t
    {
        SMT_UpdateCountDown_To_Everyone = 0,
        SMT_StartGame_To_Everyone = 1,
        SMT_RequestCountdownStop_To_Host = 2,
        SMT_RequestAck_To_Everyone = 3,
        SMT_Ack_To_Host = 4,
    };

    // The computer players one station runs: player-slot indices of the match description.
    struct StationAssignment
    {
        uint64_t station = 0;
        std::vector<uint32_t> slots;

        friend bool operator==(const StationAssignment&, const StationAssignment&) = default;
    };

    struct StartRecord
    {
        uint32_t startTime = 0;  // low 32 bits of the host's calendar time
        std::array<uint8_t, 16> guid{};
        std::vector<StationAssignment> stations;
        uint8_t descriptionValue = 0;
        uint8_t setupKind = 0;

        friend bool operator==(const StartRecord&, const StartRecord&) = default;
    };

    SetupMessage() = default;
    explicit SetupMessage(const std::vector<uint8_t>& body) : NetworkMessage(body) {}

    uint32_t GetChannel() const override { return kSetupChannel; }
    int32_t GetTypeByte() const;

    // Building; false when a list is over its limit.
    void WriteCountdown(int32_t secondsLeft);
    bool WriteStart(const StartRecord& record);
    void WriteRequestCountdownStop(uint64_t userId);
    // The 8 bytes after the seconds are not read by receivers; the host writes zeros.
    void WriteRequestAck(uint32_t secondsLeft);
    void WriteAck(uint64_t userId);

    // Reading; false, the output untouched, unless the whole body of that type is there.
    bool ReadCountdown(int32_t& secondsLeft) const;
    bool ReadStart(StartRecord& record) const;
    bool ReadRequestCountdownStop(uint64_t& userId) const;
    bool ReadRequestAck(uint32_t& secondsLeft) const;
    bool ReadAck(uint64_t& userId) const;
};
