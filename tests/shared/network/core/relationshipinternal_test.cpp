/*
 * Drives the relationship object with a hand-made account, service and clock and a real job
 * driver, and checks what its requests turn into. A request takes the profile and names from the
 * account; when connected it goes on to the service, whose jobs wait in the driver under names
 * that spell out the request, and when not connected it ends at once in an event with success 0.
 * Cached relationships are put in through Answer, which has to run before a test relies on them.
 * The fixture is built anew for each test, so nothing carries over.
 */
#include "shared/network/core/relationshipinternal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/relationshipevents.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/internal/interfaces/accountinterface.h"

namespace
{
constexpr uint64_t kLocal = 1000;
constexpr uint64_t kOther = 2000;

// Installs itself as the process's clock for as long as it lives. Both times are fixed, so no time
// passes during a test.
class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    // A copy's destructor would uninstall the clock while the first one is still in use.
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return 0; }
    int64_t GetCalendarSeconds() override { return 1'700'000'000; }
};

// Signed in as kLocal (online unless `offline`), connected when told; knows the names given.
class FakeAccount : public Net::LocalAccount
{
public:
    FakeAccount() : LocalAccount({}) {}
    bool GetProfileInfo(int32_t userIndex, Net::ProfileInfo& out) const override
    {
        // Profile 0 is the only one that exists. On refusal `out` is left as it was.
        if (userIndex != 0 || !signedIn)
        {
            return false;
        }
        out = Net::ProfileInfo{};
        out.userID = kLocal;
        out.offline = offline;
        return true;
    }
    bool IsConnected() const override { return connected; }
    bool GetUserIDByName(const std::u16string& name, uint64_t& out) override
    {
        // An unknown name answers false and sets the id to 0, so 0 cannot serve as a user's id in
        // `ids`.
        const auto found = ids.find(name);
        out = found != ids.end() ? found->second : 0;
        return out != 0;
    }
    bool GetUserNameByID(uint64_t userID, std::u16string& out) override
    {
        // Cleared first, so an unknown id answers false with an empty name rather than the
        // caller's old text.
        out.clear();
        // The map is keyed by name, so finding an id means walking all of it. Were two names to
        // share an id, the later one in map order would win.
        for (const auto& [name, id] : ids)
        {
            if (id == userID)
            {
                out = name;
            }
        }
        return !out.empty();
    }

    bool signedIn = true;
    bool offline = false;
    bool connected = false;
    std::map<std::u16string, uint64_t> ids;
};

class NamedJob : public Net::AsyncJob
{
public:
    using AsyncJob::AsyncJob;
    // Finishes at its first step, so a single driver step is enough to empty the list between
    // cases.
    Net::JobState Process() override { return Net::kJobFinished; }
};

// Makes a job for every request and names it after the request; its look-up is the friends
// object's own cache, as a platform's is.
class RecordingService : public Net::RelationshipService
{
public:
    using RelationshipService::Create_SetPresenceAsync;
    Net::OwnedJob CreateAddFriendJob(uint64_t userID, uint64_t friendID,
                                     const std::u16string& name) override
    {
        // The name is narrowed unit by unit, which holds for the ASCII names used here. An empty
        // name leaves a trailing space, as in "add 1000>2000 ".
        return Make("add " + Ids(userID, friendID) + " " + std::string(name.begin(), name.end()));
    }
    Net::OwnedJob CreateRespondFriendJob(uint64_t userID, uint64_t otherID, bool accept) override
    {
        return Make(std::string(accept ? "accept " : "decline ") + Ids(userID, otherID));
    }
    Net::OwnedJob CreateIgnoreJob(uint64_t userID, uint64_t otherID) override
    {
        return Make("ignore " + Ids(userID, otherID));
    }
    Net::OwnedJob CreateClearRelationshipJob(uint64_t userID, uint64_t otherID) override
    {
        return Make("clear " + Ids(userID, otherID));
    }
    Net::OwnedJob Create_SetPresenceAsync(uint64_t userID, int32_t value) override
    {
        return Make("presence " + std::to_string(userID) + " " + std::to_string(value));
    }
    bool GetRelationship(uint64_t ownerID, uint64_t otherID, Net::RelationshipRecord& out) override
    {
        // Stays null-tolerant because the pointer is set only after the service has been built.
        return relationship != nullptr &&
               relationship->FindRelationshipRecord(ownerID, otherID, out);
    }

    Net::RelationshipInternal* relationship = nullptr;

private:
    static std::string Ids(uint64_t a, uint64_t b)
    {
        return std::to_string(a) + ">" + std::to_string(b);
    }
    static Net::OwnedJob Make(std::string name)
    {
        return std::make_unique<NamedJob>(std::move(name));
    }
};

// Hears the relationship events as "type sender>target name succeeded".
struct Heard : Net::Listener
{
    Heard() : Listener(Net::EventDelegate(this, &Heard::On)) {}
    void On(const Net::Event& event)
    {
        // Events of other kinds leave just their number, so a plain "1" in the log is an event
        // without sender and target.
        std::string line = std::to_string(event.kindType);
        if (const auto* sent = dynamic_cast<const Net::RelationshipNotificationSentEvent*>(&event))
        {
            // An empty target name leaves two spaces in a row: clearing user 77, who has no name,
            // logs "6 1000>77  0".
            line += " " + std::to_string(sent->senderId) + ">" + std::to_string(sent->targetId) +
                    " " + std::string(sent->targetName.begin(), sent->targetName.end()) + " " +
                    std::to_string(event.succeeded);
        }
        log.push_back(line);
    }
    std::vector<std::string> log;
};

class RelationshipInternalTest : public ::testing::Test
{
protected:
    // The service and the relationship object refer to each other. The object takes the service's
    // address when it is built, so the way back can be set only here, once both exist.
    RelationshipInternalTest() { service.relationship = &friends; }

    // The local user's relationships as a fetch would answer them.
    void Answer(const std::vector<std::pair<int32_t, uint64_t>>& records)
    {
        // The entry belongs to the owner of the relationships, here the local user, and holds all
        // the records added below.
        Net::RelationshipCache::Entry* entry = cache.Find(kLocal);
        ASSERT_NE(entry, nullptr);
        for (const auto& [status, other] : records)
        {
            // The name is made from the status, so status 1 gives "u1". It is unknown to the
            // account, which is why events about these users carry no name.
            cache.AddRelationship(status, *entry, other, u"u" + std::u16string(1, u'0' + status));
        }
        // The qualified call runs the base class's version directly, without virtual dispatch, so
        // RelationshipCache's own handling of a successful fetch does not take part.
        cache.Cache::OnFetchSucceeded(entry);
    }
    std::vector<std::string> JobNames() const
    {
        // Only looks at the jobs; they stay in the driver until a step runs them.
        Net::AsyncJobDriver::JobList jobs;
        driver.CollectJobs(jobs, nullptr);
        std::vector<std::string> names;
        for (const auto& entry : jobs)
        {
            names.push_back(entry.job->GetName());
        }
        return names;
    }

    // The order of these members matters. The clock comes first, so it is installed before the
    // others are built and goes last; the service, account and driver come before `friends`, which
    // takes their addresses; the cache reference needs `friends` to exist.
    CalendarClock clock;
    FakeAccount account;
    RecordingService service;
    Net::AsyncJobDriver driver;
    Net::RelationshipInternal friends{&service, &account, &driver};
    Net::RelationshipCache& cache = friends.GetRelationshipCache();
};

using Action = std::function<void(Net::RelationshipInternal&)>;

TEST_F(RelationshipInternalTest, RequestsWhileNotConnectedAnswerAtOnceNotSent)
{
    account.ids[u"Bob"] = kOther;
    // The numbers 2 to 6 at the start of a line are the event types of add, accept, decline,
    // ignore and clear. The target's name is looked up from its id, so 2000 reads "Bob" though
    // only the id was passed. An unknown name keeps its text and gets id 0. An empty name, a
    // profile that does not exist and user 0 are dropped with no event at all.
    const struct
    {
        const char* what;
        Action action;
        std::vector<std::string> events;
    } cases[] = {
        {"add", [](auto& f) { f.AddFriend(0, kOther); }, {"2 1000>2000 Bob 0"}},
        {"add by known name", [](auto& f) { f.AddFriendByName(0, u"Bob"); }, {"2 1000>2000 Bob 0"}},
        {"add by unknown name", [](auto& f) { f.AddFriendByName(0, u"Zed"); }, {"2 1000>0 Zed 0"}},
        {"accept", [](auto& f) { f.AcceptFriend(0, kOther); }, {"3 1000>2000 Bob 0"}},
        {"decline", [](auto& f) { f.DeclineFriend(0, kOther); }, {"4 1000>2000 Bob 0"}},
        {"ignore", [](auto& f) { f.IgnoreUser(0, kOther); }, {"5 1000>2000 Bob 0"}},
        {"clear", [](auto& f) { f.ClearRelationship(0, 77); }, {"6 1000>77  0"}},
        {"empty name", [](auto& f) { f.AddFriendByName(0, u""); }, {}},
        {"profile 1", [](auto& f) { f.AddFriend(1, kOther); }, {}},
        {"user 0", [](auto& f) { f.IgnoreUser(0, 0); }, {}},
    };
    for (const auto& c : cases)
    {
        // A new listener for each case, so its log holds that case's events alone.
        Heard heard;
        c.action(friends);
        EXPECT_EQ(heard.log, c.events) << c.what;
    }
    // None of the requests may leave a job behind to be run once the connection is back.
    EXPECT_TRUE(JobNames().empty());
}

TEST_F(RelationshipInternalTest, RequestsWhileConnectedGoToTheService)
{
    account.connected = true;
    account.ids[u"Bob"] = kOther;
    // Three users with different cached statuses, since adding a friend depends on what is already
    // cached for the pair. User 2000 has no record.
    Answer({{Net::RelationshipRecord::kRequestReceived, 11},
            {Net::RelationshipRecord::kRequestSent, 12},
            {Net::RelationshipRecord::kFriend, 13}});
    // Adding user 12, cached with status 2, becomes an accept, while statuses 1 and kFriend still
    // give an add. A known name is resolved first, so its job carries the id and an empty name;
    // for an unknown one the service gets id 0 and the text "Zed".
    const struct
    {
        const char* what;
        Action action;
        std::vector<std::string> jobs;
    } cases[] = {
        {"add a stranger", [](auto& f) { f.AddFriend(0, kOther); }, {"add 1000>2000 "}},
        {"add on status 1", [](auto& f) { f.AddFriend(0, 11); }, {"add 1000>11 "}},
        {"add on status 2 accepts", [](auto& f) { f.AddFriend(0, 12); }, {"accept 1000>12"}},
        {"add a friend", [](auto& f) { f.AddFriend(0, 13); }, {"add 1000>13 "}},
        {"add by known name", [](auto& f) { f.AddFriendByName(0, u"Bob"); }, {"add 1000>2000 "}},
        {"add by unknown name", [](auto& f) { f.AddFriendByName(0, u"Zed"); }, {"add 1000>0 Zed"}},
        {"accept", [](auto& f) { f.AcceptFriend(0, 11); }, {"accept 1000>11"}},
        {"decline", [](auto& f) { f.DeclineFriend(0, 11); }, {"decline 1000>11"}},
        {"ignore", [](auto& f) { f.IgnoreUser(0, 13); }, {"ignore 1000>13"}},
        {"clear", [](auto& f) { f.ClearRelationship(0, 13); }, {"clear 1000>13"}},
    };
    for (const auto& c : cases)
    {
        Heard heard;
        c.action(friends);
        // Read before the step below, which finishes the job and removes it.
        EXPECT_EQ(JobNames(), c.jobs) << c.what;
        // While connected the request itself raises no event; it only hands over a job.
        EXPECT_TRUE(heard.log.empty()) << c.what;
        // Empties the driver, so the next case's list does not begin with this job.
        driver.Step(false);
        EXPECT_TRUE(JobNames().empty());
    }
}

TEST_F(RelationshipInternalTest, AnAnswerMarksThePairChangedAndTheNextStepAnnouncesItOnce)
{
    account.connected = true;
    Answer(
        {{Net::RelationshipRecord::kRequestReceived, 11}, {Net::RelationshipRecord::kFriend, 13}});
    friends.AcceptFriend(0, 11);
    // The mark is set by the request itself, before its job has run, and only on the pair
    // concerned: user 13 stays unmarked.
    EXPECT_TRUE(friends.FindCachedRelationship(kLocal, 11)->changed);
    EXPECT_FALSE(friends.FindCachedRelationship(kLocal, 13)->changed);
    // The listener starts after the request, so the log holds only what the cache announces.
    Heard heard;
    // The first call announces the marked pair and the second finds nothing more to tell, so a
    // single "1" is logged.
    cache.Process();
    cache.Process();
    EXPECT_EQ(heard.log, (std::vector<std::string>{"1"}));
    // Not connected: no mark, nothing announced beyond the request's own event.
    account.connected = false;
    // Ends in the event for an ignore that was not sent, type 5 with success 0. User 13 has no
    // name in the account, hence the double space in the expected line.
    friends.IgnoreUser(0, 13);
    EXPECT_FALSE(friends.FindCachedRelationship(kLocal, 13)->changed);
    cache.Process();
    EXPECT_EQ(heard.log, (std::vector<std::string>{"1", "5 1000>13  0"}));
}

TEST_F(RelationshipInternalTest, ListsByStatus)
{
    // Starts with three records, so the first refused call also shows that the list is emptied
    // even when the answer is false.
    std::vector<Net::RelationshipRecord> out(3);
    // Connected or not, a status outside 1 to 4 is refused and 1 to 4 answer true.
    for (const bool connected : {false, true})
    {
        account.connected = connected;
        // Runs past both ends of the range: -1, 0, 5 and 6 are refused. The accepted statuses give
        // an empty list, as no records have been added yet.
        for (int32_t status = -1; status <= 6; ++status)
        {
            const bool listed = status >= 1 && status <= 4;
            EXPECT_EQ(friends.GetRelationships(0, status, out), listed) << status;
            EXPECT_TRUE(out.empty());
            EXPECT_EQ(friends.GetRelationshipsOfUser(kLocal, status, out), listed) << status;
            EXPECT_TRUE(out.empty());
        }
    }
    account.connected = true;
    // Added out of id order and with two friends, to show both the filter and the order of the
    // result.
    Answer({{Net::RelationshipRecord::kFriend, 13},
            {Net::RelationshipRecord::kRequestReceived, 11},
            {Net::RelationshipRecord::kFriend, 14},
            {Net::RelationshipRecord::kGroup, 90}});
    ASSERT_TRUE(friends.GetRelationships(0, Net::RelationshipRecord::kFriend, out));
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].otherId, 13u);
    EXPECT_EQ(out[1].otherId, 14u);
    ASSERT_TRUE(friends.GetAllRelationships(0, out));
    // The full list holds every status, the group included, and does not follow the order of
    // adding: 13, 11, 14, 90 went in and 11, 13, 14, 90 come out.
    std::vector<uint64_t> all;
    all.reserve(out.size());
    for (const auto& record : out)
    {
        all.push_back(record.otherId);
    }
    EXPECT_EQ(all, (std::vector<uint64_t>{11, 13, 14, 90}));

    // The two calls differ for a profile that cannot be served: the full list answers false, the
    // list by status still answers true with nothing in it. A caller of the latter cannot tell a
    // refusal from having no friends.
    const struct
    {
        const char* what;
        int32_t profile;
        bool signedIn;
        bool connected;
    } refused[] = {
        {"profile -1", -1, true, true},
        {"profile 1", 1, true, true},
        {"signed out", 0, false, true},
        {"not connected", 0, true, false},
    };
    for (const auto& c : refused)
    {
        account.signedIn = c.signedIn;
        account.connected = c.connected;
        EXPECT_FALSE(friends.GetAllRelationships(c.profile, out)) << c.what;
        EXPECT_TRUE(out.empty()) << c.what;
        EXPECT_TRUE(friends.GetRelationships(c.profile, Net::RelationshipRecord::kFriend, out));
        EXPECT_TRUE(out.empty()) << c.what;
    }
}

TEST_F(RelationshipInternalTest, LookUpsAndOnlineStates)
{
    account.connected = true;
    // A value other than -1, so the check below proves that a failed call writes the state too.
    int32_t state = 5;
    Net::RelationshipRecord record;
    // Nothing answered yet: the entry's state is unknown.
    EXPECT_FALSE(friends.GetOnlineState(kLocal, 13, state));
    EXPECT_EQ(state, -1);
    // A failed look-up still fills in the two ids it was asked for and sets the status to 0, so
    // the record never keeps an earlier answer.
    EXPECT_FALSE(friends.FindRelationship(kLocal, 13, record));
    EXPECT_EQ(record.userId, kLocal);
    EXPECT_EQ(record.otherId, 13u);
    EXPECT_EQ(record.status, 0);

    Answer({{Net::RelationshipRecord::kFriend, 13}, {Net::RelationshipRecord::kIgnored, 15}});
    // The online state is set apart from the records, after the answer that brought user 13 in.
    cache.SetOnlineState(kLocal, 13, 2);
    EXPECT_TRUE(friends.GetOnlineState(kLocal, 13, state));
    EXPECT_EQ(state, 2);
    // User 99 has no record, so the 2 left from the call before must turn back into -1.
    EXPECT_FALSE(friends.GetOnlineState(kLocal, 99, state));
    EXPECT_EQ(state, -1);
    EXPECT_TRUE(friends.FindRelationship(kLocal, 15, record));
    EXPECT_EQ(record.status, Net::RelationshipRecord::kIgnored);

    // Either id 0 leaves the record untouched.
    record.status = 42;
    EXPECT_FALSE(friends.FindRelationshipRecord(0, 13, record));
    EXPECT_FALSE(friends.FindRelationshipRecord(kLocal, 0, record));
    EXPECT_EQ(record.status, 42);
    // Not connected: nothing is found.
    account.connected = false;
    EXPECT_FALSE(friends.FindRelationship(kLocal, 13, record));
    EXPECT_EQ(record.status, 0);

    // The HUD's relationship: friend, another relationship, none.
    EXPECT_EQ(friends.GetRelationship(13), Net::RelationshipInterface::kFriends);
    // The account is still not connected at this point, so these answers come from the cached
    // records whatever the connection, unlike FindRelationship just above.
    EXPECT_EQ(friends.GetRelationship(15), Net::RelationshipInterface::kOtherRelationship);
    EXPECT_EQ(friends.GetRelationship(99), 0);
}

TEST_F(RelationshipInternalTest, PresenceNeedsAnOnlineConnectedProfile)
{
    // The profile has to exist, be online and be connected; each refused case lacks exactly one of
    // the three.
    const struct
    {
        const char* what;
        int32_t profile;
        bool offline;
        bool connected;
        bool asked;
    } cases[] = {
        {"online and connected", 0, false, true, true},
        {"offline profile", 0, true, true, false},
        {"not connected", 0, false, false, false},
        {"no such profile", 1, false, true, false},
    };
    for (const auto& c : cases)
    {
        account.offline = c.offline;
        account.connected = c.connected;
        // The answer tells whether a job was made, so it has to agree with the job list checked
        // next.
        EXPECT_EQ(friends.SetPresence(c.profile, 4), c.asked) << c.what;
        EXPECT_EQ(JobNames(), c.asked ? std::vector<std::string>{"presence 1000 4"}
                                      : std::vector<std::string>{})
            << c.what;
        // Runs the job of the first case, so that the refused cases after it see an empty list.
        driver.Step(false);
    }
    // The last case left the account online and connected, so these two variants refuse even when
    // SetPresence would be accepted for profile 0.
    EXPECT_FALSE(friends.SetPresenceEx(0, 1, 2));
    EXPECT_FALSE(friends.SetPresenceEx2(0, 1, 2, 3));
}

TEST_F(RelationshipInternalTest, TheHudsFriendshipNotificationAddsTheUser)
{
    account.connected = true;
    friends.SendNotification(kOther, Net::RelationshipInterface::kNotifyFriendship, true);
    // Notification code 1 is not the friendship code and adds nobody, so the list below holds one
    // job and not two.
    friends.SendNotification(kOther, 1, true);
    EXPECT_EQ(JobNames(), (std::vector<std::string>{"add 1000>2000 "}));
}
}  // namespace
