#pragma once

// A computer player as the game session drives it: made for the simulation controller, bound
// to one world player with Init, given the game time after every simulated step and shut down
// at the end of the match. It commands its player through the command interface like a human,
// so every station applies its orders at the same frame and the replay carries them. The
// session asks the installed factory for one (the game mod installs the real host); without a
// factory it gets the stand-in that issues no commands. A host exists only on the station that
// simulates its slot, never in playback, and is never saved.
//
// Simulation thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/fastdelegate.h"

class CommandInterface;
class SimulationController;

class GameAI
{
public:
    // Called whenever the computer player fails (a script that does not load, a rule that
    // raises an error); the host has disabled itself by then.
    using FailureCallback = fastdelegate::FastDelegate0<void>;
    using Factory = std::function<std::shared_ptr<GameAI>(SimulationController& controller)>;
    static constexpr const char* kDefaultScript = "DATA:Simulation/AI/default.ai";

    virtual ~GameAI() = default;

    // Binds the host to its player and starts it; `script` is kept for the record (the host
    // always runs kDefaultScript).
    virtual void Init(CommandInterface* commands, int32_t playerId, const std::string& script) = 0;
    // Releases the player, the scripts and the AI's objects; a second call does nothing.
    virtual void Shutdown() = 0;
    // The player given to Init; -1 before.
    virtual int32_t GetPlayerID() const = 0;
    virtual void SetEnabled(bool enabled) = 0;
    // One simulation step; `gameTime` is the world's ticks over its ticks per second.
    virtual void Simulate(float gameTime) = 0;
    virtual void SetFailureCallback(FailureCallback callback) = 0;

    // A computer player from the installed factory, else the stand-in; null when the factory
    // fails.
    static std::shared_ptr<GameAI> Create(SimulationController& controller);
    // An empty factory restores the stand-in.
    static void SetFactory(Factory factory);
};
