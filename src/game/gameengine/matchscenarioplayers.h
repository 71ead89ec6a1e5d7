#pragma once

// How many players the current match's scenario holds, for the HUD and the lobby screens.

#include <cstdint>
#include <string_view>

class WorldManager;

// The scenario is named by the map name of the online match description (the network
// manager's match service) or, without one, by `runningScenarioFileName` (the file name of the
// running game's scenario). It is looked up among the multiplayer scenarios
// (WorldManager::FindScenarioByFileName), then among the test maps by file name ignoring case.
// Its player count; 0 when nothing matches.
int32_t GetMatchScenarioMaxPlayers(const WorldManager& worlds,
                                   std::string_view runningScenarioFileName);
