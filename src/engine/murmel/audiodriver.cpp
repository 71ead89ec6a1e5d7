#include "engine/murmel/audiodriver.h"

#include <memory>

#include "engine/debug/trace.h"
#include "engine/murmel/openaloutput.h"

namespace murmel
{
namespace
{
std::unique_ptr<AudioDriver> g_driver;

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}
}  // namespace

AudioDriver::AudioDriver() = default;
AudioDriver::~AudioDriver() = default;

std::string AudioDriver::deviceName() const
{
    return m_output != nullptr ? m_output->deviceName() : std::string();
}

int64_t AudioDriver::deviceClockNanoseconds() const
{
    return m_output != nullptr ? m_output->clockNanoseconds() : 0;
}

AudioDriver* AudioDriver::Create()
{
    if (!g_driver)
    {
        g_driver = std::make_unique<AudioDriver>();
    }
    return g_driver.get();
}

AudioDriver* AudioDriver::Instance()
{
    return g_driver.get();
}

void AudioDriver::Release()
{
    g_driver.reset();
}

bool AudioDriver::init(bool alternativeSpeakerMode, int32_t sampleRate, int32_t softwareChannels,
                       int32_t hardwareChannels, int32_t outputChannels, int32_t driverFlags,
                       int32_t reverbChannels)
{
    if (m_initialized)
    {
        dbTracef("MURMEL -- the audio driver runs already");
        return false;
    }
    if (!InRange(sampleRate, 8000, 192000) || !InRange(softwareChannels, 0, 1024) ||
        !InRange(hardwareChannels, 0, 1024) || !InRange(outputChannels, 1, 8) ||
        !InRange(reverbChannels, 0, 8))
    {
        dbTracef(
            "MURMEL -- audio driver settings refused (rate %d, software channels %d, hardware "
            "channels %d, outputs %d, reverbs %d)",
            sampleRate, softwareChannels, hardwareChannels, outputChannels, reverbChannels);
        return false;
    }
    m_settings.alternativeSpeakerMode = alternativeSpeakerMode;
    m_settings.sampleRate = sampleRate;
    m_settings.softwareChannels = softwareChannels;
    m_settings.hardwareChannels = hardwareChannels;
    m_settings.outputChannels = outputChannels;
    m_settings.driverFlags = driverFlags;
    m_settings.reverbChannels = reverbChannels;
    m_output = OpenALOutput::Open(sampleRate);
    m_initialized = true;
    return true;
}
}  // namespace murmel
