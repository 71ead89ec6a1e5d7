#pragma once

// The audio driver's device: OpenAL Soft. It opens the default output device (which the
// settings of OpenAL Soft choose, e.g. its "Wave File Writer" that tests read back) and plays
// voices, one per sounding container: each voice owns its source and its buffer of wave data.
// Voice ids are unique within the process, so an id kept past its device never names another
// device's voice. Main thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/murmel/listener.h"

namespace murmel
{
struct WaveData;

class OpenALOutput
{
public:
    // Null, with a trace, when no device opens or no context can be made on it.
    static std::unique_ptr<OpenALOutput> Open(int32_t sampleRate);
    ~OpenALOutput();
    OpenALOutput(const OpenALOutput&) = delete;
    OpenALOutput& operator=(const OpenALOutput&) = delete;

    const std::string& deviceName() const { return m_deviceName; }
    // Nanoseconds of sound the device has put out since it opened (0 when it cannot tell).
    int64_t clockNanoseconds() const;

    // Voices
    // Starts the data at `gain`, positioned or 2-D (position null); 0 when it cannot.
    uint32_t startVoice(const WaveData& data, bool loop, float gain, const Vector3* position);
    // Whether the voice still sounds, and its play cursor in seconds.
    bool voiceState(uint32_t voice, float& cursorSeconds) const;
    void setGain(uint32_t voice, float gain);
    void setPosition(uint32_t voice, const Vector3& position);
    // Stops the voice and frees its source and buffer; an unknown id does nothing.
    void stopVoice(uint32_t voice);
    // Lowers the voice to silence over `seconds` of advance() (at once for 0), then stops it.
    void fadeOutVoice(uint32_t voice, float seconds);
    // Runs the fades by dt seconds and stops the faded voices.
    void advance(float dt);
    size_t voiceCount() const { return m_voices.size(); }

    void setListener(const Vector3& position, const Vector3& forward, const Vector3& up);

    // Streams: a 2-D source fed with mono 16-bit PCM as it arrives, which plays while it has
    // data. Ids are unique within the process, as voice ids are.
    // 0 when the device refuses a source.
    uint32_t startStream(float gain);
    // Frees the buffers played, queues the samples and starts the source when it stands; false
    // for an unknown stream, no samples or a refused buffer.
    bool queueStream(uint32_t stream, const int16_t* samples, size_t count, int32_t sampleRate);
    // Samples queued and not played yet (0 for an unknown stream).
    int64_t streamPending(uint32_t stream) const;
    // Stops the stream and frees its source and buffers; an unknown id does nothing.
    void stopStream(uint32_t stream);
    size_t streamCount() const { return m_streams.size(); }

private:
    struct Voice
    {
        uint32_t source = 0;
        uint32_t buffer = 0;
        int32_t sampleRate = 0;
        float gain = 1.0f;
        float fadeRate = 0.0f;  // gain lost per second while fading out, 0 when not
    };
    struct Handles;  // the device and context

    explicit OpenALOutput(std::unique_ptr<Handles> handles);

    std::unique_ptr<Handles> m_handles;
    std::string m_deviceName;
    std::map<uint32_t, Voice> m_voices;  // by voice id
    struct Stream
    {
        uint32_t source = 0;
        // Queued buffers, oldest first, with their sample counts.
        std::vector<std::pair<uint32_t, int64_t>> buffers;
    };
    // Unqueues and deletes the buffers the source has played.
    static void FreePlayed(Stream& stream);
    std::map<uint32_t, Stream> m_streams;  // by stream id
};
}  // namespace murmel
