#pragma once

// A message of a network match: its bytes (a U32 type, then the body of
// shared/network/internal/interfaces/matchmessagebodies.h) on the 'GSTP' channel.

#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/session/networkmessage.h"

namespace Net
{
class MatchMessage : public NetworkMessage
{
public:
    MatchMessage() = default;
    explicit MatchMessage(const std::vector<uint8_t>& bytes) : NetworkMessage(bytes) {}

    uint32_t GetChannel() const override { return kMatchChannel; }
};
}  // namespace Net
