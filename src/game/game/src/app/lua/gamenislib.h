#pragma once

// The Lua library "GameNIS" (LuaGameNISLib): script control of the in-game cinematics. Every
// function but the two queries (nis_exists, nis_getlength) queues a task on channel 0 of the
// match's task queue; the task drives the session's cinematic owner (GameNIS) and does nothing
// without a match or one. Installed into the scenario scripting state and, with the developer
// flag, into the global Lua state.
//
// In the scenario state, which runs inside the simulation step, nis_play, nis_playambient and
// nis_play2 also start the cinematic's triggers in the world's trigger schedule (read from the
// same file), and nis_stop, nis_pause, nis_settime, nis_skip and nis_setintransitiontime move
// the schedule alike on every machine. A cinematic started from another state (the
// presentation script, the console) only plays its visuals: it fires no trigger.
//
// Cinematic names are plain file names of the "Maps" folder (fs::FilePath::IsPlainFileName):
// any other name is a script error, so no script reaches outside that folder.

#include <functional>
#include <string>

#include "engine/velloc/lualibrary.h"

class GameNIS;
struct OptionalMarkerRef;

class LuaGameNISLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "GameNIS";

    LuaGameNISLib();
    ~LuaGameNISLib() override;
    static LuaGameNISLib& Instance();

    bool Register(Velloc& state) override;

    // Queries (run at once)
    bool Exists(const char* name);
    float GetLength(const char* name);
    // Tasks
    void Load(const char* name);
    void Play(const char* name);
    void PlayAmbient(const char* name);
    void Play2(const char* first, const char* second);
    void Pause();
    void Stop();
    void Skip();
    void SetTime(float seconds);
    void ClearMarker();
    void UseGameCamera(bool use);
    void DebugDisplay(bool on);
    void SetInTransitionTime(float seconds);
    void SetOutTransitionTime(float seconds);
    void SetOutTransitionNis(const char* name);

    // The task of a call: runs `run` on the session's GameNIS at the next presentation update.
    static void Queue(std::function<void(GameNIS&)> run);
};
