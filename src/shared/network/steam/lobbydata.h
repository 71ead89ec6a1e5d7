#pragma once

// Lobby data: the text keys and values through which match, automatch, party and chat lobbies
// advertise themselves (docs/formats/lobbydata.md). Only a lobby's owner writes them, key by
// key and only when a value changed; everyone reads them with ISteamMatchmaking::GetLobbyData.
//
// Value text forms, the same in every lobby:
//   32-bit integer   signed decimal; read like atoi (leading spaces, a sign, digits up to the
//                    first other character, clamped to the 32-bit range); missing reads 0
//   64-bit id        signed decimal of its bits (so all ones is "-1"); read the same way
//   CRC value        unsigned decimal, 0 to 4294967295; read as a 64-bit integer, low 32 bits
//   flag             "0" or "1"; any non-zero integer reads true
//   narrow text      as it is
//   wide text        UTF-8; a text that does not convert reads empty
//   byte array       two hexadecimal digits a byte, high nibble first, written upper case and
//                    read in either case; a value holding any other character or an odd number
//                    of digits is refused whole and reads empty
// A key that is missing, or whose lobby's data has not arrived, reads as an empty text.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kits/steam/steamid.h"

namespace Net
{
class MatchSlotInfo;
class SlotInfo;
class StringTriple;

// What a lobby advertises: its "type".
enum LobbyKind : int32_t
{
    kLobbyKindNone = 0,
    kLobbyKindMatch = 1,      // "match"
    kLobbyKindAutomatch = 2,  // "automatch"
    kLobbyKindParty = 3,      // "party"
    kLobbyKindChat = 4,       // "chat"; its other keys are the chat service's
};

namespace LobbyData
{
// Versions a reader requires with each kind.
inline constexpr uint32_t kMatchVersion = 17;  // match and automatch lobbies
inline constexpr uint32_t kPartyVersion = 9;
// The most slots a "maxPlayerCount" may give (a lobby holds at most 250 members); a lobby
// claiming more is not read.
inline constexpr int32_t kMaxSlotCount = 250;

// Keys of every advertisement.
inline constexpr char kKeyType[] = "type";
inline constexpr char kKeyVersion[] = "version";
inline constexpr char kKeyUrl[] = "url";
inline constexpr char kKeyServiceBlob[] = "serviceBlob";
inline constexpr char kKeyMaxPlayerCount[] = "maxPlayerCount";
inline constexpr char kKeyIsVACBanned[] = "isVACBanned";
// Match and automatch lobbies.
inline constexpr char kKeySessionName[] = "sessionName";
inline constexpr char kKeyMapName[] = "mapName";
inline constexpr char kKeyMatchType[] = "matchType";
inline constexpr char kKeyMatchTypeID[] = "matchTypeID";
inline constexpr char kKeyOptions[] = "options";
inline constexpr char kKeyMatchState[] = "matchState";
inline constexpr char kKeyRegion[] = "region";
inline constexpr char kKeyRating[] = "rating";
inline constexpr char kKeyRatingMin[] = "ratingMin";
inline constexpr char kKeyRatingMax[] = "ratingMax";
// Party lobbies.
inline constexpr char kKeyPartyID[] = "partyID";
inline constexpr char kKeyIsBastion[] = "isBastion";
// The build identity (a StringTriple), in match and party lobbies alike.
inline constexpr char kKeyModName[] = "modName";
inline constexpr char kKeyModVersion[] = "modVersion";
inline constexpr char kKeyModDllFile[] = "modDllFile";
inline constexpr char kKeyAppBinaryCRC[] = "appBinaryCRC";
inline constexpr char kKeyDataCRC[] = "dataCRC";
inline constexpr char kKeyModDllCRC[] = "modDllCRC";
inline constexpr char kKeyIsDevMode[] = "isDevMode";
// Fields of a party slot's key group ("slot.%u.<field>").
inline constexpr char kSlotStatus[] = "status";
inline constexpr char kSlotUserID[] = "userID";
inline constexpr char kSlotName[] = "name";
inline constexpr char kSlotReservedByUserID[] = "reservedByUserID";
inline constexpr char kSlotTeamID[] = "teamID";
inline constexpr char kSlotPingToHostMS[] = "pingToHostMS";
inline constexpr char kSlotTimePerFrameMS[] = "timePerFrameMS";
inline constexpr char kSlotMetaData[] = "metaData";
inline constexpr char kSlotIsReady[] = "isReady";

// "slot.<n>", and "slot.<n>.<field>".
std::string SlotKey(uint32_t slot);
std::string SlotKey(uint32_t slot, std::string_view field);

// Kinds: the "type" text of a kind ("" for none or an unknown one), and the kind of a text in
// any case (kLobbyKindNone for an empty or unknown one).
const char* KindText(int32_t kind);
int32_t KindFromText(std::string_view text);

// Value text forms (see the top of this file).
std::string FormatInt(int32_t value);
std::string FormatID(uint64_t id);
std::string FormatCRC(uint32_t crc);
std::string FormatFlag(bool value);
// False, `out` empty, when the text does not convert.
bool FormatWide(const std::u16string& text, std::string& out);
std::string FormatBytes(std::span<const uint8_t> bytes);

int32_t ParseInt(std::string_view text);
int64_t ParseInt64(std::string_view text);
uint32_t ParseCRC(std::string_view text);
bool ParseFlag(std::string_view text);
// False, `out` empty, when the text does not convert or is refused.
bool ParseWide(std::string_view text, std::u16string& out);
bool ParseBytes(std::string_view text, std::vector<uint8_t>& out);

// Writing a key, by the owner's rule: the lobby's current value is read first; the same text
// again sends nothing; an empty text deletes a key that has a value (and nothing when it has
// none); any other text is set with SetLobbyData. Each answers whether SetLobbyData was called
// and accepted (a deletion answers false). Nothing without the matchmaking interface.
bool SetString(CSteamID lobby, const char* key, std::string_view text);
bool SetInt(CSteamID lobby, const char* key, int32_t value);
bool SetID(CSteamID lobby, const char* key, uint64_t id);
bool SetCRC(CSteamID lobby, const char* key, uint32_t crc);
bool SetFlag(CSteamID lobby, const char* key, bool value);
// A text that does not convert is not written (traced).
bool SetWide(CSteamID lobby, const char* key, const std::u16string& text);
bool SetBytes(CSteamID lobby, const char* key, std::span<const uint8_t> bytes);
bool SetBytes(CSteamID lobby, const char* key, std::string_view bytes);

// Reading a key: each overwrites the field with the decoded value, or with 0 or empty when the
// key has no value or its value is refused. Each answers whether the key had a value that
// decoded.
std::string GetString(CSteamID lobby, const char* key);
bool ReadString(CSteamID lobby, const char* key, std::string& field);
bool ReadInt(CSteamID lobby, const char* key, int32_t& field);
bool ReadByte(CSteamID lobby, const char* key, uint8_t& field);     // the low 8 bits
bool ReadUInt16(CSteamID lobby, const char* key, uint16_t& field);  // the low 16 bits
bool ReadFlag(CSteamID lobby, const char* key, bool& field);
bool ReadID(CSteamID lobby, const char* key, uint64_t& field);
bool ReadCRC(CSteamID lobby, const char* key, uint32_t& field);
bool ReadWide(CSteamID lobby, const char* key, std::u16string& field);
bool ReadBytes(CSteamID lobby, const char* key, std::vector<uint8_t>& field);
bool ReadBytes(CSteamID lobby, const char* key, std::string& field);

// The build identity: written "modName", "modVersion", "modDllFile", "appBinaryCRC",
// "dataCRC", "modDllCRC", "isDevMode" (answers whether any key was set); read from the same
// keys.
bool WriteModIdentity(CSteamID lobby, const StringTriple& identity);
void ReadModIdentity(CSteamID lobby, StringTriple& identity);

// A match slot under "slot.<n>": the slot record in its message form, as a byte array.
// Reading answers false and leaves the slot as it was when the key is missing or its value
// does not decode; a slot read takes the number `slot`.
bool WriteMatchSlot(CSteamID lobby, uint32_t slot, const MatchSlotInfo& info);
bool ReadMatchSlot(CSteamID lobby, uint32_t slot, MatchSlotInfo& info);

// A party slot's key group: "slot.<n>" (the record in its message form), then status, userID,
// name, reservedByUserID, teamID, pingToHostMS, timePerFrameMS, metaData and isReady under
// "slot.<n>.<field>". Writing answers whether any key was set. Reading resets the slot, gives
// it the number `slot` and fills it from the individual keys (the record key is not read).
bool WritePartySlot(CSteamID lobby, uint32_t slot, const SlotInfo& info);
void ReadPartySlot(CSteamID lobby, uint32_t slot, SlotInfo& info);
}  // namespace LobbyData
}  // namespace Net
