/*
 * Builds a WorldCommand from an id, a queued flag and an optional issuing player, and addresses it
 * to entities, squads or a player. The entity and squad functions run through MakeCommandFor,
 * which starts from MakeCommand and adds the receivers' ids; the player form calls MakeCommand
 * itself. Nothing is executed or queued here: the caller owns the returned command and decides
 * what becomes of it.
 */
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

// A command addressed to each object of the list, in its order.
template <typename List>
std::unique_ptr<WorldCommand> MakeCommandFor(uint32_t commandID, bool queued, const Player* player,
                                             uint32_t receiverType, const List& receivers)
{
    auto command = MakeCommand(commandID, queued, player);
    // An empty list gives a command without receivers, not null. The pointers are dereferenced
    // unchecked, so the list must hold no null.
    for (const auto* receiver : receivers)
    {
        command->AddReceiver(receiverType, receiver->GetID());
    }
    return command;
}
}  // namespace

std::unique_ptr<WorldCommand> WorldDoCommandEntity(uint32_t commandID, bool queued,
                                                   const Player* player, const Entity& receiver)
{
    // A list of one lets the shared template serve a single receiver too. The array need only live
    // until the call returns, since the command is given the id and not the pointer.
    const Entity* one[] = {&receiver};
    return MakeCommandFor(commandID, queued, player, WorldCommandReceiver::RT_Entity, one);
}

std::unique_ptr<WorldCommand> WorldDoCommandEntities(uint32_t commandID, bool queued,
                                                     const Player* player,
                                                     const EntityGroupTemp& receivers)
{
    return MakeCommandFor(commandID, queued, player, WorldCommandReceiver::RT_Entity, receivers);
}

std::unique_ptr<WorldCommand> WorldDoCommandSquad(uint32_t commandID, bool queued,
                                                  const Player* player, const Squad& receiver)
{
    const Squad* one[] = {&receiver};
    return MakeCommandFor(commandID, queued, player, WorldCommandReceiver::RT_Squad, one);
}

std::unique_ptr<WorldCommand> WorldDoCommandSquads(uint32_t commandID, bool queued,
                                                   const Player* player,
                                                   const SquadGroupTemp& receivers)
{
    return MakeCommandFor(commandID, queued, player, WorldCommandReceiver::RT_Squad, receivers);
}

std::unique_ptr<WorldCommand> WorldDoCommandPlayer(uint32_t commandID, bool queued,
                                                   const Player* player, const Player& receiver)
{
    auto command = MakeCommand(commandID, queued, player);
    command->AddReceiver(receiver);
    return command;
}
