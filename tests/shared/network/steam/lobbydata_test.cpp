#include "shared/network/steam/lobbydata.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "fakematchmaking.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/party/slotinfo.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/steam/steamlobbyservice.h"
#include "support/tracecapture.h"

namespace
{
namespace LobbyData = Net::LobbyData;
using Net::SteamLobbyService;
using steamtest::LobbyMatchmaking;
using Calls = std::vector<std::string>;

const CSteamID kLobby(777, CSteamID::kChatInstanceFlagLobby, CSteamID::kAccountTypeChat,
                      CSteamID::kUniversePublic);

// Every value form writes the text others read, and reads back what was written.
TEST(LobbyData, ValueForms)
{
    EXPECT_EQ(LobbyData::FormatCRC(0xFFFFFFFF), "4294967295");
    EXPECT_EQ(LobbyData::ParseCRC("4294967295"), 0xFFFFFFFFu);
    EXPECT_EQ(LobbyData::FormatID(~uint64_t{0}), "-1");
    EXPECT_EQ(LobbyData::ParseInt64("-1"), -1);
    const uint64_t user = CSteamID(12345, 1, 1, 1).ToUint64();
    EXPECT_EQ(static_cast<uint64_t>(LobbyData::ParseInt64(LobbyData::FormatID(user))), user);
    EXPECT_EQ(LobbyData::FormatInt(-17), "-17");
    EXPECT_EQ(LobbyData::FormatFlag(true), "1");

    // Integers read like atoi: what follows the digits is ignored, a value beyond the range
    // takes its end, no digits read 0.
    struct Case
    {
        const char* text;
        int32_t value;
    };
    const Case cases[] = {
        {"", 0},
        {"42", 42},
        {"  -8x", -8},
        {"+7", 7},
        {"abc", 0},
        {"-", 0},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647},
        {"-2147483648", INT32_MIN},
        {"-99999999999999999999999", INT32_MIN},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LobbyData::ParseInt(c.text), c.value);
    }
    EXPECT_EQ(LobbyData::ParseInt64("99999999999999999999"), INT64_MAX);
    EXPECT_EQ(LobbyData::ParseInt64("-9223372036854775808"), INT64_MIN);
    EXPECT_TRUE(LobbyData::ParseFlag("2"));
    EXPECT_FALSE(LobbyData::ParseFlag("x"));
}

// Byte arrays are written upper case and read in either case; any other character, or an odd
// digit, refuses the whole value.
TEST(LobbyData, ByteArrays)
{
    const std::vector<uint8_t> bytes = {0x00, 0xAB, 0x1F, 0xFF};
    EXPECT_EQ(LobbyData::FormatBytes(bytes), "00AB1FFF");

    struct Case
    {
        const char* text;
        bool accepted;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"00AB1FFF", true, bytes}, {"00ab1fff", true, bytes},
        {"00aB1FfF", true, bytes}, {"", true, {}},
        {"0AG1", false, {}},                            // a letter beyond F in the second pair
        {"0A 1", false, {}},       {"0A1", false, {}},  // an odd last digit
        {"-1", false, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<uint8_t> read = {9, 9};
        EXPECT_EQ(LobbyData::ParseBytes(c.text, read), c.accepted);
        EXPECT_EQ(read, c.bytes);
    }
}

// The owner's rule: the same text again sends nothing, an empty text deletes a key that has a
// value, and typed values go out in their text forms.
TEST(LobbyData, WriterSendsOnlyChanges)
{
    LobbyMatchmaking matchmaking;
    matchmaking.Add(kLobby);

    EXPECT_TRUE(LobbyData::SetCRC(kLobby, LobbyData::kKeyDataCRC, 0xFFFFFFFF));
    EXPECT_FALSE(LobbyData::SetCRC(kLobby, LobbyData::kKeyDataCRC, 0xFFFFFFFF));
    EXPECT_TRUE(LobbyData::SetString(kLobby, LobbyData::kKeyOptions, "KTPV=1"));
    EXPECT_FALSE(LobbyData::SetString(kLobby, LobbyData::kKeyOptions, "KTPV=1"));
    EXPECT_FALSE(LobbyData::SetString(kLobby, LobbyData::kKeyOptions, ""));  // deletes
    EXPECT_FALSE(LobbyData::SetString(kLobby, LobbyData::kKeyOptions, ""));  // nothing to delete
    EXPECT_TRUE(LobbyData::SetWide(kLobby, LobbyData::kKeySessionName, u"Zoë's game"));
    EXPECT_TRUE(LobbyData::SetID(kLobby, LobbyData::kKeyPartyID, ~uint64_t{0}));
    EXPECT_EQ(matchmaking.Take(),
              (Calls{"set dataCRC=4294967295", "set options=KTPV=1", "delete options",
                     "set sessionName=Zo\xC3\xAB's game", "set partyID=-1"}));

    // A refused write answers false; a wide text that does not convert is not written.
    matchmaking.refuseWrites = true;
    EXPECT_FALSE(LobbyData::SetInt(kLobby, LobbyData::kKeyMatchState, 1));
    matchmaking.refuseWrites = false;
    EXPECT_FALSE(LobbyData::SetWide(kLobby, LobbyData::kKeyMapName, std::u16string(1, 0xD800)));
    EXPECT_EQ(matchmaking.Take(), (Calls{"set matchState=1"}));

    // Without the matchmaking interface nothing is written or read.
    SteamKit::SetMatchmakingForTesting(nullptr);
    EXPECT_FALSE(LobbyData::SetInt(kLobby, LobbyData::kKeyVersion, 17));
    EXPECT_EQ(LobbyData::GetString(kLobby, LobbyData::kKeyDataCRC), "");
    EXPECT_TRUE(matchmaking.Take().empty());
}

// The readers overwrite their field, with 0 or empty for a missing or refused value.
TEST(LobbyData, ReadersOverwriteTheirField)
{
    LobbyMatchmaking matchmaking;
    matchmaking.Add(kLobby).data = {{"crc", "4294967295"},  {"id", "-1"},         {"team", "258"},
                                    {"name", "Zo\xC3\xAB"}, {"badName", "\xC3("}, {"blob", "0a0B"},
                                    {"badBlob", "0A0b0"}};
    uint32_t crc = 0;
    EXPECT_TRUE(LobbyData::ReadCRC(kLobby, "crc", crc));
    EXPECT_EQ(crc, 0xFFFFFFFFu);
    uint64_t id = 0;
    EXPECT_TRUE(LobbyData::ReadID(kLobby, "id", id));
    EXPECT_EQ(id, ~uint64_t{0});
    uint8_t team = 0;
    EXPECT_TRUE(LobbyData::ReadByte(kLobby, "team", team));
    EXPECT_EQ(team, 2);
    std::u16string name = u"old";
    EXPECT_TRUE(LobbyData::ReadWide(kLobby, "name", name));
    EXPECT_EQ(name, u"Zoë");
    EXPECT_FALSE(LobbyData::ReadWide(kLobby, "badName", name));
    EXPECT_EQ(name, u"");
    std::string blob;
    EXPECT_TRUE(LobbyData::ReadBytes(kLobby, "blob", blob));
    EXPECT_EQ(blob, std::string("\x0A\x0B"));
    EXPECT_FALSE(LobbyData::ReadBytes(kLobby, "badBlob", blob));
    EXPECT_EQ(blob, "");
    int32_t missing = 5;
    EXPECT_FALSE(LobbyData::ReadInt(kLobby, "missing", missing));
    EXPECT_EQ(missing, 0);
    bool flag = true;
    EXPECT_FALSE(LobbyData::ReadFlag(CSteamID(5, 0x40000, 8, 1), "crc", flag));  // unknown lobby
    EXPECT_FALSE(flag);
}

// The kind is read in any case; only the exact names count, and a reader that expects a kind
// requires its version too.
TEST(LobbyData, KindAndVersion)
{
    LobbyMatchmaking matchmaking;
    std::map<std::string, std::string>& data = matchmaking.Add(kLobby).data;
    struct Case
    {
        const char* type;
        bool read;
        int32_t kind;
        const char* trace;
    };
    const Case cases[] = {
        {"match", true, Net::kLobbyKindMatch, nullptr},
        {"Match", true, Net::kLobbyKindMatch, nullptr},
        {"MATCH", true, Net::kLobbyKindMatch, nullptr},
        {"AutoMatch", true, Net::kLobbyKindAutomatch, nullptr},
        {"party", true, Net::kLobbyKindParty, nullptr},
        {"chat", true, Net::kLobbyKindChat, nullptr},
        {"Matches", false, 0,
         "GetAdvertisementType: unknown advertisement type for steam://pub/lobby/777 (Matches)"},
        {"", false, 0, "GetAdvertisementType: no advertisement type for steam://pub/lobby/777"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        data["type"] = c.type;
        testsupport::TraceCapture trace("SteamLobbyService::", true);
        int32_t kind = 0;
        EXPECT_EQ(SteamLobbyService::GetAdvertisementType(kLobby, kind), c.read);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(trace.Lines(), c.trace ? Calls{c.trace} : Calls{});
    }

    data["type"] = "match";
    data["version"] = "16";
    testsupport::TraceCapture trace("CheckAdvertisedLobbyType: ", true);
    uint32_t version = 0;
    EXPECT_FALSE(SteamLobbyService::CheckAdvertisedLobbyType(kLobby, Net::kLobbyKindMatch,
                                                             LobbyData::kMatchVersion, version));
    EXPECT_EQ(version, 16u);
    EXPECT_FALSE(SteamLobbyService::CheckAdvertisedLobbyType(kLobby, Net::kLobbyKindParty,
                                                             LobbyData::kPartyVersion, version));
    data["version"] = "17";
    EXPECT_TRUE(SteamLobbyService::CheckAdvertisedLobbyType(kLobby, Net::kLobbyKindMatch,
                                                            LobbyData::kMatchVersion, version));
    data.erase("type");
    EXPECT_FALSE(SteamLobbyService::CheckAdvertisedLobbyType(kLobby, Net::kLobbyKindMatch,
                                                             LobbyData::kMatchVersion, version));
    EXPECT_EQ(trace.Lines(),
              (Calls{"unexpected version for steam://pub/lobby/777 (expected 17, found 16)",
                     "unexpected type for steam://pub/lobby/777 (expected 3/party, found 1/match)",
                     "unable to determine type for steam://pub/lobby/777"}));

    matchmaking.Take();
    EXPECT_TRUE(SteamLobbyService::SetAdvertisementType(kLobby, Net::kLobbyKindAutomatch));
    EXPECT_FALSE(SteamLobbyService::SetAdvertisementType(kLobby, 9));
    EXPECT_EQ(matchmaking.Take(), (Calls{"set type=automatch"}));
}

// The build identity goes out whole, its name and library included, so a reader compares
// real values; a second write of the same identity sends nothing.
TEST(LobbyData, BuildIdentityRoundTrip)
{
    LobbyMatchmaking matchmaking;
    matchmaking.Add(kLobby);
    Net::StringTriple identity;
    identity.modName = "ashfall";
    identity.modVersion = "Internal";
    identity.modDllFile = "ashfallmod.so";
    identity.appBinaryCRC = 0xFFFFFFFF;
    identity.dataCRC = 0x80000000;
    identity.modDllCRC = 12;
    identity.isDevMode = true;
    EXPECT_TRUE(LobbyData::WriteModIdentity(kLobby, identity));
    EXPECT_EQ(matchmaking.Take(),
              (Calls{"set modName=ashfall", "set modVersion=Internal",
                     "set modDllFile=ashfallmod.so", "set appBinaryCRC=4294967295",
                     "set dataCRC=2147483648", "set modDllCRC=12", "set isDevMode=1"}));
    EXPECT_FALSE(LobbyData::WriteModIdentity(kLobby, identity));
    EXPECT_TRUE(matchmaking.Take().empty());

    Net::StringTriple read;
    LobbyData::ReadModIdentity(kLobby, read);
    EXPECT_EQ(read, identity);
}

// Slot keys: a match slot travels as its record's bytes; a party slot as a key group read
// field by field, so a slot that was never published reads as a reset slot with its number.
TEST(LobbyData, SlotKeys)
{
    LobbyMatchmaking matchmaking;
    auto lobby = matchmaking.Add(kLobby);

    Net::MatchSlotInfo slot;
    slot.status = Net::kSlotComputer;
    slot.userID = CSteamID(12345, 1, 1, 1).ToUint64();
    slot.name = u"Zoë";
    slot.metaData = {1, 2, 0xFE};
    EXPECT_TRUE(LobbyData::WriteMatchSlot(kLobby, 3, slot));
    Net::MatchSlotInfo read;
    EXPECT_TRUE(LobbyData::ReadMatchSlot(kLobby, 3, read));
    EXPECT_EQ(read.slotIndex, 3);
    read.slotIndex = slot.slotIndex;
    EXPECT_EQ(read, slot);
    // A missing, refused or cut-short record leaves the slot as it was.
    const std::string written = lobby.data["slot.3"];
    for (const std::string& bad : {std::string(), written + "G0", written.substr(0, 20)})
    {
        lobby.data["slot.3"] = bad;
        Net::MatchSlotInfo kept = slot;
        EXPECT_FALSE(LobbyData::ReadMatchSlot(kLobby, 3, kept));
        EXPECT_EQ(kept, slot);
    }

    Net::SlotInfo member;
    member.status = 4;
    member.userID = ~uint64_t{0};
    member.name = u"Bob";
    member.reservedByUserID = 99;
    member.teamID = 2;
    member.pingToHostMS = 65535;
    member.timePerFrameMS = 33;
    member.isReady = true;
    member.metaData = std::string("\x00\x7F", 2);
    matchmaking.Take();
    EXPECT_TRUE(LobbyData::WritePartySlot(kLobby, 0, member));
    EXPECT_EQ(matchmaking.Take().size(), 10u);
    EXPECT_EQ(lobby.data["slot.0.userID"], "-1");
    EXPECT_FALSE(LobbyData::WritePartySlot(kLobby, 0, member));
    Net::SlotInfo back;
    LobbyData::ReadPartySlot(kLobby, 0, back);
    EXPECT_EQ(back.slotIndex, 0);
    EXPECT_EQ(back.status, member.status);
    EXPECT_EQ(back.userID, member.userID);
    EXPECT_EQ(back.name, member.name);
    EXPECT_EQ(back.reservedByUserID, member.reservedByUserID);
    EXPECT_EQ(back.teamID, member.teamID);
    EXPECT_EQ(back.pingToHostMS, member.pingToHostMS);
    EXPECT_EQ(back.timePerFrameMS, member.timePerFrameMS);
    EXPECT_EQ(back.metaData, member.metaData);
    EXPECT_TRUE(back.isReady);

    LobbyData::ReadPartySlot(kLobby, 1, back);
    EXPECT_EQ(back.slotIndex, 1);
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.name, u"");
    EXPECT_EQ(back.userID, 0u);
}
}  // namespace
