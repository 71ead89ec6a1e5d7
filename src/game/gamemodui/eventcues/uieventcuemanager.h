#pragma once

// The in-game UI's event cues: the small notices the HUD shows for game events (a point
// captured, a building finished, a player dropped out). The game-event handler hands the
// manager every game event; the manager decides through its event cue table whether the event
// makes a cue, drops cues that repeat too often, and keeps each cue active for its lifetime
// and remembered for its repeat window.
//
// Threads. QueueEvent runs where game events are dispatched (the simulation's thread): the
// factories read the simulation there, and new cues cross to the main thread through a
// lock-free queue. Update, UpdateActiveCues, Clear and SetEventTypeEnabled run on the main
// thread; a cue is activated (its blip and its sound) only there. One recursive mutex guards
// the lists and the switches. The manager reaches HUD bindings from the event thread only
// through tasks on the game's task queue (the refresh of the build-and-tech and
// commander-wargear bindings while cues are off).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "engine/base/smallvector.h"
#include "engine/platform/interlockedlist.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/eventcues/cuecontext.h"

class ModPlayer;
class ModWorld;
class NewSelectionCL;
class TaskInterface;
class UIEventCue;
class UIWorld;

// Makes the cue of a table row, or none; called on the event thread.
using EventCueFactory = std::function<std::unique_ptr<UIEventCue>(
    CueContext& context, const ModWorld* world, const ModPlayer* localPlayer,
    const GameEventSys::Event& event)>;

// What the manager works with besides its constructor's arguments. Null members take the
// game's own: the global world, the game-mod interface's task queue, the game's UI tuning.
struct UIEventCueServices
{
    const ModWorld* world = nullptr;
    TaskInterface* tasks = nullptr;
    const ModTuning::UIInfo* tuning = nullptr;
    CueHooks hooks;
};

class UIEventCueManager
{
public:
    static constexpr int32_t kTypeCount = 123;  // event types 0 to 122
    static constexpr size_t kTableRows = 32;
    static constexpr int32_t kCategoryCount = 2;

    // Whose events a row takes.
    enum class PlayerFilter : uint8_t
    {
        Own,    // the event's player is the local player
        Ally,   // the event's player and the local player exist and are allies
        Enemy,  // ... and are enemies (no row uses it)
        Any,
    };
    struct TableRow
    {
        int32_t eventType;
        PlayerFilter filter;
        int32_t category;
    };
    static const std::array<TableRow, kTableRows>& GetTable();

    // The selection, a value of the UI set-up record, the local player (null when observing)
    // and the UI mirror; none is owned. Every switch is on.
    UIEventCueManager(NewSelectionCL* selection, int32_t uiSetup, const ModPlayer* localPlayer,
                      UIWorld* mirror);
    // Deletes every cue it still holds, queued ones included.
    ~UIEventCueManager();
    UIEventCueManager(const UIEventCueManager&) = delete;
    UIEventCueManager& operator=(const UIEventCueManager&) = delete;

    // Main thread, before events arrive.
    void SetServices(UIEventCueServices services);
    // Replaces the factory of a table row (the constructor gives every row its cue's
    // creator); false for a row outside the table.
    bool SetFactory(size_t row, EventCueFactory factory);

    // The event thread: may make a cue and queue it for the main thread.
    void QueueEvent(const GameEventSys::Event& event);
    // Main thread, each frame: activates the queued cues, ends the lifetimes and repeat
    // windows that have passed, frees the cue sound slot once its sound has finished.
    void Update();
    // Main thread: moves the active cues with their subjects, deletes the expired cues.
    void UpdateActiveCues();
    // Main thread: every cue goes, except the expired ones (deleted by UpdateActiveCues).
    void Clear();

    // False (nothing changed) for a type outside 0 to 122.
    bool SetEventTypeEnabled(int32_t type, bool enabled);
    bool IsEventTypeEnabled(int32_t type) const;
    // The player setting "SquadEventCues".
    void SetCuesEnabled(bool enabled);
    bool AreCuesEnabled() const;

    // The first row that takes the event (its type and player filter), -1 for none.
    int32_t FindTableRow(const GameEventSys::Event& event) const;

    // Events of a type handed in while the type and cues were enabled, since the last Clear
    // (0 outside 0 to 122).
    uint32_t GetQueuedCount(int32_t type) const;
    uint32_t GetTotalQueuedCount() const;

    // Main thread (the lists change only there).
    size_t GetActiveCount() const;
    size_t GetRecentCount() const;
    size_t GetExpiredCount() const;
    const UIEventCue* GetActiveCue(size_t index) const;

    NewSelectionCL* GetSelection() const { return m_selection; }
    int32_t GetUISetup() const { return m_uiSetup; }
    const ModPlayer* GetLocalPlayer() const { return m_localPlayer; }
    UIWorld* GetMirror() const { return m_mirror; }
    CueContext& GetContext() { return m_context; }

private:
    using CueList = ast::smallvector<UIEventCue*, 16>;

    static bool IsType(int32_t type) { return type >= 0 && type < kTypeCount; }
    bool PassesFilter(PlayerFilter filter, const GameEventSys::Event& event) const;
    bool IsRepeated(const UIEventCue& cue) const;
    void PostRefreshTask() const;
    void PostNewCue(std::unique_ptr<UIEventCue> cue);
    uint32_t CurrentTick() const;

    NewSelectionCL* const m_selection;
    const int32_t m_uiSetup;
    const ModPlayer* const m_localPlayer;
    UIWorld* const m_mirror;
    const ModWorld* m_world = nullptr;
    TaskInterface* m_tasks = nullptr;
    CueContext m_context;
    std::array<EventCueFactory, kTableRows> m_factories;

    Plat::InterlockedList m_addQueue;  // of QueuedCue, owned

    mutable std::recursive_mutex m_mutex;  // guards everything below
    CueList m_pending;                     // in the add queue (owned there), oldest first
    CueList m_active;                      // shown now; each also recent
    CueList m_recent;                      // repeat window open; owned
    CueList m_expired;                     // waiting for deletion; owned
    std::array<bool, kCategoryCount> m_categoryEnabled{};
    std::array<bool, kTypeCount> m_enabled{};
    bool m_cuesEnabled = true;
    std::array<uint32_t, kTypeCount> m_counts{};
};
