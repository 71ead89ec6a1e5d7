#pragma once

// What a test hears: OpenAL Soft's "wave" driver writes the device's output into a wave file,
// read back once the device has closed. OpenAL Soft reads its settings once per process,
// before its first device opens, so a test executable that uses this sets it up from a static
// initialiser (`const bool g_wave = testsupport::OpenALWave::Configure();`) and keeps every
// other OpenAL use out of that process. One output file per process.

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/wavefile.h"
#include "support/tempfolder.h"

namespace testsupport
{
class OpenALWave
{
public:
    // Points OpenAL Soft at its wave driver (44.1 kHz, stereo, 16-bit); answers true.
    static bool Configure()
    {
        const std::string config = OutputPath() + ".conf";
        std::ofstream(config) << "[general]\ndrivers = wave\nfrequency = 44100\n"
                                 "channels = stereo\nsample-type = int16\nperiod_size = 256\n"
                                 "[wave]\nfile = "
                              << OutputPath() << "\n";
        setenv("ALSOFT_CONF", config.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
        std::atexit([] { std::filesystem::remove(OutputPath() + ".conf"); });
        return true;
    }

    static std::string OutputPath()
    {
        static const std::string path = (std::filesystem::temp_directory_path() /
                                         ("afl2-openal-" + std::to_string(getpid()) + ".wav"))
                                            .string();
        return path;
    }

    // Seconds of sound the running driver's device has put out.
    static double Clock()
    {
        const murmel::AudioDriver* driver = murmel::AudioDriver::Instance();
        return driver != nullptr ? static_cast<double>(driver->deviceClockNanoseconds()) * 1e-9
                                 : 0.0;
    }

    // Runs frames of the audio library until the device has put out `seconds`, each frame's
    // time being what the device put out since the frame before (as a game's frame clock
    // follows real time); false when its clock stands (20 s of waiting).
    static bool RunUntil(double seconds)
    {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        double last = Clock();
        const auto frame = [&last]
        {
            const double now = Clock();
            murmel::update(static_cast<float>(now - last));
            last = now;
        };
        while (Clock() < seconds)
        {
            if (std::chrono::steady_clock::now() > giveUp)
            {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            frame();
        }
        frame();
        return true;
    }

    // Stops the library, closes the device and reads what it wrote (empty when unreadable);
    // the file is removed.
    static murmel::WaveData Heard()
    {
        murmel::shutdown();
        murmel::AudioDriver::Release();
        const std::string bytes = ReadFile(OutputPath());
        std::filesystem::remove(OutputPath());
        murmel::WaveData wave;
        std::string error;
        murmel::ReadWave(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), wave, error);
        return wave;
    }

    // The loud stretches of `wave` (a sample above `threshold` on any channel; gaps under
    // 5 ms closed) as [start, end) seconds.
    static std::vector<std::pair<double, double>> Sounds(const murmel::WaveData& wave,
                                                         int threshold = 300)
    {
        std::vector<std::pair<double, double>> found;
        const int64_t gap = wave.sampleRate / 200;
        const auto seconds = [&](int64_t frame)
        { return static_cast<double>(frame) / wave.sampleRate; };
        int64_t start = -1;
        int64_t last = -1;
        for (int64_t frame = 0; frame < wave.frameCount(); ++frame)
        {
            bool loud = false;
            for (int32_t c = 0; c < wave.channels; ++c)
            {
                const size_t at = static_cast<size_t>(frame * wave.channels + c);
                loud = loud || std::abs(static_cast<int>(wave.samples[at])) > threshold;
            }
            if (!loud)
            {
                continue;
            }
            if (start >= 0 && frame - last > gap)
            {
                found.emplace_back(seconds(start), seconds(last + 1));
                start = -1;
            }
            start = start < 0 ? frame : start;
            last = frame;
        }
        if (start >= 0)
        {
            found.emplace_back(seconds(start), seconds(last + 1));
        }
        return found;
    }

    // The largest sample of `wave` in [from, to) seconds.
    static int Peak(const murmel::WaveData& wave, double from, double to)
    {
        const auto size = static_cast<int64_t>(wave.samples.size());
        const int64_t first =
            std::max<int64_t>(static_cast<int64_t>(from * wave.sampleRate) * wave.channels, 0);
        const int64_t end =
            std::min<int64_t>(static_cast<int64_t>(to * wave.sampleRate) * wave.channels, size);
        int peak = 0;
        for (int64_t i = first; i < end; ++i)
        {
            peak = std::max(peak, std::abs(static_cast<int>(wave.samples[static_cast<size_t>(i)])));
        }
        return peak;
    }
};
}  // namespace testsupport
