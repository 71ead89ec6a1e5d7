#pragma once

// The scenario scripts' control of the computer players, the Lua library "aiinterface" of the
// scenario's state. Its answers come from the match description and from the scenario's own
// calls, never from a host, so they are the same on every station and in playback (where no
// host runs); a host that exists on this station is told as well.
//   AI_IsAIPlayer(player)            whether the match description gives the player to a
//                                    computer
//   AI_Enable(player, enable)        the scenario's choice for that computer player
//   AI_EnableAll(enable)             the choice for every computer player
//   AI_IsEnabled(player)             the scenario's choice: false for a player that is no
//                                    computer player; true unless the scenario chose off (a
//                                    campaign's computer players start off)
// The choices live in the scenario's state, so they belong to its match; a host started after
// the choice (Init) follows it.

#include <cstdint>

#include "engine/velloc/lualibrary.h"

class ModPlayer;

class LuaAI : public LuaLibrary
{
public:
    static constexpr const char* kName = "aiinterface";

    LuaAI();
    ~LuaAI() override;

    bool Register(Velloc& state) override;

    // The scenario's answer for the player (see AI_IsEnabled); `state` is the scenario's.
    static bool IsEnabledByScenario(Velloc& state, uint32_t playerId);
    // Whether the scenario made a choice for the player (its own or for all), and which.
    static bool GetScenarioChoice(Velloc& state, uint32_t playerId, bool& enabled);
    // Whether the match description gives the player to a computer.
    static bool IsComputerPlayer(uint32_t playerId);
};

// The computer player's libraries, added to LuaLibMan while the game mod is loaded (the
// application installs them with the host's factory). A second Register does nothing.
namespace AILibraries
{
void Register();
void Unregister();
}  // namespace AILibraries
