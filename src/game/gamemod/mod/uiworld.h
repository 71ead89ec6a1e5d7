#pragma once

// The user interface's mirror of the simulation as the game session and the game-mod holder
// reach it: one per match, made and deleted through the holder, which makes the local player
// its local player. The in-game interface's mirror (gamemodui's UIWorld) derives from it and
// installs its creator; until one is installed the holder makes this plain one, which keeps
// the local player and mirrors nothing.
//
// The session drives it: RegisterEntityVisual from the visual executor (presentation side),
// AttachToWorld once after the world is loaded and its first pre-simulation pass ran (main,
// no step running), PublishSimulationState after every step on the thread that ran the step,
// SwapSyncBuffers at the frame hand-over while no step runs, SyncFromSimulation every frame
// after the animator requests ran, DetachFromWorld at stop, before the world goes.

#include <cstdint>
#include <memory>

class ModWorld;
class Player;
class Visual;

class UIWorldInterface
{
public:
    using Creator = std::unique_ptr<UIWorldInterface> (*)();

    // What the mirror holds, for a match's summary.
    struct MirrorCounts
    {
        uint64_t entities = 0;  // committed
        uint64_t squads = 0;    // committed
        uint64_t players = 0;
        uint64_t droppedRecords = 0;  // named an id the mirror never saw
        uint64_t stepLockWaits = 0;   // the stepping side waited for a lock the interface held
    };

    UIWorldInterface() = default;
    virtual ~UIWorldInterface();
    UIWorldInterface(const UIWorldInterface&) = delete;
    UIWorldInterface& operator=(const UIWorldInterface&) = delete;

    // The creator the holder makes its mirror with; null puts the plain one back.
    static void SetCreator(Creator creator);
    static std::unique_ptr<UIWorldInterface> Create();

    virtual void RegisterEntityVisual(Visual* /*visual*/, uint32_t /*entityID*/) {}
    virtual void AttachToWorld(ModWorld& /*world*/) {}
    virtual void DetachFromWorld() {}
    virtual void SyncFromSimulation() {}
    virtual void PublishSimulationState() {}
    virtual void SwapSyncBuffers() {}
    virtual void SetLocalPlayer(Player* player) { m_localPlayer = player; }
    // The match is a replay: nobody's fog hides anything from the mirror.
    virtual void SetReplay(bool /*replay*/) {}
    Player* GetLocalPlayer() const { return m_localPlayer; }
    virtual MirrorCounts GetMirrorCounts() const { return {}; }

private:
    Player* m_localPlayer = nullptr;
};
