#pragma once

// Sound data: RIFF wave files of 16-bit PCM, mono or stereo. The reader checks every chunk
// size against what remains of the file and every format field against what the library
// plays, and refuses anything else with a reason; the writer makes the same form (tests and
// the tools that make the sample's tones use it).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace murmel
{
struct WaveData
{
    int32_t sampleRate = 0;        // Hz, 8000 to 192000
    int32_t channels = 0;          // 1 or 2
    std::vector<int16_t> samples;  // interleaved frames

    int64_t frameCount() const
    {
        return channels > 0 ? static_cast<int64_t>(samples.size()) / channels : 0;
    }
    // The length in seconds (0 for no data).
    float seconds() const;
};

// The largest wave file read (bytes): a few minutes of stereo at 48 kHz.
constexpr size_t kMaxWaveFileBytes = size_t{64} << 20;

// Reads a wave file's bytes; false with the reason in `error` (and `out` unchanged) for
// anything but a well-formed 16-bit PCM file of one or two channels at 8 to 192 kHz.
bool ReadWave(const uint8_t* data, size_t size, WaveData& out, std::string& error);
// The bytes of a wave file holding `wave` (empty when its rate or channels are refused by
// ReadWave or its samples are no whole frames).
std::vector<uint8_t> WriteWave(const WaveData& wave);
enum class WaveLoad
{
    Loaded,
    Missing,  // no such file (nothing traced)
    Refused,  // too large, unreadable or not a wave file the library plays (traced)
};
// Reads the wave file at the aliased path through the file system into `out`.
WaveLoad LoadWaveFile(const std::string& path, WaveData& out);
}  // namespace murmel
