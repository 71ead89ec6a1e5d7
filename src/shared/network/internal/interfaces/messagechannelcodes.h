#pragma once

// The channel codes of the program's network messages. A code is four letters in one 32-bit
// value, the first letter in the most significant byte; written little-endian, as on the wire,
// the letters therefore appear reversed ('GSTP' is the bytes 50 54 53 47).

#include <cstdint>

namespace Net
{
constexpr uint32_t MakeChannelCode(const char (&text)[5])
{
    return (static_cast<uint32_t>(static_cast<uint8_t>(text[0])) << 24) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 8) |
           static_cast<uint32_t>(static_cast<uint8_t>(text[3]));
}

// Each message class travels on one channel.
inline constexpr uint32_t kMatchChannel = MakeChannelCode("GSTP");       // Net::MatchMessage
inline constexpr uint32_t kPartyChannel = MakeChannelCode("PRTY");       // Net::PartyMessage
inline constexpr uint32_t kQuickMatchChannel = MakeChannelCode("QCKM");  // QuickMatchMessage
inline constexpr uint32_t kModChannel = MakeChannelCode("MODM");         // ModMessage
inline constexpr uint32_t kChatChannel = MakeChannelCode("GMCC");        // GameMsgChat
inline constexpr uint32_t kSyncChannel = MakeChannelCode("SYNC");        // synchronisation strategy
inline constexpr uint32_t kLoadChannel = MakeChannelCode("GOBJ");        // LoadMessage
inline constexpr uint32_t kSetupChannel = MakeChannelCode("SMSG");       // SetupMessage
inline constexpr uint32_t kStartChannel = MakeChannelCode("MSTA");       // the match's start
inline constexpr uint32_t kPartyProgressionChannel = MakeChannelCode("PPGM");
inline constexpr uint32_t kBastionMatchMakingChannel = MakeChannelCode("BNMM");
inline constexpr uint32_t kMatchMakingChannel = MakeChannelCode("MMFg");
inline constexpr uint32_t kCampaignChannel = MakeChannelCode("CAMP");
inline constexpr uint32_t kCustomBadgeChannel = MakeChannelCode("TMCB");
}  // namespace Net
