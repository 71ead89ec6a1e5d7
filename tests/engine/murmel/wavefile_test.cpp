/*
 * Checks the reading and writing of wave files in memory, then how sounds and music behave when
 * backed by such files. The first tests build a small valid file as bytes, change single header
 * fields at fixed offsets and look at what the reader accepts or which reason it gives. The later
 * ones put files into a test folder, start driver and library on it and play by name. On the frame
 * clock, update(dt) then decides when a sound with known data ends and when queued music follows.
 */
#include "engine/murmel/wavefile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/containerpool.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/singleton.h"
#include "support/tracecapture.h"
#include "wavetesting.h"

namespace
{
using murmel::WaveData;

// Three stereo frames of 16-bit samples: a 44-byte header and 12 bytes of data, 56 in all. The
// edits below rely on this layout: RIFF size at 4, format chunk at 12, its fields from 20, data
// chunk at 36 and its size at 40.
std::vector<uint8_t> Valid()
{
    WaveData wave;
    wave.sampleRate = 8000;
    wave.channels = 2;
    wave.samples = {1, -1, 300, -300, 32767, -32768};
    return murmel::WriteWave(wave);
}

// Wave files are little-endian, so the low byte goes first: 0x1234 is stored as 34 12. The caller
// must make sure that at + 1 lies within the bytes.
void Set16(std::vector<uint8_t>& bytes, size_t at, uint16_t value)
{
    bytes[at] = static_cast<uint8_t>(value & 0xFF);
    bytes[at + 1] = static_cast<uint8_t>(value >> 8);
}

// The low half goes first as well, so 1000 (0x3E8) becomes E8 03 00 00.
void Set32(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    Set16(bytes, at, static_cast<uint16_t>(value & 0xFFFF));
    Set16(bytes, at + 2, static_cast<uint16_t>(value >> 16));
}

bool Read(const std::vector<uint8_t>& bytes, WaveData& out, std::string& error)
{
    return murmel::ReadWave(bytes.data(), bytes.size(), out, error);
}

// An extensible format chunk (as OpenAL Soft's wave writer makes) around the same data.
std::vector<uint8_t> Extensible(uint16_t subFormat)
{
    const std::vector<uint8_t> plain = Valid();
    // The first 12 bytes are the RIFF header with its form type, before any chunk.
    std::vector<uint8_t> bytes(plain.begin(), plain.begin() + 12);
    // The chunk size of 40 has to match what follows: 2 bytes of format tag, 14 copied from the
    // plain file and 24 of tail.
    const uint8_t fmt[] = {'f', 'm', 't', ' ', 40, 0, 0, 0, 0xFE, 0xFF};
    bytes.insert(bytes.end(), fmt, fmt + sizeof(fmt));
    bytes.insert(bytes.end(), plain.begin() + 22, plain.begin() + 36);  // channels .. bits
    const uint8_t tail[] = {
        22, 0,    16, 0,    3,    0,    0, 0,    static_cast<uint8_t>(subFormat),
        0,  0,    0,  0,    0,    0x10, 0, 0x80, 0,
        0,  0xAA, 0,  0x38, 0x9B, 0x71};
    bytes.insert(bytes.end(), tail, tail + sizeof(tail));
    bytes.insert(bytes.end(), plain.begin() + 36, plain.end());  // the data chunk
    // The RIFF size leaves out its own first 8 bytes. The longer format chunk makes the file 80
    // bytes, so the old 48 has to become 72.
    Set32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    return bytes;
}

TEST(WaveFileTest, WhatIsWrittenReadsBackAndPaddingOrOtherChunksAreSkipped)
{
    // 0.01 s at 11025 Hz is 110.25 frames, of which 110 whole ones are made. The length check
    // below therefore uses 110 and not 0.01 s.
    WaveData mono = murmeltest::Tone(0.01f, 440.0f, 11025);
    for (const WaveData& wave : {mono, WaveData{8000, 2, {1, -1, 300, -300, 32767, -32768}}})
    {
        WaveData read;
        std::string error;
        ASSERT_TRUE(Read(murmel::WriteWave(wave), read, error)) << error;
        EXPECT_EQ(read.sampleRate, wave.sampleRate);
        EXPECT_EQ(read.channels, wave.channels);
        EXPECT_EQ(read.samples, wave.samples);
    }
    EXPECT_FLOAT_EQ(mono.seconds(), 110.0f / 11025.0f);

    // An odd-sized "LIST" chunk with its pad byte before the data.
    std::vector<uint8_t> bytes = Valid();
    // The chunk states 3 bytes but takes up 4, as chunks start at even offsets. A reader that
    // skips just 3 would look for the data chunk one byte too early.
    const uint8_t list[] = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    bytes.insert(bytes.begin() + 36, list, list + sizeof(list));
    Set32(bytes, 4, static_cast<uint32_t>(bytes.size() - 8));
    WaveData read;
    std::string error;
    ASSERT_TRUE(Read(bytes, read, error)) << error;
    // 12 bytes of data at 4 bytes per stereo frame.
    EXPECT_EQ(read.frameCount(), 3);

    // The same output is used again, so six samples also show that a read replaces the old
    // contents and does not append.
    ASSERT_TRUE(Read(Extensible(1), read, error)) << error;
    EXPECT_EQ(read.channels, 2);
    EXPECT_EQ(read.samples.size(), 6u);
}

TEST(WaveFileTest, MalformedOrUnplayableFilesAreRefusedWithAReason)
{
    using Edit = void (*)(std::vector<uint8_t>&);
    // Each row damages one thing in the valid file and names a piece of the expected reason. For
    // example, a data size of 10 with 4-byte frames gives two and a half frames, and a block size
    // of 2 contradicts two channels of 16 bits.
    const struct
    {
        const char* what;
        Edit edit;
        const char* reason;
    } cases[] = {
        {"empty", [](std::vector<uint8_t>& b) { b.clear(); }, "not a RIFF"},
        {"not RIFF", [](std::vector<uint8_t>& b) { b[0] = 'X'; }, "not a RIFF"},
        {"RIFF size past the end", [](std::vector<uint8_t>& b) { Set32(b, 4, 1000); }, "RIFF size"},
        {"chunk size past the end", [](std::vector<uint8_t>& b) { Set32(b, 40, 0x7FFFFFF0); },
         "beyond the end"},
        {"8-bit", [](std::vector<uint8_t>& b) { Set16(b, 34, 8); }, "8 bits"},
        {"float", [](std::vector<uint8_t>& b) { Set16(b, 20, 3); }, "not PCM"},
        {"three channels", [](std::vector<uint8_t>& b) { Set16(b, 22, 3); }, "3 channels"},
        {"no channels", [](std::vector<uint8_t>& b) { Set16(b, 22, 0); }, "0 channels"},
        {"rate 4000", [](std::vector<uint8_t>& b) { Set32(b, 24, 4000); }, "sample rate"},
        {"block size", [](std::vector<uint8_t>& b) { Set16(b, 32, 2); }, "block size"},
        {"short format", [](std::vector<uint8_t>& b) { Set32(b, 16, 8); }, "format chunk short"},
        {"data before format", [](std::vector<uint8_t>& b) { std::memcpy(&b[12], "data", 4); },
         "before the format"},
        {"half a frame", [](std::vector<uint8_t>& b) { Set32(b, 40, 10); }, "whole frames"},
        {"no data", [](std::vector<uint8_t>& b) { std::memcpy(&b[36], "junk", 4); },
         "no sound data"},
        {"extensible float", [](std::vector<uint8_t>& b) { b = Extensible(3); }, "not PCM"},
    };
    for (const auto& row : cases)
    {
        // A new copy for each row, so damage does not add up and hide the reason under test.
        std::vector<uint8_t> bytes = Valid();
        row.edit(bytes);
        WaveData out;
        // A mark to show that a refused read leaves the caller's wave untouched.
        out.sampleRate = 123;
        std::string error;
        EXPECT_FALSE(Read(bytes, out, error)) << row.what;
        // Checking the reason, and not just the refusal, shows that the intended check caught the
        // damage and not an earlier one.
        EXPECT_NE(error.find(row.reason), std::string::npos) << row.what << ": " << error;
        EXPECT_EQ(out.sampleRate, 123) << row.what << ": the output stays as it was";
    }

    // Every cut of a valid file is refused (or, cut inside the trailing data, still whole
    // frames are not claimed), never read past its end.
    const std::vector<uint8_t> valid = Valid();
    // Covers lengths 0 to 55 of the 56-byte file, so the cut falls once at each place in the
    // header, the chunks and the samples.
    for (size_t size = 0; size < valid.size(); ++size)
    {
        WaveData out;
        std::string error;
        EXPECT_FALSE(murmel::ReadWave(valid.data(), size, out, error)) << size;
    }
    // The writer refuses what the reader would refuse and returns no bytes: here a rate of 4000.
    EXPECT_TRUE(murmel::WriteWave(WaveData{4000, 1, {1}}).empty());
    EXPECT_TRUE(murmel::WriteWave(WaveData{8000, 2, {1}}).empty());  // half a frame
}

// Starts driver and library on a folder of test waves. It works with or without a sound device, so
// a test that needs the frame clock has to check for that itself.
class WaveSoundTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(murmel::AudioDriver::Create()->init(false, 44100, 32, 16, 2, 0, 0));
        murmel::Setup setup;
        setup.wavPath = murmeltest::WaveFolder::kWavPath;
        ASSERT_TRUE(murmel::startup(setup));
    }
    void TearDown() override
    {
        // The library is shut down while its driver still exists. The wave folder, a member, goes
        // after both.
        murmel::shutdown();
        murmel::AudioDriver::Release();
    }
    static murmel::ContainerPool& Pool()
    {
        return murmel::Singleton<murmel::ContainerPool>::instance();
    }

    murmeltest::WaveFolder m_waves;
};

TEST_F(WaveSoundTest, ASoundWithAFileLastsAsLongAsItsDataOnTheFrameClock)
{
    if (murmel::AudioDriver::Instance()->hasDevice())
    {
        GTEST_SKIP() << "a sound device opened: cursors follow the device";
    }
    m_waves.Put("dev/tone", murmeltest::Tone(0.5f));
    murmel::PooledHandle tone;
    murmel::PooledHandle nameless;
    ASSERT_TRUE(Pool().play("dev/tone", "NIS", tone));
    // A missing file does not make play() fail. The sound runs without data, which the end of the
    // test relies on.
    ASSERT_TRUE(Pool().play("dev/no_file", "NIS", nameless));
    // Without a device nothing can be heard, yet the length of the data is known and decides when
    // the sound ends.
    EXPECT_FALSE(tone->audible());
    EXPECT_FLOAT_EQ(tone->dataSeconds(), 0.5f);
    const struct
    {
        float dt;
        int32_t cursor;
        // The third step would reach 600 ms, but the data ends at 500, so the cursor stops there
        // and the sound is over. The fourth step moves nothing.
        bool active;
    } steps[] = {{0.2f, 200, true}, {0.2f, 400, true}, {0.2f, 500, false}, {0.2f, 500, false}};
    for (const auto& step : steps)
    {
        murmel::update(step.dt);
        EXPECT_EQ(tone->cursorTime(), step.cursor);
        EXPECT_EQ(tone->active(), step.active);
    }
    EXPECT_TRUE(nameless->active());  // no file: endless on the virtual clock
    // Four steps of 0.2 s, with no data to end them. The tolerance absorbs the rounding of the
    // float sum.
    EXPECT_NEAR(nameless->elapsed(), 0.8f, 1e-4f);
}

TEST_F(WaveSoundTest, BadFilesAndNamesOutsideTheWaveFolderAreRefusedWithATrace)
{
    // Starts with the right four letters, so a check of those alone would let it through.
    m_waves.Put("bad/text", std::string("RIFF, but not really"));
    std::vector<uint8_t> eightBit = Valid();
    // Offset 34 holds the bits per sample; the rest of the header stays valid.
    Set16(eightBit, 34, 8);
    m_waves.Put("bad/8bit", murmeltest::Bytes(eightBit));
    // The file exists in the folder, so the refusals of the "ok" variants below come from the form
    // of the name. A merely missing file would have played without data.
    m_waves.Put("ok", murmeltest::Tone(0.1f));

    const struct
    {
        const char* name;
        const char* trace;
    } refused[] = {{"bad/text", "'murmeltest:bad/text.wav' refused: not a RIFF"},
                   {"bad/8bit", "refused: 8 bits"},
                   {"../ok", "sound name '../ok' refused"},
                   {"bad/../ok", "refused: not a plain relative name"},
                   {"murmeltest:ok", "refused: not a plain relative name"},
                   {"/ok", "refused: not a plain relative name"},
                   {"\\ok", "refused: not a plain relative name"}};
    for (const auto& row : refused)
    {
        // A new capture for each row, so traces of earlier rows are not counted.
        testsupport::TraceCapture traces("MURMEL -- ");
        murmel::PooledHandle handle;
        EXPECT_FALSE(Pool().play(row.name, "NIS", handle)) << row.name;
        EXPECT_EQ(handle, nullptr) << row.name;
        // Counted before precache() is called, as that refuses the same name and could add a trace
        // of its own.
        EXPECT_EQ(traces.Count(row.trace), 1u) << row.name;
        EXPECT_FALSE(murmel::precache(row.name)) << row.name;
    }
    murmel::PooledHandle ok;
    EXPECT_TRUE(murmel::precache("ok"));
    EXPECT_TRUE(Pool().play("ok", "NIS", ok));
    EXPECT_FLOAT_EQ(ok->dataSeconds(), 0.1f);
}
TEST_F(WaveSoundTest, QueuedMusicFollowsWhenTheMusicBeforeHasPlayedOut)
{
    m_waves.Put("music/first", murmeltest::Tone(0.2f));
    m_waves.Put("music/second", murmeltest::Tone(0.3f));
    m_waves.Put("music/broken", std::string("not a wave"));
    // A file that exists but cannot be read refuses the request, whether it is to play now or to
    // wait in the queue.
    EXPECT_FALSE(murmel::playMusic("music/broken", 0.0f, 0.0f));
    EXPECT_FALSE(murmel::queueMusic("music/broken", 0.0f, 0.0f));
    EXPECT_TRUE(murmel::getMusicCalls().empty()) << "a refused piece is not recorded";

    ASSERT_TRUE(murmel::playMusic("music/first", 0.0f, 0.0f));
    ASSERT_TRUE(murmel::queueMusic("music/second", 0.0f, 0.0f));
    const struct
    {
        float dt;
        const char* playing;
    } frames[] = {
        {0.1f, "music/first"}, {0.15f, "music/second"}, {0.2f, "music/second"}, {0.15f, ""}};
    for (const auto& frame : frames)
    {
        murmel::update(frame.dt);
        EXPECT_EQ(murmel::currentMusic(), frame.playing);
        // The container and the name have to agree: once the name is empty, the pointer must be
        // null too.
        EXPECT_EQ(murmel::musicContainer() != nullptr, frame.playing[0] != '\0');
    }
}
}  // namespace
