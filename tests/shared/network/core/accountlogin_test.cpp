/*
 * Drives an account object through login, profile selection, reconnect and logout against a
 * scripted login service. Requests made by the account become jobs in a driver; stepping the
 * driver runs them, and they answer by calling OnLogin or OnSelectProfile, which may queue the
 * next job. Tests can also call those handlers directly to set up a state. Results are read from
 * three places: the calls recorded by the service, the events heard by a listener, and the
 * captured trace lines.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/accountinternal.h"
#include "shared/network/core/accountjobs.h"
#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/chatinternal.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/loginservice.h"
#include "support/tracecapture.h"

namespace
{
using Net::AccountInternal;

// A job that runs `step` once.
class StepJob : public Net::AsyncJob
{
public:
    // The step runs inside Process and not at construction, so whatever it captures must still be
    // valid when the driver gets to the job.
    StepJob(std::string name, std::function<void()> step)
        : AsyncJob(std::move(name)), m_step(std::move(step))
    {
    }
    Net::JobState Process() override
    {
        m_step();
        return Net::kJobFinished;
    }

private:
    std::function<void()> m_step;
};

// A login service whose login and selection jobs answer as the test sets.
class ScriptedLogin : public Net::LoginService
{
public:
    Net::OwnedJob CreateLoginAsync(int32_t controller, const std::u16string& name,
                                   const std::u16string& password, bool loginMode,
                                   bool reconnect) override
    {
        // Recorded when the job is created, so a test can check the request before any step of the
        // driver.
        logins.push_back({name, password, loginMode, reconnect});
        return std::make_unique<StepJob>(
            "LoginAsync",
            [this, controller, name, reconnect]
            {
                // loginResult is read when the job runs, so a test may change it after the
                // request. The name is captured by value because the parameter is a reference that
                // may be gone by then.
                Net::LoginInfo info = Login(name, loginResult);
                info.controller = controller;
                info.reconnect = reconnect;
                GetAccount()->OnLogin(std::make_unique<Net::LoginEvent>(info));
            });
    }
    Net::OwnedJob Create_SelectProfileAsync(int32_t controller, const std::u16string& profile,
                                            bool reselect) override
    {
        selections.push_back({profile, reselect});
        return std::make_unique<StepJob>(
            "SelectProfileAsync",
            [this, controller, profile, reselect]
            {
                Net::SelectedProfileInfo info;
                info.controller = controller;
                // The same user ID that Login gives its profile, so a selected profile belongs to
                // the logged-in account whatever name was asked for.
                info.userID = 42;
                info.name = profile;
                info.reselect = reselect;
                GetAccount()->OnSelectProfile(
                    std::make_unique<Net::SelectProfileEvent>(selectSucceeds, info));
            });
    }
    bool IsConnected() const override { return connected; }
    void EnableReconnect() override { calls.push_back("EnableReconnect"); }
    void DisableReconnect() override { calls.push_back("DisableReconnect"); }
    void Disconnect() override { calls.push_back("Disconnect"); }

    // Builds an account with a single profile that shares the account's name, for example "alice"
    // with user 42. The result is the only thing that tells success from failure: a failed login
    // carries the same account data, and account.offline is left unset.
    static Net::LoginInfo Login(const std::u16string& name, int32_t result)
    {
        Net::LoginInfo info;
        info.controller = 0;
        info.result = result;
        info.account.accountName = name;
        info.account.password = u"secret";
        info.account.loginMode = true;
        Net::ProfileInfo profile;
        profile.userID = 42;
        profile.name = name;
        info.account.profiles.push_back(profile);
        return info;
    }

    struct LoginCall
    {
        std::u16string name;
        std::u16string password;
        bool loginMode;
        bool reconnect;
    };
    std::vector<LoginCall> logins;
    std::vector<std::pair<std::u16string, bool>> selections;
    std::vector<std::string> calls;
    bool connected = true;
    int32_t loginResult = Net::kLoginOnline;
    bool selectSucceeds = true;
};

// Records event types and outcomes side by side, so entry i of both lists belongs to the same
// event. Tests do no more than create one to start listening, so it is created after any set-up
// whose events should not count.
class AccountEvents : public Net::AccountListener
{
public:
    void OnAccountEvent(const Net::AccountEvent& event) override
    {
        types.push_back(event.kindType);
        succeeded.push_back(event.succeeded);
    }
    std::vector<int32_t> types;
    std::vector<int32_t> succeeded;
};

class AccountLoginTest : public ::testing::Test
{
protected:
    // Logged in online as alice with her profile selected.
    void LogInAlice()
    {
        // The handlers are called directly, so this leaves login.logins empty. The selection does
        // go through the service and leaves an entry in login.selections.
        account.OnConnect(std::make_unique<Net::ConnectEvent>(true));
        account.OnLogin(
            std::make_unique<Net::LoginEvent>(ScriptedLogin::Login(u"alice", Net::kLoginOnline)));
        account.SelectProfile(0, u"alice");
        jobs.Step(false);
        // A fatal assertion in a helper ends just the helper; the calling test goes on.
        ASSERT_TRUE(account.IsProfileSelected(0));
    }
    void RunJobs()
    {
        // Jobs can queue further jobs: a re-login has to finish before the re-selection is
        // created. Several passes let the chain run to its end.
        for (int pass = 0; pass < 4; ++pass)
        {
            jobs.Step(false);
        }
    }

    // The account is declared last because it takes pointers to the other two, and so it is
    // destroyed first.
    Net::AsyncJobDriver jobs;
    ScriptedLogin login;
    AccountInternal account{nullptr, &login, nullptr, &jobs};
};

TEST_F(AccountLoginTest, ProfileInfoIsEmptyUntilAProfileIsSelected)
{
    Net::ProfileInfo profile;
    // A non-zero ID shows that a failed call resets the record instead of leaving the old
    // contents.
    profile.userID = 9;
    EXPECT_FALSE(account.GetProfileInfo(0, profile));
    EXPECT_EQ(profile.profileIndex, -1);
    EXPECT_EQ(profile.userID, 0u);
    EXPECT_EQ(account.GetLocalUserID(), 0u);

    LogInAlice();
    ASSERT_TRUE(account.GetProfileInfo(0, profile));
    EXPECT_EQ(profile.profileIndex, 0);
    EXPECT_EQ(profile.userID, 42u);
    EXPECT_EQ(profile.name, u"alice");
    EXPECT_TRUE(profile.valid);
    EXPECT_FALSE(account.GetProfileInfo(1, profile));  // only controller 0
    EXPECT_EQ(profile.profileIndex, -1);
    EXPECT_TRUE(account.IsSignedIn(0));
    EXPECT_EQ(account.GetLocalUserID(), 42u);
}

// A local-network match needs no login: the machine's own user stands in for controller 0
// until a login is held, the first one set stays, and the online profile replaces it.
TEST_F(AccountLoginTest, TheLocalNetworkUserStandsInUntilALogin)
{
    account.UseLocalNetworkUser(0, u"nobody");  // no user
    EXPECT_FALSE(account.HasLocalNetworkUser());
    EXPECT_FALSE(account.IsProfileSelected(0));

    account.UseLocalNetworkUser(7001, u"ScriptedFE");
    account.UseLocalNetworkUser(7002, u"other");  // the first stays
    Net::ProfileInfo profile;
    ASSERT_TRUE(account.GetProfileInfo(0, profile));
    EXPECT_EQ(profile.userID, 7001u);
    EXPECT_EQ(profile.name, u"ScriptedFE");
    EXPECT_EQ(profile.profileIndex, 0);
    EXPECT_TRUE(profile.valid && profile.offline);
    EXPECT_TRUE(account.IsProfileSelected(0));
    EXPECT_FALSE(account.IsProfileSelected(1));
    uint64_t user = 0;
    ASSERT_TRUE(account.GetLocalUserID(0, user));
    EXPECT_EQ(user, 7001u);
    std::vector<Net::ProfileInfo> locals;
    ASSERT_TRUE(account.GetLocalProfiles(locals));
    ASSERT_EQ(locals.size(), 1u);
    EXPECT_EQ(locals[0].userID, 7001u);
    // A set-up script names the stand-in (an empty name keeps the one it has).
    account.RenameLocalNetworkUser(u"joiner");
    account.RenameLocalNetworkUser(u"");
    ASSERT_TRUE(account.GetLocalProfiles(locals));
    EXPECT_EQ(locals[0].name, u"joiner");
    // Not a login: nothing online is claimed.
    EXPECT_FALSE(account.IsLoggedIn(0));
    EXPECT_EQ(account.GetLocalUserID(), 0u);
    EXPECT_FALSE(account.GetProfileInfo(1, profile));

    LogInAlice();
    ASSERT_TRUE(account.GetProfileInfo(0, profile));
    EXPECT_EQ(profile.userID, 42u);
    ASSERT_TRUE(account.GetLocalUserID(0, user));
    EXPECT_EQ(user, 42u);
}

// After a reconnect the listeners hear only the held connect event, once the automatic
// re-login and re-selection of the same profile have run.
TEST_F(AccountLoginTest, AReconnectTellsOnlyTheConnectionAfterReselection)
{
    LogInAlice();
    // Drops the entry left by LogInAlice, so the count below covers the automatic re-selection
    // alone.
    login.selections.clear();
    AccountEvents heard;
    testsupport::TraceCapture traces("On");
    Net::ConnectInfo info;
    info.reconnect = true;
    account.OnConnect(std::make_unique<Net::ConnectEvent>(true, info));
    EXPECT_TRUE(account.IsConnecting());
    // The connect event is held back here. Listeners told now would find an account whose login
    // and selection are not yet restored.
    EXPECT_TRUE(heard.types.empty());
    // The login is requested inside OnConnect itself, before any job has run, with the name and
    // password kept from the earlier login.
    ASSERT_EQ(login.logins.size(), 1u);
    EXPECT_EQ(login.logins[0].name, u"alice");
    EXPECT_EQ(login.logins[0].password, u"secret");
    EXPECT_FALSE(login.logins[0].loginMode);  // the negation of the account's
    EXPECT_TRUE(login.logins[0].reconnect);

    RunJobs();
    ASSERT_EQ(login.selections.size(), 1u);
    // The true marks a reselection, which is how the service can tell this request from one made
    // by a user.
    EXPECT_EQ(login.selections[0], (std::pair<std::u16string, bool>{u"alice", true}));
    // The login and selection events of the automatic steps are swallowed, and the held connect
    // event comes out once, at the end.
    EXPECT_EQ(heard.types, std::vector<int32_t>{Net::kAccountEventConnect});
    EXPECT_EQ(heard.succeeded, std::vector<int32_t>{1});
    EXPECT_FALSE(account.IsConnecting());
    EXPECT_TRUE(account.IsProfileSelected(0));
    EXPECT_EQ(traces.Count("OnConnect: auto logging in alice on controller 0"), 1u);
    EXPECT_EQ(traces.Count("OnLogin: auto selecting profile alice on controller 0"), 1u);
}

// An account logged in offline is disconnected at a reconnect, then still logged in again.
TEST_F(AccountLoginTest, AnOfflineAccountAtAReconnectIsDisconnectedThenLoggedInAgain)
{
    Net::LoginInfo offline = ScriptedLogin::Login(u"alice", Net::kLoginOnline);
    // The result says online while the account is flagged offline, so the disconnect below follows
    // from the flag and not from the login result.
    offline.account.offline = true;
    account.OnLogin(std::make_unique<Net::LoginEvent>(offline));
    login.calls.clear();
    Net::ConnectInfo info;
    info.reconnect = true;
    testsupport::TraceCapture traces("OnConnect: ");
    account.OnConnect(std::make_unique<Net::ConnectEvent>(true, info));
    // The successful connect first enables reconnecting; the offline account then turns it off
    // again before disconnecting.
    EXPECT_EQ(login.calls,
              (std::vector<std::string>{"EnableReconnect", "DisableReconnect", "Disconnect"}));
    ASSERT_EQ(login.logins.size(), 1u);
    EXPECT_TRUE(login.logins[0].reconnect);
    const std::vector<std::string> lines = traces.Lines();
    // Three lines are expected in all, and the order matters: the disconnect is traced before the
    // new login.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find("logged in as offline account, forcing disconnect"), std::string::npos);
    EXPECT_NE(lines[2].find("auto logging in alice on controller 0"), std::string::npos);
}

TEST_F(AccountLoginTest, FailedAutomaticStepsDisconnectInsteadOfTelling)
{
    struct Case
    {
        const char* name;
        bool loginFails;
        const char* trace;
    };
    const Case cases[] = {
        {"re-login", true, "OnLogin: Relogin failed for account alice, disconnecting"},
        {"re-selection", false, "OnSelectProfile: Reselect failed for profile alice"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case gets its own service, driver and account, because a failed step leaves the
        // account in a different state from the one the next case must start in.
        ScriptedLogin scripted;
        Net::AsyncJobDriver driver;
        AccountInternal subject(nullptr, &scripted, nullptr, &driver);
        subject.OnConnect(std::make_unique<Net::ConnectEvent>(true));
        subject.OnLogin(
            std::make_unique<Net::LoginEvent>(ScriptedLogin::Login(u"alice", Net::kLoginOnline)));
        subject.SelectProfile(0, u"alice");
        driver.Step(false);
        // Changed after the first login and selection have succeeded, so just the automatic repeat
        // fails. In the first case the login fails and selection is not reached; in the second the
        // login succeeds and selection fails.
        scripted.loginResult = c.loginFails ? Net::kLoginFailed : Net::kLoginOnline;
        scripted.selectSucceeds = false;
        scripted.calls.clear();

        AccountEvents heard;
        testsupport::TraceCapture traces(c.trace);
        Net::ConnectInfo info;
        info.reconnect = true;
        subject.OnConnect(std::make_unique<Net::ConnectEvent>(true, info));
        for (int pass = 0; pass < 4; ++pass)
        {
            driver.Step(false);
        }
        // The held connect event is dropped too: listeners hear nothing of a reconnect that could
        // not be completed.
        EXPECT_TRUE(heard.types.empty());
        EXPECT_EQ(traces.Count(), 1u);
        // EnableReconnect comes from the successful connect; the other two come from the failed
        // step, in that order.
        EXPECT_EQ(scripted.calls,
                  (std::vector<std::string>{"EnableReconnect", "DisableReconnect", "Disconnect"}));
    }
}

TEST_F(AccountLoginTest, ConnectWhileConnectedDoesNothingAndAFailureDropsTheHeldEvent)
{
    AccountEvents heard;
    account.OnConnect(std::make_unique<Net::ConnectEvent>(true));
    Net::ConnectInfo info;
    // Connect information can be read while a successful connect event is held, and the failure
    // further down takes it away.
    EXPECT_TRUE(account.GetConnectInfo(info));
    account.Connect();
    Net::AsyncJobDriver::JobList running;
    jobs.CollectJobs(running, nullptr);
    // An empty driver shows that Connect queued no second attempt.
    EXPECT_TRUE(running.empty());

    account.OnConnect(std::make_unique<Net::ConnectEvent>(false));
    EXPECT_FALSE(account.GetConnectInfo(info));
    EXPECT_EQ(heard.types,
              (std::vector<int32_t>{Net::kAccountEventConnect, Net::kAccountEventConnect}));
    // Both events have the same type, so the outcomes tell them apart: the success, then the
    // failure.
    EXPECT_EQ(heard.succeeded, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(login.calls, (std::vector<std::string>{"EnableReconnect", "DisableReconnect"}));
}

// The chat joins its channels again after a reconnect and leaves them at an offline logout.
TEST_F(AccountLoginTest, TheChatFollowsReconnectsAndOfflineLogouts)
{
    struct ChannelRequests : Net::ChatService
    {
        Net::OwnedJob JoinChannelByID(uint64_t channelID, uint8_t flag) override
        {
            calls.push_back("join " + std::to_string(channelID) + " " + std::to_string(flag));
            // No job is returned, so the join is not answered by itself; the test answers by
            // calling OnChannelJoined.
            return nullptr;
        }
        Net::OwnedJob LeaveChannel(uint64_t channelID) override
        {
            calls.push_back("leave " + std::to_string(channelID));
            return nullptr;
        }
        std::vector<std::string> calls;
    } service;
    Net::ChatInternal chat(Net::ChatLinks{&service, &jobs, &account, nullptr});
    account.LinkChat(&chat);
    // Two channels are known but the user is placed in channel 5 alone, so a later request for
    // channel 6 would show that the chat joins more than it had.
    chat.UpdateChannels({{5, 1, u"General", false, 0}, {6, 1, u"Trade", false, 0}});
    chat.OnChannelJoined(5, {{42, u"alice"}});
    LogInAlice();
    Net::ConnectInfo info;
    info.reconnect = true;
    account.OnConnect(std::make_unique<Net::ConnectEvent>(true, info));
    // The join is asked for during OnConnect, before the automatic login has run.
    EXPECT_EQ(service.calls, std::vector<std::string>{"join 5 1"});
    RunJobs();
    // Answers the repeated join, so the user is in channel 5 again when the logout comes.
    chat.OnChannelJoined(5, {{42, u"alice"}});
    // With the service not connected, Logout takes the offline path.
    login.connected = false;
    account.Logout(0);
    jobs.Step(false);
    EXPECT_EQ(service.calls, (std::vector<std::string>{"join 5 1", "leave 5"}));
}

TEST_F(AccountLoginTest, LogoutEmptiesBothRecordsAtOnce)
{
    LogInAlice();
    login.connected = false;  // an offline logout follows
    AccountEvents heard;
    account.Logout(0);
    // Both records are gone as soon as Logout returns, although its job has not run yet.
    EXPECT_FALSE(account.IsLoggedIn(0));
    EXPECT_FALSE(account.IsProfileSelected(0));
    // The logout still counts as running, for controller 0 alone, until the driver has processed
    // its job.
    EXPECT_TRUE(account.IsLoggingOut(0));
    EXPECT_FALSE(account.IsLoggingOut(1));
    jobs.Step(false);
    EXPECT_FALSE(account.IsLoggingOut(0));
    EXPECT_EQ(heard.types, std::vector<int32_t>{Net::kAccountEventLogout});
}

// An offline login selects among its own profiles, by the exact name.
TEST_F(AccountLoginTest, OfflineSelectionTakesTheExactName)
{
    struct Case
    {
        std::u16string asked;
        bool found;
        const char* trace;
    };
    const Case cases[] = {
        {u"alice", true, "Selecting profiles alice"},
        {u"Alice", false, "Selecting profiles "},
        {u"", false, "Selecting profiles "},
    };
    // A fresh account for each name keeps a successful selection from carrying over into the cases
    // that must fail.
    for (const Case& c : cases)
    {
        ScriptedLogin scripted;
        Net::AsyncJobDriver driver;
        AccountInternal subject(nullptr, &scripted, nullptr, &driver);
        subject.OnLogin(
            std::make_unique<Net::LoginEvent>(ScriptedLogin::Login(u"alice", Net::kLoginOffline)));
        AccountEvents heard;
        testsupport::TraceCapture traces("Selecting profiles");
        subject.SelectProfile(0, c.asked);
        // Even a name that matches nothing starts a selection; the failure is told later, as an
        // event, when the job runs.
        EXPECT_TRUE(subject.IsSelectingProfile(0));
        driver.Step(false);
        EXPECT_TRUE(scripted.selections.empty());  // not the login service's selection
        EXPECT_EQ(heard.types, std::vector<int32_t>{Net::kAccountEventSelectProfile});
        // For "Alice" the event is still sent, with 0 for failure, since the account's profile is
        // "alice" and the comparison respects case.
        EXPECT_EQ(heard.succeeded, std::vector<int32_t>{c.found ? 1 : 0});
        EXPECT_EQ(subject.IsProfileSelected(0), c.found);
        ASSERT_EQ(traces.Count(), 1u);
        // The trace shows the profile that was found and not the name asked for, so a miss ends
        // right after the space. The text before "Selecting" is cut off first.
        EXPECT_EQ(traces.Lines()[0].substr(traces.Lines()[0].find("Selecting")), c.trace);
    }
}

TEST_F(AccountLoginTest, AFailedLoginDropsThePreviousRecordBeforeItIsTold)
{
    LogInAlice();
    // Asks the account for its state from within the event, which shows what a listener would see
    // at that moment.
    struct Probe : Net::AccountListener
    {
        explicit Probe(AccountInternal& subject) : account(subject) {}
        void OnAccountEvent(const Net::AccountEvent& event) override
        {
            if (event.kindType == Net::kAccountEventLogin)
            {
                loggedInWhenTold = account.IsLoggedIn(0);
            }
        }
        AccountInternal& account;
        // Starts as true so that the check below also fails if no login event arrives.
        bool loggedInWhenTold = true;
    } probe(account);
    account.OnLogin(
        std::make_unique<Net::LoginEvent>(ScriptedLogin::Login(u"alice", Net::kLoginFailed)));
    EXPECT_FALSE(probe.loggedInWhenTold);
    EXPECT_FALSE(account.IsLoggedIn(0));

    // A failed selection likewise drops the profile record.
    account.OnSelectProfile(
        std::make_unique<Net::SelectProfileEvent>(false, Net::SelectedProfileInfo{0, 42, u"x"}));
    EXPECT_FALSE(account.IsProfileSelected(0));
}
}  // namespace
