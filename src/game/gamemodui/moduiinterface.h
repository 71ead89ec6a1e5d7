#pragma once

// How the game session and the HUD talk to the in-game interface of a match (ModUI is the one
// implementation), and what the visual side asks it. Main thread.

#include <cstdint>

#include "engine/localizer/locstring.h"
#include "engine/util/dictionary.h"
#include "game/gamemod/simulation/events/gameeventsys.h"

class Player;
class Velloc;

// Game events the interface sends for the players of the session (carrying the player).
class ModUIEvent
{
public:
    // A player's connection: lost (99) and back (100).
    static constexpr int32_t kPlayerConnectionLost = 99;
    static constexpr int32_t kPlayerConnectionBack = 100;

    virtual ~ModUIEvent() = default;
};

// GE_PlayerDropped: the player and why it went.
struct PlayerDroppedGameEvent : GameEventSys::Event
{
    PlayerDroppedGameEvent(const Player* player, int32_t reason)
        : Event(GameEventSys::GE_PlayerDropped, player), reason(reason)
    {
    }
    int32_t reason;
};

// GE_PlayerSkipNIS: the player and the key it skipped with.
struct PlayerSkipNISGameEvent : GameEventSys::Event
{
    PlayerSkipNISGameEvent(const Player* player, Dictionary::Key key)
        : Event(GameEventSys::GE_PlayerSkipNIS, player), key(key)
    {
    }
    Dictionary::Key key;
};

// What the visual side asks of the interface.
class ModGuiSimVis
{
public:
    virtual ~ModGuiSimVis() = default;
    // The render side's pass of the interface in the world drawing (main thread, while the
    // world view draws, after the ground).
    virtual void UpdateVisuals() {}
};

class ModUIInterface : public ModUIEvent, public ModGuiSimVis
{
public:
    ~ModUIInterface() override = default;

    // Players of the session (sent as game events; the player may be unknown).
    virtual void OnPlayerHostMigrated(uint32_t playerId) = 0;
    virtual void OnPlayerSkipNIS(uint32_t playerId, Dictionary::Key key) = 0;
    // `quiet`: no AI take-over is announced.
    virtual void OnPlayerDropped(uint32_t playerId, bool quiet, int32_t reason) = 0;
    virtual void OnPlayerConnectionChanged(uint32_t playerId, bool connected) = 0;

    // Builds the components again for another local player (null: an observer).
    virtual void ResetForPlayer(Player* player) = 0;
    // The cursor the last Update chose.
    virtual Dictionary::Key GetCursorName() const = 0;
    // Once per frame; `frozen` while a step still runs on the simulation thread.
    virtual void Update(float elapsedSeconds, bool frozen) = 0;
    // After a load or a change of view (full), and after steps.
    virtual void Refresh(bool full) = 0;
    // Blocks or unblocks the world's input; returns the blocked flag.
    virtual bool SetWorldInputBlocked(bool blocked, bool closeModal) = 0;
    virtual void ShowHUD(bool visible) = 0;
    virtual void OnGameFinished() = 0;
    virtual void SetObjectiveText(const LocString& text) = 0;
    virtual const LocString& GetObjectiveText() const = 0;
    // The interface's Lua functions in a script state.
    virtual void RegisterLua(Velloc& state) = 0;
    virtual void UnregisterLua(Velloc& state) = 0;
    // Counted: every on needs an off.
    virtual void SetInputSuspended(bool on) = 0;
    virtual bool IsInputSuspended() const = 0;
};
