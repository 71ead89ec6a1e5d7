#pragma once

// The sound Lua library "Sound": scenario scripts play sounds and music through the audio
// library. Script sounds occupy one of twenty pooled slots and are named by handles so that
// scripts can stop them; the same slots serve the map's ambient audio, looping sounds read
// from the ambient audio file. Scenario scripts run in the lock-step simulation, so the
// handle a script receives never depends on whether audio works on this machine: every play
// call takes the next handle, and a play that failed answers a handle whose stop does
// nothing. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/velloc/lualibrary.h"

class LuaSoundLib : public LuaLibrary
{
public:
    static constexpr const char* kName = "Sound";
    static constexpr size_t kSlotCount = 20;

    struct AmbientSound
    {
        std::string name;  // lower case
        uint32_t handle = 0;
    };

    static LuaSoundLib& Instance();

    LuaSoundLib();
    ~LuaSoundLib() override;

    bool Register(Velloc& state) override;
    bool Unregister(Velloc& state) override;

    // The play functions behind the Lua ones; the handle, counted over every call.
    static uint32_t Play2D(const char* name);
    static uint32_t PlayAt(const char* name, float x, float y, float z, bool streamed);
    static uint32_t PlayStreamed(const char* name);
    // 0 or a handle no slot holds does nothing.
    static void Stop(uint32_t handle);
    static void StopAllScriptSounds();
    // The handle of the sound in the slot (0: none) and whether it still plays.
    static uint32_t GetSlotHandle(size_t slot);
    static bool IsSlotActive(size_t slot);
    // The play calls made since the last Reset (the last handle given).
    static uint32_t GetPlayCount();
    // Back to no sounds and handles from 1 (tests).
    static void Reset();

    // Ambient audio: the strings of the file's "AmbientAudio" table (key order), lower case and
    // precached. False for a file that does not load (the list then empty); a file without the
    // table gives an empty list.
    static bool LoadAmbientAudio(const std::string& path, std::vector<AmbientSound>& list);
    static void PlayAmbientAudio(std::vector<AmbientSound>& list);
    static void StopAmbientAudio(std::vector<AmbientSound>& list);
};
