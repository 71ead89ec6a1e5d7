/*
 * Sets what voice capture records and plays the voice that arrives. A wave file goes from disk to
 * bytes to mono 16-bit samples, and the capture source is replaced only at the last step, so a
 * failure before it leaves the source alone. On the playback side, a voice event updates the
 * talker's entry in a map and hands its samples to the audio library under the user id. The talker
 * queries read that same map, and a player who leaves loses both entry and stream.
 */
#include "game/game/src/app/voicechat.h"

#include <fstream>
#include <iterator>
#include <utility>

#include "engine/debug/trace.h"
#include "engine/murmel/voicestream.h"
#include "engine/murmel/wavefile.h"
#include "engine/platform/time.h"
#include "game/game/src/app/appswitches.h"
#include "kits/steam/steamvoice.h"
#include "shared/network/core/voiceevents.h"

namespace
{
// Not owned: the constructor sets it, so the latest object built is the one returned.
VoiceChatPlayback* g_playback = nullptr;
}  // namespace

bool SetVoiceSourceFromWave(const std::vector<uint8_t>& bytes, std::string& error)
{
    murmel::WaveData wave;
    if (!murmel::ReadWave(bytes.data(), bytes.size(), wave, error))
    {
        return false;
    }
    std::vector<int16_t> mono;
    mono.reserve(static_cast<size_t>(wave.frameCount()));
    for (int64_t frame = 0; frame < wave.frameCount(); ++frame)
    {
        // Summed in 32 bits because two 16-bit samples can already exceed the 16-bit range. The
        // division drops the fraction: 100 and -3 give 97 / 2 = 48.
        int32_t sum = 0;
        for (int32_t channel = 0; channel < wave.channels; ++channel)
        {
            sum += wave.samples[static_cast<size_t>(frame * wave.channels + channel)];
        }
        mono.push_back(static_cast<int16_t>(sum / wave.channels));
    }
    if (!SteamKit::SetVoiceCaptureSamples(mono, wave.sampleRate))
    {
        error = "the file holds no sound";
        return false;
    }
    return true;
}

bool SetVoiceSourceFromFile(const std::string& path, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
    {
        error = "it does not open";
        return false;
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    file.seekg(0, std::ios::beg);
    // tellg gives -1 on failure, so the sign is tested before the cast, which would turn it into a
    // huge number.
    if (size < 0 || static_cast<uint64_t>(size) > murmel::kMaxWaveFileBytes)
    {
        error = "it is larger than a wave file the audio library reads";
        return false;
    }
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    file.read(reinterpret_cast<char*>(bytes.data()), size);
    if (!file)
    {
        error = "it cannot be read";
        return false;
    }
    return SetVoiceSourceFromWave(bytes, error);
}

bool ConfigureVoiceSource()
{
    const char* path = AppSwitches::Get("voicesource");
    if (path == nullptr)
    {
        SteamKit::ResetVoiceCaptureSource();
        return true;
    }
    std::string error;
    if (SetVoiceSourceFromFile(path, error))
    {
        dbTracef("APP -- voice source: %s", path);
        return true;
    }
    // A source set by an earlier call would otherwise stay in place, since a refused file changes
    // nothing.
    SteamKit::ResetVoiceCaptureSource();
    dbTracef("APP -- voice source %s refused (%s); the synthetic tone is captured", path,
             error.c_str());
    return false;
}

VoiceChatPlayback::VoiceChatPlayback(Clock clock) : m_clock(std::move(clock))
{
    if (!m_clock)
    {
        m_clock = [] { return Plat::Time::GetTimeMilliseconds64(); };
    }
    g_playback = this;
}

VoiceChatPlayback::~VoiceChatPlayback()
{
    for (const auto& [talker, state] : m_talkers)
    {
        murmel::stopVoiceStream(talker);
    }
    // A later object may have taken the pointer over; destroying an older one must not clear it.
    if (g_playback == this)
    {
        g_playback = nullptr;
    }
}

VoiceChatPlayback* VoiceChatPlayback::Instance()
{
    return g_playback;
}

void VoiceChatPlayback::OnVoiceChatEvent(const Net::VoiceChatEvent& event)
{
    if (const auto* left = Net::EventAs<Net::VoicePlayerLeftEvent>(event))
    {
        murmel::stopVoiceStream(left->userId);
        m_talkers.erase(left->userId);
        return;
    }
    const auto* received = Net::EventAs<Net::VoiceReceivedEvent>(event);
    if (received == nullptr || received->succeeded == 0 || received->pcm.empty())
    {
        return;
    }
    // emplace leaves an existing entry as it is, so the sample count keeps growing; after a leave
    // event it starts again from 0.
    auto [entry, first] = m_talkers.emplace(received->userId, Talker{});
    if (first)
    {
        dbTracef("APP -- voice heard from user %llu",
                 static_cast<unsigned long long>(received->userId));
    }
    entry->second.heardSamples += static_cast<int64_t>(received->pcm.size());
    entry->second.lastVoiceMs = m_clock();
    murmel::playVoiceStream(received->userId, received->pcm.data(), received->pcm.size(),
                            static_cast<int32_t>(received->sampleRate));
}

int64_t VoiceChatPlayback::GetHeardSamples(uint64_t userId) const
{
    const auto found = m_talkers.find(userId);
    return found != m_talkers.end() ? found->second.heardSamples : 0;
}

bool VoiceChatPlayback::IsTalking(uint64_t userId) const
{
    const auto found = m_talkers.find(userId);
    // The limit itself is excluded: voice at 1000 ms counts as talking up to 1499 and no longer at
    // 1500.
    return found != m_talkers.end() && m_clock() - found->second.lastVoiceMs < kTalkingHoldMs;
}
