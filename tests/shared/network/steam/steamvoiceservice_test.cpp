/*
 * Exercises the Steam voice service against a fake Steam user, a hand-driven capture clock and a
 * listener that keeps what it hears. Talkers are registered to start recording, time is moved on
 * by hand, captured or freshly encoded packets are submitted, and the resulting events are
 * compared with what is expected. Two clocks are at work: the kit's decides how much voice there
 * is to capture, while the fixture's decides when talking has timed out. The last test goes
 * through the network manager instead, to see a command-line switch reach the service.
 */
#include "shared/network/steam/steamvoiceservice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include "kits/steam/steamclient.h"
#include "kits/steam/steamvoice.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/networkmanagerinternal.h"
#include "shared/network/core/voiceevents.h"
#include "shared/network/internal/interfaces/serviceinterfaces.h"
#include "shared/network/internal/interfaces/voiceinternal.h"
#include "shared/network/steam/steamservice.h"
#include "steamfakes.h"
#include "support/tracecapture.h"

namespace
{
// Counts the recording calls and answers the rest as the client does.
class RecordingUser final : public steamtest::FakeUser
{
public:
    void StartVoiceRecording() override
    {
        ++starts;
        FakeUser::StartVoiceRecording();
    }
    void StopVoiceRecording() override
    {
        ++stops;
        FakeUser::StopVoiceRecording();
    }
    int starts = 0;
    int stops = 0;
};

// Installs itself as the kit's clock for as long as it lives and takes itself out on destruction,
// so no dangling pointer stays behind. Copying is deleted because a copy's destructor would also
// clear the clock, while the first object still expects to be in use. Time stands still unless a
// test changes ms.
class KitClock final : public SteamKit::Clock
{
public:
    KitClock() { SteamKit::SetClockForTesting(this); }
    ~KitClock() override { SteamKit::SetClockForTesting(nullptr); }
    KitClock(const KitClock&) = delete;
    KitClock& operator=(const KitClock&) = delete;
    int64_t NowMs() override { return ms; }
    int64_t ms = 50'000;
};

// Mutes whom it is told; the rest of the voice logic is not asked.
class MutingLogic final : public Net::VoiceInterface
{
public:
    void Initialise() override {}
    void Shutdown() override {}
    int32_t GetTalkerState(uint64_t) override { return kTalkerHasVoice; }
    bool IsTalking(uint64_t) override { return false; }
    bool HasVoice(uint64_t) override { return true; }
    int32_t GetMuteState(uint64_t userID) const override
    {
        return userID == muted ? kPlayerMute : kNotMuted;
    }
    void SetMuted(uint64_t, int32_t, bool) override {}
    void SetPushToTalk(bool) override {}
    bool IsPushToTalk() const override { return false; }
    void SetTalkKeyDown(bool) override {}
    bool IsTalkKeyDown() const override { return false; }
    // Holds one ID at a time. No test submits voice for user 0, so the default mutes nobody.
    uint64_t muted = 0;
};

// Flattens both event kinds into one record, so a test can check order and content in a single
// vector. The samples are copied into the record and can be read after the callback has returned.
// Events of other kinds are skipped.
class VoiceLog final : public Net::VoiceChatListener
{
public:
    struct Heard
    {
        int32_t type;
        bool succeeded;
        uint64_t userId;
        uint32_t sampleRate;
        std::vector<int16_t> pcm;
    };
    void OnVoiceChatEvent(const Net::VoiceChatEvent& event) override
    {
        if (const auto* received = Net::EventAs<Net::VoiceReceivedEvent>(event))
        {
            heard.push_back({event.kindType, event.succeeded != 0, received->userId,
                             received->sampleRate, received->pcm});
        }
        else if (const auto* left = Net::EventAs<Net::VoicePlayerLeftEvent>(event))
        {
            // A departure carries no voice, so its rate is 0 and its samples are empty.
            heard.push_back({event.kindType, event.succeeded != 0, left->userId, 0, {}});
        }
    }
    std::vector<Heard> heard;
};

// Encodes a ramp that climbs from 0 to 7800 in steps of 200 and restarts every 40 samples: loud
// enough to be recognised after decoding, and well inside int16_t. The check is an EXPECT because
// a gtest ASSERT returns void and cannot be used in a function that returns a value.
std::vector<uint8_t> PacketOf(size_t samples)
{
    std::vector<int16_t> pcm(samples);
    for (size_t i = 0; i < samples; ++i)
    {
        pcm[i] = static_cast<int16_t>((i % 40) * 200);
    }
    std::vector<uint8_t> packet;
    EXPECT_TRUE(SteamKit::EncodeVoicePacket(pcm.data(), pcm.size(), packet));
    return packet;
}

class SteamVoiceServiceTest : public steamtest::SteamFixture
{
protected:
    void SetUp() override
    {
        SteamFixture::SetUp();
        // Comes after the base SetUp, so the counting user is the one in place when the test body
        // runs.
        SteamKit::SetUserForTesting(&recorder);
        SteamKit::ResetOfflineFriends();
        service.SetVoiceLogic(&logic);
    }

    RecordingUser recorder;
    KitClock kitClock;
    MutingLogic logic;
    VoiceLog log;
    // Declared last and therefore destroyed first, while the user, clock, logic and listener it
    // works with still exist.
    Net::SteamVoiceService service;
};

// Recording follows the number of distinct talkers: it starts when the count goes from 0 to 1 and
// stops when it returns to 0. A duplicate registration returns false and changes nothing, so
// removing 7 once is enough although it was registered twice.
TEST_F(SteamVoiceServiceTest, RecordingRunsFromTheFirstTalkerToTheLast)
{
    EXPECT_TRUE(service.RegisterTalker(7));
    EXPECT_TRUE(service.RegisterTalker(8));
    EXPECT_FALSE(service.RegisterTalker(7));
    EXPECT_EQ(recorder.starts, 1);
    std::vector<uint64_t> talkers;
    service.GetTalkers(talkers);
    EXPECT_EQ(talkers, (std::vector<uint64_t>{7, 8}));

    EXPECT_TRUE(service.UnregisterTalker(7));
    EXPECT_EQ(recorder.stops, 0);
    EXPECT_FALSE(service.UnregisterTalker(7));
    EXPECT_TRUE(service.UnregisterTalker(8));
    EXPECT_EQ(recorder.stops, 1);
    // The last one also tells Steam the player is silent; each leaves with an event.
    EXPECT_EQ(SteamKit::GetInGameVoiceSpeakingCount(), 1);
    EXPECT_FALSE(SteamKit::GetLastInGameVoiceSpeaking().speaking);
    EXPECT_EQ(SteamKit::GetLastInGameVoiceSpeaking().steamID, recorder.id.ToUint64());
    // Three removals give two events, since the repeated one for 7 was refused.
    ASSERT_EQ(log.heard.size(), 2u);
    EXPECT_EQ(log.heard[0].type, Net::VoicePlayerLeftEvent::kType);
    EXPECT_EQ(log.heard[0].userId, 7u);
    EXPECT_EQ(log.heard[1].userId, 8u);

    // A new first talker starts it again.
    EXPECT_TRUE(service.RegisterTalker(9));
    EXPECT_EQ(recorder.starts, 2);
}

TEST_F(SteamVoiceServiceTest, CapturedVoiceMakesThePlayerTalkFor500Ms)
{
    std::vector<uint8_t> voice{0xaa};
    service.CaptureVoice(voice);  // not recording: left as it was
    EXPECT_EQ(voice, (std::vector<uint8_t>{0xaa}));

    ASSERT_TRUE(service.RegisterTalker(9));
    // Voice to capture builds up with the kit's clock; these 60 ms become the three frames counted
    // at the end of the test.
    kitClock.ms += 60;
    service.CaptureVoice(voice);
    ASSERT_GT(voice.size(), 1u);
    EXPECT_EQ(voice[0], SteamKit::kVoicePacketVersion);
    const uint64_t local = recorder.id.ToUint64();
    EXPECT_TRUE(service.IsTalking(local));
    // Being registered is not talking: the capture marks the local user, not the remote talker.
    EXPECT_FALSE(service.IsTalking(9));

    // Nothing new: the array stays, the talking goes on until the silence lasts 500 ms.
    const std::vector<uint8_t> kept = voice;
    service.CaptureVoice(voice);
    EXPECT_EQ(voice, kept);
    struct Case
    {
        uint32_t silentMs;
        bool talking;
    };
    // The fixture's clock has not moved since the capture, so this is the moment the silence is
    // measured from. The cases sit on both sides of the limit: 499 ms still talks, 500 ms does
    // not.
    const uint32_t capturedAt = clock.milliseconds;
    for (const Case c : {Case{0, true}, Case{499, true}, Case{500, false}})
    {
        clock.milliseconds = capturedAt + c.silentMs;
        service.UpdateTalking();
        EXPECT_EQ(service.IsTalking(local), c.talking) << c.silentMs;
    }

    // The captured packet decodes to its 60 ms of tone at the sender's machine.
    service.SubmitVoiceForPlayer(9, kept);
    ASSERT_EQ(log.heard.size(), 1u);
    const VoiceLog::Heard& heard = log.heard[0];
    EXPECT_EQ(heard.type, Net::VoiceReceivedEvent::kType);
    EXPECT_TRUE(heard.succeeded);
    EXPECT_EQ(heard.userId, 9u);
    EXPECT_EQ(heard.sampleRate, SteamKit::kVoiceSampleRate);
    EXPECT_EQ(heard.pcm.size(), 3 * SteamKit::kVoiceFrameSamples);
    // Compares magnitudes, so a negative peak counts too. The test asks only that an audible
    // signal survives, not that each sample comes back exactly.
    const auto loudest =
        std::max_element(heard.pcm.begin(), heard.pcm.end(),
                         [](int16_t a, int16_t b) { return std::abs(a) < std::abs(b); });
    EXPECT_GT(std::abs(*loudest), 1000);
}

// Neither user is registered as a talker, yet 10 is heard: delivery depends on the mute state, not
// on registration. A muted user gets no event at all, unlike a packet that fails to decode, which
// is reported as unsuccessful.
TEST_F(SteamVoiceServiceTest, AMutedTalkerRaisesNothing)
{
    logic.muted = 9;
    service.SubmitVoiceForPlayer(9, PacketOf(320));
    EXPECT_TRUE(log.heard.empty());
    service.SubmitVoiceForPlayer(10, PacketOf(320));
    ASSERT_EQ(log.heard.size(), 1u);
    EXPECT_EQ(log.heard[0].userId, 10u);
}

// The buffer grows to what a packet needs, up to one second of voice; a packet that needs more,
// or does not decode, is dropped.
TEST_F(SteamVoiceServiceTest, DecodingGrowsTheBufferUpToOneSecond)
{
    struct Case
    {
        size_t samples;  // 0: garbage
        bool delivered;
        uint32_t bufferBytes;  // after the packet
        const char* trace;
    };
    // The order matters, because one service runs through all the cases and its buffer never
    // shrinks. A sample takes two bytes: 320 samples need 640 and fit the initial 8192, 6000 need
    // 12000 and force growth, and 4000 then fit in what is already there. 19200 need 38400, over
    // the limit, so the buffer stays at 12000. 16000 need exactly 32000, which is still allowed.
    const Case cases[] = {
        {320, true, 8192, nullptr},
        {6000, true, 12000,
         "SteamVoiceService::SubmitVoiceForPlayer : realloc m_UncompBuffer. old[8192], "
         "new[12000]"},
        {4000, true, 12000, nullptr},
        {19200, false, 12000,
         "SteamVoiceService::SubmitVoiceForPlayer : packet decodes to 38400 bytes, more than "
         "one second (32000), dropped"},
        {16000, true, 32000, "old[12000], new[32000]"},
        {0, false, 32000,
         "SteamVoiceService::SubmitVoiceForPlayer : iSteamUser->DecompressVoice() failed. "
         "result[5]"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.samples);
        testsupport::TraceCapture traces("SteamVoiceService");
        log.heard.clear();
        const std::vector<uint8_t> packet =
            c.samples != 0 ? PacketOf(c.samples) : std::vector<uint8_t>{1, 3, 0, 1, 2};
        service.SubmitVoiceForPlayer(5, packet);
        // A dropped packet still raises one event, with succeeded false and no samples, so the
        // listener hears about the loss.
        ASSERT_EQ(log.heard.size(), 1u);
        EXPECT_EQ(log.heard[0].succeeded, c.delivered);
        EXPECT_EQ(log.heard[0].pcm.size(), c.delivered ? c.samples : 0u);
        EXPECT_EQ(service.GetBufferBytes(), c.bufferBytes);
        if (c.trace != nullptr)
        {
            EXPECT_EQ(traces.Count(c.trace), 1u);
        }
        else
        {
            EXPECT_EQ(traces.Count("SteamVoiceService"), 0u);
        }
    }
}

// No talker is registered here, so reporting speech does not depend on recording.
TEST_F(SteamVoiceServiceTest, SpeakingGoesToSteamForTheLocalUser)
{
    service.SetSpeaking(true);
    EXPECT_EQ(SteamKit::GetInGameVoiceSpeakingCount(), 1);
    EXPECT_TRUE(SteamKit::GetLastInGameVoiceSpeaking().speaking);
    EXPECT_EQ(SteamKit::GetLastInGameVoiceSpeaking().steamID, recorder.id.ToUint64());
}

// "-novoice" on the command line: the Steam service set's voice never records.
TEST_F(SteamVoiceServiceTest, NoVoiceNeverRecords)
{
    ASSERT_TRUE(SteamAPI_Init());
    // Set before Create, so that the manager builds its services from the Steam set.
    Net::SetPlatformServiceSetFactory(&Net::SteamService::CreateServiceSet);
    for (const bool disabled : {true, false})
    {
        SCOPED_TRACE(disabled);
        // The same recorder serves both rounds, so its count starts over in each.
        recorder.starts = 0;
        const char* argv[] = {"afl2", disabled ? "-novoice" : "-voice"};
        Net::NetworkManager::Create("AFL2", u"Ashfall II", 19, u"", nullptr, 2, argv);
        Net::NetworkManagerInternal* manager = Net::NetworkManagerInternal::Get();
        ASSERT_NE(manager, nullptr);
        auto* voice =
            dynamic_cast<Net::SteamVoiceService*>(manager->GetServiceSet()->GetVoiceService());
        ASSERT_NE(voice, nullptr);
        EXPECT_EQ(voice->IsVoiceDisabled(), disabled);
        // Registration succeeds even with voice disabled; only the recording is left out.
        ASSERT_TRUE(manager->GetVoice()->RegisterRemoteTalker(9));
        EXPECT_EQ(recorder.starts, disabled ? 0 : 1);
        kitClock.ms += 100;
        std::vector<uint8_t> captured{0xaa};
        voice->CaptureVoice(captured);
        // The single 0xaa byte is a marker: it is still alone when nothing was captured, and a
        // real packet is longer. With voice enabled, the 100 ms added above give the capture
        // something to return.
        EXPECT_EQ(captured.size() == 1, disabled);
        Net::NetworkManager::Destroy();
    }
    Net::SetPlatformServiceSetFactory(nullptr);
    SteamAPI_Shutdown();
}
}  // namespace
