#pragma once

// The audio output driver: it checks and keeps the settings it is started with and opens the
// sound device (OpenAL Soft, openaloutput.h) when one opens; without one it is silent and the
// library plays every sound on the virtual clock of its updates. There is one driver; it is
// made before the audio library starts and may outlive the library's stops (a device restart
// starts the library again on it). Main thread only.

#include <cstdint>
#include <memory>
#include <string>

namespace murmel
{
class OpenALOutput;

struct DriverSettings
{
    bool alternativeSpeakerMode = false;
    int32_t sampleRate = 0;        // Hz, 8000 to 192000
    int32_t softwareChannels = 0;  // 0 to 1024
    int32_t hardwareChannels = 0;  // 0 to 1024
    int32_t outputChannels = 0;    // 1 to 8
    int32_t driverFlags = 0;
    int32_t reverbChannels = 0;  // 0 to 8
};

class AudioDriver
{
public:
    // Makes the driver unless it exists; answers it.
    static AudioDriver* Create();
    // Null when there is none.
    static AudioDriver* Instance();
    static void Release();

    AudioDriver();
    ~AudioDriver();
    AudioDriver(const AudioDriver&) = delete;
    AudioDriver& operator=(const AudioDriver&) = delete;

    // Starts the driver and opens the sound device at the sample rate (silent when none
    // opens); false and no change when it runs already or a value is outside the ranges of
    // DriverSettings.
    bool init(bool alternativeSpeakerMode, int32_t sampleRate, int32_t softwareChannels,
              int32_t hardwareChannels, int32_t outputChannels, int32_t driverFlags,
              int32_t reverbChannels);
    bool isInitialized() const { return m_initialized; }
    const DriverSettings& settings() const { return m_settings; }

    // Drops queued sound data (counted).
    void flush() { ++m_flushes; }
    int32_t flushCount() const { return m_flushes; }

    void setCoordinateSystem(int32_t kind) { m_coordinateSystem = kind; }
    int32_t coordinateSystem() const { return m_coordinateSystem; }

    // The sound device
    bool hasDevice() const { return m_output != nullptr; }
    // "" without a device.
    std::string deviceName() const;
    // Nanoseconds of sound the device has put out (0 without a device).
    int64_t deviceClockNanoseconds() const;
    // Null without a device.
    OpenALOutput* output() { return m_output.get(); }

private:
    std::unique_ptr<OpenALOutput> m_output;
    DriverSettings m_settings;
    bool m_initialized = false;
    int32_t m_flushes = 0;
    int32_t m_coordinateSystem = -1;  // -1 until set
};
}  // namespace murmel
