/*
 * Passes command lists to and from the command records' own chunk code, reading a folder with
 * nothing left as no commands.
 */
#include "game/nis/commandlist.h"

#include "engine/filesystem/chunky.h"

namespace NIS
{
void SaveCommandList(const CommandList& commands, fs::Chunky& chunky)
{
    MECommand::WriteCommands(commands, chunky);
}

void LoadCommandList(CommandList& out, fs::Chunky& chunky)
{
    fs::Chunky::ChunkHeader next;
    if (!chunky.PeekNextChunk(next))
    {
        return;
    }
    MECommand::ReadCommands(out, chunky);
}
}  // namespace NIS
