/*
 * Playing a chunk finds or creates the talker's entry in one shared map, measures how much voice
 * is still pending, and then hands the chunk to the device output or adds its length to a
 * countdown. The choice is made when the entry is created and stays with it: a nonzero device
 * stream id means the device plays it, 0 means the library's update drains the countdown. Stopping
 * erases the entry, so the next chunk starts afresh.
 */
#include "engine/murmel/voicestream.h"

#include <algorithm>
#include <map>

#include "engine/debug/trace.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/openaloutput.h"

namespace murmel
{
namespace
{
struct Stream
{
    uint32_t deviceStream = 0;  // 0: on the frame clock
    // The rate of the last chunk accepted; 0 until then, which makes a new device stream count as
    // having nothing pending.
    int32_t sampleRate = 0;
    // A running total that does not fall as the voice is played.
    int64_t queuedSamples = 0;
    double clockPending = 0.0;  // seconds, on the frame clock
};

std::map<uint64_t, Stream>& Streams()
{
    static std::map<uint64_t, Stream> streams;
    return streams;
}

OpenALOutput* Output()
{
    AudioDriver* driver = AudioDriver::Instance();
    return driver != nullptr ? driver->output() : nullptr;
}

// Seconds still to be heard. The device reports samples, so they are divided by the rate: 4800
// pending at 48000 give 0.1 s.
double PendingSeconds(const Stream& stream)
{
    if (stream.deviceStream == 0)
    {
        return stream.clockPending;
    }
    OpenALOutput* output = Output();
    return output != nullptr && stream.sampleRate > 0
               ? static_cast<double>(output->streamPending(stream.deviceStream)) / stream.sampleRate
               : 0.0;
}
}  // namespace

bool playVoiceStream(uint64_t talker, const int16_t* samples, size_t count, int32_t sampleRate)
{
    if (!initialized() || samples == nullptr || count == 0 || sampleRate < 8000 ||
        sampleRate > 192000)
    {
        return false;
    }
    auto& streams = Streams();
    auto found = streams.find(talker);
    if (found == streams.end())
    {
        Stream stream;
        if (OpenALOutput* output = Output())
        {
            stream.deviceStream = output->startStream(1.0f);
            if (stream.deviceStream == 0)
            {
                // Leaves before the entry is stored, so the talker's next chunk tries the device
                // again.
                return false;
            }
        }
        found = streams.emplace(talker, stream).first;
        dbTracef("MURMEL -- voice stream of talker %llu started (%s)",
                 static_cast<unsigned long long>(talker),
                 stream.deviceStream != 0 ? "on the device" : "on the frame clock");
    }
    Stream& stream = found->second;
    const double seconds = static_cast<double>(count) / sampleRate;
    // A chunk is taken whole or not at all. With 0.9 s pending, 9600 samples at 48000 (0.2 s)
    // would make 1.1 s and are refused; with 0.7 s pending they fit.
    if (PendingSeconds(stream) + seconds > kMaxVoiceBacklogSeconds)
    {
        return false;
    }
    if (stream.deviceStream != 0)
    {
        OpenALOutput* output = Output();
        if (output == nullptr ||
            !output->queueStream(stream.deviceStream, samples, count, sampleRate))
        {
            return false;
        }
    }
    else
    {
        stream.clockPending += seconds;
    }
    // Reached after the chunk was accepted, so a refused one leaves the rate and the total as they
    // were.
    stream.sampleRate = sampleRate;
    stream.queuedSamples += static_cast<int64_t>(count);
    return true;
}

void stopVoiceStream(uint64_t talker)
{
    auto& streams = Streams();
    const auto found = streams.find(talker);
    if (found == streams.end())
    {
        return;
    }
    if (OpenALOutput* output = Output(); output != nullptr && found->second.deviceStream != 0)
    {
        output->stopStream(found->second.deviceStream);
    }
    streams.erase(found);
}

bool getVoiceStream(uint64_t talker, VoiceStreamState& out)
{
    const auto& streams = Streams();
    const auto found = streams.find(talker);
    if (found == streams.end())
    {
        return false;
    }
    out.onDevice = found->second.deviceStream != 0;
    out.queuedSamples = found->second.queuedSamples;
    out.pendingSeconds = PendingSeconds(found->second);
    return true;
}

size_t voiceStreamCount()
{
    return Streams().size();
}

void advanceVoiceStreams(float dt)
{
    for (auto& [talker, stream] : Streams())
    {
        if (stream.deviceStream == 0)
        {
            // Stops at zero: 0.02 s pending and a step of 0.03 s leave 0, not a debt that would
            // let later voice exceed the backlog.
            stream.clockPending = std::max(0.0, stream.clockPending - static_cast<double>(dt));
        }
    }
}

void releaseVoiceStreams()
{
    // Each stop erases an entry and invalidates its iterator, so the first one is looked up again
    // on every pass.
    while (!Streams().empty())
    {
        stopVoiceStream(Streams().begin()->first);
    }
}
}  // namespace murmel
