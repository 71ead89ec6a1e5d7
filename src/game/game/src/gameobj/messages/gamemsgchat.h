#pragma once

// The match chat's message ("GMCC"): one type, a player's line. The sender id and name in the
// body are what the sending machine claims; the receiver takes the sender from the transport.

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/session/networkmessage.h"

using Net::kChatChannel;

class GameMsgChat : public Net::NetworkMessage
{
public:
    static constexpr uint32_t kTypeLine = 0;

    struct Line
    {
        uint32_t senderId = 0;
        bool teamOnly = false;
        std::u16string text;
        std::u16string senderName;
        std::vector<uint32_t> excluded;  // player ids that must not see the line

        friend bool operator==(const Line&, const Line&) = default;
    };

    GameMsgChat() = default;
    explicit GameMsgChat(const std::vector<uint8_t>& body) : NetworkMessage(body) {}

    uint32_t GetChannel() const override { return kChatChannel; }

    // False when a string or the list is over its limit (the body then holds a count of 0).
    bool WriteLine(const Line& line);
    // False, the output untouched, unless a whole line is there.
    bool ReadLine(Line& line) const;
};
