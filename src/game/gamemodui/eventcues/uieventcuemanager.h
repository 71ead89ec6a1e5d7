#pragma once

// The in-game UI's event cues: the small notices the HUD shows for game events (a squad under
// attack, an upgrade finished...). The game-event handler hands it every game event it hears.
//
// This is the manager's core: the per-type switches (types 0 to 122, all on at the start) and
// the count of events handed in per type; cues are not made from them yet. Thread-safe: the
// switches and counts are kept under one mutex, events may be handed in from the stepping
// thread while the main thread reads or updates.

#include <array>
#include <cstdint>
#include <mutex>

#include "game/gamemod/simulation/events/gameeventsys.h"

class ModPlayer;
class NewSelectionCL;
class UIWorld;

class UIEventCueManager
{
public:
    static constexpr int32_t kTypeCount = 123;  // event types 0 to 122

    // The selection, a value of the UI set-up record, the local player (null when observing)
    // and the UI mirror; none is owned.
    UIEventCueManager(NewSelectionCL* selection, int32_t uiSetup, const ModPlayer* localPlayer,
                      UIWorld* mirror);
    UIEventCueManager(const UIEventCueManager&) = delete;
    UIEventCueManager& operator=(const UIEventCueManager&) = delete;

    // Any thread: counts the event under its type when the type is one of the 123 and enabled
    // and cues are enabled; others are passed by.
    void QueueEvent(const GameEventSys::Event& event);
    // Main thread, each frame.
    void Update();
    void UpdateActiveCues();
    // Forgets the counts.
    void Clear();

    // False (nothing changed) for a type outside 0 to 122.
    bool SetEventTypeEnabled(int32_t type, bool enabled);
    bool IsEventTypeEnabled(int32_t type) const;
    void SetCuesEnabled(bool enabled);
    bool AreCuesEnabled() const;

    // Events of the type counted since the last Clear (0 outside 0 to 122).
    uint32_t GetQueuedCount(int32_t type) const;
    uint32_t GetTotalQueuedCount() const;

    NewSelectionCL* GetSelection() const { return m_selection; }
    int32_t GetUISetup() const { return m_uiSetup; }
    const ModPlayer* GetLocalPlayer() const { return m_localPlayer; }
    UIWorld* GetMirror() const { return m_mirror; }

private:
    static bool IsType(int32_t type) { return type >= 0 && type < kTypeCount; }

    NewSelectionCL* const m_selection;
    const int32_t m_uiSetup;
    const ModPlayer* const m_localPlayer;
    UIWorld* const m_mirror;

    mutable std::mutex m_mutex;  // guards everything below
    bool m_cuesEnabled = true;
    std::array<bool, kTypeCount> m_enabled{};
    std::array<uint32_t, kTypeCount> m_counts{};
};
