// Fuzz target: lobby data as other machines publish it. The input's lines are the values of a
// fixed list of keys of one lobby; every reader of the lobby keys runs over them, and the
// readers of whole match, party and chat lobbies. Each value form that decodes writes back a
// text that decodes to the same value, a slot record that decodes writes a value that reads
// back equal, and a whole lobby read holds no more slots than the limit.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fuzzcheck.h"
#include "fuzzlobbies.h"
#include "kits/steam/steamoffline.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/slotinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/steam/lobbydata.h"
#include "shared/network/steam/steamadvertisementservice.h"
#include "shared/network/steam/steamchatservice.h"
#include "shared/network/steam/steamlobbyservice.h"
#include "shared/network/steam/steampartyservice.h"

using fuzzsupport::Check;
namespace LobbyData = Net::LobbyData;

// Splits the input into lines, stores each as the value of one lobby key in a local matchmaking
// object, and installs that object so the LobbyData and Net service readers find the values under
// kLobby. Each line first goes through CheckValueForms on its own. Mod identity and match slots
// are then read, written to kCopy and read again, so records are compared and not their text. The
// whole-lobby readers run last, over the same values.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace
{
using fuzzsupport::kCopy;
using fuzzsupport::kLobby;
using Matchmaking = fuzzsupport::LobbyMatchmaking;

// The order is the input format: line one feeds kKeyType, line two kKeyVersion, and so on.
// Inserting a key in the middle shifts the meaning of every later line in inputs already saved, so
// new keys belong at the end.
std::vector<std::string> Keys()
{
    std::vector<std::string> keys = {
        LobbyData::kKeyType,           LobbyData::kKeyVersion,     LobbyData::kKeyServiceBlob,
        LobbyData::kKeyMaxPlayerCount, LobbyData::kKeySessionName, LobbyData::kKeyModName,
        LobbyData::kKeyModVersion,     LobbyData::kKeyModDllFile,  LobbyData::kKeyAppBinaryCRC,
        LobbyData::kKeyDataCRC,        LobbyData::kKeyModDllCRC,   LobbyData::kKeyIsDevMode,
        LobbyData::SlotKey(0),         LobbyData::SlotKey(1),
    };
    // Only slot 0 gets the separate field keys, the slot that ReadPartySlot is asked for below;
    // slot 1 has just its SlotKey(1) value.
    for (const char* field :
         {LobbyData::kSlotStatus, LobbyData::kSlotUserID, LobbyData::kSlotName,
          LobbyData::kSlotReservedByUserID, LobbyData::kSlotTeamID, LobbyData::kSlotPingToHostMS,
          LobbyData::kSlotTimePerFrameMS, LobbyData::kSlotMetaData, LobbyData::kSlotIsReady})
    {
        keys.push_back(LobbyData::SlotKey(0, field));
    }
    for (const char* key : {LobbyData::kKeyUrl, LobbyData::kKeyPartyID, "name", "instance"})
    {
        keys.push_back(key);
    }
    return keys;
}

// The text forms of one value.
void CheckValueForms(std::string_view text)
{
    // Parsing has no failure result here, so any text gives some number. The numbers are compared,
    // not the texts, which allows several spellings of one value.
    const int32_t number = LobbyData::ParseInt(text);
    Check(LobbyData::ParseInt(LobbyData::FormatInt(number)) == number);
    const int64_t id = LobbyData::ParseInt64(text);
    // A negative id passes through FormatID as its unsigned image, -1 as 2^64 - 1, and must come
    // back as the same signed value.
    Check(LobbyData::ParseInt64(LobbyData::FormatID(static_cast<uint64_t>(id))) == id);
    const uint32_t crc = LobbyData::ParseCRC(text);
    Check(LobbyData::ParseCRC(LobbyData::FormatCRC(crc)) == crc);
    Check(LobbyData::ParseFlag(LobbyData::FormatFlag(LobbyData::ParseFlag(text))) ==
          LobbyData::ParseFlag(text));

    std::vector<uint8_t> bytes;
    // Accepted text may differ from the written form in letter case alone: if "ab" decodes, it
    // must be written as "AB". A skipped or padded character would fail the comparison.
    if (LobbyData::ParseBytes(text, bytes))
    {
        std::string upper(text);
        for (char& c : upper)
        {
            // The cast to unsigned char is needed because toupper is undefined for negative values
            // other than EOF, which bytes from 0x80 up give where char is signed.
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        }
        Check(LobbyData::FormatBytes(bytes) == upper);
    }
    else
    {
        Check(bytes.empty());
    }

    std::u16string wide;
    std::string utf8;
    // Here the text must return byte for byte, so a UTF-8 form with a shorter spelling has to be
    // refused: the overlong C0 AF would be written back as 2F.
    if (LobbyData::ParseWide(text, wide))
    {
        Check(LobbyData::FormatWide(wide, utf8) && utf8 == text);
    }
    else
    {
        Check(wide.empty());
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::vector<std::string> keys = Keys();
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    Matchmaking matchmaking;
    size_t start = 0;
    // "a\nb" fills the first two keys and leaves the rest unset, not empty. Since start may equal
    // the size, an empty input or a trailing newline still gives one empty value.
    for (size_t key = 0; key < keys.size() && start <= input.size(); ++key)
    {
        const size_t end = std::min(input.find('\n', start), input.size());
        const std::string_view value = input.substr(start, end - start);
        // The full line is checked, zero bytes included; only the stored copy is cut.
        CheckValueForms(value);
        // Lobby data is C text: a value ends at its first zero byte.
        matchmaking.data[keys[key]] = std::string(value.substr(0, value.find('\0')));
        start = end + 1;
    }
    SteamKit::SetMatchmakingForTesting(&matchmaking);

    int32_t kind = Net::kLobbyKindNone;
    if (Net::SteamLobbyService::GetAdvertisementType(kLobby, kind))
    {
        Check(kind >= Net::kLobbyKindMatch && kind <= Net::kLobbyKindChat);
    }
    uint32_t version = 0;
    // The results of these calls and of ReadBytes are ignored: they only have to get through the
    // data without crashing.
    Net::SteamLobbyService::CheckAdvertisedLobbyType(kLobby, Net::kLobbyKindMatch,
                                                     LobbyData::kMatchVersion, version);
    Net::SteamLobbyService::CheckAdvertisedLobbyType(kLobby, Net::kLobbyKindParty,
                                                     LobbyData::kPartyVersion, version);
    std::string blob;
    LobbyData::ReadBytes(kLobby, LobbyData::kKeyServiceBlob, blob);

    Net::StringTriple identity;
    LobbyData::ReadModIdentity(kLobby, identity);
    LobbyData::WriteModIdentity(kCopy, identity);
    Net::StringTriple identityBack;
    LobbyData::ReadModIdentity(kCopy, identityBack);
    Check(identityBack == identity);

    for (uint32_t number = 0; number < 2; ++number)
    {
        Net::MatchSlotInfo slot;
        if (LobbyData::ReadMatchSlot(kLobby, number, slot))
        {
            // The index must be the number asked for, whatever the published value holds.
            Check(slot.slotIndex == static_cast<int32_t>(number));
            LobbyData::WriteMatchSlot(kCopy, number, slot);
            Net::MatchSlotInfo back;
            Check(LobbyData::ReadMatchSlot(kCopy, number, back) && back == slot);
        }
    }

    // There is no success result to test, so the index must be right even when the slot's keys are
    // unset or unreadable.
    Net::SlotInfo member;
    LobbyData::ReadPartySlot(kLobby, 0, member);
    Check(member.slotIndex == 0);

    // Whole lobbies, their owner taken from "url" (this client knows no owner).
    Net::AdvertisementInfo advertisement;
    if (Net::SteamAdvertisementService::GetLobbyData(kLobby, advertisement, kind))
    {
        Check(advertisement.slots.size() == advertisement.maxPlayerCount);
        // The player count is itself one of the input lines, so a huge published number must not
        // decide how many slots are made.
        Check(advertisement.maxPlayerCount <= LobbyData::kMaxSlotCount);
        Check(CSteamID(advertisement.hostUserID).IsValid());
    }
    Net::PartyInfo party;
    if (Net::SteamPartyService::GetLobbyData(kLobby, party))
    {
        Check(party.advertisement.slots.size() == party.advertisement.maxPlayerCount);
        Check(party.advertisement.maxPlayerCount <= LobbyData::kMaxSlotCount);
    }
    Net::ChatLobbyRecord chat;
    if (Net::SteamChatService::ReadChatLobby(kLobby, chat))
    {
        Check(chat.id == kLobby.ToUint64());
    }

    // The matchmaking object lives on this stack frame, so the installed pointer has to be cleared
    // before returning.
    SteamKit::SetMatchmakingForTesting(nullptr);
    return 0;
}
