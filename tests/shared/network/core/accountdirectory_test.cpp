/*
 * Checks how an account object looks up users, keeps its local profile records and routes storage
 * calls, with no login service behind it. The fixture passes login and selection results straight
 * to OnLogin and OnSelectProfile, so a test reaches the state it needs by calling LogIn and then
 * Select. Storage calls that reach the recording service leave a note there, and title data
 * requests also put a named job in the driver. The driver is not stepped here, so those jobs stay
 * listed for the test to read.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/accountinternal.h"
#include "shared/network/core/accountlogin.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"

namespace
{
constexpr uint64_t kAlice = 77;

// Installs itself as the network clock for as long as it lives. Both readings are constant, so
// time read through it does not vary between runs.
class CalendarClock : public Net::NetworkClock
{
public:
    CalendarClock() { Install(this); }
    ~CalendarClock() override { Install(nullptr); }
    // A copy would not install itself, yet its destructor would still clear the installed clock
    // while the first object was in use.
    CalendarClock(const CalendarClock&) = delete;
    CalendarClock& operator=(const CalendarClock&) = delete;

    uint32_t GetTimeMilliseconds() override { return 0; }
    int64_t GetCalendarSeconds() override { return 1'700'000'000; }
};

// Finishes at its first Process and does no work; the name given to the inherited constructor is
// what a test checks.
class NamedJob : public Net::AsyncJob
{
public:
    using AsyncJob::AsyncJob;
    Net::JobState Process() override { return Net::kJobFinished; }
};

// Answers every storage operation and notes which were asked.
class RecordingStorage : public Net::AccountService
{
public:
    uint32_t ReadUserFile(const std::u16string&, void*, uint32_t) override
    {
        // The numeric answers differ from one operation to the next (3, 5, 600, 2, 123), so a
        // result passed on from the wrong call fails its check.
        return Note("read", 3);
    }
    Net::OwnedJob GetUserTitleDataAsync(const std::u16string&) override
    {
        asked.push_back("get title data");
        return std::make_unique<NamedJob>("SteamGetUserTitleData");
    }
    void WriteUserFile(const std::u16string&, const void*, uint32_t, bool& success) override
    {
        success = Note("write", 1) != 0;
    }
    Net::OwnedJob SetUserTitleDataAsync(const std::u16string&, const void*, uint32_t) override
    {
        asked.push_back("set title data");
        return std::make_unique<NamedJob>("SteamSetUserTitleData");
    }
    uint32_t GetUserFileSize(const std::u16string&) override { return Note("size", 5); }
    uint64_t GetAvailableStorage() override { return Note("available", 600); }
    uint32_t GetUserFileCount() override { return Note("count", 2); }
    bool GetUserFileName(uint32_t, std::u16string& out) override
    {
        out = u"a.sav";
        return Note("name", 1) != 0;
    }
    bool DeleteUserFile(const std::u16string&) override { return Note("delete", 1) != 0; }
    uint32_t GetServerTime() override { return Note("time", 123); }

    // Operations in order of arrival. A call that the account answers without the service adds
    // nothing, so an empty list shows that the service was not reached.
    std::vector<std::string> asked;

private:
    uint32_t Note(const char* what, uint32_t answer)
    {
        asked.emplace_back(what);
        return answer;
    }
};

class AccountDirectoryTest : public ::testing::Test
{
protected:
    // Delivers a login result for controller 0 as if a login had just ended. The account holds one
    // profile, Alice, and is marked offline only when the result is kLoginOffline, so the flag and
    // the result agree.
    void LogIn(int32_t result)
    {
        Net::LoginInfo login;
        login.controller = 0;
        login.result = result;
        login.account.accountName = u"alice";
        Net::ProfileInfo profile;
        profile.userID = kAlice;
        profile.name = u"Alice";
        login.account.profiles.push_back(profile);
        login.account.offline = result == Net::kLoginOffline;
        account.OnLogin(std::make_unique<Net::LoginEvent>(login));
    }
    // Delivers a successful selection with the same ID and name as the profile from LogIn, so the
    // selected user matches entry 0 of the account's profile list.
    void Select()
    {
        Net::SelectedProfileInfo selected;
        selected.controller = 0;
        selected.userID = kAlice;
        selected.name = u"Alice";
        account.OnSelectProfile(std::make_unique<Net::SelectProfileEvent>(true, selected));
    }
    // Names of the jobs the driver holds now, in the order it lists them. Nothing is run, so
    // calling this does not change what is pending.
    std::vector<std::string> JobNames() const
    {
        Net::AsyncJobDriver::JobList jobs;
        driver.CollectJobs(jobs, nullptr);
        std::vector<std::string> names;
        for (const auto& entry : jobs)
        {
            names.push_back(entry.job->GetName());
        }
        return names;
    }

    // Members are built in this order and destroyed in reverse: the clock is in place before the
    // account exists, and the account goes before the storage and driver it points to.
    CalendarClock clock;
    RecordingStorage storage;
    Net::AsyncJobDriver driver;
    Net::AccountInternal account{nullptr, nullptr, &storage, &driver};
};

TEST_F(AccountDirectoryTest, NamesAndIdsAreKnownOnlyOnceStored)
{
    uint64_t id = 5;
    std::u16string name = u"old";
    // Asking twice shows that a miss does not turn into a hit by itself. The starting values 5 and
    // "old" show that a miss also clears the output instead of leaving it alone.
    for (int asked = 0; asked < 2; ++asked)
    {
        EXPECT_FALSE(account.GetUserIDByName(u"Bob", id));
        EXPECT_EQ(id, 0u);
        EXPECT_FALSE(account.GetUserNameByID(42, name));
        EXPECT_TRUE(name.empty());
    }
    account.GetUserIDCache().Store(u"Bob", 42);
    account.GetUserNameCache().Store(42, u"Bob");
    // Stored as "Bob" and found as "BOB": the lookup by name ignores case, while the lookup by ID
    // gives back the stored spelling.
    EXPECT_TRUE(account.GetUserIDByName(u"BOB", id));
    EXPECT_EQ(id, 42u);
    EXPECT_TRUE(account.GetUserNameByID(42, name));
    EXPECT_EQ(name, u"Bob");
}

TEST_F(AccountDirectoryTest, TheLocalUserHasAProfileIndexOnlyOnceSelected)
{
    const struct
    {
        const char* stage;
        bool loggedIn;
        bool selected;
    } stages[] = {
        {"nobody", false, false},
        {"logged in", true, false},
        {"selected", true, true},
    };
    // The stages build on one account and must stay in this order: the third adds a selection to
    // the login made by the second.
    for (const auto& stage : stages)
    {
        // The account is still logged in at the "selected" stage, so LogIn runs once in the whole
        // loop.
        if (stage.loggedIn && !account.IsLoggedIn(0))
        {
            LogIn(Net::kLoginOnline);
        }
        if (stage.selected)
        {
            Select();
        }
        uint64_t id = 0;
        EXPECT_EQ(account.GetLocalUserID(0, id), stage.selected) << stage.stage;
        EXPECT_EQ(account.HasLocalUser(), stage.selected) << stage.stage;
        EXPECT_EQ(account.GetProfileIndexOfUser(kAlice), stage.selected ? 0 : -1) << stage.stage;
        EXPECT_EQ(account.GetProfileIndexOfUser(kAlice + 1), -1) << stage.stage;
        EXPECT_FALSE(account.GetLocalUserID(1, id)) << stage.stage;
        std::vector<Net::ProfileInfo> profiles;
        // Success does not mean that a profile was found: before the selection the call returns
        // true with an empty list.
        EXPECT_TRUE(account.GetLocalProfiles(profiles));
        ASSERT_EQ(profiles.size(), stage.selected ? 1u : 0u) << stage.stage;
    }
}

TEST_F(AccountDirectoryTest, ProfileInfoForAnyUser)
{
    LogIn(Net::kLoginOnline);
    Select();
    account.GetUserNameCache().Store(88, u"Bob");
    const struct
    {
        uint64_t user;
        std::u16string name;
        bool valid;
        int32_t index;
    } cases[] = {
        {kAlice, u"Alice", true, 0},
        {88, u"Bob", false, -1},
        {99, u"", false, -1},
    };
    for (const auto& c : cases)
    {
        Net::ProfileInfo out;
        // A leftover name shows that the record is rewritten even for user 99, whose name is
        // unknown and must come back empty. User 88 gets its name from the cache but stays invalid
        // with index -1, since it is not a local profile.
        out.name = u"stale";
        account.GetProfileInfoForUser(c.user, out);
        EXPECT_EQ(out.userID, c.user);
        EXPECT_EQ(out.name, c.name);
        EXPECT_EQ(out.valid, c.valid);
        EXPECT_EQ(out.profileIndex, c.index);
    }
}

TEST_F(AccountDirectoryTest, RenamingTheLocalUserChangesItsRecordsOnly)
{
    account.RenameLocalUser(u"Nobody");  // nothing to rename yet
    LogIn(Net::kLoginOnline);
    // With a login but no selection, the new name goes into the account's own profile list.
    account.RenameLocalUser(u"Ally");
    std::vector<Net::ProfileInfo> profiles;
    ASSERT_TRUE(account.GetAccountProfiles(0, profiles));
    EXPECT_EQ(profiles[0].name, u"Ally");
    Select();
    // Once a profile is selected there are two records of the name, and both must change or the
    // two getters would disagree.
    account.RenameLocalUser(u"Alicia");
    Net::ProfileInfo profile;
    ASSERT_TRUE(account.GetProfileInfo(0, profile));
    EXPECT_EQ(profile.name, u"Alicia");
    ASSERT_TRUE(account.GetAccountProfiles(0, profiles));
    EXPECT_EQ(profiles[0].name, u"Alicia");
}

TEST_F(AccountDirectoryTest, StorageGoesToTheServiceOnlyAfterAnOnlineLogin)
{
    // Calls all ten storage operations and ignores the results; what matters is whether the
    // service was asked.
    const auto useEverything = [this]
    {
        uint8_t buffer[4] = {};
        bool written = false;
        std::u16string name;
        account.ReadUserFile(u"a.sav", buffer, sizeof buffer);
        account.WriteUserFile(u"a.sav", "x", 1, written);
        account.GetUserFileSize(u"a.sav");
        account.GetAvailableUserStorage();
        account.GetUserFileCount();
        account.GetUserFileName(0, name);
        account.DeleteUserFile(u"a.sav");
        account.GetServerTime();
        account.GetUserTitleData(u"a.sav");
        account.SetUserTitleData(u"a.sav", "x", 1);
    };
    // No login, then an offline one: the offline account's storage.
    useEverything();
    LogIn(Net::kLoginOffline);
    useEverything();
    EXPECT_TRUE(storage.asked.empty());
    EXPECT_TRUE(JobNames().empty());
    // The local account is reached through a global function and not through the fixture, so its
    // waiting events are taken out here rather than left behind.
    Net::GetLocalAccount().DispatchEvents([](const Net::Event&) {});  // the offline answers

    LogIn(Net::kLoginOnline);
    Select();
    uint8_t buffer[4] = {};
    // From here the results are those of the recording service: 3 bytes read although the buffer
    // has room for 4.
    EXPECT_EQ(account.ReadUserFile(u"a.sav", buffer, sizeof buffer), 3u);
    bool written = false;
    account.WriteUserFile(u"a.sav", "x", 1, written);
    EXPECT_TRUE(written);
    EXPECT_EQ(account.GetUserFileSize(u"a.sav"), 5u);
    EXPECT_EQ(account.GetAvailableUserStorage(), 600u);
    EXPECT_EQ(account.GetUserFileCount(), 2u);
    std::u16string name;
    EXPECT_TRUE(account.GetUserFileName(0, name));
    EXPECT_EQ(name, u"a.sav");
    EXPECT_TRUE(account.DeleteUserFile(u"a.sav"));
    EXPECT_EQ(account.GetServerTime(), 123u);
    EXPECT_TRUE(account.GetUserTitleData(u"a.sav"));
    EXPECT_TRUE(account.SetUserTitleData(u"a.sav", "x", 1));
    // One entry per call, in call order, also shows that the account asks the service once for
    // each request and repeats none of them.
    EXPECT_EQ(storage.asked,
              (std::vector<std::string>{"read", "write", "size", "available", "count", "name",
                                        "delete", "time", "get title data", "set title data"}));
    // Title data requests return a bool at once and leave their work to a job, so both jobs must
    // be in the driver.
    EXPECT_EQ(JobNames(),
              (std::vector<std::string>{"SteamGetUserTitleData", "SteamSetUserTitleData"}));
}
}  // namespace
