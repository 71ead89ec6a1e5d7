// The client's voice: recording at the pace of the client's clock, the compressed voice packet
// and its decoder's checks.

#include "kits/steam/steamvoice.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kits/steam/steamclient.h"

namespace
{
// Replaces the kit's clock for as long as it lives, so a test moves time by adding to ms and waits
// for nothing. Copying is deleted because a copy's destructor would remove the clock while the
// original is still in use.
class ManualClock final : public SteamKit::Clock
{
public:
    ManualClock() { SteamKit::SetClockForTesting(this); }
    ~ManualClock() override { SteamKit::SetClockForTesting(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;
    int64_t NowMs() override { return ms; }
    int64_t ms = 1000;
};

// The samples the recorder's waiting voice decodes to (0 when none waits).
size_t TakeSamples(SteamKit::VoiceRecorder& recorder)
{
    uint32_t size = 0;
    if (recorder.GetAvailable(&size) != k_EVoiceResultOK)
    {
        return 0;
    }
    std::vector<uint8_t> packet(size);
    uint32_t written = 0;
    // The buffer holds exactly the size just reported, so this also checks that GetAvailable and
    // Get agree.
    EXPECT_EQ(recorder.Get(true, packet.data(), size, &written), k_EVoiceResultOK);
    EXPECT_EQ(written, size);
    uint32_t needed = 0;
    // With no output buffer the decoder fails but still reports the bytes it would need, which
    // gives the length without decoding into memory.
    EXPECT_EQ(SteamKit::DecodeVoicePacket(packet.data(), size, nullptr, 0, &needed, 16000),
              k_EVoiceResultBufferTooSmall);
    // The size is in bytes and a sample is 16 bits, so 640 bytes are 320 samples, one 20 ms frame
    // at 16 kHz.
    return needed / 2;
}

TEST(SteamVoice, TheRecorderCapturesWholeFramesOfTheLast200Ms)
{
    // Declared before the recorder, so it is destroyed after it and the recorder never outlives
    // the clock it reads.
    ManualClock clock;
    SteamKit::VoiceRecorder recorder;
    uint32_t size = 7;
    EXPECT_EQ(recorder.GetAvailable(&size), k_EVoiceResultNotRecording);
    EXPECT_EQ(size, 0u);
    recorder.Start();
    EXPECT_EQ(recorder.GetAvailable(&size), k_EVoiceResultNoData);

    struct Step
    {
        int64_t advanceMs;
        size_t samples;
    };
    // 19 ms is no frame yet; 45 ms more makes three (the 4 ms left wait); a long pause gives
    // only the last 200 ms.
    for (const Step step : {Step{19, 0}, Step{45, 960}, Step{16, 320}, Step{5000, 3200}})
    {
        // At 16 samples per ms: 19 + 45 = 64 ms holds three 20 ms frames, 960 samples. The 4 ms
        // left plus 16 complete one more, 320. After 5000 ms the cap leaves 200 ms, 3200 samples.
        // Each step also takes the voice away, so the next one counts only what is new.
        clock.ms += step.advanceMs;
        EXPECT_EQ(TakeSamples(recorder), step.samples) << step.advanceMs;
    }

    // Too small a buffer keeps the voice; compressed only.
    clock.ms += 40;
    ASSERT_EQ(recorder.GetAvailable(&size), k_EVoiceResultOK);
    // One byte short of the reported size, the closest case that must still be refused.
    std::vector<uint8_t> small(size - 1);
    uint32_t written = 0;
    EXPECT_EQ(recorder.Get(true, small.data(), size - 1, &written), k_EVoiceResultBufferTooSmall);
    EXPECT_EQ(recorder.Get(false, small.data(), size - 1, &written),
              k_EVoiceResultUnsupportedCodec);
    // Both refused calls left the voice waiting: the 40 ms are still there as two frames of 320
    // samples.
    EXPECT_EQ(TakeSamples(recorder), 640u);
    recorder.Stop();
    EXPECT_FALSE(recorder.IsRecording());
    EXPECT_EQ(recorder.Get(true, small.data(), size - 1, &written), k_EVoiceResultNotRecording);
}

TEST(SteamVoice, TheDecoderRefusesEveryMalformedPacket)
{
    std::vector<int16_t> pcm(6000, 0);
    for (size_t i = 0; i < pcm.size(); ++i)
    {
        // A sawtooth from 0 to 9300 that repeats every 32 samples, so the encoder gets a signal
        // and not silence.
        pcm[i] = static_cast<int16_t>((i % 32) * 300);
    }
    std::vector<uint8_t> good;
    ASSERT_TRUE(SteamKit::EncodeVoicePacket(pcm.data(), pcm.size(), good));
    std::vector<int16_t> out(8000);
    uint32_t written = 0;
    ASSERT_EQ(SteamKit::DecodeVoicePacket(good.data(), static_cast<uint32_t>(good.size()),
                                          out.data(), 16000, &written, 16000),
              k_EVoiceResultOK);
    // 6000 samples at 16 kHz last 375 ms, which is 360 + 10 + 5, and take 2 bytes each.
    EXPECT_EQ(written, 12000u);  // 18 frames of 20 ms, one of 10 and one of 5
    // At another rate the same voice takes what that rate needs.
    EXPECT_EQ(SteamKit::DecodeVoicePacket(good.data(), static_cast<uint32_t>(good.size()), nullptr,
                                          0, &written, 48000),
              k_EVoiceResultBufferTooSmall);
    // Three times the rate gives 18000 samples, or 36000 bytes.
    EXPECT_EQ(written, 36000u);

    std::vector<uint8_t> badVersion = good;
    badVersion[0] = 2;
    // The last frame now has one byte less than its length field announces.
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    // After the version byte comes the frame length, low byte first: 0x04fc is 1276, one more than
    // the 1275 bytes an Opus frame may have. The body is then filled in completely, so the length
    // is the only thing wrong.
    std::vector<uint8_t> longFrame = {1, 0xfc, 0x04};  // 1276 bytes
    longFrame.resize(3 + 1276, 0xf8);
    std::vector<uint8_t> tooMany = {1};
    for (int i = 0; i < 251; ++i)
    {
        // Each frame is well formed, a length of 1 and one byte, so only their number can cause
        // the refusal.
        tooMany.insert(tooMany.end(), {1, 0, 0xf8});
    }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> packet;
        uint32_t rate;
        EVoiceResult result;
    };
    const Case cases[] = {
        {"empty", {}, 16000, k_EVoiceResultDataCorrupted},
        {"version only", {1}, 16000, k_EVoiceResultDataCorrupted},
        {"other version", badVersion, 16000, k_EVoiceResultDataCorrupted},
        {"truncated", truncated, 16000, k_EVoiceResultDataCorrupted},
        {"half a length", {1, 1}, 16000, k_EVoiceResultDataCorrupted},
        {"zero length", {1, 0, 0}, 16000, k_EVoiceResultDataCorrupted},
        {"frame too long", longFrame, 16000, k_EVoiceResultDataCorrupted},
        {"251 frames", tooMany, 16000, k_EVoiceResultDataCorrupted},
        {"no Opus rate", good, 22050, k_EVoiceResultUnsupportedCodec},
    };
    for (const Case& c : cases)
    {
        // Reset for each case, so a refusal that leaves the count untouched would show up as 99.
        written = 99;
        EXPECT_EQ(
            SteamKit::DecodeVoicePacket(c.packet.data(), static_cast<uint32_t>(c.packet.size()),
                                        out.data(), 16000, &written, c.rate),
            c.result)
            << c.name;
        EXPECT_EQ(written, 0u) << c.name;
    }
}

TEST(SteamVoice, TheCaptureSourceIsTheToneOrTheSamplesGiven)
{
    EXPECT_TRUE(SteamKit::IsVoiceCaptureTone());
    // Refused settings, no samples or a rate of 7999, must leave the tone in place, as the check
    // after them confirms.
    EXPECT_FALSE(SteamKit::SetVoiceCaptureSamples({}, 16000));
    EXPECT_FALSE(SteamKit::SetVoiceCaptureSamples({1, 2}, 7999));
    EXPECT_TRUE(SteamKit::IsVoiceCaptureTone());
    // 4410 samples at 44100 Hz are 100 ms, as long as the recording made below.
    ASSERT_TRUE(SteamKit::SetVoiceCaptureSamples(std::vector<int16_t>(4410, 20000), 44100));
    EXPECT_FALSE(SteamKit::IsVoiceCaptureTone());

    // A recording started now captures them, at 16 kHz.
    ManualClock clock;
    SteamKit::VoiceRecorder recorder;
    recorder.Start();
    clock.ms += 100;
    uint32_t size = 0;
    ASSERT_EQ(recorder.GetAvailable(&size), k_EVoiceResultOK);
    std::vector<uint8_t> packet(size);
    // size goes in as the capacity and comes back as the bytes written, which the decoder then
    // takes as the packet length.
    ASSERT_EQ(recorder.Get(true, packet.data(), size, &size), k_EVoiceResultOK);
    std::vector<int16_t> pcm(1600);
    uint32_t written = 0;
    ASSERT_EQ(SteamKit::DecodeVoicePacket(packet.data(), size, pcm.data(), 3200, &written, 16000),
              k_EVoiceResultOK);
    // 100 ms at 16 kHz are 1600 samples of 2 bytes, so the captured sound was resampled from 44100
    // Hz.
    EXPECT_EQ(written, 3200u);
    // The capture source is shared by the process and outlives the recorder, so it is put back for
    // other tests.
    SteamKit::ResetVoiceCaptureSource();
    EXPECT_TRUE(SteamKit::IsVoiceCaptureTone());
}
}  // namespace
