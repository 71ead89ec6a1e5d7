#pragma once

// The audio library: it starts on the audio driver (audiodriver.h) with a set-up record, runs
// its per-frame update, keeps volumes (volumemanager.h), sound controls (controlsource.h), the
// listener (listener.h) and the container pool (containerpool.h), plays music in the group
// "Music" and records the music requests it gets, in order, so that callers can be checked.
// Sounds are heard when the driver has a device and the sound has a wave file; all others play
// on the virtual clock of the library's updates. Main thread only, except initialized().

#include <cstdint>
#include <string>
#include <vector>

#include "engine/murmel/pooledcontainer.h"

namespace murmel
{
// What the library starts with.
struct Setup
{
    // Where the sound data lives.
    std::string wavPath;
    std::string rootPath;
    std::string effectBehaviorPattern;
    std::string channelDefinitionPath;
    std::string templatePattern;
    std::string voiceGroupPath;
    std::string emitterPath;
    std::string overridePath;
    std::string scenarioPath;  // the folder of the scenario being played, may be empty

    bool streamContainers = true;
    // Names of the global sound controls, in the order declared.
    std::vector<std::string> globalControls;
    // Updates per second of the library's own thread in normal running.
    int32_t threadFPS = 30;
};

// Figures of the current frame: processor loads in percent, voices in use, music intensities
// and the output level meter. All zero here.
struct Info
{
    float murmelCpu = 0.0f;
    float driverCpu = 0.0f;
    float totalCpu = 0.0f;
    int32_t usedVoices = 0;
    float lowIntensityMusic = 0.0f;
    float highIntensityMusic = 0.0f;
    float vuMeter = 0.0f;
};

// A music request, as recorded.
struct MusicCall
{
    enum class Kind
    {
        Play,
        Queue,
        Stop,
    };
    Kind kind = Kind::Play;
    std::string name;  // empty for Stop
    float fadeIn = 0.0f;
    float fadeOut = 0.0f;
};

// Life
// Starts the library on the running audio driver: false, with a trace, when it runs already,
// no audio driver runs, or a global control name is empty or given twice.
bool startup(const Setup& setup);
// Stops the library (volumes, controls, listener and music go); nothing when it does not run.
void shutdown();
bool initialized();
// The record the library runs with (the defaults while it does not run).
const Setup& setup();
// Updates per second of the library's thread from now on (a movie that follows its audio asks
// for more); startup sets the set-up record's rate. Rates below 1 are refused (false).
bool setThreadFPS(int32_t rate);
int32_t threadFPS();

// Frame
// Advances the library by dt seconds (ignored unless a finite dt >= 0 and running).
void update(float dt);
int32_t updateCount();
Info getInfo();

// Debugging
void setContainerDebug(bool on);
bool containerDebug();

// Music and precaching: false, and nothing recorded, while the library does not run, for a
// missing name or for a sound the library refuses (pooledcontainer.h).
bool precache(const char* name);
bool isPrecached(const char* name);
bool playMusic(const char* name, float fadeIn, float fadeOut);
bool queueMusic(const char* name, float fadeIn, float fadeOut);
bool stopMusic(float fadeIn, float fadeOut);
// The music playing: queued music starts when none plays or when the music before has played
// out (music without a wave file never ends); a new play drops the queue. Empty when none.
std::string currentMusic();
// The sound of the current music (its play cursor, whether it still plays); empty when no
// music was started since the last stop.
PooledHandle musicContainer();
std::vector<MusicCall> getMusicCalls();
void clearMusicCalls();
}  // namespace murmel
