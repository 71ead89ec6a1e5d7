#pragma once

// The command lists of the simulation-trigger events as nistool reads and prints them: a list
// of mission-editor commands (game/gamemod/mod/mecommand.h) turned into the chunks an event
// keeps ('CMDS' with one 'ACMD' per command) and back.

#include <string>
#include <vector>

#include "game/gamemod/mod/mecommand.h"
#include "game/nis/rawchunks.h"

namespace nistool
{
// The 'CMDS' folder of `commands`; false (with `error`) when a value does not match its type.
bool CommandsToChunks(const std::vector<MECommand::Command>& commands, NIS::RawChunks& out,
                      std::string& error);
// The commands of an event's kept chunks (none: an empty list); false (with `error`) when the
// chunks are no command list.
bool ChunksToCommands(const NIS::RawChunks& chunks, std::vector<MECommand::Command>& out,
                      std::string& error);
}  // namespace nistool
