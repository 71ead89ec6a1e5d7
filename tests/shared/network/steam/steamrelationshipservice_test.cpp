/*
 * Runs the Steam relationship service behind a real relationship cache, with fakes in place of the
 * Steam client's interfaces. A test fills the fake friend and clan lists, looks up the local user
 * to get a pending entry, then steps the cache twice so that the service's fetch job copies the
 * lists into records and names. Later changes come in as persona callbacks: the fake must be
 * changed first, then the callback posted and run, because it carries just a user id and flags.
 * What comes out is read from the cached records, the name cache, the events heard and the
 * captured traces.
 */
#include "shared/network/steam/steamrelationshipservice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kits/steam/steamcallbacks.h"
#include "kits/steam/steamoffline.h"
#include "shared/network/core/accountcaches.h"
#include "shared/network/core/accountevents.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/relationshipinternal.h"
#include "shared/network/internal/interfaces/accountinterface.h"
#include "support/tracecapture.h"

namespace
{
// The fake utils report this as the running game. A friend found in it gets online state 2, while
// one in kOtherGame gets 3.
constexpr AppId_t kThisGame = 4242;
constexpr AppId_t kOtherGame = 99;

CSteamID User(uint32_t account)
{
    return CSteamID(account, CSteamID::kDefaultUserInstance, CSteamID::kAccountTypeIndividual,
                    CSteamID::kUniversePublic);
}
CSteamID Clan(uint32_t account)
{
    return CSteamID(account, 0, CSteamID::kAccountTypeClan, CSteamID::kUniversePublic);
}
// The fake Steam user and the fake account profile both give this id, so the service and the cache
// mean the same person by "local user".
const CSteamID kLocal = User(1);

// Makes itself the process's network clock for as long as it lives. What is installed is the
// address of this object, so a copy would not be the installed clock, and copying is deleted.
class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return 0; }
    int64_t GetCalendarSeconds() override { return seconds; }
    // Stands still unless a test moves it, so no time passes between a lookup and the fetch that
    // follows.
    int64_t seconds = 1'700'000'000;
};

class LocalUser : public SteamKit::OfflineUser
{
public:
    bool BLoggedOn() override { return true; }
    CSteamID GetSteamID() override { return kLocal; }
};

class GameUtils : public SteamKit::OfflineUtils
{
public:
    AppId_t GetAppID() override { return kThisGame; }
};

// The friends and clans a test gives.
class FakeFriends : public SteamKit::OfflineFriends
{
public:
    struct Friend
    {
        // The tests fill these by position in brace lists, so the order of the fields matters.
        CSteamID id;
        EFriendRelationship relationship;
        EPersonaState state;
        std::string name;
        AppId_t game;  // 0: plays nothing
    };
    struct Group
    {
        CSteamID id;
        std::string name;
        uint32_t rank = 0;  // the local user's
    };

    // Keeps the flags for the test to check but does not filter by them. Every entry of the list
    // is handed out, even one with no relationship, so leaving such entries out is up to the
    // service.
    int GetFriendCount(int flags) override
    {
        askedFlags = flags;
        return static_cast<int>(friends.size());
    }
    // The index is not checked: it must lie below the count just returned.
    CSteamID GetFriendByIndex(int index, int) override
    {
        return friends[static_cast<size_t>(index)].id;
    }
    EFriendRelationship GetFriendRelationship(CSteamID user) override
    {
        const Friend* found = Find(user);
        return found != nullptr ? found->relationship : k_EFriendRelationshipNone;
    }
    EPersonaState GetFriendPersonaState(CSteamID user) override
    {
        const Friend* found = Find(user);
        return found != nullptr ? found->state : k_EPersonaStateOffline;
    }
    const char* GetFriendPersonaName(CSteamID user) override
    {
        const Friend* found = Find(user);
        return found != nullptr ? found->name.c_str() : "";
    }
    // For an unknown user or game 0 it returns false and leaves the output as it was, so a caller
    // has to go by the return value.
    bool GetFriendGamePlayed(CSteamID user, FriendGameInfo_t* info) override
    {
        const Friend* found = Find(user);
        if (found == nullptr || found->game == 0)
        {
            return false;
        }
        // The id is passed on whole, not cut to 24 bits, which lets a test give one that is too
        // large to be a plain game id.
        info->m_gameID = found->game;
        return true;
    }
    int GetClanCount() override { return static_cast<int>(clans.size()); }
    CSteamID GetClanByIndex(int index) override { return clans[static_cast<size_t>(index)].id; }
    const char* GetClanName(CSteamID clan) override
    {
        for (const Group& group : clans)
        {
            if (group.id == clan)
            {
                return group.name.c_str();
            }
        }
        return "";
    }
    // Writes the rank just when the clan is in the list. On false the caller's value stays, which
    // the membership test relies on.
    bool GetClanMemberRank(CSteamID clan, uint32_t* rank) override
    {
        for (const Group& group : clans)
        {
            if (group.id == clan)
            {
                *rank = group.rank;
                return true;
            }
        }
        return false;
    }

    // Points into the vector, so a test can edit a friend in place. The pointer is no longer good
    // once the list is assigned anew or resized.
    Friend* Find(CSteamID user)
    {
        for (Friend& entry : friends)
        {
            if (entry.id == user)
            {
                return &entry;
            }
        }
        return nullptr;
    }

    std::vector<Friend> friends;
    std::vector<Group> clans;
    int askedFlags = 0;
};

// Signed in and connected as the local Steam user.
class ConnectedAccount : public Net::LocalAccount
{
public:
    ConnectedAccount() : LocalAccount({}) {}
    // Fills the profile for any index but reports success for index 0 alone, the one signed-in
    // user.
    bool GetProfileInfo(int32_t userIndex, Net::ProfileInfo& out) const override
    {
        out = Net::ProfileInfo{};
        out.userID = kLocal.ToUint64();
        return userIndex == 0;
    }
    bool IsConnected() const override { return true; }
};

// Writes down each event it receives as "kind:kindType:succeeded", so a successful event of kind 3
// and type 0 reads "3:0:1". Comparing the whole log checks the number of events as well as their
// content.
struct Heard : Net::Listener
{
    Heard() : Listener(Net::EventDelegate(this, &Heard::On)) {}
    void On(const Net::Event& event)
    {
        log.push_back(std::to_string(event.kind) + ":" + std::to_string(event.kindType) + ":" +
                      std::to_string(event.succeeded));
    }
    std::vector<std::string> log;
};

// Wires the service, the relationship object and its cache together. The members are built before
// SetUp runs, so the service is constructed before this fixture's fakes are installed and meets
// them at its first use of Steam.
class SteamRelationshipServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SteamKit::SetUserForTesting(&user);
        SteamKit::SetUtilsForTesting(&utils);
        SteamKit::SetFriendsForTesting(&steamFriends);
        // Gives the cache somewhere to put the names it learns; the fetch test reads them back
        // from here.
        cache.SetAccountCaches(&names, &ids);
    }
    // The fakes are members, so SteamKit must let go of their addresses before they are destroyed.
    // Clearing the queue keeps a callback that was posted but not run from reaching the next test.
    void TearDown() override
    {
        SteamKit::SetFriendsForTesting(nullptr);
        SteamKit::SetUtilsForTesting(nullptr);
        SteamKit::SetUserForTesting(nullptr);
        SteamKit::ClearQueuedCallbacks();
    }

    // The cache asks the service for its fetch job and runs it.
    void Fetch()
    {
        cache.Process();  // starts the fetch job
        cache.Process();  // steps it
    }
    // Looks among the local user's records without starting a fetch; null means that the user is
    // not listed.
    const Net::RelationshipRecord* Record(CSteamID other) const
    {
        return friends.FindCachedRelationship(kLocal.ToUint64(), other.ToUint64());
    }
    // Posts one persona change and delivers it at once. Set the fake friend's new state before
    // calling this, since the callback tells who changed and what kind of change it was, but not
    // the new values.
    void Change(CSteamID who, int32_t flags)
    {
        PersonaStateChange_t change;
        change.m_ulSteamID = who.ToUint64();
        change.m_nChangeFlags = flags;
        SteamKit::PostCallback(change);
        SteamAPI_RunCallbacks();
    }

    CalendarClock clock;
    LocalUser user;
    GameUtils utils;
    FakeFriends steamFriends;
    ConnectedAccount account;
    Net::UserNameCache names;
    Net::UserIDCache ids;
    // The service and the relationship object take each other's address. The service comes first,
    // so at that moment the object it is given is not constructed yet: its constructor may keep
    // the pointer but must not use it.
    Net::SteamRelationshipService service{&friends};
    Net::RelationshipInternal friends{&service, &account, nullptr};
    // Refers into the object above and therefore has to be declared after it.
    Net::RelationshipCache& cache = friends.GetRelationshipCache();
};

// Checks how each Steam relationship and persona state is turned into a record, and which entries
// are left out. Of the 13 friends and 3 clans given, 13 records must come out: the user with no
// relationship and the two invalid ids are dropped.
TEST_F(SteamRelationshipServiceTest, FetchListsFriendsRequestsIgnoredAndGroups)
{
    steamFriends.friends = {
        {User(10), k_EFriendRelationshipFriend, k_EPersonaStateOffline, "Here", kThisGame},
        {User(11), k_EFriendRelationshipFriend, k_EPersonaStateOnline, "There", kOtherGame},
        {User(12), k_EFriendRelationshipFriend, k_EPersonaStateAway, "Away", 0},
        {User(13), k_EFriendRelationshipFriend, k_EPersonaStateOffline, "Gone", 0},
        {User(14), k_EFriendRelationshipFriend, k_EPersonaStateLookingToPlay, "", 0},
        {User(15), k_EFriendRelationshipFriend, k_EPersonaStateSnooze, "Wide", 0x1000000 + 4242},
        {User(20), k_EFriendRelationshipRequestRecipient, k_EPersonaStateOnline, "AskedMe", 0},
        {User(21), k_EFriendRelationshipRequestInitiator, k_EPersonaStateOnline, "IAsked", 0},
        {User(30), k_EFriendRelationshipBlocked, k_EPersonaStateOnline, "B", 0},
        {User(31), k_EFriendRelationshipIgnored, k_EPersonaStateOnline, "I", 0},
        {User(32), k_EFriendRelationshipIgnoredFriend, k_EPersonaStateOnline, "F", 0},
        {User(40), k_EFriendRelationshipNone, k_EPersonaStateOnline, "Nobody", 0},
        {CSteamID(), k_EFriendRelationshipFriend, k_EPersonaStateOnline, "Invalid", 0},
    };
    steamFriends.clans = {{Clan(500), "Ashen Guard"}, {CSteamID(), "Nothing"}, {Clan(501), ""}};
    // The lookup creates the local user's pending entry. Without it the fetch would have no key to
    // ask for.
    cache.Find(kLocal.ToUint64());
    Heard heard;
    Fetch();
    // The fake ignores the flags, so wrong ones would not show in the records; this is the one
    // place that notices them.
    EXPECT_EQ(steamFriends.askedFlags, 0x687);
    // The whole fetch raises a single event, not one for each record.
    EXPECT_EQ(heard.log, (std::vector<std::string>{"3:0:1"}));

    // The status is 3 for a friend, 1 for a request received, 2 for one sent, 4 for the three
    // blocked or ignored kinds and 5 for a group. The online state is 0 offline, 1 online, 2 in
    // this game, 3 in another game and -1 unknown. The game is looked at before the persona state,
    // so User(10) gets 2 although offline. The low 24 bits of User(15)'s game id are 4242, this
    // game's own id, yet the result must be 1: the upper bits may not simply be masked away.
    const struct
    {
        CSteamID id;
        int32_t status;
        int32_t online;
        std::u16string name;
    } cases[] = {
        {User(10), 3, 2, u"Here"},   // this game, whatever the persona state
        {User(11), 3, 3, u"There"},  // another game
        {User(12), 3, 1, u"Away"},    {User(13), 3, 0, u"Gone"},
        {User(14), 3, -1, u"14"},      // looking to play: unknown; no name: the account id
        {User(15), 3, 1, u"Wide"},     // a game id past 24 bits is no game
        {User(20), 1, 1, u"AskedMe"},  // a request received
        {User(21), 2, 1, u"IAsked"},   // a request sent
        {User(30), 4, 1, u"B"},       {User(31), 4, 1, u"I"},
        {User(32), 4, 1, u"F"},       {Clan(500), 5, -1, u"Ashen Guard"},
        {Clan(501), 5, -1, u"501"},
    };
    size_t listed = 0;
    for (const auto& c : cases)
    {
        const Net::RelationshipRecord* record = Record(c.id);
        // Stops the test here when the record is null, since the next lines read through it.
        ASSERT_NE(record, nullptr) << c.id.GetAccountID();
        EXPECT_EQ(record->status, c.status) << c.id.GetAccountID();
        EXPECT_EQ(record->onlineState, c.online) << c.id.GetAccountID();
        EXPECT_EQ(record->userId, kLocal.ToUint64());
        const Net::UserNameCache::Entry* name = names.Find(c.id.ToUint64());
        EXPECT_EQ(name->name, c.name) << c.id.GetAccountID();
        ++listed;
    }
    EXPECT_EQ(Record(User(40)), nullptr);
    std::vector<Net::RelationshipRecord> all;
    ASSERT_TRUE(friends.GetAllRelationships(0, all));
    // Each expected record was found above, so an equal total proves that nothing else was listed,
    // the invalid ids included.
    EXPECT_EQ(all.size(), listed);

    // A later fetch rebuilds the lists from what Steam says then.
    steamFriends.friends.resize(1);
    steamFriends.clans.clear();
    cache.ForceRefresh(kLocal.ToUint64());
    clock.seconds += 10;
    Fetch();
    // The vector still holds the 13 records from before. Ending with one shows that the call
    // replaces its content and does not append to it.
    ASSERT_TRUE(friends.GetAllRelationships(0, all));
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].otherId, User(10).ToUint64());
}

// Steam tells about the local user's relationships alone. User(10) is a friend, but the entry for
// User(10)'s own relationships cannot be filled and must end as failed, not stay pending.
TEST_F(SteamRelationshipServiceTest, OnlyTheLocalUsersEntryIsAnswered)
{
    steamFriends.friends = {
        {User(10), k_EFriendRelationshipFriend, k_EPersonaStateOnline, "Ten", 0}};
    // Both pointers are kept across the second lookup and the fetch, so this relies on cache
    // entries staying where they are.
    const Net::RelationshipCache::Entry* local = cache.Find(kLocal.ToUint64());
    const Net::RelationshipCache::Entry* other = cache.Find(User(10).ToUint64());
    Fetch();
    EXPECT_EQ(local->GetState(), Net::kCacheStateValid);
    EXPECT_EQ(other->GetState(), Net::kCacheStateFailed);
    EXPECT_TRUE(cache.GetPendingKeys().empty());
    // Without the local user's entry nothing is listed and every entry fails.
    Net::RelationshipInternal alone{&service, &account, nullptr};
    // This cache shares the service but is separate from the fixture's, and the stranger's is the
    // one entry looked up in it.
    Net::RelationshipCache& aloneCache = alone.GetRelationshipCache();
    const Net::RelationshipCache::Entry* stranger = aloneCache.Find(User(77).ToUint64());
    // The same two steps as Fetch(), which drives the fixture's cache and not this one.
    aloneCache.Process();
    aloneCache.Process();
    EXPECT_EQ(stranger->GetState(), Net::kCacheStateFailed);
}

// The client knows the local user's ranks in its own clans: no other user's, no other group's.
TEST_F(SteamRelationshipServiceTest, GroupMembershipIsTheLocalUsersRankInItsClans)
{
    steamFriends.clans = {{Clan(500), "Ashen Guard", 5}, {Clan(501), "Plain", 0}};
    struct Case
    {
        CSteamID user;
        CSteamID group;
        bool known;
        uint32_t rank;
    };
    // Rank 0 in Clan(501) still counts as membership, so the result has to be told by the return
    // value and not by the rank. The other two rows are a clan that is not in the list and a user
    // who is not the local one.
    const Case cases[] = {
        {kLocal, Clan(500), true, 5},
        {kLocal, Clan(501), true, 0},
        {kLocal, Clan(502), false, 9},
        {User(10), Clan(500), false, 9},
    };
    for (const Case& c : cases)
    {
        // Rank 9 is given by neither clan. Finding it afterwards proves that a refused question
        // left the record alone; the group id likewise stays 0. No fetch is run, so the answer
        // comes directly from the call.
        Net::GroupMembershipRecord record{0, 0, 9};
        EXPECT_EQ(friends.GetGroupMembership(c.user.ToUint64(), c.group.ToUint64(), record),
                  c.known);
        EXPECT_EQ(record.rank, c.rank);
        EXPECT_EQ(record.groupId, c.known ? c.group.ToUint64() : 0u);
    }
    SteamKit::SetFriendsForTesting(nullptr);
    Net::GroupMembershipRecord record;
    EXPECT_FALSE(friends.GetGroupMembership(kLocal.ToUint64(), Clan(500).ToUint64(), record));
}

// A fetch job that cannot do its work must finish without marking its entries valid or failed, so
// that they stay pending and can be fetched later.
TEST_F(SteamRelationshipServiceTest, AJobThatCannotRunLeavesItsEntriesPending)
{
    steamFriends.friends = {
        {User(10), k_EFriendRelationshipFriend, k_EPersonaStateOnline, "Ten", 0}};
    Net::RelationshipCache::Entry* local = cache.Find(kLocal.ToUint64());
    // Puts an old record in the friends list, whose index is the status 3. A job that emptied the
    // lists before giving up would leave 0 records here instead of 1.
    cache.AddRelationship(3, *local, User(99).ToUint64(), u"Old");

    // Another unfinished fetch job in the same driver.
    Net::AsyncJobDriver driver;
    // Both requests are made from the same pending keys, so either job could answer the local
    // user's entry.
    Net::CacheFetchRequest firstRequest(cache, cache.GetPendingKeys());
    Net::CacheFetchRequest secondRequest(cache, cache.GetPendingKeys());
    auto* first = new Net::SteamGetRelationshipAsync(firstRequest);
    auto* second = new Net::SteamGetRelationshipAsync(secondRequest);
    driver.AddJob(first);
    driver.AddJob(second);
    // The second job is processed directly, not through the driver, so the first is still
    // unfinished beside it. That makes the second finish at once without touching the entry.
    EXPECT_EQ(second->Process(), Net::kJobFinished);
    EXPECT_TRUE(local->IsPending());
    EXPECT_EQ(local->lists[3].size(), 1u);

    // No friends interface.
    SteamKit::SetFriendsForTesting(nullptr);
    SteamKit::ClearQueuedCallbacks();
    // This job is in no driver with another fetch, which leaves the absent friends interface as
    // the reason it stops.
    Net::CacheFetchRequest loneRequest(cache, cache.GetPendingKeys());
    Net::SteamGetRelationshipAsync lone(loneRequest);
    EXPECT_EQ(lone.Process(), Net::kJobFinished);
    EXPECT_TRUE(local->IsPending());
    EXPECT_EQ(local->GetState(), Net::kCacheStateUnknown);
    EXPECT_EQ(local->lists[3].size(), 1u);
}

// Follows two users through a series of persona changes. The record of the friend must move with
// Steam, while the one we sent a request to keeps the state from the fetch.
TEST_F(SteamRelationshipServiceTest, PersonaChangesMoveOnlyFriendsOnlineStates)
{
    steamFriends.friends = {
        {User(10), k_EFriendRelationshipFriend, k_EPersonaStateOnline, "Friend", 0},
        {User(21), k_EFriendRelationshipRequestInitiator, k_EPersonaStateOnline, "Asked", 0},
    };
    cache.Find(kLocal.ToUint64());
    Fetch();
    ASSERT_EQ(Record(User(10))->onlineState, 1);

    // The rows build on one another, so their order matters. The avatar row has the friend online
    // in Steam, but its flag is not about status and the record stays at 0 from the row before. In
    // the trading row the state has no known online value, so the 1 from coming online is kept,
    // where a fetch would have stored -1.
    const struct
    {
        const char* what;
        CSteamID who;
        EPersonaState state;
        AppId_t game;
        int32_t flags;
        int32_t friendAfter;
        int32_t askedAfter;
    } cases[] = {
        {"friend joins this game", User(10), k_EPersonaStateOnline, kThisGame,
         k_EPersonaChangeGamePlayed, 2, 1},
        {"friend plays another", User(10), k_EPersonaStateOnline, kOtherGame,
         k_EPersonaChangeGamePlayed, 3, 1},
        {"friend goes offline", User(10), k_EPersonaStateOffline, 0, k_EPersonaChangeGoneOffline, 0,
         1},
        {"an avatar is no status", User(10), k_EPersonaStateOnline, 0, k_EPersonaChangeAvatar, 0,
         1},
        {"friend comes online", User(10), k_EPersonaStateBusy, 0, k_EPersonaChangeComeOnline, 1, 1},
        {"an unknown state changes nothing", User(10), k_EPersonaStateLookingToTrade, 0,
         k_EPersonaChangeStatus, 1, 1},
        {"a non-friend's change", User(21), k_EPersonaStateOffline, kThisGame,
         k_EPersonaChangeStatus | k_EPersonaChangeGamePlayed, 1, 1},
    };
    for (const auto& c : cases)
    {
        // Changes the fake before the callback is sent, because the service reads the new state
        // and game from Steam when it handles the change.
        for (const CSteamID id : {User(10), User(21)})
        {
            FakeFriends::Friend* entry = steamFriends.Find(id);
            if (id == c.who)
            {
                entry->state = c.state;
                entry->game = c.game;
            }
        }
        Change(c.who, c.flags);
        EXPECT_EQ(Record(User(10))->onlineState, c.friendAfter) << c.what;
        EXPECT_EQ(Record(User(21))->onlineState, c.askedAfter) << c.what;
    }

    // Records reach the service only inside SteamAPI_RunCallbacks.
    steamFriends.Find(User(10))->game = kThisGame;
    PersonaStateChange_t change;
    change.m_ulSteamID = User(10).ToUint64();
    change.m_nChangeFlags = k_EPersonaChangeGamePlayed;
    SteamKit::PostCallback(change);
    // Steam already says that the friend is in this game, but the posted change has not been
    // delivered, so the record still shows 1.
    EXPECT_EQ(Record(User(10))->onlineState, 1);
    SteamAPI_RunCallbacks();
    EXPECT_EQ(Record(User(10))->onlineState, 2);
}

// A friend found playing this game is traced once, by the fetch or by a persona change; a
// friend still in it, or someone who is not a friend, is not.
TEST_F(SteamRelationshipServiceTest, AFriendComingIntoThisGameIsTracedOnce)
{
    steamFriends.friends = {
        {User(10), k_EFriendRelationshipFriend, k_EPersonaStateOnline, "Ash", kThisGame},
        {User(11), k_EFriendRelationshipFriend, k_EPersonaStateOnline, "Birch", 0},
        {User(21), k_EFriendRelationshipRequestInitiator, k_EPersonaStateOnline, "Asked",
         kThisGame},
    };
    // Has to exist before the fetch, since the first trace is written there.
    testsupport::TraceCapture traces("NET -- Online: ");
    cache.Find(kLocal.ToUint64());
    Fetch();
    // The third user is in this game as well but is just someone we asked, so Ash's line stands
    // alone.
    EXPECT_EQ(traces.Lines(),
              std::vector<std::string>{"NET -- Online: friend Ash seen online in this game"});

    // Fetched again, and told again, while still in this game: nothing more.
    cache.ForceRefresh(kLocal.ToUint64());
    Fetch();
    // The refetch rebuilds the lists, yet Ash must not count as a new arrival: what matters is the
    // online state held before, which was already 2.
    Change(User(10), k_EPersonaChangeGamePlayed);
    Change(User(21), k_EPersonaChangeGamePlayed);
    EXPECT_EQ(traces.Count(), 1u);

    // Birch starts this game; Ash leaves it and comes back.
    steamFriends.Find(User(11))->game = kThisGame;
    Change(User(11), k_EPersonaChangeGamePlayed);
    steamFriends.Find(User(10))->game = kOtherGame;
    // Moving to another game traces nothing by itself, but it ends Ash's stay, so the return below
    // is a new arrival and gives the third line.
    Change(User(10), k_EPersonaChangeGamePlayed);
    steamFriends.Find(User(10))->game = kThisGame;
    Change(User(10), k_EPersonaChangeGamePlayed);
    EXPECT_EQ(traces.Lines(),
              (std::vector<std::string>{"NET -- Online: friend Ash seen online in this game",
                                        "NET -- Online: friend Birch seen online in this game",
                                        "NET -- Online: friend Ash seen online in this game"}));
}

// A change of name or relationship makes the service ask for that user's cache entry, which is
// left pending for a later fetch; status and avatar changes do not.
TEST_F(SteamRelationshipServiceTest, NameAndRelationshipChangesAskForTheUsersEntry)
{
    // Every row uses its own account, so an entry found can come from no other row.
    const struct
    {
        uint32_t account;
        int32_t flags;
        bool asked;
    } cases[] = {
        {50, k_EPersonaChangeName, true},
        {51, k_EPersonaChangeRelationshipChanged, true},
        {52, k_EPersonaChangeNameFirstSet, true},
        {53, k_EPersonaChangeStatus | k_EPersonaChangeAvatar, false},
    };
    for (const auto& c : cases)
    {
        Change(User(c.account), c.flags);
        // Looks in the map directly. The cache's own Find would create the entry and so hide
        // whether the service had asked for it.
        const Net::CacheEntry* entry =
            Net::Cache::UInt64MapFind(cache.GetEntries(), User(c.account).ToUint64());
        EXPECT_EQ(entry != nullptr, c.asked) << c.account;
        if (entry != nullptr)
        {
            EXPECT_TRUE(entry->IsPending());
        }
    }
    // Without SteamFriends a change does nothing.
    SteamKit::SetFriendsForTesting(nullptr);
    SteamKit::ClearQueuedCallbacks();
    Change(User(54), k_EPersonaChangeName);
    EXPECT_EQ(Net::Cache::UInt64MapFind(cache.GetEntries(), User(54).ToUint64()), nullptr);
}

// All three forms of the presence job do the same: they finish on the first step and raise one
// successful event. The four kinds of friend request get no job at all, so a caller must be ready
// for null.
TEST_F(SteamRelationshipServiceTest, PresenceIsAnnouncedAndTheRequestsAreNotSupported)
{
    const Net::OwnedJob jobs[] = {
        service.Create_SetPresenceAsync(1, 2),
        service.Create_SetPresenceAsync(1, 2, 3),
        service.Create_SetPresenceAsync(1, 2, 3, 4),
    };
    for (const Net::OwnedJob& job : jobs)
    {
        ASSERT_NE(job, nullptr);
        EXPECT_EQ(job->GetName(), "SteamSetPresenceAsync");
        // A new listener for each job, so the log holds that job's event alone.
        Heard heard;
        EXPECT_EQ(job->Process(), Net::kJobFinished);
        EXPECT_EQ(heard.log, (std::vector<std::string>{"0:7:1"}));
    }
    EXPECT_EQ(service.CreateAddFriendJob(1, 2, u"x"), nullptr);
    EXPECT_EQ(service.CreateRespondFriendJob(1, 2, true), nullptr);
    EXPECT_EQ(service.CreateIgnoreJob(1, 2), nullptr);
    EXPECT_EQ(service.CreateClearRelationshipJob(1, 2), nullptr);
}
}  // namespace
