// The capture source from a wave file, and the playback of other players' voice through the
// audio library's voice streams.

#include "game/game/src/app/voicechat.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/voicestream.h"
#include "engine/murmel/wavefile.h"
#include "kits/steam/steamvoice.h"
#include "shared/network/core/listener.h"
#include "shared/network/core/voiceevents.h"
#include "support/tempfolder.h"

namespace
{
TEST(VoiceChat, AWaveFileBecomesTheCaptureSourceAndBadOnesAreRefused)
{
    // The capture source is shared state outside this test, so it is put back to the tone before
    // the first check and again after each accepted wave.
    SteamKit::ResetVoiceCaptureSource();
    std::string error;
    // Six bytes hold the RIFF tag and little else. The refusal must fill in the error and leave
    // the tone in place.
    EXPECT_FALSE(SetVoiceSourceFromWave({'R', 'I', 'F', 'F', 1, 2}, error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(SteamKit::IsVoiceCaptureTone());

    murmel::WaveData stereo;
    stereo.sampleRate = 22050;
    stereo.channels = 2;
    // The samples of both channels are counted together: 2 x 2205 values are 0.1 s of stereo at
    // 22050 Hz.
    stereo.samples.assign(2 * 2205, 1000);
    EXPECT_TRUE(SetVoiceSourceFromWave(murmel::WriteWave(stereo), error)) << error;
    EXPECT_FALSE(SteamKit::IsVoiceCaptureTone());
    SteamKit::ResetVoiceCaptureSource();

    // From a file on disk; a missing one changes nothing.
    testsupport::TempFolder folder;
    EXPECT_FALSE(SetVoiceSourceFromFile(folder / "voice.wav", error));
    EXPECT_EQ(error, "it does not open");
    const std::vector<uint8_t> bytes = murmel::WriteWave(stereo);
    // The string is built from the byte range, so zero bytes inside the wave do not cut it short.
    const std::string path = folder.Write("voice.wav", std::string(bytes.begin(), bytes.end()));
    EXPECT_TRUE(SetVoiceSourceFromFile(path, error)) << error;
    EXPECT_FALSE(SteamKit::IsVoiceCaptureTone());
    SteamKit::ResetVoiceCaptureSource();
}

class VoiceChatPlaybackTest : public ::testing::Test
{
protected:
    // Earlier tests of this executable may leave an audio driver behind.
    void SetUp() override
    {
        // The library is shut down before its driver is released, the reverse of the start order
        // in the playback test below.
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }
    void TearDown() override
    {
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }

    // Goes through the listener registry, as playback is not called directly, so a
    // VoiceChatPlayback must exist beforehand to hear it. An event that did not decode carries no
    // samples, whatever count is passed.
    static void Receive(uint64_t user, size_t samples, bool decoded = true)
    {
        Net::VoiceReceivedEvent event(decoded, user);
        event.sampleRate = 16000;
        event.pcm.assign(decoded ? samples : 0, 500);
        Net::ListenerRegistry::Dispatch(event);
    }
};

TEST_F(VoiceChatPlaybackTest, EachTalkersVoiceIsPlayedUntilHeLeaves)
{
    ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 32, 16, 2, 0, 0));
    ASSERT_TRUE(murmel::startup(murmel::Setup{}));
    VoiceChatPlayback playback;
    EXPECT_EQ(VoiceChatPlayback::Instance(), &playback);
    Receive(7, 320);
    Receive(7, 640);
    Receive(8, 320, false);  // did not decode: nothing to play
    // The two packets add up, 320 + 640 = 960, and the stream's queue below holds the same number.
    EXPECT_EQ(playback.GetHeardSamples(7), 960);
    EXPECT_EQ(playback.GetHeardSamples(8), 0);
    murmel::VoiceStreamState state;
    ASSERT_TRUE(murmel::getVoiceStream(7, state));
    EXPECT_EQ(state.queuedSamples, 960);
    EXPECT_FALSE(murmel::getVoiceStream(8, state));

    // Leaving must drop both the talker's count and his stream.
    Net::VoicePlayerLeftEvent left(7);
    Net::ListenerRegistry::Dispatch(left);
    EXPECT_EQ(playback.GetHeardSamples(7), 0);
    EXPECT_EQ(murmel::voiceStreamCount(), 0u);
}

TEST_F(VoiceChatPlaybackTest, WithoutTheAudioLibraryVoiceIsCountedNotPlayed)
{
    // The clock lambda reads this variable by reference, so changing it moves the playback's time.
    // It is declared first so that it outlives the playback.
    int64_t nowMs = 10'000;
    VoiceChatPlayback playback([&nowMs] { return nowMs; });
    EXPECT_FALSE(playback.IsTalking(7));
    Receive(7, 320);
    // SetUp released the driver and nothing started the library again, so the samples are counted
    // while no stream is made.
    EXPECT_EQ(playback.GetHeardSamples(7), 320);
    EXPECT_EQ(murmel::voiceStreamCount(), 0u);
    // Talking for 500 ms after the last voice.
    for (const auto& [laterMs, talking] : {std::pair{499, true}, std::pair{500, false}})
    {
        // The limit itself is excluded: at 10499 the player still talks, at 10500 he no longer
        // does.
        nowMs = 10'000 + laterMs;
        EXPECT_EQ(playback.IsTalking(7), talking) << laterMs;
    }
}
}  // namespace
