#pragma once

// The in-game UI's listener on the game's event system. The simulation raises game events on
// its stepping thread, inside a step; the handler turns them into presentation: kickers over
// units and positions, command-feedback effects, acknowledgement signals and actions on unit
// visuals, speech-logic script calls, flash and owner-look requests, HUD tasks, ghost removals
// and unit-occlusion updates. Every event is also handed to the event-cue manager it owns.
//
// Threads. OnGameEvent runs where the event is sent (the stepping thread, or the main thread
// for the command events while no step runs) and reads the simulation only there. It writes no
// member of the handler: what it decides goes to thread-safe channels (the decorator manager's
// kicker requests, the terrain actor queue, the task interface, the new ghost manager's and the
// unit occlusion's queues, the event-cue manager's mutex) or onto the handler's own lock-free
// list as small copies by id. Update (main thread, each frame) advances the UI clock and drains
// that list: signals and actions on the presentation side's animator visuals (never the
// simulation's actors, so every machine saves the same state), the command-signal throttle,
// the speech-logic Lua calls, flash and owner-look requests, the old ghost manager's
// cancellations. Only the main thread touches the clock, the throttle records and the Lua state.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/corvane/target/target.h"
#include "engine/math/vector.h"
#include "engine/platform/interlockedlist.h"
#include "engine/util/dcakey.h"
#include "game/gamemod/simulation/events/gameeventsys.h"
#include "game/gamemodui/gameeventkickers.h"

class Entity;
class ModGhostManager;
class ModPlayer;
class ModUnitOcclusion;
class ModWorld;
class NewModGhostManager;
class NewSelectionCL;
class NewUISelection;
class Squad;
class TaskInterface;
class TerrainActorQueue;
class UIEventCueManager;
class UIWorld;
class Velloc;
class WorldCommand;

inline constexpr int32_t kGameEventSquadCommand = 113;
inline constexpr int32_t kGameEventEntityCommand = 114;

// A squad was given a command (113): the squad, the command code, the target entity (0 for
// none), the target, and the world command (valid while the event is sent; may be null).
struct SquadCommandGameEvent : GameEventSys::Event
{
    SquadCommandGameEvent(const Player* owner, uint32_t squad, int32_t command, uint32_t entity,
                          const Target& to, const WorldCommand* sent)
        : Event(kGameEventSquadCommand, owner),
          squadID(squad),
          code(command),
          targetEntityID(entity),
          target(to),
          worldCommand(sent)
    {
    }
    uint32_t squadID;
    int32_t code;
    uint32_t targetEntityID;
    Target target;
    const WorldCommand* worldCommand;
};

// An entity was given a command (114): the entity, the command code and the target.
struct EntityCommandGameEvent : GameEventSys::Event
{
    EntityCommandGameEvent(const Player* owner, uint32_t entity, int32_t command, const Target& to)
        : Event(kGameEventEntityCommand, owner), entityID(entity), code(command), target(to)
    {
    }
    uint32_t entityID;
    int32_t code;
    Target target;
};

// What the handler hands its decisions to; none is owned. A null member leaves its kind of
// presentation out.
struct UIGameEventHandlerServices
{
    KickerQueue* kickers = nullptr;  // the decorator manager's requests (DecoratorKickerQueue)
    TerrainActorQueue* terrain = nullptr;  // the game session's terrain actions
    TaskInterface* tasks = nullptr;        // the game session's task queues
    ModUnitOcclusion* occlusion = nullptr;
    ModGhostManager* ghosts = nullptr;        // main-thread manager
    NewModGhostManager* newGhosts = nullptr;  // any-thread manager
    const ModWorld* world = nullptr;          // default: ModWorld::Instance()
    GameEventSys* events = nullptr;           // default: GameEventSys::Instance()
    // HUD operations the tasks run on the main thread (each checks its own movie is loaded):
    // mark the build-and-tech bindings for refresh; mark the second binding of a destroyed
    // squad for refresh; show a resource kicker (kind 0 requisition, 1 power) on the resource
    // display.
    std::function<void()> refreshBuildTech;
    std::function<void()> refreshSquadBindings;
    std::function<void(int32_t kind, float amount)> showResourceKicker;
    // Shows a squad's new level on its HUD tab.
    std::function<void(uint32_t squad, int32_t level)> showSquadLevel;
    // The speech-logic scripts.
    std::string speechLogicPattern = "DATA:soundscripts\\speechlogic\\*.lua";
};

class UIGameEventHandler : public GameEventSys::Listener
{
public:
    static constexpr uint32_t kShowLevelUpColour = 0xFF00FF00u;

    // Main thread, before the first step the UI sees: reads the options "show_damage_kickers"
    // and "show_weapon_fire", builds the event-cue manager, sets up the speech-logic state
    // (string library, the command-code constants, every script the pattern finds) and starts
    // listening on the event system.
    UIGameEventHandler(NewUISelection* uiSelection, int32_t uiSetup, NewSelectionCL* selection,
                       const ModPlayer* localPlayer, UIWorld& mirror,
                       UIGameEventHandlerServices services);
    // Main thread, while no step runs: stops listening and drops what was not drained.
    ~UIGameEventHandler() override;
    UIGameEventHandler(const UIGameEventHandler&) = delete;
    UIGameEventHandler& operator=(const UIGameEventHandler&) = delete;

    // The sending thread (see above).
    void OnGameEvent(const GameEventSys::Event& event) override;
    // The command proxy's hand-over of a command it sends for the player (main thread, while
    // no step runs): a squad command becomes event 113, an entity command 114, handled at once
    // as OnGameEvent; other commands are passed by.
    void OnCommandSent(const WorldCommand& command, const Player* player);

    // Main thread, each frame: the clock advances by the elapsed seconds, the queued work runs
    // in arrival order, the throttle records of squads gone or empty go (PruneCommandFeedback).
    void Update(float elapsedSeconds);
    void PruneCommandFeedback();

    // Main thread (the "modui" library's task).
    void SetShowLevelUpKickers(bool show) { m_showLevelUpKickers.store(show); }
    bool IsShowingLevelUpKickers() const { return m_showLevelUpKickers.load(); }
    bool IsShowingDamageKickers() const { return m_showDamageKickers; }
    bool IsShowingWeaponFire() const { return m_showWeaponFire; }
    // The damage texts asked for so far (any thread).
    uint32_t GetDamageKickerCount() const { return m_damageKickers.load(); }

    // Main thread.
    float GetClock() const { return m_clock; }
    const std::vector<CommandSignalRecord>& GetCommandFeedback() const { return m_feedback; }
    UIEventCueManager& GetEventCueManager() { return *m_eventCues; }
    Velloc& GetSpeechLogic() { return *m_speechLogic; }

    // Calls the speech-logic function with text arguments (and, when `number` is given, that
    // number first): nothing when the global is no function; Lua errors are reported. Main
    // thread.
    bool CallSpeechLogic(const char* function, const std::vector<std::string>& texts,
                         const double* number = nullptr);

    // The first kind of work queued from an event (any thread).
    struct Work;

private:
    // Event side (the sending thread).
    void EntityKilled(const GameEventSys::Event& event, uint32_t victimID, uint32_t killerID);
    void KillRewardKicker(const Entity& victim, const Entity* killer) const;
    void SquadDestroyed();
    void EntityLevelChanged(uint32_t entityID, int32_t level) const;
    void SquadLevelChanged(uint32_t squadID, int32_t level) const;
    void PlayerResourcesAwarded(const GameEventSys::Event& event) const;
    void KickerRequested(const GameEventSys::Event& event) const;
    void SquadCommandGiven(const SquadCommandGameEvent& event) const;
    void EntityCommandGiven(const EntityCommandGameEvent& event) const;
    void PostEffect(dca::Key action, const Math::Vector3f& position) const;
    void Queue(std::unique_ptr<Work> work) const;
    void QueueLua(const char* function, std::vector<std::string> texts) const;
    void QueueVisualAction(uint32_t entityID, dca::Key action) const;
    void QueueFlash(bool squad, uint32_t id, int32_t style) const;
    bool IsLocal(uint32_t playerID) const;

    // Main side.
    void Run(const Work& work);

    NewSelectionCL* const m_selection;
    const ModPlayer* const m_localPlayer;
    NewUISelection* const m_uiSelection;
    UIWorld& m_mirror;
    std::unique_ptr<Velloc> m_speechLogic;
    float m_clock = 0.0f;
    std::vector<CommandSignalRecord> m_feedback;
    std::unique_ptr<UIEventCueManager> m_eventCues;
    const bool m_showDamageKickers;
    const bool m_showWeaponFire;
    std::atomic<bool> m_showLevelUpKickers{true};
    std::atomic<uint32_t> m_damageKickers{0};
    UIGameEventHandlerServices m_services;
    GameEventSys* m_events = nullptr;
    mutable Plat::InterlockedList m_work;  // the event side pushes, Update drains
};
