/*
 * Plays wave data and fed PCM on the default OpenAL device. Open() makes a context current, and
 * the al* calls in the other methods act on that context, so voices and streams have to go before
 * it does. startVoice() and startStream() hand out ids, the keys under which two maps keep sources
 * and buffers until a stop frees them. fadeOutVoice() as a rule only sets a rate: advance() has to
 * be called regularly to lower the gain and end the voice. Played stream buffers are freed when
 * queueStream() brings new samples or the stream stops.
 */
#include "engine/murmel/openaloutput.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/murmel/wavefile.h"

namespace murmel
{
namespace
{
// Counts from 1, as 0 is what startVoice() and startStream() return on failure. Voices and streams
// draw from the same counter.
std::atomic<uint32_t> g_nextVoice{1};
// Distances (metres) at which a positioned sound is heard at full and at half level.
constexpr float kReferenceDistance = 10.0f;

// Turns NaN and infinities into 0. It has to run before std::clamp, whose comparisons are false
// for NaN and would let it through.
float Finite(float value)
{
    return std::isfinite(value) ? value : 0.0f;
}
}  // namespace

// Plain pointers without a destructor: Open() closes them itself on its failure paths, and later
// the destructor of the OpenALOutput that owns them does.
struct OpenALOutput::Handles
{
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    // Stays null where the device lacks the clock extension; clockNanoseconds() then answers 0.
    LPALCGETINTEGER64VSOFT getInteger64 = nullptr;
};

std::unique_ptr<OpenALOutput> OpenALOutput::Open(int32_t sampleRate)
{
    auto handles = std::make_unique<Handles>();
    handles->device = alcOpenDevice(nullptr);
    if (handles->device == nullptr)
    {
        dbTracef("MURMEL -- no sound device opens: sounds follow the frame clock");
        return nullptr;
    }
    // Pairs of attribute and value, ended by the 0. The rate is a request; the device may mix at
    // another one.
    const ALCint attributes[] = {ALC_FREQUENCY, sampleRate, 0};
    handles->context = alcCreateContext(handles->device, attributes);
    if (handles->context == nullptr || alcMakeContextCurrent(handles->context) != ALC_TRUE)
    {
        dbTracef("MURMEL -- the sound device opens but takes no context: running silent");
        if (handles->context != nullptr)
        {
            alcDestroyContext(handles->context);
        }
        alcCloseDevice(handles->device);
        return nullptr;
    }
    if (alcIsExtensionPresent(handles->device, "ALC_SOFT_device_clock") == ALC_TRUE)
    {
        handles->getInteger64 = reinterpret_cast<LPALCGETINTEGER64VSOFT>(
            alcGetProcAddress(handles->device, "alcGetInteger64vSOFT"));
    }
    // With OpenAL's default rolloff of 1 the level beyond kReferenceDistance is 10 / distance: 1
    // up to 10 m, 0.5 at 20 m, 0.25 at 40 m.
    alDistanceModel(AL_INVERSE_DISTANCE_CLAMPED);
    // Has to be read before the next line moves `handles` away and leaves it null.
    const char* name = alcGetString(handles->device, ALC_DEVICE_SPECIFIER);
    std::unique_ptr<OpenALOutput> output(new OpenALOutput(std::move(handles)));
    output->m_deviceName = name != nullptr ? name : "";
    dbTracef("MURMEL -- sound device '%s' open", output->m_deviceName.c_str());
    return output;
}

OpenALOutput::OpenALOutput(std::unique_ptr<Handles> handles) : m_handles(std::move(handles)) {}

OpenALOutput::~OpenALOutput()
{
    // stopVoice() erases the entry, so begin() is fetched afresh each round. Sources and buffers
    // belong to the context and go before it; the device closes last.
    while (!m_voices.empty())
    {
        stopVoice(m_voices.begin()->first);
    }
    while (!m_streams.empty())
    {
        stopStream(m_streams.begin()->first);
    }
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(m_handles->context);
    alcCloseDevice(m_handles->device);
}

int64_t OpenALOutput::clockNanoseconds() const
{
    if (m_handles->getInteger64 == nullptr)
    {
        return 0;
    }
    ALCint64SOFT clock = 0;
    m_handles->getInteger64(m_handles->device, ALC_DEVICE_CLOCK_SOFT, 1, &clock);
    return clock;
}

uint32_t OpenALOutput::startVoice(const WaveData& data, bool loop, float gain,
                                  const Vector3* position)
{
    if (data.samples.empty() || (data.channels != 1 && data.channels != 2))
    {
        return 0;
    }
    // OpenAL keeps an error until it is read. Clearing an old one here lets the single check below
    // speak for the buffer, its data and the source together.
    alGetError();
    Voice voice;
    voice.sampleRate = data.sampleRate;
    alGenBuffers(1, &voice.buffer);
    alBufferData(voice.buffer, data.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16,
                 data.samples.data(), static_cast<ALsizei>(data.samples.size() * sizeof(int16_t)),
                 data.sampleRate);
    alGenSources(1, &voice.source);
    if (alGetError() != AL_NO_ERROR)
    {
        dbTracef("MURMEL -- the device refused a voice");
        alDeleteSources(1, &voice.source);
        alDeleteBuffers(1, &voice.buffer);
        alGetError();
        return 0;
    }
    alSourcei(voice.source, AL_BUFFER, static_cast<ALint>(voice.buffer));
    alSourcei(voice.source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    voice.gain = std::clamp(Finite(gain), 0.0f, 1.0f);
    alSourcef(voice.source, AL_GAIN, voice.gain);
    alSourcef(voice.source, AL_REFERENCE_DISTANCE, kReferenceDistance);
    if (position != nullptr)
    {
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(voice.source, AL_POSITION, Finite(position->x), Finite(position->y),
                   Finite(position->z));
    }
    else
    {
        // Position 0 relative to the listener makes the sound 2-D: its level stays the same
        // wherever the listener goes.
        alSourcei(voice.source, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(voice.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    }
    alSourcePlay(voice.source);
    const uint32_t id = g_nextVoice++;
    m_voices[id] = voice;
    return id;
}

// For an unknown id cursorSeconds is left alone; otherwise it is written even when the answer is
// false. At 22050 Hz an offset of 11025 samples gives 0.5 s.
bool OpenALOutput::voiceState(uint32_t voice, float& cursorSeconds) const
{
    const auto found = m_voices.find(voice);
    if (found == m_voices.end())
    {
        return false;
    }
    ALint state = AL_STOPPED;
    ALint offset = 0;
    alGetSourcei(found->second.source, AL_SOURCE_STATE, &state);
    alGetSourcei(found->second.source, AL_SAMPLE_OFFSET, &offset);
    cursorSeconds = static_cast<float>(static_cast<double>(offset) / found->second.sampleRate);
    return state == AL_PLAYING || state == AL_INITIAL;
}

// A fading voice ignores new gains, which would otherwise lift it again in the middle of its fade.
void OpenALOutput::setGain(uint32_t voice, float gain)
{
    if (const auto found = m_voices.find(voice);
        found != m_voices.end() && found->second.fadeRate == 0.0f)
    {
        found->second.gain = std::clamp(Finite(gain), 0.0f, 1.0f);
        alSourcef(found->second.source, AL_GAIN, found->second.gain);
    }
}

void OpenALOutput::setPosition(uint32_t voice, const Vector3& position)
{
    if (const auto found = m_voices.find(voice); found != m_voices.end())
    {
        // Also turns a voice that was started 2-D into a positioned one.
        alSourcei(found->second.source, AL_SOURCE_RELATIVE, AL_FALSE);
        alSource3f(found->second.source, AL_POSITION, Finite(position.x), Finite(position.y),
                   Finite(position.z));
    }
}

void OpenALOutput::stopVoice(uint32_t voice)
{
    const auto found = m_voices.find(voice);
    if (found == m_voices.end())
    {
        return;
    }
    // OpenAL refuses to delete a buffer that a source still holds, so the voice is stopped and
    // detached first.
    alSourceStop(found->second.source);
    alSourcei(found->second.source, AL_BUFFER, 0);
    alDeleteSources(1, &found->second.source);
    alDeleteBuffers(1, &found->second.buffer);
    m_voices.erase(found);
}

void OpenALOutput::fadeOutVoice(uint32_t voice, float seconds)
{
    const auto found = m_voices.find(voice);
    if (found == m_voices.end())
    {
        return;
    }
    // The negated test also sends NaN to the immediate stop. A silent voice has to stop here too:
    // its rate would be 0, which means no fade, and advance() would pass it over.
    if (!(seconds > 0.0f) || found->second.gain <= 0.0f)
    {
        stopVoice(voice);
        return;
    }
    // Gain 0.8 over 0.5 s gives 1.6 per second; advance(0.25) then leaves 0.4. A second call
    // during a fade counts from the gain reached so far.
    found->second.fadeRate = found->second.gain / seconds;
}

void OpenALOutput::advance(float dt)
{
    if (!std::isfinite(dt) || dt < 0.0f)
    {
        return;
    }
    // Ids are collected first because stopVoice() erases from m_voices, which would invalidate the
    // iterator of the loop.
    std::vector<uint32_t> done;
    for (auto& [id, voice] : m_voices)
    {
        if (voice.fadeRate == 0.0f)
        {
            continue;
        }
        voice.gain -= voice.fadeRate * dt;
        ALint state = AL_STOPPED;
        alGetSourcei(voice.source, AL_SOURCE_STATE, &state);
        // A sound whose data runs out before its fade does is freed here as well.
        if (voice.gain <= 0.0f || (state != AL_PLAYING && state != AL_INITIAL))
        {
            done.push_back(id);
            continue;
        }
        alSourcef(voice.source, AL_GAIN, voice.gain);
    }
    for (const uint32_t id : done)
    {
        stopVoice(id);
    }
}

void OpenALOutput::setListener(const Vector3& position, const Vector3& forward, const Vector3& up)
{
    alListener3f(AL_POSITION, Finite(position.x), Finite(position.y), Finite(position.z));
    // OpenAL takes the orientation as six floats, forward first and then up.
    const ALfloat orientation[] = {Finite(forward.x), Finite(forward.y), Finite(forward.z),
                                   Finite(up.x),      Finite(up.y),      Finite(up.z)};
    alListenerfv(AL_ORIENTATION, orientation);
}
// The new source has no buffers and does not play yet; queueStream() starts it.
uint32_t OpenALOutput::startStream(float gain)
{
    alGetError();
    Stream stream;
    alGenSources(1, &stream.source);
    if (alGetError() != AL_NO_ERROR)
    {
        dbTracef("MURMEL -- the device refused a stream");
        alGetError();
        return 0;
    }
    alSourcef(stream.source, AL_GAIN, std::clamp(Finite(gain), 0.0f, 1.0f));
    alSourcei(stream.source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(stream.source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    const uint32_t id = g_nextVoice++;
    m_streams[id] = stream;
    return id;
}

void OpenALOutput::FreePlayed(Stream& stream)
{
    ALint played = 0;
    alGetSourcei(stream.source, AL_BUFFERS_PROCESSED, &played);
    // Buffers leave the queue in the order they entered it, so the one unqueued is the front of
    // stream.buffers.
    for (ALint i = 0; i < played && !stream.buffers.empty(); ++i)
    {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(stream.source, 1, &buffer);
        alDeleteBuffers(1, &buffer);
        stream.buffers.erase(stream.buffers.begin());
    }
}

bool OpenALOutput::queueStream(uint32_t stream, const int16_t* samples, size_t count,
                               int32_t sampleRate)
{
    const auto found = m_streams.find(stream);
    if (found == m_streams.end() || samples == nullptr || count == 0 || sampleRate <= 0)
    {
        return false;
    }
    Stream& entry = found->second;
    // Has to come before the restart below: a source that ran dry starts again at the head of its
    // queue and would repeat buffers it has already played.
    FreePlayed(entry);
    alGetError();
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, AL_FORMAT_MONO16, samples, static_cast<ALsizei>(count * sizeof(int16_t)),
                 sampleRate);
    alSourceQueueBuffers(entry.source, 1, &buffer);
    if (alGetError() != AL_NO_ERROR)
    {
        alDeleteBuffers(1, &buffer);
        alGetError();
        return false;
    }
    entry.buffers.emplace_back(buffer, static_cast<int64_t>(count));
    ALint state = AL_STOPPED;
    alGetSourcei(entry.source, AL_SOURCE_STATE, &state);
    // Holds for a new stream and for one that ran out of data since the last call.
    if (state != AL_PLAYING)
    {
        alSourcePlay(entry.source);
    }
    return true;
}

int64_t OpenALOutput::streamPending(uint32_t stream) const
{
    const auto found = m_streams.find(stream);
    if (found == m_streams.end())
    {
        return 0;
    }
    const Stream& entry = found->second;
    ALint played = 0;
    ALint offset = 0;
    alGetSourcei(entry.source, AL_BUFFERS_PROCESSED, &played);
    alGetSourcei(entry.source, AL_SAMPLE_OFFSET, &offset);
    int64_t pending = 0;
    // This const method frees nothing, so played buffers may still head the list; the sum begins
    // after them.
    for (size_t i = static_cast<size_t>(std::max(played, 0)); i < entry.buffers.size(); ++i)
    {
        pending += entry.buffers[i].second;
    }
    return std::max<int64_t>(pending - offset, 0);
}

void OpenALOutput::stopStream(uint32_t stream)
{
    const auto found = m_streams.find(stream);
    if (found == m_streams.end())
    {
        return;
    }
    alSourceStop(found->second.source);
    // Buffer 0 empties the whole queue, played or not, so that the buffers can be deleted below.
    alSourcei(found->second.source, AL_BUFFER, 0);
    alDeleteSources(1, &found->second.source);
    for (const auto& [buffer, samples] : found->second.buffers)
    {
        ALuint name = buffer;
        alDeleteBuffers(1, &name);
    }
    m_streams.erase(found);
}
}  // namespace murmel
