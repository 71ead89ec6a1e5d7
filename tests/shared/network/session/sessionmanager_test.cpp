/*
 * Tests the session manager: registering sessions, keeping voice recipients, sending captured
 * voice on each pass, and running those passes on its own thread. The fixture installs a transport
 * factory and a network clock for the whole process, so managers talk over one simulated hub and
 * time moves only when a test advances the clock. Most tests call RunPass by hand every 20 ms and
 * look at the deliveries noted by a replacement voice sender; others use real sessions, the real
 * thread or the whole network manager. The voice object is created after its manager and has to
 * outlive it, so the order of teardown matters throughout.
 */
#include "shared/network/session/sessionmanagerimpl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/thread.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/serviceinterface.h"
#include "shared/network/core/sessionmanager.h"
#include "shared/network/internal/interfaces/voiceinternal.h"
#include "shared/network/session/session.h"
#include "shared/network/session/sessionfixture.h"
#include "shared/network/transport/transportfactory.h"
#include "support/hubtransport.h"
#include "support/tracecapture.h"

namespace
{
using Net::Session;
using Net::SessionManagerImpl;
using testsupport::HubTransport;

// Stands in for the platform's voice: hands out fixed captured data, keeps the list of talkers and
// records what it was asked.
class FakeVoiceService final : public Net::VoiceService
{
public:
    void CaptureVoice(std::vector<uint8_t>& out) override
    {
        ++captures;
        out = captured;
        // Runs on whichever thread is making the pass, which lets a test hold the manager in the
        // middle of one.
        if (onCapture)
        {
            onCapture();
        }
    }
    bool RegisterTalker(uint64_t userId) override
    {
        // Noted before the decision, so refused and repeated requests are visible as well.
        registered.push_back(userId);
        if (!accept || std::find(talkers.begin(), talkers.end(), userId) != talkers.end())
        {
            return false;
        }
        talkers.push_back(userId);
        return true;
    }
    // std::erase returns the number removed, so this is false for a user who was not a talker.
    bool UnregisterTalker(uint64_t userId) override { return std::erase(talkers, userId) != 0; }
    void GetTalkers(std::vector<uint64_t>& out) override { out = talkers; }
    bool IsSystemMuted(uint64_t userId) override { return userId == systemMuted; }

    std::vector<uint8_t> captured{1, 2, 3};
    bool accept = true;
    // Just one user can be muted at a time; the default 0 is an id that no test uses.
    uint64_t systemMuted = 0;
    int captures = 0;
    std::vector<uint64_t> registered;
    std::vector<uint64_t> talkers;
    std::function<void()> onCapture;
};

// Fills in only the two services these tests need. Both are borrowed, so they must stay alive as
// long as the voice object that uses them.
Net::VoiceInternal::Services VoiceOver(Net::VoiceService& service, Net::SessionManager& manager)
{
    Net::VoiceInternal::Services services;
    services.voice = &service;
    services.sessions = &manager;
    return services;
}

// One attempt to send voice to a recipient, stamped with the simulated time of its pass.
struct Delivery
{
    const Session* session = nullptr;
    uint16_t peerId = 0;
    uint64_t atMs = 0;
};

// Managers over the datagram hub on its virtual clock; passes are run by hand unless a test
// starts the thread. Voice goes to a recorder unless a test sends it through real sessions.
class SessionManagerTest : public ::testing::Test
{
protected:
    SessionManagerTest() : hub(clock, 11), netClock(clock)
    {
        Net::NetworkClock::Install(&netClock);
        // The arguments are ignored: each manager gets its own transport on the shared hub. The
        // factory refers to this fixture, so the destructor has to remove it.
        Net::SetTransportFactory(
            [this](Net::Transport::EventHandler*, const std::string&, Plat::RecursiveMutex*)
            { return std::make_unique<HubTransport>(hub); });
    }
    ~SessionManagerTest() override
    {
        Net::SetTransportFactory(nullptr);
        Net::NetworkClock::Install(nullptr);
    }

    // A manager without its thread whose voice is recorded.
    std::unique_ptr<SessionManagerImpl> MakeManager()
    {
        auto manager = std::make_unique<SessionManagerImpl>("none", false);
        // The two need each other, so the manager is built first and given its voice afterwards.
        // Assigning here destroys the voice object of an earlier manager, which therefore has to
        // be gone by now.
        voice = std::make_unique<Net::VoiceInternal>(VoiceOver(service, *manager));
        manager->SetVoice(voice.get(), &service);
        manager->SetVoiceSenderForTests(
            [this](Session& session, uint16_t peerId, const std::vector<uint8_t>&)
            {
                // Recorded before the answer is worked out, so attempts that are refused appear in
                // the list too.
                deliveries.push_back({&session, peerId, clock.NowMilliseconds()});
                const auto refused = refusing.find(&session);
                // Sessions accept unless the test has set them to true in refusing.
                return refused == refusing.end() || !refused->second;
            });
        return manager;
    }

    // Passes every 20 ms for `totalMs`.
    void Run(SessionManagerImpl& manager, uint64_t totalMs)
    {
        // A total that is not a multiple of 20 is rounded up to the next whole pass.
        for (uint64_t spent = 0; spent < totalMs; spent += 20)
        {
            // Time moves before the pass, so a delivery's stamp is the end of its 20 ms step.
            clock.Advance(20);
            manager.RunPass();
        }
    }

    // The deliveries of the next pass.
    std::vector<Delivery> Pass(SessionManagerImpl& manager)
    {
        // Drops what earlier passes recorded, so the result belongs to this pass alone.
        deliveries.clear();
        clock.Advance(20);
        manager.RunPass();
        return deliveries;
    }

    // Declared before the hub and the network clock, which are both built on it.
    SteamKit::VirtualDatagramClock clock;
    SteamKit::DatagramHub hub;
    testsupport::HubClock netClock;
    FakeVoiceService service;
    std::unique_ptr<Net::VoiceInternal> voice;
    std::vector<Delivery> deliveries;
    std::map<const Session*, bool> refusing;
};

// A new recipient is not sent voice right away. The delay is counted in whole seconds of the
// network clock, so its real length depends on where in a second the recipient was added.
TEST_F(SessionManagerTest, ANewRecipientHearsThisMachineAfterTwoToThreeSeconds)
{
    // Where in a whole second of the network clock the recipient is added.
    for (const uint64_t intoSecond : {0u, 1u, 500u, 980u})
    {
        auto manager = MakeManager();
        Session* session = manager->RegisterSession();
        ASSERT_NE(session, nullptr);
        // The start of the next whole second, even when the clock is exactly on one: 1340 and 1000
        // both give 2000. Adding 500 then starts the case at 2500.
        const uint64_t second = (clock.NowMilliseconds() / 1000 + 1) * 1000;
        clock.Advance(second + intoSecond - clock.NowMilliseconds());
        const uint64_t addedMs = clock.NowMilliseconds();
        manager->AddVoiceRecipient(session, 7, 2);
        deliveries.clear();
        Run(*manager, 4000);

        ASSERT_FALSE(deliveries.empty()) << intoSecond;
        const uint64_t waited = deliveries.front().atMs - addedMs;
        EXPECT_GT(waited, 2000u) << intoSecond;
        // Three seconds plus one pass of 20 ms, as a change is noticed only when a pass runs.
        EXPECT_LE(waited, 3020u) << intoSecond;
        EXPECT_EQ(deliveries.front().peerId, 2) << intoSecond;
        // Then every pass.
        EXPECT_EQ(deliveries.size(), (addedMs + 4000 - deliveries.front().atMs) / 20 + 1)
            << intoSecond;
        // Gone before the next round's MakeManager replaces the voice object it points to.
        manager.reset();
    }
}

// A user reachable through several records must not hear the same voice twice, so records are
// tried in the order added until one of them sends.
TEST_F(SessionManagerTest, EachUserHearsEachPassOnceThroughTheFirstRecordThatSends)
{
    struct Case
    {
        const char* name;
        bool firstRefuses;
        std::vector<std::pair<int, uint16_t>> expected;  // (session 1 or 2, peer) in order
    };
    const Case cases[] = {
        {"first session sends", false, {{1, 2}, {2, 4}}},
        {"first session refuses", true, {{1, 2}, {1, 5}, {2, 3}, {2, 4}}},
    };
    for (const Case& c : cases)
    {
        auto manager = MakeManager();
        Session* first = manager->RegisterSession();
        Session* second = manager->RegisterSession();
        // User 7 through both sessions (twice through the first), user 8 through the second.
        manager->AddVoiceRecipient(first, 7, 2);
        manager->AddVoiceRecipient(first, 7, 5);
        manager->AddVoiceRecipient(second, 7, 3);
        manager->AddVoiceRecipient(second, 8, 4);
        // Longer than the greatest delay of 3020 ms, so all records are being served by now.
        Run(*manager, 3100);
        // Set only after the warm-up, so that just the pass under test sees refusals.
        refusing[first] = c.firstRefuses;

        std::vector<std::pair<int, uint16_t>> got;
        for (const Delivery& delivery : Pass(*manager))
        {
            got.emplace_back(delivery.session == first ? 1 : 2, delivery.peerId);
        }
        EXPECT_EQ(got, c.expected) << c.name;
        refusing.clear();
        manager.reset();
    }
}

// Muting belongs to the user and not to a single record, so it has to reach existing records and
// carry over to any added later.
TEST_F(SessionManagerTest, MuteFlagsHoldForEveryRecordOfAUserAndPassToNewOnes)
{
    auto manager = MakeManager();
    Session* first = manager->RegisterSession();
    Session* second = manager->RegisterSession();
    manager->AddVoiceRecipient(first, 7, 2);
    Run(*manager, 3100);
    ASSERT_EQ(Pass(*manager).size(), 1u);

    // Through the voice object, as the player mutes.
    voice->SetMuted(7, Net::VoiceInterface::kPlayerMute, true);
    EXPECT_TRUE(Pass(*manager).empty());
    // A new record of the muted user is muted, and as warm as the user's last one.
    manager->AddVoiceRecipient(second, 7, 3);
    const auto records = manager->GetVoiceRecipients();
    ASSERT_EQ(records.size(), 2u);
    // The two flags are independent: enabled says whether the user is unmuted, active whether the
    // initial delay is over.
    EXPECT_FALSE(records[1].enabled);
    EXPECT_TRUE(records[1].active);
    // Removes the record that was originally muted; the remaining one must keep the user muted by
    // itself.
    manager->RemoveVoiceRecipient(7, first, 2);
    EXPECT_TRUE(Pass(*manager).empty());
    voice->SetMuted(7, Net::VoiceInterface::kPlayerMute, false);
    // Voice resumes on the very next pass, through the second session, without another delay.
    const auto heard = Pass(*manager);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_EQ(heard[0].session, second);

    // A user the platform mutes starts muted.
    service.systemMuted = 9;
    manager->AddVoiceRecipient(first, 9, 6);
    ASSERT_EQ(manager->GetVoiceRecipients().size(), 2u);
    EXPECT_FALSE(manager->GetVoiceRecipients()[1].enabled);
}

// The talker is shared by all records of a user, so it may be unregistered only when the last of
// them goes.
TEST_F(SessionManagerTest, RemovingTheLastRecordOfAUserUnregistersTheTalker)
{
    auto manager = MakeManager();
    Session* first = manager->RegisterSession();
    Session* second = manager->RegisterSession();
    manager->AddVoiceRecipient(first, 7, 2);
    manager->AddVoiceRecipient(second, 7, 3);
    // Registered once, for the first record of the user.
    EXPECT_EQ(service.registered, (std::vector<uint64_t>{7}));

    manager->RemoveVoiceRecipient(7, first, 2);
    // The record in the second session still holds user 7.
    EXPECT_TRUE(voice->IsRemoteTalker(7));
    manager->RemoveVoiceRecipient(7, second, 3);
    EXPECT_FALSE(voice->IsRemoteTalker(7));
    EXPECT_TRUE(manager->GetVoiceRecipients().empty());

    testsupport::TraceCapture traces("VoiceInternal::UnregisterRemoteTalker");
    // Removing a record that is already gone is harmless and leaves only a trace.
    manager->RemoveVoiceRecipient(7, second, 3);
    EXPECT_EQ(traces.Count("remote talker 7 doesn't exist, bailing"), 1u);

    // Unregistering a session takes its records along.
    manager->AddVoiceRecipient(second, 8, 4);
    ASSERT_TRUE(voice->IsRemoteTalker(8));
    manager->UnregisterSession(second);
    EXPECT_FALSE(voice->IsRemoteTalker(8));
    EXPECT_TRUE(manager->GetVoiceRecipients().empty());
    // The first session is still registered.
    EXPECT_EQ(manager->GetSessionCount(), 1u);
}

TEST_F(SessionManagerTest, RefusedRecipientsAddNothing)
{
    auto manager = MakeManager();
    Session* session = manager->RegisterSession();
    // Built directly on the manager's transport and never registered, so the manager does not know
    // it.
    auto other = std::make_unique<Session>(Net::SessionContext{manager->GetTransport()});
    testsupport::TraceCapture traces;

    manager->AddVoiceRecipient(session, 7, 2);
    // The same session, user and peer again: ignored with a trace, not stored twice.
    manager->AddVoiceRecipient(session, 7, 2);
    EXPECT_EQ(traces.Count("SessionManager::AddVoiceRecipient already have this recipient, "
                           "bailing"),
              1u);
    manager->AddVoiceRecipient(other.get(), 8, 3);
    EXPECT_EQ(traces.Count("Unknown session, wtf?"), 1u);
    // The platform refuses the talker: the record goes again.
    service.accept = false;
    manager->AddVoiceRecipient(session, 9, 4);
    // Only the first record of user 7 remains; the duplicate, the unknown session and the refused
    // talker have left nothing behind.
    EXPECT_EQ(manager->GetVoiceRecipients().size(), 1u);
    EXPECT_FALSE(voice->IsRemoteTalker(9));

    manager->UnregisterSession(other.get());
    manager->UnregisterSession(nullptr);
    // One line for the unknown session and one for null, which is treated the same way.
    EXPECT_EQ(traces.Count("Session was not registered"), 2u);
    EXPECT_EQ(manager->GetSessionCount(), 1u);
}

TEST_F(SessionManagerTest, VoiceIsFetchedOnlyForRecipientsAndGatedByTheTalkKey)
{
    auto manager = MakeManager();
    Session* session = manager->RegisterSession();
    Run(*manager, 200);
    // Passes without any recipient do not touch the voice service.
    EXPECT_EQ(service.captures, 0);

    manager->AddVoiceRecipient(session, 7, 2);
    Run(*manager, 3100);
    // One fetch in each of the 155 passes, including those during the initial delay when nothing
    // is sent yet.
    EXPECT_EQ(service.captures, 3100 / 20);

    struct Case
    {
        bool gated;
        bool held;
        size_t heard;
    };
    // Push-to-talk off sends in any case; with it on, voice goes out only while the key is held.
    for (const Case c : {Case{false, false, 1}, Case{true, false, 0}, Case{true, true, 1}})
    {
        voice->SetPushToTalk(c.gated);
        voice->SetTalkKeyDown(c.held);
        EXPECT_EQ(Pass(*manager).size(), c.heard) << c.gated << c.held;
    }
    // Nothing captured: nothing sent.
    voice->SetPushToTalk(false);
    // With push-to-talk off again, the empty capture is the only thing left that can stop the
    // sending.
    service.captured.clear();
    EXPECT_TRUE(Pass(*manager).empty());
}

// With no factory installed the manager gets no transport. It must still be usable: no sessions,
// no thread, and calls that do nothing.
TEST_F(SessionManagerTest, WithoutATransportThereAreNoSessionsAndNoThread)
{
    Net::SetTransportFactory(nullptr);
    testsupport::TraceCapture traces("SessionManager");
    SessionManagerImpl manager("none");
    EXPECT_EQ(manager.GetTransport(), nullptr);
    EXPECT_FALSE(manager.IsThreadRunning());
    EXPECT_EQ(manager.RegisterSession(), nullptr);
    EXPECT_EQ(traces.Count("no transport"), 2u);
    manager.RunPass();
    manager.NotifyTransportProfileChange();
    manager.SetTransportParameter(7);
    // The setting is remembered although there is no transport to pass it to.
    EXPECT_EQ(manager.GetTransportParameter(), 7);
}

TEST_F(SessionManagerTest, TheTransportTakesTheSettingAndSessionsLeftAreDestroyedFirst)
{
    auto manager = MakeManager();
    manager->SetTransportParameter(321);
    ASSERT_NE(manager->GetTransport(), nullptr);
    EXPECT_EQ(manager->GetTransport()->GetParameter(), 321);
    Session* session = manager->RegisterSession();
    // A session is reset with a reason before it is initialized, hosts or connects; the tests
    // below do the same.
    session->Reset(Net::SessionReason::Success());
    sessiontest::TestCallback callback;
    // Its broadcast listener holds a transport connection, closed as the session goes.
    ASSERT_TRUE(session->Initialize(&callback));
    testsupport::TraceCapture traces("SessionManager::~SessionManager");
    // The session is deliberately left registered, so the manager has to destroy it while its own
    // transport still exists.
    manager.reset();
    EXPECT_EQ(traces.Count("destroying 1 sessions still registered"), 1u);
}

// The program installs its platform once the network manager (and the match's session) exists:
// a session registered before hosts at its peer address all the same, and one that went on
// without a platform again cannot.
TEST_F(SessionManagerTest, APlatformInstalledLaterReachesTheSessionsRegistered)
{
    auto manager = MakeManager();
    Session* session = manager->RegisterSession();
    ASSERT_NE(session, nullptr);
    sessiontest::TestCallback callback;
    ASSERT_TRUE(session->Initialize(&callback));
    // Only the hub transport can tell its peer address and port, and the fixture's factory makes
    // no other kind.
    auto* transport = dynamic_cast<HubTransport*>(manager->GetTransport());
    ASSERT_NE(transport, nullptr);
    const std::string peer = transport->PeerText(Net::SessionPlatform::kChannelMatch);
    session->Reset(Net::SessionReason::Success());
    EXPECT_FALSE(session->Host(peer, 7, {'h'})) << "no platform to know the peer address";
    // Declared after the manager and thus destroyed before it, so it also has to be uninstalled
    // before the test ends.
    testsupport::FakeSessionPlatform platform(transport->GetPort());
    manager->SetSessionPlatform(&platform);
    // The attempt that failed is reset away, so the platform is the only difference between the
    // calls to Host.
    session->Reset(Net::SessionReason::Success());
    EXPECT_TRUE(session->Host(peer, 7, {'h'}));
    manager->SetSessionPlatform(nullptr);
    session->Reset(Net::SessionReason::Success());
    EXPECT_FALSE(session->Host(peer, 7, {'h'}));
}

// Voice through real sessions: a host and a joiner on the local network, each with its own
// manager; the host's player is heard at the joiner.
TEST_F(SessionManagerTest, VoiceReachesTheJoinersSession)
{
    auto hostManager = std::make_unique<SessionManagerImpl>("none", false);
    auto joinerManager = std::make_unique<SessionManagerImpl>("none", false);
    Net::VoiceInternal hostVoice(VoiceOver(service, *hostManager));
    // Only the host's manager gets a voice object, as the joiner only listens.
    hostManager->SetVoice(&hostVoice, &service);
    sessiontest::TestCallback callback;
    Session* host = hostManager->RegisterSession();
    Session* joiner = joinerManager->RegisterSession();
    for (Session* session : {host, joiner})
    {
        session->Reset(Net::SessionReason::Success());
        ASSERT_TRUE(session->Initialize(&callback));
    }
    const std::string hostAddress =
        static_cast<HubTransport*>(hostManager->GetTransport())->LanText();
    ASSERT_TRUE(host->Host(hostAddress, 0, {'h'}));

    std::vector<Net::SessionEventPtr> atJoiner;
    // 0 means that no voice has arrived yet; just the first arrival is kept.
    uint64_t firstVoiceMs = 0;
    const auto pass = [&]
    {
        clock.Advance(20);
        hostManager->RunPass();
        joinerManager->RunPass();
        // The host's events are of no interest and are taken out only to empty its queue.
        while (host->GetEvent())
        {
        }
        while (Net::SessionEventPtr event = joiner->GetEvent())
        {
            if (event->GetType() == Net::SessionEvent::kGameVoiceReceived && firstVoiceMs == 0)
            {
                firstVoiceMs = clock.NowMilliseconds();
            }
            atJoiner.push_back(std::move(event));
        }
    };
    // Lets the host take up its session before the joiner knocks.
    pass();
    ASSERT_TRUE(joiner->Connect(hostAddress, 0, {'j'}));
    // Up to 500 passes, which is 10 seconds of simulated time; the local peer id stays 0 until the
    // host has assigned one.
    for (int i = 0; i < 500 && joiner->GetLocalPeerId() == 0; ++i)
    {
        pass();
    }
    ASSERT_EQ(joiner->GetLocalPeerId(), 2);

    const uint64_t addedMs = clock.NowMilliseconds();
    hostManager->AddVoiceRecipient(host, 42, joiner->GetLocalPeerId());
    // 200 passes cover 4 seconds, past the longest initial delay.
    for (int i = 0; i < 200; ++i)
    {
        pass();
    }
    ASSERT_NE(firstVoiceMs, 0u);
    EXPECT_GT(firstVoiceMs - addedMs, 2000u);
    // Wider than the 3020 ms used for the recorder, to leave room for the trip between the two
    // transports.
    EXPECT_LE(firstVoiceMs - addedMs, 3100u);
    const Net::GameVoiceReceivedEvent* heard = nullptr;
    for (const auto& event : atJoiner)
    {
        if (event->GetType() == Net::SessionEvent::kGameVoiceReceived)
        {
            // Ends up at the last voice event, which atJoiner still owns, so the list is cleared
            // only after the checks.
            heard = static_cast<const Net::GameVoiceReceivedEvent*>(event.get());
        }
    }
    ASSERT_NE(heard, nullptr);
    EXPECT_EQ(heard->data, service.captured);
    EXPECT_EQ(heard->sender.id, 1);
    atJoiner.clear();
    joinerManager.reset();
    // Destroyed by hand because hostVoice is declared later and would otherwise go first, leaving
    // the manager with a dangling pointer.
    hostManager.reset();
}

// The network thread itself: it runs the passes under its name, and the manager can be
// destroyed while a pass is in progress.
TEST_F(SessionManagerTest, TheThreadRunsThePassesAndStopsMidPassWithoutDeadlock)
{
    testsupport::TraceCapture traces("Net::ThreadFunction");
    auto manager = std::make_unique<SessionManagerImpl>("none", true);
    ASSERT_TRUE(manager->IsThreadRunning());
    Net::VoiceInternal threadVoice(VoiceOver(service, *manager));

    std::mutex mutex;
    std::condition_variable changed;
    bool inPass = false;
    bool release = false;
    std::string threadName;
    // Set before the voice is handed to the manager, so the network thread finds it in place on
    // its first capture.
    service.onCapture = [&]
    {
        std::unique_lock lock(mutex);
        threadName = Plat::GetThreadName();
        inPass = true;
        changed.notify_all();
        // Held here (a pass in progress) until the test lets go; the limit only guards a
        // broken test from hanging.
        changed.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    };
    manager->SetVoice(&threadVoice, &service);
    Session* session = manager->RegisterSession();
    manager->AddVoiceRecipient(session, 7, 2);
    {
        std::unique_lock lock(mutex);
        // From here on the network thread is known to be inside a pass.
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return inPass; }));
    }
    EXPECT_EQ(threadName, SessionManagerImpl::kThreadName);

    bool destroyed = false;
    // Destruction has to wait for the pass to end, and the pass ends only when this test releases
    // it, so the two must happen on different threads.
    std::thread destroyer(
        [&]
        {
            manager.reset();
            // Locked only after the reset: the capture callback needs this mutex to finish, and
            // holding it during the reset would block both threads.
            std::lock_guard lock(mutex);
            destroyed = true;
            changed.notify_all();
        });
    {
        std::lock_guard lock(mutex);
        // Stays true, so any later pass goes straight through the callback.
        release = true;
        changed.notify_all();
    }
    {
        std::unique_lock lock(mutex);
        EXPECT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return destroyed; }));
    }
    destroyer.join();
    // Entered and left exactly once, which shows that the thread ended by returning.
    EXPECT_EQ(traces.Count("Entering network thread function..."), 1u);
    EXPECT_EQ(traces.Count("Returning from the network thread function..."), 1u);
}

// The network manager builds the installed session manager and tears it down with its thread.
TEST_F(SessionManagerTest, TheNetworkManagerBuildsTheInstalledManager)
{
    testsupport::TraceCapture traces("Net::ThreadFunction");
    // Has to be installed before the network manager is created, as that is when the session
    // manager is built.
    Net::SetSessionManagerFactory(&SessionManagerImpl::Create);
    // The option reaches the session manager by way of the network manager and shows up as its
    // transport log.
    const char* const arguments[] = {"afl2", "-transportlog", "net.log"};
    ASSERT_NE(Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 3, arguments),
              nullptr);
    Net::NetworkManagerInternal& network = *Net::NetworkManagerInternal::Get();
    auto* manager = dynamic_cast<SessionManagerImpl*>(network.GetSessionManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetTransportLog(), "net.log");
    EXPECT_TRUE(manager->IsThreadRunning());
    // Set on the network manager and read back from the transport, so it has passed through the
    // session manager.
    network.SetTransportParameter(5);
    EXPECT_EQ(manager->GetTransport()->GetParameter(), 5);
    Session* session = manager->RegisterSession();
    ASSERT_NE(session, nullptr);
    // The plain service set's voice service accepts no talker, so no record stays.
    manager->AddVoiceRecipient(session, 7, 2);
    EXPECT_TRUE(manager->GetVoiceRecipients().empty());
    manager->UnregisterSession(session);

    // The thread is stopped here, so its closing trace can be counted only after this call.
    Net::NetworkManager::Destroy();
    // The factory is a process-wide setting and would otherwise carry over into other tests.
    Net::SetSessionManagerFactory(nullptr);
    EXPECT_EQ(traces.Count("Returning from the network thread function..."), 1u);
}
}  // namespace
