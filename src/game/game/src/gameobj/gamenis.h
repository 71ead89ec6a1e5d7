#pragma once

// The session's owner of the in-game cinematics: loads cinematic files by name, plays one (or
// an ambient one, or two in a row), pauses, stops and skips it, keeps its playback time, the
// transition times and the root transform that places it in the world, and steps its state
// each frame. A cinematic file ("data:Maps\<name>.nis", layout in docs/formats/cinematic.md)
// gives the cinematic's start and end times. Presentation only: nothing here reaches the
// simulation. Main thread.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "engine/math/matrix.h"

namespace fs
{
class ByteStream;
}

class GameNIS
{
public:
    // The playback states
    enum State : int32_t
    {
        kIdle = 0,
        kStarting = 1,  // take over the camera
        kBlendingIn = 2,
        kPlaying = 3,
        kPlayingAmbient = 4,  // an ambient cinematic leaves the camera to the player
        kBlendingOut = 5,
        kEnding = 6,  // give the camera and input back
    };

    // Cinematics last at most one hour.
    static constexpr float kMaxLength = 3600.0f;

    // The file of a cinematic name; "" for a name that is not a plain file name.
    static std::string MakePath(std::string_view name);
    // The length in seconds (end time minus start time) of the cinematic file at `path`, from
    // its header alone; nothing when the file is missing or damaged, when its header is
    // refused or when the length exceeds kMaxLength.
    static std::optional<float> ReadLength(const std::string& path);
    static std::optional<float> ReadLength(fs::ByteStream& stream);

    // Loading: false, traced "NIS file '%s' could not be loaded", when the file does not read.
    bool Load(const std::string& name);
    bool IsLoaded(const std::string& name) const;

    // Playback. Play loads the cinematic first when needed; false when it does not load.
    bool Play(const std::string& name);
    bool PlayAmbient(const std::string& name);
    // Plays `first`, then `second`.
    bool Play2(const std::string& first, const std::string& second);
    void Pause();
    void Stop();
    // Ends the playing cinematic at once; nothing while none plays.
    void Skip();
    // The playback time, kept within the cinematic.
    void SetTime(float seconds);
    // Advances the state and the playback by a frame of `dt` seconds.
    void Update(float dt);

    // Settings
    void SetRootTransform(const Math::Matrix43f& transform) { m_rootTransform = transform; }
    void SetUseGameCamera(bool use) { m_useGameCamera = use; }
    void SetDebugDisplay(bool on) { m_debugDisplay = on; }
    void SetInTransitionTime(float seconds);
    void SetOutTransitionTime(float seconds);
    // Takes the out-transition camera from a cinematic; false when it does not load.
    bool SetOutTransitionNis(const std::string& name);

    // Queries
    bool IsPlaying() const { return m_state != kIdle; }
    State GetState() const { return m_state; }
    bool IsPaused() const { return m_paused; }
    bool WasSkipped() const { return m_skipped; }
    const std::string& GetCurrentName() const { return m_currentName; }
    const std::optional<std::string>& GetQueued() const { return m_queued; }
    float GetTime() const { return m_time; }
    float GetLength() const { return m_length; }
    const Math::Matrix43f& GetRootTransform() const { return m_rootTransform; }
    bool GetUseGameCamera() const { return m_useGameCamera; }
    bool GetDebugDisplay() const { return m_debugDisplay; }
    float GetInTransitionTime() const { return m_inTime; }
    float GetOutTransitionTime() const { return m_outTime; }
    const std::string& GetOutTransitionNis() const { return m_outNis; }

private:
    bool Start(const std::string& name, bool ambient);
    void Finish();

    std::map<std::string, float> m_loaded;  // name -> length in seconds
    State m_state = kIdle;
    std::string m_currentName;
    std::optional<std::string> m_queued;
    float m_time = 0.0f;
    float m_length = 0.0f;
    float m_blendRemaining = 0.0f;
    float m_inTime = 0.0f;
    float m_outTime = 0.0f;
    std::string m_outNis;
    Math::Matrix43f m_rootTransform;
    bool m_paused = false;
    bool m_skipped = false;
    bool m_useGameCamera = false;
    bool m_debugDisplay = false;
};
