/*
 * Converts typed values to and from the text that Steam lobbies store, and moves that text through
 * ISteamMatchmaking. Typed writers format their value and end in SetString, which compares it with
 * the lobby's current text before sending anything. Typed readers fetch a copy through GetString
 * and parse it, so the field is overwritten even when the key is missing. The identity and slot
 * functions are built from these single-key calls, and nothing is cached here between calls.
 */
#include "shared/network/steam/lobbydata.h"

#include <strings.h>

#include <array>
#include <cstddef>
#include <limits>

#include "engine/base/stringhelpers.h"
#include "engine/debug/trace.h"
#include "kits/steam/steammatchmaking.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/party/slotinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/steam/steamservice.h"

namespace Net::LobbyData
{
namespace
{
// Indexed by the LobbyKind value, so the order must follow that enum. Entry 0 is the empty text of
// kLobbyKindNone.
constexpr std::array<const char*, 5> kKindTexts = {"", "match", "automatch", "party", "chat"};

// atoi's reading: leading white space, an optional sign, then decimal digits up to the first
// other character; clamped to [lowest, highest]; no digits read 0.
int64_t ParseClamped(std::string_view text, int64_t lowest, int64_t highest)
{
    size_t at = 0;
    while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r')))
    {
        ++at;
    }
    // The sign is kept apart and the digits gather as an unsigned magnitude, because the negative
    // side reaches one further: for 32 bits the limit is 2147483648 below zero and 2147483647
    // above.
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-'))
    {
        negative = text[at] == '-';
        ++at;
    }
    // The largest magnitude the range takes on this side.
    const uint64_t limit =
        negative ? uint64_t{0} - static_cast<uint64_t>(lowest) : static_cast<uint64_t>(highest);
    uint64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    {
        const auto digit = static_cast<uint64_t>(text[at] - '0');
        // Tests before multiplying, so the magnitude never passes the limit or wraps. With limit
        // 2147483647 and magnitude 214748364, a digit 7 gives (limit - 7) / 10 = 214748364 and is
        // taken, while a digit 8 gives 214748363 and clamps. The subtraction relies on a limit of
        // at least 9, which both callers' ranges give.
        if (magnitude > (limit - digit) / 10)
        {
            return negative ? lowest : highest;
        }
        magnitude = magnitude * 10 + digit;
    }
    if (negative)
    {
        // The lowest 64-bit value has a magnitude of 2^63, which int64_t cannot hold as a positive
        // number. Negating magnitude - 1 and then taking off one more reaches it without overflow.
        // Zero is answered apart so that magnitude - 1 does not wrap.
        return magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
    }
    return static_cast<int64_t>(magnitude);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
    {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F')
    {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f')
    {
        return c - 'a' + 10;
    }
    return -1;
}

// The lobby's value of `key` as the client holds it; "" without one.
std::string_view CurrentValue(ISteamMatchmaking& matchmaking, CSteamID lobby, const char* key)
{
    // The view borrows the client's own text, so it is compared or copied before any other
    // matchmaking call.
    const char* value = matchmaking.GetLobbyData(lobby, key);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

// A match or party slot record in its message form.
template <class Record>
std::vector<uint8_t> RecordBytes(const Record& record)
{
    MessageBuffer buffer;
    if (!record.Write(buffer))
    {
        // Empty bytes format to an empty text, so a record that fails to write makes SetString
        // delete the slot's key instead of storing part of a record.
        return {};
    }
    return buffer.GetBytes();
}
}  // namespace

std::string SlotKey(uint32_t slot)
{
    return "slot." + std::to_string(slot);
}

std::string SlotKey(uint32_t slot, std::string_view field)
{
    std::string key = SlotKey(slot);
    key += '.';
    key += field;
    return key;
}

const char* KindText(int32_t kind)
{
    if (kind < 0 || static_cast<size_t>(kind) >= kKindTexts.size())
    {
        return "";
    }
    return kKindTexts[static_cast<size_t>(kind)];
}

int32_t KindFromText(std::string_view text)
{
    // Starts at 1 so that an empty text is not matched against entry 0 and falls through to
    // kLobbyKindNone.
    for (size_t kind = 1; kind < kKindTexts.size(); ++kind)
    {
        const std::string_view name = kKindTexts[kind];
        // The lengths must agree first: strncasecmp looks at only name.size() characters, so
        // "partying" would otherwise pass as "party", and a shorter view could be read past its
        // end.
        if (text.size() == name.size() && strncasecmp(text.data(), name.data(), name.size()) == 0)
        {
            return static_cast<int32_t>(kind);
        }
    }
    return kLobbyKindNone;
}

std::string FormatInt(int32_t value)
{
    return std::to_string(value);
}

std::string FormatID(uint64_t id)
{
    // ParseInt64 and a cast back to unsigned restore the same 64 bits, so ids with the top bit set
    // survive the round trip even though their text is negative.
    return std::to_string(static_cast<int64_t>(id));
}

std::string FormatCRC(uint32_t crc)
{
    return std::to_string(uint64_t{crc});
}

std::string FormatFlag(bool value)
{
    return value ? "1" : "0";
}

bool FormatWide(const std::u16string& text, std::string& out)
{
    out.clear();
    if (!ast::WideToUtf8(text, out))
    {
        // Cleared again so that a conversion that stops midway leaves no partial text behind.
        out.clear();
        return false;
    }
    return true;
}

std::string FormatBytes(std::span<const uint8_t> bytes)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const uint8_t byte : bytes)
    {
        // The byte 0x4F gives '4' from its high nibble, then 'F' from its low one.
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text;
}

int32_t ParseInt(std::string_view text)
{
    return static_cast<int32_t>(ParseClamped(text, std::numeric_limits<int32_t>::min(),
                                             std::numeric_limits<int32_t>::max()));
}

int64_t ParseInt64(std::string_view text)
{
    return ParseClamped(text, std::numeric_limits<int64_t>::min(),
                        std::numeric_limits<int64_t>::max());
}

uint32_t ParseCRC(std::string_view text)
{
    // Read as 64 bits because ParseInt would clamp every CRC above 2147483647. The cast then keeps
    // the low half, so "4294967295" stays whole and "-1" gives the same value.
    return static_cast<uint32_t>(static_cast<uint64_t>(ParseInt64(text)));
}

bool ParseFlag(std::string_view text)
{
    // A word such as "true" has no digits, reads 0 and so counts as false.
    return ParseInt(text) != 0;
}

bool ParseWide(std::string_view text, std::u16string& out)
{
    out.clear();
    if (!ast::Utf8ToWide(std::string(text), out))
    {
        out.clear();
        return false;
    }
    return true;
}

bool ParseBytes(std::string_view text, std::vector<uint8_t>& out)
{
    out.clear();
    if (text.size() % 2 != 0)
    {
        return false;
    }
    // Decoded into a local vector and moved to `out` only once each pair has passed, so a bad
    // digit near the end does not leave the earlier bytes in `out`.
    std::vector<uint8_t> bytes;
    bytes.reserve(text.size() / 2);
    for (size_t at = 0; at < text.size(); at += 2)
    {
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0)
        {
            return false;
        }
        // For "4f" the digits are 4 and 15, and 4 << 4 | 15 gives 79.
        bytes.push_back(static_cast<uint8_t>(high << 4 | low));
    }
    out = std::move(bytes);
    return true;
}

bool SetString(CSteamID lobby, const char* key, std::string_view text)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
    {
        return false;
    }
    const std::string_view current = CurrentValue(*matchmaking, lobby, key);
    // A missing key reads as an empty text, so writing an empty text to it stops here and the
    // deletion below runs only for a key that has a value.
    if (current == text)
    {
        return false;
    }
    if (text.empty())
    {
        matchmaking->DeleteLobbyData(lobby, key);
        return false;
    }
    // Copied into a std::string because SetLobbyData takes a terminated C string and a view need
    // not end in one.
    return matchmaking->SetLobbyData(lobby, key, std::string(text).c_str());
}

// Zero formats as "0", which is not empty, so it is stored like any other number. Among the typed
// setters, only empty wide texts and empty byte arrays lead to a deletion.
bool SetInt(CSteamID lobby, const char* key, int32_t value)
{
    return SetString(lobby, key, FormatInt(value));
}

bool SetID(CSteamID lobby, const char* key, uint64_t id)
{
    return SetString(lobby, key, FormatID(id));
}

bool SetCRC(CSteamID lobby, const char* key, uint32_t crc)
{
    return SetString(lobby, key, FormatCRC(crc));
}

bool SetFlag(CSteamID lobby, const char* key, bool value)
{
    return SetString(lobby, key, FormatFlag(value));
}

bool SetWide(CSteamID lobby, const char* key, const std::u16string& text)
{
    std::string utf8;
    if (!FormatWide(text, utf8))
    {
        // Returns before SetString, so the lobby keeps whatever value the key had.
        dbTracef("LobbyData::SetWide: text of %s does not convert (lobby=%s)", key,
                 SteamService::SteamIDToString(lobby).c_str());
        return false;
    }
    return SetString(lobby, key, utf8);
}

bool SetBytes(CSteamID lobby, const char* key, std::span<const uint8_t> bytes)
{
    return SetString(lobby, key, FormatBytes(bytes));
}

bool SetBytes(CSteamID lobby, const char* key, std::string_view bytes)
{
    // Views the same characters as bytes without copying. They end up as hexadecimal text, so zero
    // bytes inside the string are kept.
    return SetBytes(lobby, key,
                    std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

std::string GetString(CSteamID lobby, const char* key)
{
    ISteamMatchmaking* matchmaking = SteamMatchmaking();
    if (matchmaking == nullptr)
    {
        return {};
    }
    return std::string(CurrentValue(*matchmaking, lobby, key));
}

bool ReadString(CSteamID lobby, const char* key, std::string& field)
{
    field = GetString(lobby, key);
    return !field.empty();
}

bool ReadInt(CSteamID lobby, const char* key, int32_t& field)
{
    const std::string text = GetString(lobby, key);
    field = ParseInt(text);
    // Found means only that the key has some text: "abc" answers true and leaves 0 in the field.
    return !text.empty();
}

bool ReadByte(CSteamID lobby, const char* key, uint8_t& field)
{
    int32_t value = 0;
    const bool found = ReadInt(lobby, key, value);
    // The 32-bit value is cut, not clamped, to the field's width: "300" reads 44 and "-1" reads
    // 255.
    field = static_cast<uint8_t>(value);
    return found;
}

bool ReadUInt16(CSteamID lobby, const char* key, uint16_t& field)
{
    int32_t value = 0;
    const bool found = ReadInt(lobby, key, value);
    // Keeps the low 16 bits in the same way, so "70000" reads 4464.
    field = static_cast<uint16_t>(value);
    return found;
}

bool ReadFlag(CSteamID lobby, const char* key, bool& field)
{
    const std::string text = GetString(lobby, key);
    field = ParseFlag(text);
    return !text.empty();
}

bool ReadID(CSteamID lobby, const char* key, uint64_t& field)
{
    const std::string text = GetString(lobby, key);
    field = static_cast<uint64_t>(ParseInt64(text));
    return !text.empty();
}

bool ReadCRC(CSteamID lobby, const char* key, uint32_t& field)
{
    const std::string text = GetString(lobby, key);
    field = ParseCRC(text);
    return !text.empty();
}

bool ReadWide(CSteamID lobby, const char* key, std::u16string& field)
{
    const std::string text = GetString(lobby, key);
    // The parse comes first so that the field is overwritten even when the key is missing. Testing
    // for empty text first would skip it and leave the old contents.
    return ParseWide(text, field) && !text.empty();
}

bool ReadBytes(CSteamID lobby, const char* key, std::vector<uint8_t>& field)
{
    const std::string text = GetString(lobby, key);
    // An empty text parses as a valid array of no bytes, so the second test is what reports a
    // missing key as not found.
    return ParseBytes(text, field) && !text.empty();
}

bool ReadBytes(CSteamID lobby, const char* key, std::string& field)
{
    std::vector<uint8_t> bytes;
    const bool found = ReadBytes(lobby, key, bytes);
    // A missing or refused value leaves `bytes` empty, so this also clears the string.
    field.assign(bytes.begin(), bytes.end());
    return found;
}

bool WriteModIdentity(CSteamID lobby, const StringTriple& identity)
{
    bool written = SetString(lobby, kKeyModName, identity.modName);
    // The |= form always makes the call on its right, where || would stop writing after the first
    // key that was set. A false result is often just an unchanged value, so it does not end the
    // sequence.
    written |= SetString(lobby, kKeyModVersion, identity.modVersion);
    written |= SetString(lobby, kKeyModDllFile, identity.modDllFile);
    written |= SetCRC(lobby, kKeyAppBinaryCRC, identity.appBinaryCRC);
    written |= SetCRC(lobby, kKeyDataCRC, identity.dataCRC);
    written |= SetCRC(lobby, kKeyModDllCRC, identity.modDllCRC);
    written |= SetFlag(lobby, kKeyIsDevMode, identity.isDevMode);
    return written;
}

void ReadModIdentity(CSteamID lobby, StringTriple& identity)
{
    // The results are ignored on purpose of the flow: a missing key leaves its field at 0 or
    // empty, and the remaining keys are still read.
    ReadString(lobby, kKeyModName, identity.modName);
    ReadString(lobby, kKeyModVersion, identity.modVersion);
    ReadString(lobby, kKeyModDllFile, identity.modDllFile);
    ReadCRC(lobby, kKeyAppBinaryCRC, identity.appBinaryCRC);
    ReadCRC(lobby, kKeyDataCRC, identity.dataCRC);
    ReadCRC(lobby, kKeyModDllCRC, identity.modDllCRC);
    ReadFlag(lobby, kKeyIsDevMode, identity.isDevMode);
}

bool WriteMatchSlot(CSteamID lobby, uint32_t slot, const MatchSlotInfo& info)
{
    // The temporary key string lives until the end of the full statement, so its c_str() stays
    // valid throughout the call.
    return SetBytes(lobby, SlotKey(slot).c_str(), RecordBytes(info));
}

bool ReadMatchSlot(CSteamID lobby, uint32_t slot, MatchSlotInfo& info)
{
    std::vector<uint8_t> bytes;
    if (!ReadBytes(lobby, SlotKey(slot).c_str(), bytes))
    {
        return false;
    }
    MessageBuffer buffer(bytes);
    // Decodes into a copy, so a Read that fails partway does not disturb the caller's slot.
    MatchSlotInfo read = info;
    if (!read.Read(buffer))
    {
        return false;
    }
    // The number in the key wins over any index that came with the record or the caller's slot.
    read.slotIndex = static_cast<int32_t>(slot);
    info = std::move(read);
    return true;
}

bool WritePartySlot(CSteamID lobby, uint32_t slot, const SlotInfo& info)
{
    bool written = SetBytes(lobby, SlotKey(slot).c_str(), RecordBytes(info));
    // Each field goes through its own change test, so a slot with one new field does not resend
    // the keys whose text is the same.
    written |= SetInt(lobby, SlotKey(slot, kSlotStatus).c_str(), info.status);
    written |= SetID(lobby, SlotKey(slot, kSlotUserID).c_str(), info.userID);
    written |= SetWide(lobby, SlotKey(slot, kSlotName).c_str(), info.name);
    written |= SetID(lobby, SlotKey(slot, kSlotReservedByUserID).c_str(), info.reservedByUserID);
    written |= SetInt(lobby, SlotKey(slot, kSlotTeamID).c_str(), info.teamID);
    written |= SetInt(lobby, SlotKey(slot, kSlotPingToHostMS).c_str(), info.pingToHostMS);
    written |= SetInt(lobby, SlotKey(slot, kSlotTimePerFrameMS).c_str(), info.timePerFrameMS);
    written |= SetBytes(lobby, SlotKey(slot, kSlotMetaData).c_str(), info.metaData);
    written |= SetFlag(lobby, SlotKey(slot, kSlotIsReady).c_str(), info.isReady);
    return written;
}

void ReadPartySlot(CSteamID lobby, uint32_t slot, SlotInfo& info)
{
    // The reads below overwrite only the fields that have keys of their own, so the reset is what
    // clears anything else left from an earlier slot.
    info.Reset();
    info.slotIndex = static_cast<int32_t>(slot);
    ReadInt(lobby, SlotKey(slot, kSlotStatus).c_str(), info.status);
    ReadID(lobby, SlotKey(slot, kSlotUserID).c_str(), info.userID);
    ReadWide(lobby, SlotKey(slot, kSlotName).c_str(), info.name);
    ReadID(lobby, SlotKey(slot, kSlotReservedByUserID).c_str(), info.reservedByUserID);
    // The narrow readers match the field widths. Values written from these fields by
    // WritePartySlot fit in 8 or 16 bits and come back unchanged.
    ReadByte(lobby, SlotKey(slot, kSlotTeamID).c_str(), info.teamID);
    ReadUInt16(lobby, SlotKey(slot, kSlotPingToHostMS).c_str(), info.pingToHostMS);
    ReadUInt16(lobby, SlotKey(slot, kSlotTimePerFrameMS).c_str(), info.timePerFrameMS);
    ReadBytes(lobby, SlotKey(slot, kSlotMetaData).c_str(), info.metaData);
    ReadFlag(lobby, SlotKey(slot, kSlotIsReady).c_str(), info.isReady);
}
}  // namespace Net::LobbyData
