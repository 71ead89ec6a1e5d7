#pragma once

// The command list an event carries into the simulation (a group trigger, a point trigger, an
// explosion): mission-editor command records, saved as the "CMDS" folder of the command
// records' own chunk code. The simulation's trigger schedule runs them through the world's
// command interface.

#include <vector>

#include "game/gamemod/mod/mecommand.h"

namespace fs
{
class Chunky;
}

namespace NIS
{
using CommandList = std::vector<MECommand::Command>;

// Writes the "CMDS" folder of `commands` (an empty list writes an empty folder).
void SaveCommandList(const CommandList& commands, fs::Chunky& chunky);
// Appends the records of the "CMDS" folder that comes next in the folder being read. A folder
// that holds no further chunk gives no records; any other next chunk, or a malformed one,
// throws fs::Chunky::Exception.
void LoadCommandList(CommandList& out, fs::Chunky& chunky);
}  // namespace NIS
