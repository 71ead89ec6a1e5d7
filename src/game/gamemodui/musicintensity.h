#pragma once

// The combat intensity of the music: every frame the in-game interface turns the combat zones
// of the battle speech and the camera's place on the ground into the audio library's global
// control "Combat", which the music blends calm and battle tracks by. Each zone near the camera
// adds 1 / e^combatFactor, e being its distance past the minimum distance (at least 1); zones
// beyond the maximum distance add nothing. The control follows that immediate value through a
// first-order filter. A script may fix the immediate value (locked) until it unlocks it again.
//
// The tuning comes from "sound:musictuning.lua" (docs/formats/musictuning.md). The debug
// display writes the values into the debug-render frame "music_zones". Presentation only: the
// zone copy is all it reads of the match. Main thread (the script setters arrive as tasks).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/vector.h"
#include "game/gamemodui/speechcombatzones.h"

class CameraInterface;

struct MusicIntensityTuning
{
    float combatFactor = 0.5f;
    float filterFactor = 0.1f;
    float minDistance = 60.0f;
    float maxDistance = 200.0f;
};

class MusicIntensity
{
public:
    static constexpr const char* kTuningPath = "sound:musictuning.lua";
    static constexpr const char* kControlName = "Combat";
    static constexpr const char* kDebugFrame = "music_zones";
    // A filtered value below this is taken as silence.
    static constexpr float kFloor = 0.000001f;

    // `camera` (not owned, may be null: the camera then stands at the origin) is where the
    // music listens from.
    explicit MusicIntensity(CameraInterface* camera = nullptr) : m_camera(camera) {}

    // Reads the tuning file: when it does not load the values stay as they are (false); when it
    // loads, each of the four that it lacks becomes 0.
    bool LoadTuning(const char* path = kTuningPath);
    bool LoadTuningText(std::string_view text, const char* chunkName);

    // Per frame, with the zones copied from the speech: nothing while the audio library does
    // not run. The first form listens from the camera given at construction.
    void Update(float seconds, const std::vector<SpeechCombatZones::ZoneCopy>& zones);
    void Update(float seconds, const Math::Vector3f& camera,
                const std::vector<SpeechCombatZones::ZoneCopy>& zones);

    // The scripts' settings.
    void SetCombatFactor(float value) { m_tuning.combatFactor = value; }
    void SetFilterFactor(float value) { m_tuning.filterFactor = value; }
    void SetMinDistance(float value) { m_tuning.minDistance = value; }
    void SetMaxDistance(float value) { m_tuning.maxDistance = value; }
    // Fixes the immediate value until Unlock; the zones no longer count meanwhile.
    void SetLocked(float value);
    void Unlock() { m_unlocked = true; }
    // The debug display; switching it off empties and hides its frame.
    void SetDebug(bool on);
    void ToggleDebug() { SetDebug(!m_debug); }

    const MusicIntensityTuning& GetTuning() const { return m_tuning; }
    float GetCurrent() const { return m_current; }
    float GetImmediate() const { return m_immediate; }
    bool IsLocked() const { return !m_unlocked; }
    bool IsDebug() const { return m_debug; }
    // How many times the audio library took a "Combat" value.
    uint32_t GetControlSetCount() const { return m_controlSets; }
    // For the match's summary: "\"Combat\" set M times".
    std::string Describe() const;

private:
    void DrawDebug() const;

    CameraInterface* m_camera;
    MusicIntensityTuning m_tuning;
    float m_current = 0.0f;
    float m_immediate = 0.0f;
    bool m_unlocked = true;
    bool m_debug = false;
    uint32_t m_controlSets = 0;
};
