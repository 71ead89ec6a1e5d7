// The join data's bytes and the match host's checks of a joining machine.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/joinvalidation.h"

namespace
{
using Net::JoinRefusal;
using Net::JoinValidation;

// Match() and Joiner() both take their build from here, so a joiner's build agrees with the host's
// until a test changes one of its fields.
Net::StringTriple Build()
{
    Net::StringTriple build;
    build.modName = "ashfall";
    build.modVersion = "2.1";
    build.modDllFile = "ashfall.so";
    build.dataCRC = 0xD00D;
    build.appBinaryCRC = 0xA11;
    build.modDllCRC = 0xB22;
    return build;
}

// A user id of 0 marks an empty seat. Status and reservation keep their defaults, so a test closes
// a slot by changing just one of them.
Net::MatchSlotInfo OpenSlot(uint8_t team, uint64_t user = 0)
{
    Net::MatchSlotInfo slot;
    slot.teamID = team;
    slot.userID = user;
    return slot;
}

// A match of two teams of two open slots; the host (user 1) sits in slot 0.
Net::MatchInfo Match()
{
    Net::MatchInfo match;
    match.compatibility = Build();
    match.slots = {OpenSlot(1, 1), OpenSlot(1), OpenSlot(2), OpenSlot(2)};
    return match;
}

// The station comes from BuildLocalStation, the function under test further down, so the checks
// run on join data in its real shape. User 7 is in no slot of Match(), which is why an unchanged
// joiner is admitted.
Net::PeerAddInfo Joiner(uint64_t userID = 7)
{
    std::vector<Net::ProfileInfo> users(1);
    users[0].userID = userID;
    users[0].name = u"Vela";
    Net::PeerAddInfo join;
    join.station = JoinValidation::BuildLocalStation(users, 3, Build());
    return join;
}

TEST(JoinValidationTest, TheHostRefusesInItsOrderAndTheFirstFailureDecides)
{
    struct Case
    {
        const char* what;
        std::function<void(Net::PeerAddInfo&, Net::MatchInfo&)> change;
        JoinRefusal refusal;
    };
    // Each case starts from an admitted pair and breaks it. Where two things are broken at once,
    // the expected code tells which check runs first: with both dataCRC and isDevMode wrong the
    // answer is 101 and not 107.
    const std::vector<Case> cases = {
        {"admitted", [](Net::PeerAddInfo&, Net::MatchInfo&) {}, {}},
        {"another data set",
         [](Net::PeerAddInfo& j, Net::MatchInfo&) { j.station.compatibility.dataCRC = 1; },
         {107, "dataCRC mismatch"}},
        {"dev mode before data set",
         [](Net::PeerAddInfo& j, Net::MatchInfo&)
         {
             j.station.compatibility.dataCRC = 1;
             j.station.compatibility.isDevMode = true;
         },
         {101, "isDevMode mismatch"}},
        {"mod name",
         [](Net::PeerAddInfo& j, Net::MatchInfo&) { j.station.compatibility.modName = "x"; },
         {102, "modName mismatch"}},
        {"mod version before binary",
         [](Net::PeerAddInfo& j, Net::MatchInfo&)
         {
             j.station.compatibility.modVersion = "x";
             j.station.compatibility.appBinaryCRC = 1;
         },
         {103, "modVersion mismatch"}},
        {"binary before dll file",
         [](Net::PeerAddInfo& j, Net::MatchInfo&)
         {
             j.station.compatibility.appBinaryCRC = 1;
             j.station.compatibility.modDllFile = "x";
         },
         {104, "appBinaryCRC mismatch"}},
        {"dll file",
         [](Net::PeerAddInfo& j, Net::MatchInfo&) { j.station.compatibility.modDllFile = "x"; },
         {105, "modDllFile mismatch"}},
        {"dll checksum",
         [](Net::PeerAddInfo& j, Net::MatchInfo&) { j.station.compatibility.modDllCRC = 1; },
         {106, "modDllCRC mismatch"}},
        {"password before the build",
         [](Net::PeerAddInfo& j, Net::MatchInfo&)
         {
             // The match has no password, so presenting one is already a mismatch. Code 112
             // instead of 101 shows that the password is compared before the build.
             j.password = u"guess";
             j.station.compatibility.isDevMode = true;
         },
         {112, "match cannot be joined manually"}},
        {"build before joinable",
         [](Net::PeerAddInfo& j, Net::MatchInfo& m)
         {
             // A match that is not joinable gives 112 by itself, as the next case shows. With the
             // data set wrong as well the answer is 107, so the build is compared before the
             // joinable flag.
             m.isJoinable = false;
             j.station.compatibility.dataCRC = 1;
         },
         {107, "dataCRC mismatch"}},
        {"not joinable",
         [](Net::PeerAddInfo&, Net::MatchInfo& m) { m.isJoinable = false; },
         {112, "match is not joinable"}},
        {"two local players",
         [](Net::PeerAddInfo& j, Net::MatchInfo&)
         { j.station.players.push_back(Joiner(8).station.players[0]); },
         {108, "unable to handle multiple players per station!"}},
        {"no player",
         [](Net::PeerAddInfo& j, Net::MatchInfo&) { j.station.players.clear(); },
         {108, "unable to handle multiple players per station!"}},
        {"already seated",
         [](Net::PeerAddInfo&, Net::MatchInfo& m) { m.slots[3].userID = 7; },
         {110, "same player already exists in game"}},
        {"no free slot",
         [](Net::PeerAddInfo&, Net::MatchInfo& m)
         {
             // The host sits in slot 0. The other three are closed in different ways: two non-zero
             // statuses and a seat held for user 9, who is not the joiner. The search for a seat
             // has to respect all of them.
             m.slots[1].status = 1;
             m.slots[2].status = 2;
             m.slots[3].reservedByUserID = 9;
         },
         {109, "no slot available for this user"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both sides are built afresh for each case, because the change edits them and CheckOnHost
        // can itself write reservations into the match.
        Net::PeerAddInfo join = Joiner();
        Net::MatchInfo match = Match();
        c.change(join, match);
        // The refusal starts with a leftover value, so the comparison below also proves that an
        // admission resets it to code 0 and an empty text.
        JoinRefusal refusal{1, "stale"};
        EXPECT_EQ(JoinValidation::CheckOnHost(join, match, refusal), c.refusal.code == 0);
        EXPECT_EQ(refusal, c.refusal);
    }
}

TEST(JoinValidationTest, APasswordMustMatchExactlyAndAnEmptyOneOnlyAnEmptyOne)
{
    struct Case
    {
        std::u16string match;
        std::u16string presented;
        bool admitted;
    };
    // The last pair needs the count constructor: a literal would end at its first NUL, while this
    // string has length one. The comparison must therefore go by length and not stop at a
    // terminator.
    const std::vector<Case> cases = {
        {u"", u"", true},          {u"", u"x", false},
        {u"open", u"open", true},  {u"open", u"", false},
        {u"open", u"Open", false}, {u"open", u"open ", false},
        {u"open", u"ope", false},  {std::u16string(1, u'\0'), u"", false},
    };
    for (const Case& c : cases)
    {
        Net::PeerAddInfo join = Joiner();
        join.password = c.presented;
        Net::MatchInfo match = Match();
        match.password = c.match;
        JoinRefusal refusal;
        EXPECT_EQ(JoinValidation::CheckOnHost(join, match, refusal), c.admitted);
        // Code 112 also covers a match that is not joinable, but Match() leaves that flag alone,
        // so here it can come from the password alone.
        EXPECT_EQ(refusal.code, c.admitted ? 0 : 112);
    }
}

TEST(JoinValidationTest, AGroupLeaderHoldsSeatsForHisGroupOnOneTeam)
{
    Net::MatchInfo match = Match();
    match.slots.push_back(OpenSlot(2));  // team 2 now has three empty slots
    JoinRefusal refusal;

    // A group of four fits no team: refused, nothing held.
    Net::PeerAddInfo leader = Joiner(7);
    // The first id of the group is its leader. Four members need four empty seats on one team, and
    // the teams have one and three, so the four empty seats of the whole match do not help.
    leader.groupUserIDs = {7, 8, 9, 10};
    EXPECT_FALSE(JoinValidation::CheckOnHost(leader, match, refusal));
    EXPECT_EQ(refusal.code, 109);
    // The refusal must come before any reservation is written; seats held for a refused group
    // would be lost to later joiners.
    for (const Net::MatchSlotInfo& slot : match.slots)
    {
        EXPECT_EQ(slot.reservedByUserID, 0u);
    }

    // A group of three takes team 2 (team 1 has one empty slot only).
    leader.groupUserIDs = {7, 8, 9};
    // Here the check changes the match: it writes the leader's id into the seats it holds for the
    // group.
    EXPECT_TRUE(JoinValidation::CheckOnHost(leader, match, refusal));
    std::vector<uint64_t> held;
    for (const Net::MatchSlotInfo& slot : match.slots)
    {
        held.push_back(slot.reservedByUserID);
    }
    // Slots 0 and 1 are team 1 and stay unreserved; slots 2 to 4 are team 2 and carry the leader's
    // id 7, one seat for each member.
    EXPECT_EQ(held, (std::vector<uint64_t>{0, 0, 7, 7, 7}));

    // A stranger now finds only team 1's slot; a member finds his leader's seats even when
    // every other slot is gone.
    match.slots[1].userID = 20;
    // Slot 1 has just gone to user 20, so the seats still empty are all held for user 7, and a
    // joiner without a group cannot use them.
    Net::PeerAddInfo stranger = Joiner(21);
    EXPECT_FALSE(JoinValidation::CheckOnHost(stranger, match, refusal));
    EXPECT_EQ(refusal.code, 109);
    // User 8 is admitted because the first id of his group, 7, equals the id on the held seats;
    // his own id appears on none of them.
    Net::PeerAddInfo member = Joiner(8);
    member.groupUserIDs = {7, 8, 9};
    EXPECT_TRUE(JoinValidation::CheckOnHost(member, match, refusal));
    // A member of a group whose leader holds nothing needs a free slot like anyone.
    member.groupUserIDs = {30, 8};
    EXPECT_FALSE(JoinValidation::CheckOnHost(member, match, refusal));
    EXPECT_EQ(refusal.code, 109);
}

TEST(JoinValidationTest, TheJoinDataNamesTheUserAndReadsBackOnlyWhenWhole)
{
    std::vector<Net::ProfileInfo> users(1);
    users[0].userID = 7;
    users[0].name = u"Vela";
    const Net::StationInfo station = JoinValidation::BuildLocalStation(users, 3, Build());
    EXPECT_EQ(station.machineName, u"Vela");  // the persona, never the host name
    ASSERT_EQ(station.players.size(), 1u);
    EXPECT_EQ(station.players[0].userID, 7u);
    EXPECT_EQ(station.players[0].stationID, 3u);
    EXPECT_EQ(station.players[0].name, u"Vela");
    // Without a user there is no name to take, and the function must cope with an empty list
    // instead of reading its first element.
    EXPECT_TRUE(JoinValidation::BuildLocalStation({}, 3, Build()).machineName.empty());

    Net::PeerAddInfo join;
    join.station = station;
    join.password = u"pw";
    join.groupUserIDs = {7, 8};
    join.customData = "game";
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(JoinValidation::Encode(join, bytes));
    Net::PeerAddInfo read;
    ASSERT_TRUE(JoinValidation::Decode(bytes, read));
    EXPECT_EQ(read.station, join.station);
    EXPECT_EQ(read.password, u"pw");
    EXPECT_EQ(read.groupUserIDs, join.groupUserIDs);
    EXPECT_EQ(read.customData, "game");

    // Cut anywhere, with bytes over, or a player without a user id: nothing is read.
    std::vector<std::vector<uint8_t>> bad;
    // The cuts keep 0, 7, 14 and so on bytes. The bound is strict, so the whole message is not
    // among them, and the first input is empty.
    for (size_t size = 0; size < bytes.size(); size += 7)
    {
        bad.emplace_back(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
    }
    // The complete message with one byte over: reading must also check that it used up the input.
    bad.push_back(bytes);
    bad.back().push_back(0);
    Net::PeerAddInfo nobody = join;
    nobody.station.players[0].userID = 0;
    // Encode accepts a player without a user id, so the refusal has to come from Decode. The new
    // last element of the list receives the bytes directly.
    ASSERT_TRUE(JoinValidation::Encode(nobody, bad.emplace_back()));
    for (const std::vector<uint8_t>& input : bad)
    {
        // The target is filled with good data first, so the empty checks below fail if Decode
        // leaves old content behind when it refuses.
        read = join;
        EXPECT_FALSE(JoinValidation::Decode(input, read)) << input.size();
        EXPECT_TRUE(read.station.players.empty());
        EXPECT_TRUE(read.password.empty());
    }
    EXPECT_EQ(JoinValidation::Unreadable().code, 113);
}
}  // namespace
