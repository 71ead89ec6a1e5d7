#pragma once

// The console's cheat functions: each builds a player command of the local player to itself and
// hands it to the interface's command path, so that it is synchronised, recorded and run on
// every machine like any order. Whether a cheat may run is the simulation's decision when it
// runs the command (the match's "cheats" option, competitive game types).
//
//   cheat_resources(amount)  PCMD_CheatResources, flags = the amount truncated toward zero
//   cheat_killself()         PCMD_CheatKillSelf
//   cheat_revealall()        PCMD_CheatRevealAll
//   cheat_buildtime()        PCMD_CheatBuildTime
//
// Nothing is sent without a local player, for a player out of the game, or for an amount below
// 0 or not a number. Main thread.

#include <cstdint>
#include <vector>

#include "shared/velloc/binding/luabind.h"

class CommandInterface;
class Player;
class Velloc;

class CheatCommands
{
public:
    // `sink` is the interface's command path (its EventGeneratorCommandProxy); both outlive
    // the object. `player` may be null.
    CheatCommands(const Player* player, CommandInterface& sink);
    ~CheatCommands();
    CheatCommands(const CheatCommands&) = delete;
    CheatCommands& operator=(const CheatCommands&) = delete;

    // Binds the four functions in `lua`, in the order above; Unregister releases them.
    static void Register(Velloc& lua, CheatCommands& cheats);
    static void Unregister(Velloc& lua, CheatCommands& cheats);

    void CheatResources(float amount);
    void CheatKillSelf();
    void CheatRevealAll();
    void CheatBuildTime();

private:
    bool CanSend() const;
    void SendCheat(uint32_t code, const uint32_t* amount);

    const Player* m_player;
    CommandInterface& m_sink;
    std::vector<LuaBinding::Obj> m_bindings;  // alive while registered
};
