/*
 * Starts, advances and ends named sounds held in containers. The play functions all go through
 * Start(), which gets the wave data from a cache, resets the container, starts a device voice if
 * it can and enters the container in g_playing. AdvanceContainers() then moves the listed
 * containers on, by the device's cursor while a voice sounds and by dt otherwise, and drops those
 * that ended. free(), stop() and the destructor silence a container through StopVoice(). The play
 * list, the sound cache, the blueprints and the per-name counts each have their own mutex.
 */
#include "engine/murmel/pooledcontainer.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "engine/debug/trace.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/murmel.h"
#include "engine/murmel/openaloutput.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/volumemanager.h"
#include "engine/murmel/wavefile.h"

namespace murmel
{
namespace
{
// Counts calls of Start(), refused ones included, whereas g_played counts accepted starts by name.
std::atomic<int32_t> g_plays{0};
std::atomic<int32_t> g_frees{0};
// Length in seconds given to sounds without wave data; 0 means that they do not end by themselves.
std::atomic<float> g_playLength{0.0f};
// The containers that have played since the last update, for the virtual clock.
std::mutex g_playingMutex;
// Weak, so that the list keeps no container alive: one whose last handle goes is destroyed, and
// its expired entry is erased later.
std::vector<std::weak_ptr<PooledContainer>> g_playing;
std::atomic<bool> g_paused{false};
std::atomic<bool> g_muted{false};
std::mutex g_playedMutex;
std::map<std::string, int32_t, std::less<>> g_played;  // guarded by g_playedMutex
// Sound name -> blueprint.
std::mutex g_blueprintMutex;
std::map<std::string, ContainerBP, std::less<>> g_blueprints;

// Sound name -> its wave data (null: no file), loaded once while the library runs; refused
// names are kept too, so that a refusal is traced once.
struct SoundData
{
    bool refused = false;
    std::shared_ptr<const WaveData> data;
};
std::mutex g_soundMutex;
std::map<std::string, SoundData, std::less<>> g_sounds;

// Null when no audio driver runs or the driver has no device. It is asked for at each use, as the
// device may go while containers still hold voice ids.
OpenALOutput* Output()
{
    AudioDriver* driver = AudioDriver::Instance();
    return driver != nullptr ? driver->output() : nullptr;
}

// A name the library looks up under its wave folder: relative, without "..", alias or drive.
bool IsPlainSoundName(std::string_view name)
{
    // The colon test catches drive letters such as "c:x".
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string_view::npos || name.find('\0') != std::string_view::npos)
    {
        return false;
    }
    size_t start = 0;
    while (start <= name.size())
    {
        // Both slashes separate parts, and only a whole part ".." is refused: "a/../b" fails at
        // its second part, while "a..b" passes.
        const size_t end = name.find_first_of("/\\", start);
        const std::string_view part = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (part == "..")
        {
            return false;
        }
        if (end == std::string_view::npos)
        {
            break;
        }
        start = end + 1;
    }
    return true;
}

// Returns a copy, so a container keeps the blueprint it started with when the sound is defined
// anew later. An undefined sound gets the default blueprint.
ContainerBP BlueprintOf(const std::string& name)
{
    std::lock_guard<std::mutex> lock(g_blueprintMutex);
    const auto found = g_blueprints.find(name);
    return found != g_blueprints.end() ? found->second : ContainerBP{};
}
}  // namespace

bool Start(const char* name, const Vector3* position, bool streamed, PooledHandle& handle,
           int32_t priority)
{
    ++g_plays;
    if (!initialized() || name == nullptr || name[0] == '\0')
    {
        return false;
    }
    std::shared_ptr<const WaveData> data;
    // Up to here the handle is untouched: a refused play leaves the sound it already holds
    // running.
    if (!LoadSoundData(name, data))
    {
        return false;
    }
    if (handle == nullptr)
    {
        handle = std::make_shared<PooledContainer>();
    }
    {
        std::lock_guard<std::mutex> lock(g_playedMutex);
        ++g_played[name];
    }
    PooledContainer& container = *handle;
    // A handle may be reused while it sounds. Without this stop the new voice id would overwrite
    // the old one, and the old voice would play on with nobody to stop it.
    container.StopVoice();
    container.m_active = true;
    container.m_name = name;
    container.m_group = "SFX";
    container.m_streamed = streamed;
    container.m_positioned = position != nullptr;
    container.m_position = position != nullptr ? *position : Vector3{};
    container.m_priority = priority;
    container.m_volume = 1.0f;
    container.m_elapsed = 0.0f;
    container.m_data = data;
    container.m_positionCalls.clear();
    container.m_velocity = Vector3{};
    container.m_forward = Vector3{};
    container.m_up = Vector3{};
    container.m_stops = 0;
    // Has to be set before the length and the voice below, which both depend on its looping flag.
    container.m_blueprint = BlueprintOf(container.m_name);
    container.m_controls = ControlSource();
    if (data != nullptr)
    {
        // Length 0 stands for a sound without an end, as a loop has none.
        container.m_length = container.m_blueprint.looping ? 0.0f : data->seconds();
        if (OpenALOutput* output = Output())
        {
            // If the device refuses, the id is 0 and the sound runs on the virtual clock for the
            // same length.
            container.m_voice = output->startVoice(*data, container.m_blueprint.looping,
                                                   container.HeardGain(), position);
        }
    }
    else
    {
        container.m_length = g_playLength.load();
    }
    std::lock_guard<std::mutex> lock(g_playingMutex);
    // Removes the container's earlier entry along with the expired ones. Listed twice, it would
    // advance by dt twice per update.
    std::erase_if(g_playing, [&](const std::weak_ptr<PooledContainer>& w)
                  { return w.expired() || w.lock() == handle; });
    g_playing.push_back(handle);
    return true;
}

bool play(const char* name, PooledHandle& handle, int32_t priority)
{
    return Start(name, nullptr, false, handle, priority);
}

bool play(const char* name, const Vector3& position, PooledHandle& handle, int32_t priority)
{
    return Start(name, &position, false, handle, priority);
}

// The streamed flag is only stored on the container; loading and starting go the same way as for
// play().
bool playStreamed(const char* name, PooledHandle& handle, int32_t priority)
{
    return Start(name, nullptr, true, handle, priority);
}

bool playStreamed(const char* name, const Vector3& position, PooledHandle& handle, int32_t priority)
{
    return Start(name, &position, true, handle, priority);
}

// The handle keeps its container, so its state can still be read and the next play reuses it. A
// second call on the same handle is counted again.
void free(PooledHandle& handle, int32_t stopMethod)
{
    if (handle == nullptr)
    {
        return;
    }
    ++g_frees;
    handle->m_active = false;
    handle->StopVoice(stopMethod);
}

PooledContainer::~PooledContainer()
{
    StopVoice();
}

// Leaves m_active and the cursor to the callers. The id is dropped even when a fade begins: the
// device finishes that fade by itself, and the container can start another voice meanwhile.
void PooledContainer::StopVoice(int32_t stopMethod)
{
    // How long a sound stopped with stop method 2 goes on being heard, fading out.
    constexpr float kStopFadeSeconds = 0.5f;
    if (m_voice != 0)
    {
        if (OpenALOutput* output = Output())
        {
            if (stopMethod == 2)
            {
                output->fadeOutVoice(m_voice, kStopFadeSeconds);
            }
            else
            {
                output->stopVoice(m_voice);
            }
        }
        m_voice = 0;
    }
}

// Container volume times group level, so 0.5 in a group at 0.8 is heard at 0.4. Without a volume
// manager the group counts as 1.
float PooledContainer::HeardGain() const
{
    if (g_muted.load())
    {
        return 0.0f;
    }
    const float group = Singleton<VolumeManager>::valid()
                            ? Singleton<VolumeManager>::instance().effectiveLevel(m_group.c_str())
                            : 1.0f;
    return m_volume * group;
}

void PooledContainer::setVolume(float volume)
{
    m_volume = volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
    if (m_voice != 0)
    {
        if (OpenALOutput* output = Output())
        {
            // Makes the change heard at once instead of at the next AdvanceContainers().
            output->setGain(m_voice, HeardGain());
        }
    }
}

// The length of the wave data even for a looping sound, whose m_length is 0.
float PooledContainer::dataSeconds() const
{
    return m_data != nullptr ? m_data->seconds() : 0.0f;
}

// True with null data means that the name is fine but has no wave file; Start() then plays it on
// the virtual clock. False means refused.
bool LoadSoundData(const char* name, std::shared_ptr<const WaveData>& data)
{
    data.reset();
    if (name == nullptr || !IsPlainSoundName(name))
    {
        dbTracef("MURMEL -- sound name '%s' refused: not a plain relative name",
                 name != nullptr ? name : "");
        return false;
    }
    // Held while the file loads, so two callers cannot load the same name twice; others wait
    // meanwhile.
    std::lock_guard<std::mutex> lock(g_soundMutex);
    if (const auto found = g_sounds.find(std::string_view(name)); found != g_sounds.end())
    {
        data = found->second.data;
        return !found->second.refused;
    }
    SoundData entry;
    auto wave = std::make_shared<WaveData>();
    // Plain concatenation: wavPath has to end in its separator. "snd/" and "a/b" give
    // "snd/a/b.wav".
    switch (LoadWaveFile(setup().wavPath + name + ".wav", *wave))
    {
        case WaveLoad::Loaded:
            entry.data = std::move(wave);
            break;
        // Cached with null data like a loaded sound, so the disk is not searched again at each
        // play; a file added later is found once the cache has been cleared.
        case WaveLoad::Missing:
            break;
        case WaveLoad::Refused:
            entry.refused = true;
            break;
    }
    // Scripts may name any sound: past this many names the cache starts afresh (containers
    // keep the data they play).
    constexpr size_t kMaxSoundNames = 4096;
    // With 4096 names cached, the next new name empties the map and becomes its only entry.
    if (g_sounds.size() >= kMaxSoundNames)
    {
        g_sounds.clear();
    }
    g_sounds.emplace(name, entry);
    data = entry.data;
    return !entry.refused;
}

// Silences the listed containers, then empties the cache. Blueprints, counters and the mute state
// stay. Containers that still have handles keep their wave data, but are no longer active.
void ReleaseSounds()
{
    {
        std::lock_guard<std::mutex> lock(g_playingMutex);
        for (auto& weak : g_playing)
        {
            if (const std::shared_ptr<PooledContainer> container = weak.lock())
            {
                container->m_active = false;
                container->StopVoice();
            }
        }
        g_playing.clear();
    }
    std::lock_guard<std::mutex> lock(g_soundMutex);
    g_sounds.clear();
}

void PooledContainer::setPosition(const Vector3& position)
{
    // A long-playing sound keeps its latest calls: past the limit the older half goes.
    constexpr size_t kMaxRecorded = 4096;
    if (m_positionCalls.size() >= kMaxRecorded)
    {
        // At 4096 entries the oldest 2048 go, and the new one makes 2049. Dropping half at a time
        // spares long-playing sounds an erase at every call.
        m_positionCalls.erase(m_positionCalls.begin(),
                              m_positionCalls.begin() + static_cast<ptrdiff_t>(kMaxRecorded / 2));
    }
    m_positionCalls.push_back(position);
    m_position = position;
    // A sound started 2-D becomes positioned from here on.
    m_positioned = true;
    if (m_voice != 0)
    {
        if (OpenALOutput* output = Output())
        {
            output->setPosition(m_voice, position);
        }
    }
}

void PooledContainer::setOrientation(const Vector3& forward, const Vector3& up)
{
    m_forward = forward;
    m_up = up;
}

// Counts on the container, where free() adds to the global count. The entry in g_playing stays
// until the next AdvanceContainers().
void PooledContainer::stop(int32_t method)
{
    ++m_stops;
    m_active = false;
    StopVoice(method);
}

void defineSound(const char* name, const ContainerBP& blueprint)
{
    if (name == nullptr || name[0] == '\0')
    {
        return;
    }
    std::lock_guard<std::mutex> lock(g_blueprintMutex);
    // Replaces an earlier definition of the name; sounds already playing keep theirs.
    g_blueprints[name] = blueprint;
}

void clearSoundDefinitions()
{
    std::lock_guard<std::mutex> lock(g_blueprintMutex);
    g_blueprints.clear();
}

void pauseSounds(bool paused)
{
    g_paused.store(paused);
}

bool soundsPaused()
{
    return g_paused.load();
}

// Sounding voices follow at the next AdvanceContainers(), which sets their gain anew. Muted sounds
// still run on and end as usual.
void muteAllSounds(bool muted)
{
    g_muted.store(muted);
}

bool allSoundsMuted()
{
    return g_muted.load();
}

void pauseAllSounds(bool paused)
{
    pauseSounds(paused);
}

void setPlayLength(float seconds)
{
    // Negative values and NaN become 0. Sounds already started keep the length they have.
    g_playLength.store(seconds > 0.0f ? seconds : 0.0f);
}

int32_t PooledContainer::cursorTime() const
{
    // 2,000,000 s are 2,000,000,000 ms, just below the 32-bit limit of 2,147,483,647.
    constexpr float kMaxSeconds = 2000000.0f;  // keeps the milliseconds inside 32 bits
    const float seconds = m_elapsed < kMaxSeconds ? m_elapsed : kMaxSeconds;
    return static_cast<int32_t>(seconds * 1000.0f);
}

void AdvanceContainers(float dt)
{
    std::lock_guard<std::mutex> lock(g_playingMutex);
    for (auto& weak : g_playing)
    {
        const std::shared_ptr<PooledContainer> container = weak.lock();
        if (container == nullptr || !container->m_active)
        {
            // Entries are only emptied inside the loop and erased together after it, so the vector
            // does not change while it is being walked.
            weak.reset();
            continue;
        }
        if (container->m_voice != 0)
        {
            OpenALOutput* output = Output();
            float cursor = container->m_elapsed;
            if (output != nullptr && output->voiceState(container->m_voice, cursor))
            {
                container->m_elapsed = cursor;
                // Repeated at each update so that changes of the group level or the mute state
                // reach voices already sounding.
                output->setGain(container->m_voice, container->HeardGain());
                continue;
            }
            if (output == nullptr)
            {
                // m_elapsed still holds the last cursor read from the device, so the sound goes on
                // from there.
                container->m_voice = 0;  // the device went: go on on the virtual clock
            }
            else
            {
                container->StopVoice();  // it has played out
                container->m_elapsed = container->m_length;
                container->m_active = false;
                weak.reset();
                continue;
            }
        }
        container->m_elapsed += dt;
        // With length 2.0, a cursor of 1.9 and dt 0.2 reach 2.1: the cursor is set back to 2.0 and
        // the sound ends. Length 0 never gets in here.
        if (container->m_length > 0.0f && container->m_elapsed >= container->m_length)
        {
            container->m_elapsed = container->m_length;
            container->m_active = false;
            weak.reset();
        }
    }
    std::erase_if(g_playing, [](const std::weak_ptr<PooledContainer>& w) { return w.expired(); });
}

int32_t CountPlaying()
{
    std::lock_guard<std::mutex> lock(g_playingMutex);
    int32_t count = 0;
    for (const auto& weak : g_playing)
    {
        const std::shared_ptr<PooledContainer> container = weak.lock();
        // Stopped containers may still be listed until the next update, hence the test of
        // active().
        count += container != nullptr && container->active() ? 1 : 0;
    }
    return count;
}

int32_t getPlayCount()
{
    return g_plays.load();
}

int32_t getPlayCount(const char* name)
{
    if (name == nullptr)
    {
        return 0;
    }
    std::lock_guard<std::mutex> lock(g_playedMutex);
    const auto found = g_played.find(std::string_view(name));
    return found != g_played.end() ? found->second : 0;
}

void clearPlayedNames()
{
    std::lock_guard<std::mutex> lock(g_playedMutex);
    // Only the counts by name go; the total of getPlayCount() runs on.
    g_played.clear();
}

int32_t getFreeCount()
{
    return g_frees.load();
}
}  // namespace murmel
