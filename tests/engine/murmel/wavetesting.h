#pragma once

// Tones for the audio tests: generated wave data and a folder of wave files mounted as the
// library's wave folder.

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/filesystem/filepath.h"
#include "engine/murmel/wavefile.h"
#include "support/tempfolder.h"

namespace murmeltest
{
// A sine tone of `seconds` at `hertz`, mono, at a quarter of full scale.
inline murmel::WaveData Tone(float seconds, float hertz = 440.0f, int32_t rate = 22050)
{
    murmel::WaveData wave;
    wave.sampleRate = rate;
    wave.channels = 1;
    const auto frames = static_cast<size_t>(std::lround(seconds * static_cast<float>(rate)));
    wave.samples.resize(frames);
    for (size_t i = 0; i < frames; ++i)
    {
        const double phase =
            2.0 * 3.14159265358979 * static_cast<double>(hertz) * static_cast<double>(i) / rate;
        wave.samples[i] = static_cast<int16_t>(8000.0 * std::sin(phase));
    }
    return wave;
}

inline std::string Bytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A temporary folder mounted as the alias "murmeltest:" (the wave path "murmeltest:").
class WaveFolder
{
public:
    static constexpr const char* kWavPath = "murmeltest:";

    WaveFolder() { fs::FilePath::AddAlias("murmeltest", "waves", m_folder.Path(), 100); }
    ~WaveFolder() { fs::FilePath::RemoveAlias("murmeltest"); }
    WaveFolder(const WaveFolder&) = delete;
    WaveFolder& operator=(const WaveFolder&) = delete;

    // Writes "<name>.wav" with the bytes given.
    void Put(const std::string& name, const std::string& bytes) const
    {
        m_folder.Write(name + ".wav", bytes);
    }
    void Put(const std::string& name, const murmel::WaveData& wave) const
    {
        Put(name, Bytes(murmel::WriteWave(wave)));
    }
    const testsupport::TempFolder& Folder() const { return m_folder; }

private:
    testsupport::TempFolder m_folder;
};
}  // namespace murmeltest
