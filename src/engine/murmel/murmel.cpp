#include "engine/murmel/murmel.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <set>

#include "engine/debug/trace.h"
#include "engine/murmel/audiodriver.h"
#include "engine/murmel/containerpool.h"
#include "engine/murmel/controlsource.h"
#include "engine/murmel/listener.h"
#include "engine/murmel/openaloutput.h"
#include "engine/murmel/pooledcontainer.h"
#include "engine/murmel/singleton.h"
#include "engine/murmel/voicestream.h"
#include "engine/murmel/volumemanager.h"
#include "engine/murmel/wavefile.h"

namespace murmel
{
namespace
{
struct State
{
    Setup setup;
    int32_t updates = 0;
    int32_t threadFPS = Setup{}.threadFPS;
    bool containerDebug = false;
    std::set<std::string> precached;
    std::string currentMusic;
    PooledHandle musicContainer;         // the current music's sound, in the group "Music"
    std::deque<std::string> musicQueue;  // started in turn as the music before ends
    std::vector<MusicCall> musicCalls;
};

std::atomic<bool> g_running{false};

State& Current()
{
    static State state;
    return state;
}

bool HasName(const char* name)
{
    return name != nullptr && name[0] != '\0';
}

// Makes `name` the current music and plays it in the group "Music" (the earlier music stops).
void StartMusic(State& state, const char* name)
{
    state.currentMusic = name;
    if (Singleton<ContainerPool>::valid())
    {
        Singleton<ContainerPool>::instance().play(name, VolumeManager::kMusic,
                                                  state.musicContainer);
    }
}

bool ControlsAreValid(const std::vector<std::string>& names)
{
    std::set<std::string> seen;
    for (const std::string& name : names)
    {
        if (name.empty() || !seen.insert(name).second)
        {
            dbTracef("MURMEL -- global control '%s' is empty or declared twice", name.c_str());
            return false;
        }
    }
    return true;
}
}  // namespace

bool startup(const Setup& setup)
{
    if (g_running.load())
    {
        dbTracef("MURMEL -- the library runs already");
        return false;
    }
    const AudioDriver* driver = AudioDriver::Instance();
    if (driver == nullptr || !driver->isInitialized())
    {
        dbTracef("MURMEL -- no audio driver runs");
        return false;
    }
    if (!ControlsAreValid(setup.globalControls))
    {
        return false;
    }
    State& state = Current();
    state = State{};
    state.setup = setup;
    state.threadFPS = setup.threadFPS;
    ControlSource::declareGlobals(setup.globalControls);
    Singleton<VolumeManager>::create();
    Singleton<Listener>::create();
    Singleton<ContainerPool>::create();
    g_running.store(true);
    dbTracef("MURMEL -- started silent (%d global controls)",
             static_cast<int>(setup.globalControls.size()));
    return true;
}

void shutdown()
{
    if (!g_running.load())
    {
        return;
    }
    if (State& state = Current(); state.musicContainer != nullptr)
    {
        free(state.musicContainer, 1);
    }
    ReleaseSounds();
    releaseVoiceStreams();
    g_running.store(false);
    Singleton<ContainerPool>::destroy();
    Singleton<Listener>::destroy();
    Singleton<VolumeManager>::destroy();
    ControlSource::clearGlobals();
    Current() = State{};
    dbTracef("MURMEL -- shut down");
}

bool initialized()
{
    return g_running.load();
}

const Setup& setup()
{
    return Current().setup;
}

bool setThreadFPS(int32_t rate)
{
    if (rate < 1)
    {
        return false;
    }
    Current().threadFPS = rate;
    return true;
}

int32_t threadFPS()
{
    return Current().threadFPS;
}

void update(float dt)
{
    if (!g_running.load() || !std::isfinite(dt) || dt < 0.0f)
    {
        return;
    }
    ++Current().updates;
    if (Singleton<VolumeManager>::valid())
    {
        Singleton<VolumeManager>::instance().advance(dt);
    }
    AudioDriver* driver = AudioDriver::Instance();
    if (OpenALOutput* output = driver != nullptr ? driver->output() : nullptr;
        output != nullptr && Singleton<Listener>::valid())
    {
        const Listener& listener = Singleton<Listener>::instance();
        output->setListener(listener.position(), listener.forward(), listener.up());
        output->advance(dt);
    }
    AdvanceContainers(dt);
    advanceVoiceStreams(dt);
    // Music that has played out makes way for the queued music.
    if (State& state = Current();
        state.musicContainer != nullptr && !state.musicContainer->active())
    {
        state.musicContainer.reset();
        state.currentMusic.clear();
        if (!state.musicQueue.empty())
        {
            const std::string next = state.musicQueue.front();
            state.musicQueue.pop_front();
            StartMusic(state, next.c_str());
        }
    }
}

int32_t updateCount()
{
    return Current().updates;
}

Info getInfo()
{
    return Info{};
}

void setContainerDebug(bool on)
{
    Current().containerDebug = on;
}

bool containerDebug()
{
    return Current().containerDebug;
}

bool precache(const char* name)
{
    if (!g_running.load() || !HasName(name))
    {
        return false;
    }
    std::shared_ptr<const WaveData> data;
    if (!LoadSoundData(name, data))
    {
        return false;
    }
    Current().precached.insert(name);
    return true;
}

bool isPrecached(const char* name)
{
    return HasName(name) && Current().precached.count(name) != 0;
}

bool playMusic(const char* name, float fadeIn, float fadeOut)
{
    std::shared_ptr<const WaveData> data;
    if (!g_running.load() || !HasName(name) || !LoadSoundData(name, data))
    {
        return false;
    }
    State& state = Current();
    state.musicCalls.push_back({MusicCall::Kind::Play, name, fadeIn, fadeOut});
    state.musicQueue.clear();
    StartMusic(state, name);
    return true;
}

bool queueMusic(const char* name, float fadeIn, float fadeOut)
{
    std::shared_ptr<const WaveData> data;
    if (!g_running.load() || !HasName(name) || !LoadSoundData(name, data))
    {
        return false;
    }
    State& state = Current();
    state.musicCalls.push_back({MusicCall::Kind::Queue, name, fadeIn, fadeOut});
    if (state.currentMusic.empty())
    {
        StartMusic(state, name);  // nothing to wait for
    }
    else
    {
        constexpr size_t kMaxQueued = 64;
        if (state.musicQueue.size() >= kMaxQueued)
        {
            state.musicQueue.pop_front();
        }
        state.musicQueue.emplace_back(name);
    }
    return true;
}

bool stopMusic(float fadeIn, float fadeOut)
{
    if (!g_running.load())
    {
        return false;
    }
    State& state = Current();
    state.musicCalls.push_back({MusicCall::Kind::Stop, std::string(), fadeIn, fadeOut});
    state.currentMusic.clear();
    state.musicQueue.clear();
    if (state.musicContainer != nullptr)
    {
        free(state.musicContainer, 1);
        state.musicContainer.reset();
    }
    return true;
}

std::string currentMusic()
{
    return Current().currentMusic;
}

PooledHandle musicContainer()
{
    return Current().musicContainer;
}

std::vector<MusicCall> getMusicCalls()
{
    return Current().musicCalls;
}

void clearMusicCalls()
{
    Current().musicCalls.clear();
}
}  // namespace murmel
