#pragma once

// The match-making mode that a party's host chose, sent through the party session: the host
// tells its members its selection; a member asks the host for it.

#include <cstdint>
#include <vector>

#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/session/networkmessage.h"

using Net::kMatchMakingChannel;

class MatchMakingMessage : public Net::NetworkMessage
{
public:
    enum Type : uint32_t
    {
        MMFT_ModeSelection = 0,
        MMFT_RequestModeSelection = 1,
    };

    MatchMakingMessage() = default;
    explicit MatchMakingMessage(const std::vector<uint8_t>& body) : NetworkMessage(body) {}

    uint32_t GetChannel() const override { return kMatchMakingChannel; }
    int32_t GetTypeByte() const;

    void WriteModeSelection(uint32_t modeIndex);
    void WriteRequestModeSelection(uint64_t userId);
    // False, the output untouched, unless the whole body of that type is there.
    bool ReadModeSelection(uint32_t& modeIndex) const;
    bool ReadRequestModeSelection(uint64_t& userId) const;
};
