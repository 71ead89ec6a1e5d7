/*
 * Drives the online caches by hand: a test puts an answer into an entry and reports it, or stores
 * a value directly, then checks the entry's state, the pending keys and the events raised. Caches
 * also feed one another: a resolved user name fills the id cache, and a user's status moves a
 * friend's online state. The clock is installed before the caches are used, and a listener is
 * created after the setup so that its log holds just the events of the steps under test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/accountcaches.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/accountinternal.h"
#include "shared/network/core/advertisementevents.h"
#include "shared/network/core/advertisementinternal.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/newscaches.h"
#include "shared/network/core/relationshipcache.h"
#include "shared/network/core/relationshipevents.h"
#include "shared/network/core/relationshipinternal.h"

namespace
{
constexpr int64_t kStart = 1'700'000'000;

class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return static_cast<uint32_t>(seconds * 1000); }
    int64_t GetCalendarSeconds() override { return seconds; }
    int64_t seconds = kStart;
};

// Hears every event as "kind:type".
struct Heard : Net::Listener
{
    // The delegate holds this object's address, so the listener belongs in the scope whose events
    // it logs. An event of kind 3 and type 16 is logged as "3:16".
    Heard() : Listener(Net::EventDelegate(this, &Heard::On)) {}
    void On(const Net::Event& event)
    {
        log.push_back(std::to_string(event.kind) + ":" + std::to_string(event.kindType));
    }
    std::vector<std::string> log;
};

// A user status cache that can be answered as a fetch job would.
class AnsweredStatuses : public Net::UserStatusCache
{
public:
    void Answer(uint64_t userID, int32_t status)
    {
        // The status has to be written before success is reported, because that report is what
        // carries it on to the relationships.
        auto* entry = static_cast<Entry*>(Insert(userID));
        entry->status = status;
        OnFetchSucceeded(entry);
    }
};

TEST(UserIDCacheTest, HashNameFoldsCase)
{
    // The hash starts at 5381, which is what an empty name keeps, and one letter gives 5381 * 33 +
    // 97 = 177670. The lower-case code is the one added, so spellings that differ in case share a
    // key.
    const struct
    {
        std::u16string name;
        uint64_t key;
    } cases[] = {
        {u"", 5381},
        {u"a", 5381 * 33 + 'a'},
        {u"Alice", Net::UserIDCache::HashName(u"alice")},
        {u"ALICE", Net::UserIDCache::HashName(u"alice")},
        {u"aLiCe", Net::UserIDCache::HashName(u"alice")},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Net::UserIDCache::HashName(c.name), c.key);
    }
    EXPECT_NE(Net::UserIDCache::HashName(u"alice"), Net::UserIDCache::HashName(u"alicf"));
}

TEST(UserIDCacheTest, NamesSharingAHashKeepTheirOwnIds)
{
    CalendarClock clock;
    // Folded to lower case the names collide: 'x' and 'a' add 120 * 33 + 97 = 4057, 'y' and '@'
    // add 121 * 33 + 64 = 4057, on top of the same seed term. The cache must therefore compare
    // names as well as keys, or the second Store would overwrite the first.
    ASSERT_EQ(Net::UserIDCache::HashName(u"Xa"), Net::UserIDCache::HashName(u"y@"));
    Net::UserIDCache ids;
    ids.Store(u"Xa", 11);
    ids.Store(u"y@", 22);
    const Net::UserIDCache::Entry* first = ids.Find(u"xa");
    const Net::UserIDCache::Entry* second = ids.Find(u"Y@");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->userID, 11u);
    // Lookup ignores case, yet the stored spelling is kept: found as "xa", the entry still reads
    // "Xa".
    EXPECT_EQ(first->name, u"Xa");
    EXPECT_EQ(second->userID, 22u);
    EXPECT_EQ(second->name, u"y@");
    EXPECT_EQ(first->GetState(), Net::kCacheStateValid);
    EXPECT_TRUE(ids.GetPendingKeys().empty());
    // A third name of the same hash asked before any answer gets a fresh, queued entry.
    ASSERT_EQ(Net::UserIDCache::HashName(u"z\x1f"), Net::UserIDCache::HashName(u"Xa"));
    // This one adds 122 * 33 + 31 = 4057 as well, yet it must not be given the id of either stored
    // name.
    const Net::UserIDCache::Entry* third = ids.Find(u"z\x1f");
    EXPECT_EQ(third->GetState(), Net::kCacheStateUnknown);
    EXPECT_EQ(third->userID, 0u);
    EXPECT_EQ(ids.GetPendingKeys().size(), 1u);
}

TEST(UserIDCacheTest, AnsweredNameStoresTheIdWithoutQueuing)
{
    CalendarClock clock;
    Net::AccountInternal account(nullptr, nullptr);
    Heard heard;
    auto* name = account.GetUserNameCache().Find(42);
    ASSERT_NE(name, nullptr);
    name->name = u"Bob";
    // Success for a name also stores the reverse pair in the id cache. Find queues a name it does
    // not know, so the empty pending set below shows that "bob" was already there.
    account.GetUserNameCache().OnFetchSucceeded(name);
    EXPECT_EQ(heard.log, (std::vector<std::string>{"0:9"}));
    const Net::UserIDCache::Entry* id = account.GetUserIDCache().Find(u"bob");
    ASSERT_NE(id, nullptr);
    EXPECT_EQ(id->GetState(), Net::kCacheStateValid);
    EXPECT_EQ(id->userID, 42u);
    EXPECT_TRUE(account.GetUserIDCache().GetPendingKeys().empty());
}

class RelationshipCacheTest : public ::testing::Test
{
protected:
    // Members are built in this order: the clock before the caches, and `relationship` before the
    // reference into it.
    CalendarClock clock;
    Net::AccountInternal account{nullptr, nullptr};
    Net::RelationshipInternal relationship;
    Net::RelationshipCache& cache = relationship.GetRelationshipCache();

    void SetUp() override { account.LinkRelationship(&relationship); }
    // The local user (the offline account's id) with `other` in the list of `kind`.
    Net::RelationshipCache::Entry& Befriend(int32_t kind, uint64_t other, int32_t online)
    {
        Net::ProfileInfo local;
        account.GetLocalUser(0, local);
        // Find creates the owner's entry when there is none. The online state is set last, once
        // the record exists to hold it. The offline account's id is 0, which is why the tests look
        // records up under 0.
        Net::RelationshipCache::Entry& entry = *cache.Find(local.userID);
        EXPECT_TRUE(cache.AddRelationship(kind, entry, other, u"Carol"));
        cache.SetOnlineState(local.userID, other, online);
        return entry;
    }
};

TEST_F(RelationshipCacheTest, AddedRelationshipTeachesTheAccountCaches)
{
    Befriend(Net::RelationshipRecord::kFriend, 7, -1);
    EXPECT_EQ(account.GetUserNameCache().Find(7)->name, u"Carol");
    EXPECT_EQ(account.GetUserIDCache().Find(u"carol")->userID, 7u);
    EXPECT_FALSE(cache.AddRelationship(6, *cache.Find(0), 8, u"Dan"));
}

TEST_F(RelationshipCacheTest, OnlineStateOfAnUnknownOwnerOnlyQueuesTheOwner)
{
    // The call names user 7, but no record for 7 is made: owner 99 alone gets an entry, which
    // still awaits its fetch.
    cache.SetOnlineState(99, 7, 1);
    ASSERT_EQ(cache.GetEntries().size(), 1u);
    const auto* entry = static_cast<const Net::RelationshipCache::Entry*>(
        Net::Cache::UInt64MapFind(cache.GetPendingKeys(), 99));
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->IsPending());
    for (const auto& list : entry->lists)
    {
        EXPECT_TRUE(list.empty());
    }
}

TEST_F(RelationshipCacheTest, OneMarkChangedRaisesOneEvent)
{
    Befriend(Net::RelationshipRecord::kFriend, 7, 1);
    Heard heard;
    cache.MarkChanged(55, 7);  // no such owner: nothing
    cache.Process();
    EXPECT_TRUE(heard.log.empty());
    // The mark stays on the record until Process turns it into an event; the second Process adds
    // none.
    cache.MarkChanged(0, 7);
    EXPECT_TRUE(cache.FindRecord(0, 7)->changed);
    cache.Process();
    cache.Process();
    EXPECT_EQ(heard.log, (std::vector<std::string>{"3:1"}));
}

TEST_F(RelationshipCacheTest, AnswerDeliversHeldEventsBeforeTheRelationships)
{
    Net::RelationshipCache::Entry& entry = Befriend(Net::RelationshipRecord::kFriend, 7, 1);
    // The event is handed over by unique_ptr and held for owner 0 until an answer arrives. The
    // first answer sends it as "3:2" ahead of "3:0"; the second finds nothing held and sends "3:0"
    // alone.
    cache.QueueEvent(0, std::make_unique<Net::AddFriendEvent>());
    Heard heard;
    cache.OnFetchSucceeded(&entry);
    cache.OnFetchSucceeded(&entry);
    EXPECT_EQ(heard.log, (std::vector<std::string>{"3:2", "3:0", "3:0"}));
}

TEST_F(RelationshipCacheTest, StatusOfAFriendMovesItsOnlineState)
{
    AnsweredStatuses statuses;
    statuses.SetOwners(&account, &relationship);
    // Status 0 means online and 1 offline, the reverse of the online state, where 1 is online. An
    // event needs a kFriend record whose state really changes: -1 with status 1 becomes 0 and
    // raises "3:17", while 1 with status 0 stays put. Sent requests and ignored users keep their
    // state.
    const struct
    {
        int32_t kind;
        int32_t online;
        int32_t status;
        std::vector<std::string> events;
        int32_t onlineAfter;
    } cases[] = {
        {Net::RelationshipRecord::kFriend, 0, 0, {"3:16"}, 1},
        {Net::RelationshipRecord::kFriend, 1, 1, {"3:17"}, 0},
        {Net::RelationshipRecord::kFriend, -1, 1, {"3:17"}, 0},
        {Net::RelationshipRecord::kFriend, 1, 0, {}, 1},  // already online
        {Net::RelationshipRecord::kFriend, 0, 1, {}, 0},  // already offline
        {Net::RelationshipRecord::kRequestSent, 0, 0, {}, 0},
        {Net::RelationshipRecord::kIgnored, 1, 1, {}, 1},
    };
    uint64_t other = 100;
    for (const auto& c : cases)
    {
        // Each row gets its own user, 101 to 107, so a record left by an earlier row cannot affect
        // it.
        ++other;
        Befriend(c.kind, other, c.online);
        Heard heard;
        statuses.Answer(other, c.status);
        EXPECT_EQ(heard.log, c.events) << "kind " << c.kind << " status " << c.status;
        EXPECT_EQ(cache.FindRecord(0, other)->onlineState, c.onlineAfter);
        EXPECT_EQ(statuses.Find(other)->GetState(), Net::kCacheStateValid);
    }
    // An unknown user raises nothing.
    Heard heard;
    statuses.Answer(5000, 0);
    EXPECT_TRUE(heard.log.empty());
}

// Items built here differ in the title alone, so the title decides whether two of them are equal.
Net::NewsItem Item(std::u16string title)
{
    Net::NewsItem item;
    item.title = std::move(title);
    item.description = u"text";
    item.date = u"2027-01-03";
    item.guid = u"g";
    item.link = u"l";
    item.icon = "i";
    item.kind = Net::NewsItem::kUpdate;
    return item;
}

TEST(NewsCacheTest, StoreNewsMarksOnlyChangedItemsNew)
{
    CalendarClock clock;
    Net::NewsCache news;
    Net::NewsCache::Entry& entry = *news.Find();
    Heard heard;
    news.StoreNews(entry, {Item(u"One"), Item(u"Two")}, u"d1");
    EXPECT_TRUE(entry.items[0].isNew);
    EXPECT_TRUE(entry.items[1].isNew);
    // The same items under another feed date: the date does not make an item new, yet the event is
    // raised again.
    news.StoreNews(entry, {Item(u"One"), Item(u"Two")}, u"d2");
    EXPECT_FALSE(entry.items[0].isNew);
    EXPECT_FALSE(entry.items[1].isNew);
    news.StoreNews(entry, {Item(u"One"), Item(u"Twp"), Item(u"Three")}, u"d3");
    EXPECT_FALSE(entry.items[0].isNew);
    EXPECT_TRUE(entry.items[1].isNew);
    EXPECT_TRUE(entry.items[2].isNew);
    EXPECT_EQ(entry.feedDate, u"d3");
    EXPECT_EQ(entry.GetState(), Net::kCacheStateValid);
    EXPECT_FALSE(entry.IsPending());
    EXPECT_EQ(heard.log, (std::vector<std::string>{"2:2", "2:2", "2:2"}));
}

// A quick-match type's search is its own entry: refreshing it queues its key, not the online
// list's, so the search job knows which lobbies it looks for.
TEST(AdvertisementCacheTest, EachListIsQueuedUnderItsOwnKey)
{
    CalendarClock clock;
    Net::AdvertisementInternal owner;
    Net::AdvertisementCache& cache = owner.GetAdvertisementCache();
    cache.ForceRefresh(6);
    ASSERT_EQ(cache.GetPendingKeys().size(), 1u);
    EXPECT_EQ(cache.GetPendingKeys().begin()->first, 6u);
    EXPECT_EQ(cache.GetPendingKeys().begin()->second->GetKey(), 6u);
    cache.Find();  // the online list
    EXPECT_EQ(cache.GetPendingKeys().size(), 2u);
}

TEST(AdvertisementCacheTest, BuildListCountsOpenSlotsInTheCopyOnly)
{
    CalendarClock clock;
    Net::AdvertisementInternal owner;
    Net::AdvertisementCache& cache = owner.GetAdvertisementCache();
    Net::AdvertisementCache::Entry& entry = *cache.Find();
    Net::AdvertisementInfo info;
    info.matchID = 9;
    info.hostUserID = 1;
    info.maxPlayerCount = 8;
    // The slots are pushed without an index; AddOrUpdate numbers them by position, so the sixth
    // gets 5. Three of these statuses count as open, which makes the copy's maxPlayerCount 3 while
    // the cached entry keeps 8.
    for (const int32_t status : {0, 1, 2, 3, 6, 5})
    {
        Net::MatchSlotInfo slot;
        slot.status = status;
        info.slots.push_back(slot);
    }
    EXPECT_TRUE(Net::AdvertisementCache::AddOrUpdate(entry, info));
    // True means added; false means that an advertisement already held was updated, so the list
    // stays at one.
    EXPECT_FALSE(Net::AdvertisementCache::AddOrUpdate(entry, info));
    EXPECT_EQ(entry.advertisements.at(0).slots.at(5).slotIndex, 5);
    std::vector<Net::AdvertisementInfo> list;
    cache.BuildList(entry, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].maxPlayerCount, 3u);
    EXPECT_EQ(entry.advertisements[0].maxPlayerCount, 8u);
    Net::AdvertisementCache::RetainOnly(entry, {8});
    EXPECT_TRUE(entry.advertisements.empty());
}

TEST(AdvertisementCacheTest, SlotPingsComeFromThePingCache)
{
    CalendarClock clock;
    Net::AdvertisementInternal owner;
    Net::PingCache& pings = owner.GetPingCache();
    pings.Store(1, 40);  // the host
    pings.Store(2, 70);
    Net::AdvertisementInfo info;
    info.hostUserID = 1;
    // Only a failed measurement is estimated: user 4 gets the host's 40 plus its own 25 to the
    // host, 65. User 3 has the same 25 but has not failed, so it reads 0, and user 5 has no ping
    // to the host to add and gets 0xFFFF.
    const struct
    {
        uint64_t user;
        uint16_t toHost;
        uint16_t ping;
        bool estimated;
    } slots[] = {
        {0, 0, 0, false},       // empty slot
        {2, 0, 70, false},      // measured
        {3, 25, 0, false},      // never measured
        {4, 25, 65, true},      // failed: estimated through the host
        {5, 0, 0xFFFF, false},  // failed, no ping to the host
    };
    for (const auto& s : slots)
    {
        Net::MatchSlotInfo slot;
        slot.userID = s.user;
        slot.pingToHostMS = s.toHost;
        // No row expects this value, so a slot that the refresh skipped would show.
        slot.currentPingMS = 999;
        info.slots.push_back(slot);
    }
    for (const uint64_t failed : {4, 5})
    {
        // Find creates the entry and the failure is then recorded on it. This has to precede the
        // refresh, or users 4 and 5 would look unmeasured like user 3.
        pings.OnFetchFailed(pings.Find(failed));
    }
    owner.RefreshSlotPings(info);
    for (size_t i = 0; i < info.slots.size(); ++i)
    {
        EXPECT_EQ(info.slots[i].currentPingMS, slots[i].ping) << i;
        EXPECT_EQ(info.slots[i].pingEstimated, slots[i].estimated) << i;
    }
}

TEST(PingCacheTest, StoreOfAnUnknownUserIsValidForever)
{
    CalendarClock clock;
    Net::PingCache pings;
    Heard heard;
    // No fetch was awaited for this user, so the value is valid at once, raises one event and
    // queues no key.
    const Net::PingCache::Entry* entry = pings.Store(77, 120);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->GetState(), Net::kCacheStateValid);
    EXPECT_EQ(entry->ping, 120);
    EXPECT_EQ(entry->measured, 1);
    EXPECT_EQ(heard.log, (std::vector<std::string>{"4:3"}));
    // About 1157 days pass and the same entry comes back without being queued, so a stored ping
    // does not expire.
    clock.seconds += 100'000'000;
    EXPECT_EQ(pings.Find(77), entry);
    EXPECT_TRUE(pings.GetPendingKeys().empty());
    // A stored ping leaves an awaited entry awaited.
    pings.Find(78);
    EXPECT_EQ(pings.Store(78, 30)->GetState(), Net::kCacheStateUnknown);
}

TEST(ChatChannelCacheTest, AnswerMergesIntoTheChannelRecords)
{
    CalendarClock clock;
    Net::ChatInternal chat;
    auto channel = [](uint64_t id, std::u16string name, int32_t members)
    {
        Net::ChatChannelEntry entry;
        entry.channelID = id;
        entry.name = std::move(name);
        entry.memberCount = members;
        return entry;
    };
    chat.UpdateChannels({channel(1, u"one", 1), channel(2, u"two", 2)});
    Net::ChatChannelCache::Entry& entry = *chat.GetChannelCache().Find();
    // The answer lacks channel 1, renames 2 and brings in 3. The merge drops records missing from
    // the answer, and the result reads 2, 3 although the answer lists 3 first.
    entry.channels = {channel(3, u"three", 3), channel(2, u"deux", 5)};
    Heard heard;
    chat.GetChannelCache().OnFetchSucceeded(&entry);
    std::vector<Net::ChatChannelEntry> records;
    ASSERT_TRUE(chat.GetChannels(records));
    EXPECT_EQ(records, (std::vector<Net::ChatChannelEntry>{channel(2, u"deux", 5),
                                                           channel(3, u"three", 3)}));
    EXPECT_EQ(heard.log, (std::vector<std::string>{"1:5"}));
}
}  // namespace
