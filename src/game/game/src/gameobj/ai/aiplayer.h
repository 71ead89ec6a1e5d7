#pragma once

// A computer player as the game session drives it: made for the simulation controller, started
// for one world player with its script, given the game time every simulated frame and stopped
// at the end of the match. It commands its player through the controller's command stream like
// a human, so every machine applies its orders at the same frame. The session asks the
// installed factory for one; without a factory it gets the stand-in that issues no commands.
//
// Main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class SimulationController;

class AIPlayer
{
public:
    using ErrorCallback = std::function<void()>;
    using Factory = std::function<std::shared_ptr<AIPlayer>(SimulationController& controller)>;
    static constexpr const char* kDefaultScript = "DATA:Simulation/AI/default.ai";

    virtual ~AIPlayer() = default;

    // A script error of the computer player; the session pauses the match.
    virtual void SetErrorCallback(ErrorCallback callback) = 0;
    virtual bool Start(SimulationController& controller, uint32_t playerId,
                       const std::string& script) = 0;
    virtual void Stop() = 0;
    virtual void Update(float gameTime) = 0;
    // The world player it controls; 0 before Start and after Stop.
    virtual uint32_t GetPlayerId() const = 0;

    // A computer player from the installed factory, else the stand-in; null when the factory
    // fails.
    static std::shared_ptr<AIPlayer> Create(SimulationController& controller);
    // An empty factory restores the stand-in.
    static void SetFactory(Factory factory);
};
