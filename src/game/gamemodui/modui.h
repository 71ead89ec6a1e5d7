#pragma once

// The in-game UI as the application reaches it: its visible flags (cleared and restored around
// a screenshot without the UI), the music-graphs flag of the developer display and the control
// groups. The UI exists while a match's UI does (created by the game mod's UI start-up, which
// takes the control groups a loaded game left pending). Main thread.

#include <cstdint>

#include "game/gamemodui/controlgroups.h"

class CameraHitTestingInterface;

class ModUI
{
public:
    static constexpr uint32_t kAllVisible = 0xFFFFFFFFu;

    static void Create();
    static void Destroy();
    // Null when no match's UI exists.
    static ModUI* Instance();

    uint32_t GetVisibleFlags() const { return m_visibleFlags; }
    void SetVisibleFlags(uint32_t flags) { m_visibleFlags = flags; }
    void SetMusicGraphs(bool on) { m_musicGraphs = on; }
    bool GetMusicGraphs() const { return m_musicGraphs; }
    // The loading screen went away (value 1).
    void NotifyDisplay(int32_t value) { m_lastDisplay = value; }
    int32_t GetLastDisplay() const { return m_lastDisplay; }
    ControlGroups& GetControlGroups() { return m_controlGroups; }
    // The engine's services the UI calls, lent by the game session (null: none).
    void SetCameraHitTesting(CameraHitTestingInterface* hitTesting) { m_hitTesting = hitTesting; }
    CameraHitTestingInterface* GetCameraHitTesting() const { return m_hitTesting; }

private:
    uint32_t m_visibleFlags = kAllVisible;
    bool m_musicGraphs = false;
    int32_t m_lastDisplay = 0;
    ControlGroups m_controlGroups;
    CameraHitTestingInterface* m_hitTesting = nullptr;
};
