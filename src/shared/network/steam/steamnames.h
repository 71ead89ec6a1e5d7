#pragma once

// The names the Steam services' trace lines give Steam values. Each answers "?" for a value
// outside its table unless said otherwise.

#include <cstdint>
#include <string>

namespace Net
{
// EResult 1..60; 0 gives "0".
const char* EResultName(int32_t result);
// ESteamAPICallFailure -1..3 ("None", "SteamGone"...).
const char* APICallFailureName(int32_t reason);
// EChatRoomEnterResponse 1..9; 0 gives "0".
const char* ChatRoomEnterResponseName(uint32_t response);
// EPersonaState 0..4.
const char* PersonaStateName(int32_t state);
// ELobbyType 0..3.
const char* LobbyTypeName(int32_t type);
// A known lobby's kind: 1 "match", 2 "automatch", 3 "party", 4 "chat"; others "".
const char* KnownLobbyKindName(int32_t kind);
// A peer-to-peer channel: 0 "lobby", 77 "match", 80 "party".
const char* ChannelKindName(uint32_t channel);
// EP2PSessionError 0..4 ("None", "NotRunningApp", "NoRightsToApp", "DestinationNotLoggedIn",
// "Timeout").
const char* P2PSessionErrorName(int32_t error);
// The set bits of a lobby member change joined by "/" ("Entered/Left"); "None" when none of
// the five is set.
std::string ChatMemberStateChangeText(uint32_t stateChange);
// The set bits of a persona change (bits 0-10) joined the same way; "None" when none is set.
std::string PersonaChangeText(int32_t changeFlags);
}  // namespace Net
