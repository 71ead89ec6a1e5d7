#pragma once

// Commands made inside a step, by states, actions and extensions. Every machine makes them
// alike, so they never go through the command interface, the recorder or the network: the
// caller executes one at once (World::DoCommand) or queues it on its receiver. `queued` gives
// WorldCommand::PT_Queued; a null player gives a command without player.

#include <cstdint>
#include <memory>

#include "engine/corvane/target/grouptemp.h"

class Entity;
class Player;
class Squad;
class WorldCommand;

std::unique_ptr<WorldCommand> WorldDoCommandEntity(uint32_t commandID, bool queued,
                                                   const Player* player, const Entity& receiver);
std::unique_ptr<WorldCommand> WorldDoCommandEntities(uint32_t commandID, bool queued,
                                                     const Player* player,
                                                     const EntityGroupTemp& receivers);
std::unique_ptr<WorldCommand> WorldDoCommandSquad(uint32_t commandID, bool queued,
                                                  const Player* player, const Squad& receiver);
std::unique_ptr<WorldCommand> WorldDoCommandSquads(uint32_t commandID, bool queued,
                                                   const Player* player,
                                                   const SquadGroupTemp& receivers);
std::unique_ptr<WorldCommand> WorldDoCommandPlayer(uint32_t commandID, bool queued,
                                                   const Player* player, const Player& receiver);
