/*
 * Checks the byte format of the party and stats records by writing them to a MessageBuffer,
 * reading them back and comparing bytes. The Make functions build filled records, and Case wraps
 * each in a RoundTripCase so that one parameterized suite can run the same three checks on
 * unrelated types. The later tests pin exact bytes with Le32 and Concat, and cover what a plain
 * round trip can't show: fields that don't travel, renumbered slots, and lists whose counts are
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/assist/messagebuffer.h"
#include "shared/network/internal/interfaces/memberremovedinfo.h"
#include "shared/network/internal/interfaces/party/partyadvertisement.h"
#include "shared/network/internal/interfaces/party/partyinfo.h"
#include "shared/network/internal/interfaces/party/partyjoindata.h"
#include "shared/network/internal/interfaces/party/partymemberinfo.h"
#include "shared/network/internal/interfaces/party/partyslotrequestinfo.h"
#include "shared/network/internal/interfaces/party/partystationinfo.h"
#include "shared/network/internal/interfaces/party/partyswapreply.h"
#include "shared/network/internal/interfaces/party/partyswaprequest.h"
#include "shared/network/internal/interfaces/party/slotinfo.h"
#include "shared/network/internal/interfaces/partystatsrecord.h"
#include "shared/network/internal/interfaces/statsentry.h"
#include "shared/network/internal/interfaces/stringtriple.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"

namespace
{
using Bytes = std::vector<uint8_t>;

// A failed write is reported but doesn't stop the test, and the bytes written so far are returned.
// A test that expects Write to fail has to use a MessageBuffer directly.
template <typename Record>
Bytes Save(const Record& record)
{
    MessageBuffer out;
    EXPECT_TRUE(record.Write(out));
    return out.GetBytes();
}

// The filled fields differ from one another, so two fields swapped between writer and reader would
// change the bytes.
Net::SlotInfo MakeSlot(uint64_t user, uint8_t team)
{
    Net::SlotInfo slot;
    slot.slotIndex = 40;  // never travels
    slot.status = 2;
    slot.userID = user;
    slot.name = u"Slot\u00E9";
    slot.reservedByUserID = user + 1;
    slot.teamID = team;
    slot.pingToHostMS = 30;
    slot.timePerFrameMS = 50;
    slot.isReady = true;
    // The length is given because the text starts with a zero byte; without it the string would be
    // empty. It shows that metadata is written by count, not up to a terminator.
    slot.metaData = std::string("\0m", 2);
    return slot;
}

Net::PartyStationInfo MakeStation(uint64_t id)
{
    Net::PartyStationInfo station;
    station.stationID = id;
    station.machineName = u"box";
    // Each member repeats the id of its station, and its own id is derived from it: station 100
    // holds members 110 and 111.
    station.members = {{id + 10, id, u"Ann", {}}, {id + 11, id, u"Bo", {}}};
    station.timePerFrameMS = 33;
    return station;
}

Net::MemberRemovedInfo MakeDeparture()
{
    Net::MemberRemovedInfo gone;
    gone.stationText = "lan://1";
    gone.stationID = 0x0000000100000002ull;
    gone.userID = 77;
    gone.name = u"Cy";
    gone.reasonKind = Net::MemberRemovedInfo::kReasonKicked;
    gone.reasonCode = 5;
    gone.reasonText = "kicked";
    return gone;
}

// Puts at least one element in each list, so the round trip and the truncation check also run
// through nested records. The two slots have different teams, one of them 255.
Net::PartyInfo MakeParty()
{
    Net::PartyInfo party;
    Net::PartyAdvertisement& ad = party.advertisement;
    ad.advertisementID = 0x1122334455667788ull;
    ad.partyID = 0x50525459;
    ad.url = "party://9";
    // An explicit length again, here to keep the trailing zero byte.
    ad.serviceBlob = std::string("\xFF\0", 2);
    ad.maxPlayerCount = 4;
    ad.slots = {MakeSlot(5, 1), MakeSlot(6, 255)};
    ad.compatibility = {"mod", "1.2", "mod.dll", 1, 2, 3, true};
    ad.isBastion = true;
    ad.customText = "custom";
    party.stations = {MakeStation(100), MakeStation(200)};
    party.changeNumber = 12;
    party.addedStations = {MakeStation(300)};
    party.removedMembers = {MakeDeparture()};
    return party;
}

Net::StatsEntry MakeEntry(uint8_t race)
{
    Net::StatsEntry entry;
    entry.leadValue = 0x01020304;
    entry.raceID = race;
    for (size_t i = 0; i < entry.values.size(); ++i)
    {
        // Gives each place its own value, so shifted or reordered entries show up: race 3 yields
        // 3, 1003, 2003 and so on.
        entry.values[i] = static_cast<uint32_t>(i * 1000 + race);
    }
    return entry;
}

Net::UserStatsRecord MakeUserStats()
{
    Net::UserStatsRecord stats;
    stats.userID = 0x0000000A0000000Bull;
    stats.name = u"Ann";
    stats.state = 1;
    stats.raceRecords = {MakeEntry(0), MakeEntry(3)};
    return stats;
}

Net::PartyStatsRecord MakePartyStats()
{
    Net::PartyStatsRecord stats;
    stats.partyID = 0x0000000300000004ull;
    stats.members = {{1, u"Ann"}, {2, u"Bo"}};
    stats.raceRecords = {MakeEntry(1)};
    stats.kind = 4;
    return stats;
}

Net::PartySwapRequest MakeSwapRequest()
{
    return {7, 1, 10, u"Ann", 3, 11, u"Bo", 0};
}

Net::PartySwapReply MakeSwapReply()
{
    return {7, Net::PartySwapReply::kReplyAccepted, MakeSwapRequest()};
}

Net::PartyJoinData MakeJoinData()
{
    // The last id has all bits set, which checks that the full 64 bits survive.
    return {MakeStation(5), {10, 11, ~uint64_t{0}}, {"m", "v", "d", 4, 5, 6, false}, true};
}

// Saves `record`, loads the bytes into a fresh record and saves that again.
struct RoundTripCase
{
    const char* name;
    std::function<Bytes()> save;
    // Returns false when the read fails and then leaves the second argument untouched.
    std::function<bool(MessageBuffer&, Bytes&)> loadAndSave;
    size_t minWireBytes;
    // The bytes of a default-constructed record, made on demand.
    std::function<Bytes()> saveReset;
};

// Hides the record type behind functions. The save function keeps its own copy of the record, so
// the temporaries passed in the table may go away.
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

// GoogleTest finds this overload by its name and argument type, and prints the case name in place
// of a raw dump of the struct.
void PrintTo(const RoundTripCase& c, std::ostream* os)
{
    *os << c.name;
}

class PartyRecordTest : public testing::TestWithParam<RoundTripCase>
{
};

TEST_P(PartyRecordTest, SaveLoadSaveGivesEqualBytes)
{
    const Bytes saved = GetParam().save();
    MessageBuffer in(saved);
    Bytes again;
    ASSERT_TRUE(GetParam().loadAndSave(in, again));
    // Equal bytes alone wouldn't reveal a reader that stops early on data it ignores, so the
    // buffer must also be used up.
    EXPECT_EQ(in.GetRemaining(), 0u);
    EXPECT_EQ(again, saved);
}

// Every shorter prefix of the bytes is refused.
TEST_P(PartyRecordTest, TruncatedBytesFail)
{
    const Bytes saved = GetParam().save();
    // The loop stops one short of the full size, which is the length that must succeed. A record
    // with an optional tail would fail here, since a prefix without the tail would be accepted.
    for (size_t size = 0; size < saved.size(); ++size)
    {
        const Bytes cut(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(size));
        MessageBuffer in(cut);
        Bytes again;
        ASSERT_FALSE(GetParam().loadAndSave(in, again)) << size;
    }
}

// The smallest size that bounds list counts is exactly what a reset record takes.
TEST_P(PartyRecordTest, ResetRecordTakesTheSmallestSize)
{
    // Empty strings and lists still write their 4-byte counts, so the minimum is not zero. If a
    // field is added to a record, its kMinWireBytes has to grow with it.
    EXPECT_EQ(GetParam().saveReset().size(), GetParam().minWireBytes);
}

// The last argument turns the case name into part of the test name, so names must be unique and
// free of spaces and punctuation.
INSTANTIATE_TEST_SUITE_P(
    Table, PartyRecordTest,
    testing::Values(Case("StringTriple", MakeParty().advertisement.compatibility),
                    Case("MemberRemovedInfo", MakeDeparture()), Case("SlotInfo", MakeSlot(5, 1)),
                    Case("PartyMemberInfo", MakeStation(1).members[0]),
                    Case("PartyStationInfo", MakeStation(1)),
                    Case("PartyAdvertisement", MakeParty().advertisement),
                    Case("PartyInfo", MakeParty()),
                    Case("PartySlotRequestInfo",
                         Net::PartySlotRequestInfo{12, u"Ann", 3, 2, std::string("m\0", 2)}),
                    Case("PartySwapRequest", MakeSwapRequest()),
                    Case("PartySwapReply", MakeSwapReply()), Case("PartyJoinData", MakeJoinData()),
                    Case("StatsEntry", MakeEntry(2)), Case("UserStatsRecord", MakeUserStats()),
                    Case("PartyStatsRecord", MakePartyStats())),
    [](const testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

// Lowest byte first, independent of the machine's own byte order: 0x01020304 becomes 4, 3, 2, 1.
Bytes Le32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
}

Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
    {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

TEST(PartyRecordBytesTest, ResetForms)
{
    const Bytes ones(8, 0xFF);
    const Bytes zero4(4, 0);
    // The parts add up to 66 bytes: 4 + 8 + 8 + 16 + 25 + 1 + 4. The 25 zeros are the reset
    // compatibility record: three string counts, three 4-byte numbers and a flag.
    const Bytes resetAdvertisement =
        Concat({Le32(9), ones, ones, zero4, zero4, zero4, zero4, Bytes(25, 0), {0}, zero4});
    EXPECT_EQ(Save(Net::PartyAdvertisement()), resetAdvertisement);
    // The party adds 16 bytes: the station count, a change number that starts at 1, and the counts
    // of added stations and removed members.
    EXPECT_EQ(Save(Net::PartyInfo()), Concat({resetAdvertisement, zero4, Le32(1), zero4, zero4}));

    Net::PartyAdvertisement ad = MakeParty().advertisement;
    // Resetting a filled record must give the same bytes as a new one. Fields that don't travel
    // are not covered by this comparison.
    ad.Reset();
    EXPECT_EQ(Save(ad), resetAdvertisement);
}

TEST(PartyRecordBytesTest, SlotWritesFrameTimeBeforePing)
{
    Net::SlotInfo slot;
    slot.status = 256;  // only the low byte travels
    slot.userID = 0x0000000100000002ull;
    slot.name = u"a";
    slot.pingToHostMS = 30;
    slot.timePerFrameMS = 50;
    slot.isReady = true;
    slot.metaData = "z";
    // In order: status, user id, name, reserving user, team, frame time, ping, ready flag,
    // metadata. The name's count is in 16-bit units, so one letter gives a count of 1 and two
    // bytes. The frame time 50 is 0x32 and the ping 30 is 0x1E.
    EXPECT_EQ(Save(slot), Concat({{0},
                                  {2, 0, 0, 0, 1, 0, 0, 0},
                                  {1, 0, 0, 0, 'a', 0},
                                  Bytes(8, 0),
                                  {255},
                                  {0x32, 0, 0x1E, 0},
                                  {1},
                                  {1, 0, 0, 0, 'z'}}));
    const Bytes bytes = Save(slot);
    MessageBuffer in(bytes);
    Net::SlotInfo back;
    // Set to a nonzero value first, so the 0 found afterwards must come from the read: 256 has a
    // low byte of 0.
    back.status = 7;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.status, 0);
    EXPECT_EQ(back.timePerFrameMS, 50);
    EXPECT_EQ(back.pingToHostMS, 30);
}

// Reading a slot table replaces the one held: it shrinks or grows to the count read, and the
// slots are numbered by place, whatever numbers the writer held.
TEST(PartyRecordBytesTest, SlotTablesFollowTheCountAndAreRenumbered)
{
    // Covers shrinking, growing, both empty, and equal sizes, where stale slots would be easiest
    // to miss.
    const struct
    {
        size_t held;
        size_t sent;
    } cases[] = {{5, 2}, {1, 3}, {0, 0}, {2, 2}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.held << " -> " << c.sent);
        Net::PartyAdvertisement sent;
        for (size_t i = 0; i < c.sent; ++i)
        {
            sent.slots.push_back(MakeSlot(1000 + i, static_cast<uint8_t>(i)));
            // Counts down from 90, so the expected 0, 1, 2 can't have come from the sender.
            sent.slots.back().slotIndex = 90 - static_cast<int32_t>(i);
        }
        Net::PartyAdvertisement held;
        held.slots.assign(c.held, MakeSlot(1, 9));
        for (Net::SlotInfo& slot : held.slots)
        {
            slot.isLocal = true;
        }
        const Bytes bytes = Save(sent);
        MessageBuffer in(bytes);
        ASSERT_TRUE(held.Read(in));
        ASSERT_EQ(held.slots.size(), c.sent);
        for (size_t i = 0; i < c.sent; ++i)
        {
            EXPECT_EQ(held.slots[i].slotIndex, static_cast<int32_t>(i));
            EXPECT_EQ(held.slots[i].userID, 1000 + i);
            EXPECT_FALSE(held.slots[i].isLocal);  // a fresh slot, not the one held
        }
    }

    // A record that fails is not numbered.
    Bytes cut = Save(MakeParty().advertisement);
    // The missing byte lies behind the slot table, so both slots are read before the failure.
    // Their index stays at the reset value -1, which shows that numbering happens after the whole
    // record has been read.
    cut.pop_back();
    MessageBuffer in(cut);
    Net::PartyAdvertisement failed;
    EXPECT_FALSE(failed.Read(in));
    ASSERT_EQ(failed.slots.size(), 2u);
    EXPECT_EQ(failed.slots[0].slotIndex, -1);
    EXPECT_EQ(failed.slots[1].slotIndex, -1);
}

TEST(PartyRecordBytesTest, FailingDepartureListFailsTheParty)
{
    const Net::PartyInfo party = MakeParty();
    const Bytes whole = Save(party);
    // The departure list is the last part of a party, so its count sits 4 bytes plus one departure
    // before the end. The assertion that follows confirms the offset by finding a count of 1
    // there.
    const size_t departuresAt = whole.size() - Save(party.removedMembers[0]).size() - 4;
    ASSERT_EQ(Bytes(whole.begin() + static_cast<std::ptrdiff_t>(departuresAt),
                    whole.begin() + static_cast<std::ptrdiff_t>(departuresAt) + 4),
              Le32(1));

    // Each entry replaces the list from its count onwards. The first claims two departures but
    // holds the bytes of one; the second claims 65536 and has no bytes behind it.
    const struct
    {
        const char* name;
        Bytes departures;
    } cases[] = {{"count beyond the bytes", Concat({Le32(2), Save(party.removedMembers[0])})},
                 {"count above the limit", Le32(65536)},
                 {"departure cut short", Concat({Le32(1), Save(Net::MemberRemovedInfo())})}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(departuresAt));
        bytes.insert(bytes.end(), c.departures.begin(), c.departures.end());
        // A reset departure takes exactly the smallest size, so dropping one byte leaves less than
        // a single element needs.
        if (std::string(c.name) == "departure cut short")
        {
            bytes.pop_back();
        }
        MessageBuffer in(bytes);
        Net::PartyInfo read;
        EXPECT_FALSE(read.Read(in));
        EXPECT_EQ(read.changeNumber, 12u);  // the fields before the list were read
    }
}
TEST(StatsRecordTest, ExtraByteStaysBehindAndListsKeepTheirLimit)
{
    Net::StatsEntry entry = MakeEntry(6);
    entry.extraByte = 9;
    const Bytes bytes = Save(entry);
    MessageBuffer in(bytes);
    Net::StatsEntry back;
    // Three different values tell the outcomes apart: 9 would mean the saved value was loaded, 255
    // that the entry was reset. The round-trip table can't show this, because both of its entries
    // hold 255.
    back.extraByte = 1;
    ASSERT_TRUE(back.Read(in));
    EXPECT_EQ(back.extraByte, 1);  // untouched by the reader; a reset entry holds 255
    EXPECT_EQ(Net::StatsEntry().extraByte, 255);

    // 65,536 per-race records are refused, leaving a zero count.
    Net::UserStatsRecord tooMany;
    tooMany.raceRecords.resize(65536);
    MessageBuffer out;
    EXPECT_FALSE(tooMany.Write(out));
    // What was written before the refusal stays in the buffer: the zero id, an empty name, the
    // reset state 2, and a list count of 0 in place of 65536.
    EXPECT_EQ(out.GetBytes(), Concat({Bytes(8, 0), Le32(0), {2}, Le32(0)}));
}

TEST(StatsRecordTest, Describe)
{
    // User ids print as two padded 8-digit hex halves, party ids without padding. An empty member
    // list still leaves the space behind the id.
    EXPECT_EQ(MakeUserStats().Describe(), "[0000000a:0000000b Ann]");
    EXPECT_EQ(MakePartyStats().Describe(), "[3:4 Ann, Bo]");
    EXPECT_EQ(Net::PartyStatsRecord().Describe(), "[0:0 ]");
}
}  // namespace
