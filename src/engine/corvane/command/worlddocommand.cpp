#include "engine/corvane/command/worlddocommand.h"

#include "engine/corvane/entity/entity.h"
#include "engine/corvane/player.h"
#include "engine/corvane/squad/squad.h"
#include "engine/corvane/worldcommand.h"

namespace
{
std::unique_ptr<WorldCommand> MakeCommand(uint32_t commandID, bool queued, const Player* player)
{
    return std::make_unique<WorldCommand>(
        commandID, queued ? WorldCommand::PT_Queued : WorldCommand::PT_Immediate,
        player != nullptr ? player->GetID() : Player::InvalidID);
}
}  // namespace

std::unique_ptr<WorldCommand> WorldDoCommandEntity(uint32_t commandID, bool queued,
                                                   const Player* player, const Entity& receiver)
{
    auto command = MakeCommand(commandID, queued, player);
    command->AddReceiver(WorldCommandReceiver::RT_Entity, receiver.GetID());
    return command;
}

std::unique_ptr<WorldCommand> WorldDoCommandEntities(uint32_t commandID, bool queued,
                                                     const Player* player,
                                                     const EntityGroupTemp& receivers)
{
    auto command = MakeCommand(commandID, queued, player);
    for (const Entity* entity : receivers)
    {
        command->AddReceiver(WorldCommandReceiver::RT_Entity, entity->GetID());
    }
    return command;
}

std::unique_ptr<WorldCommand> WorldDoCommandSquad(uint32_t commandID, bool queued,
                                                  const Player* player, const Squad& receiver)
{
    auto command = MakeCommand(commandID, queued, player);
    command->AddReceiver(WorldCommandReceiver::RT_Squad, receiver.GetID());
    return command;
}

std::unique_ptr<WorldCommand> WorldDoCommandSquads(uint32_t commandID, bool queued,
                                                   const Player* player,
                                                   const SquadGroupTemp& receivers)
{
    auto command = MakeCommand(commandID, queued, player);
    for (const Squad* squad : receivers)
    {
        command->AddReceiver(WorldCommandReceiver::RT_Squad, squad->GetID());
    }
    return command;
}

std::unique_ptr<WorldCommand> WorldDoCommandPlayer(uint32_t commandID, bool queued,
                                                   const Player* player, const Player& receiver)
{
    auto command = MakeCommand(commandID, queued, player);
    command->AddReceiver(receiver);
    return command;
}
