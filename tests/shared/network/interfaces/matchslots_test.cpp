// The seating rules over the match's and the party's slot tables, the swap-request list and the
// move-slot behaviour.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "shared/network/internal/interfaces/matchslots.h"
#include "shared/network/internal/interfaces/moveslotbehavior.h"
#include "shared/network/internal/interfaces/partyslots.h"
#include "shared/network/internal/interfaces/userstatsrecord.h"
#include "support/tracecapture.h"

namespace
{
using Net::MatchSlotInfo;
using Net::MatchSlotTable;

// The defaults give an empty slot that nobody holds, since 0 stands for no user in both userID and
// reservedByUserID. Fields not set here keep the defaults of MatchSlotInfo.
MatchSlotInfo Slot(int32_t status, uint8_t team, uint64_t user = 0, uint64_t reservedBy = 0)
{
    MatchSlotInfo slot;
    slot.status = status;
    slot.teamID = team;
    slot.userID = user;
    slot.reservedByUserID = reservedBy;
    return slot;
}

Net::MatchPlayerInfo Player(uint64_t userID, const char16_t* name)
{
    Net::MatchPlayerInfo player;
    player.userID = userID;
    player.name = name;
    return player;
}

// The names follow from the ids the tests use: sources 1 and 2 become ann and bob, targets 3 and 4
// become cid and dan. The trace checks search for these names, so a further id would need its own
// name here.
Net::SwapSlotRequest Swap(uint32_t id, uint64_t source, uint64_t target)
{
    Net::SwapSlotRequest request;
    request.requestID = id;
    request.requesterUserID = source;
    request.requesterName = source == 1 ? u"ann" : u"bob";
    request.targetUserID = target;
    request.targetName = target == 3 ? u"cid" : u"dan";
    return request;
}

// Each case is a table of one slot, asked on behalf of user 7. Team 255 means no team filter, so
// an empty open slot on team 1 passes with 255 or 1 and fails with 2.
TEST(MatchSlotsTest, ASlotIsAvailableOnlyInAPlaceableUnheldSlotOfTheTeamEmptyOrHis)
{
    struct Case
    {
        const char* what;
        MatchSlotInfo slot;
        uint8_t team;
        bool available;
    };
    const std::vector<Case> cases = {
        {"open, empty", Slot(0, 1), 255, true},
        {"observer", Slot(5, 1), 255, true},
        {"closed", Slot(1, 1), 255, false},
        {"computer", Slot(2, 1), 255, false},
        {"status 3", Slot(3, 1), 255, false},
        {"status 4", Slot(4, 1), 255, false},
        {"closed observer", Slot(6, 1), 255, false},
        {"held for a group", Slot(0, 1, 0, 9), 255, false},
        {"the user's own", Slot(0, 1, 7), 255, true},
        {"another user's", Slot(0, 1, 8), 255, false},
        {"the asked team", Slot(0, 1), 1, true},
        {"another team", Slot(0, 1), 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<MatchSlotInfo> slots = {c.slot};
        const MatchSlotTable table(slots);
        EXPECT_EQ(table.IsSlotAvailableFor(0, 7, c.team), c.available);
        EXPECT_FALSE(table.IsSlotAvailableFor(1, 7, 255));   // out of range
        EXPECT_FALSE(table.IsSlotAvailableFor(-1, 7, 255));  // out of range
    }
    // Open kind is not the same as available: statuses 3 and 4 pass here although the cases above
    // refuse them a player. The two tables differ on status 5, which is an open kind for the match
    // and not for the party.
    for (int32_t status = 0; status <= 6; ++status)
    {
        EXPECT_EQ(MatchSlotTable::IsOpenKind(status),
                  status == 0 || status == 3 || status == 4 || status == 5);
        EXPECT_EQ(Net::PartySlotTable::IsOpenKind(status),
                  status == 0 || status == 3 || status == 4);
    }
}

// The choice has two steps: the team with the smallest count is picked, the first one on a tie,
// and if it has no free slot, a free slot elsewhere is taken. With users 5 and 6 seated on teams 1
// and 2, both count 1; team 1 wins the tie but is full, so the answer is slot 2 on team 2.
TEST(MatchSlotsTest, ANewPlayerGoesToTheTeamWithFewestSeatedPlayersAndComputers)
{
    struct Case
    {
        const char* what;
        std::vector<MatchSlotInfo> slots;
        int32_t slot;
    };
    // In the closed-slot case team 1 would count 1 against 0 if its closed slot were included, and
    // the answer would be 2 instead of 1. In the held case team 1 has the lowest count, 0, but its
    // one slot is held for user 9, so the search goes on to slot 2. Team 255 marks a slot without
    // a team.
    const std::vector<Case> cases = {
        {"a tie: the first team", {Slot(0, 1), Slot(0, 2)}, 0},
        {"team 1 has a player", {Slot(0, 1, 5), Slot(0, 1), Slot(0, 2), Slot(0, 2)}, 2},
        {"a computer counts", {Slot(2, 1), Slot(0, 1), Slot(0, 2, 5), Slot(0, 2)}, 1},
        {"fewest team full: any team", {Slot(0, 1, 5), Slot(0, 2, 6), Slot(0, 2)}, 2},
        {"closed slots do not count", {Slot(1, 1), Slot(0, 1), Slot(0, 2)}, 1},
        {"held slots are not free", {Slot(0, 1, 0, 9), Slot(0, 2, 5), Slot(0, 2)}, 2},
        {"no team at all", {Slot(0, 255, 5), Slot(0, 255)}, 1},
        {"nothing free", {Slot(1, 1), Slot(0, 1, 5), Slot(2, 2)}, -1},
        {"no slots", {}, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<MatchSlotInfo> slots = c.slots;
        EXPECT_EQ(MatchSlotTable(slots).FindFreeSlotForUser(7), c.slot);
    }
    // Teams are listed in the order in which the slots first name them, so 3 comes before 1. Both
    // counts are 0 because nobody is seated.
    std::vector<MatchSlotInfo> slots = {Slot(0, 3), Slot(0, 1), Slot(0, 3), Slot(5, 1)};
    const MatchSlotTable table(slots);
    EXPECT_EQ(table.CollectTeams(), (std::vector<MatchSlotTable::TeamCount>{{3, 0}, {1, 0}}));
    std::vector<MatchSlotInfo> observers;
    EXPECT_TRUE(table.CollectSlotsWithStatus(5, observers));
    EXPECT_EQ(observers, std::vector<MatchSlotInfo>{slots[3]});
    // A search without a match also empties the output, which still held the observer slot from
    // the call before.
    EXPECT_FALSE(table.CollectSlotsWithStatus(2, observers));
    EXPECT_TRUE(observers.empty());
}

TEST(MatchSlotsTest, PlacingAndClearingAPlayerKeepsWhatBelongsToTheSlot)
{
    Net::UserStatsRecord stats;
    // The slot's statistics are low bytes taken from this record: values[7] of 0x2A7 gives
    // raceStat1 0xA7, and leadValue 0x1234 gives raceStat2 0x34. The record matches because the
    // slot's race is 3 as well.
    Net::StatsEntry race3;
    race3.raceID = 3;
    race3.leadValue = 0x1234;
    race3.values[7] = 0x2A7;
    stats.raceRecords = {race3};

    std::vector<MatchSlotInfo> slots = {Slot(0, 1), Slot(2, 2)};
    slots[0].raceID = 3;
    slots[0].slotFlag = true;
    slots[1].raceStat1 = 2;  // the computer's difficulty
    std::vector<Net::SwapSlotRequest> requests;
    Net::MatchSwapRequestList swaps(requests);
    // Two unrelated requests, so that seating ann can be seen to leave bob's alone. His goes when
    // he is seated further down.
    swaps.AddSwapRequest(Swap(1, 1, 3));
    swaps.AddSwapRequest(Swap(2, 2, 4));
    MatchSlotTable table(slots, &swaps);

    Net::MatchPlayerInfo ann = Player(1, u"ann");
    ann.requestedSlot = 0;
    ann.requestedTeamID = 4;
    ann.requestedMetaData = {7, 7};
    // Seating applies the player's choices to the slot and uses them up: requestedSlot returns to
    // -1 and requestedTeamID to 255.
    table.PutPlayerInSlot(0, ann, &stats, 33);
    EXPECT_EQ(slots[0].userID, 1u);
    EXPECT_EQ(slots[0].name, u"ann");
    EXPECT_EQ(slots[0].teamID, 4);
    EXPECT_EQ(slots[0].factionID, 255);  // 255 keeps the slot's
    EXPECT_EQ(slots[0].metaData, (std::vector<uint8_t>{7, 7}));
    EXPECT_EQ(slots[0].raceStat1, 0xA7);
    EXPECT_EQ(slots[0].raceStat2, 0x34);
    EXPECT_EQ(slots[0].timePerFrameMS, 33);
    EXPECT_EQ(ann.requestedSlot, -1);
    EXPECT_EQ(ann.requestedTeamID, 255);
    ASSERT_EQ(swaps.GetRequests().size(), 1u);  // ann's request is obsolete
    EXPECT_EQ(swaps.GetRequests()[0].requestID, 2u);

    // Clearing keeps team 4, slotFlag and raceStat2, and sets faction and race to random. Whole
    // slots are compared, so the name, the metadata, raceStat1 and the frame time must be back at
    // their defaults.
    table.ClearSlotPlayer(0);
    MatchSlotInfo cleared = Slot(0, 4);
    cleared.factionID = Net::kRandomRace;
    cleared.raceID = Net::kRandomRace;
    cleared.raceStat2 = 0x34;
    cleared.slotFlag = true;
    EXPECT_EQ(slots[0], cleared);

    // A computer slot keeps its difficulty and takes no statistics or frame time.
    Net::MatchPlayerInfo bob = Player(2, u"bob");
    table.PutPlayerInSlot(1, bob, &stats, 33);
    EXPECT_EQ(slots[1].raceStat1, 2);
    EXPECT_EQ(slots[1].timePerFrameMS, 0);
    table.ClearSlotPlayer(1);
    EXPECT_EQ(slots[1].raceStat1, 2);
    EXPECT_EQ(slots[1].userID, 0u);
    EXPECT_TRUE(swaps.GetRequests().empty());

    // Both outputs start at 1, which is neither expected result, so the check proves that a
    // missing record still writes them.
    uint8_t stat1 = 1;
    uint8_t stat2 = 1;
    MatchSlotTable::RaceStatsOf(&stats, 4, stat1, stat2);  // no record of race 4
    EXPECT_EQ(stat1, 0);
    EXPECT_EQ(stat2, 255);
}

// A group is held on one team or not at all: the request for four fails and leaves no partial hold
// behind. Observer slots do not count, otherwise slots 3 to 6 would give team 2 its four.
TEST(MatchSlotsTest, AGroupHoldsSeatsOnTheFirstTeamWithEnoughAndItsPlayersTakeThem)
{
    // Team 1 has two empty open slots, team 2 three.
    std::vector<MatchSlotInfo> slots = {Slot(0, 1), Slot(0, 1, 5), Slot(0, 1),    Slot(5, 2),
                                        Slot(0, 2), Slot(0, 2),    Slot(0, 2, 0), Slot(1, 2)};
    MatchSlotTable table(slots);
    EXPECT_FALSE(table.ReserveSlotsForGroup(9, 4));  // no team has four
    for (const MatchSlotInfo& slot : slots)
    {
        EXPECT_EQ(slot.reservedByUserID, 0u);
    }
    // Team 1 comes first but has just two suitable slots, so the three holds go to slots 4, 5 and
    // 6 of team 2.
    EXPECT_TRUE(table.ReserveSlotsForGroup(9, 3));
    std::vector<uint64_t> held;
    for (const MatchSlotInfo& slot : slots)
    {
        held.push_back(slot.reservedByUserID);
    }
    EXPECT_EQ(held, (std::vector<uint64_t>{0, 0, 0, 0, 9, 9, 9, 0}));
    // Team 2 has nobody seated, but of its slots only the observer slot is not held.
    EXPECT_EQ(table.FindFreeSlotForUser(7), 3);

    Net::MatchPlayerInfo leader = Player(9, u"lee");
    Net::MatchPlayerInfo member = Player(10, u"max");
    // Both players are seated under the holder's id 9, whatever their own id is. Taking a slot
    // ends its hold, so the second call moves on to slot 5.
    EXPECT_EQ(table.PutPlayerInReservedSlot(9, leader, nullptr, 0), 4);
    EXPECT_EQ(table.PutPlayerInReservedSlot(9, member, nullptr, 0), 5);
    EXPECT_EQ(slots[4].reservedByUserID, 0u);
    EXPECT_EQ(slots[5].userID, 10u);
    Net::MatchPlayerInfo stranger = Player(11, u"sam");
    EXPECT_EQ(table.PutPlayerInReservedSlot(12, stranger, nullptr, 0), -1);
    EXPECT_EQ(table.PutPlayerInReservedSlot(0, stranger, nullptr, 0), -1);  // 0 holds nothing

    // Releasing names the other users sitting in held slots.
    slots[6].userID = 11;
    std::vector<uint64_t> seated;
    table.ReleaseReservation(9, seated);
    EXPECT_EQ(seated, std::vector<uint64_t>{11});
    EXPECT_EQ(slots[6].reservedByUserID, 0u);
    // ClearReservations takes no holder, so a hold for user 4 goes without being named.
    slots[2].reservedByUserID = 4;
    table.ClearReservations();
    EXPECT_EQ(slots[2].reservedByUserID, 0u);
}

TEST(MatchSlotsTest, ResizingAppendsNumberedResetSlotsOrCutsTheTable)
{
    std::vector<MatchSlotInfo> slots = {Slot(0, 1, 5), Slot(2, 2)};
    slots[0].slotIndex = 0;
    slots[1].slotIndex = 1;
    // The table works on the caller's vector and not on a copy, which is why the results are
    // checked on slots itself after each resize.
    MatchSlotTable table(slots);
    table.ResizeSlots(4);
    ASSERT_EQ(slots.size(), 4u);
    EXPECT_EQ(slots[1].status, 2);
    // An appended slot equals a default one except for its index.
    MatchSlotInfo fresh;
    fresh.slotIndex = 3;
    EXPECT_EQ(slots[3], fresh);
    EXPECT_EQ(slots[2].slotIndex, 2);
    // Cutting drops slots from the end: user 5 in slot 0 stays, the computer in slot 1 goes.
    table.ResizeSlots(1);
    ASSERT_EQ(slots.size(), 1u);
    EXPECT_EQ(slots[0].userID, 5u);

    std::vector<Net::SlotInfo> party(1);
    Net::PartySlotTable(party).ResizeSlots(3);
    EXPECT_EQ(party[2].slotIndex, 2);
}

TEST(MatchSlotsTest, TheSwapListKeepsOneRequestPerPairAndDropsThoseOfAPlacedUser)
{
    testsupport::TraceCapture traces;
    std::vector<Net::SwapSlotRequest> requests;
    Net::MatchSwapRequestList list(requests);
    EXPECT_TRUE(list.AddSwapRequest(Swap(1, 1, 3)));
    // Source and target make the pair, so a new id and a new name do not make a new request. The
    // trace says ann and not other, which shows that its name comes from the request already
    // stored.
    Net::SwapSlotRequest again = Swap(2, 1, 3);
    again.requesterName = u"other";
    EXPECT_FALSE(list.AddSwapRequest(again));
    EXPECT_EQ(traces.Count("Ignoring duplicate swap request for source = ann, target = cid"), 1u);
    // Id 2 can be used again because the duplicate that carried it was not stored.
    EXPECT_TRUE(list.AddSwapRequest(Swap(2, 1, 4)));
    EXPECT_TRUE(list.AddSwapRequest(Swap(3, 2, 3)));
    EXPECT_TRUE(list.AddSwapRequest(Swap(4, 2, 4)));

    Net::SwapSlotRequest found;
    EXPECT_TRUE(list.FindSwapRequest(3, found));
    EXPECT_EQ(found, Swap(3, 2, 3));
    // A failed search resets the output, which still held request 3, to a default request.
    EXPECT_FALSE(list.FindSwapRequest(9, found));
    EXPECT_EQ(found, Net::SwapSlotRequest());

    list.RemoveSwapRequest(4);
    EXPECT_EQ(traces.Count("Removing obsolete swap request id = 4"), 1u);
    list.RemoveSwapRequestsOf(3);  // requests 1 and 3 asked user 3
    EXPECT_EQ(traces.Count("Removing obsolete swap request for target user = cid"), 2u);
    ASSERT_EQ(list.GetRequests().size(), 1u);
    EXPECT_EQ(list.GetRequests()[0].requestID, 2u);
    // Requests go whichever side the user is on, and the trace wording tells which side matched:
    // user 3 was a target, user 1 is the source of request 2.
    list.RemoveSwapRequestsOf(1);
    EXPECT_EQ(traces.Count("Removing obsolete swap request for source user = ann"), 1u);
    EXPECT_TRUE(list.GetRequests().empty());

    // The party's list works alike on its own requests.
    std::vector<Net::PartySwapSlotRequest> partyRequests;
    Net::PartySwapRequestList party(partyRequests);
    Net::PartySwapSlotRequest request;
    request.requestID = 1;
    request.requesterUserID = 1;
    request.targetUserID = 2;
    EXPECT_TRUE(party.AddSwapRequest(request));
    // The pair is still 1 and 2, so the new id does not save this one from being a duplicate.
    request.requestID = 2;
    EXPECT_FALSE(party.AddSwapRequest(request));
    party.RemoveSwapRequestsOf(2);
    EXPECT_TRUE(party.GetRequests().empty());
}

TEST(MatchSlotsTest, ThePartyTableHasNoTeamFilterAndKeepsTheSlotsOwnData)
{
    const auto slot = [](int32_t status, uint8_t team, uint64_t user, uint64_t reservedBy)
    {
        Net::SlotInfo info;
        info.status = status;
        info.teamID = team;
        info.userID = user;
        info.reservedByUserID = reservedBy;
        return info;
    };
    // Here statuses 5 and 6 can take a player while 1 and 4 cannot. Slot 5 is held for user 7, yet
    // IsSlotAvailableFor refuses it even to him; he gets in through PutPlayerInReservedSlot.
    std::vector<Net::SlotInfo> slots = {slot(1, 1, 0, 0), slot(4, 1, 0, 0), slot(5, 1, 0, 0),
                                        slot(6, 2, 0, 0), slot(0, 2, 8, 0), slot(0, 2, 0, 7)};
    std::vector<Net::PartySwapSlotRequest> requests;
    Net::PartySwapRequestList swaps(requests);
    Net::PartySlotTable table(slots, &swaps);
    std::vector<bool> available;
    std::vector<bool> free;
    // The loop runs one past the last slot, index 5, to cover an index out of range.
    for (int32_t i = 0; i < 7; ++i)
    {
        available.push_back(table.IsSlotAvailableFor(i, 7));
        // IsSlotFree looks at the status and the hold but not at the occupant, so slot 4 with user
        // 8 in it is free although it is not available.
        free.push_back(table.IsSlotFree(i));
    }
    EXPECT_EQ(available, (std::vector<bool>{false, false, true, true, false, false, false}));
    EXPECT_EQ(free, (std::vector<bool>{false, false, true, true, true, false, false}));
    // Team 1 has no seated user, team 2 one: team 1's free slot.
    EXPECT_EQ(table.FindFreeSlotForUser(7), 2);

    // The member takes the slot held under his own id, and the hold stays.
    Net::PartyMemberInfo member;
    member.userID = 7;
    member.name = u"max";
    member.preferences.teamID = 3;
    member.preferences.metaData = "mm";
    // Both flags are set beforehand so that seating can be seen to reset them.
    slots[5].isLocal = true;
    slots[5].isReady = true;
    Net::PartySwapSlotRequest request;
    request.requesterUserID = 7;
    swaps.AddSwapRequest(request);
    // The party table finds the hold by the member's own id and takes no separate holder. Since
    // the hold outlasts the seating, a second call has to pass over the slot because it is
    // occupied.
    EXPECT_EQ(table.PutPlayerInReservedSlot(member), 5);
    EXPECT_EQ(slots[5].userID, 7u);
    EXPECT_EQ(slots[5].teamID, 3);
    EXPECT_EQ(slots[5].metaData, "mm");
    EXPECT_EQ(slots[5].reservedByUserID, 7u);
    EXPECT_FALSE(slots[5].isLocal);
    EXPECT_FALSE(slots[5].isReady);
    EXPECT_TRUE(swaps.GetRequests().empty());
    EXPECT_EQ(table.PutPlayerInReservedSlot(member), -1);  // the held slot is taken now

    slots[5].pingToHostMS = 40;
    slots[5].slotIndex = 5;
    // Clearing removes the user, the name, the hold and the ping. The index, the team and the
    // metadata stay, the last two as the departed member chose them.
    table.ClearSlotPlayer(5);
    EXPECT_EQ(slots[5].userID, 0u);
    EXPECT_TRUE(slots[5].name.empty());
    EXPECT_EQ(slots[5].reservedByUserID, 0u);
    EXPECT_EQ(slots[5].pingToHostMS, 0);
    EXPECT_EQ(slots[5].slotIndex, 5);
    EXPECT_EQ(slots[5].teamID, 3);
    EXPECT_EQ(slots[5].metaData, "mm");

    // Only the cleared slot (now on team 3) is open, empty and not held.
    EXPECT_FALSE(table.ReserveSlotsForGroup(9, 2));
    // Slots 2 and 3, with statuses 5 and 6, do not count for a group. If they did, the hold would
    // land on slot 2 of team 1 and not on slot 5.
    EXPECT_TRUE(table.ReserveSlotsForGroup(9, 1));
    EXPECT_EQ(slots[5].reservedByUserID, 9u);
    table.ReleaseReservation(9);
    for (const Net::SlotInfo& info : slots)
    {
        EXPECT_NE(info.reservedByUserID, 9u);
    }
}

TEST(MatchSlotsTest, TheDefaultMoveDropsEveryChoice)
{
    Net::MatchPlayerInfo player = Player(1, u"ann");
    player.requestedTeamID = 1;
    player.requestedFactionID = 2;
    player.requestedRaceID = 3;
    player.requestedMetaData = {4};
    // The previous slot has a team and a race of its own, so the comparison would also catch a
    // move that carried them over to the player.
    MatchSlotInfo previous = Slot(0, 6);
    previous.raceID = 2;
    Net::DefaultMoveSlotBehavior().Move(0, player, previous);
    Net::MatchPlayerInfo expected = Player(1, u"ann");
    EXPECT_EQ(player, expected);
}
}  // namespace
