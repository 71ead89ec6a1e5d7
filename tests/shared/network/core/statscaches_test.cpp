// The users' and automatch teams' statistics caches: what an arriving record does to the cached
// one.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/leaderboardevents.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/statscaches.h"
#include "support/tracecapture.h"

namespace
{
// `first` goes into values[0] and serves as the record's mark: the tests follow it to see which
// records survived a merge and where they ended up.
Net::StatsEntry Race(uint8_t raceID, uint32_t lead, uint32_t first = 0)
{
    Net::StatsEntry entry;
    entry.raceID = raceID;
    entry.leadValue = lead;
    entry.values[0] = first;
    return entry;
}

// Reduces the records to their marks, in order, so that one comparison checks both content and
// position.
std::vector<uint32_t> FirstValues(const std::vector<Net::StatsEntry>& races)
{
    std::vector<uint32_t> values;
    for (const Net::StatsEntry& race : races)
    {
        values.push_back(race.values[0]);
    }
    return values;
}

// Here state 1 is a full record and 0 a partial one. The user is 7, named Vela, unless a test
// changes that.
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
    // A partial record with one race goes to the front of a full one, and the cached records with
    // the same race and lead value are removed: 10, 20, 30 with a new race 2 become 99, 10, 30.
    // With lead value 6 against 5 nothing matches, so 20 stays behind 99. The cached state remains
    // 1, as the merged record still counts as full.
    const std::vector<Case> cases = {
        {"a partial race 2 goes before races 1 and 3",
         User(1, {Race(1, 5, 10), Race(2, 5, 20), Race(3, 5, 30)}),
         User(0, {Race(2, 5, 99)}),
         {99, 10, 30},
         1},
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
        // Has to exist before the records are stored, or it would miss the trace.
        testsupport::TraceCapture traces("UserStatsCache::MergeStats");
        Net::UserStatsCache cache;
        // The first store meets an empty cache and so sets up the starting point; the second one
        // is under test.
        cache.StoreStats(c.cached);
        cache.StoreStats(c.arriving);
        const Net::UserStatsRecord* record = cache.Lookup(7);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(FirstValues(record->raceRecords), c.races);
        EXPECT_EQ(record->state, c.state);
        // Only the unknown state is traced, once. The partial record with two races is dropped
        // without a word.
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

    // The record has a valid id and state, so the missing name is the only reason to refuse it.
    // The next one lacks only the id.
    Net::UserStatsRecord nameless = User(1, {});
    nameless.name.clear();
    users.StoreStats(nameless);
    Net::UserStatsRecord noID = User(1, {});
    noID.userID = 0;
    users.StoreStats(noID);
    EXPECT_EQ(users.Lookup(7), nullptr);
    EXPECT_EQ(users.Lookup(0), nullptr);
    // A refused record leaves no entry behind, and neither do the look-ups just above.
    EXPECT_TRUE(users.GetEntries().empty());

    users.StoreStats(User(1, {}));
    // One stored record fills both directions, from id to name and from name to id.
    ASSERT_NE(names.Find(7), nullptr);
    EXPECT_EQ(names.Find(7)->name, u"Vela");
    ASSERT_NE(ids.Find(u"Vela"), nullptr);
    EXPECT_EQ(ids.Find(u"Vela")->userID, 7u);

    // A party's members are named even when its record is of an unknown state.
    Net::PartyStatsRecord team;
    team.partyID = 40;
    // Neither 0 nor 1, so the record's own content is not taken over, yet its members still reach
    // the name caches.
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
    // Two records match the arriving race 2 with lead value 5. Only 20 is removed and 21 stays,
    // whereas the users' cache removes every match.
    full.raceRecords = {Race(1, 5, 10), Race(2, 5, 20), Race(2, 5, 21)};
    cache.StoreStats(full);
    // Copied from the full record, so only the kind and the races differ.
    Net::PartyStatsRecord partial = full;
    partial.kind = 0;
    partial.raceRecords = {Race(2, 5, 99)};
    cache.StoreStats(partial);
    ASSERT_NE(cache.Lookup(40), nullptr);
    EXPECT_EQ(FirstValues(cache.Lookup(40)->raceRecords), (std::vector<uint32_t>{99, 10, 21}));
    // The merge keeps the full record's kind and does not take the 0 of the arriving one.
    EXPECT_EQ(cache.Lookup(40)->kind, 1);
}

class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    // The product does not fit 32 bits and wraps: 1,700,000,000,000 becomes 3,487,918,080.
    // Unsigned differences between two such times stay right across the wrap.
    uint32_t GetTimeMilliseconds() override { return static_cast<uint32_t>(seconds * 1000); }
    int64_t GetCalendarSeconds() override { return seconds; }
    int64_t seconds = 1'700'000'000;
};

// A fetch job that answers each of its keys as the test says, at its first step.
class AnswerJob : public Net::CacheAsync
{
public:
    using Answer = std::function<void(Net::Cache&, Net::CacheEntry*)>;
    // The keys to fetch come from the request; the answer is held by the job itself, so changing
    // the service's answer later does not affect a job already made.
    AnswerJob(const char* name, Net::CacheFetchRequest& request, Answer answer)
        : CacheAsync(name, request.cache, request.keys), m_answer(std::move(answer))
    {
    }
    Net::JobState Process() override
    {
        // A real copy, not a reference: the job's own map is emptied on the next line, and a loop
        // over that would find nothing. The answers therefore run while the job no longer lists
        // any key.
        const Net::CacheKeyMap keys = GetKeys();
        GetKeys().clear();
        for (const auto& [key, entry] : keys)
        {
            m_answer(GetCache(), entry);
        }
        return Net::kJobFinished;
    }

private:
    Answer m_answer;
};

// Answers the statistics caches' fetches with `answer`, keeping each entry's wantFull as the
// job found it.
class FetchingService : public Net::LeaderboardService
{
public:
    Net::OwnedJob Create_GetUserStatsAsync(Net::OwnedRequest request) override
    {
        return Make("GetUserStatsAsync", std::move(request));
    }
    Net::OwnedJob Create_GetPartyStatsAsync(Net::OwnedRequest request) override
    {
        return Make("GetPartyStatsAsync", std::move(request));
    }

    // Has to be set before a cache starts its fetch, because each job takes a copy when it is
    // made.
    AnswerJob::Answer answer;
    std::vector<int32_t> wantFull;

private:
    Net::OwnedJob Make(const char* name, Net::OwnedRequest request)
    {
        // The result is used unchecked, so this service takes cache fetch requests and no others.
        auto* fetch = dynamic_cast<Net::CacheFetchRequest*>(request.get());
        for (const auto& [key, entry] : fetch->keys)
        {
            // Both caches' entries have a wantFull of their own type. Whatever is not a user's
            // entry is taken for a party's without a check, which holds because the two functions
            // above are the only callers.
            if (auto* user = dynamic_cast<Net::UserStatsCache::Entry*>(entry))
            {
                wantFull.push_back(user->wantFull);
            }
            else
            {
                wantFull.push_back(static_cast<Net::PartyStatsCache::Entry*>(entry)->wantFull);
            }
        }
        return Net::OwnedJob(new AnswerJob(name, *fetch, answer));
    }
};

class EventLog : public Net::LeaderboardListener
{
public:
    void OnLeaderboardEvent(const Net::LeaderboardEvent& event) override
    {
        types.push_back(event.kindType);
        // Null for other kinds of event, which then add only their type to the list.
        if (const auto* parties = Net::EventAs<Net::GetPartyStatsByUserIDEvent>(event))
        {
            partiesOf = parties->userID;
            userName = parties->userName;
            partyCount = parties->records.size();
        }
    }
    std::vector<int32_t> types;
    uint64_t partiesOf = 0;
    std::u16string userName;
    size_t partyCount = 0;
};

// Runs the cache's fetch: the first step starts the job, the second answers it.
void Fetch(Net::Cache& cache, CalendarClock& clock)
{
    clock.seconds += 10;
    cache.Process();
    cache.Process();
}

TEST(StatsCachesTest, TrackedKeysKeepTheirOrderWithoutDuplicates)
{
    Net::UserStatsCache cache;
    // The second 5 is ignored and does not move the first, which leaves 5, 3, 9. Removing 3 gives
    // 5, 9, and removing 42, which was not tracked, changes nothing.
    for (const uint64_t key : {5u, 3u, 5u, 9u})
    {
        cache.Track(key);
    }
    cache.Untrack(3);
    cache.Untrack(42);
    EXPECT_EQ(cache.GetTrackedKeys(), (std::vector<uint64_t>{5, 9}));
    EXPECT_TRUE(cache.IsTracked(9));
    EXPECT_FALSE(cache.IsTracked(3));
}

// A partial record does not make a wanted full record fresh; anything else does.
TEST(StatsCachesTest, StoringSetsLastUpdateUnlessAPartialRecordOfATrackedUser)
{
    struct Case
    {
        const char* what;
        int32_t state;
        bool tracked;
        bool updated;
    };
    // Only a partial record for a tracked user leaves the time alone, so the entry still looks old
    // and its full record is still due.
    const Case cases[] = {
        {"partial, tracked", 0, true, false},
        {"partial, untracked", 0, false, true},
        {"full, tracked", 1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CalendarClock clock;
        Net::UserStatsCache cache;
        // Gives the entry a first update time to compare with. It is stored before tracking
        // starts, so tracking cannot hold that time back.
        cache.StoreStats(User(1, {Race(1, 5, 10)}));
        const int64_t first = cache.Find(7)->GetLastUpdate();
        if (c.tracked)
        {
            cache.Track(7);
        }
        // Makes the two possible outcomes 100 seconds apart.
        clock.seconds += 100;
        cache.StoreStats(User(c.state, {Race(2, 5, 20)}));
        EXPECT_EQ(cache.Find(7, 0)->GetLastUpdate(), c.updated ? first + 100 : first);
    }
}

TEST(StatsCachesTest, FindWantingTheFullRecordRefreshesAndTracksOnlyWhatIsNotFull)
{
    CalendarClock clock;
    Net::UserStatsCache cache;
    cache.StoreStats(User(1, {Race(1, 5, 10)}));
    // The second argument asks for the full record. User 7 has one, so nothing is queued and no
    // tracking begins.
    const Net::UserStatsCache::Entry* full = cache.Find(7, 1);
    ASSERT_NE(full, nullptr);
    EXPECT_FALSE(full->IsPending());
    EXPECT_FALSE(cache.IsTracked(7));

    // A different id is needed, since a partial record for user 7 would merge into the full one.
    Net::UserStatsRecord partial = User(0, {Race(1, 5, 10)});
    partial.userID = 8;
    cache.StoreStats(partial);
    // There is a record, but only a partial one, so wanting it in full queues a fetch. Tracking
    // keeps the need alive until that fetch has ended.
    EXPECT_TRUE(cache.Find(8, 1)->IsPending());
    EXPECT_TRUE(cache.IsTracked(8));
    EXPECT_TRUE(cache.Find(9, 1)->IsPending());  // unknown: fetched, tracked
    EXPECT_EQ(cache.GetTrackedKeys(), (std::vector<uint64_t>{8, 9}));
}

// The full record that was asked for ends the need; a fetch made without wanting it (the key
// tracked only afterwards) queues the key again; a failure ends the need too.
TEST(StatsCachesTest, AFetchEndsATrackedNeedOnlyWithTheFullRecord)
{
    struct Case
    {
        const char* what;
        bool trackBeforeFetch;
        bool fail;
        int32_t wantFull;
        bool stillTracked;
        bool pendingAgain;
        size_t events;
    };
    // What counts is what the fetch asked for, not what came back. All cases put a full record in
    // the entry, yet in the second one the key stays tracked and is queued again, because its
    // fetch was made with wantFull 0. A failure drops the need without a retry and without an
    // event.
    const Case cases[] = {
        {"asked for in full", true, false, 1, false, false, 1},
        {"tracked after the fetch began", false, false, 0, true, true, 1},
        {"failed", true, true, 1, false, false, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CalendarClock clock;
        FetchingService service;
        EventLog events;
        Net::UserStatsCache cache;
        cache.SetService(&service);
        bool trackLate = !c.trackBeforeFetch;
        // Runs inside the job, after the request was made and its wantFull noted. That makes it
        // the place to let tracking begin too late.
        service.answer = [&](Net::Cache& owner, Net::CacheEntry* entry)
        {
            if (trackLate)
            {
                cache.Track(entry->GetKey());
            }
            // The record goes straight into the entry rather than through StoreStats, so the
            // cache's handling of the finished fetch alone decides about tracking and events.
            static_cast<Net::UserStatsCache::Entry*>(entry)->record = User(1, {});
            c.fail ? owner.OnFetchFailed(entry) : owner.OnFetchSucceeded(entry);
        };
        // Asking with 1 tracks the key at once, asking with 0 only queues it.
        cache.Find(7, c.trackBeforeFetch ? 1 : 0);
        Fetch(cache, clock);
        // Also shows that the key was fetched exactly once.
        ASSERT_EQ(service.wantFull, std::vector<int32_t>{c.wantFull});
        EXPECT_EQ(cache.IsTracked(7), c.stillTracked);
        EXPECT_EQ(cache.GetPendingKeys().count(7), c.pendingAgain ? 1u : 0u);
        EXPECT_EQ(events.types.size(), c.events);
    }
}

// Before a fetch: a tracked party wants the full record, one that wanted it keeps it, the
// others do not.
TEST(StatsCachesTest, APartyFetchMarksWhatIsWantedInFull)
{
    CalendarClock clock;
    FetchingService service;
    Net::PartyStatsCache cache;
    cache.SetService(&service);
    // Ends the fetch without calling it a success or a failure.
    service.answer = [](Net::Cache& owner, Net::CacheEntry* entry)
    { owner.OnFetchFinished(entry); };
    cache.Find(1);
    cache.Find(2);
    // Only party 2 is tracked; both were queued by the look-ups above.
    cache.Track(2);
    Fetch(cache, clock);
    EXPECT_EQ(service.wantFull, (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(cache.IsTracked(2));  // finished without an answer
    // Cleared so that the second fetch is judged by its own entries.
    service.wantFull.clear();
    cache.ForceRefresh(1);
    cache.ForceRefresh(2);
    // An hour goes by before the second fetch of both parties.
    clock.seconds += 3600;
    Fetch(cache, clock);
    // Party 2 is no longer tracked, yet it asks for the full record again: the entry remembers
    // that it wanted it. Party 1 still does not.
    EXPECT_EQ(service.wantFull, (std::vector<int32_t>{0, 1}));
}

TEST(StatsCachesTest, FetchedPartiesOfAUserAreStoredAndAnnounced)
{
    CalendarClock clock;
    EventLog events;
    Net::UserNameCache names;
    Net::PartyStatsCache parties;
    Net::PartyByUserIDCache byUser;
    // Only names by id are needed here, and the other cache may be null.
    byUser.SetNameCaches(&names, nullptr);
    byUser.SetPartyStatsCache(&parties);
    // The event gives the user's name although the fetched records hold none; it is taken from
    // this cache.
    names.Store(7, u"Vela");
    Net::PartyStatsRecord first;
    first.partyID = 40;
    first.kind = 1;
    Net::PartyStatsRecord second = first;
    second.partyID = 41;
    auto* entry = static_cast<Net::PartyByUserIDCache::Entry*>(byUser.Find(7));
    ASSERT_NE(entry, nullptr);
    // An id from before the fetch, to show that the list is replaced and not added to.
    entry->partyIDs = {99};
    // One call does it all: the entry gets the ids in the order fetched and becomes valid, the
    // records go into the party cache, and one event goes out for the whole set.
    byUser.OnPartiesFetched(*entry, {first, second});
    EXPECT_EQ(entry->partyIDs, (std::vector<uint64_t>{40, 41}));
    EXPECT_EQ(entry->GetState(), Net::kCacheStateValid);
    // Checked for the second party, so storing just the first record would not pass.
    EXPECT_NE(parties.Lookup(41), nullptr);
    EXPECT_EQ(events.types, std::vector<int32_t>{Net::kLeaderboardGetPartyStatsByUserID});
    EXPECT_EQ(events.partiesOf, 7u);
    EXPECT_EQ(events.userName, u"Vela");
    EXPECT_EQ(events.partyCount, 2u);
}
}  // namespace
