/*
 * Pins down how match records and match messages turn into bytes and back. Builder functions fill
 * records with recognisable values, Save writes one into a buffer, and a table of type-erased
 * cases runs the same round-trip, truncation and smallest-size checks over the listed record
 * types. The remaining record tests compare against bytes written out by hand, follow the fields
 * that stay local, and push list counts past their limits. The body tests add the four-byte type
 * in front: there a cut record still parses, with reset values for what is absent, whereas a
 * record's own Read fails. The last test covers the text form of the match options.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/debug/tracehandlers.h"
#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/advertisementinfo.h"
#include "shared/network/internal/interfaces/matchinfo.h"
#include "shared/network/internal/interfaces/matchmessagebodies.h"
#include "shared/network/internal/interfaces/matchoptions.h"
#include "shared/network/internal/interfaces/matchplayerinfo.h"
#include "shared/network/internal/interfaces/matchslotinfo.h"
#include "shared/network/internal/interfaces/messagechannelcodes.h"
#include "shared/network/internal/interfaces/peeraddinfo.h"
#include "shared/network/internal/interfaces/stationinfo.h"
#include "shared/network/internal/interfaces/swapslotrequest.h"

namespace
{
using Bytes = std::vector<uint8_t>;
namespace Bodies = Net::MatchMessageBodies;

// Collects trace lines while alive.
class TraceCapture
{
public:
    // The handler copies the text into a string, so a captured line doesn't depend on how long the
    // caller's pointer stays valid.
    TraceCapture()
        : m_id(dbTrace::AddHandler([this](const char* line) { m_lines.emplace_back(line); }))
    {
    }
    // The handler holds this object's address, so it has to be unregistered before the object goes
    // away; a later trace line would otherwise write into a dead vector.
    ~TraceCapture() { dbTrace::RemoveHandler(m_id); }
    // A copy would carry the same handler id and remove it a second time, while the handler went
    // on filling the first object.
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    // Matches a part of a line, so a prefix or suffix added around the expected text does no harm.
    bool Contains(const std::string& text) const
    {
        for (const std::string& line : m_lines)
        {
            if (line.find(text) != std::string::npos)
            {
                return true;
            }
        }
        return false;
    }

private:
    // Declared ahead of m_id because members are built in declaration order: the vector must exist
    // before the constructor registers a handler that appends to it.
    std::vector<std::string> m_lines;
    int m_id;
};

// Uses EXPECT rather than ASSERT because googletest's fatal assertions need a function returning
// void. After a failed Write the test is marked failed and the bytes written so far are still
// returned.
template <typename Record>
Bytes Save(const Record& record)
{
    MessageBuffer out;
    EXPECT_TRUE(record.Write(out));
    return out.GetBytes();
}

// Spells a 32-bit value with its low byte first, independently of MessageBuffer: Le32(17) gives 11
// 00 00 00 in hex.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

// Mind the brackets when passing parts: Bytes(4, 0) is four zero bytes, but {4, 0} is two bytes, a
// 4 and a 0.
Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// The index 40 and ping 77 matter beyond this function: the slot table test looks for them to tell
// a slot that was already held from a newly made one.
Net::MatchSlotInfo MakeSlot(uint64_t user, uint8_t team)
{
    Net::MatchSlotInfo slot;
    slot.slotIndex = 40;        // never travels
    slot.currentPingMS = 77;    // never travels
    slot.pingEstimated = true;  // never travels
    slot.status = Net::kSlotComputer;
    slot.userID = user;
    slot.reservedByUserID = user + 1;
    slot.name = u"Slot\u00E9";
    slot.teamID = team;
    slot.factionID = 2;
    slot.raceID = 3;
    slot.raceStat1 = 4;
    slot.raceStat2 = 5;
    slot.pingToHostMS = 30;
    slot.timePerFrameMS = 50;
    // The leading zero byte shows that the data is carried by length and not ended at the first
    // zero.
    slot.metaData = {0, 'm'};
    slot.isReady = true;
    slot.slotFlag = true;
    return slot;
}

Net::MatchPlayerInfo MakePlayer(uint64_t user, uint64_t station)
{
    Net::MatchPlayerInfo player;
    player.userID = user;
    player.stationID = station;
    player.name = u"Ann";
    player.rating = 1500;
    player.reliability = 0.25f;
    player.displayRating = 1400;
    player.streak = -3;
    player.restPoints = 9;
    player.requestedSlot = 2;
    player.requestedTeamID = 1;
    // Zero is a real request here, since the reset value is 255.
    player.requestedFactionID = 0;
    player.requestedRaceID = 3;
    player.requestedMetaData = {'r'};
    return player;
}

Net::StationInfo MakeStation(uint64_t id)
{
    Net::StationInfo station;
    station.stationID = id;
    station.machineName = u"box";
    // The player's user id is the station id plus 10, so station 1 holds user 11 and station 2
    // holds user 12. The station lookup test relies on this.
    station.players = {MakePlayer(id + 10, id)};
    station.compatibility = {"mod", "1.2", "mod.dll", 4, 5, 6, true};
    station.timePerFrameMS = 33;
    station.stationText = "lan://7";  // never travels
    station.isHost = true;            // never travels
    return station;
}

Net::MatchInfo MakeMatch()
{
    Net::MatchInfo match;
    match.matchID = 0x1122334455667788ull;
    // The explicit length is needed: built from the literal alone, the string would end at its
    // leading zero byte and be empty.
    match.serviceBlob = std::string("\0b", 2);
    match.url = "lan://1";
    match.hostUserID = 11;
    match.sessionName = u"Ridge";
    match.mapName = u"ashen_ridge";
    match.maxPlayerCount = 4;
    match.matchType = 3;
    Net::MatchOptions options;
    options.winConditionIndex = Net::MatchOptions::kKindFreeForAllTeam;
    options.options = {{7, 1}};
    match.options = options.ToText();
    match.hasPassword = true;
    match.serviceType = Net::AdvertisementInfo::kServiceLocalNetwork;
    match.slots = {MakeSlot(11, 0), MakeSlot(12, 1)};
    match.compatibility = {"mod", "1.2", "", 1, 2, 3, false};
    match.matchState = Net::AdvertisementInfo::kStateSetup;
    match.isPrivate = true;
    // The reset form has joinable and the host setting at 1, so false here and 0 below are the
    // values that would reveal a reader dropping them.
    match.isJoinable = false;
    match.hostSetting = 0;
    match.stations = {MakeStation(1), MakeStation(2)};
    match.password = u"secret";  // never travels
    match.changeNumber = 12;
    match.isRanked = true;
    match.matchTypeID = 6;
    Net::DepartedPlayerInfo gone;
    gone.stationText = "lan://2";
    gone.stationID = 3;
    gone.userID = 13;
    gone.name = u"Cy";
    gone.reasonKind = Net::MemberRemovedInfo::kReasonKicked;
    gone.reasonCode = 5;
    match.departures = {gone};
    return match;
}

Net::PeerAddInfo MakeJoin()
{
    Net::PeerAddInfo join;
    join.station = MakeStation(9);
    join.password = u"secret";
    // One reset rating record, given a user id on the next line, and one reset party record put
    // non-empty lists into the round trip.
    join.ratings.resize(1);
    join.ratings[0].userID = 19;
    join.partyStats.resize(1);
    join.pings = {{19, u"Ann", 45, true}};
    join.groupUserIDs = {19, 20};
    join.stationFlag = true;
    join.customData = "game";
    join.extraCustomData = std::string("\0x", 2);
    join.customValue = 7;  // never travels
    return join;
}

Net::SwapSlotRequest MakeSwapRequest()
{
    Net::SwapSlotRequest request;
    request.requestID = 1;
    request.requesterSlot = 0;
    request.requesterUserID = 11;
    request.requesterName = u"Ann";
    request.teamID = 1;
    request.factionID = 2;
    request.raceID = 3;
    request.metaData = "m";
    request.targetSlot = 2;
    request.targetUserID = 12;
    request.targetName = u"Bo";
    return request;
}

// Saves `record`, loads the bytes into a fresh record and saves that again.
struct RoundTripCase
{
    const char* name;
    // Holds its own copy of the filled record, so it can be called repeatedly and gives the same
    // bytes.
    std::function<Bytes()> save;
    // Returns false when Read refuses the bytes, and then leaves the second argument as it was.
    std::function<bool(MessageBuffer&, Bytes&)> loadAndSave;
    // The record type's own constant, held against the real size of a reset record.
    size_t minWireBytes;
    std::function<Bytes()> saveReset;
};

// Hides the record type behind std::function, which lets one parameterised fixture serve unrelated
// types. A type fits if it has Write, Read, kMinWireBytes and a default constructor giving the
// reset form.
template <typename Record>
RoundTripCase Case(const char* name, Record record)
{
    return {name, [record] { return Save(record); },
            [](MessageBuffer& in, Bytes& again)
            {
                Record loaded;
                if (!loaded.Read(in))
                {
                    return false;
                }
                again = Save(loaded);
                return true;
            },
            Record::kMinWireBytes, [] { return Save(Record()); }};
}

// Googletest finds this by argument lookup and prints the case name in failures; without it the
// struct would be shown as raw bytes.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class MatchRecordTest : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(MatchRecordTest, SaveLoadSaveGivesEqualBytes)
{
    // A field that Read consumes but doesn't store would return to its reset value and change the
    // second save, which is why the builders favour values that differ from the reset ones.
    const Bytes saved = GetParam().save();
    MessageBuffer in(saved);
    Bytes again;
    ASSERT_TRUE(GetParam().loadAndSave(in, again));
    // Bytes left over would mean Read took less than Write produced; inside a larger record, that
    // would shift the fields that follow.
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(again, saved);
}

// Every shorter prefix of the bytes is refused.
TEST_P(MatchRecordTest, TruncatedBytesFail)
{
    const Bytes saved = GetParam().save();
    // Starts at the empty buffer and stops one byte short of the whole, so cuts fall inside
    // numbers and strings as well as between fields.
    for (size_t size = 0; size < saved.size(); ++size)
    {
        const Bytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size));
        MessageBuffer in(cut);
        Bytes again;
        ASSERT_FALSE(GetParam().loadAndSave(in, again)) << size;
    }
}

// The smallest size that bounds list counts is exactly what a reset record takes.
TEST_P(MatchRecordTest, ResetRecordTakesTheSmallestSize)
{
    EXPECT_EQ(GetParam().saveReset().size(), GetParam().minWireBytes);
}

// The cast slices the match down to its advertisement part, so the base record gets a case of its
// own. The final lambda turns case names into test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, MatchRecordTest,
    testing::Values(Case("MatchSlotInfo", MakeSlot(5, 1)),
                    Case("MatchPlayerInfo", MakePlayer(1, 2)), Case("StationInfo", MakeStation(3)),
                    Case("AdvertisementInfo", static_cast<Net::AdvertisementInfo>(MakeMatch())),
                    Case("MatchInfo", MakeMatch()), Case("PeerAddInfo", MakeJoin()),
                    Case("SwapSlotRequest", MakeSwapRequest()),
                    Case("MatchChatMessage", Net::MatchChatMessage{11, 2, u"hi"}),
                    Case("PlayerReadyRequest", Net::PlayerReadyRequest{11, true}),
                    Case("PlayerSlotRequest", Net::PlayerSlotRequest{11, 2, 1, 0, 3, "m"}),
                    Case("MatchInfoAck", Net::MatchInfoAck{2, 12}),
                    Case("SwapSlotReplyToHost", Net::SwapSlotReplyToHost{1, 1, 0, 1, 2, "m"}),
                    Case("SwapSlotReplyToPlayer",
                         Net::SwapSlotReplyToPlayer{1, 0, MakeSwapRequest(), 0, 1, 2, "m"})),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

TEST(MatchRecordBytesTest, ResetForms)
{
    const Bytes ones(8, 0xFF);
    const Bytes zero4(4, 0);
    // version 17, matchID all ones, host 0, url, private 0, joinable 1, visible 1, blob, host
    // setting 1, two names, max players, options, password flag, service 2, no slots, an empty
    // build, state 2, match type -1.
    const Bytes resetAdvertisement = Concat({Le32(17),
                                             ones,
                                             Bytes(8, 0),
                                             zero4,
                                             {0, 1, 1},
                                             zero4,
                                             Le32(1),
                                             zero4,
                                             zero4,
                                             zero4,
                                             zero4,
                                             {0, 2},
                                             zero4,
                                             Bytes(25, 0),
                                             {2},
                                             Le32(0xFFFFFFFF)});
    EXPECT_EQ(Save(Net::AdvertisementInfo()), resetAdvertisement);
    // The match information is the advertisement's 87 bytes followed by 17 of its own, 104 in
    // total, so a change to the advertisement's layout moves both expectations.
    EXPECT_EQ(Save(Net::MatchInfo()),
              Concat({resetAdvertisement, zero4, Le32(1), Le32(255), zero4, {0}}));
    Net::MatchInfo match = MakeMatch();
    match.Reset();
    EXPECT_EQ(Save(match), Save(Net::MatchInfo()));
    // The password isn't in the saved bytes, so the comparison above can't show whether Reset
    // cleared it.
    EXPECT_EQ(match.password, u"");

    // A station and a player start with an all-ones station id; a player asks for nothing.
    EXPECT_EQ(Save(Net::StationInfo()), Concat({ones, zero4, zero4, Bytes(25, 0), {0, 0}}));
    // The all-ones slot number and the three 255 bytes are the "no request" values; zero would ask
    // for a real slot, team, faction or race.
    EXPECT_EQ(
        Save(Net::MatchPlayerInfo()),
        Concat({Bytes(8, 0), ones, zero4, Bytes(20, 0), Le32(0xFFFFFFFF), {255, 255, 255}, zero4}));
    EXPECT_EQ(Save(Net::MatchSlotInfo()), Concat({Bytes(8, 0),
                                                  zero4,
                                                  {255, 255, 255},
                                                  Bytes(8, 0),
                                                  {0, 255},
                                                  Bytes(4, 0),
                                                  {0, 0, 0},
                                                  zero4}));
    // Checked apart from the bytes because the index doesn't travel.
    EXPECT_EQ(Net::MatchSlotInfo().slotIndex, -1);
}

TEST(MatchRecordBytesTest, FieldsTravelAsTheirBits)
{
    // A status of 256 arrives as 0; a NaN stays a NaN; a negative streak keeps its bits.
    Net::MatchSlotInfo slot;
    // Only the low byte goes on the wire: 256 is 0x100, whose low byte is 0.
    slot.status = 256;
    Bytes bytes = Save(slot);
    MessageBuffer slotIn(bytes);
    Net::MatchSlotInfo slotBack;
    // Preset to something other than 0, so that the 0 expected below must have come from Read.
    slotBack.status = 7;
    ASSERT_TRUE(slotBack.Read(slotIn));
    EXPECT_EQ(slotBack.status, 0);

    Net::MatchPlayerInfo player = MakePlayer(1, 2);
    player.reliability = std::numeric_limits<float>::quiet_NaN();
    bytes = Save(player);
    MessageBuffer playerIn(bytes);
    Net::MatchPlayerInfo playerBack;
    ASSERT_TRUE(playerBack.Read(playerIn));
    // A NaN compares unequal even to itself, so it needs isnan here; the byte comparison below
    // then covers its exact bits.
    EXPECT_TRUE(std::isnan(playerBack.reliability));
    EXPECT_EQ(playerBack.streak, -3);
    EXPECT_EQ(Save(playerBack), bytes);

    // 'GSTP' reads 50 54 53 47 on the wire; a message starts with its type.
    MessageBuffer channel;
    channel.WriteUInt32(Net::kMatchChannel);
    EXPECT_EQ(channel.GetBytes(), (Bytes{0x50, 0x54, 0x53, 0x47}));
    // Type 8 takes four bytes, low byte first, and the 16-bit time 0x1234 follows as 34 12.
    EXPECT_EQ(Bodies::BuildTimePerFrame(0x1234), (Bytes{8, 0, 0, 0, 0x34, 0x12}));
}

TEST(MatchRecordBytesTest, PlayerTraceFormPrintsIdsHighWordFirst)
{
    Net::MatchPlayerInfo player;
    player.userID = 0x0000000100000002ull;
    player.stationID = 0x00000003ABCDEF01ull;
    player.name = u"Ann";
    // Both ids are split into two 32-bit hex words, but only the station's are padded to eight
    // digits: the player id 0x0000000100000002 prints as 1:2.
    EXPECT_EQ(player.ToText(), "[sid 00000003:abcdef01, pid 1:2, Ann]");
}

TEST(MatchRecordBytesTest, LocalFieldsStayBehindAndSurviveInPlace)
{
    Net::MatchInfo match = MakeMatch();
    match.quality = 0.5;
    match.reservedValue = 9;
    const Net::MatchInfo copy = match;
    EXPECT_EQ(copy.quality, 0.5);  // a copy keeps what does not travel
    const Bytes bytes = Save(match);
    MessageBuffer in(bytes);
    Net::MatchInfo back;
    ASSERT_TRUE(back.Read(in));
    // These fields aren't in the bytes, so the fresh record shows its own reset values rather than
    // the 0.5, 9 and password set on the sender.
    EXPECT_EQ(back.quality, 1.0);
    EXPECT_EQ(back.reservedValue, 0u);
    EXPECT_EQ(back.password, u"");
    EXPECT_EQ(back.stations[0].stationText, "");
    EXPECT_FALSE(back.stations[0].isHost);
    EXPECT_EQ(back.FindStationOfUser(12), 2u);
    // An unknown user gives the all-ones id, the same value a reset station carries.
    EXPECT_EQ(back.FindStationOfUser(99), ~uint64_t{0});
}

// Reading a slot table over the one held shrinks or grows it to the count read; the slots it
// held keep their local ping, new ones are reset; the owner then numbers them by place,
// whatever numbers the writer held.
TEST(MatchRecordBytesTest, SlotTablesFollowTheCountAndAreRenumbered)
{
    const struct
    {
        size_t held;
        size_t sent;
    } cases[] = {{5, 2}, {1, 3}, {0, 0}, {2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.held << " -> " << c.sent);
        Net::AdvertisementInfo sent;
        for (size_t i = 0; i < c.sent; ++i)
        {
            sent.slots.push_back(MakeSlot(1000 + i, static_cast<uint8_t>(i)));
            // Numbers the sender's slots 90, 89, 88 and so on, so that any of them turning up on
            // the receiving side would be noticed.
            sent.slots.back().slotIndex = 90 - static_cast<int32_t>(i);
        }
        Net::AdvertisementInfo held;
        held.slots.assign(c.held, MakeSlot(1, 9));
        const Bytes bytes = Save(sent);
        MessageBuffer in(bytes);
        ASSERT_TRUE(held.Read(in));
        ASSERT_EQ(held.slots.size(), c.sent);
        for (size_t i = 0; i < c.sent; ++i)
        {
            EXPECT_EQ(held.slots[i].userID, 1000 + i);
            // For 1 -> 3, slot 0 was already held and keeps ping 77 and index 40, while slots 1
            // and 2 are new and have ping 0 and index -1. For 5 -> 2, both remaining slots keep
            // theirs.
            EXPECT_EQ(held.slots[i].currentPingMS, i < c.held ? 77 : 0);
            EXPECT_EQ(held.slots[i].slotIndex, i < c.held ? 40 : -1);
        }
        Net::NumberMatchSlots(held.slots);
        for (size_t i = 0; i < c.sent; ++i)
        {
            EXPECT_EQ(held.slots[i].slotIndex, static_cast<int32_t>(i));
        }

        // The match information's parser numbers them itself.
        Net::MatchInfo info;
        // Assigns just the advertisement part; the fields MatchInfo adds keep their reset values.
        static_cast<Net::AdvertisementInfo&>(info) = sent;
        Net::MatchInfo parsed;
        ASSERT_TRUE(Bodies::ParseMatchInfo(Bodies::BuildMatchInfo(info), parsed));
        ASSERT_EQ(parsed.slots.size(), c.sent);
        for (size_t i = 0; i < c.sent; ++i)
        {
            EXPECT_EQ(parsed.slots[i].slotIndex, static_cast<int32_t>(i));
        }
    }
}

// Lists of 65,536 records and too-long arrays write a zero count and fail; reading refuses a
// count the bytes left cannot hold before anything is allocated.
TEST(MatchRecordBytesTest, ListLimitsBothWays)
{
    Net::AdvertisementInfo tooManySlots;
    // One more than the 65,535 records a list may hold.
    tooManySlots.slots.resize(65536);
    MessageBuffer out;
    EXPECT_FALSE(tooManySlots.Write(out));
    const Bytes cut = out.GetBytes();
    // A complete advertisement with a reset match type would end in four FF bytes, so zeros at the
    // end show that Write stopped right at the slot count.
    EXPECT_EQ(Bytes(cut.end() - 4, cut.end()), Bytes(4, 0));

    Net::UserStatsRecord tooManyRaces;
    tooManyRaces.raceRecords.resize(65536);
    Net::PeerAddInfo join;
    // The oversized list sits two levels down, inside a rating record inside the join, and its
    // failure has to come out through the outer Write.
    join.ratings = {tooManyRaces};
    MessageBuffer joinOut;
    EXPECT_FALSE(join.Write(joinOut));

    Net::MatchSlotInfo bigMeta;
    bigMeta.metaData.resize(65536);
    MessageBuffer metaOut;
    EXPECT_FALSE(bigMeta.Write(metaOut));

    // Four bytes claiming 65,535 slots after an otherwise reset advertisement.
    const struct
    {
        const char* what;
        uint32_t count;
    } claims[] = {{"65,535 slots with no bytes", 65535}, {"above the limit", 65536}, {"one", 1}};
    const Bytes head = Save(Net::AdvertisementInfo());
    // Bytes ahead of the slot count in a reset advertisement: version 4, two ids 16, url 4, three
    // flags 3, blob 4, host setting 4, two names 8, max players 4, options 4, password flag and
    // service 2, making 53. Adding or resizing a field before the slots changes this number.
    const size_t slotCountOffset = 53;
    for (const auto& claim : claims)
    {
        SCOPED_TRACE(claim.what);
        // Nothing follows the claimed count. A reset slot takes 36 bytes, so even a claim of one
        // slot can't be met.
        Bytes bytes(head.begin(), head.begin() + slotCountOffset);
        const Bytes count = Le32(claim.count);
        bytes.insert(bytes.end(), count.begin(), count.end());
        MessageBuffer in(bytes);
        Net::AdvertisementInfo read;
        // Two slots already in place make it visible if the refused read resizes the table.
        read.slots.resize(2);
        EXPECT_FALSE(read.Read(in));
        EXPECT_EQ(read.slots.size(), 2u);  // refused before the table was touched
    }
}

TEST(MatchMessageBodiesTest, ShortMessagesAreRefusedAndAHeaderAloneGivesResetRecords)
{
    // Inside this test the struct hides the Case function template above.
    struct Case
    {
        const char* what;
        // True only if the parser accepted the message and its output equals a reset record.
        std::function<bool(const Bytes&)> parse;
        // Part of the trace line expected when the header is incomplete.
        const char* corrupt;
    };
    const Case cases[] = {
        {"match info",
         [](const Bytes& m)
         {
             Net::MatchInfo r;
             return Bodies::ParseMatchInfo(m, r) && r == Net::MatchInfo();
         },
         "corrupt matchInfo rejected"},
        {"chat",
         [](const Bytes& m)
         {
             Net::MatchChatMessage r;
             return Bodies::ParseChatMessage(m, r) && r == Net::MatchChatMessage();
         },
         "Corrupt ChatMessage rejected."},
        {"ready",
         [](const Bytes& m)
         {
             Net::PlayerReadyRequest r;
             return Bodies::ParsePlayerReadyRequest(m, r) && r == Net::PlayerReadyRequest();
         },
         "corrupt PlayerReadyRequest rejected"},
        {"slot request",
         [](const Bytes& m)
         {
             Net::PlayerSlotRequest r;
             return Bodies::ParsePlayerSlotRequest(m, r) && r == Net::PlayerSlotRequest();
         },
         "corrupt PlayerSlotRequest rejected"},
        {"ack",
         [](const Bytes& m)
         {
             Net::MatchInfoAck r;
             return Bodies::ParseMatchInfoAck(m, r) && r == Net::MatchInfoAck();
         },
         "corrupt MatchInfoAck rejected"},
        {"reply to host",
         [](const Bytes& m)
         {
             Net::SwapSlotReplyToHost r;
             return Bodies::ParseSwapSlotReplyToHost(m, r) && r == Net::SwapSlotReplyToHost();
         },
         "corrupt OnMMT_PlayerSwapSlotReply_To_Host rejected"},
        {"reply to player",
         [](const Bytes& m)
         {
             Net::SwapSlotReplyToPlayer r;
             return Bodies::ParseSwapSlotReplyToPlayer(m, r) && r == Net::SwapSlotReplyToPlayer();
         },
         "corrupt OnMMT_PlayerSwapSlotReply_To_Player rejected"},
        {"time per frame",
         [](const Bytes& m)
         {
             // The time has no record to reset, so the caller's 9 must survive a message that
             // carries no value.
             uint16_t r = 9;
             return Bodies::ParseTimePerFrame(m, r) && r == 9;
         },
         "corrupt TimePerFrame rejected"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        for (size_t size = 0; size < Bodies::kHeaderBytes; ++size)
        {
            // A new capture for each size, so that a line traced for a shorter message can't
            // satisfy this check.
            TraceCapture trace;
            EXPECT_FALSE(c.parse(Bytes(size, 1))) << size;
            EXPECT_TRUE(trace.Contains(c.corrupt)) << size;
        }
        // The same type 1 goes to all eight parsers, including the match information's, whose own
        // type is 0. The parsers don't check the type, so picking the right one is up to the
        // caller.
        EXPECT_TRUE(c.parse(Bytes{1, 0, 0, 0}));
    }
}

TEST(MatchMessageBodiesTest, MessagesRoundTripAndCutBodiesKeepResetFields)
{
    const Net::MatchInfo match = MakeMatch();
    const Bytes message = Bodies::BuildMatchInfo(match);
    // Preset to 99 so that the 0 below must have been read from the message.
    uint32_t type = 99;
    ASSERT_TRUE(Bodies::GetType(message, type));
    EXPECT_EQ(type, 0u);
    EXPECT_FALSE(Bodies::GetType({}, type));
    Net::MatchInfo parsed;
    ASSERT_TRUE(Bodies::ParseMatchInfo(message, parsed));
    EXPECT_EQ(Bodies::BuildMatchInfo(parsed), message);
    EXPECT_EQ(parsed.changeNumber, 12);

    // Cut after the advertisement's version and id: the rest keeps its reset values.
    const Bytes cut(message.begin(), message.begin() + 4 + 12);
    // The cut leaves 16 bytes: type 4, version 4 and match id 8. Parsing still succeeds, so a true
    // result doesn't prove that the whole record arrived; the change number comes out as its reset
    // value 1 instead of 12.
    Net::MatchInfo partial;
    ASSERT_TRUE(Bodies::ParseMatchInfo(cut, partial));
    EXPECT_EQ(partial.matchID, match.matchID);  // read before the cut
    EXPECT_EQ(partial.hostUserID, 0u);
    EXPECT_EQ(partial.changeNumber, 1);

    Net::SwapSlotReplyToPlayer reply{4, 1, MakeSwapRequest(), 0, 1, 2, "m"};
    Net::SwapSlotReplyToPlayer replyBack;
    ASSERT_TRUE(
        Bodies::ParseSwapSlotReplyToPlayer(Bodies::BuildSwapSlotReplyToPlayer(reply), replyBack));
    EXPECT_EQ(replyBack, reply);

    uint16_t frame = 9;
    EXPECT_TRUE(Bodies::ParseTimePerFrame({8, 0, 0, 0, 5}, frame));  // one byte: no value
    EXPECT_EQ(frame, 9);
    std::string url;
    ASSERT_TRUE(
        Bodies::ParseHostMigrationComplete(Bodies::BuildHostMigrationComplete("lan://1"), url));
    EXPECT_EQ(url, "lan://1");
}

TEST(MatchMessageBodiesTest, DirectionsOfTheTypes)
{
    for (uint32_t type = 0; type < 11; ++type)
    {
        SCOPED_TRACE(type);
        // Types 1 and 10 are in neither list, so both questions must answer no for them.
        const bool from = type == 0 || type == 4 || type == 7 || type == 9;
        const bool to = type == 2 || type == 3 || type == 5 || type == 6 || type == 8;
        EXPECT_EQ(Bodies::IsFromHost(type), from);
        EXPECT_EQ(Bodies::IsToHost(type), to);
    }
}

TEST(MatchOptionsTest, TextRoundTripsAndRefusesDamage)
{
    Net::MatchOptions options;
    options.winConditionIndex = 2;
    options.secondValue = 9;
    options.options = {{7, 1}, {8, -3}};
    options.startingWave = 5;
    const std::string text = options.ToText();
    // Reads as win condition 2, second value 9, a count of 2, the pairs 7 1 and 8 -3, then
    // starting wave 5. Each number is followed by a space, the last one too.
    EXPECT_EQ(text, "2 9 2 7 1 8 -3 5 ");
    EXPECT_EQ(Net::MatchOptions::Of(text), options);
    EXPECT_EQ(options.GetKind(), Net::MatchOptions::kKindFreeForAllTeam);

    Net::MatchOptions untouched = options;
    // Dropping just the final space is enough for a refusal.
    EXPECT_FALSE(untouched.Parse(text.substr(0, text.size() - 1)));
    EXPECT_FALSE(untouched.Parse(text + "x"));
    std::string badCount = text;
    // Character 4 is the option count. With 3, the third pair would take the 5 as its first number
    // and find no second one.
    badCount[4] = '3';
    EXPECT_FALSE(untouched.Parse(badCount));
    // Refused texts leave the held options as they were.
    EXPECT_EQ(untouched, options);
    // Empty text stands for default options.
    EXPECT_EQ(Net::MatchOptions::Of(""), Net::MatchOptions());
}
}  // namespace
