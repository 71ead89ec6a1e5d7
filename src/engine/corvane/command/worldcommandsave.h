#pragma once

// A world command inside a saved game's data chunk, field by field: command id (uint32),
// process type (uint8), player id (uint32), trusted (bool), the four reserved bytes, receiver
// count (uint32) and per receiver its type and id (uint32 each), custom-data type (uint8),
// length (uint32) and bytes. Receivers, players and custom data stay ids and bytes, as in the
// command itself.

#include <memory>

class WorldCommand;

namespace fs
{
class ByteStreamAdapter;
class Chunky;
}  // namespace fs

class WorldCommandSave
{
public:
    WorldCommandSave() = delete;

    static void Write(fs::ByteStreamAdapter& out, const WorldCommand& command);
    // The command read from the current data chunk of `in`; null (traced) for a process type,
    // receiver or custom data the command cannot hold. A count beyond the chunk's bytes or a
    // read past its end throws fs::ByteStream::Exception, as every chunk read does.
    static std::unique_ptr<WorldCommand> Read(fs::Chunky& in);
};
