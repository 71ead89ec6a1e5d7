/*
 * Tests the one NetworkManager of the process from Create through Update to Destroy. Create builds
 * the stores, drivers and services in a fixed order, Update steps the jobs on the drivers, and
 * Destroy takes the objects down again. The tests use the public interface and reach the parts
 * inside through NetworkManagerInternal::Get, which is good only between Create and Destroy. The
 * manager, the installed clock and the allocation limit are process-wide, so the fixture puts them
 * back after each test.
 */
#include "shared/network/core/networkmanagerinternal.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "shared/network/core/asyncjobdriver.h"
#include "shared/network/core/callmanager.h"
#include "shared/network/core/fileaccessor.h"
#include "shared/network/core/networkclock.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "support/tracecapture.h"

namespace
{
// Tells the test when it is destroyed.
class WatchedAccessor : public Net::StandardFileAccessor
{
public:
    explicit WatchedAccessor(bool& destroyed) : m_destroyed(destroyed) {}
    ~WatchedAccessor() override { m_destroyed = true; }

private:
    // Refers to a flag in the test, which has to outlive the accessor because the destructor
    // writes to it.
    bool& m_destroyed;
};

// Stands still until a test moves `now`, so that durations and frame deltas come out exact.
class ManualClock : public Net::NetworkClock
{
public:
    uint32_t GetTimeMilliseconds() override { return now; }
    uint32_t now = 1000;
};

// A job that counts its steps and answers the same state every time.
class SteadyJob : public Net::AsyncJob
{
public:
    // The count goes to a variable of the test, which can read it without keeping a pointer to the
    // job.
    SteadyJob(const char* name, Net::JobState answer, int& steps)
        : AsyncJob(name), m_answer(answer), m_steps(steps)
    {
    }
    Net::JobState Process() override
    {
        ++m_steps;
        return m_answer;
    }

private:
    Net::JobState m_answer;
    int& m_steps;
};

// A call that stays in progress from the given start, so its age depends on the clock alone.
class TimedCall : public Net::ServerCall
{
public:
    TimedCall(const char* name, uint32_t start) : ServerCall(name, start) {}
    bool IsInProgress() const override { return true; }
    void Terminate() override {}
};

// Passes the words as a C argument list, and a null pointer with count 0 when there are none.
// Create answers null while a manager exists, so each use needs a Destroy before the next.
Net::NetworkManager* CreateManager(const std::vector<const char*>& arguments = {})
{
    return Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr,
                                       static_cast<int>(arguments.size()),
                                       arguments.empty() ? nullptr : arguments.data());
}

class NetworkManagerTest : public ::testing::Test
{
protected:
    // This is in the destructor so that it also runs after an ASSERT has ended the test body
    // early. Destroy does nothing when the test has already destroyed its manager.
    ~NetworkManagerTest() override
    {
        Net::NetworkManager::Destroy();
        // A negative count lifts the limit, so the next test's manager is built in full.
        Net::NetworkManagerInternal::FailBuildAllocationsAfterForTests(-1);
        Net::NetworkClock::Install(nullptr);
    }
};

TEST_F(NetworkManagerTest, OneManagerFromCreateToDestroy)
{
    EXPECT_EQ(Net::NetworkManager::Get(), nullptr);
    Net::NetworkManager* manager = CreateManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(Net::NetworkManager::Get(), manager);

    // The refused Create has already taken the accessor by value, so it must be destroyed with the
    // call, and the first manager must stay in place.
    bool secondDestroyed = false;
    EXPECT_EQ(
        Net::NetworkManager::Create("AFL2", u"", 19, u"",
                                    std::make_unique<WatchedAccessor>(secondDestroyed), 0, nullptr),
        nullptr);
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(Net::NetworkManager::Get(), manager);

    // The old entry shows that the list is replaced, not added to.
    std::vector<std::string> names{"stale"};
    manager->GetRunningJobNames(names);
    EXPECT_TRUE(names.empty());

    // The longest server call comes from the service set's call manager.
    ManualClock clock;
    Net::NetworkClock::Install(&clock);
    // The call starts at 1000 and the clock moves to 1750, so the manager must report 750 ms.
    TimedCall call("GetNewsAsync", clock.now);
    Net::CallManager& calls =
        *Net::NetworkManagerInternal::Get()->GetServiceSet()->GetCallManager();
    calls.AddCall(&call);
    clock.now += 750;
    std::string name;
    uint32_t milliseconds = 0;
    manager->GetLongestServerCall(name, milliseconds);
    EXPECT_EQ(name, "GetNewsAsync");
    EXPECT_EQ(milliseconds, 750u);
    // The call lives on the stack while the call manager holds its address. It has to be taken off
    // before Destroy, which terminates the calls still listed.
    calls.RemoveCall(&call);

    Net::NetworkManager::Destroy();
    EXPECT_EQ(Net::NetworkManager::Get(), nullptr);
    Net::NetworkManager::Destroy();  // nothing left to destroy
    EXPECT_EQ(Net::NetworkManager::Get(), nullptr);
}

TEST_F(NetworkManagerTest, TheCommandLineGivesTheTransportLogAndTheSessionThread)
{
    struct Case
    {
        std::vector<const char*> arguments;
        std::string transportLog;
        bool sessionThread;
    };
    const Case cases[] = {
        {{"afl2", "-transportlog"}, "", true},
        {{"afl2", "-transportlog", "-nosessionthread"}, "", false},
        {{"afl2"}, "none", true},
        {{}, "none", true},
        {{"afl2", "-transportlog", "net.log", "-transportlog", "late.log"}, "late.log", true},
        // The plain word is the option's value, never an option of its own.
        {{"afl2", "-nosessionthread", "-transportlog"}, "", false},
        {{"afl2", "-nosessionthread", "word", "-transportlog", "x"}, "x", false},
        {{"-TransportLog", "x"}, "none", true},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(CreateManager(c.arguments), nullptr);
        const Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
        ASSERT_NE(manager->GetSessionManager(), nullptr);
        EXPECT_EQ(manager->GetSessionManager()->GetTransportLog(), c.transportLog)
            << c.arguments.size();
        EXPECT_EQ(manager->SessionThreadEnabled(), c.sessionThread) << c.arguments.size();
        // Without this the next case's Create would answer null.
        Net::NetworkManager::Destroy();
    }
}

// Time beyond the bound is dropped, not carried over: a frame of 10000 ms counts as 2500, and the
// 100 ms frame after it as 100 again.
TEST_F(NetworkManagerTest, TheFrameDeltaIsClampedTo2500)
{
    ManualClock clock;
    // Installed before Create, so that the manager's first reading already comes from this clock
    // and the first step, with no advance, gives 0.
    Net::NetworkClock::Install(&clock);
    ASSERT_NE(CreateManager(), nullptr);
    Net::NetworkManagerInternal& manager = *Net::NetworkManagerInternal::Get();
    struct Step
    {
        uint32_t advance;
        uint32_t delta;
    };
    for (const Step step : {Step{0, 0}, Step{10000, 2500}, Step{100, 100}, Step{2501, 2500}})
    {
        clock.now += step.advance;
        manager.Update();
        EXPECT_EQ(manager.GetFrameDelta(), step.delta) << step.advance;
    }
}

// Objects go in the reverse of the order they were built in, so that later ones can lean on
// earlier ones until the end. The service set is the exception: it is built fifth, before the
// account, but deleted last, after the datastore. An object added to the build needs its line in
// both lists.
TEST_F(NetworkManagerTest, BuildAndTeardownRunInOrder)
{
    // With `true` the captured lines come without the prefix, as the expected texts show.
    testsupport::TraceCapture trace("NET -- NetworkManager: ", true);
    ASSERT_NE(CreateManager(), nullptr);
    const std::vector<std::string> built = {
        "built datastore",
        "built job driver",
        "built cache driver",
        "built service driver",
        "built service set",
        "built account",
        "built news",
        "built chat",
        "built relationship",
        "built leaderboard",
        "built achievement",
        "built advertisement",
        "built message",
        "built stats",
        "built account management",
        "built invitation",
        "built download",
        "built session manager",
        "built match",
        "built automatch",
        "built party",
        "built quick match",
        "built voice",
        "registered the service objects' jobs",
        "built (17 service slots, 3 job drivers, pool CombinedNetworkMemoryPool), offline",
    };
    EXPECT_EQ(trace.Lines(), built);

    // Every long-lived object steps on the service driver, the account's login service first.
    Net::NetworkManagerInternal& manager = *Net::NetworkManagerInternal::Get();
    // The driver's order is not the build order: the jobs are registered in a step of their own
    // after everything is built, which puts the invitation, leaderboard and achievement objects
    // behind the voice object.
    Net::AsyncJobDriver::JobList services;
    manager.GetServiceDriver()->CollectJobs(services, nullptr);
    std::vector<std::string> names;
    for (const auto& entry : services)
    {
        names.push_back(entry.job->GetName());
    }
    EXPECT_EQ(names,
              (std::vector<std::string>{"LoginService", "AccountInternal", "AdvertisementInternal",
                                        "MatchInternal", "AutomatchInternal", "PartyInternal",
                                        "QuickMatchInternal", "VoiceInternal", "InvitationInternal",
                                        "LeaderboardInternal", "AchievementInternal"}));
    // The stepped caches run on the cache driver; the account and automatch caches do not.
    Net::AsyncJobDriver::JobList caches;
    manager.GetCacheDriver()->CollectJobs(caches, nullptr);
    names.clear();
    for (const auto& entry : caches)
    {
        names.push_back(entry.job->GetName());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"TipsCache", "NewsCache", "OnlineStatsCache",
                                               "ChatChannelCache", "RelationshipCache",
                                               "AdvertisementCache", "PingCache"}));

    // Started only now, so it holds the lines of the teardown and none of the build.
    testsupport::TraceCapture teardown("NET -- NetworkManager: ", true);
    // Destroy ends the server calls exactly once, even when none is running.
    testsupport::TraceCapture calls("CallManager - terminating all server calls");
    Net::NetworkManager::Destroy();
    const std::vector<std::string> deleted = {
        "deleted voice",          "deleted quick match",  "deleted party",
        "deleted automatch",      "deleted match",        "deleted session manager",
        "deleted download",       "deleted invitation",   "deleted account management",
        "deleted stats",          "deleted message",      "deleted advertisement",
        "deleted achievement",    "deleted leaderboard",  "deleted relationship",
        "deleted chat",           "deleted news",         "deleted account",
        "deleted service driver", "deleted cache driver", "deleted job driver",
        "deleted datastore",      "deleted service set",  "torn down",
    };
    EXPECT_EQ(teardown.Lines(), deleted);
    EXPECT_EQ(calls.Count("(0 in progress)"), 1u);
}

// A job that asks to run again from every step does not hold Update: the ready loop stops
// after its bound, names the job, and the job runs again next frame.
TEST_F(NetworkManagerTest, TheReadyLoopIsBounded)
{
    ASSERT_NE(CreateManager(), nullptr);
    Net::NetworkManagerInternal& manager = *Net::NetworkManagerInternal::Get();
    int eager = 0;
    int patient = 0;
    // PatientAsync answers waiting, so it takes only the frame's one step over all jobs. The ready
    // passes that follow step EagerAsync alone.
    manager.GetJobDriver()->AddJob(new SteadyJob("EagerAsync", Net::kJobReady, eager));
    manager.GetJobDriver()->AddJob(new SteadyJob("PatientAsync", Net::kJobWaiting, patient));
    testsupport::TraceCapture trace("NetworkManager::Update - ");
    manager.Update();
    // One step over every job, then one per ready pass.
    EXPECT_EQ(eager, 1 + Net::NetworkManagerInternal::kMaxReadyPasses);
    EXPECT_EQ(patient, 1);
    EXPECT_EQ(trace.Lines(),
              std::vector<std::string>{"NetworkManager::Update - job EagerAsync still asks to run "
                                       "after 64 passes, next frame"});
    // The bound starts afresh each frame: 1 + 64 steps again, 130 in all, while the waiting job
    // gets its second.
    manager.Update();
    EXPECT_EQ(eager, 2 * (1 + Net::NetworkManagerInternal::kMaxReadyPasses));
    EXPECT_EQ(patient, 2);

    std::vector<std::string> names;
    manager.GetRunningJobNames(names);
    EXPECT_EQ(names, (std::vector<std::string>{"EagerAsync", "PatientAsync"}));
}

// An allocation the pool refuses leaves its member null: the accessors answer null and the
// manager still updates and tears down.
TEST_F(NetworkManagerTest, RefusedAllocationsLeaveMembersNull)
{
    // `allowed` is the number of pool allocations that succeed before the rest are refused. The
    // datastore and the three drivers use up four, and the account is the fifth. The service set
    // comes between them in the build but does not count, as it is not taken from the pool.
    struct Case
    {
        int32_t allowed;
        bool datastore;
        bool drivers;
        bool account;
    };
    for (const Case& c :
         {Case{0, false, false, false}, Case{4, true, true, false}, Case{5, true, true, true}})
    {
        Net::NetworkManagerInternal::FailBuildAllocationsAfterForTests(c.allowed);
        bool accessorDestroyed = false;
        Net::NetworkManager* manager = Net::NetworkManager::Create(
            "AFL2", u"", 19, u"", std::make_unique<WatchedAccessor>(accessorDestroyed), 0, nullptr);
        // Lifted straight after Create, so that only the build is starved and not the Update
        // below.
        Net::NetworkManagerInternal::FailBuildAllocationsAfterForTests(-1);
        // Even with no pool allocation allowed there is a manager: a refused part does not make
        // Create fail.
        ASSERT_NE(manager, nullptr);
        const Net::NetworkManagerInternal& internal = *Net::NetworkManagerInternal::Get();
        EXPECT_EQ(internal.GetDatastore() != nullptr, c.datastore) << c.allowed;
        // The datastore owns the accessor it took; one it did not take is gone already.
        EXPECT_EQ(accessorDestroyed, !c.datastore) << c.allowed;
        EXPECT_EQ(internal.GetJobDriver() != nullptr, c.drivers) << c.allowed;
        EXPECT_EQ(manager->GetAccountInterface() != nullptr, c.account) << c.allowed;
        // Voice, match and message are built after the account, so even the largest limit, five,
        // is spent before their turn.
        EXPECT_EQ(manager->GetVoiceInterface(), nullptr) << c.allowed;
        EXPECT_EQ(manager->GetMatchInterface(), nullptr) << c.allowed;
        EXPECT_EQ(manager->GetMessageInterface(), nullptr) << c.allowed;
        EXPECT_NE(internal.GetServiceSet(), nullptr);  // from the general heap
        // With a limit of 0 there are no drivers at all, so this step has to pass over null
        // members.
        manager->Update();
        manager->SetTransportParameter(7);
        std::vector<std::string> names;
        manager->GetRunningJobNames(names);
        EXPECT_TRUE(names.empty());
        Net::NetworkManager::Destroy();
        // By now the accessor is gone in each case: with the datastore that owned it, or already
        // during Create.
        EXPECT_TRUE(accessorDestroyed);
    }
}
}  // namespace
