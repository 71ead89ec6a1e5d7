#pragma once

// "Joined_Chat_Lobby.sav": the chat channels the player had joined by choice, kept in the
// account's user storage between runs so the chat lobby can join them again. The file is
// outside data: it is read through a bounded reader that takes at most the channel limit of
// names, each a valid channel name, and refuses the whole file otherwise
// (docs/formats/joinedchatlobby.md).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace JoinedChatLobby
{
inline constexpr const char16_t* kFileName = u"Joined_Chat_Lobby.sav";
// The user-chosen channels a player may be in at once.
inline constexpr size_t kMaxNames = 10;
inline constexpr size_t kMaxNameLength = 63;
// The names with their separators and one terminating NUL, in bytes: a larger file is
// damaged and is not read.
inline constexpr size_t kMaxFileBytes = kMaxNames * (kMaxNameLength + 1) * 2;

// 1 to 63 UTF-16 units; no leading "#" (the platform's own channels) or "."; none of "/", "&",
// "<", ">", "\", no space, no control character, no lone surrogate.
bool IsValidChannelName(std::u16string_view name);

// The names of the file, in order. False for a damaged file (odd size, too large, too many
// names, an empty or invalid name); `error` then says what and `out` is left empty.
bool Read(std::span<const uint8_t> bytes, std::vector<std::u16string>& out, std::string& error);

// The file of `names`: UTF-16LE, separated by "/", no terminator. Invalid names are left out,
// and names beyond the limit.
std::vector<uint8_t> Write(const std::vector<std::u16string>& names);
}  // namespace JoinedChatLobby
