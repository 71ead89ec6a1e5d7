// The users' and automatch teams' statistics caches: what an arriving record does to the cached
// one.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/statscaches.h"
#include "support/tracecapture.h"

namespace
{
Net::StatsEntry Race(uint8_t raceID, uint32_t lead, uint32_t first = 0)
{
    Net::StatsEntry entry;
    entry.raceID = raceID;
    entry.leadValue = lead;
    entry.values[0] = first;
    return entry;
}

std::vector<uint32_t> FirstValues(const std::vector<Net::StatsEntry>& races)
{
    std::vector<uint32_t> values;
    for (const Net::StatsEntry& race : races)
    {
        values.push_back(race.values[0]);
    }
    return values;
}

Net::UserStatsRecord User(int32_t state, std::vector<Net::StatsEntry> races)
{
    Net::UserStatsRecord record;
    record.userID = 7;
    record.name = u"Vela";
    record.state = state;
    record.raceRecords = std::move(races);
    return record;
}

TEST(StatsCachesTest, AnArrivingUserRecordMergesByItsState)
{
    struct Case
    {
        const char* what;
        Net::UserStatsRecord cached;
        Net::UserStatsRecord arriving;
        std::vector<uint32_t> races;  // the first values of the cached races afterwards
        int32_t state;
    };
    const std::vector<Case> cases = {
        {"a partial race goes first, its old records gone",
         User(1, {Race(1, 5, 10), Race(2, 5, 20), Race(3, 5, 30), Race(2, 5, 21)}),
         User(0, {Race(2, 5, 99)}),
         {99, 10, 30},
         1},
        {"a partial race of another lead value stays beside",
         User(1, {Race(2, 5, 20)}),
         User(0, {Race(2, 6, 99)}),
         {99, 20},
         1},
        {"a partial record of two races changes nothing",
         User(1, {Race(1, 5, 10)}),
         User(0, {Race(1, 5, 1), Race(2, 5, 2)}),
         {10},
         1},
        {"a partial record without a full one replaces it",
         User(0, {Race(1, 5, 10)}),
         User(0, {Race(2, 5, 20)}),
         {20},
         0},
        {"a full record replaces anything",
         User(1, {Race(1, 5, 10)}),
         User(1, {Race(2, 5, 20)}),
         {20},
         1},
        {"an unknown state changes nothing",
         User(1, {Race(1, 5, 10)}),
         User(2, {Race(2, 5, 20)}),
         {10},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        testsupport::TraceCapture traces("UserStatsCache::MergeStats");
        Net::UserStatsCache cache;
        cache.StoreStats(c.cached);
        cache.StoreStats(c.arriving);
        const Net::UserStatsRecord* record = cache.Lookup(7);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(FirstValues(record->raceRecords), c.races);
        EXPECT_EQ(record->state, c.state);
        EXPECT_EQ(traces.Count(), c.arriving.state == 2 ? 1u : 0u);
    }
}

TEST(StatsCachesTest, StoredRecordsNameTheirUsersAndNamelessOnesAreIgnored)
{
    Net::UserNameCache names;
    Net::UserIDCache ids;
    Net::UserStatsCache users;
    Net::PartyStatsCache parties;
    users.SetNameCaches(&names, &ids);
    parties.SetNameCaches(&names, &ids);

    Net::UserStatsRecord nameless = User(1, {});
    nameless.name.clear();
    users.StoreStats(nameless);
    Net::UserStatsRecord noID = User(1, {});
    noID.userID = 0;
    users.StoreStats(noID);
    EXPECT_EQ(users.Lookup(7), nullptr);
    EXPECT_EQ(users.Lookup(0), nullptr);
    EXPECT_TRUE(users.GetEntries().empty());

    users.StoreStats(User(1, {}));
    ASSERT_NE(names.Find(7), nullptr);
    EXPECT_EQ(names.Find(7)->name, u"Vela");
    ASSERT_NE(ids.Find(u"Vela"), nullptr);
    EXPECT_EQ(ids.Find(u"Vela")->userID, 7u);

    // A party's members are named even when its record is of an unknown state.
    Net::PartyStatsRecord team;
    team.partyID = 40;
    team.kind = 2;
    team.members = {{8, u"Orrin"}};
    parties.StoreStats(team);
    ASSERT_NE(names.Find(8), nullptr);
    EXPECT_EQ(names.Find(8)->name, u"Orrin");
}

TEST(StatsCachesTest, APartialTeamRaceReplacesOnlyTheFirstMatchingRecord)
{
    Net::PartyStatsCache cache;
    Net::PartyStatsRecord full;
    full.partyID = 40;
    full.kind = 1;
    full.raceRecords = {Race(1, 5, 10), Race(2, 5, 20), Race(2, 5, 21)};
    cache.StoreStats(full);
    Net::PartyStatsRecord partial = full;
    partial.kind = 0;
    partial.raceRecords = {Race(2, 5, 99)};
    cache.StoreStats(partial);
    ASSERT_NE(cache.Lookup(40), nullptr);
    EXPECT_EQ(FirstValues(cache.Lookup(40)->raceRecords), (std::vector<uint32_t>{99, 10, 21}));
    EXPECT_EQ(cache.Lookup(40)->kind, 1);
}
}  // namespace
