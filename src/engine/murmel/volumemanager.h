#pragma once

// Volume layers: each owner ("Menu", "LUA", "NIS"...) keeps its own level per volume group;
// levels are 0 to 1 and reached over a fade time, which the library's updates run (advance).
// A group is heard at the product of its owners' levels (and of the "Master" group's, for
// every other group); the manager also records the latest changes in order so that callers
// can be checked. Exists while the audio library runs (Singleton<VolumeManager>).
// Thread-safe.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace murmel
{
class VolumeManager
{
public:
    // The standard groups.
    static constexpr const char* kMaster = "Master";
    static constexpr const char* kMusic = "Music";
    static constexpr const char* kSfx = "SFX";
    static constexpr const char* kSpeech = "Speech";

    struct Change
    {
        std::string owner;
        std::string group;
        float level = 0.0f;
        float fade = 0.0f;
        bool final = false;
    };

    // Sets a group's level under an owner (clamped to 0..1), reached after `fade` seconds
    // (negative counts as 0); false and no change for a missing owner or group name or a
    // level that is not a number.
    bool set(const char* owner, const char* group, float level, float fade, bool final);
    // The owner's level of the group, once its fade has run (1 when never set).
    float get(const char* owner, const char* group) const;
    // Sets every group the owner has a level for (a layer's restore, e.g. "NIS" back to 1 at
    // a cinematic's end); false and no change for a missing owner or a level that is not a
    // number.
    bool setAll(const char* owner, float level, float fade);
    // What the group is heard at now: the product of every owner's level of the group as far
    // as its fade has run, times the "Master" group's product for any other group. 1 for a
    // missing name.
    float effectiveLevel(const char* group) const;
    // Runs the fades by dt seconds (the library's update; ignored unless finite and > 0).
    void advance(float dt);

    std::vector<Change> changes() const;
    void clearChanges();

private:
    struct Level
    {
        float target = 1.0f;
        float heard = 1.0f;  // moves to the target at `rate` per second
        float rate = 0.0f;
    };

    static void SetLocked(Level& level, float target, float fade);
    void RecordLocked(Change change);
    float ProductLocked(const std::string& group) const;

    mutable std::mutex m_mutex;  // guards the levels and the changes
    std::map<std::pair<std::string, std::string>, Level> m_levels;  // (owner, group)
    std::vector<Change> m_changes;
};
}  // namespace murmel
